#include "engine/assets/GltfReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <tiny_gltf.h>

namespace engine::assets {

namespace {

namespace fs = std::filesystem;

// ---- file access: nothing outside the model's folder, no shell expansion of names ----

struct Folder {
    fs::path root;  // canonical; empty: no external files at all
};

bool InFolder(const Folder& f, const std::string& path, fs::path& resolved) {
    if (f.root.empty()) return false;
    std::error_code ec;
    resolved = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    const auto rel = resolved.lexically_relative(f.root);
    return !rel.empty() && *rel.begin() != "..";
}

bool FileExists(const std::string& path, void* user) {
    fs::path p;
    std::error_code ec;
    return InFolder(*static_cast<Folder*>(user), path, p) && fs::is_regular_file(p, ec);
}

std::string SameName(const std::string& path, void*) { return path; }

bool ReadWhole(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    fs::path p;
    if (!InFolder(*static_cast<Folder*>(user), path, p)) {
        if (err) *err += "'" + path + "' is outside the model's folder\n";
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        if (err) *err += "cannot open '" + path + "'\n";
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are not written here\n";
    return false;
}

// Pictures through the engine's own PNG and JPEG decoders.
bool DecodePicture(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                   const unsigned char* bytes, int size, void*) {
    auto t = graphics::Texture::FromImage(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(std::max(size, 0))));
    if (!t) {
        if (err) *err += "picture " + std::to_string(index) + ": " + t.error() + "\n";
        return false;
    }
    const graphics::Texture& tex = **t;
    image->width = tex.width();
    image->height = tex.height();
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    const auto px = tex.Pixels();
    image->image.resize(px.size() * 4);
    std::memcpy(image->image.data(), px.data(), image->image.size());
    return true;
}

// ---- mirroring across X ----

glm::vec3 MirrorPoint(glm::vec3 v) { return {-v.x, v.y, v.z}; }
glm::quat MirrorTurn(glm::quat q) { return glm::quat(q.w, q.x, -q.y, -q.z); }
glm::mat4 MirrorMatrix(const glm::mat4& m) {
    const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
    return s * m * s;
}

// ---- accessors ----

struct View {
    const unsigned char* data = nullptr;
    std::size_t stride = 0, count = 0;
    int components = 0, type = 0;
    bool normalized = false;
};

int ComponentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

int ComponentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

Result<View> Access(const tinygltf::Model& g, int index, const std::string& what) {
    if (index < 0 || static_cast<std::size_t>(index) >= g.accessors.size())
        return Fail(what + " names accessor " + std::to_string(index) + ", which does not exist");
    const tinygltf::Accessor& a = g.accessors[static_cast<std::size_t>(index)];
    const std::string name = what + " (accessor " + std::to_string(index) + ")";
    if (a.sparse.isSparse) return Fail(name + " is sparse, which is not supported");
    View v;
    v.components = ComponentCount(a.type);
    v.type = a.componentType;
    v.normalized = a.normalized;
    const int size = ComponentSize(a.componentType);
    if (v.components == 0 || size == 0) return Fail(name + " has an element type this reader does not know");
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= g.bufferViews.size())
        return Fail(name + " has no buffer view");
    const tinygltf::BufferView& bv = g.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= g.buffers.size()) return Fail(name + "'s buffer view has no buffer");
    const tinygltf::Buffer& b = g.buffers[static_cast<std::size_t>(bv.buffer)];
    const std::size_t element = static_cast<std::size_t>(size) * static_cast<std::size_t>(v.components);
    v.stride = bv.byteStride ? bv.byteStride : element;
    v.count = a.count;
    if (v.stride < element) return Fail(name + " has elements overlapping in its buffer view");
    const std::size_t start = bv.byteOffset + a.byteOffset;
    if (bv.byteOffset > b.data.size() || bv.byteLength > b.data.size() - bv.byteOffset)
        return Fail(name + "'s buffer view reaches past the end of its buffer (the file may be truncated)");
    if (v.stride > 252) return Fail(name + " has a stride longer than glTF allows");
    if (v.count > 0) {
        const bool fits = v.count <= bv.byteLength && a.byteOffset <= bv.byteLength &&
                          a.byteOffset + (v.count - 1) * v.stride + element <= bv.byteLength;
        if (!fits) return Fail(name + " reaches past the end of its buffer view (the file may be truncated)");
    }
    v.data = b.data.data() + start;
    return v;
}

