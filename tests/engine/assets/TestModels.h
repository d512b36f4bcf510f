/*
 * Builds meshes in the engine's axes and packs them into glTF. Box is the base shape: Floor is a
 * thin one, and Arm joins two and adds skinning data. GltfWriter gathers everything in one
 * tinygltf model, and its methods return indices that later calls take, so materials come before
 * meshes, meshes before their nodes, and parents before children. Vertex, index, skin and clip
 * data all go through Accessor into one shared buffer. Glb and Json serialize the model as it
 * stands when they are called.
 */
#pragma once
// Shapes and small glTF files made in code for the 3D tests and benchmarks: boxes, a floor,
// a two-joint arm, and a writer that turns meshes, nodes, skins and clips into .glb bytes
// or .gltf text through tinygltf's own writer.

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <tiny_gltf.h>

#include "engine/assets/MeshData.h"

namespace engine::test {

// A box in the engine's axes: 24 vertices (flat normals), UVs and lightmap UVs per face.
inline assets::MeshData Box(glm::vec3 half, glm::vec4 colour = glm::vec4(1), glm::vec3 centre = glm::vec3(0)) {
    assets::MeshData m;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes across the face; corners wound counter-clockwise seen from outside.
        const glm::vec3 a = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        // Y would be parallel to the normals of the top and bottom faces and make this cross
        // product zero, which is why those faces take X for a.
        const glm::vec3 b = glm::cross(a, n);
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const glm::vec3 corner[4] = {-a - b, a - b, a + b, -a + b};
        for (int k = 0; k < 4; ++k) {
            // n + corner[k] is a corner of the cube from -1 to 1, so half holds half extents. With
            // half (0.2, 0.5, 0.2) and centre (0, 0.5, 0), the +X face lies at x = 0.2 and runs
            // from y = 0 to y = 1.
            m.positions.push_back(centre + (n + corner[k]) * half);
            m.normals.push_back(n);
            m.uv.push_back(uv[k]);
            m.uv2.push_back(uv[k]);
            m.colors.push_back(colour);
        }
        // Front faces: (c - a) × (b - a) points out.
        const glm::vec3 p0 = m.positions[base], p1 = m.positions[base + 1], p2 = m.positions[base + 2];
        // The placed corners decide the winding. For +X, a is Y and b is -Z; with half extents of
        // 1 the cross product is (4, 0, 0), so the first order is used.
        if (glm::dot(glm::cross(p2 - p0, p1 - p0), n) > 0)
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    m.Finish();
    return m;
}

// A flat floor facing up.
inline assets::MeshData Floor(float half, glm::vec4 colour = glm::vec4(1)) {
    // The centre is lowered by half the thickness, so the top lies at y = 0 and the underside at y
    // = -0.02.
    assets::MeshData m = Box({half, 0.01f, half}, colour, {0, -0.01f, 0});
    return m;
}

// An upright arm of two boxes: the lower (y 0..1) follows joint 0, the upper (y 1..2) joint 1.
inline assets::MeshData Arm() {
    assets::MeshData lower = Box({0.2f, 0.5f, 0.2f}, glm::vec4(1), {0, 0.5f, 0});
    assets::MeshData upper = Box({0.2f, 0.5f, 0.2f}, glm::vec4(1), {0, 1.5f, 0});
    assets::MeshData m = lower;
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), upper.positions.begin(), upper.positions.end());
    m.normals.insert(m.normals.end(), upper.normals.begin(), upper.normals.end());
    m.uv.insert(m.uv.end(), upper.uv.begin(), upper.uv.end());
    m.uv2.insert(m.uv2.end(), upper.uv2.begin(), upper.uv2.end());
    m.colors.insert(m.colors.end(), upper.colors.begin(), upper.colors.end());
    // The upper box counts its indices from 0, so they are shifted past the 24 lower vertices: its
    // index 3 becomes 27.
    for (std::uint32_t i : upper.indices) m.indices.push_back(base + i);
    // Each vertex hangs fully on one joint. The other three slots also name joint 0, but their
    // weight of 0 takes away its effect.
    m.joints.assign(m.positions.size(), glm::u16vec4(0));
    m.weights.assign(m.positions.size(), glm::vec4(1, 0, 0, 0));
    for (std::size_t i = base; i < m.positions.size(); ++i) m.joints[i] = glm::u16vec4(1, 0, 0, 0);
    // Part ranges copied from the lower box could cover only its own indices, so they are dropped
    // before Finish runs on the joined arrays.
    m.parts.clear();
    m.Finish();
    return m;
}

