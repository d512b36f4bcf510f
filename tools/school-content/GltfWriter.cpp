/*
 * Turns a Model into the bytes of one binary glTF file, and holds the index-based steps by which
 * such a Model is put together. Nodes and meshes are known by their place in the model's lists,
 * and WriteGlb copies those lists in the same order, so the indices kept in children, roots,
 * joints and clip channels stay right without a mapping. Vertex, index, skin and clip data pass
 * through one Packer, which appends them to a single buffer and hands back accessor indices.
 * Meshes are packed first, then the skin, then the clips.
 */
#include "GltfWriter.h"

#include <cstring>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <tiny_gltf.h>

namespace school_content {

// The parent must already be in the list, since its children are changed here; a negative parent
// makes the node a root. For example, a first call gives 0, and a second call with parent 0 gives
// 1 and adds 1 to the children of node 0.
int Model::AddNode(ModelNode node, int parent) {
    nodes.push_back(std::move(node));
    const int index = static_cast<int>(nodes.size()) - 1;
    if (parent < 0) roots.push_back(index);
    else nodes[parent].children.push_back(index);
    return index;
}

// The returned index is what ModelNode::mesh holds. Adding a mesh goes at the end, so indices
// given out earlier stay valid.
int Model::AddMesh(ModelMesh mesh) {
    meshes.push_back(std::move(mesh));
    return static_cast<int>(meshes.size()) - 1;
}

// Walks the tree from the roots with its own stack instead of recursion. A node's parent matrix is
// put into parentOf before the node is pushed, so it is ready when the node is popped. A node that
// no root reaches keeps the identity matrix.
std::vector<glm::mat4> RestWorldMatrices(const Model& model) {
    std::vector<glm::mat4> world(model.nodes.size(), glm::mat4(1.0f));
    std::vector<int> stack(model.roots.rbegin(), model.roots.rend());
    std::vector<glm::mat4> parentOf(model.nodes.size(), glm::mat4(1.0f));
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const ModelNode& n = model.nodes[i];
        // Scale applies first, then rotation, then translation, which is how glTF composes a node.
        // With unrotated, unscaled parents the offsets just add up: a child 0.08 above a parent at
        // 0.52 lands at 0.60.
        glm::mat4 local = glm::translate(glm::mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation) *
                          glm::scale(glm::mat4(1.0f), n.scale);
        world[i] = parentOf[i] * local;
        for (int c : n.children) {
            parentOf[c] = world[i];
            stack.push_back(c);
        }
    }
    return world;
}

namespace {

// Collects the binary chunk: every view starts on a 4-byte boundary, as vertex data must.
class Packer {
public:
    // The model is held by reference and must outlive the packer. View relies on the buffer made
    // here being number 0.
    explicit Packer(tinygltf::Model& m) : m_(m) {
        m_.buffers.emplace_back();
    }

    // Copies the raw memory of the items, so T must be a plain type without padding, such as a
    // float, a uint32_t or an array of four bytes.
    template <class T>
    int View(const std::vector<T>& items, int target) {
        // The padding goes in before the offset is read: with 6 bytes present, two zeros are added
        // and the view starts at 8.
        auto& data = m_.buffers[0].data;
        while (data.size() % 4) data.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = data.size();
        view.byteLength = items.size() * sizeof(T);
        view.target = target;
        const auto* bytes = reinterpret_cast<const unsigned char*>(items.data());
        data.insert(data.end(), bytes, bytes + view.byteLength);
        m_.bufferViews.push_back(view);
        return static_cast<int>(m_.bufferViews.size()) - 1;
    }

    // No byte offset is set, so an accessor reads from the start of its view. The count is in
    // elements, not in bytes or components.
    int Accessor(int view, int componentType, int type, std::size_t count, std::vector<double> min = {},
                 std::vector<double> max = {}) {
        tinygltf::Accessor a;
        a.bufferView = view;
        a.componentType = componentType;
        a.type = type;
        a.count = count;
        a.minValues = std::move(min);
        a.maxValues = std::move(max);
        m_.accessors.push_back(a);
        return static_cast<int>(m_.accessors.size()) - 1;
    }

    // Flattens vectors of N floats into one run: ten vec3 become 30 floats, while the accessor
    // still counts 10. Bounds are kept per component; glTF requires them for positions and for key
    // times.
    template <int N>
    int Floats(const std::vector<glm::vec<N, float>>& items, int type, bool bounds, int target = TINYGLTF_TARGET_ARRAY_BUFFER) {
        std::vector<float> flat;
        flat.reserve(items.size() * N);
        // The first item replaces both starting values, so the times 0, 0.5 and 1 end with lo 0
        // and hi 1.
        std::vector<double> lo(N, 1e30), hi(N, -1e30);
        for (const auto& v : items)
            for (int k = 0; k < N; ++k) {
                flat.push_back(v[k]);
                lo[k] = std::min(lo[k], static_cast<double>(v[k]));
                hi[k] = std::max(hi[k], static_cast<double>(v[k]));
            }
        const int view = View(flat, target);
        if (!bounds) return Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, items.size());
        return Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, items.size(), lo, hi);
    }