double Component(const View& v, std::size_t element, int c) {
    const unsigned char* p = v.data + element * v.stride + static_cast<std::size_t>(c) * static_cast<std::size_t>(ComponentSize(v.type));
    auto get = [p]<class T>(T) {
        T x;
        std::memcpy(&x, p, sizeof x);
        return x;
    };
    switch (v.type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return get(float{});
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
            const double x = get(std::uint8_t{});
            return v.normalized ? x / 255.0 : x;
        }
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const double x = get(std::int8_t{});
            return v.normalized ? std::max(x / 127.0, -1.0) : x;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            const double x = get(std::uint16_t{});
            return v.normalized ? x / 65535.0 : x;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            const double x = get(std::int16_t{});
            return v.normalized ? std::max(x / 32767.0, -1.0) : x;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return get(std::uint32_t{});
        case TINYGLTF_COMPONENT_TYPE_INT: return get(std::int32_t{});
        default: return 0;
    }
}

// Elements of at least `minimum` components, missing ones filled from `fill`.
Result<std::vector<glm::vec4>> ReadVectors(const tinygltf::Model& g, int index, const std::string& what, int minimum,
                                           glm::vec4 fill = glm::vec4(0, 0, 0, 1)) {
    auto v = Access(g, index, what);
    if (!v) return v.failure();
    if (v->components < minimum || v->components > 4)
        return Fail(what + " has " + std::to_string(v->components) + " components per element");
    std::vector<glm::vec4> out(v->count, fill);
    for (std::size_t i = 0; i < v->count; ++i)
        for (int c = 0; c < v->components; ++c) out[i][c] = static_cast<float>(Component(*v, i, c));
    return out;
}

Result<std::vector<float>> ReadScalars(const tinygltf::Model& g, int index, const std::string& what) {
    auto v = Access(g, index, what);
    if (!v) return v.failure();
    if (v->components != 1) return Fail(what + " is not a list of numbers");
    std::vector<float> out(v->count);
    for (std::size_t i = 0; i < v->count; ++i) out[i] = static_cast<float>(Component(*v, i, 0));
    return out;
}

// ---- the reader ----

class Converter {
public:
    explicit Converter(const tinygltf::Model& g) : g_(g) {}
    Result<ModelPtr> Run(const std::string& name);

private:
    Status Nodes();
    Status Textures();
    Status Materials();
    Status Skins();
    Result<int> MeshFor(int gltfMesh, int skin);
    Status Clips();

    const tinygltf::Model& g_;
    std::shared_ptr<Model> model_ = std::make_shared<Model>();
    std::vector<int> newIndex_;                      // glTF node → model node
    std::vector<int> parentOf_;                      // by glTF node
    std::vector<std::vector<int>> jointRemap_;       // per skin: skin's joint list index → skeleton joint
    std::map<std::pair<int, int>, int> meshes_;      // (glTF mesh, skin) → model mesh
    std::map<int, std::vector<int>> meshMaterials_;  // model mesh → material per part
};

