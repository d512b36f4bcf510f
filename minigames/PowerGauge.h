#pragma once
// The basketball throw's power on screen: a filled picture that shows the power of the held
// ball (0..1) while one is held, and hides while none is.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"

namespace Tovak::Quadrel {

class BasketBallMode;

class PowerGauge : public engine::Component {
public:
    engine::Ref<BasketBallMode> mode;
    engine::Ref<engine::ui::Image> fill;  // a Filled picture

protected:
    void OnLateFrame() override;
};
ENGINE_COMPONENT(PowerGauge, mode, fill);

}  // namespace Tovak::Quadrel
