/*
 * Moves a content rectangle by drag, wheel, scroll bar or its own velocity, working in screen
 * pixels. Each entry point takes a fresh Frame from Measure, works out a new lower-left corner,
 * usually corrected by Offset, and hands it to MoveContentTo, which writes the anchor offset,
 * updates the bars and fires the moved event. OnLateFrame samples the velocity during a drag and
 * afterwards spends it on gliding or springing back.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FrameClock.h"
#include "engine/ui/ScrollBar.h"

namespace engine::ui {

namespace {
// How far content dragged past an edge by `over` pixels shows: less and less the further it goes.
float Rubber(float over, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    // The result stays below viewSize however large the drag: 100 pixels over in a 200 pixel view
    // shows as about 43.
    return (1.0f - 1.0f / (std::abs(over) * 0.55f / viewSize + 1.0f)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// Critically damped approach of `target`, carrying `speed` between frames.
float Spring(float current, float target, float& speed, float seconds, float dt) {
    seconds = std::max(seconds, 1e-4f);
    const float omega = 2.0f / seconds, x = omega * dt;
    // The polynomial stands in for exp(x), so a long frame still lands near the target instead of
    // overshooting wildly.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    return target + (change + temp) * decay;
}
}  // namespace

// Drag state, velocity and bar handlers are not copied; the copy binds its own handlers in
// BindBars.
ScrollView::ScrollView(const ScrollView& other)
    : UiReceiver(other), content(other.content), viewport(other.viewport), horizontal(other.horizontal),
      vertical(other.vertical), bounds(other.bounds), springTime(other.springTime), glides(other.glides),
      slowdown(other.slowdown), sensitivity(other.sensitivity), horizontalBar(other.horizontalBar),
      verticalBar(other.verticalBar), moved(other.moved) {}

ScrollView::~ScrollView() { UnbindBars(); }

bool ScrollView::Measure(Frame& f) {
    ScreenRect* c = content.Get();
    ScreenRect* v = viewport ? viewport.Get() : dynamic_cast<ScreenRect*>(&transform());
    if (!c || !v) return false;
    // Settled first, because the rectangles read below may predate a change made in this frame.
    c->LayoutNow();
    f.view = v->screenRect();
    f.content = c->screenRect();
    const ScreenRect* parent = c->ParentRect();
    f.unit = parent ? parent->pixelScale() : glm::vec2(1.0f);
    // MoveContentTo divides by this, so a zero scale must not get through.
    if (f.unit.x == 0 || f.unit.y == 0) f.unit = glm::vec2(1.0f);
    return true;
}

// Returns the shift that brings content at `min` back to its limits, zero on a locked axis. With a
// view from 0 to 100 and content 300 long, min 20 gives -20, while min -250 ends at 50 and gives
// +50.
glm::vec2 ScrollView::Offset(const Frame& f, glm::vec2 min) const {
    glm::vec2 offset(0.0f);
    const glm::vec2 max = min + f.content.size, vmin = f.view.min, vmax = f.view.max();
    for (int a = 0; a < 2; ++a) {
        if (!(a == 0 ? horizontal : vertical)) continue;
        if (f.content.size[a] <= f.view.size[a]) {
            // Fits: kept at the top-left corner.
            offset[a] = a == 0 ? vmin.x - min.x : vmax.y - max.y;
        } else if (min[a] > vmin[a]) {
            offset[a] = vmin[a] - min[a];
        } else if (max[a] < vmax[a]) {
            offset[a] = vmax[a] - max[a];
        }
    }
    return offset;
}

void ScrollView::MoveContentTo(const Frame& f, glm::vec2 min) {
    ScreenRect* c = content.Get();
    if (!horizontal) min.x = f.content.min.x;
    if (!vertical) min.y = f.content.min.y;
    const glm::vec2 delta = min - f.content.min;
    // An unchanged position returns here, so it fires no moved event.
    if (delta == glm::vec2(0.0f) || !std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    // Pixels become anchor units: 30 pixels at a unit of 2 add 15.
    c->SetAnchorOffset(c->anchorOffset() + delta / f.unit);
    // f still holds the place measured before the move, so the bars and the event get a corrected
    // copy.
    Frame now = f;
    now.content.min = min;
    ShowOnBars(now);
    lastContent_ = now.content;
    moved.Invoke(Normalised(now));
}

glm::vec2 ScrollView::Normalised(const Frame& f) const {
    // An axis without room to scroll keeps these defaults, which stand for the top-left corner.
    // Otherwise a view at 0, 100 long, over content 300 long at -50 gives 50 / 200 = 0.25.
    glm::vec2 t(0.0f, 1.0f);
    for (int a = 0; a < 2; ++a) {
        const float room = f.content.size[a] - f.view.size[a];
        if (room > 0.0f) t[a] = (f.view.min[a] - f.content.min[a]) / room;
    }
    return t;
}

glm::vec2 ScrollView::NormalisedPosition() {
    Frame f;
    return Measure(f) ? Normalised(f) : glm::vec2(0.0f, 1.0f);
}

void ScrollView::SetNormalisedPosition(glm::vec2 t) {
    Frame f;
    if (!Measure(f) || !std::isfinite(t.x) || !std::isfinite(t.y)) return;
    glm::vec2 min = f.content.min;
    for (int a = 0; a < 2; ++a) {
        const float room = f.content.size[a] - f.view.size[a];
        if (room > 0.0f) min[a] = f.view.min[a] - std::clamp(t[a], 0.0f, 1.0f) * room;
    }
    Stop();
    MoveContentTo(f, min);
}

// The other axis is read back and written again, so if it is past an edge it is clamped to that
// edge.
void ScrollView::SetHorizontalPosition(float x) { SetNormalisedPosition({x, VerticalPosition()}); }
void ScrollView::SetVerticalPosition(float y) { SetNormalisedPosition({HorizontalPosition(), y}); }

void ScrollView::OnDragStarted(PointerEvent& e) {
    Frame f;
    if (!Measure(f)) return;
    dragging_ = true;
    velocity_ = glm::vec2(0.0f);
    dragStartContent_ = f.content.min;
    // Measured from the press position, so the OnDragMoved call below already applies the whole
    // distance from there.
    dragStartPointer_ = e.pressPosition;
    lastContentMin_ = f.content.min;
    OnDragMoved(e);
}

void ScrollView::OnDragMoved(PointerEvent& e) {
    Frame f;
    if (!dragging_ || !Measure(f)) return;
    // Worked out from the drag's start rather than the last position, so edge corrections do not
    // add up from one event to the next.
    glm::vec2 min = dragStartContent_ + (e.position - dragStartPointer_);
    const glm::vec2 offset = Offset(f, min);
    if (bounds == Bounds::Firm) {
        min += offset;
    } else if (bounds == Bounds::Spring) {
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0.0f) min[a] += offset[a] - Rubber(offset[a], f.view.size[a]);
    }
    MoveContentTo(f, min);
}

void ScrollView::OnWheel(glm::vec2 notches) {
    Frame f;
    if (!Measure(f)) return;
    glm::vec2 d = -notches;
    // A view that scrolls only sideways takes the vertical wheel too; a positive notch then moves
    // the content right, towards showing its left edge.
    if (!vertical && horizontal && std::abs(notches.y) > std::abs(notches.x)) d.x = notches.y;
    const glm::vec2 pixelsPerUnit = f.unit;
    glm::vec2 min = f.content.min + d * sensitivity * pixelsPerUnit;
    if (bounds != Bounds::Open) min += Offset(f, min);
    Stop();
    MoveContentTo(f, min);
}

void ScrollView::OnLateFrame() {
    Frame f;
    if (!Measure(f)) return;
    // Repeated each frame so that bars assigned since the last one get their handlers.
    BindBars();
    const float dt = FrameClock::RealFrameSeconds();
    glm::vec2 min = f.content.min;
    if (dragging_) {
        if (dt > 0) {
            const glm::vec2 speed = (min - lastContentMin_) / dt;
            // Smooths the release speed: a frame of 0.02 s counts for a fifth, and one of 0.1 s or
            // more replaces the old value.
            velocity_ = glm::mix(velocity_, speed, std::min(dt * 10.0f, 1.0f));
        }
    } else if (dt > 0) {
        const glm::vec2 offset = bounds == Bounds::Open ? glm::vec2(0.0f) : Offset(f, min);
        for (int a = 0; a < 2; ++a) {
            if (!(a == 0 ? horizontal : vertical)) {
                velocity_[a] = 0.0f;
                continue;
            }
            if (offset[a] != 0.0f && bounds == Bounds::Spring) {
                float speed = velocity_[a];
                min[a] = Spring(min[a], min[a] + offset[a], speed, springTime, dt);
                velocity_[a] = speed;
                // The spring only approaches its target, so the last half pixel is closed at once
                // to let the motion end.
                if (std::abs(min[a] - (f.content.min[a] + offset[a])) < 0.5f) {
                    min[a] = f.content.min[a] + offset[a];
                    velocity_[a] = 0.0f;
                }
            } else if (offset[a] != 0.0f) {
                // Reached only with Firm bounds, as Open has no offset and Spring is handled
                // above.
                min[a] += offset[a];
                velocity_[a] = 0.0f;
            } else if (glides && velocity_[a] != 0.0f) {
                // The power of dt makes the slowdown independent of frame rate: at 0.135, 500
                // pixels per second fall to 67.5 after one second, in however many frames.
                velocity_[a] *= std::pow(std::clamp(slowdown, 0.0f, 1.0f), dt);
                if (std::abs(velocity_[a]) < 1.0f) velocity_[a] = 0.0f;
                min[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0.0f;
            }
        }
    }
    lastContentMin_ = min;
    if (min != f.content.min) {
        MoveContentTo(f, min);
        lastContentMin_ = min;
    } else if (!(f.content == lastContent_) || !(f.view == lastView_)) {
        // The content or the viewport changed size or place by itself: the bars follow.
        ShowOnBars(f);
        lastContent_ = f.content;
    }
    lastView_ = f.view;
}

void ScrollView::ShowOnBars(const Frame& f) {
    const glm::vec2 t = Normalised(f);
    // While this is set, the handlers added in BindBars do nothing, so showing a position cannot
    // turn into a request to move.
    showingOnBars_ = true;
    for (int a = 0; a < 2; ++a) {
        ScrollBar* bar = (a == 0 ? horizontalBar : verticalBar).Get();
        if (!bar) continue;
        const float share = f.content.size[a] > 0 ? f.view.size[a] / f.content.size[a] : 1.0f;
        bar->SetSize(std::clamp(share, 0.0f, 1.0f));
        // A bar with steps may snap away from the true position; without a notification the
        // content is not pulled along.
        bar->SetValue(std::clamp(t[a], 0.0f, 1.0f), false);
    }
    showingOnBars_ = false;
}

void ScrollView::BindBars() {
    if (boundH_.Get() == horizontalBar.Get() && boundV_.Get() == verticalBar.Get()) return;
    UnbindBars();
    boundH_ = horizontalBar;
    boundV_ = verticalBar;
    // The handlers test this Ref on each call instead of relying on a bare pointer.
    Ref<ScrollView> self(this);
    if (ScrollBar* h = boundH_.Get())
        hHandler_ = h->valueChanged.Add([self](float v) {
            if (self && !self->showingOnBars_) self->SetHorizontalPosition(v);
        });
    if (ScrollBar* v = boundV_.Get())
        vHandler_ = v->valueChanged.Add([self](float y) {
            if (self && !self->showingOnBars_) self->SetVerticalPosition(y);
        });
}

void ScrollView::UnbindBars() {
    // Uses the bars that were bound, since horizontalBar and verticalBar may name others by now.
    if (ScrollBar* h = boundH_.Get()) h->valueChanged.Remove(hHandler_);
    if (ScrollBar* v = boundV_.Get()) v->valueChanged.Remove(vHandler_);
    boundH_.Reset();
    boundV_.Reset();
    hHandler_ = vHandler_ = 0;
}

void ScrollView::OnEnabled() {
    BindBars();
    Frame f;
    if (Measure(f)) ShowOnBars(f);
}

void ScrollView::OnDisabled() {
    UnbindBars();
    // Later drag moves are ignored until a new OnDragStarted.
    dragging_ = false;
    Stop();
}

}  // namespace engine::ui