Status Converter::Nodes() {
    const std::size_t n = g_.nodes.size();
    parentOf_.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i)
        for (int c : g_.nodes[i].children) {
            if (c < 0 || static_cast<std::size_t>(c) >= n)
                return Fail("node " + std::to_string(i) + " has child " + std::to_string(c) + ", which does not exist");
            if (parentOf_[static_cast<std::size_t>(c)] != -1 || static_cast<std::size_t>(c) == i)
                return Fail("node " + std::to_string(c) + " has more than one parent");
            parentOf_[static_cast<std::size_t>(c)] = static_cast<int>(i);
        }
    // Parent-first, from the roots down; a node never reached sits on a cycle.
    newIndex_.assign(n, -1);
    std::vector<int> order;
    for (std::size_t i = 0; i < n; ++i)
        if (parentOf_[i] == -1) order.push_back(static_cast<int>(i));
    for (std::size_t k = 0; k < order.size(); ++k)
        for (int c : g_.nodes[static_cast<std::size_t>(order[k])].children) order.push_back(c);
    if (order.size() != n) return Fail("the node tree has a cycle");
    for (std::size_t k = 0; k < n; ++k) newIndex_[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
    model_->nodes.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const tinygltf::Node& src = g_.nodes[static_cast<std::size_t>(order[k])];
        ModelNode& node = model_->nodes[k];
        node.name = src.name.empty() ? "node" + std::to_string(order[k]) : src.name;
        const int p = parentOf_[static_cast<std::size_t>(order[k])];
        node.parent = p < 0 ? -1 : newIndex_[static_cast<std::size_t>(p)];
        if (src.matrix.size() == 16) {
            glm::mat4 m;
            for (int e = 0; e < 16; ++e) glm::value_ptr(m)[e] = static_cast<float>(src.matrix[static_cast<std::size_t>(e)]);
            glm::vec3 skew;
            glm::vec4 perspective;
            glm::quat r;
            if (!glm::decompose(MirrorMatrix(m), node.scale, r, node.position, skew, perspective))
                return Fail("node " + std::to_string(order[k]) + " has a matrix that is not a pose");
            node.rotation = r;
        } else {
            if (src.translation.size() == 3)
                node.position = MirrorPoint({static_cast<float>(src.translation[0]), static_cast<float>(src.translation[1]),
                                             static_cast<float>(src.translation[2])});
            if (src.rotation.size() == 4)
                node.rotation = MirrorTurn(glm::normalize(glm::quat(static_cast<float>(src.rotation[3]), static_cast<float>(src.rotation[0]),
                                                                    static_cast<float>(src.rotation[1]), static_cast<float>(src.rotation[2]))));
            if (src.scale.size() == 3)
                node.scale = {static_cast<float>(src.scale[0]), static_cast<float>(src.scale[1]), static_cast<float>(src.scale[2])};
        }
        if (src.skin >= 0 && static_cast<std::size_t>(src.skin) >= g_.skins.size())
            return Fail("node " + std::to_string(order[k]) + " names skin " + std::to_string(src.skin) + ", which does not exist");
        if (src.mesh >= 0 && static_cast<std::size_t>(src.mesh) >= g_.meshes.size())
            return Fail("node " + std::to_string(order[k]) + " names mesh " + std::to_string(src.mesh) + ", which does not exist");
        node.skin = src.mesh >= 0 ? src.skin : -1;
    }
    return Ok();
}

Status Converter::Textures() {
    for (std::size_t i = 0; i < g_.textures.size(); ++i) {
        const int source = g_.textures[i].source;
        if (source < 0 || static_cast<std::size_t>(source) >= g_.images.size()) {
            model_->textures.push_back(nullptr);
            continue;
        }
        const tinygltf::Image& im = g_.images[static_cast<std::size_t>(source)];
        if (im.width <= 0 || im.height <= 0 || im.component != 4 || im.image.size() != static_cast<std::size_t>(im.width) * im.height * 4)
            return Fail("picture " + std::to_string(source) + " could not be read");
        auto t = std::make_shared<graphics::Texture>(im.width, im.height);
        t->SetPixels(std::span(reinterpret_cast<const graphics::Color32*>(im.image.data()), im.image.size() / 4));
        model_->textures.push_back(std::move(t));
    }
    return Ok();
}

Status Converter::Materials() {
    for (const tinygltf::Material& m : g_.materials) {
        const bool unlit = m.extensions.count("KHR_materials_unlit") > 0;
        const auto& f = m.pbrMetallicRoughness.baseColorFactor;
        graphics::Color c = f.size() == 4 ? graphics::Color(static_cast<float>(f[0]), static_cast<float>(f[1]),
                                                            static_cast<float>(f[2]), static_cast<float>(f[3]))
                                          : graphics::Color::White();
        auto mat = std::make_shared<camera::Material>(unlit ? "Unlit" : "Lit", c);
        mat->shading = unlit ? camera::Shading::Unlit : camera::Shading::Lit;
        mat->transparent = m.alphaMode == "BLEND";
        mat->twoSided = m.doubleSided;
        const int t = m.pbrMetallicRoughness.baseColorTexture.index;
        if (t >= 0) {
            if (static_cast<std::size_t>(t) >= model_->textures.size())
                return Fail("material '" + m.name + "' names texture " + std::to_string(t) + ", which does not exist");
            mat->texture = model_->textures[static_cast<std::size_t>(t)];
        }
        model_->materials.push_back(std::move(mat));
    }
    return Ok();
}

