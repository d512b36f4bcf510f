#pragma once
// Installs a walk mesh baked ahead of time (a ".walkmesh" file beside the scene file, see
// WalkMeshFile) in the scene of its object when it is first enabled, so a scene file brings
// its navigation along: walkers of the scene walk on it from their first frame. A file that
// cannot be read is logged and the scene keeps what it had.

#include <string>

#include "engine/core/Component.h"

namespace engine::navigation {

class StoredWalkMesh : public Component {
public:
    std::string path;

    // The file was read and its mesh installed.
    bool installed() const { return installed_; }

protected:
    void OnEnabled() override;

private:
    bool installed_ = false;
};

ENGINE_COMPONENT(StoredWalkMesh, path);

}  // namespace engine::navigation
