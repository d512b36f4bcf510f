#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine::ui {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Places the children of its element: a vertical or horizontal stack or a grid. Settings are
// public; after changing them call Changed(), or LayoutNow() for the result at once.
class ChildLayout : public Component {
public:
    enum class Align { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };

    Padding padding;
    float spacing = 0.0f;
    Align childAlignment = Align::TopLeft;
    void Changed();
    // Lays the children out now, in this frame (children just added or removed included),
    // rather than when the frame's layout settles.
    void LayoutNow();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

// Children one under the other (vertical) or side by side (horizontal), first child at the
// top or the left.
class StackLayout : public ChildLayout {
public:
    bool controlChildWidth = true, controlChildHeight = true;
    bool expandChildWidth = true, expandChildHeight = true;
    virtual bool vertical() const = 0;
};

}  // namespace engine::ui
