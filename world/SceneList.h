#pragma once

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Ref.h"

namespace Tovak::Quadrel {

// One sub-scene of the shared school, filled in the scene: where it is and where players
// appear in it.
class SceneList {
public:
    std::string sceneName;  // the sub-scene's path as the scene loader knows it
    // The spawn groups; the children of each group are its spawn points.
    std::vector<engine::Ref<engine::SceneObject>> spawnPos;

    // The scene's own name: the shared folder prefix and the scene-file extension dropped.
    // It is how the server keys its loaded sub-scenes and how clients ask to be moved.
    std::string CleanSceneName() const;
};

}  // namespace Tovak::Quadrel
