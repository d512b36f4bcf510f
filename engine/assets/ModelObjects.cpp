/*
 * Turns a model's flat node list into a tree of scene objects. Both entry points create a root and
 * hand it to one shared filling step, which makes the objects first and attaches drawings
 * afterwards. Node, mesh, material and skin numbers are used as indices without a check, so the
 * model must be consistent.
 */
#include "engine/assets/ModelObjects.h"

#include <vector>

#include "engine/animation/SkinPose.h"
#include "engine/render/MeshDrawing.h"
#include "engine/render/SkinnedMeshDrawing.h"

namespace engine::assets {

namespace {

void Fill(SceneObject& root, const ModelPtr& model) {
    const Model& m = *model;
    std::vector<SceneObject*> objects(m.nodes.size(), nullptr);
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        // Works in one pass only because parents precede children in the list: the parent's object
        // already exists here.
        Transform* parent = n.parent >= 0 ? &objects[static_cast<std::size_t>(n.parent)]->transform() : &root.transform();
        SceneObject& o = *SceneObject::Create(n.name, parent);
        o.transform().SetLocalPosition(n.position);
        o.transform().SetLocalRotation(n.rotation);
        o.transform().SetLocalScale(n.scale);
        objects[i] = &o;
    }
    // A second pass, since a skin may name joints later in the list than its mesh: a mesh on node
    // 0 can use node 5.
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        if (n.mesh < 0) continue;
        SceneObject& o = *objects[i];
        const bool skinned = n.skin >= 0 && m.meshes[static_cast<std::size_t>(n.mesh)]->skinned();
        render::MeshDrawing& d = skinned ? o.Add<render::SkinnedMeshDrawing>() : o.Add<render::MeshDrawing>();
        d.mesh = m.meshes[static_cast<std::size_t>(n.mesh)];
        for (int mat : n.materials)
            d.materials.push_back(mat >= 0 ? m.materials[static_cast<std::size_t>(mat)] : std::make_shared<camera::Material>("Lit"));
        if (!skinned) continue;
        const ModelSkin& skin = m.skins[static_cast<std::size_t>(n.skin)];
        auto& pose = o.Add<animation::SkinPose>();
        pose.skeleton = skin.skeleton;
        // Keeps the skin's joint order, because the vertices' joint numbers index into it.
        for (int node : skin.jointNodes) pose.jointObjects.emplace_back(&objects[static_cast<std::size_t>(node)]->transform());
    }
}

}  // namespace

SceneObject& MakeModelObjects(const ModelPtr& model, Transform* parent) {
    SceneObject& root = *SceneObject::Create(model->name, parent);
    Fill(root, model);
    return root;
}

SceneObject& MakeModelTemplate(const ModelPtr& model) {
    SceneObject& root = *SceneObject::CreateTemplate(model->name);
    Fill(root, model);
    return root;
}

}  // namespace engine::assets