Status Converter::Skins() {
    jointRemap_.resize(g_.skins.size());
    for (std::size_t s = 0; s < g_.skins.size(); ++s) {
        const tinygltf::Skin& skin = g_.skins[s];
        const std::string what = "skin " + std::to_string(s);
        if (skin.joints.empty()) return Fail(what + " has no joints");
        std::vector<glm::mat4> inverseBind(skin.joints.size(), glm::mat4(1.0f));
        if (skin.inverseBindMatrices >= 0) {
            auto v = Access(g_, skin.inverseBindMatrices, what + "'s inverse bind matrices");
            if (!v) return v.failure();
            if (v->components != 16 || v->count < skin.joints.size())
                return Fail(what + "'s inverse bind matrices do not match its joints");
            for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                glm::mat4 m;
                for (int e = 0; e < 16; ++e) glm::value_ptr(m)[e] = static_cast<float>(Component(*v, j, e));
                inverseBind[j] = MirrorMatrix(m);
            }
        }
        // Joints in the parent-first order of the node tree.
        std::vector<std::pair<int, std::size_t>> byNode;  // (model node, skin's joint index)
        std::unordered_map<int, int> isJoint;             // glTF node → 1
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            const int node = skin.joints[j];
            if (node < 0 || static_cast<std::size_t>(node) >= g_.nodes.size())
                return Fail(what + " names node " + std::to_string(node) + " as a joint, which does not exist");
            if (!isJoint.emplace(node, 1).second) return Fail(what + " names node " + std::to_string(node) + " twice");
            byNode.emplace_back(newIndex_[static_cast<std::size_t>(node)], j);
        }
        std::sort(byNode.begin(), byNode.end());
        auto skeleton = std::make_shared<animation::Skeleton>();
        std::unordered_map<int, int> jointOfNode;  // model node → skeleton joint
        jointRemap_[s].assign(skin.joints.size(), 0);
        ModelSkin out;
        for (const auto& [node, j] : byNode) {
            const ModelNode& n = model_->nodes[static_cast<std::size_t>(node)];
            animation::Joint joint;
            joint.name = n.name;
            for (int p = n.parent; p >= 0; p = model_->nodes[static_cast<std::size_t>(p)].parent)
                if (auto it = jointOfNode.find(p); it != jointOfNode.end()) {
                    joint.parent = it->second;
                    break;
                }
            joint.position = n.position;
            joint.rotation = n.rotation;
            joint.scale = n.scale;
            joint.inverseBind = inverseBind[j];
            const int index = static_cast<int>(skeleton->joints.size());
            jointOfNode[node] = index;
            jointRemap_[s][j] = index;
            skeleton->joints.push_back(std::move(joint));
            out.jointNodes.push_back(node);
        }
        skeleton->root = 0;
        out.skeleton = std::move(skeleton);
        model_->skins.push_back(std::move(out));
    }
    return Ok();
}

// One part's vertex streams as read, before the mesh's streams are put together.
struct PartStreams {
    std::size_t base = 0, count = 0;  // where its vertices start in the mesh, how many
    std::map<std::string, int> attributes;
    std::vector<glm::vec4> normals, uv, uv2, colours, joints, weights;
};

struct MeshStreams {
    std::vector<PartStreams> parts;
    bool normals = false, uv = false, uv2 = false, colours = false, skin = false;
};

