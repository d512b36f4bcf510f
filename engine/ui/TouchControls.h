#pragma once
// The on-screen controls a child on a tablet walks the school with: a stick at the lower
// left for the "Horizontal" and "Vertical" axes, and at the lower right a jump button
// ("Jump") and a crouch button ("Crouch"), all on the virtual input layer. Made under a
// canvas element; they switch themselves off where there is no touch screen.

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/TouchButton.h"
#include "engine/ui/TouchStick.h"

namespace engine::ui {

struct TouchControls {
    Ref<SceneObject> root;  // stretched over the parent
    Ref<TouchStick> stick;
    Ref<TouchButton> jump;
    Ref<TouchButton> crouch;

    // `size` is the stick's side in the parent's units; the buttons are two thirds of it.
    static TouchControls Build(ScreenRect& parent, float size = 240);
};

}  // namespace engine::ui
