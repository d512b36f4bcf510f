#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Reads a student progress file and uploads its points, texts and arrays. A missing file
// sends `notFoundEvent` instead of finishing; a damaged one is logged and nothing is sent.
class SaveProgress : public engine::fsm::Action {
public:
    engine::fsm::Text accountId;
    engine::fsm::Text student;
    engine::fsm::Text filename;
    engine::fsm::EventRef notFoundEvent;

    SaveProgress();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