// The part's vertices appended to the mesh, or those of an earlier part with the very same
// attributes (one set of vertices drawn with several materials): the vertex range to index.
Result<std::pair<std::size_t, std::size_t>> AppendVertices(const tinygltf::Model& g, const tinygltf::Primitive& prim,
                                                           const std::string& what, MeshData& mesh, MeshStreams& all) {
    for (const PartStreams& earlier : all.parts)
        if (earlier.attributes == prim.attributes) return std::make_pair(earlier.base, earlier.count);
    auto attr = [&](const char* key) {
        auto it = prim.attributes.find(key);
        return it == prim.attributes.end() ? -1 : it->second;
    };
    if (attr("POSITION") < 0) return Fail(what + " has no positions");
    auto positions = ReadVectors(g, attr("POSITION"), what + "'s positions", 3);
    if (!positions) return positions.failure();
    PartStreams part;
    part.base = mesh.positions.size();
    part.count = positions->size();
    part.attributes = prim.attributes;
    auto stream = [&](const char* key, int minimum, std::vector<glm::vec4>& into, bool& any, glm::vec4 fill) -> Status {
        if (attr(key) < 0) return Ok();
        auto v = ReadVectors(g, attr(key), what + "'s " + key, minimum, fill);
        if (!v) return v.failure();
        if (v->size() != part.count)
            return Fail(what + "'s " + key + " has " + std::to_string(v->size()) + " entries for " + std::to_string(part.count) +
                        " positions");
        into = std::move(*v);
        any = true;
        return Ok();
    };
    if (Status s = stream("NORMAL", 3, part.normals, all.normals, glm::vec4(0)); !s) return s.failure();
    if (Status s = stream("TEXCOORD_0", 2, part.uv, all.uv, glm::vec4(0)); !s) return s.failure();
    if (Status s = stream("TEXCOORD_1", 2, part.uv2, all.uv2, glm::vec4(0)); !s) return s.failure();
    if (Status s = stream("COLOR_0", 3, part.colours, all.colours, glm::vec4(1)); !s) return s.failure();
    bool skinHere = false, weights = false;
    if (Status s = stream("JOINTS_0", 4, part.joints, skinHere, glm::vec4(0)); !s) return s.failure();
    if (skinHere) {
        if (Status s = stream("WEIGHTS_0", 4, part.weights, weights, glm::vec4(0)); !s) return s.failure();
        if (!weights) return Fail(what + " has joints without weights");
        all.skin = true;
    }
    for (const glm::vec4& v : *positions) mesh.positions.push_back(MirrorPoint(glm::vec3(v)));
    const auto range = std::make_pair(part.base, part.count);
    all.parts.push_back(std::move(part));
    return range;
}

