/*
 * Opens an SDL window with a GL context and offers it as a draw target. Create starts video once
 * per process, sets the context attributes, then makes the window and the context in that order,
 * returning a failure with SDL's message if a step does not succeed. For each use, Bind makes the
 * context current and selects the window's own framebuffer, and Present shows what was drawn.
 */
#include "engine/render/WindowTarget.h"

#include <cstdlib>

#include <SDL.h>
#include <epoxy/gl.h>

namespace engine::render {

Result<std::unique_ptr<WindowTarget>> WindowTarget::Create(const Options& options) {
    // Video and the GL driver stay up once started: windows come and go, the driver is loaded
    // once per process.
    static const bool videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    // The outcome of the first start is kept, so once it has failed every later Create fails here
    // too.
    if (!videoUp) return Fail(std::string("no video: ") + SDL_GetError());
    if (options.needsDisplay && !std::getenv("SDL_VIDEODRIVER")) {
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev")
            return Fail("no display: the only video driver here is \"" + driver + "\", which shows nothing");
    }
    // From here on an early return destroys the half-built target, and its destructor releases
    // whatever was already made.
    std::unique_ptr<WindowTarget> t(new WindowTarget());
    t->flavour_ = options.flavour;
    const bool desktop = options.flavour == GlFlavour::DesktopCore;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both. The request is 3.3 core on desktop and ES 3.0 otherwise.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, desktop ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desktop ? 3 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    t->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.size.x, 1), std::max(options.size.y, 1), flags);
    if (!t->window_) return Fail(std::string("no window: ") + SDL_GetError());
    t->context_ = SDL_GL_CreateContext(t->window_);
    if (!t->context_) return Fail(std::string("no GL context for the window: ") + SDL_GetError());
    // The swap interval applies to the current context, which SDL_GL_CreateContext has just made
    // this one.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    return t;
}

// The context goes before the window it was made for. Either may be null when Create stopped
// midway.
WindowTarget::~WindowTarget() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
}

Status WindowTarget::Bind() {
    // Switching contexts is costly, so it is skipped when this one is already current.
    if (SDL_GL_GetCurrentContext() != context_ && SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0)
        return Fail(std::string("cannot use the window's GL context: ") + SDL_GetError());
    // Framebuffer 0 is the window's own; an offscreen one may still be bound from earlier drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return Ok();
}

glm::ivec2 WindowTarget::size() const {
    int w = 1, h = 1;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

void WindowTarget::Present() { SDL_GL_SwapWindow(window_); }

}  // namespace engine::render
