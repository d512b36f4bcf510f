#pragma once

#include <memory>
#include <string>

#include "engine/render/DrawTarget.h"

struct SDL_Window;

namespace engine::render {

// A window on the screen with its GL context, through SDL2 (desktop now; the same calls
// open a full-screen surface on phones and tablets, asking for GL ES there).
class WindowTarget final : public DrawTarget {
public:
    struct Options {
        std::string title = "School";
        glm::ivec2 size{1280, 720};
        bool resizable = true;
        bool vsync = true;
        GlFlavour flavour = GlFlavour::DesktopCore;
        // Fail where there is no display, rather than open a window nobody sees on a video
        // driver that draws nowhere (unless SDL_VIDEODRIVER asks for that one by name).
        bool needsDisplay = false;
    };
    static Result<std::unique_ptr<WindowTarget>> Create(const Options& options);
    ~WindowTarget() override;
    WindowTarget(const WindowTarget&) = delete;
    WindowTarget& operator=(const WindowTarget&) = delete;

    Status Bind() override;
    glm::ivec2 size() const override;  // the drawable size, which differs from the window's on dense screens
    void Present() override;
    GlFlavour flavour() const override { return flavour_; }
    // For the window's input device, which reads its events.
    SDL_Window* window() const { return window_; }

private:
    WindowTarget() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GlFlavour flavour_ = GlFlavour::DesktopCore;
};

}  // namespace engine::render
