#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "accounts/Kelm_CoroutineCaller.h"
#include "engine/core/Ref.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/StateMachine.h"

namespace pellowen::Action::detail {

// A reply arrives frames after the action started its request. By then the graph may be gone
// (and the action with it), or the action may have started a newer request; the reply of an
// older one must not overwrite the newer outputs or finish the newer stay in the state.
class ReplyGuard {
public:
    ReplyGuard() = default;
    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;

    template <class Handler>
    Kelm_ResultCallback Wrap(engine::fsm::Action& action, Handler handler) {
        // The machine outlives a graph it replaces, so its handle alone cannot tell whether the
        // action (and this guard inside it) still exists; the counter, owned by the guard, can.
        return [machine = engine::Ref<engine::fsm::StateMachine>(action.Fsm()),
                latest = std::weak_ptr<const unsigned>(latest_), request = ++*latest_,
                handler = std::move(handler)](const std::string& text) {
            const auto current = latest.lock();
            if (!machine || !current || *current != request) return;
            handler(text);
        };
    }

private:
    std::shared_ptr<unsigned> latest_ = std::make_shared<unsigned>(0);
};

}  // namespace pellowen::Action::detail
