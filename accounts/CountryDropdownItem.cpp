#include "accounts/CountryDropdownItem.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

void CountryDropdownItem::OnFirstFrame() {
    auto* text = Find<engine::ui::Label>();
    if (!text) text = sceneObject().FindBelow<engine::ui::Label>();
    engine::Transform* parent = transform().Parent();
    if (!text || text->text() != kSeparator || !parent) return;
    if (auto* toggle = parent->sceneObject().Find<engine::ui::Toggle>()) toggle->SetUsable(false);
}
