#pragma once
// Low-poly shapes with soft, rounded edges, coloured per vertex. Every shape is made of
// "charts" (a face of a box, a strip of a turned shape): each chart gets its own cell of the
// lightmap atlas (uv2), so charts never overlap there and one bake texel never lands on two
// surfaces.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace school_content {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec4 color{1.0f};
    glm::vec2 uv{0.0f};
    glm::vec2 uv2{0.0f};     // chart-local until the mesh's atlas is laid out
    std::array<uint8_t, 4> joints{0, 0, 0, 0};
    glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};
    int chart = 0;
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    int charts = 0;

    bool Empty() const { return indices.empty(); }
    // Adds `other` moved by `transform`, its charts after this mesh's own.
    void Append(const Mesh& other, const glm::mat4& transform = glm::mat4(1.0f));
    void Paint(const glm::vec4& color);
    // Binds every vertex to one joint with full weight.
    void BindTo(uint8_t joint);
    // Lays the charts out in a square grid of cells of the unit square (with a gap between
    // cells), so uv2 covers [0, 1] without overlaps.
    void LayOutLightmapAtlas();
    // Drops the triangles facing straight down (the undersides of floors, never seen), so they
    // take no room in the lightmap.
    void DropUndersides();
    glm::vec3 Min() const;
    glm::vec3 Max() const;
};

glm::vec4 Rgb(unsigned hex, float alpha = 1.0f);

// A box of `size` centred on the origin whose edges are rounded with `radius`.
Mesh RoundedBox(glm::vec3 size, float radius, glm::vec4 color, int arcSteps = 3);
// A shape turned about the Y axis from a profile of (radius, height) points, bottom to top.
Mesh Lathe(const std::vector<glm::vec2>& profile, int segments, glm::vec4 color);
// Turned shapes built on Lathe.
Mesh Sphere(float radius, glm::vec4 color, int segments = 12, int rings = 8);
Mesh Ellipsoid(glm::vec3 radii, glm::vec4 color, int segments = 12, int rings = 8);
Mesh RoundedCylinder(float radius, float height, float bevel, glm::vec4 color, int segments = 16);
Mesh Cone(float radius, float height, glm::vec4 color, int segments = 12);
// A ring lying in the XZ plane (a hoop rim, a fountain edge).
Mesh Torus(float majorRadius, float minorRadius, glm::vec4 color, int segments = 20, int sides = 8);
// A flat ring (annulus) facing +Z, for the target's coloured bands; `lift` moves it towards +Z.
Mesh FlatRing(float inner, float outer, float lift, glm::vec4 color, int segments = 32);

glm::mat4 Place(glm::vec3 position, glm::vec3 eulerDegrees = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f));

}  // namespace school_content
