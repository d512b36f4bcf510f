#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Scrolls a list box to `position` (1 = top, 0 = bottom).
class ListSelectByIndexAction : public engine::fsm::Action {
public:
    engine::fsm::SceneObjectVar listBox;
    engine::fsm::Float position;

    ListSelectByIndexAction();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
