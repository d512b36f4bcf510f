#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"

// What every account operation calls back with: one text, classified by
// Kelm_ErrorHandling::IsAnError.
using Kelm_ResultCallback = std::function<void(const std::string&)>;

// Carries one account request while it waits for its reply: a scene object of its own,
// named "Kelm_CoroutineCaller", kept across scene loads and destroyed when the request
// reports back.
class Kelm_CoroutineCaller : public engine::Component {
public:
    static Kelm_CoroutineCaller& Create();

    // Starts `routine` on a new runner. The routine is made by `makeRoutine` from a
    // completion handler that first destroys the runner and then passes the text on to
    // `callback` (when one is given).
    template <class MakeRoutine>
    static void Run(MakeRoutine&& makeRoutine, Kelm_ResultCallback callback) {
        Kelm_CoroutineCaller& runner = Create();
        runner.StartRoutine(makeRoutine(CompletionHandler(runner, std::move(callback))));
    }

private:
    static Kelm_ResultCallback CompletionHandler(Kelm_CoroutineCaller& runner, Kelm_ResultCallback callback);
};
