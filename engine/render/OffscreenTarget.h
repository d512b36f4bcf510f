#pragma once

#include <memory>

#include "engine/render/DrawTarget.h"

namespace engine::render {

// A GL context without a window (EGL, surfaceless where the driver offers it, else a tiny
// pbuffer) drawing into a framebuffer object of its own. On a machine without a GPU, Mesa's
// software rasteriser does the work, so tests and CI take real pictures.
class OffscreenTarget final : public DrawTarget {
public:
    static Result<std::unique_ptr<OffscreenTarget>> Create(glm::ivec2 size, GlFlavour flavour = GlFlavour::DesktopCore);
    ~OffscreenTarget() override;
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    Status Bind() override;
    glm::ivec2 size() const override { return size_; }
    void Present() override {}
    GlFlavour flavour() const override { return flavour_; }
    // New framebuffer storage; sizes are clamped to 1..the driver's limit.
    Status Resize(glm::ivec2 size);

private:
    OffscreenTarget() = default;
    Status MakeStorage();

    struct Egl;
    std::unique_ptr<Egl> egl_;
    glm::ivec2 size_{1, 1};
    GlFlavour flavour_ = GlFlavour::DesktopCore;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
};

}  // namespace engine::render
