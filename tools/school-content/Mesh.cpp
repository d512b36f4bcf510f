/*
 * Builds triangle meshes for simple shapes and prepares them for drawing and light baking. Turned
 * shapes come down to a profile of points with normals, which one routine sweeps about the Y axis,
 * while the box and the flat ring lay out their own vertices. Each builder numbers its charts and
 * writes uv2 local to the chart, and Append renumbers the charts so that many shapes can share one
 * mesh. LayOutLightmapAtlas overwrites uv2 with atlas positions, so it has to run once, after the
 * last Append and after DropUndersides.
 */
#include "Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace school_content {

namespace {
constexpr float kPi = 3.14159265358979f;

// A vector shorter than 1e-6 has no usable direction, so the fallback (up by default) replaces it
// and no division by almost zero gets into a normal.
glm::vec3 SafeNormal(glm::vec3 n, glm::vec3 fallback = {0, 1, 0}) {
    const float len = glm::length(n);
    return len > 1e-6f ? n / len : fallback;
}

// Decodes one sRGB channel to linear light, so that colours can be multiplied by light: 0x80 is
// 0.502 as sRGB and comes out as about 0.216.
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

struct ProfilePoint {
    glm::vec2 p;  // (radius, height)
    glm::vec2 n;  // outward normal in the (radius, height) plane
};

// Sweeps the profile into a grid of rows by segments + 1 vertices, all in one chart. It needs at
// least two profile points, because v divides by rows - 1, and the points must run so that the
// outside lies to their right, or the triangles face inwards.
Mesh LatheWithNormals(const std::vector<ProfilePoint>& profile, int segments, glm::vec4 color) {
    Mesh m;
    m.charts = 1;
    const int rows = static_cast<int>(profile.size());
    for (int i = 0; i < rows; ++i) {
        for (int s = 0; s <= segments; ++s) {
            // The last column wraps to angle 0 exactly, so the seam closes without a crack, yet it
            // has its own vertices because its u is 1 where the first column has 0.
            const float a = 2.0f * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
            const float ca = std::cos(a), sa = std::sin(a);
            Vertex v;
            v.position = {profile[i].p.x * ca, profile[i].p.y, profile[i].p.x * sa};
            v.normal = SafeNormal({profile[i].n.x * ca, profile[i].n.y, profile[i].n.x * sa});
            v.color = color;
            v.uv = {static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(i) / static_cast<float>(rows - 1)};
            v.uv2 = v.uv;
            m.vertices.push_back(v);
        }
    }
    const auto at = [&](int i, int s) { return static_cast<uint32_t>(i * (segments + 1) + s); };
    for (int i = 0; i + 1 < rows; ++i) {
        // A row on the axis has all its vertices in one point, so the triangle with two corners in
        // that row would have no area and is left out; the other one closes the cap.
        const bool poleBelow = profile[i].p.x < 1e-5f, poleAbove = profile[i + 1].p.x < 1e-5f;
        for (int s = 0; s < segments; ++s) {
            // Counter-clockwise seen from outside.
            if (!poleBelow) m.indices.insert(m.indices.end(), {at(i, s), at(i + 1, s), at(i, s + 1)});
            if (!poleAbove) m.indices.insert(m.indices.end(), {at(i, s + 1), at(i + 1, s), at(i + 1, s + 1)});
        }
    }
    return m;
}

// Estimates each normal from the line between the two neighbouring points, turned a quarter to the
// right: a profile going straight up, (0, 1), gives (1, 0), outwards. The end points use their
// single neighbour. Corners are therefore shaded smoothly, and neighbours that coincide give (1,
// 0).
std::vector<ProfilePoint> WithNormals(const std::vector<glm::vec2>& profile) {
    std::vector<ProfilePoint> out;
    const int n = static_cast<int>(profile.size());
    for (int i = 0; i < n; ++i) {
        const glm::vec2 t = profile[std::min(i + 1, n - 1)] - profile[std::max(i - 1, 0)];
        glm::vec2 normal(t.y, -t.x);
        const float len = glm::length(normal);
        out.push_back({profile[i], len > 1e-6f ? normal / len : glm::vec2(1, 0)});
    }
    return out;
}
}  // namespace

// Only the three colour channels are decoded to linear; alpha is kept as given.
glm::vec4 Rgb(unsigned hex, float alpha) {
    return {ToLinear(static_cast<float>((hex >> 16) & 0xff) / 255.0f), ToLinear(static_cast<float>((hex >> 8) & 0xff) / 255.0f),
            ToLinear(static_cast<float>(hex & 0xff) / 255.0f), alpha};
}

