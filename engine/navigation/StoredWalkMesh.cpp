#include "engine/navigation/StoredWalkMesh.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/WalkMesh.h"

namespace engine::navigation {

void StoredWalkMesh::OnEnabled() {
    // Once: switching the object off and on again must not reload the file under walkers.
    if (installed_ || path.empty()) return;
    Scene* scene = sceneObject().scene();
    if (!scene) return;  // a template: its copies install it
    auto mesh = WalkMesh::LoadFile(path);
    if (!mesh) {
        Log::Error("walk mesh \"" + path + "\": " + mesh.error(), &sceneObject());
        return;
    }
    WalkMesh::Install(*scene, std::move(*mesh));
    installed_ = true;
}

}  // namespace engine::navigation
