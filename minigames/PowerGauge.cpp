#include "minigames/PowerGauge.h"

#include "minigames/BasketBallMode.h"

namespace Tovak::Quadrel {

// Late, so that it shows the power the mode worked out in this frame.
void PowerGauge::OnLateFrame() {
    if (!fill) return;
    const bool held = mode && mode->waitToShoot;
    if (fill->enabled() != held) fill->SetEnabled(held);
    if (held) fill->SetFillAmount(mode->powerWave);
}

}  // namespace Tovak::Quadrel
