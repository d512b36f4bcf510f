/*
 * Holds settings that the canvas hands down to the elements below: the setters store a value and
 * ask for a new tree walk, while switching the group on or off tells the rectangle that its parts
 * changed.
 */
#include "engine/ui/PanelGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ScreenRect.h"

namespace engine::ui {

void PanelGroup::SetOpacity(float value) {
    // NaN and infinity keep the old opacity.
    opacity_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : opacity_;
    Changed();
}
void PanelGroup::SetUsable(bool value) {
    usable_ = value;
    Changed();
}
void PanelGroup::SetBlocksHits(bool value) {
    blocksHits_ = value;
    Changed();
}
void PanelGroup::SetStandsAlone(bool value) {
    standsAlone_ = value;
    Changed();
}
void PanelGroup::OnEnabled() {
    if (ScreenRect* r = Find<ScreenRect>()) r->PartsChanged();
}
void PanelGroup::OnDisabled() {
    if (ScreenRect* r = Find<ScreenRect>()) r->PartsChanged();
}
void PanelGroup::Changed() {
    if (!IsAttached()) return;
    // Opacity and input flags are handed down while the canvas walks its tree.
    if (ScreenRect* r = Find<ScreenRect>()) r->MarkTreeChanged();
}

}  // namespace engine::ui
