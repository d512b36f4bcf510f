/*
 * Keeps the axes and buttons set by name in one process-wide state. Axes and held buttons change
 * at once, while button edges gather as pending until EndFrame makes them the edges of the frame
 * that follows.
 */
#include "engine/input/VirtualInput.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace engine::input {

namespace {
struct State {
    std::map<std::string, float, std::less<>> axes;
    std::set<std::string, std::less<>> held;
    // Edges noted between two input phases, visible during the frame that follows.
    std::set<std::string, std::less<>> pressedPending, releasedPending, pressed, released;
};
State& S() {
    // Never deleted, so calls made during static destruction still find it.
    static State* state = new State();
    return *state;
}
}  // namespace

void VirtualInput::SetAxis(std::string_view name, float value) {
    // std::clamp would let NaN through, so non-finite values become 0 first; infinity therefore
    // gives 0, not 1.
    if (!std::isfinite(value)) value = 0.0f;
    S().axes[std::string(name)] = std::clamp(value, -1.0f, 1.0f);
}
void VirtualInput::ReleaseAxis(std::string_view name) {
    auto& axes = S().axes;
    if (auto it = axes.find(name); it != axes.end()) axes.erase(it);
}
bool VirtualInput::HasAxis(std::string_view name) { return S().axes.contains(name); }
float VirtualInput::Axis(std::string_view name) {
    auto& axes = S().axes;
    auto it = axes.find(name);
    return it == axes.end() ? 0.0f : it->second;
}

void VirtualInput::PressButton(std::string_view name) {
    State& s = S();
    // A repeated press while the button is held adds no second edge.
    if (s.held.insert(std::string(name)).second) s.pressedPending.insert(std::string(name));
}
void VirtualInput::ReleaseButton(std::string_view name) {
    State& s = S();
    if (auto it = s.held.find(name); it != s.held.end()) {
        s.held.erase(it);
        s.releasedPending.insert(std::string(name));
    }
}
bool VirtualInput::ButtonHeld(std::string_view name) { return S().held.contains(name); }
bool VirtualInput::ButtonPressedThisFrame(std::string_view name) { return S().pressed.contains(name); }
bool VirtualInput::ButtonReleasedThisFrame(std::string_view name) { return S().released.contains(name); }

// A button pressed and released between two calls shows both edges in the next frame, although it
// is no longer held.
void VirtualInput::EndFrame() {
    State& s = S();
    s.pressed = std::move(s.pressedPending);
    s.released = std::move(s.releasedPending);
    // A moved-from set has unspecified contents, so the pending sets are emptied explicitly.
    s.pressedPending.clear();
    s.releasedPending.clear();
}

void VirtualInput::Clear() { S() = State{}; }

}  // namespace engine::input
