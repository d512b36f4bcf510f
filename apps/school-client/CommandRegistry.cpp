#include "apps/school-client/CommandRegistry.h"

#include <algorithm>
#include <memory>

namespace school {

namespace {
std::vector<std::unique_ptr<Command>>& Commands() {
    static std::vector<std::unique_ptr<Command>> commands;  // filled during static initialisation
    return commands;
}
}  // namespace

ClientOptions& ClientOptions::Current() {
    static ClientOptions options;
    return options;
}

bool CommandRegistry::Add(Command command) {
    if (command.name.empty() || Find(command.name)) return false;
    Commands().push_back(std::make_unique<Command>(std::move(command)));
    return true;
}

const Command* CommandRegistry::Find(std::string_view name) {
    for (const auto& c : Commands())
        if (c->name == name) return c.get();
    return nullptr;
}

std::vector<const Command*> CommandRegistry::All() {
    std::vector<const Command*> out;
    for (const auto& c : Commands()) out.push_back(c.get());
    std::sort(out.begin(), out.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
    return out;
}

CommandRegistrar::CommandRegistrar(std::string name, std::string summary,
                                   std::function<int(const std::vector<std::string>&)> run) {
    CommandRegistry::Add({std::move(name), std::move(summary), std::move(run)});
}

}  // namespace school
