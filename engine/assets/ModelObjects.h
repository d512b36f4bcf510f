#pragma once
// Scene objects for a model: one per node, in the model's tree under a root named after the
// model, each with its pose; mesh nodes get a MeshDrawing (a SkinnedMeshDrawing and an
// animation::SkinPose when skinned, with the joints' objects) sharing the model's meshes and
// materials. Built as a template it is copied like any other, and every copy still shares the
// model's meshes: they are uploaded once.

#include "engine/assets/Model.h"
#include "engine/core/SceneObject.h"

namespace engine::assets {

// Under `parent` (keeping the model's local poses), or a new root in the active scene.
SceneObject& MakeModelObjects(const ModelPtr& model, Transform* parent = nullptr);
// The same as an inactive template outside the scenes, for Copy.
SceneObject& MakeModelTemplate(const ModelPtr& model);

}  // namespace engine::assets
