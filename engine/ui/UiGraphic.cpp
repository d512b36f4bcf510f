/*
 * Reports hit-target, enable and disable changes to the graphic's rectangle, when it has one, and
 * tests points against that rectangle's screen area.
 */
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

void UiGraphic::SetHitTarget(bool on) {
    hitTarget_ = on;
    if (ScreenRect* r = rect()) r->MarkChanged();
}

bool UiGraphic::Hits(glm::vec2 p) const {
    const ScreenRect* r = rect();
    return r && r->screenRect().Contains(p);
}

void UiGraphic::OnEnabled() {
    if (ScreenRect* r = rect()) r->MarkChanged();
}
void UiGraphic::OnDisabled() {
    drawIndex_ = -1;
    if (ScreenRect* r = rect()) r->MarkChanged();
}

}  // namespace engine::ui
