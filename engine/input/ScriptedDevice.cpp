/*
 * Plays back scheduled input steps as if a device had produced them. The builder calls put steps
 * into a multimap keyed by frame number. Read takes out those of the current frame, applies them
 * to the state kept between frames, copies that state into the frame it is given and counts on.
 * Scheduling a step does not move the cursor, so the next call starts on the same frame unless At,
 * Then or Now comes between.
 */
#include "engine/input/ScriptedDevice.h"

#include <algorithm>

namespace engine::input {

ScriptedDevice& ScriptedDevice::At(int frame) {
    cursor_ = std::max(frame, 0);
    return *this;
}
ScriptedDevice& ScriptedDevice::Then(int frames) { return At(cursor_ + std::max(frames, 0)); }
ScriptedDevice& ScriptedDevice::Now() { return At(frame_); }

// Steps are erased once played, so this gives -1 again when the whole script has been read.
int ScriptedDevice::LastScriptedFrame() const { return script_.empty() ? -1 : script_.rbegin()->first; }

// Steps for one frame play in the order they were scheduled, since a multimap keeps equal keys in
// insertion order; Click depends on this to move before it presses. The frame is clamped step by
// step: with frame 5 next, a Tap at cursor 2 puts both down and up on frame 5.
ScriptedDevice& ScriptedDevice::Schedule(int frame, Step step) {
    // A step written for a frame already read plays on the next one rather than never.
    script_.emplace(std::max(frame, frame_), std::move(step));
    return *this;
}

ScriptedDevice& ScriptedDevice::Press(Key key) { return Schedule(cursor_, Step(Kind::KeyDown, key)); }
ScriptedDevice& ScriptedDevice::Release(Key key) { return Schedule(cursor_, Step(Kind::KeyUp, key)); }
ScriptedDevice& ScriptedDevice::Tap(Key key) {
    Schedule(cursor_, Step(Kind::KeyDown, key));
    return Schedule(cursor_ + 1, Step(Kind::KeyUp, key));
}
ScriptedDevice& ScriptedDevice::Type(std::string utf8) {
    Step s(Kind::Text);
    s.text = std::move(utf8);
    return Schedule(cursor_, std::move(s));
}

ScriptedDevice& ScriptedDevice::MoveMouse(glm::vec2 position) {
    Step s(Kind::MouseMove);
    s.point = position;
    return Schedule(cursor_, s);
}
ScriptedDevice& ScriptedDevice::PressMouse(int button) {
    Step s(Kind::MouseDown);
    s.number = button;
    return Schedule(cursor_, s);
}
ScriptedDevice& ScriptedDevice::ReleaseMouse(int button) {
    Step s(Kind::MouseUp);
    s.number = button;
    return Schedule(cursor_, s);
}
ScriptedDevice& ScriptedDevice::Click(glm::vec2 position, int button) {
    MoveMouse(position).PressMouse(button);
    Step up(Kind::MouseUp);
    up.number = button;
    return Schedule(cursor_ + 1, up);
}
// With from (0, 0), to (30, 0), 3 steps and the cursor at 10, the button goes down on frame 10,
// the mouse reaches x 10, 20 and 30 on frames 11, 12 and 13, and the button comes up on 14. A
// count below 1 becomes 1, which also rules out a division by zero.
ScriptedDevice& ScriptedDevice::Drag(glm::vec2 from, glm::vec2 to, int steps, int button) {
    steps = std::max(steps, 1);
    MoveMouse(from).PressMouse(button);
    for (int i = 1; i <= steps; ++i) {
        Step s(Kind::MouseMove);
        s.point = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
        Schedule(cursor_ + i, s);
    }
    Step up(Kind::MouseUp);
    up.number = button;
    return Schedule(cursor_ + steps + 1, up);
}
ScriptedDevice& ScriptedDevice::Wheel(glm::vec2 notches) {
    Step s(Kind::WheelTurn);
    s.point = notches;
    return Schedule(cursor_, s);
}
ScriptedDevice& ScriptedDevice::RemoveMouse(bool present) {
    Step s(Kind::MousePresence);
    s.number = present ? 1 : 0;
    return Schedule(cursor_, s);
}

// Three points at cursor 5 play on frames 5, 6 and 7 with the lift on 8. An empty path schedules
// just the lift, which Read ignores if no such finger is down.
ScriptedDevice& ScriptedDevice::TouchPath(int id, std::vector<glm::vec2> path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        Step s(Kind::TouchAt);
        s.number = id;
        s.point = path[i];
        Schedule(cursor_ + static_cast<int>(i), s);
    }
    Step lift(Kind::TouchLift);
    lift.number = id;
    return Schedule(cursor_ + static_cast<int>(path.size()), lift);
}
ScriptedDevice& ScriptedDevice::CancelTouch(int id) {
    Step s(Kind::TouchCancel);
    s.number = id;
    return Schedule(cursor_, s);
}

