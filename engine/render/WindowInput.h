#pragma once

#include <bitset>
#include <vector>

#include "engine/input/DeviceFrame.h"

struct SDL_Window;
union SDL_Event;

namespace engine::render {

// The input device of a window: SDL's keyboard, text, mouse, wheel and finger events of the
// frame become one DeviceFrame, in drawable pixels with the origin at the bottom-left, as the
// input layer counts them. The window's size comes with every frame, so a resize reaches the
// canvases and the cameras the frame it happens.
class WindowInput final : public input::InputDevice {
public:
    explicit WindowInput(SDL_Window* window);
    ~WindowInput() override;

    void Read(input::DeviceFrame& frame) override;
    // The user asked to close the window (or the system to end the app).
    bool quitRequested() const { return quit_; }
    // Focus came or went since the last read: -1 lost, +1 gained, 0 no change.
    int TakeFocusChange();

private:
    void Handle(const SDL_Event& e, input::DeviceFrame& frame);
    glm::vec2 ToPixels(float windowX, float windowY) const;

    SDL_Window* window_;
    glm::ivec2 drawable_{1, 1}, windowSize_{1, 1};
    std::bitset<input::kKeyCount> held_;
    std::array<bool, input::kMouseButtonCount> mouseHeld_{};
    glm::vec2 mouse_{0.0f};
    bool mousePresent_ = true;
    struct Finger {
        long long id;
        int shortId;
        glm::vec2 position;
    };
    std::vector<Finger> fingers_;
    int nextFinger_ = 0;
    bool quit_ = false;
    int focusChange_ = 0;
};

}  // namespace engine::render
