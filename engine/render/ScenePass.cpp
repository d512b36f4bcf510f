/*
 * Uploads a queue's per-instance floats into one streaming buffer, then walks the batches in queue
 * order and issues an instanced draw for those with a usable mesh and index range. Shader variant,
 * material, lightmap, blending and culling are remembered between batches, so GL is told only
 * about changes. Meshes, textures and programs come from caches that the pass refers to but does
 * not own.
 */
#include "engine/render/ScenePass.h"

#include <algorithm>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace engine::render {

ScenePass::~ScenePass() {
    // The GL context must still be current here if the pass has ever drawn.
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
}

Status ScenePass::Draw(const DrawQueue& queue, const glm::mat4& viewProjection, const glm::vec3& eye, const FrameLight& light,
                       const PassTextures& textures, bool depthOnly) {
    if (queue.batches().empty()) return Ok();
    if (!instanceBuffer_) glGenBuffers(1, &instanceBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Capacity at least doubles when it grows and never shrinks: with 1000 bytes held, a need of
    // 1200 gives 2000, and a need of 5000 gives 5000.
    const std::size_t bytes = queue.instances().size() * sizeof(float);
    // Fresh storage each pass, so the GL never waits for the previous pass to finish reading.
    if (bytes > instanceBytes_) instanceBytes_ = std::max(bytes, instanceBytes_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), queue.instances().data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Back faces are dropped in the cameras' passes; the sun's pass keeps them, so thin
    // surfaces (a sheet, a leaf) cast shadows from either side.
    glCullFace(GL_BACK);
    // Units 1 to 3 match the sampler numbers set in ScenePrograms::Get. Unit 1 starts white to
    // agree with the null lightmap below.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, textures.shadowMap);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, textures.palette);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures.white);

    // What GL currently has. The starting values match no real state, so the first batch drawn
    // sets its program, material, blending and culling.
    const SceneProgram* program = nullptr;
    const camera::Material* material = nullptr;
    const std::shared_ptr<const graphics::Texture>* lightmap = nullptr;
    int blending = -1, culling = -1;
    unsigned boundTexture = ~0u;
    for (const DrawBatch3D& b : queue.batches()) {
        const GpuMesh* gpu = meshes_.Resolve(*b.mesh);
        // Testing firstIndex first keeps the unsigned subtraction from wrapping. With 300 indices,
        // a part of 90 starting at 240 is skipped, because only 60 remain.
        if (!gpu || b.part.indexCount == 0 || b.part.firstIndex > gpu->indexCount ||
            b.part.indexCount > gpu->indexCount - b.part.firstIndex)
            continue;
        const camera::Material& m = *b.material;
        // Depth passes ignore shading and lightmap, so they need just two variants: 4, or 5 when
        // skinned.
        std::uint32_t bits = (b.skinned ? kSkinnedBit : 0u);
        if (depthOnly) bits |= kDepthOnlyBit;
        else {
            if (m.shading == camera::Shading::Unlit) bits |= kUnlitBit;
            if (b.lightmap) bits |= kLightmapBit;
        }
        auto got = programs_.Get(bits);
        if (!got) return got.failure();
        if (*got != program) {
            program = *got;
            glUseProgram(program->name);
            glUniformMatrix4fv(program->viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
            glUniformMatrix4fv(program->shadowMatrix, 1, GL_FALSE, glm::value_ptr(light.shadowMatrix));
            glUniform3fv(program->sunDirection, 1, glm::value_ptr(light.sunDirection));
            glUniform3fv(program->sunColor, 1, glm::value_ptr(light.sunColor));
            glUniform3fv(program->sky, 1, glm::value_ptr(light.sky));
            glUniform3fv(program->ground, 1, glm::value_ptr(light.ground));
            glUniform3fv(program->cameraPosition, 1, glm::value_ptr(eye));
            glUniform4fv(program->fog, 1, glm::value_ptr(light.fog));
            glUniform3fv(program->hazeColor, 1, glm::value_ptr(light.hazeColor));
            glUniform4f(program->shadow, light.shadows ? 1.0f : 0.0f, light.shadowTexel, light.shadowOffset, light.shadowDarkness);
            // Uniform values belong to a program, so the material must be sent again after a
            // switch.
            material = nullptr;
        }
        if (&m != material) {
            material = &m;
            const graphics::Color& c = m.color();
            glUniform4f(program->color, c.r, c.g, c.b, c.a);
            // Clamping wrap at zero keeps the shader's divisor 1 + wrap at 1 or more; zero bands
            // means smooth shading.
            glUniform4f(program->shading, std::max(0.0f, m.wrap), static_cast<float>(std::max(0, m.bands)), m.rim, 0.0f);
            glUniform4f(program->rimColor, m.rimColor.r, m.rimColor.g, m.rimColor.b, m.rimColor.a);
            const unsigned tex = m.texture ? textures_.Resolve(m.texture) : textures.white;
            if (tex != boundTexture) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, tex);
                boundTexture = tex;
            }
        }
        if (b.lightmap != lightmap) {
            lightmap = b.lightmap;
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, lightmap ? textures_.Resolve(*lightmap) : textures.white);
        }
        // See-through surfaces test depth but don't write it, so they can't hide what is drawn
        // after them. In the depth pass they are drawn as solid.
        const int blend = b.transparent && !depthOnly ? 1 : 0;
        if (blend != blending) {
            blending = blend;
            if (blend) {
                glEnable(GL_BLEND);
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
        }
        // See-through and two-sided surfaces show their back faces too.
        const int cull = !depthOnly && !b.transparent && !m.twoSided ? 1 : 0;
        if (cull != culling) {
            culling = cull;
            if (cull) glEnable(GL_CULL_FACE);
            else glDisable(GL_CULL_FACE);
        }
        glBindVertexArray(gpu->vao);
        // Attribute pointers are stored in the bound vertex array and capture the array buffer
        // bound at that moment, so both binds must precede PointInstances.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        GpuMeshCache::PointInstances(b.firstInstance);
        // The index offset is in bytes: firstIndex 36 becomes 144.
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.part.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.part.firstIndex) * sizeof(std::uint32_t)),
                                static_cast<GLsizei>(b.instanceCount));
        ++drawCalls_;
    }
    glBindVertexArray(0);
    // A depth clear obeys the depth mask, so leaving it off after a see-through batch would spoil
    // the next clear.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    return Ok();
}

}  // namespace engine::render
