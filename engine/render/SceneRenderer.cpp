/*
 * Draws the 3D part of a frame into whichever framebuffer is bound on entry. Draw gathers cameras,
 * sun, atmosphere, texts and lines once, sets up the shared light and joint palettes, then takes
 * the cameras in order: shadow map, wipe, meshes, overlay. The joint matrices of skinned drawings
 * travel through one float texture, a row per drawing, which goes up again only when its shape or
 * a pose changes. Small textures must exist before palettes are uploaded, and palettes before a
 * queue is drawn. A GL context must be current throughout.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/SkinPose.h"
#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/LightmapSets.h"
#include "engine/render/MeshDrawing.h"
#include "engine/render/SkinnedMeshDrawing.h"
#include "engine/render/Sunlight.h"

namespace engine::render {

namespace {

glm::vec3 Rgb(const graphics::Color& c, float k = 1.0f) { return glm::vec3(c.r, c.g, c.b) * k; }

// Joint matrices beyond this many are not drawn (the palette's row would outgrow what every
// GL ES 3.0 device takes as a texture width).
constexpr int kMaxJoints = 512;

}  // namespace

// pass_ keeps company with programs_, meshes_ and textures_, so those members must stay declared
// before it in the class: members are built in declaration order, whatever this list says.
SceneRenderer::SceneRenderer(GlFlavour flavour, TextShaper& text, TextureCache& textures)
    : programs_(flavour), textures_(textures), pass_(programs_, meshes_, textures_), overlay_(text) {}

// Needs the GL context still current. Names are still 0 if nothing was ever drawn, and GL ignores
// 0 here.
SceneRenderer::~SceneRenderer() {
    glDeleteTextures(1, &small_.white);
    glDeleteTextures(1, &small_.palette);
}

std::vector<camera::Camera*> SceneRenderer::CamerasInOrder() {
    FrameGather g;
    g.Collect();
    return g.cameras;
}

glm::mat4 SceneRenderer::ProjectionFor(const camera::Camera& c, float aspect) {
    // Both distances are forced apart and above zero, since a zero near plane or near equal to far
    // would divide by zero in the matrix. Near 0 and far 0 become 0.0001 and 0.0011.
    const float nearD = std::max(c.nearDistance, 1e-4f), farD = std::max(c.farDistance, nearD + 1e-3f);
    if (c.projection == camera::Projection::Orthographic)
        return glm::ortho(-c.halfHeight * aspect, c.halfHeight * aspect, -c.halfHeight, c.halfHeight, nearD, farD);
    return glm::perspective(glm::radians(std::clamp(c.verticalAngle, 0.1f, 179.0f)), aspect, nearD, farD);
}

Status SceneRenderer::MakeSmallTextures() {
    // The white texture stands for both: they are made together, so one test is enough on later
    // frames.
    if (small_.white) return Ok();
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &small_.white);
    glBindTexture(GL_TEXTURE_2D, small_.white);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenTextures(1, &small_.palette);
    glBindTexture(GL_TEXTURE_2D, small_.palette);
    // The default minifying filter expects mipmaps, which this texture never gets, and 32-bit
    // float texels are not filterable in GL ES 3.0, so nearest is needed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, 1, 0, GL_RGBA, GL_FLOAT, identity);
    return Ok();
}

// Every running skinned drawing gets a row of joint matrices for the frame, read from the
// skin pose on its object (the bind pose where animation wrote none).
void SceneRenderer::UploadPalettes() {
    // Rows are at least as wide as the skeleton (joints the palette lacks draw in the bind
    // pose) and a minimum, so a mesh naming joints of a skin it was not given still reads
    // inside the picture.
    int joints = 32, rows = 0;
    // First pass: hand out rows and find the widest skeleton. A matrix takes four RGBA texels, so
    // 20 joints still give the minimum of 32 and a width of 128, 60 give 240, and 600 are cut to
    // 512 and 2048.
    for (MeshDrawing* d : MeshDrawing::Running()) {
        // Reset for every drawing, since the later loops take a row of 0 or more as proof that the
        // drawing is skinned and safe to cast.
        d->paletteRow_ = -1;
        if (!d->skinned()) continue;
        d->paletteRow_ = rows++;
        if (const auto* pose = static_cast<SkinnedMeshDrawing*>(d)->pose()) {
            std::size_t n = pose->palette.size();
            if (pose->skeleton) n = std::max(n, pose->skeleton->joints.size());
            joints = std::max(joints, static_cast<int>(std::min<std::size_t>(n, kMaxJoints)));
        }
    }
    if (rows == 0) return;
    // Nothing went up when every palette is as it was (same drawings, same versions).
    paletteStamp_.clear();
    for (MeshDrawing* d : MeshDrawing::Running()) {
        if (d->paletteRow_ < 0) continue;
        const auto* pose = static_cast<SkinnedMeshDrawing*>(d)->pose();
        paletteStamp_.emplace_back(pose, pose ? pose->version : 0);
    }
    const int width = joints * 4;
    if (width == paletteWidth_ && rows == paletteRows_ && paletteStamp_ == lastPaletteStamp_) return;
    // The swap keeps both vectors' storage, so comparing stamps each frame need not allocate.
    lastPaletteStamp_.swap(paletteStamp_);
    palettes_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * 4, 0.0f);
    for (MeshDrawing* d : MeshDrawing::Running()) {
        if (d->paletteRow_ < 0) continue;
        float* row = palettes_.data() + static_cast<std::size_t>(d->paletteRow_) * static_cast<std::size_t>(width) * 4;
        const auto* pose = static_cast<SkinnedMeshDrawing*>(d)->pose();
        for (int j = 0; j < joints; ++j) {
            // Identity fills joints beyond the palette, and whole rows without a pose, which
            // leaves those vertices in the bind pose.
            const glm::mat4 m = pose && static_cast<std::size_t>(j) < pose->palette.size() ? pose->palette[static_cast<std::size_t>(j)]
                                                                                          : glm::mat4(1.0f);
            std::copy(&m[0][0], &m[0][0] + 16, row + static_cast<std::size_t>(j) * 16);
        }
    }
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, small_.palette);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (width != paletteWidth_ || rows != paletteRows_) {
        // Storage is made anew only when the shape changes; otherwise the texels are replaced in
        // place.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, rows, 0, GL_RGBA, GL_FLOAT, palettes_.data());
        paletteWidth_ = width;
        paletteRows_ = rows;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, rows, GL_RGBA, GL_FLOAT, palettes_.data());
    }
    glActiveTexture(GL_TEXTURE0);
}

Status SceneRenderer::Draw(glm::ivec2 size, const graphics::Color& clearColor, unsigned atlas,
                           const std::function<void()>& uploadGlyphs, bool& drew) {
    drew = false;
    stats_ = {};
    gather_.Collect();
    const std::vector<camera::Camera*>& cams = gather_.cameras;
    if (cams.empty()) return Ok();
    drew = true;
    if (Status s = MakeSmallTextures(); !s) return s;
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // Cameras wipe only their own viewports: the frame is wiped first unless the first camera
    // wipes all of it anyway.
    const camera::Camera& first = *cams.front();
    // A viewport of 0, 0, 1, 1 with a full wipe passes; one covering the left half does not, and
    // the frame is cleared here first.
    const bool wipesAll = first.wipe == camera::ScreenWipe::ColourAndDepth && first.viewport.x <= 0 &&
                          first.viewport.y <= 0 && first.viewport.x + first.viewport.width >= 1 &&
                          first.viewport.y + first.viewport.height >= 1;
    if (!wipesAll) {
        // glClear obeys the scissor box and the write masks, so leftovers from earlier drawing
        // would limit the wipe.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(clearColor.r, clearColor.g, clearColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    const LightmapSets* lightmaps = gather_.lightmaps;
    const Sunlight* sun = gather_.sun;
    const Atmosphere* air = gather_.atmosphere;
    FrameLight base;
    if (sun) {
        base.sunDirection = glm::normalize(sun->transform().Forward());
        base.sunColor = Rgb(sun->color, std::max(0.0f, sun->strength));
    } else {
        // Without a sun only its colour is zeroed; sky and ground light still apply.
        base.sunColor = glm::vec3(0.0f);
    }
    const Atmosphere fallback;
    const Atmosphere& a = air ? *air : fallback;
    base.sky = Rgb(a.skyLight, a.ambientStrength);
    base.ground = Rgb(a.groundLight, a.ambientStrength);
    base.fog = {a.hazeStart, a.hazeEnd, a.haze ? 1.0f : 0.0f, 0.0f};
    base.hazeColor = Rgb(a.hazeColor);
    UploadPalettes();
    pass_.ResetCounts();
    overlay_.ResetCounts();

    std::uint64_t shadowDraws = 0;
    for (const camera::Camera* cam : cams) {
        const camera::ViewportRect& r = cam->viewport;
        // Edges are rounded, not widths, so neighbouring viewports meet without gap or overlap: at
        // 1281 pixels, halves become 0 to 641 and 641 to 1281.
        const int x0 = static_cast<int>(std::lround(std::clamp(r.x, 0.0f, 1.0f) * static_cast<float>(size.x)));
        const int y0 = static_cast<int>(std::lround(std::clamp(r.y, 0.0f, 1.0f) * static_cast<float>(size.y)));
        const int x1 = static_cast<int>(std::lround(std::clamp(r.x + r.width, 0.0f, 1.0f) * static_cast<float>(size.x)));
        const int y1 = static_cast<int>(std::lround(std::clamp(r.y + r.height, 0.0f, 1.0f) * static_cast<float>(size.y)));
        // Also keeps the aspect below from dividing by zero.
        if (x1 <= x0 || y1 <= y0) continue;
        ++stats_.cameras;
        const float aspect = cam->fixedAspect && *cam->fixedAspect > 0 ? *cam->fixedAspect
                                                                        : static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
        const glm::mat4 viewProjection = ProjectionFor(*cam, aspect) * cam->ViewMatrix();
        const glm::vec3 eye = cam->transform().Position();

        // A copy per camera, because the shadow pass writes that camera's own matrix into it.
        FrameLight light = base;
        PassTextures textures = small_;
        if (shadows && sun && sun->castsShadows && sun->shadowDarkness > 0) {
            // The pass counts on across cameras, so the shadow share is the difference around this
            // call.
            const std::uint64_t before = pass_.drawCalls();
            if (Status s = shadow_.Draw(*sun, *cam, aspect, pass_, shadowQueue_, lightmaps, small_, light); !s) return s;
            shadowDraws += pass_.drawCalls() - before;
            stats_.shadowCasters += shadowQueue_.objectsSubmitted();
        }
        textures.shadowMap = shadow_.map();
        // The shadow pass leaves its own framebuffer bound and its own viewport set.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(x0, y0, x1 - x0, y1 - y0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (cam->wipe == camera::ScreenWipe::ColourAndDepth) {
            const graphics::Color bg = cam->background.value_or(clearColor);
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam->wipe == camera::ScreenWipe::DepthOnly) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }

        ViewSetup setup;
        setup.viewProjection = viewProjection;
        setup.eye = eye;
        setup.forward = cam->transform().Forward();
        setup.layerMask = cam->seenLayers;
        setup.lightmaps = lightmaps;
        queue_.Collect(setup);
        stats_.objectsSubmitted += queue_.objectsSubmitted();
        stats_.objectsCulled += queue_.objectsCulled();
        if (Status s = pass_.Draw(queue_, viewProjection, eye, light, textures, false); !s) return s;

        overlay_.Build(*cam, gather_.texts, gather_.lines);
        if (!overlay_.empty()) {
            // Building the overlay may place new glyphs, so the atlas goes up after Build and
            // before the draw that samples it.
            if (uploadGlyphs) uploadGlyphs();
            auto program = programs_.Overlay();
            if (!program) return program.failure();
            if (Status s = overlay_.Draw(**program, viewProjection, atlas); !s) return s;
        }
        glDisable(GL_SCISSOR_TEST);
    }
    // The pass's count already holds the shadow draws, so they are not added again.
    stats_.drawCalls = pass_.drawCalls() + overlay_.drawCalls();
    stats_.shadowDrawCalls = shadowDraws;
    meshes_.EndFrame();
    // Hands back a full-size viewport with no depth test or program bound, for what is drawn over
    // the scene.
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    return Ok();
}

}  // namespace engine::render
