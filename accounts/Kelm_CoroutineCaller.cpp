#include "accounts/Kelm_CoroutineCaller.h"

#include <utility>

#include "accounts/Kelm_Methods.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scenes.h"

Kelm_CoroutineCaller& Kelm_CoroutineCaller::Create() {
    auto object = engine::SceneObject::Create("Kelm_CoroutineCaller");
    // A scene change while the reply is on its way must not swallow the callback: the caller
    // (a screen that survives the change, or the one that replaced it) is still waiting.
    engine::Scenes::KeepAcrossLoads(*object);
    return object->Add<Kelm_CoroutineCaller>();
}

Kelm_ResultCallback Kelm_CoroutineCaller::CompletionHandler(Kelm_CoroutineCaller& runner,
                                                            Kelm_ResultCallback callback) {
    return [runnerRef = engine::Ref<Kelm_CoroutineCaller>(runner),
            callback = std::move(callback)](const std::string& text) {
        // The destruction waits for the end of the frame, so the routine can still finish
        // the step it is in.
        if (runnerRef) Kelm_Methods::Destroy(*runnerRef);
        if (callback) callback(text);
    };
}
