#pragma once

#include <functional>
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
    template <class Handler>
    Kelm_ResultCallback Wrap(engine::fsm::Action& action, Handler handler) {
        return [machine = engine::Ref<engine::fsm::StateMachine>(action.Fsm()), request = ++requests_, this,
                handler = std::move(handler)](const std::string& text) {
            if (!machine || request != requests_) return;
            handler(text);
        };
    }

private:
    unsigned requests_ = 0;
};

}  // namespace pellowen::Action::detail