// The product applies the scale first, then the rotation, then the move, so the scale works along
// the shape's own axes and the position is not scaled.
glm::mat4 Place(glm::vec3 position, glm::vec3 eulerDegrees, glm::vec3 scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = m * glm::mat4_cast(glm::quat(glm::radians(eulerDegrees)));
    return glm::scale(m, scale);
}

// `other` must not be this mesh itself, since its vertices are read while this list grows.
void Mesh::Append(const Mesh& other, const glm::mat4& transform) {
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    // The inverse transpose keeps normals at right angles to the surface under uneven scale, where
    // the plain matrix would tilt them.
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A mirroring transform reverses the winding, so two corners of each triangle are swapped
    // below to keep the front faces outside.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    for (Vertex v : other.vertices) {
        v.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
        v.normal = SafeNormal(normals * v.normal);
        v.chart += charts;
        vertices.push_back(v);
    }
    for (std::size_t i = 0; i < other.indices.size(); i += 3) {
        if (mirrored)
            indices.insert(indices.end(), {base + other.indices[i], base + other.indices[i + 2], base + other.indices[i + 1]});
        else
            indices.insert(indices.end(), {base + other.indices[i], base + other.indices[i + 1], base + other.indices[i + 2]});
    }
    // Raised only after the vertices are copied, because the loop uses the old count as the
    // offset: with 6 charts here, chart 0 of `other` becomes chart 6.
    charts += other.charts;
}

void Mesh::Paint(const glm::vec4& color) {
    for (auto& v : vertices) v.color = color;
}

void Mesh::BindTo(uint8_t joint) {
    for (auto& v : vertices) {
        v.joints = {joint, 0, 0, 0};
        v.weights = {1, 0, 0, 0};
    }
}

void Mesh::LayOutLightmapAtlas() {
    // Each chart gets a square cell sized by its surface, packed in shelves: big faces (a
    // floor) get many texels, small ones (a book's spine) few, and no two cells overlap.
    const int n = std::max(charts, 1);
    // Only triangles still in the index list count, so a chart whose triangles were all dropped
    // shrinks to the smallest cell.
    std::vector<float> area(n, 0.0f);
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        const Vertex& a = vertices[indices[i]];
        const glm::vec3 e1 = vertices[indices[i + 1]].position - a.position, e2 = vertices[indices[i + 2]].position - a.position;
        area[a.chart] += 0.5f * glm::length(glm::cross(e1, e2));
    }
    std::vector<float> side(n);
    float total = 0;
    for (int c = 0; c < n; ++c) {
        // The side is the root of the area, which gives every chart about the same texel density.
        // The floor of 1e-6 keeps an empty chart's cell at 0.001 instead of zero.
        side[c] = std::sqrt(std::max(area[c], 1e-6f));
        total += side[c] * side[c];
    }
    std::vector<int> order(n);
    for (int c = 0; c < n; ++c) order[c] = c;
    // Tallest first, so the first cell of a shelf sets its height. The stable sort keeps equal
    // charts in number order, so the same mesh gets the same layout.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return side[a] > side[b]; });
    // The 15% allows for wasted room, and the largest chart must fit on a shelf by itself. Six
    // charts of area 1 give a width of 2.817 and cells of 1.034, so two fit per shelf, the three
    // shelves reach 3.101, and each chart spans 0.322 of the atlas.
    const float width = std::max(std::sqrt(total) * 1.15f, side[order[0]]);
    const float pad = width * 0.006f;
    std::vector<glm::vec2> origin(n);
    float x = 0, y = 0, rowHeight = 0;
    for (int c : order) {
        const float cell = side[c] + 2 * pad;
        if (x + cell > width + 2 * pad && x > 0) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        origin[c] = {x + pad, y + pad};
        x += cell;
        rowHeight = std::max(rowHeight, cell);
    }
    // One extent divides both axes, so the charts stay square and the longer direction still ends
    // within 1.
    const float extent = std::max(width + 2 * pad, y + rowHeight);
    for (auto& v : vertices) {
        const glm::vec2 local = glm::clamp(v.uv2, glm::vec2(0.0f), glm::vec2(1.0f));
        v.uv2 = (origin[v.chart] + local * side[v.chart]) / extent;
    }
}

// Removes triangles only: the vertices stay, so the indices remain valid and Min and Max still
// count them.
void Mesh::DropUndersides() {
    std::vector<uint32_t> kept;
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        const glm::vec3 a = vertices[indices[i]].position, b = vertices[indices[i + 1]].position, c = vertices[indices[i + 2]].position;
        const glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // A cosine below -0.95 means within about 18 degrees of straight down. Triangles without
        // area have no direction and are kept.
        if (len > 0 && n.y / len < -0.95f) continue;
        kept.insert(kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
    }
    indices = std::move(kept);
}

