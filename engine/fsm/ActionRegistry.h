#pragma once
// Action types by name, so that graph files can name them.
//
// Registration is explicit: a static library's object files are only linked when something
// refers to them, so a registering static initialiser in a product library would silently
// vanish. Each module therefore exposes one function that registers its actions, and apps and
// tests call it before loading graphs:
//
//   void pellowen::Action::RegisterAccountActions() {
//       engine::fsm::RegisterAction<LoginAction>("LoginAction");
//       ...
//   }
//
// Registering a name again with the same type does nothing, so these functions may run more
// than once. The stock actions of this module (SaveVariables, LoadVariables) are always there.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/fsm/Action.h"

namespace engine::fsm {

using ActionFactory = std::function<std::unique_ptr<Action>()>;

class ActionRegistry {
public:
    // False (and the first registration stays) when the name already belongs to another type.
    static bool Register(std::string name, std::type_index type, ActionFactory factory);
    // Null when the name is unknown.
    static std::unique_ptr<Action> Create(std::string_view name);
    static bool Has(std::string_view name);
    static std::vector<std::string> Names();
};

template <class T>
    requires std::is_base_of_v<Action, T> && std::is_default_constructible_v<T>
bool RegisterAction(std::string name) {
    return ActionRegistry::Register(std::move(name), std::type_index(typeid(T)),
                                    [] { return std::unique_ptr<Action>(new T()); });
}

}  // namespace engine::fsm

// Registers T under its unqualified name: ENGINE_FSM_ACTION(pellowen::Action::LoginAction)
// registers "LoginAction". Use inside a module's Register...Actions() function.
#define ENGINE_FSM_ACTION(T) ::engine::fsm::RegisterAction<T>(::engine::fsm::detail::LastNamePart(#T))

namespace engine::fsm::detail {
inline std::string LastNamePart(std::string_view qualified) {
    auto colon = qualified.rfind(':');
    return std::string(colon == std::string_view::npos ? qualified : qualified.substr(colon + 1));
}
}  // namespace engine::fsm::detail
