/*
 * Fills in references the scene left unset, falling back to the button's own scene object and
 * sprite drawer, and keeps the current picture when given an empty icon.
 */
#include "minigames/ArabicButton.h"

void ArabicButton::OnCreated() {
    sceneObject().SetTag("UIButton");
    if (!messageObject) messageObject = &sceneObject();
}

void ArabicButton::OnFirstFrame() {
    if (!spriteRendererComp) spriteRendererComp = Find<engine::camera::SpriteDrawing>();
}

void ArabicButton::ShowIcon(const engine::graphics::SpritePtr& icon) {
    if (!spriteRendererComp) spriteRendererComp = Find<engine::camera::SpriteDrawing>();
    if (icon && spriteRendererComp) spriteRendererComp->sprite = icon;
}
