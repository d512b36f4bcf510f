/*
 * Turns one pointer and the keys into calls on UiReceiver hooks, at most once per frame. Process
 * reads the pointer, ray-casts it to find the front-most object, then handles hover, press, drag,
 * release, wheel and keys in that order. Targets are chosen by walking up from the hit object, and
 * those of a press are remembered until its release. They are held as Refs between frames, because
 * a hook may destroy the object it was called for.
 */
#include "engine/ui/UiEvents.h"

#include <algorithm>

#include "engine/core/Systems.h"
#include "engine/core/FrameClock.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Control.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

using input::Input;
using input::Key;

namespace {
// A handle, so that a world reset without callbacks leaves no dangling event system.
Ref<UiEvents>& Current_() {
    static Ref<UiEvents>* current = new Ref<UiEvents>();
    return *current;
}

UiReceiver* Receiver(SceneObject* o, std::uint32_t kind) {
    // The nearest object wins, and within it the first matching component. A receiver that is not
    // running is passed over, so the search goes on to the parents. A null start gives null.
    for (; o; o = o->Parent())
        for (Component* c : o->Components())
            if (auto* r = dynamic_cast<UiReceiver*>(c); r && (r->receives() & kind) && r->IsRunning()) return r;
    return nullptr;
}

SceneObject* ObjectOf(UiReceiver* r) { return r ? &r->sceneObject() : nullptr; }
}  // namespace

UiEvents* UiEvents::Current() { return Current_().Get(); }

void UiEvents::OnCreated() {
    // The first instance keeps the role while it lives; a later one does not replace it.
    if (!Current_()) Current_() = this;
    // One system for the whole app, in the layout phase after the canvases have settled.
    static const SystemId processing = Systems::Add(Phase::Layout, kLayoutEventsOrder, [] {
        // Looks up the current instance on each run instead of capturing one, since this
        // registration happens once and outlives the component that made it.
        if (UiEvents* e = UiEvents::Current(); e && e->IsRunning()) e->Process();
    });
    (void)processing;
}
void UiEvents::OnDestroyed() {
    if (Current_().Get() == this) Current_().Reset();
}

std::vector<UiHit> UiEvents::RayCastAll(glm::vec2 p) {
    std::vector<UiHit> hits;
    for (Canvas* c : Canvas::All()) {
        // Rectangles and clips are read below, so the layout has to be settled first.
        c->LayoutNow();
        const std::optional<glm::vec2> at = c->LayoutPoint(p);
        if (!at) continue;
        const glm::vec2 q = *at;
        const auto& nodes = c->nodes();
        const auto& order = c->graphicNodes();
        // Walked backwards because what is drawn last lies in front. Nothing is sorted afterwards,
        // so the order between canvases is that of Canvas::All().
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const Canvas::Node& n = nodes[*it];
            if (n.hitsPass || !n.rect->screenRect().Contains(q) || !n.graphic->hitTarget()) continue;
            if (n.clipped && !n.clip.Contains(q)) continue;
            if (!n.graphic->Hits(q)) continue;
            hits.push_back({n.graphic, &n.graphic->sceneObject(), c->sortOrder(), n.graphic->drawIndex()});
        }
    }
    return hits;
}

void UiEvents::SetSelected(SceneObject* object) {
    if (selected_.Get() == object) return;
    // The old receiver hears of the loss while selected() still returns the old object; the new
    // one is told after the change. Selecting the same object again sends nothing.
    if (UiReceiver* old = Receiver(selected_.Get(), UiReceiver::Selection); old && selected_) old->OnLostSelection();
    selected_ = object;
    if (UiReceiver* now = Receiver(object, UiReceiver::Selection)) now->OnGainedSelection();
}

void UiEvents::Click(SceneObject& object) {
    // Works on a copy, so the made-up click count and target do not leak into the live pointer
    // state. Only the click hook is called here: no press, release or selection change.
    PointerEvent e = pointer_;
    e.clickCount = 1;
    e.pressed = &object;
    if (UiReceiver* r = Receiver(&object, UiReceiver::Click)) r->OnClicked(e);
}