Result<int> Converter::MeshFor(int gltfMesh, int skin) {
    if (auto it = meshes_.find({gltfMesh, skin}); it != meshes_.end()) return it->second;
    const tinygltf::Mesh& src = g_.meshes[static_cast<std::size_t>(gltfMesh)];
    auto mesh = std::make_shared<MeshData>();
    mesh->name = src.name.empty() ? "mesh" + std::to_string(gltfMesh) : src.name;
    std::vector<int> materials;
    MeshStreams streams;
    for (std::size_t p = 0; p < src.primitives.size(); ++p) {
        const tinygltf::Primitive& prim = src.primitives[p];
        const std::string what = "mesh '" + mesh->name + "' part " + std::to_string(p);
        if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES) continue;  // points and lines are not drawn
        auto range = AppendVertices(g_, prim, what, *mesh, streams);
        if (!range) return range.failure();
        const auto [base, count] = *range;
        std::vector<std::uint32_t> indices;
        if (prim.indices >= 0) {
            auto v = Access(g_, prim.indices, what + "'s indices");
            if (!v) return v.failure();
            if (v->components != 1 || v->type == TINYGLTF_COMPONENT_TYPE_FLOAT) return Fail(what + "'s indices are not whole numbers");
            indices.resize(v->count);
            for (std::size_t i = 0; i < v->count; ++i) {
                const double x = Component(*v, i, 0);
                if (x < 0 || x >= static_cast<double>(count))
                    return Fail(what + " has index " + std::to_string(static_cast<long long>(x)) + " past its " +
                                std::to_string(count) + " vertices");
                indices[i] = static_cast<std::uint32_t>(x);
            }
        } else {
            indices.resize(count);
            for (std::size_t i = 0; i < count; ++i) indices[i] = static_cast<std::uint32_t>(i);
        }
        indices.resize(indices.size() / 3 * 3);
        MeshPart part{static_cast<std::uint32_t>(mesh->indices.size()), static_cast<std::uint32_t>(indices.size())};
        for (std::uint32_t i : indices) mesh->indices.push_back(static_cast<std::uint32_t>(base) + i);
        mesh->parts.push_back(part);
        if (prim.material >= 0 && static_cast<std::size_t>(prim.material) >= g_.materials.size())
            return Fail(what + " names material " + std::to_string(prim.material) + ", which does not exist");
        materials.push_back(prim.material);
    }
    // Streams that some parts have are given to all, with neutral values where missing.
    const std::size_t total = mesh->positions.size();
    if (streams.normals) mesh->normals.assign(total, glm::vec3(0));
    if (streams.uv) mesh->uv.assign(total, glm::vec2(0));
    if (streams.uv2) mesh->uv2.assign(total, glm::vec2(0));
    if (streams.colours) mesh->colors.assign(total, glm::vec4(1));
    if (streams.skin) {
        mesh->joints.assign(total, glm::u16vec4(0));
        mesh->weights.assign(total, glm::vec4(1, 0, 0, 0));
    }
    const std::vector<int>* remap = skin >= 0 ? &jointRemap_[static_cast<std::size_t>(skin)] : nullptr;
    for (const PartStreams& s : streams.parts) {
        const std::size_t base = s.base;
        for (std::size_t i = 0; i < s.normals.size(); ++i) {
            const glm::vec3 n = MirrorPoint(glm::vec3(s.normals[i]));
            const float len = glm::length(n);
            mesh->normals[base + i] = len > 0 ? n / len : glm::vec3(0, 1, 0);
        }
        for (std::size_t i = 0; i < s.uv.size(); ++i) mesh->uv[base + i] = glm::vec2(s.uv[i]);
        for (std::size_t i = 0; i < s.uv2.size(); ++i) mesh->uv2[base + i] = glm::vec2(s.uv2[i]);
        for (std::size_t i = 0; i < s.colours.size(); ++i) mesh->colors[base + i] = s.colours[i];
        for (std::size_t i = 0; i < s.joints.size(); ++i) {
            glm::u16vec4 j;
            for (int c = 0; c < 4; ++c) {
                const float x = s.joints[i][c];
                if (remap && (x < 0 || x >= static_cast<float>(remap->size())))
                    return Fail("mesh '" + mesh->name + "' names joint " + std::to_string(static_cast<int>(x)) + " of a skin with " +
                                std::to_string(remap->size()));
                j[c] = static_cast<std::uint16_t>(remap ? (*remap)[static_cast<std::size_t>(x)] : 0);
            }
            glm::vec4 w = glm::max(s.weights[i], glm::vec4(0));
            const float sum = w.x + w.y + w.z + w.w;
            mesh->joints[base + i] = j;
            mesh->weights[base + i] = sum > 0 ? w / sum : glm::vec4(1, 0, 0, 0);
        }
    }
    mesh->Finish();
    const int index = static_cast<int>(model_->meshes.size());
    model_->meshes.push_back(std::move(mesh));
    meshes_[{gltfMesh, skin}] = index;
    meshMaterials_[index] = std::move(materials);
    return index;
}

Status Converter::Clips() {
    for (std::size_t a = 0; a < g_.animations.size(); ++a) {
        const tinygltf::Animation& src = g_.animations[a];
        const std::string what = "clip '" + (src.name.empty() ? std::to_string(a) : src.name) + "'";
        auto clip = std::make_shared<animation::Clip>();
        clip->name = src.name.empty() ? "clip" + std::to_string(a) : src.name;
        int skinOfClip = -1;
        for (const tinygltf::AnimationChannel& ch : src.channels) {
            if (ch.target_path == "weights") continue;  // shape blending is not drawn
            if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= g_.nodes.size())
                return Fail(what + " moves node " + std::to_string(ch.target_node) + ", which does not exist");
            if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= src.samplers.size())
                return Fail(what + " has a channel without a sampler");
            const int node = newIndex_[static_cast<std::size_t>(ch.target_node)];
            int joint = -1;
            for (std::size_t s = 0; s < model_->skins.size() && joint < 0; ++s) {
                if (skinOfClip >= 0 && static_cast<int>(s) != skinOfClip) continue;
                const auto& nodes = model_->skins[s].jointNodes;
                if (auto it = std::find(nodes.begin(), nodes.end(), node); it != nodes.end()) {
                    joint = static_cast<int>(it - nodes.begin());
                    skinOfClip = static_cast<int>(s);
                }
            }
            if (joint < 0) continue;  // a node that is no joint of the clip's skeleton
            const tinygltf::AnimationSampler& sampler = src.samplers[static_cast<std::size_t>(ch.sampler)];
            auto times = ReadScalars(g_, sampler.input, what + "'s times");
            if (!times) return times.failure();
            auto values = ReadVectors(g_, sampler.output, what + "'s values", 3);
            if (!values) return values.failure();
            const bool cubic = sampler.interpolation == "CUBICSPLINE";
            const std::size_t per = cubic ? 3 : 1;
            if (values->size() != times->size() * per) return Fail(what + " has values that do not match its times");
            if (!std::is_sorted(times->begin(), times->end())) return Fail(what + " has times out of order");
            animation::Curve curve;
            curve.joint = joint;
            curve.interpolation = sampler.interpolation == "STEP" ? animation::Interpolation::Step : animation::Interpolation::Linear;
            curve.channel = ch.target_path == "translation" ? animation::Channel::Position
                            : ch.target_path == "rotation"  ? animation::Channel::Rotation
                                                            : animation::Channel::Scale;
            curve.times = std::move(*times);
            for (std::size_t i = 0; i < curve.times.size(); ++i) {
                glm::vec4 v = (*values)[i * per + (cubic ? 1 : 0)];  // a cubic key's value sits between its tangents
                if (curve.channel == animation::Channel::Position) v.x = -v.x;
                if (curve.channel == animation::Channel::Rotation) {
                    v.y = -v.y;
                    v.z = -v.z;
                }
                curve.values.push_back(v);
            }
            if (!curve.times.empty()) clip->duration = std::max(clip->duration, curve.times.back());
            clip->curves.push_back(std::move(curve));
        }
        model_->clips.push_back(std::move(clip));
        model_->clipSkins.push_back(skinOfClip);
    }
    return Ok();
}

