/*
 * Turns one device report per frame into the answers that game code polls: keys, mouse, touches,
 * and named axes and buttons. ReadDevice does the work by replacing the stored frame and then
 * deriving mouse motion, touch phases and axis values from it. The query methods mostly just look
 * up that result, so answers about the device hold still between two reads. Everything lives in
 * one shared state object behind the static methods. Named queries ask the virtual layer before
 * they look at the device's state.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/FrameClock.h"
#include "engine/input/VirtualInput.h"

namespace engine::input {

namespace {

// The value carries over from frame to frame, because key axes move it gradually; raw is
// overwritten on each update.
struct AxisState {
    AxisSettings settings;
    float value = 0.0f;
    float raw = 0.0f;
};

struct State {
    std::shared_ptr<InputDevice> device;
    // Set once the poller is registered with the engine; it has to outlive Reset.
    bool hooked = false;
    DeviceFrame now;
    glm::vec2 previousMouse{0.0f};
    glm::vec2 mouseDelta{0.0f};
    bool anyPressed = false;
    std::vector<TouchPoint> touches;
    // The transparent comparison lets find() take a string_view without building a std::string for
    // each query.
    std::map<std::string, AxisState, std::less<>> axes;
    std::map<std::string, ButtonSettings, std::less<>> buttons;
};

// Created on first use and never deleted, so it can still be reached while other static objects
// are being destroyed at exit.
State& S() {
    static State* state = new State();
    return *state;
}

void DefineStock(State& s) {
    s.axes.clear();
    s.buttons.clear();
    // Members left out of the braces keep their AxisSettings defaults, so the pointer axes set
    // only the sensitivity.
    auto axis = [&](AxisSettings a) { s.axes[a.name] = AxisState{a}; };
    axis({"Horizontal", AxisSettings::Source::Keys, {Key::Right, Key::D}, {Key::Left, Key::A}});
    axis({"Vertical", AxisSettings::Source::Keys, {Key::Up, Key::W}, {Key::Down, Key::S}});
    axis({"Pointer X", AxisSettings::Source::PointerX, {}, {}, 0.1f});
    axis({"Pointer Y", AxisSettings::Source::PointerY, {}, {}, 0.1f});
    axis({"Wheel", AxisSettings::Source::WheelY, {}, {}, 1.0f});
    s.buttons["Submit"] = {"Submit", {Key::Enter, Key::Space}};
    s.buttons["Jump"] = {"Jump", {Key::Space}};
    s.buttons["Cancel"] = {"Cancel", {Key::Escape, Key::Back}};
}

// False for an empty key list. The bitset index is unchecked, so the keys must lie below
// Key::Count.
bool AnyOf(const std::bitset<kKeyCount>& bits, const std::vector<Key>& keys) {
    return std::any_of(keys.begin(), keys.end(), [&](Key k) { return bits[static_cast<std::size_t>(k)]; });
}

// Rebuilds the touch list by matching the device's fingers with last frame's by id. A finger
// missing from the report simply drops out, so a device has to report it once more as lifted or
// cancelled for its end to be seen.
void UpdateTouches(State& s, const std::vector<RawTouch>& raw, float dt) {
    std::vector<TouchPoint> next;
    next.reserve(raw.size());
    for (const RawTouch& r : raw) {
        auto before = std::find_if(s.touches.begin(), s.touches.end(), [&](const TouchPoint& t) {
            // Finished touches are not matched, so an id reused on the next frame starts as a new
            // finger with Began and no delta.
            return t.id == r.id && t.phase != TouchPoint::Phase::Ended && t.phase != TouchPoint::Phase::Cancelled;
        });
        TouchPoint t;
        t.id = r.id;
        t.position = r.position;
        t.deltaTime = dt;
        if (before == s.touches.end()) {
            t.phase = TouchPoint::Phase::Began;
        } else {
            t.delta = r.position - before->position;
            t.tapCount = before->tapCount;
            t.phase = t.delta == glm::vec2(0.0f) ? TouchPoint::Phase::Stationary : TouchPoint::Phase::Moved;
        }
        // This overrides the phase chosen above, and cancelling wins over lifting. A finger first
        // reported as already lifted shows Ended without ever showing Began.
        if (r.cancelled) t.phase = TouchPoint::Phase::Cancelled;
        else if (r.lifted) t.phase = TouchPoint::Phase::Ended;
        next.push_back(t);
    }
    s.touches = std::move(next);
}

void UpdateAxes(State& s, float dt) {
    for (auto& [name, a] : s.axes) {
        const AxisSettings& c = a.settings;
        float target = 0.0f;
        switch (c.source) {
            case AxisSettings::Source::Keys: {
                const bool pos = AnyOf(s.now.held, c.positive), neg = AnyOf(s.now.held, c.negative);
                // Opposite keys held together cancel out to 0, and the axis then falls back at the
                // gravity rate.
                target = static_cast<float>(pos) - static_cast<float>(neg);
                a.raw = target;
                // With value 0.6, target -1, sensitivity 3 and dt 0.02, the value drops to 0 and
                // then steps to -0.06; without snap it would only reach 0.54.
                if (c.snap && target != 0.0f && a.value * target < 0.0f) a.value = 0.0f;
                const float rate = target == 0.0f ? c.gravity : c.sensitivity;
                const float step = rate * dt;
                // The clamp stops the step from overshooting: 0.98 plus 0.06 ends at 1, not 1.04.
                if (a.value < target) a.value = std::min(a.value + step, target);
                else if (a.value > target) a.value = std::max(a.value - step, target);
                break;
            }
            // Motion is already an amount per frame, so dt plays no part. The result is not
            // limited to -1..1: 12 pixels at 0.1 give 1.2.
            case AxisSettings::Source::PointerX: a.raw = a.value = s.mouseDelta.x * c.sensitivity; break;
            case AxisSettings::Source::PointerY: a.raw = a.value = s.mouseDelta.y * c.sensitivity; break;
            case AxisSettings::Source::WheelX: a.raw = a.value = s.now.wheel.x * c.sensitivity; break;
            case AxisSettings::Source::WheelY: a.raw = a.value = s.now.wheel.y * c.sensitivity; break;
        }
        if (c.invert) {
            a.value = -a.value;
            a.raw = -a.raw;
        }
    }
}

bool ValidButton(int button) { return button >= 0 && button < kMouseButtonCount; }

}  // namespace

void Input::UseDevice(std::shared_ptr<InputDevice> device) {
    State& s = S();
    // An empty axis map means the stock set is not in place yet. DefineAxis and DefineButton make
    // the same check first, so a definition made before the first device is not wiped here.
    if (s.axes.empty()) DefineStock(s);
    s.device = std::move(device);
    // Later calls only swap the device; a second poller would read it twice per frame.
    if (!s.hooked) {
        s.hooked = true;
        Engine::AddInputPoller([] { Input::ReadDevice(); });
    }
}

// The state keeps its share of ownership; the result is null when no device is set.
InputDevice* Input::Device() { return S().device.get(); }

void Input::ReadDevice() {
    State& s = S();
    if (s.axes.empty()) DefineStock(s);
    VirtualInput::EndFrame();
    // Screen size, dpi and orientation survive the reset below, so a device may leave them
    // unwritten when they have not changed. Held keys and buttons start cleared and must be
    // reported in full on each read.
    const glm::ivec2 screen = s.now.screenSize;
    const float dpi = s.now.dpi;
    const Orientation orientation = s.now.orientation;
    s.now = DeviceFrame{};
    s.now.screenSize = screen;
    s.now.dpi = dpi;
    s.now.orientation = orientation;
    if (s.device) s.device->Read(s.now);
    // A device that misreports is kept from putting nonsense into the frame.
    if (!std::isfinite(s.now.mousePosition.x) || !std::isfinite(s.now.mousePosition.y)) s.now.mousePosition = s.previousMouse;
    if (!std::isfinite(s.now.wheel.x) || !std::isfinite(s.now.wheel.y)) s.now.wheel = {};
    // Keeps both sides at 1 or more, so a 0 × 0 report cannot lead callers to divide by zero.
    s.now.screenSize = glm::max(s.now.screenSize, glm::ivec2(1));
    // Must come before previousMouse is overwritten, and before UpdateAxes, which feeds the
    // pointer axes from this delta.
    s.mouseDelta = s.now.mousePosition - s.previousMouse;
    s.previousMouse = s.now.mousePosition;
    s.anyPressed = s.now.pressed.any() || std::any_of(s.now.mousePressed.begin(), s.now.mousePressed.end(), [](bool b) { return b; });
    UpdateTouches(s, s.now.touches, FrameClock::RealFrameSeconds());
    UpdateAxes(s, FrameClock::RealFrameSeconds());
}

// Key::None has a bit of its own, and Count is one past the end of the bitset, so both are turned
// away before the lookup.
bool Input::Pressed(Key key) { return key != Key::None && key < Key::Count && S().now.pressed[static_cast<std::size_t>(key)]; }
bool Input::Held(Key key) { return key != Key::None && key < Key::Count && S().now.held[static_cast<std::size_t>(key)]; }
bool Input::Released(Key key) { return key != Key::None && key < Key::Count && S().now.released[static_cast<std::size_t>(key)]; }
bool Input::AnyPressed() { return S().anyPressed; }
bool Input::AnyHeld() {
    const auto& n = S().now;
    return n.held.any() || std::any_of(n.mouseHeld.begin(), n.mouseHeld.end(), [](bool b) { return b; });
}
const std::string& Input::TypedText() { return S().now.typed; }

bool Input::MousePressed(int button) { return ValidButton(button) && S().now.mousePressed[button]; }
bool Input::MouseHeld(int button) { return ValidButton(button) && S().now.mouseHeld[button]; }
bool Input::MouseReleased(int button) { return ValidButton(button) && S().now.mouseReleased[button]; }
bool Input::MousePresent() { return S().now.mousePresent; }
glm::vec2 Input::MousePosition() { return S().now.mousePosition; }
glm::vec2 Input::MouseDelta() { return S().mouseDelta; }
glm::vec2 Input::Wheel() { return S().now.wheel; }

// The span, like the pointer from FindTouch, refers to the stored list, which the next ReadDevice
// replaces; don't keep it across frames.
std::span<const TouchPoint> Input::Touches() { return S().touches; }
int Input::TouchCount() { return static_cast<int>(S().touches.size()); }
const TouchPoint* Input::FindTouch(int id) {
    for (const TouchPoint& t : S().touches)
        if (t.id == id) return &t;
    return nullptr;
}

void Input::DefineAxis(AxisSettings settings) {
    State& s = S();
    if (s.axes.empty()) DefineStock(s);
    if (settings.name.empty()) {
        Log::Warning("An input axis without a name is not defined");
        return;
    }
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(settings.sensitivity >= 0.0f)) settings.sensitivity = 0.0f;
    if (!(settings.gravity >= 0.0f)) settings.gravity = 0.0f;
    if (!(settings.deadZone >= 0.0f)) settings.deadZone = 0.0f;
    // Copied first because the assignment below moves the settings away, name included. Defining
    // an existing name replaces that axis and restarts its value at 0.
    std::string name = settings.name;
    s.axes[name] = AxisState{std::move(settings)};
}

void Input::DefineButton(ButtonSettings settings) {
    State& s = S();
    if (s.axes.empty()) DefineStock(s);
    if (settings.name.empty()) {
        Log::Warning("An input button without a name is not defined");
        return;
    }
    std::string name = settings.name;
    s.buttons[name] = std::move(settings);
}

// A virtual axis replaces the device's value altogether and skips the dead zone here. Unknown
// names read as 0. The dead zone affects only the returned number, so the stored value keeps
// easing through it.
float Input::Axis(std::string_view name) {
    if (VirtualInput::HasAxis(name)) return VirtualInput::Axis(name);
    State& s = S();
    auto it = s.axes.find(name);
    if (it == s.axes.end()) return 0.0f;
    const float v = it->second.value;
    return std::abs(v) < it->second.settings.deadZone ? 0.0f : v;
}

float Input::AxisRaw(std::string_view name) {
    if (VirtualInput::HasAxis(name)) return VirtualInput::Axis(name);
    State& s = S();
    auto it = s.axes.find(name);
    if (it == s.axes.end()) return 0.0f;
    const float v = it->second.raw;
    return std::abs(v) < it->second.settings.deadZone ? 0.0f : v;
}

// Unlike an axis, a virtual button adds to the keys: if it is not held, the keys still decide.
bool Input::ButtonHeld(std::string_view name) {
    if (VirtualInput::ButtonHeld(name)) return true;
    State& s = S();
    auto it = s.buttons.find(name);
    return it != s.buttons.end() && AnyOf(s.now.held, it->second.keys);
}

// Each key counts on its own: pressing Space while Enter is held reports "Submit" as pressed
// again.
bool Input::ButtonPressed(std::string_view name) {
    if (VirtualInput::ButtonPressedThisFrame(name)) return true;
    State& s = S();
    auto it = s.buttons.find(name);
    return it != s.buttons.end() && AnyOf(s.now.pressed, it->second.keys);
}

// True as soon as one of the keys goes up, even if another still keeps ButtonHeld true.
bool Input::ButtonReleased(std::string_view name) {
    if (VirtualInput::ButtonReleasedThisFrame(name)) return true;
    State& s = S();
    auto it = s.buttons.find(name);
    return it != s.buttons.end() && AnyOf(s.now.released, it->second.keys);
}

glm::ivec2 Input::ScreenSize() { return S().now.screenSize; }
float Input::Dpi() { return S().now.dpi; }
Orientation Input::DeviceOrientation() { return S().now.orientation; }

void Input::Reset() {
    State& s = S();
    // The poller stays registered with the engine, so forgetting the flag would make the next
    // UseDevice add another.
    const bool hooked = s.hooked;
    s = State{};
    s.hooked = hooked;
    DefineStock(s);
    VirtualInput::Clear();
}

}  // namespace engine::input
