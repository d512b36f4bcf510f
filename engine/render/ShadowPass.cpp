#include "engine/render/ShadowPass.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sunlight.h"

namespace engine::render {

ShadowPass::~ShadowPass() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depth_) glDeleteTextures(1, &depth_);
}

Status ShadowPass::MakeStorage(int resolution) {
    if (depth_ && resolution == resolution_) return Ok();
    if (!depth_) glGenTextures(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Read as plain depth values (nearest texel; GL ES does not filter depth) and compared in
    // the shader, which does the filtering over its taps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    resolution_ = resolution;
    if (resolution <= 1) return Ok();
    if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail("the shadow map's framebuffer is not complete");
    return Ok();
}

unsigned ShadowPass::map() {
    if (!depth_) (void)MakeStorage(1);
    return depth_;
}

glm::mat4 ShadowPass::LightMatrix(const Sunlight& sun, const camera::Camera& view, float aspect, int resolution) {
    const Transform& cam = view.transform();
    const float distance = std::clamp(sun.shadowReach, view.nearDistance + 0.01f, view.farDistance);
    // A sphere round the view's slice from the near plane to the shadow distance: its size
    // depends on the view's angles only, not on where the camera looks.
    glm::vec3 centre;
    float radius;
    if (view.projection == camera::Projection::Orthographic) {
        const float halfY = view.halfHeight, halfX = halfY * aspect;
        const float depth = (distance - view.nearDistance) * 0.5f;
        centre = cam.Position() + cam.Forward() * (view.nearDistance + depth);
        radius = std::sqrt(halfX * halfX + halfY * halfY + depth * depth);
    } else {
        const float t = std::tan(glm::radians(view.verticalAngle) * 0.5f);
        const float farHalfDiag2 = distance * distance * t * t * (1.0f + aspect * aspect);
        // The centre along the view axis that is equally far from the far corners and the eye.
        const float along = std::min(distance, 0.5f * (distance * distance + farHalfDiag2) / distance);
        centre = cam.Position() + cam.Forward() * along;
        radius = std::max(along, std::sqrt((distance - along) * (distance - along) + farHalfDiag2));
    }
    radius = std::ceil(radius * 16.0f) / 16.0f;
    const glm::quat turn = sun.transform().Rotation();
    // The sun looks along its forward axis, as cameras do (the same flip of depth).
    const glm::mat4 toLight = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::mat4_cast(glm::inverse(turn));
    glm::vec3 c = glm::vec3(toLight * glm::vec4(centre, 1.0f));
    const float texel = 2.0f * radius / static_cast<float>(std::max(resolution, 1));
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // Casters up to this far behind the box (towards the sun) still throw their shadow into it.
    const float reach = radius + 100.0f;
    const glm::mat4 projection = glm::ortho(-radius, radius, -radius, radius, -reach, radius);
    return projection * glm::translate(glm::mat4(1), -c) * toLight;
}

Status ShadowPass::Draw(const Sunlight& sun, const camera::Camera& view, float aspect, ScenePass& pass, DrawQueue& queue,
                        const LightmapSets* lightmaps, const PassTextures& textures, FrameLight& light) {
    const int resolution = std::clamp(sun.shadowMapSize, 64, 4096);
    if (Status s = MakeStorage(resolution); !s) return s;
    const glm::mat4 matrix = LightMatrix(sun, view, aspect, resolution);
    ViewSetup setup;
    setup.viewProjection = matrix;
    setup.eye = sun.transform().Position();
    setup.forward = sun.transform().Forward();
    setup.layerMask = view.seenLayers;
    setup.shadowCasters = true;
    setup.lightmaps = lightmaps;
    queue.Collect(setup);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, resolution, resolution);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    PassTextures none = textures;
    none.shadowMap = 0;
    FrameLight unlit;
    Status s = pass.Draw(queue, matrix, setup.eye, unlit, none, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    light.shadows = true;
    light.shadowMatrix = matrix;
    light.shadowTexel = 1.0f / static_cast<float>(resolution);
    light.shadowOffset = sun.shadowOffset;
    light.shadowDarkness = std::clamp(sun.shadowDarkness, 0.0f, 1.0f);
    return s;
}

}  // namespace engine::render