private:
    tinygltf::Model& m_;
};

// Packs what glTF animations have no field for into the clip's extras.
tinygltf::Value EventsValue(const Clip& clip) {
    tinygltf::Value::Object extras;
    tinygltf::Value::Array events;
    for (const auto& e : clip.events) {
        tinygltf::Value::Object one;
        one["time"] = tinygltf::Value(static_cast<double>(e.time));
        one["name"] = tinygltf::Value(e.name);
        events.emplace_back(std::move(one));
    }
    extras["events"] = tinygltf::Value(std::move(events));
    extras["loop"] = tinygltf::Value(clip.loop);
    extras["rootMotion"] = tinygltf::Value(clip.rootMotion);
    // A blend position means something only within a group, so both keys are left out together
    // when the group name is empty.
    if (!clip.blendGroup.empty()) {
        extras["blendGroup"] = tinygltf::Value(clip.blendGroup);
        tinygltf::Value::Array at{tinygltf::Value(static_cast<double>(clip.blendPosition.x)),
                                  tinygltf::Value(static_cast<double>(clip.blendPosition.y))};
        extras["blendPosition"] = tinygltf::Value(std::move(at));
    }
    return tinygltf::Value(std::move(extras));
}

}  // namespace

std::vector<uint8_t> WriteGlb(const Model& model, std::string* error) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "make-school-content";
    Packer pack(m);

    // Meshes all share this material, index 0. Its white base leaves the look to the vertex
    // colours, because glTF multiplies COLOR_0 into the base colour.
    tinygltf::Material painted;
    painted.name = "Painted";
    painted.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    painted.pbrMetallicRoughness.metallicFactor = 0.0;
    painted.pbrMetallicRoughness.roughnessFactor = 0.85;
    m.materials.push_back(painted);

    // Splits each vertex into one array per attribute, as each attribute gets its own view. All
    // arrays grow together, so element i belongs to vertex i in every one of them.
    for (const ModelMesh& source : model.meshes) {
        const Mesh& mesh = source.mesh;
        std::vector<glm::vec3> positions, normals;
        std::vector<glm::vec4> colors, weights;
        std::vector<glm::vec2> uv, uv2;
        std::vector<std::array<uint8_t, 4>> joints;
        for (const Vertex& v : mesh.vertices) {
            positions.push_back(v.position);
            normals.push_back(v.normal);
            colors.push_back(v.color);
            uv.push_back(v.uv);
            uv2.push_back(v.uv2);
            // A joint with no weight is written as 0, as readers expect of unused slots.
            std::array<uint8_t, 4> j = v.joints;
            for (int k = 0; k < 4; ++k)
                if (v.weights[k] <= 0.0f) j[k] = 0;
            joints.push_back(j);
            // glTF expects the weights of a vertex to add up to 1, so weights of 1, 1, 0, 0 become
            // 0.5, 0.5, 0, 0.
            const float sum = v.weights.x + v.weights.y + v.weights.z + v.weights.w;
            weights.push_back(v.weights / sum);
        }
        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        p.material = 0;
        p.attributes["POSITION"] = pack.Floats(positions, TINYGLTF_TYPE_VEC3, true);
        p.attributes["NORMAL"] = pack.Floats(normals, TINYGLTF_TYPE_VEC3, false);
        p.attributes["COLOR_0"] = pack.Floats(colors, TINYGLTF_TYPE_VEC4, false);
        p.attributes["TEXCOORD_0"] = pack.Floats(uv, TINYGLTF_TYPE_VEC2, false);
        if (source.lightmapped) p.attributes["TEXCOORD_1"] = pack.Floats(uv2, TINYGLTF_TYPE_VEC2, false);
        // Joint numbers and weights were gathered above for each mesh, but are written just for
        // skinned ones. The joint numbers are bytes, so a skin can address joints 0 to 255 at
        // most.
        if (source.skinned) {
            const int jv = pack.View(joints, TINYGLTF_TARGET_ARRAY_BUFFER);
            p.attributes["JOINTS_0"] = pack.Accessor(jv, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, joints.size());
            p.attributes["WEIGHTS_0"] = pack.Floats(weights, TINYGLTF_TYPE_VEC4, false);
        }
        const int iv = pack.View(mesh.indices, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        p.indices = pack.Accessor(iv, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, mesh.indices.size());
        tinygltf::Mesh out;
        out.name = source.name;
        out.primitives.push_back(p);
        m.meshes.push_back(out);
    }

    const bool hasSkin = !model.joints.empty();
    if (hasSkin) {
        tinygltf::Skin skin;
        skin.name = model.name + " skin";
        skin.joints = model.joints;
        // Joints are listed parents first, so the first one is the top of the skeleton.
        skin.skeleton = model.joints.front();
        std::vector<glm::mat4> ibm = model.inverseBind;
        std::vector<float> flat;
        // glm indexes a matrix by column, then row, and glTF stores matrices column by column, so
        // the loops keep c outside. The matrices must stand in the order of skin.joints.
        for (const auto& mat : ibm)
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) flat.push_back(mat[c][r]);
        const int view = pack.View(flat, 0);
        skin.inverseBindMatrices = pack.Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, ibm.size());
        m.skins.push_back(skin);
    }

    for (const ModelNode& source : model.nodes) {
        tinygltf::Node n;
        n.name = source.name;
        // Values equal to the glTF defaults are left out; a reader fills in the same ones.
        if (source.translation != glm::vec3(0.0f))
            n.translation = {source.translation.x, source.translation.y, source.translation.z};
        const glm::quat q = glm::normalize(source.rotation);
        // glm's constructor takes w first, while glTF stores x, y, z, w.
        if (q != glm::quat(1, 0, 0, 0)) n.rotation = {q.x, q.y, q.z, q.w};
        if (source.scale != glm::vec3(1.0f)) n.scale = {source.scale.x, source.scale.y, source.scale.z};
        // A mesh of -1 means none, in tinygltf as in ModelNode. Mesh indices carry over because
        // the meshes were pushed in model order.
        n.mesh = source.mesh;
        if (source.skinned && hasSkin) n.skin = 0;
        n.children = source.children;
        // Node extras: "hidden": true marks a node that starts switched off (the avatar parts
        // other than the first of each group, until the dressing graph picks).
        if (source.hidden) {
            tinygltf::Value::Object extras;
            extras["hidden"] = tinygltf::Value(true);
            n.extras = tinygltf::Value(std::move(extras));
        }
        m.nodes.push_back(n);
    }

    // Clips. Extras of an animation, read by the animation side:
    //   "events":        [{"time": seconds from the clip's start, "name": "LaunchArrow"}, ...]
    //                    moments the clip signals while it plays (the bow's launch, a foot down);
    //   "loop":          the clip repeats (walk, run, idle) or plays once (jump up, shoot);
    //   "rootMotion":    the root joint's translation in the clip is the character's motion
    //                    (walk, run): taken out of the pose and handed to the mover;
    //   "blendGroup" and "blendPosition" [turn, forward]: clips of one group blend by those two
    //                    parameters (the locomotion set: idle at [0, 0], walk at [0, 0.5], run at
    //                    [0, 1], the turning walks and runs at [-1 or 1, 0.5 or 1]).
    for (const Clip& clip : model.clips) {
        tinygltf::Animation a;
        a.name = clip.name;
        for (const ClipChannel& ch : clip.channels) {
            // Times are wrapped as one-component vectors so that the same Floats helper can pack
            // them and work out their bounds.
            std::vector<glm::vec1> times;
            for (float t : ch.times) times.push_back(glm::vec1(t));
            tinygltf::AnimationSampler s;
            s.input = pack.Floats(times, TINYGLTF_TYPE_SCALAR, true, 0);
            if (ch.path == ClipChannel::Rotation) {
                std::vector<glm::vec4> values;
                // Rotations are written as unit quaternions, which glTF requires; the other paths
                // drop the unused fourth number instead.
                for (const auto& v : ch.values) values.push_back(glm::normalize(v));
                s.output = pack.Floats(values, TINYGLTF_TYPE_VEC4, false, 0);
            } else {
                std::vector<glm::vec3> values;
                for (const auto& v : ch.values) values.push_back(glm::vec3(v));
                s.output = pack.Floats(values, TINYGLTF_TYPE_VEC3, false, 0);
            }
            s.interpolation = ch.step ? "STEP" : "LINEAR";
            a.samplers.push_back(s);
            tinygltf::AnimationChannel c;
            // Each channel gets a sampler of its own, so the sampler just pushed is the one it
            // plays.
            c.sampler = static_cast<int>(a.samplers.size()) - 1;
            c.target_node = ch.node;
            c.target_path = ch.path == ClipChannel::Rotation ? "rotation" : ch.path == ClipChannel::Translation ? "translation" : "scale";
            a.channels.push_back(c);
        }
        a.extras = EventsValue(clip);
        m.animations.push_back(a);
    }

    tinygltf::Scene scene;
    scene.name = model.name;
    scene.nodes = model.roots;
    m.scenes.push_back(scene);
    m.defaultScene = 0;

    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    // The two flags turn pretty printing off and binary output on. The error pointer may be null,
    // in which case the empty result is the only sign of failure.
    if (!writer.WriteGltfSceneToStream(&m, out, false, true)) {
        if (error) *error = "tinygltf could not write " + model.name;
        return {};
    }
    const std::string bytes = out.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace school_content
