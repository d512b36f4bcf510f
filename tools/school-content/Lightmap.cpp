/*
 * Bakes static light for a set of placed models into one shared atlas, with one picture per light
 * set. Bake gives each object a square sized by its surface, rasterises the object's second
 * texture coordinates into it to learn where each texel lies in the world, then casts rays from
 * those points against box-shaped solids. Occlusion of the sky depends only on geometry, so it is
 * computed once, while the sun is traced again for each set. The stages must run in this order,
 * because packing fixes the atlas height, rasterising fills the texel table, and the bounds that
 * shorten each object's list of solids come from that table.
 */
#include "Lightmap.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/Texture.h"

namespace school_content {

namespace {

constexpr int kAtlasWidth = 1024;
// Used both to gather an object's nearby solids and to limit the sky rays. The two uses must
// agree, or rays would miss solids that were never gathered.
constexpr float kOcclusionReach = 2.5f;

struct Ray {
    glm::vec3 origin, direction;
};

// A solid as its corners, worked out once: the tests below run millions of times.
struct Solid {
    // lo must not exceed hi on any axis; the inside, overlap and slab tests all rely on that
    // order.
    glm::vec3 lo, hi;
};

// The comparisons are strict, so a point exactly on a face counts as outside and that solid can
// still block its ray.
bool Inside(const Solid& b, glm::vec3 p) {
    return p.x > b.lo.x && p.x < b.hi.x && p.y > b.lo.y && p.y < b.hi.y && p.z > b.lo.z && p.z < b.hi.z;
}

// Slab test; a box the ray starts in does not count (a surface is never its own shadow).
bool Hits(const Solid& b, const Ray& r, const glm::vec3& inverse, float reach) {
    // The interval t0 to t1 is the part of the ray inside all slabs so far. Starting at 0 drops
    // boxes behind the origin, and starting at reach drops those too far away. A box from x = 2 to
    // 3, seen from x = 0 along +x, leaves 2 to 2.5 with a reach of 2.5 (a hit), but is rejected
    // with a reach of 1.5.
    float t0 = 0.0f, t1 = reach;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this slab either stays within it or never enters it. Deciding that
        // here also keeps the infinite inverse of a zero component out of the arithmetic below,
        // where zero times infinity would give NaN.
        if (std::abs(r.direction[a]) < 1e-8f) {
            if (r.origin[a] < b.lo[a] || r.origin[a] > b.hi[a]) return false;
            continue;
        }
        float n = (b.lo[a] - r.origin[a]) * inverse[a], f = (b.hi[a] - r.origin[a]) * inverse[a];
        // A negative direction component meets the high face first, so entry and exit are swapped.
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        if (t0 > t1) return false;
    }
    return true;
}

// Stops at the first hit, since only the fact of being blocked matters. The direction should have
// unit length, because reach is measured in multiples of it.
bool Blocked(const std::vector<const Solid*>& solids, const Ray& r, float reach) {
    const glm::vec3 inverse(1.0f / r.direction.x, 1.0f / r.direction.y, 1.0f / r.direction.z);
    for (const Solid* b : solids)
        if (!Inside(*b, r.origin) && Hits(*b, r, inverse, reach)) return true;
    return false;
}

// Touching boxes count as overlapping. This is a coarse filter ahead of the ray test, so keeping
// one solid too many costs time but does not change the result.
bool Overlap(const Solid& a, glm::vec3 lo, glm::vec3 hi) {
    return a.lo.x <= hi.x && a.hi.x >= lo.x && a.lo.y <= hi.y && a.hi.y >= lo.y && a.lo.z <= hi.z && a.hi.z >= lo.z;
}

std::vector<glm::vec3> HemisphereDirections(int count) {
    // A fixed spiral over the hemisphere around +Z, denser towards the pole (cosine-like).
    std::vector<glm::vec3> dirs;
    const float golden = 2.39996323f;
    for (int i = 0; i < count; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float r = std::sqrt(t), a = golden * static_cast<float>(i);
        dirs.push_back({r * std::cos(a), r * std::sin(a), std::sqrt(std::max(0.0f, 1.0f - t))});
    }
    return dirs;
}

// Written by the rasteriser and read by every later stage; position and normal mean something only
// when object is not -1.
struct Texel {
    glm::vec3 position, normal;
    int object = -1;  // whose surface it is; -1: none
};

// Sums triangle areas in world space with the nodes in their rest pose, so scaling in the world
// matrix earns an object more texels. It skips the same nodes as the rasteriser in Bake, and the
// two conditions should stay alike.
float SurfaceArea(const Model& model, const glm::mat4& world) {
    float area = 0;
    const auto rest = RestWorldMatrices(model);
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
        const ModelNode& node = model.nodes[n];
        if (node.mesh < 0 || !model.meshes[node.mesh].lightmapped) continue;
        const Mesh& mesh = model.meshes[node.mesh].mesh;
        const glm::mat4 m = world * rest[n];
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            const glm::vec3 a = glm::vec3(m * glm::vec4(mesh.vertices[mesh.indices[i]].position, 1));
            const glm::vec3 b = glm::vec3(m * glm::vec4(mesh.vertices[mesh.indices[i + 1]].position, 1));
            const glm::vec3 c = glm::vec3(m * glm::vec4(mesh.vertices[mesh.indices[i + 2]].position, 1));
            area += 0.5f * glm::length(glm::cross(b - a, c - a));
        }
    }
    return area;
}

}  // namespace

