/*
 * Keeps one table, shared by the whole program, that maps an action's name to a factory and the
 * C++ type it makes. Registering adds an entry, and creating looks the name up, runs the factory
 * and stamps the name on the new action. Each public function reaches the table through Entries(),
 * so the stock actions are there whichever call comes first.
 */
#include "engine/fsm/ActionRegistry.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/fsm/LoadVariables.h"
#include "engine/fsm/SaveVariables.h"

namespace engine::fsm {

namespace {

struct Entry {
    std::type_index type;
    ActionFactory factory;
};

using Table = std::map<std::string, Entry, std::less<>>;

Table& Entries() {
    // Built on first use, with this module's own actions already in, so no graph ever depends
    // on the order in which static objects start.
    static Table table = [] {
        Table t;
        t.emplace("SaveVariables", Entry{typeid(SaveVariables), [] { return std::unique_ptr<Action>(new SaveVariables()); }});
        t.emplace("LoadVariables", Entry{typeid(LoadVariables), [] { return std::unique_ptr<Action>(new LoadVariables()); }});
        return t;
    }();
    return table;
}

}  // namespace

bool ActionRegistry::Register(std::string name, std::type_index type, ActionFactory factory) {
    Table& table = Entries();
    auto it = table.find(name);
    if (it != table.end()) {
        // Compares types rather than factories, because two std::function objects cannot be
        // compared. The first factory stays in use.
        if (it->second.type == type) return true;
        engine::Log::Error("state action name '" + name + "' is already taken by another action type");
        return false;
    }
    table.emplace(std::move(name), Entry{type, std::move(factory)});
    return true;
}

std::unique_ptr<Action> ActionRegistry::Create(std::string_view name) {
    Table& table = Entries();
    auto it = table.find(name);
    if (it == table.end()) return nullptr;
    std::unique_ptr<Action> action = it->second.factory();
    // A factory may return null, and the caller then sees the same result as for an unknown name.
    if (action) action->typeName_ = it->first;
    return action;
}

bool ActionRegistry::Has(std::string_view name) { return Entries().count(name) != 0; }

std::vector<std::string> ActionRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : Entries()) names.push_back(name);
    return names;
}

}  // namespace engine::fsm
