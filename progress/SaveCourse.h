#pragma once

#include <vector>

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Uploads a course: its texts joined with "|^|". Finishes once the service has answered,
// whatever the answer.
class SaveCourse : public engine::fsm::Action {
public:
    engine::fsm::Text accountId;
    std::vector<engine::fsm::Text> stringVar;

    SaveCourse();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