ScriptedDevice& ScriptedDevice::SetScreen(glm::ivec2 size, float dpi) {
    Step s(Kind::Screen);
    s.point = glm::vec2(size);
    // The size occupies point, so the dpi travels as text and Read turns it back with std::stof.
    s.text = std::to_string(dpi);
    return Schedule(cursor_, s);
}
ScriptedDevice& ScriptedDevice::SetOrientation(Orientation orientation) {
    Step s(Kind::Turn);
    s.orientation = orientation;
    return Schedule(cursor_, s);
}

// Sets edges to true and appends text, wheel and touches without clearing anything first, so the
// caller must pass a frame in which those start out empty.
void ScriptedDevice::Read(DeviceFrame& frame) {
    const auto [first, last] = script_.equal_range(frame_);
    std::vector<RawTouch> ending;
    for (auto it = first; it != last; ++it) {
        const Step& s = it->second;
        const auto k = static_cast<std::size_t>(s.key);
        const bool validButton = s.number >= 0 && s.number < kMouseButtonCount;
        switch (s.kind) {
            case Kind::KeyDown:
                // An edge needs a change of state: pressing a key that is already held reports
                // nothing new. Down and up in one frame give both edges and leave the key not
                // held.
                if (!held_[k]) frame.pressed[k] = true;
                held_[k] = true;
                break;
            case Kind::KeyUp:
                if (held_[k]) frame.released[k] = true;
                held_[k] = false;
                break;
            case Kind::Text: frame.typed += s.text; break;
            case Kind::MouseMove: mouse_ = s.point; break;
            case Kind::MouseDown:
                if (!validButton) break;
                if (!mouseHeld_[s.number]) frame.mousePressed[s.number] = true;
                mouseHeld_[s.number] = true;
                break;
            case Kind::MouseUp:
                if (!validButton) break;
                if (mouseHeld_[s.number]) frame.mouseReleased[s.number] = true;
                mouseHeld_[s.number] = false;
                break;
            case Kind::WheelTurn: frame.wheel += s.point; break;
            case Kind::MousePresence: mousePresent_ = s.number != 0; break;
            case Kind::TouchAt: {
                auto f = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& g) { return g.id == s.number; });
                if (f == fingers_.end()) fingers_.push_back({s.number, s.point});
                else f->position = s.point;
                break;
            }
            case Kind::TouchLift:
            case Kind::TouchCancel: {
                auto f = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& g) { return g.id == s.number; });
                if (f == fingers_.end()) break;
                // The finger leaves fingers_ here, so its last position is set aside for one final
                // report in this frame.
                ending.push_back({f->id, f->position, s.kind == Kind::TouchLift, s.kind == Kind::TouchCancel});
                fingers_.erase(f);
                break;
            }
            case Kind::Screen:
                screen_ = glm::max(glm::ivec2(s.point), glm::ivec2(1));
                dpi_ = std::stof(s.text);
                break;
            case Kind::Turn: orientation_ = s.orientation; break;
        }
    }
    script_.erase(first, last);
    ++frame_;

    frame.held = held_;
    frame.mouseHeld = mouseHeld_;
    frame.mousePosition = mouse_;
    frame.mousePresent = mousePresent_;
    for (const Finger& f : fingers_) frame.touches.push_back({f.id, f.position, false, false});
    frame.touches.insert(frame.touches.end(), ending.begin(), ending.end());
    frame.screenSize = screen_;
    frame.dpi = dpi_;
    frame.orientation = orientation_;
}

}  // namespace engine::input
