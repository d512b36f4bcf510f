#pragma once
// The score and time of a round in the 3D school, as the scene's state machines set them.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"

namespace Tovak::Quadrel {

class UIManager : public engine::Component {
public:
    engine::Ref<engine::ui::Label> score;
    engine::Ref<engine::ui::Label> time;
    engine::Ref<engine::SceneObject> finishPanel;

    // At least three digits, zero-padded after the sign: 7 → "007", -5 → "-005", 1234 → "1234".
    static std::string ScoreText(int32_t value);
    void UpdateScore(int32_t value);
    void UpdateTime(int32_t value);
};
ENGINE_COMPONENT(UIManager, score, time, finishPanel);

}  // namespace Tovak::Quadrel
