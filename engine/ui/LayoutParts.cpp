// The small layout components only tell their element's canvas that layout must settle again.
#include "engine/ui/ChildLayout.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/SizeFitter.h"

namespace engine::ui {

namespace {
void Touch(const Component& c) {
    if (!c.IsAttached()) return;
    if (ScreenRect* r = c.Find<ScreenRect>()) r->MarkChanged();
}
}  // namespace

void ChildLayout::Changed() { Touch(*this); }
void SizeFitter::Changed() { Touch(*this); }
void LayoutHints::OnEnabled() { Touch(*this); }
void LayoutHints::OnDisabled() { Touch(*this); }

}  // namespace engine::ui
