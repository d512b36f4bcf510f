#include "engine/fsm/Action.h"

#include "engine/core/Log.h"
#include "engine/fsm/StateMachine.h"

namespace engine::fsm {

void Action::AddField(std::string name, FieldKind kind, bool list, void* target) {
    AddFieldInfo(FieldInfo{std::move(name), kind, list, target, {}, {}});
}

void Action::AddFieldInfo(FieldInfo info) {
    for (const auto& field : fields_) {
        if (field.name == info.name) {
            // A second binding of one name would leave one member silently unset by graphs.
            engine::Log::Error("state action field '" + info.name + "' is bound twice; the second binding is ignored");
            return;
        }
    }
    fields_.push_back(std::move(info));
}

void Action::Finish() {
    if (!active_ || finished_) return;
    finished_ = true;
    machine_->ActionFinished();
}

void Action::SendEvent(std::string_view event) {
    // A late callback of an action whose state was left must not move the state that followed.
    if (machine_ && active_) machine_->SendEvent(event);
}

void Action::SendEvent(const EventRef& event) {
    if (!event.IsNone()) SendEvent(event.Name());
}

void Action::BroadcastEvent(std::string_view event) { StateMachine::BroadcastEvent(event); }

engine::Ref<engine::SceneObject> Action::Owner() const {
    if (!machine_) return nullptr;
    return engine::Ref<engine::SceneObject>(&machine_->sceneObject());
}

engine::RoutineHandle Action::StartRoutine(engine::Routine routine) {
    if (!machine_) {
        engine::Log::Error("a state action outside any graph cannot start a routine");
        return {};
    }
    // An every-frame action may start many short routines in one stay; forget the ended ones.
    std::erase_if(routines_, [](const engine::RoutineHandle& h) { return !h.IsRunning(); });
    engine::RoutineHandle handle = machine_->StartRoutine(std::move(routine));
    if (handle) routines_.push_back(handle);
    return handle;
}

}  // namespace engine::fsm
