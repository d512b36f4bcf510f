// The small layout components (and the clip area) only tell their element's canvas that layout must settle again.
#include "engine/ui/ChildLayout.h"
#include "engine/ui/ClipArea.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/SizeFitter.h"

namespace engine::ui {

namespace {
// Both calls make the canvas settle again, but PartsChanged also drops the rectangle's kept part
// pointers. Those hold enabled parts only, so enabling or disabling a part must pass true, while a
// changed value needs just the cheaper mark. Without a screen rectangle on the element nothing
// happens.
void Touch(const Component& c, bool partCameOrWent = false) {
    if (!c.IsAttached()) return;
    if (ScreenRect* r = c.Find<ScreenRect>()) partCameOrWent ? r->PartsChanged() : r->MarkChanged();
}
}  // namespace

void ChildLayout::Changed() { Touch(*this); }
void ChildLayout::LayoutNow() {
    if (!IsAttached()) return;
    // Marked before settling, so that the canvas already knows of this element's change.
    Touch(*this);
    if (ScreenRect* r = Find<ScreenRect>()) r->LayoutNow();
}
void SizeFitter::Changed() { Touch(*this); }
void ChildLayout::OnEnabled() { Touch(*this, true); }
void ChildLayout::OnDisabled() { Touch(*this, true); }
void SizeFitter::OnEnabled() { Touch(*this, true); }
void SizeFitter::OnDisabled() { Touch(*this, true); }
void ClipArea::OnEnabled() { Touch(*this, true); }
void ClipArea::OnDisabled() { Touch(*this, true); }
void LayoutHints::OnEnabled() { Touch(*this, true); }
void LayoutHints::OnDisabled() { Touch(*this, true); }

}  // namespace engine::ui
