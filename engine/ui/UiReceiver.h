#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {

// What the event system tells a receiver about the pointer.
struct PointerEvent {
    glm::vec2 position{0.0f};       // screen pixels, origin bottom-left
    glm::vec2 delta{0.0f};          // since the previous frame
    glm::vec2 pressPosition{0.0f};
    int button = 0;
    int clickCount = 0;             // 2 for a double click
    int pointerId = -1;             // -1 the mouse, else the touch id
    Ref<SceneObject> pressed;       // what the press went to
    Ref<SceneObject> hovered;       // front-most element under the pointer
};

enum class MoveDirection { Up, Down, Left, Right };

// A component that takes UI events. It says which kinds it wants; the event system sends
// each to the first receiver of that kind on the hit element or above it.
class UiReceiver : public Component {
public:
    enum Kind : std::uint32_t {
        Hover = 1u << 0, Press = 1u << 1, Click = 1u << 2, Drag = 1u << 3,
        Wheel = 1u << 4, Selection = 1u << 5, Submit = 1u << 6, Move = 1u << 7,
    };
    std::uint32_t receives() const { return receives_; }

protected:
    explicit UiReceiver(std::uint32_t kinds) : receives_(kinds) {}
    UiReceiver(const UiReceiver& other) = default;

    virtual void OnPointerEntered(PointerEvent&) {}
    virtual void OnPointerLeft(PointerEvent&) {}
    virtual void OnPointerPressed(PointerEvent&) {}
    virtual void OnPointerReleased(PointerEvent&) {}
    virtual void OnClicked(PointerEvent&) {}
    virtual void OnDragStarted(PointerEvent&) {}
    virtual void OnDragMoved(PointerEvent&) {}
    virtual void OnDragFinished(PointerEvent&) {}
    virtual void OnWheel(glm::vec2 /*notches*/) {}
    virtual void OnGainedSelection() {}
    virtual void OnLostSelection() {}
    virtual void OnSubmitted() {}
    virtual void OnCancelled() {}
    // An arrow key while selected; true when the control used it (a bar's value moved), so
    // that the selection does not move on.
    virtual bool OnMoveRequested(MoveDirection) { return false; }

private:
    friend class UiEvents;
    std::uint32_t receives_;
};

}  // namespace engine::ui
