/*
 * Builds a windowless GL context through EGL and gives it a framebuffer object with colour and
 * depth-stencil renderbuffers to draw into. Create takes a share of the process-wide display,
 * picks a config, makes the context current and then calls MakeStorage, which needs that current
 * context; Resize binds first for the same reason. The destructor frees the GL objects, then the
 * surface and context, and gives the share back last.
 */
#include "engine/render/OffscreenTarget.h"

#include <algorithm>
#include <string>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace engine::render {

namespace {
// One EGL display for the process, shared by every target and kept until the process ends.
struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool surfaceless = false;
    int users = 0;
};
// The object is allocated once and never deleted, so no static destructor can take it away from a
// target that is destroyed late in the program's exit.
SharedDisplay& Shared() {
    static SharedDisplay* d = new SharedDisplay();
    return *d;
}

std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

Result<EGLDisplay> AcquireDisplay() {
    SharedDisplay& s = Shared();
    if (s.display != EGL_NO_DISPLAY) {
        ++s.users;
        return s.display;
    }
    EGLDisplay d = EGL_NO_DISPLAY;
    bool surfaceless = false;
    // Asked without a display, this looks at EGL's client extensions, which can be read before any
    // display is open.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        surfaceless = d != EGL_NO_DISPLAY;
    }
    if (d == EGL_NO_DISPLAY) d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d == EGL_NO_DISPLAY) return Fail("no EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return Fail(EglError("eglInitialize"));
    s.display = d;
    // Both are needed: a surfaceless platform display, and a driver that lets a context be current
    // without a surface. If either is missing, targets make a pbuffer.
    s.surfaceless = surfaceless && epoxy_has_egl_extension(d, "EGL_KHR_surfaceless_context");
    s.users = 1;
    return d;
}

void ReleaseDisplay() {
    SharedDisplay& s = Shared();
    if (s.users == 0 || --s.users > 0) return;
    // The display stays initialised for the rest of the process: terminating it would unload
    // the GL driver, and the next target would load it again.
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
}  // namespace

struct OffscreenTarget::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;  // a 1×1 pbuffer where surfaceless contexts are missing
};

Result<std::unique_ptr<OffscreenTarget>> OffscreenTarget::Create(glm::ivec2 size, GlFlavour flavour) {
    std::unique_ptr<OffscreenTarget> t(new OffscreenTarget());
    t->flavour_ = flavour;
    t->size_ = glm::max(size, glm::ivec2(1));
    auto display = AcquireDisplay();
    if (!display) return display.failure();
    // egl_ is set only once the display is held. The destructor returns early without it, so a
    // failed AcquireDisplay is never matched by a ReleaseDisplay.
    t->egl_ = std::make_unique<Egl>();
    Egl& e = *t->egl_;
    e.display = *display;
    const bool desktop = flavour == GlFlavour::DesktopCore;
    // The bound API is per-thread EGL state and decides which kind of context eglCreateContext
    // makes, so it is set for each new target.
    if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API)) return Fail(EglError("eglBindAPI"));
    // A surface type of 0 matches configs of any kind; otherwise the config has to support the
    // pbuffer made below.
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, Shared().surfaceless ? 0 : EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, desktop ? EGL_OPENGL_BIT : EGL_OPENGL_ES3_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed with no matching config, so the count is checked as well.
    if (!eglChooseConfig(e.display, configAttributes, &config, 1, &count) || count < 1)
        return Fail(EglError("eglChooseConfig"));
    const EGLint coreAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    e.context = eglCreateContext(e.display, config, EGL_NO_CONTEXT, desktop ? coreAttributes : esAttributes);
    if (e.context == EGL_NO_CONTEXT) return Fail(EglError("eglCreateContext"));
    if (!Shared().surfaceless) {
        const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        e.surface = eglCreatePbufferSurface(e.display, config, pbuffer);
        if (e.surface == EGL_NO_SURFACE) return Fail(EglError("eglCreatePbufferSurface"));
    }
    if (!eglMakeCurrent(e.display, e.surface, e.surface, e.context)) return Fail(EglError("eglMakeCurrent"));
    if (Status s = t->MakeStorage(); !s) return s.failure();
    return t;
}

OffscreenTarget::~OffscreenTarget() {
    if (!egl_) return;
    Egl& e = *egl_;
    // GL names can be deleted only while their context is current. Names still 0 after a Create
    // that stopped early are ignored by GL.
    if (e.context != EGL_NO_CONTEXT && eglMakeCurrent(e.display, e.surface, e.surface, e.context)) {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &colour_);
        glDeleteRenderbuffers(1, &depth_);
        eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (e.surface != EGL_NO_SURFACE) eglDestroySurface(e.display, e.surface);
    if (e.context != EGL_NO_CONTEXT) eglDestroyContext(e.display, e.context);
    ReleaseDisplay();
}

// Makes the GL names on the first call only and new storage on each call. The clamp is written
// back to size_, so size() reports what was really allocated: 20000 asked with a limit of 16384
// gives 16384.
Status OffscreenTarget::MakeStorage() {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
    size_ = glm::clamp(size_, glm::ivec2(1), glm::ivec2(std::max(limit, 1)));
    if (framebuffer_ == 0) {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &colour_);
        glGenRenderbuffers(1, &depth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size_.x, size_.y);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size_.x, size_.y);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return Fail("offscreen framebuffer is incomplete");
    return Ok();
}

Status OffscreenTarget::Bind() {
    Egl& e = *egl_;
    // Switching contexts is skipped when this one is already current, but the framebuffer is bound
    // regardless, since other code may have bound another one.
    if (eglGetCurrentContext() != e.context && !eglMakeCurrent(e.display, e.surface, e.surface, e.context))
        return Fail(EglError("eglMakeCurrent"));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return Ok();
}

Status OffscreenTarget::Resize(glm::ivec2 size) {
    if (Status s = Bind(); !s) return s;
    size_ = glm::max(size, glm::ivec2(1));
    return MakeStorage();
}

}  // namespace engine::render