// Returns the axis-aligned box around the transformed corners, so a rotated box grows: a unit cube
// turned 45 degrees about Y becomes about 1.41 wide in x and z.
Box WorldBox(const Box& local, const glm::mat4& world) {
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int k = 0; k < 8; ++k) {
        // Each bit of k picks the sign on one axis; k = 5 gives +x, -y, +z.
        const glm::vec3 corner = local.center + local.size * 0.5f * glm::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
        const glm::vec3 w = glm::vec3(world * glm::vec4(corner, 1));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {(lo + hi) * 0.5f, hi - lo};
}

// Regions follow the order of objects, while texels and png follow the order of sets. Each
// object's model pointer is dereferenced without a check, so it must be valid.
BakedLightmaps Bake(const std::vector<BakeObject>& objects, const std::vector<Box>& solids, const std::vector<LightSet>& sets) {
    BakedLightmaps out;
    // Regions: a square per object sized by its surface, packed in shelves.
    struct Slot {
        int x, y, side;
    };
    std::vector<Slot> slots;
    int x = 0, y = 0, row = 0;
    for (const auto& o : objects) {
        // The square root turns area into the side of a square: 16 square units at 10 texels per
        // unit give 40 texels. The upper clamp also guarantees that a square with its border fits
        // the atlas width.
        const int side = std::clamp(static_cast<int>(std::ceil(std::sqrt(SurfaceArea(*o.model, o.world)) * o.texelsPerUnit)), 8, 512);
        if (x + side + 2 > kAtlasWidth) {
            x = 0;
            y += row;
            row = 0;
        }
        // The offset of one leaves a border texel on every side, so neighbouring squares lie at
        // least two texels apart and edge filtering does not mix two objects.
        slots.push_back({x + 1, y + 1, side});
        x += side + 2;
        row = std::max(row, side + 2);
    }
    out.width = kAtlasWidth;
    // Doubling from 8 keeps the height a power of two. It has to be final before the regions below
    // are divided by it.
    out.height = 8;
    while (out.height < y + row) out.height *= 2;

    // Where each texel is in the world.
    std::vector<Texel> texels(static_cast<std::size_t>(out.width) * out.height);
    for (std::size_t k = 0; k < objects.size(); ++k) {
        const BakeObject& o = objects[k];
        const Slot& s = slots[k];
        // Stored as scale in xy and offset in zw, so uv2 * scale + offset is the atlas coordinate.
        // A side of 128 at (1, 1) in a 1024 by 256 atlas gives scale (0.125, 0.5) and offset
        // (1/1024, 1/256).
        out.regions.push_back({o.path, glm::vec4(static_cast<float>(s.side) / out.width, static_cast<float>(s.side) / out.height,
                                                 static_cast<float>(s.x) / out.width, static_cast<float>(s.y) / out.height)});
        const auto rest = RestWorldMatrices(*o.model);
        for (std::size_t n = 0; n < o.model->nodes.size(); ++n) {
            const ModelNode& node = o.model->nodes[n];
            if (node.mesh < 0 || !o.model->meshes[node.mesh].lightmapped) continue;
            const Mesh& mesh = o.model->meshes[node.mesh].mesh;
            const glm::mat4 m = o.world * rest[n];
            // The inverse transpose keeps normals perpendicular to their surface under uneven
            // scaling.
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
            for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
                const Vertex* v[3] = {&mesh.vertices[mesh.indices[i]], &mesh.vertices[mesh.indices[i + 1]], &mesh.vertices[mesh.indices[i + 2]]};
                glm::vec2 p[3];
                for (int c = 0; c < 3; ++c) p[c] = v[c]->uv2 * static_cast<float>(s.side) + glm::vec2(s.x, s.y);
                // Twice the signed area of the triangle in texels. Its sign cancels in the weights
                // below, so either winding works; near-zero triangles are skipped to avoid
                // dividing by nothing.
                const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
                if (std::abs(area) < 1e-9f) continue;
                // The bounds are clamped to the object's own square, so coordinates that stray
                // outside 0 to 1 cannot overwrite a neighbour.
                const int x0 = std::max(s.x, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
                const int x1 = std::min(s.x + s.side - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
                const int y0 = std::max(s.y, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
                const int y1 = std::min(s.y + s.side - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
                for (int ty = y0; ty <= y1; ++ty)
                    for (int tx = x0; tx <= x1; ++tx) {
                        const glm::vec2 c(static_cast<float>(tx) + 0.5f, static_cast<float>(ty) + 0.5f);
                        const float w1 = ((c.x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (c.y - p[0].y)) / area;
                        const float w2 = ((p[1].x - p[0].x) * (c.y - p[0].y) - (c.x - p[0].x) * (p[1].y - p[0].y)) / area;
                        const float w0 = 1.0f - w1 - w2;
                        // The small negative tolerance also accepts centres just outside an edge,
                        // which closes pinholes along shared edges. Where triangles overlap, the
                        // last one written wins.
                        if (w0 < -0.02f || w1 < -0.02f || w2 < -0.02f) continue;
                        Texel& t = texels[static_cast<std::size_t>(ty) * out.width + tx];
                        t.position = glm::vec3(m * glm::vec4(v[0]->position * w0 + v[1]->position * w1 + v[2]->position * w2, 1));
                        const glm::vec3 n3 = nm * (v[0]->normal * w0 + v[1]->normal * w1 + v[2]->normal * w2);
                        t.normal = glm::length(n3) > 1e-6f ? glm::normalize(n3) : glm::vec3(0, 1, 0);
                        t.object = static_cast<int>(k);
                    }
            }
        }
    }

    // Each object only tests the solids that can reach it: for the sky, those within the
    // occlusion reach; for the sun, those in the box its light comes through.
    std::vector<Solid> boxes;
    // The lists below hold pointers into this vector, so it must be complete before they are built
    // and must not grow afterwards.
    for (const Box& b : solids) boxes.push_back({b.center - b.size * 0.5f, b.center + b.size * 0.5f});
    // These inverted bounds stay as they are for an object that covered no texel, and then overlap
    // nothing.
    std::vector<glm::vec3> lo(objects.size(), glm::vec3(1e30f)), hi(objects.size(), glm::vec3(-1e30f));
    for (const Texel& t : texels)
        if (t.object >= 0) {
            lo[t.object] = glm::min(lo[t.object], t.position);
            hi[t.object] = glm::max(hi[t.object], t.position);
        }
    std::vector<std::vector<const Solid*>> near(objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k)
        for (const Solid& b : boxes)
            if (Overlap(b, lo[k] - glm::vec3(kOcclusionReach), hi[k] + glm::vec3(kOcclusionReach))) near[k].push_back(&b);
    constexpr float kSunReach = 60.0f;
    const auto sunward = [&](const LightSet& set) {
        std::vector<std::vector<const Solid*>> lists(objects.size());
        for (std::size_t k = 0; k < objects.size(); ++k) {
            const glm::vec3 far = set.towardsSun * kSunReach;
            // Sweeps the object's bounds along the sun direction by the ray length. The margin of
            // 0.05 covers the 0.03 by which ray origins are lifted off the surface.
            const glm::vec3 slo = glm::min(lo[k], lo[k] + far) - glm::vec3(0.05f), shi = glm::max(hi[k], hi[k] + far) + glm::vec3(0.05f);
            for (const Solid& b : boxes)
                if (Overlap(b, slo, shi)) lists[k].push_back(&b);
        }
        return lists;
    };
    // Sky occlusion is the same for every set: worked out once per texel.
    const auto hemisphere = HemisphereDirections(12);
    std::vector<float> openSky(texels.size(), 1.0f);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const Texel& t = texels[i];
        if (t.object < 0) continue;
        const glm::vec3 n = t.normal;
        // Picks a helper axis that is not nearly parallel to the normal; otherwise the cross
        // product would shrink towards zero and could not be normalised.
        const glm::vec3 a = std::abs(n.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        const glm::vec3 tx = glm::normalize(glm::cross(a, n)), ty = glm::cross(n, tx);
        // Lifting the start off the surface keeps rays from catching on the solid the texel lies
        // on.
        const glm::vec3 origin = t.position + n * 0.03f;
        // Counts unblocked directions. A wall texel (n.y = 0) with 9 of 12 open gets 0.75 * 0.8 =
        // 0.6; the tilt factor is 1.0 facing up and 0.6 facing down.
        int open = 0;
        for (const auto& d : hemisphere) open += Blocked(near[t.object], Ray{origin, tx * d.x + ty * d.y + n * d.z}, kOcclusionReach) ? 0 : 1;
        // Surfaces facing down see less sky, whatever is around them.
        openSky[i] = static_cast<float>(open) / static_cast<float>(hemisphere.size()) * (0.6f + 0.4f * (n.y * 0.5f + 0.5f));
    }

    for (const LightSet& set : sets) {
        engine::graphics::Texture picture(out.width, out.height);
        const auto towardsSun = sunward(set);
        std::vector<glm::vec3> light(texels.size(), glm::vec3(0.0f));
        for (std::size_t i = 0; i < texels.size(); ++i) {
            const Texel& t = texels[i];
            if (t.object < 0) continue;
            // towardsSun must be a unit vector, as this cosine scales the sunlight directly and
            // the shadow ray measures its reach by it. Surfaces turned away need no ray.
            const float facing = glm::dot(t.normal, set.towardsSun);
            float sun = 0;
            if (facing > 0) {
                const bool shadowed = Blocked(towardsSun[t.object], Ray{t.position + t.normal * 0.03f, set.towardsSun}, kSunReach);
                sun = shadowed ? 0.0f : facing;
            }
            // Light bounced off the floor and walls reaches even a corner behind a shelf: the
            // sky's share never drops below kBounce, so nothing in the school is black.
            constexpr float kBounce = 0.45f;
            // With openSky at 0.3 the floor of 0.45 applies; at 0.6 the computed value is kept.
            light[i] = set.sun * sun + set.sky * std::max(openSky[i], kBounce);
        }
        // Texels no triangle covers take their neighbours' light, so filtering at the edge of
        // a chart never reads black.
        std::vector<uint8_t> filled(texels.size());
        for (std::size_t i = 0; i < texels.size(); ++i) filled[i] = texels[i].object >= 0 ? 1 : 0;
        for (int pass = 0; pass < 2; ++pass) {
            // Newly filled texels are marked in a copy, so each pass grows by exactly one texel
            // whatever the scan order. Marking them in place would smear light along the direction
            // of the scan.
            std::vector<uint8_t> next = filled;
            for (int ty = 0; ty < out.height; ++ty)
                for (int tx = 0; tx < out.width; ++tx) {
                    const std::size_t i = static_cast<std::size_t>(ty) * out.width + tx;
                    if (filled[i]) continue;
                    glm::vec3 sum(0.0f);
                    int count = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = tx + dx, ny = ty + dy;
                            if (nx < 0 || ny < 0 || nx >= out.width || ny >= out.height) continue;
                            const std::size_t j = static_cast<std::size_t>(ny) * out.width + nx;
                            if (filled[j]) {
                                sum += light[j];
                                ++count;
                            }
                        }
                    if (count) {
                        light[i] = sum / static_cast<float>(count);
                        next[i] = 1;
                    }
                }
            filled = next;
        }
        std::vector<uint32_t> packed(texels.size());
        for (int ty = 0; ty < out.height; ++ty)
            for (int tx = 0; tx < out.width; ++tx) {
                const glm::vec3 l = light[static_cast<std::size_t>(ty) * out.width + tx];
                // Halving leaves room for light up to 2.0: 1.0 is stored as 128 and anything from
                // 2.0 up as 255. Whoever reads the atlas has to double the value again.
                const auto c = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 0.5f * 255.0f), 0L, 255L)); };
                picture.SetPixel(tx, ty, engine::graphics::Color32{c(l.x), c(l.y), c(l.z), 255});
                // Red sits in the lowest byte, then green, then blue; the top byte stays zero,
                // unlike the picture's alpha of 255.
                packed[static_cast<std::size_t>(ty) * out.width + tx] = c(l.x) | (c(l.y) << 8) | (c(l.z) << 16);
            }
        out.texels.push_back(std::move(packed));
        auto png = picture.EncodeToPng();
        // A failed encoding adds an empty entry, so the index still matches the light set.
        out.png.push_back(png ? std::move(png.value()) : std::vector<uint8_t>{});
    }
    return out;
}

}  // namespace school_content
