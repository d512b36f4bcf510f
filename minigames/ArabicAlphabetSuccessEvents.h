#pragma once
// A state action that watches a letter's strokes and tells the state machine once every one
// of them is drawn (and again each frame while its state stays).

#include <vector>

#include "engine/core/Ref.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/Param.h"
#include "minigames/TracingPart.h"

class ArabicAlphabetSuccessEvents : public engine::fsm::Action {
public:
    engine::fsm::SceneObjectVar tracingObject;
    engine::fsm::EventRef onSuccess;
    std::vector<engine::Ref<TracingPart>> tracingParts;
    bool allTraced = false;

    ArabicAlphabetSuccessEvents();
    void Reset() override;
    void OnEnter() override;
    void OnFrame() override;

    static void Register();
};