// With no vertices the result stays at 1e30, and Max at -1e30, so an empty mesh has its minimum
// above its maximum.
glm::vec3 Mesh::Min() const {
    glm::vec3 m(1e30f);
    for (const auto& v : vertices) m = glm::min(m, v.position);
    return m;
}
glm::vec3 Mesh::Max() const {
    glm::vec3 m(-1e30f);
    for (const auto& v : vertices) m = glm::max(m, v.position);
    return m;
}

// Puts a grid on each of the six faces of the sharp box, then pulls every point onto the rounded
// surface. Neighbouring faces start from the same edge points, so they meet without gaps. arcSteps
// must be at least 1, as the samples divide by it.
Mesh RoundedBox(glm::vec3 size, float radius, glm::vec4 color, int arcSteps) {
    const glm::vec3 h = size * 0.5f;
    // The radius stays just below the smallest half size, so the inner box never turns inside out,
    // and above zero, so every point has a direction for its normal.
    radius = std::min({radius, h.x * 0.999f, h.y * 0.999f, h.z * 0.999f});
    radius = std::max(radius, 1e-4f);
    // Samples along one axis: dense inside the rounded band at each end, none in between.
    const auto samples = [&](float half) {
        // With three steps the distances from the end are 0, 0.134, 0.5 and 1 times the radius,
        // and the same mirrored at the other end: 8 samples per axis, 64 vertices per face.
        std::vector<float> s;
        for (int k = 0; k <= arcSteps; ++k)
            s.push_back(-half + radius * (1.0f - std::cos(static_cast<float>(k) / static_cast<float>(arcSteps) * kPi * 0.5f)));
        for (int k = arcSteps; k >= 0; --k)
            s.push_back(half - radius * (1.0f - std::cos(static_cast<float>(k) / static_cast<float>(arcSteps) * kPi * 0.5f)));
        return s;
    };
    Mesh m;
    const glm::vec3 inner = h - glm::vec3(radius);
    struct Face {
        int axis;
        float sign;
    };
    const Face faces[] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
    for (const Face& f : faces) {
        const int ua = (f.axis + 1) % 3, va = (f.axis + 2) % 3;
        const auto us = samples(h[ua]), vs = samples(h[va]);
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (std::size_t j = 0; j < vs.size(); ++j)
            for (std::size_t i = 0; i < us.size(); ++i) {
                glm::vec3 p;
                p[f.axis] = f.sign * h[f.axis];
                p[ua] = us[i];
                p[va] = vs[j];
                // The nearest point of the inner box is the centre of the rounding. On the flat
                // middle only the face axis differs, so the point stays where it is; near an edge
                // or corner the offset slants and the point moves in to the radius.
                const glm::vec3 core = glm::clamp(p, -inner, inner);
                const glm::vec3 n = SafeNormal(p - core);
                Vertex v;
                v.position = core + n * radius;
                v.normal = n;
                v.color = color;
                v.uv = {(us[i] + h[ua]) / size[ua], (vs[j] + h[va]) / size[va]};
                v.uv2 = v.uv;
                v.chart = m.charts;
                m.vertices.push_back(v);
            }
        const uint32_t row = static_cast<uint32_t>(us.size());
        for (uint32_t j = 0; j + 1 < vs.size(); ++j)
            for (uint32_t i = 0; i + 1 < row; ++i) {
                const uint32_t a = base + j * row + i, b = a + 1, c = a + row, d = c + 1;
                // (ua, va, axis) is right-handed, so a, b, d winds outwards for a positive face.
                if (f.sign > 0) m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
                else m.indices.insert(m.indices.end(), {a, d, b, a, c, d});
            }
        ++m.charts;
    }
    // Quads squeezed to nothing where two samples meet at the flat middle are dropped.
    std::vector<uint32_t> kept;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                        c = m.vertices[m.indices[i + 2]].position;
        if (glm::length(glm::cross(b - a, c - a)) > 1e-9f) kept.insert(kept.end(), {m.indices[i], m.indices[i + 1], m.indices[i + 2]});
    }
    m.indices = std::move(kept);
    return m;
}

Mesh Lathe(const std::vector<glm::vec2>& profile, int segments, glm::vec4 color) {
    return LatheWithNormals(WithNormals(profile), segments, color);
}