void UiEvents::Navigate(MoveDirection d, bool arrow) {
    Control* from = selected_ ? selected_->Find<Control>() : nullptr;
    if (!from) {
        // With no control selected, the first move only selects the starting element.
        if (firstSelected) SetSelected(firstSelected.Get());
        return;
    }
    // An arrow is offered to the control first. A slider from 0 to 1 standing at 0.95 uses Right
    // to reach 1 and returns true; at 1 the next Right changes nothing, so the selection moves on.
    if (arrow && from->IsRunning() && static_cast<UiReceiver*>(from)->OnMoveRequested(d)) return;
    if (Control* to = from->Neighbour(d)) SetSelected(&to->sceneObject());
}

// UiEvents is a friend of UiReceiver: the hooks stay out of everyone else's reach.
void UiEvents::Process() {
    if (frameDone_ == FrameClock::FrameNumber()) return;
    frameDone_ = FrameClock::FrameNumber();
    const PointerState now = ReadPointer();
    const std::vector<UiHit> hits = now.present ? RayCastAll(now.position) : std::vector<UiHit>{};
    SceneObject* top = hits.empty() ? nullptr : hits.front().object;
    pointer_.hovered = top;
    Hover(top);
    // Press comes before release so that a button pressed and released within one frame still
    // clicks. Drag sits between them so that the last movement is delivered before the drag
    // finishes.
    if (now.pressed) Press(top);
    if (pointerDown_ && dragTarget_) Drag();
    if (now.released && pointerDown_) Release(top);
    if (Input::Wheel() != glm::vec2(0.0f))
        if (UiReceiver* w = Receiver(top, UiReceiver::Wheel)) w->OnWheel(Input::Wheel());
    Keys();
}

UiEvents::PointerState UiEvents::ReadPointer() {
    // The mouse, or the first finger where there is no mouse button in use.
    PointerState now{Input::MousePosition(), Input::MousePressed(0), Input::MouseReleased(0), Input::MousePresent()};
    int id = -1;
    // A mouse button in use keeps the mouse as the pointer, even when a finger is down.
    if (!Input::Touches().empty() && !Input::MouseHeld(0) && !now.pressed && !now.released) {
        const input::TouchPoint& t = Input::Touches()[0];
        now.position = t.position;
        id = t.id;
        now.present = true;
        now.pressed = t.phase == input::TouchPoint::Phase::Began;
        now.released = t.phase == input::TouchPoint::Phase::Ended || t.phase == input::TouchPoint::Phase::Cancelled;
    }
    // Must come before the position is overwritten, or the delta would be zero.
    pointer_.delta = now.position - pointer_.position;
    pointer_.position = now.position;
    pointer_.pointerId = id;
    return now;
}

// Enter and leave along the chain of the front-most element and its parents.
void UiEvents::Hover(SceneObject* top) {
    std::vector<Ref<SceneObject>> chain;
    for (SceneObject* o = top; o; o = o->Parent()) chain.emplace_back(o);
    // Unlike Receiver, this tells each running hover receiver on the object, not just the first.
    auto tell = [this](SceneObject& o, void (UiReceiver::*hook)(PointerEvent&)) {
        for (Component* c : o.Components())
            if (auto* r = dynamic_cast<UiReceiver*>(c); r && (r->receives() & UiReceiver::Hover) && r->IsRunning())
                (r->*hook)(pointer_);
    };
    // Leaves go out before enters, and objects in both chains hear nothing. Going from a button's
    // label to its icon, the label is left and the icon entered while the button stays hovered.
    for (const auto& was : hovered_)
        if (was && std::find(chain.begin(), chain.end(), was) == chain.end()) tell(*was, &UiReceiver::OnPointerLeft);
    for (const auto& now : chain)
        if (std::find(hovered_.begin(), hovered_.end(), now) == hovered_.end()) tell(*now, &UiReceiver::OnPointerEntered);
    hovered_ = std::move(chain);
}

