/*
 * Builds the touch overlay in one call: a root filling the parent, a stick with its knob at the
 * lower left, and two buttons at the lower right. Sizes and gaps all derive from the one size
 * argument, and the result hands back references to the parts.
 */
#include "engine/ui/TouchControls.h"

#include "engine/ui/Image.h"

namespace engine::ui {

namespace {

// An element anchored at a corner of its parent (0 or 1 on each axis), `offset` in from it.
ScreenRect& Corner(const char* name, Transform& parent, glm::vec2 corner, glm::vec2 offset, float side) {
    ScreenRect& r = ScreenRect::Create(name, &parent);
    r.SetAnchors(corner, corner);
    r.SetPivot(corner);
    // Offsets point inwards, so they turn negative at a high edge: corner {1, 0} with offset {40,
    // 120} gives {-40, 120}. Pivot and anchor share the corner, making the offset the gap to the
    // parent's edge.
    r.SetAnchorOffset({corner.x > 0.5f ? -offset.x : offset.x, corner.y > 0.5f ? -offset.y : offset.y});
    r.SetExtraSize({side, side});
    return r;
}

}  // namespace

TouchControls TouchControls::Build(ScreenRect& parent, float size) {
    TouchControls made;
    ScreenRect& root = ScreenRect::Create("Touch Controls", &parent);
    root.SetAnchors({0, 0}, {1, 1});
    root.SetExtraSize({0, 0});
    made.root = &root.sceneObject();

    // At size 240 the margin is 40 and a button 160 wide. Jump then spans 40 to 200 from the right
    // edge, and crouch starts at 240, one margin further in.
    const float margin = size / 6;
    ScreenRect& area = Corner("Move Stick", root, {0, 0}, {margin, margin}, size);
    area.sceneObject().Add<Image>().SetColor({1, 1, 1, 0.25f});
    ScreenRect& knob = ScreenRect::Create("Knob", &area);
    knob.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    knob.SetPivot({0.5f, 0.5f});
    knob.SetExtraSize({size * 0.4f, size * 0.4f});
    Image& knobPicture = knob.sceneObject().Add<Image>();
    knobPicture.SetColor({1, 1, 1, 0.6f});
    TouchStick& stick = area.sceneObject().Add<TouchStick>();
    stick.knob = &knob;
    made.stick = &stick;

    const float button = size * 2 / 3;
    ScreenRect& jump = Corner("Jump Button", root, {1, 0}, {margin, margin + button / 2}, button);
    jump.sceneObject().Add<Image>().SetColor({0.4f, 0.8f, 1.0f, 0.6f});
    TouchButton& jumpButton = jump.sceneObject().Add<TouchButton>();
    jumpButton.buttonName = "Jump";
    made.jump = &jumpButton;

    ScreenRect& crouch = Corner("Crouch Button", root, {1, 0}, {margin * 2 + button, margin}, button);
    crouch.sceneObject().Add<Image>().SetColor({1.0f, 0.8f, 0.4f, 0.6f});
    TouchButton& crouchButton = crouch.sceneObject().Add<TouchButton>();
    crouchButton.buttonName = "Crouch";
    made.crouch = &crouchButton;
    return made;
}

}  // namespace engine::ui
