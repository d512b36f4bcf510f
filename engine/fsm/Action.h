#pragma once
// The base of every state action. A product action declares its fields as members, binds each
// by name in its constructor (so that graphs can set them), restores their defaults in Reset(),
// and does its work in OnEnter(); it ends by calling Finish() or by sending one of its events.
//
//   class LoginAction : public engine::fsm::Action {
//   public:
//       engine::fsm::Text email, password, message;
//       engine::fsm::Bool isError;
//       LoginAction() { Bind("email", email); Bind("password", password); ... }
//       void OnEnter() override;   // starts a routine; Finish() when the reply is in
//   };

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/fsm/Param.h"
#include "engine/routine/Routine.h"

namespace engine {
class SceneObject;
}

namespace engine::fsm {

class StateMachine;

// How a graph may set a field; the loader checks values against it.
enum class FieldKind : uint8_t {
    Text, Int, Float, Bool, Object, SceneObject, Array, Texture,  // Param<K>, same order as VarKind
    Event,                                                      // EventRef
    PlainText, PlainInt, PlainFloat, PlainBool,                 // settings that take literals only
    Enum,                                                       // an enumeration, by name or number
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    bool list = false;  // a std::vector of the field type, set from a list in the graph
    void* target = nullptr;
    // Enum fields only: the names and numbers the graph may give, and how to store one.
    std::vector<std::pair<std::string, int64_t>> enumNames;
    std::function<void(int64_t)> setEnum;
};

class Action {
public:
    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Restores the defaults of the fields. Called once when the action is placed in a running
    // graph, before the graph's settings are applied, so defaults are what the graph leaves unset.
    virtual void Reset() {}
    // Runs each time the state is entered.
    virtual void OnEnter() {}
    // Runs once per frame while the state is active, only for actions that asked with
    // EveryFrame(true) and have not finished.
    virtual void OnFrame() {}
    // Runs when the state is left (also for actions that already finished).
    virtual void OnExit() {}

    // Marks this action done for the current stay in its state; once every action of the state
    // is done the graph receives "FINISHED". Ignored when the state is not active.
    void Finish();
    bool Finished() const { return finished_; }
    bool Active() const { return active_; }

    // To this action's own graph, while its state is active (a late callback after the state
    // was left sends nothing). A transition sent from OnEnter or OnFrame takes effect once
    // that call returns.
    void SendEvent(std::string_view event);
    void SendEvent(const EventRef& event);
    // To every running graph.
    static void BroadcastEvent(std::string_view event);

    // The graph and the scene object that carries it. Only valid once the action is in a graph.
    StateMachine& Fsm() const { return *machine_; }
    engine::Ref<engine::SceneObject> Owner() const;

    // Runs on the graph's owner and is stopped when this action's state is left. Routines
    // that must outlive the state start on Fsm() directly.
    engine::RoutineHandle StartRoutine(engine::Routine routine);

    const std::vector<FieldInfo>& Fields() const { return fields_; }
    // The registered type name, or empty for actions created in code without one.
    const std::string& TypeName() const { return typeName_; }

protected:
    template <VarKind K>
    void Bind(std::string name, Param<K>& field) {
        AddField(std::move(name), FieldKind(K), false, &field);
    }
    template <VarKind K>
    void Bind(std::string name, std::vector<Param<K>>& fields) {
        AddField(std::move(name), FieldKind(K), true, &fields);
    }
    void Bind(std::string name, EventRef& field) { AddField(std::move(name), FieldKind::Event, false, &field); }
    void Bind(std::string name, std::vector<EventRef>& fields) {
        AddField(std::move(name), FieldKind::Event, true, &fields);
    }
    // Plain settings: the graph gives a literal, never a variable.
    void Bind(std::string name, std::string& field) { AddField(std::move(name), FieldKind::PlainText, false, &field); }
    void Bind(std::string name, int32_t& field) { AddField(std::move(name), FieldKind::PlainInt, false, &field); }
    void Bind(std::string name, float& field) { AddField(std::move(name), FieldKind::PlainFloat, false, &field); }
    void Bind(std::string name, bool& field) { AddField(std::move(name), FieldKind::PlainBool, false, &field); }
    template <class E>
        requires std::is_enum_v<E>
    void Bind(std::string name, E& field, std::initializer_list<std::pair<std::string_view, E>> names) {
        FieldInfo info{std::move(name), FieldKind::Enum, false, &field, {}, {}};
        for (const auto& [text, value] : names) info.enumNames.emplace_back(std::string(text), int64_t(value));
        info.setEnum = [&field](int64_t value) { field = E(value); };
        AddFieldInfo(std::move(info));
    }

    // Binds every field of the type's declared field list under its declared name, so a field
    // is named once:
    //   ENGINE_FIELDS(LoginAction, email, password, message, accountId, isError);
    //   LoginAction::LoginAction() { BindFields(*this); }
    // Enumerations take the names declared with ENGINE_ENUM_NAMES. (The list may follow the
    // class, so it is looked up only where this is instantiated.)
    template <class T>
    void BindFields(T& self) {
        engine::ForEachField(self, [this](std::string_view name, auto& field) { this->BindDeclared(std::string(name), field); });
    }

    // Asks for OnFrame() every frame while the state is active.
    void EveryFrame(bool on) { everyFrame_ = on; }
    bool WantsEveryFrame() const { return everyFrame_; }

private:
    friend class StateMachine;
    friend class ActionRegistry;

    template <class F>
    void BindDeclared(std::string name, F& field) {
        if constexpr (std::is_enum_v<F>) {
            static_assert(engine::data::NamedEnum<F>, "declare the enumeration's names with ENGINE_ENUM_NAMES");
            FieldInfo info{std::move(name), FieldKind::Enum, false, &field, {}, {}};
            for (const auto& entry : engine::data::EnumNames<F>())
                info.enumNames.emplace_back(std::string(entry.name), int64_t(entry.value));
            info.setEnum = [&field](int64_t value) { field = F(value); };
            AddFieldInfo(std::move(info));
        } else {
            Bind(std::move(name), field);
        }
    }
    void AddField(std::string name, FieldKind kind, bool list, void* target);
    void AddFieldInfo(FieldInfo info);

    StateMachine* machine_ = nullptr;
    std::string typeName_;
    std::vector<FieldInfo> fields_;
    std::vector<engine::RoutineHandle> routines_;
    bool everyFrame_ = false;
    bool active_ = false;
    bool finished_ = false;
};

}  // namespace engine::fsm
