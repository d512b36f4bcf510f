#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiReceiver.h"

namespace engine::ui {

class ScrollBar;

// A content rectangle moved inside a viewport by dragging and by the wheel. Positions are
// normalised per axis: 0 shows the content's left or bottom edge, 1 its right or top edge;
// content that fits the viewport sits at its top-left and does not move. Past its edges the
// content springs back over `springTime` seconds (Spring), stops at them (Firm) or goes on
// (Open). Let go while moving, it glides on and slows down (`glides`, keeping `slowdown` of
// its speed per second). The wheel moves it `sensitivity` local units per notch and never past
// an edge unless Open. Bound scroll bars show the visible share and the position, and move the
// content when they are moved.
class ScrollView : public UiReceiver {
public:
    enum class Bounds { Open, Spring, Firm };

    ScrollView() : UiReceiver(Press | Drag | Wheel) {}
    ScrollView(const ScrollView& other);
    ~ScrollView() override;

    Ref<ScreenRect> content;
    Ref<ScreenRect> viewport;  // none: the scroll view's own rectangle
    bool horizontal = true, vertical = true;
    Bounds bounds = Bounds::Spring;
    float springTime = 0.1f;
    bool glides = true;
    float slowdown = 0.135f;
    float sensitivity = 20.0f;
    Ref<ScrollBar> horizontalBar, verticalBar;
    Event<glm::vec2> moved;  // the normalised position, after every move

    glm::vec2 NormalisedPosition();
    void SetNormalisedPosition(glm::vec2 position);
    float HorizontalPosition() { return NormalisedPosition().x; }
    void SetHorizontalPosition(float x);
    float VerticalPosition() { return NormalisedPosition().y; }
    void SetVerticalPosition(float y);
    // Pixels per second the content moves on its own (gliding or springing back).
    glm::vec2 velocity() const { return velocity_; }
    void Stop() { velocity_ = glm::vec2(0.0f); }
    bool dragging() const { return dragging_; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnLateFrame() override;
    void OnPointerPressed(PointerEvent&) override { Stop(); }
    void OnDragStarted(PointerEvent& e) override;
    void OnDragMoved(PointerEvent& e) override;
    void OnDragFinished(PointerEvent&) override { dragging_ = false; }
    void OnWheel(glm::vec2 notches) override;

private:
    struct Frame {
        PixelRect view, content;
        glm::vec2 unit{1.0f};  // pixels per anchored-position unit of the content
    };
    bool Measure(Frame& f);
    glm::vec2 Offset(const Frame& f, glm::vec2 contentMin) const;
    void MoveContentTo(const Frame& f, glm::vec2 contentMin);
    void ShowOnBars(const Frame& f);
    void BindBars();
    void UnbindBars();
    glm::vec2 Normalised(const Frame& f) const;

    bool dragging_ = false;
    glm::vec2 dragStartContent_{0.0f}, dragStartPointer_{0.0f};
    glm::vec2 velocity_{0.0f};
    glm::vec2 lastContentMin_{0.0f};
    PixelRect lastView_, lastContent_;
    bool showingOnBars_ = false;
    Ref<ScrollBar> boundH_, boundV_;
    HandlerId hHandler_ = 0, vHandler_ = 0;
};

}  // namespace engine::ui