void UiEvents::Press(SceneObject* top) {
    pointerDown_ = true;
    dragging_ = false;
    pointer_.pressPosition = pointer_.position;
    UiReceiver* press = Receiver(top, UiReceiver::Press);
    UiReceiver* click = Receiver(top, UiReceiver::Click);
    // Without a press receiver the click receiver's object stands in, so the event still names
    // what was pressed.
    pressTarget_ = ObjectOf(press ? press : click);
    clickTarget_ = ObjectOf(click);
    dragTarget_ = ObjectOf(Receiver(top, UiReceiver::Drag));
    pointer_.pressed = pressTarget_;
    // A press selects the control it went to, or clears the selection.
    SetSelected(ObjectOf(Receiver(top, UiReceiver::Selection)));
    if (press) press->OnPointerPressed(pointer_);
}

void UiEvents::Drag() {
    // Measured from the press point, not summed along the path: with a threshold of 10, an offset
    // of (6, 8) is just enough. Once started, the drag goes on even if the pointer returns.
    const bool far = glm::length(pointer_.position - pointer_.pressPosition) >= dragThreshold;
    if (!dragging_ && far) {
        dragging_ = true;
        if (UiReceiver* d = Receiver(dragTarget_.Get(), UiReceiver::Drag)) d->OnDragStarted(pointer_);
    } else if (dragging_ && pointer_.delta != glm::vec2(0.0f)) {
        if (UiReceiver* d = Receiver(dragTarget_.Get(), UiReceiver::Drag)) d->OnDragMoved(pointer_);
    }
}

void UiEvents::Release(SceneObject* top) {
    pointerDown_ = false;
    if (UiReceiver* p = Receiver(pressTarget_.Get(), UiReceiver::Press)) p->OnPointerReleased(pointer_);
    // A click needs the release over what was pressed; a drag is not a click.
    UiReceiver* click = Receiver(top, UiReceiver::Click);
    // Compares the receivers' objects, not the hit ones, so pressing a button's label and
    // releasing over its icon still counts.
    if (click && clickTarget_ && ObjectOf(click) == clickTarget_.Get() && !dragging_) {
        const float now = FrameClock::RealNow();
        // With 0.3 seconds allowed, clicks on one object at 1.0, 1.2 and 1.4 count 1, 2 and 3. A
        // longer gap or another object starts again at 1.
        clickCount_ = (lastClick_ == clickTarget_ && now - lastClickTime_ <= doubleClickSeconds) ? clickCount_ + 1 : 1;
        lastClickTime_ = now;
        lastClick_ = clickTarget_;
        pointer_.clickCount = clickCount_;
        click->OnClicked(pointer_);
    }
    // The flag is cleared after the hook, so dragging() is still true inside it.
    if (dragging_)
        if (UiReceiver* d = Receiver(dragTarget_.Get(), UiReceiver::Drag)) d->OnDragFinished(pointer_);
    dragging_ = false;
    pressTarget_.Reset();
    clickTarget_.Reset();
    dragTarget_.Reset();
}

// Keys go to the selected control; a text input that is being edited keeps them.
void UiEvents::Keys() {
    if (!selected_ && !firstSelected) return;
    if (Control* s = selected_ ? selected_->Find<Control>() : nullptr) {
        auto* r = static_cast<UiReceiver*>(s);
        if (auto* field = dynamic_cast<TextInput*>(s); field && field->editing()) {
            if (tabNavigates && Input::Pressed(Key::Tab)) Navigate(Input::ShiftHeld() ? MoveDirection::Up : MoveDirection::Down);
            return;
        }
        // Submit and cancel go straight to the selected control, not through Receiver, so its
        // kinds do not filter them.
        if (Input::ButtonPressed("Submit")) r->OnSubmitted();
        if (Input::ButtonPressed("Cancel")) r->OnCancelled();
    }
    if (Input::Pressed(Key::Up)) Navigate(MoveDirection::Up, true);
    if (Input::Pressed(Key::Down)) Navigate(MoveDirection::Down, true);
    if (Input::Pressed(Key::Left)) Navigate(MoveDirection::Left, true);
    if (Input::Pressed(Key::Right)) Navigate(MoveDirection::Right, true);
    // Tab leaves out the arrow flag, so the control is not asked and the selection moves even from
    // a slider.
    if (tabNavigates && Input::Pressed(Key::Tab)) Navigate(Input::ShiftHeld() ? MoveDirection::Up : MoveDirection::Down);
}

}  // namespace engine::ui