Result<ModelPtr> Converter::Run(const std::string& name) {
    model_->name = name;
    // An extension the file says it cannot be read without, and that this reader lacks
    // (compressed meshes, say), would otherwise show as missing data further on.
    for (const std::string& e : g_.extensionsRequired)
        if (e != "KHR_materials_unlit" && e != "KHR_mesh_quantization")
            return Fail("it needs the extension '" + e + "', which this reader does not have");
    if (Status s = Nodes(); !s) return s.failure();
    if (Status s = Textures(); !s) return s.failure();
    if (Status s = Materials(); !s) return s.failure();
    if (Status s = Skins(); !s) return s.failure();
    for (std::size_t k = 0; k < g_.nodes.size(); ++k) {
        const tinygltf::Node& src = g_.nodes[k];
        if (src.mesh < 0) continue;
        ModelNode& node = model_->nodes[static_cast<std::size_t>(newIndex_[k])];
        auto mesh = MeshFor(src.mesh, node.skin);
        if (!mesh) return mesh.failure();
        node.mesh = *mesh;
        node.materials = meshMaterials_[*mesh];
    }
    if (Status s = Clips(); !s) return s.failure();
    return ModelPtr(model_);
}

Result<ModelPtr> Load(std::span<const std::uint8_t> bytes, const std::string& name, const std::string& folder) {
    if (bytes.empty()) return Fail("'" + name + "' is empty");
    Folder f;
    if (!folder.empty()) {
        std::error_code ec;
        f.root = fs::weakly_canonical(fs::path(folder), ec);
        if (ec) f.root.clear();
    }
    tinygltf::TinyGLTF loader;
    tinygltf::FsCallbacks callbacks{&FileExists, &SameName, &ReadWhole, &NoWrite, &f};
    loader.SetFsCallbacks(callbacks);
    loader.SetImageLoader(&DecodePicture, nullptr);
    tinygltf::Model g;
    std::string err, warn;
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    const std::string base = f.root.string();
    const bool ok = binary ? loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), base)
                           : loader.LoadASCIIFromString(&g, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<unsigned>(bytes.size()), base);
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        return Fail("'" + name + "' is not a readable glTF model: " + (err.empty() ? std::string("damaged") : err));
    }
    auto model = Converter(g).Run(name);
    if (!model) return Fail("'" + name + "' is damaged: " + model.error());
    return model;
}

}  // namespace

Result<ModelPtr> GltfReader::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open the model '" + path + "'");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path p(path);
    return Load(bytes, p.stem().string(), p.parent_path().empty() ? std::string(".") : p.parent_path().string());
}

Result<ModelPtr> GltfReader::ReadBytes(std::span<const std::uint8_t> bytes, const std::string& name, const std::string& folder) {
    return Load(bytes, name, folder);
}

}  // namespace engine::assets
