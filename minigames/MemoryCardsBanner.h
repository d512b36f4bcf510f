#pragma once
// A state action of the memory-cards screen: shows a line on the screen's banner, with
// "{level}" and "{score}" replaced by the game's level and score; after `seconds` (when
// above zero) the banner hides again and the action finishes.

#include "engine/fsm/Action.h"
#include "engine/fsm/Param.h"

namespace Tovak::Quadrel {

class MemoryCardsBanner : public engine::fsm::Action {
public:
    engine::fsm::Text text;
    float seconds = 0;

    MemoryCardsBanner();
    void Reset() override;
    void OnEnter() override;

    static void Register();
};

}  // namespace Tovak::Quadrel
