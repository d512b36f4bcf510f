#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiReceiver.h"

namespace engine::ui {

class UiGraphic;

// A hit of a UI ray cast: front-most first.
struct UiHit {
    UiGraphic* graphic = nullptr;
    SceneObject* object = nullptr;
    int canvasOrder = 0;
    int drawIndex = 0;
};

// The UI event system: once per frame, in the layout phase, it ray-casts the pointer and sends
// enter, leave, press, release, click (with click count), drag and wheel events; it keeps
// the selected element and moves the selection with the arrow keys (and Tab when
// `tabNavigates`), sending submit and cancel. One per app; Current() finds it.
class UiEvents : public Component {
public:
    Ref<SceneObject> firstSelected;
    float dragThreshold = 10.0f;      // pixels before a press becomes a drag
    float doubleClickSeconds = 0.3f;
    bool tabNavigates = false;

    static UiEvents* Current();
    SceneObject* selected() const { return selected_.Get(); }
    void SetSelected(SceneObject* object);
    // Gives the element a pointer click, as if it had been pressed and released.
    void Click(SceneObject& object);
    bool dragging() const { return dragging_; }

    // Every hit target under a screen point, front to back, across canvases.
    static std::vector<UiHit> RayCastAll(glm::vec2 screenPoint);

    // The frame's work; the layout phase runs it once the canvases have settled.
    void Process();

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    struct PointerState {
        glm::vec2 position;
        bool pressed, released, present;
    };
    PointerState ReadPointer();
    void Hover(SceneObject* top);
    void Press(SceneObject* top);
    void Drag();
    void Release(SceneObject* top);
    void Keys();
    void Navigate(MoveDirection d, bool arrow = false);
    Ref<SceneObject> selected_;
    std::vector<Ref<SceneObject>> hovered_;
    Ref<SceneObject> pressTarget_, clickTarget_, dragTarget_, lastClick_;
    PointerEvent pointer_;
    bool pointerDown_ = false, dragging_ = false;
    float lastClickTime_ = -10.0f;
    int clickCount_ = 0;
    int64_t frameDone_ = -1;
};

}  // namespace engine::ui
