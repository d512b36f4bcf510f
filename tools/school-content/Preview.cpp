/*
 * Draws a scene into a PNG on the CPU. Each model's meshes are moved into clip space, clipped in
 * front of the eye, split into triangles and filled pixel by pixel against a depth buffer shared
 * by all items. Meshes with a lightmap take their light from it, the others get a simple sun term
 * at their vertices. Colours stay linear and may exceed 1 until the last step encodes them as
 * sRGB.
 */
#include "Preview.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/graphics/Texture.h"

namespace school_content {

namespace {

// Holds what is interpolated, both along a clipped edge and across the pixels; for baked meshes
// the colour is still unlit.
struct ClipVertex {
    glm::vec4 clip;
    glm::vec3 color;  // lit colour
    glm::vec2 uv2;
};

// The clamp comes first, so light above full strength ends as 1 and the byte made from it later
// cannot overflow.
float ToSrgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Reads the nearest texel without blending. Texels hold half the light, hence the factor of two:
// 128 gives about 1.0 and 255 gives 2.0. The clamps keep a coordinate of exactly 1 on the last
// texel. The item must have a lightmap, which the caller checks.
glm::vec3 Sample(const PreviewItem& item, glm::vec2 uv2) {
    const glm::vec2 at = uv2 * glm::vec2(item.scaleOffset.x, item.scaleOffset.y) + glm::vec2(item.scaleOffset.z, item.scaleOffset.w);
    const int x = std::clamp(static_cast<int>(at.x * static_cast<float>(item.lightmapWidth)), 0, item.lightmapWidth - 1);
    const int y = std::clamp(static_cast<int>(at.y * static_cast<float>(item.lightmapHeight)), 0, item.lightmapHeight - 1);
    const uint32_t p = (*item.lightmap)[static_cast<std::size_t>(y) * item.lightmapWidth + x];
    return glm::vec3(static_cast<float>(p & 0xff), static_cast<float>((p >> 8) & 0xff), static_cast<float>((p >> 16) & 0xff)) / 255.0f * 2.0f;
}

}  // namespace

// towardsSun must have unit length, as it goes straight into a dot product. The result is empty if
// the PNG cannot be encoded.
std::vector<uint8_t> RenderPreview(const std::vector<PreviewItem>& items, glm::vec3 eye, glm::vec3 target, glm::vec3 towardsSun,
                                   int width, int height) {
    // The eye must differ from the target and not look straight up or down, since a view along the
    // up vector leaves lookAt no sideways axis.
    const glm::mat4 view = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(glm::radians(55.0f), static_cast<float>(width) / static_cast<float>(height), 0.1f, 300.0f);
    const glm::mat4 viewProjection = projection * view;
    std::vector<glm::vec3> color(static_cast<std::size_t>(width) * height);
    // 1e30 stands for nothing drawn yet, so the first surface at a pixel always passes the test
    // and the sky stays where none does.
    std::vector<float> depth(color.size(), 1e30f);
    // The sky: warm near the horizon, blue above.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            color[static_cast<std::size_t>(y) * width + x] =
                glm::mix(glm::vec3(0.35f, 0.6f, 0.95f), glm::vec3(0.95f, 0.9f, 0.8f), static_cast<float>(y) / static_cast<float>(height));

    for (const PreviewItem& item : items) {
        const auto rest = RestWorldMatrices(*item.model);
        std::vector<bool> shown(item.model->nodes.size(), true);
        // A hidden node hides everything below it.
        std::vector<int> stack(item.model->roots.begin(), item.model->roots.end());
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            // shown[n] already holds the parent's result, set before n was pushed, so a node is
            // only ever switched off here and never back on.
            if (item.model->nodes[n].hidden) shown[n] = false;
            for (int c : item.model->nodes[n].children) {
                shown[c] = shown[n];
                stack.push_back(c);
            }
        }
        for (std::size_t n = 0; n < item.model->nodes.size(); ++n) {
            const ModelNode& node = item.model->nodes[n];
            if (node.mesh < 0 || !shown[n]) continue;
            const ModelMesh& mm = item.model->meshes[node.mesh];
            // Skinned meshes are in the rig's bind pose already; rigid ones hang from their node.
            const glm::mat4 world = item.world * (mm.skinned ? glm::mat4(1.0f) : rest[n]);
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(world)));
            // Both are needed: a mesh meant for baking is lit by the sun term when its item has no
            // lightmap.
            const bool baked = mm.lightmapped && item.lightmap;
            const Mesh& mesh = mm.mesh;
            for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                ClipVertex v[3];
                for (int k = 0; k < 3; ++k) {
                    const Vertex& src = mesh.vertices[mesh.indices[i + k]];
                    v[k].clip = viewProjection * world * glm::vec4(src.position, 1);
                    const glm::vec3 n3 = glm::normalize(nm * src.normal);
                    const glm::vec3 base(src.color);
                    // Sides turned away from the sun keep 0.45, and a side facing it gets 1.2. At
                    // 60 degrees the cosine is 0.5, which gives 0.825.
                    v[k].color = baked ? base : base * (0.45f + 0.75f * std::max(0.0f, glm::dot(n3, towardsSun)));
                    v[k].uv2 = src.uv2;
                }
                // Clip against the near plane (w > 0.1), then draw the fan.
                std::vector<ClipVertex> poly;
                // Walks the three edges, keeping the corners in front and adding a point at each
                // crossing: one corner in front gives a triangle, two give four points, none gives
                // an empty list that draws nothing. Without this, the division by w would fail at
                // zero and flip points behind the eye.
                for (int k = 0; k < 3; ++k) {
                    const ClipVertex& a = v[k];
                    const ClipVertex& b = v[(k + 1) % 3];
                    const bool ina = a.clip.w > 0.1f, inb = b.clip.w > 0.1f;
                    if (ina) poly.push_back(a);
                    if (ina != inb) {
                        // The two ends lie on different sides, so the divisor is not zero. From w
                        // 0.5 to -0.3, t is -0.4 / -0.8 = 0.5.
                        const float t = (0.1f - a.clip.w) / (b.clip.w - a.clip.w);
                        poly.push_back({glm::mix(a.clip, b.clip, t), glm::mix(a.color, b.color, t), glm::mix(a.uv2, b.uv2, t)});
                    }
                }
                for (std::size_t f = 1; f + 1 < poly.size(); ++f) {
                    const ClipVertex* t[3] = {&poly[0], &poly[f], &poly[f + 1]};
                    glm::vec3 s[3];
                    for (int k = 0; k < 3; ++k) {
                        const glm::vec3 ndc = glm::vec3(t[k]->clip) / t[k]->clip.w;
                        // y is turned over because row 0 is the top of the picture, while clip
                        // space points up.
                        s[k] = {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width), (0.5f - ndc.y * 0.5f) * static_cast<float>(height), ndc.z};
                    }
                    // Twice the signed area on screen. Zero is skipped as well, which keeps the
                    // divisions by area below valid.
                    const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
                    if (area >= 0) continue;  // seen from behind (counter-clockwise turns clockwise with y down)
                    // The box around the triangle, cut to the picture; a triangle wholly outside
                    // leaves an empty range.
                    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
                    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
                    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
                    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
                    for (int py = y0; py <= y1; ++py)
                        for (int px = x0; px <= x1; ++px) {
                            const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
                            // Weights of the pixel's centre within the triangle. area is negative
                            // here and so are the numerators inside, so inner pixels get positive
                            // weights.
                            const float w1 = ((cx - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (cy - s[0].y)) / area;
                            const float w2 = ((s[1].x - s[0].x) * (cy - s[0].y) - (cx - s[0].x) * (s[1].y - s[0].y)) / area;
                            const float w0 = 1.0f - w1 - w2;
                            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                            // Depth after the division is linear on the screen, so the plain
                            // weights are right for it.
                            const float z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
                            const std::size_t at = static_cast<std::size_t>(py) * width + px;
                            // At equal depth the surface drawn first stays. Alpha plays no part,
                            // so every surface hides what lies behind it.
                            if (z >= depth[at]) continue;
                            depth[at] = z;
                            // Perspective-correct weights for the colours and the lightmap.
                            const float q0 = w0 / t[0]->clip.w, q1 = w1 / t[1]->clip.w, q2 = w2 / t[2]->clip.w, q = q0 + q1 + q2;
                            glm::vec3 c = (t[0]->color * q0 + t[1]->color * q1 + t[2]->color * q2) / q;
                            if (baked) c *= Sample(item, (t[0]->uv2 * q0 + t[1]->uv2 * q1 + t[2]->uv2 * q2) / q);
                            color[at] = c;
                        }
                }
            }
        }
    }
    engine::graphics::Texture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::vec3 c = color[static_cast<std::size_t>(y) * width + x];
            const auto b = [](float v) { return static_cast<uint8_t>(std::lround(ToSrgb(v) * 255.0f)); };
            picture.SetPixel(x, y, engine::graphics::Color32{b(c.x), b(c.y), b(c.z), 255});
        }
    auto png = picture.EncodeToPng();
    return png ? std::move(png.value()) : std::vector<uint8_t>{};
}

}  // namespace school_content
