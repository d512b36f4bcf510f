/*
 * Turns SDL's event queue into one DeviceFrame per Read. Read refreshes the window sizes first,
 * because Handle converts positions with them, then drains the queue through Handle and copies the
 * lasting state into the frame. Presses, releases, typed text and wheel steps go straight into the
 * frame as they happen; held keys, held buttons, the mouse position and the fingers persist in
 * members between reads. Quit and focus changes stay in the object until the owner asks for them.
 */
#include "engine/render/WindowInput.h"

#include <algorithm>

#include <SDL.h>

namespace engine::render {

namespace {
using input::Key;

// The ranges are mapped by offset, so Key must keep its letters, digits and F1 to F12 contiguous
// and in SDL's order: SDLK_c is 2 past SDLK_a and becomes Key::A + 2. Keys without a counterpart
// become None, which Handle drops.
Key FromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        case SDLK_AC_BACK: return Key::Back;  // a phone's back key
        default: return Key::None;
    }
}

// SDL counts the middle button before the right one, while the frame's arrays have right at 1 and
// middle at 2. Other buttons give -1, which must be rejected before it is used as an index.
int Button(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}
}  // namespace

WindowInput::WindowInput(SDL_Window* window) : window_(window) {
    // Fingers arrive as touches only; the input layer lets a touch stand for the mouse where
    // it has to, so SDL's imitation would count every tap twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_StartTextInput();
}

WindowInput::~WindowInput() { SDL_StopTextInput(); }

// Reading clears the change, so each one is reported once. Only the latest is kept: focus lost and
// regained between two calls reads as +1.
int WindowInput::TakeFocusChange() {
    const int c = focusChange_;
    focusChange_ = 0;
    return c;
}

// With an 800x600 window and a 1600x1200 drawable the scale is 2, so the point (100, 50) becomes
// (200, 1200 - 100) = (200, 1100).
glm::vec2 WindowInput::ToPixels(float x, float y) const {
    // Window points to drawable pixels (they differ on dense screens), y up from the bottom.
    const glm::vec2 k{static_cast<float>(drawable_.x) / static_cast<float>(std::max(windowSize_.x, 1)),
                      static_cast<float>(drawable_.y) / static_cast<float>(std::max(windowSize_.y, 1))};
    return {x * k.x, static_cast<float>(drawable_.y) - y * k.y};
}

void WindowInput::Read(input::DeviceFrame& frame) {
    SDL_GL_GetDrawableSize(window_, &drawable_.x, &drawable_.y);
    SDL_GetWindowSize(window_, &windowSize_.x, &windowSize_.y);
    // A drawable without area would otherwise hand a zero screen size to whoever divides by it.
    drawable_ = glm::max(drawable_, glm::ivec2(1));
    // Fingers that lifted last frame are gone now.
    std::erase_if(fingers_, [](const Finger& f) { return f.shortId < 0; });
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e, frame);
    // Held state is copied after the queue is empty, so it shows how things stand at the end of
    // the read. A key tapped within one read is in both pressed and released, but not in held.
    frame.held = held_;
    frame.mouseHeld = mouseHeld_;
    frame.mousePosition = mouse_;
    frame.mousePresent = mousePresent_;
    // Fingers still down are reported even when they sent no event, since a resting finger is
    // silent. Those that lifted in this read were already added by Handle and carry a negative
    // shortId.
    for (const Finger& f : fingers_)
        if (f.shortId >= 0)
            if (std::none_of(frame.touches.begin(), frame.touches.end(), [&](const input::RawTouch& t) { return t.id == f.shortId; }))
                frame.touches.push_back({f.shortId, f.position, false, false});
    frame.screenSize = drawable_;
    float ddpi = 0;
    // If SDL cannot tell the density, frame.dpi keeps the value it came with.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0) frame.dpi = ddpi;
}

void WindowInput::Handle(const SDL_Event& e, input::DeviceFrame& frame) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusChange_ = 1;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusChange_ = -1;
            else if (e.window.event == SDL_WINDOWEVENT_LEAVE) mousePresent_ = false;
            else if (e.window.event == SDL_WINDOWEVENT_ENTER) mousePresent_ = true;
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const Key k = FromSdl(e.key.keysym.sym);
            if (k == Key::None) break;
            const auto i = static_cast<std::size_t>(k);
            if (e.type == SDL_KEYDOWN) {
                // Auto-repeat sends more key-down events while a key is held; only the first
                // counts as a press.
                if (!e.key.repeat) frame.pressed.set(i);
                held_.set(i);
                // Escape is also the device's back key on a desktop.
                if (k == Key::Escape) {
                    if (!e.key.repeat) frame.pressed.set(static_cast<std::size_t>(Key::Back));
                    held_.set(static_cast<std::size_t>(Key::Back));
                }
            } else {
                frame.released.set(i);
                held_.reset(i);
                if (k == Key::Escape) {
                    frame.released.set(static_cast<std::size_t>(Key::Back));
                    held_.reset(static_cast<std::size_t>(Key::Back));
                }
            }
            break;
        }
        case SDL_TEXTINPUT:
            frame.typed += e.text.text;
            break;
        case SDL_MOUSEMOTION:
            mouse_ = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            mousePresent_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int b = Button(e.button.button);
            if (b < 0) break;
            // The position comes from the button event itself, so a click lands where it was made
            // even if no motion event preceded it.
            mouse_ = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            const auto i = static_cast<std::size_t>(b);
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                frame.mousePressed[i] = true;
                mouseHeld_[i] = true;
            } else {
                frame.mouseReleased[i] = true;
                mouseHeld_[i] = false;
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            // Several wheel events in one read add up. SDL negates the values when the system
            // scrolls in the flipped direction, and the factor turns them back.
            frame.wheel += glm::vec2(e.wheel.preciseX, e.wheel.preciseY) *
                           (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL's finger positions are fractions of the window.
            const glm::vec2 p{e.tfinger.x * static_cast<float>(drawable_.x),
                              (1.0f - e.tfinger.y) * static_cast<float>(drawable_.y)};
            // Lifted fingers are passed over, so an SDL id that comes down again in the same read
            // starts a new touch with its own shortId.
            auto it = std::find_if(fingers_.begin(), fingers_.end(),
                                   [&](const Finger& f) { return f.id == static_cast<long long>(e.tfinger.fingerId) && f.shortId >= 0; });
            if (e.type == SDL_FINGERDOWN && it == fingers_.end()) {
                fingers_.push_back({static_cast<long long>(e.tfinger.fingerId), nextFinger_++, p});
                // Adding to the vector may have moved its elements, so the iterator is taken anew.
                it = fingers_.end() - 1;
            }
            // A move or lift of a finger whose landing was never seen is ignored.
            if (it == fingers_.end()) break;
            it->position = p;
            if (e.type == SDL_FINGERUP) {
                frame.touches.push_back({it->shortId, p, true, false});
                // The entry is only marked here and removed at the start of the next Read; the
                // mark keeps Read from also reporting the finger as still down.
                it->shortId = -1;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace engine::render