// Sweeps a unit sphere with its exact normals and then scales it through Append, which corrects
// the normals for unequal radii.
Mesh Ellipsoid(glm::vec3 radii, glm::vec4 color, int segments, int rings) {
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= rings; ++i) {
        const float a = -kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(rings);
        const glm::vec2 unit(std::cos(a), std::sin(a));
        // The poles get a radius of exactly 0, since the cosine of a rounded quarter turn is not
        // quite zero.
        profile.push_back({{i == 0 || i == rings ? 0.0f : unit.x, unit.y}, unit});
    }
    Mesh m = LatheWithNormals(profile, segments, color);
    const glm::mat4 scale = glm::scale(glm::mat4(1.0f), radii);
    Mesh out;
    out.Append(m, scale);
    return out;
}

Mesh Sphere(float radius, glm::vec4 color, int segments, int rings) {
    return Ellipsoid(glm::vec3(radius), color, segments, rings);
}

// Stands on y = 0 rather than being centred on the origin.
Mesh RoundedCylinder(float radius, float height, float bevel, glm::vec4 color, int segments) {
    // These limits leave a flat cap and a straight side between the bevels, so the profile never
    // runs back over itself.
    bevel = std::min({bevel, radius * 0.9f, height * 0.45f});
    std::vector<glm::vec2> profile{{0.0f, 0.0f}, {radius - bevel, 0.0f}};
    for (int k = 1; k <= 2; ++k) {
        // Steps at 30 and 60 degrees; the ends of the arc are separate points. Radius 1 with bevel
        // 0.1 gives (0.95, 0.013) and (0.987, 0.05) on the way to (1, 0.1).
        const float a = kPi * 0.5f * static_cast<float>(k) / 3.0f;
        profile.push_back({radius - bevel + bevel * std::sin(a), bevel - bevel * std::cos(a)});
    }
    profile.push_back({radius, bevel});
    profile.push_back({radius, height - bevel});
    for (int k = 1; k <= 2; ++k) {
        const float a = kPi * 0.5f * static_cast<float>(k) / 3.0f;
        profile.push_back({radius - bevel + bevel * std::cos(a), height - bevel + bevel * std::sin(a)});
    }
    profile.push_back({radius - bevel, height});
    profile.push_back({0.0f, height});
    return Lathe(profile, segments, color);
}

// Stands on y = 0 and is widest at 8% of its height.
Mesh Cone(float radius, float height, glm::vec4 color, int segments) {
    // A soft cone: the tip and the rim are rounded so it reads as a friendly tree top.
    std::vector<glm::vec2> profile{{0.0f, 0.0f},
                                   {radius * 0.85f, 0.0f},
                                   {radius, height * 0.08f},
                                   {radius * 0.55f, height * 0.5f},
                                   {radius * 0.18f, height * 0.9f},
                                   {0.0f, height}};
    return Lathe(profile, segments, color);
}

// Passes exact normals, because estimated ones would differ at the two ends of the closed profile
// and show a crease. majorRadius must be larger than minorRadius, or the profile crosses the axis.
Mesh Torus(float majorRadius, float minorRadius, glm::vec4 color, int segments, int sides) {
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= sides; ++i) {
        // Starts on the inner side and runs under, out and over, the direction the sweep needs for
        // outward faces; the wrap makes the last row meet the first exactly.
        const float a = -kPi + 2.0f * kPi * static_cast<float>(i % sides) / static_cast<float>(sides);
        const glm::vec2 unit(std::cos(a), std::sin(a));
        profile.push_back({glm::vec2(majorRadius, 0.0f) + unit * minorRadius, unit});
    }
    return LatheWithNormals(profile, segments, color);
}

Mesh FlatRing(float inner, float outer, float lift, glm::vec4 color, int segments) {
    Mesh m;
    m.charts = 1;
    for (int s = 0; s <= segments; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
        for (int k = 0; k < 2; ++k) {
            const float r = k == 0 ? inner : outer;
            Vertex v;
            v.position = {r * std::cos(a), r * std::sin(a), lift};
            v.normal = {0, 0, 1};
            v.color = color;
            v.uv = {static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(k)};
            v.uv2 = v.uv;
            m.vertices.push_back(v);
        }
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        const uint32_t a = s * 2, b = a + 1, c = a + 2, d = a + 3;
        // With an inner radius of zero, a and c are the same point, so only the outer triangle is
        // needed and the ring becomes a disc.
        if (inner > 1e-5f) m.indices.insert(m.indices.end(), {a, b, c});
        m.indices.insert(m.indices.end(), {b, d, c});
    }
    return m;
}

}  // namespace school_content