// Writes glTF files from engine-side meshes (mirrored into glTF's axes on the way out, as the
// reader mirrors them back).
class GltfWriter {
public:
    GltfWriter() {
        model.asset.version = "2.0";
        // Buffer 0 and scene 0 are made up front because Accessor and Node index them without
        // checking.
        model.buffers.emplace_back();
        model.scenes.emplace_back();
        model.defaultScene = 0;
    }

    int Material(glm::vec4 colour, bool transparent = false, bool unlit = false) {
        tinygltf::Material m;
        m.pbrMetallicRoughness.baseColorFactor = {colour.x, colour.y, colour.z, colour.w};
        if (transparent) m.alphaMode = "BLEND";
        if (unlit) m.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
        model.materials.push_back(m);
        return static_cast<int>(model.materials.size()) - 1;
    }

    // One glTF mesh; a part per entry of `parts` (index ranges of the mesh) with its material.
    int Mesh(const assets::MeshData& mesh, const std::vector<int>& materials, std::string name = "mesh") {
        tinygltf::Mesh out;
        out.name = std::move(name);
        std::vector<assets::MeshPart> parts = mesh.parts;
        if (parts.empty()) parts.push_back({0, static_cast<std::uint32_t>(mesh.indices.size())});
        std::vector<glm::vec3> positions = mesh.positions, normals = mesh.normals;
        // Negating X also reverses the winding, so the engine's front faces come out
        // counter-clockwise, as glTF expects, and the indices can be written unchanged.
        for (auto& p : positions) p.x = -p.x;
        for (auto& n : normals) n.x = -n.x;
        const int pos = Accessor(positions.data(), positions.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
        // Here and below, -1 marks an attribute the mesh lacks; the loop then leaves it out of the
        // primitives.
        const int nor = normals.empty() ? -1 : Accessor(normals.data(), normals.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
        const int uv = mesh.uv.empty() ? -1 : Accessor(mesh.uv.data(), mesh.uv.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2);
        const int uv2 = mesh.uv2.empty() ? -1 : Accessor(mesh.uv2.data(), mesh.uv2.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2);
        const int col = mesh.colors.empty() ? -1 : Accessor(mesh.colors.data(), mesh.colors.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4);
        const int jnt = mesh.joints.empty() ? -1 : Accessor(mesh.joints.data(), mesh.joints.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4);
        const int wgt = mesh.weights.empty() ? -1 : Accessor(mesh.weights.data(), mesh.weights.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4);
        // The primitives share the vertex accessors and differ in their index range and material,
        // so a part's indices must count from the start of the whole mesh's vertices.
        for (std::size_t p = 0; p < parts.size(); ++p) {
            tinygltf::Primitive prim;
            prim.mode = TINYGLTF_MODE_TRIANGLES;
            prim.attributes["POSITION"] = pos;
            if (nor >= 0) prim.attributes["NORMAL"] = nor;
            if (uv >= 0) prim.attributes["TEXCOORD_0"] = uv;
            if (uv2 >= 0) prim.attributes["TEXCOORD_1"] = uv2;
            if (col >= 0) prim.attributes["COLOR_0"] = col;
            if (jnt >= 0) prim.attributes["JOINTS_0"] = jnt;
            if (wgt >= 0) prim.attributes["WEIGHTS_0"] = wgt;
            prim.indices = Accessor(mesh.indices.data() + parts[p].firstIndex, parts[p].indexCount, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                    TINYGLTF_TYPE_SCALAR);
            prim.material = p < materials.size() ? materials[p] : -1;
            out.primitives.push_back(prim);
        }
        model.meshes.push_back(out);
        return static_cast<int>(model.meshes.size()) - 1;
    }

    // Returns the node's index. A parent must already have been added, since its list of children
    // is changed here; without one the node becomes a root of scene 0.
    int Node(std::string name, int mesh = -1, int parent = -1, glm::vec3 position = glm::vec3(0)) {
        tinygltf::Node n;
        n.name = std::move(name);
        n.mesh = mesh;
        if (position != glm::vec3(0)) n.translation = {-position.x, position.y, position.z};
        model.nodes.push_back(n);
        const int index = static_cast<int>(model.nodes.size()) - 1;
        if (parent >= 0) model.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
        else model.scenes[0].nodes.push_back(index);
        return index;
    }

    int Skin(const std::vector<int>& joints, const std::vector<glm::mat4>& inverseBind) {
        tinygltf::Skin s;
        s.joints = joints;
        std::vector<glm::mat4> mirrored = inverseBind;
        const glm::mat4 flip = glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
        // flip is its own inverse, so this is the same transform seen in mirrored axes: a
        // translation by (1, -1, 0) becomes one by (-1, -1, 0).
        for (auto& m : mirrored) m = flip * m * flip;
        s.inverseBindMatrices = Accessor(mirrored.data(), mirrored.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4);
        model.skins.push_back(s);
        return static_cast<int>(model.skins.size()) - 1;
    }

    // A clip turning one node about Z from 0 to `degrees` over `seconds`.
    void TurnClip(std::string name, int node, float degrees, float seconds) {
        const float times[2] = {0, seconds};
        glm::quat a(1, 0, 0, 0), b = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
        // glTF stores x, y, z, w. Mirroring X keeps x and w and negates y and z, so 90° about Z is
        // written as (0, 0, -0.707, 0.707).
        const float values[8] = {a.x, -a.y, -a.z, a.w, b.x, -b.y, -b.z, b.w};
        tinygltf::Animation anim;
        anim.name = std::move(name);
        tinygltf::AnimationSampler s;
        s.input = Accessor(times, 2, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR);
        s.output = Accessor(values, 2, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4);
        s.interpolation = "LINEAR";
        anim.samplers.push_back(s);
        tinygltf::AnimationChannel c;
        c.sampler = 0;
        c.target_node = node;
        c.target_path = "rotation";
        anim.channels.push_back(c);
        model.animations.push_back(anim);
    }

    std::vector<std::uint8_t> Glb() { return Write(true); }
    std::string Json() {
        auto bytes = Write(false);
        return std::string(bytes.begin(), bytes.end());
    }

    // Public, so callers can set what the methods leave out: Node takes no skin, for example.
    tinygltf::Model model;

private:
    int Accessor(const void* data, std::size_t count, int componentType, int type) {
        // Component types other than unsigned short count as 4 bytes and types not listed here as
        // 16 components, so new kinds of data need these lines extended. 24 VEC3 floats take 24 ×
        // 12 = 288 bytes.
        const int size = componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2 : 4;
        const int comps = type == TINYGLTF_TYPE_SCALAR ? 1 : type == TINYGLTF_TYPE_VEC2 ? 2 : type == TINYGLTF_TYPE_VEC3 ? 3
                          : type == TINYGLTF_TYPE_VEC4 ? 4 : 16;
        // Data starts at a multiple of 4, so the offset is read after the padding and before the
        // resize.
        auto& buf = model.buffers[0].data;
        while (buf.size() % 4) buf.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = buf.size();
        v.byteLength = count * static_cast<std::size_t>(size * comps);
        buf.resize(buf.size() + v.byteLength);
        std::memcpy(buf.data() + v.byteOffset, data, v.byteLength);
        model.bufferViews.push_back(v);
        tinygltf::Accessor a;
        a.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
        a.componentType = componentType;
        a.type = type;
        a.count = count;
        model.accessors.push_back(a);
        return static_cast<int>(model.accessors.size()) - 1;
    }

    std::vector<std::uint8_t> Write(bool binary) {
        tinygltf::TinyGLTF writer;
        std::ostringstream out;
        writer.WriteGltfSceneToStream(&model, out, false, binary);
        const std::string s = out.str();
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
};

}  // namespace engine::test
