#pragma once
// A scene's static geometry, gathered for baking. The modules that own geometry (physics
// colliders, drawn meshes) add a gatherer each, so that navigation needs none of them to
// build; a gatherer adds the triangles of every object SceneGeometry::ForEachMarked hands it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/navigation/BakeSettings.h"
#include "engine/navigation/WalkGeometry.h"
#include "engine/navigation/WalkMesh.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace engine::navigation {

class SceneGeometry {
public:
    using Gatherer = std::function<void(const Scene&, WalkGeometry&)>;

    // Gatherers run in the order they were added; adding one under a name already used replaces it.
    static void AddGatherer(std::string name, Gatherer gatherer);
    static void RemoveGatherer(std::string_view name);

    // Every active object of the scene under a WalkSurface (its own or an ancestor's that
    // includes children), with the area it gets from the nearest one.
    static void ForEachMarked(const Scene& scene, const std::function<void(SceneObject&, Area)>& visit);

    static WalkGeometry Gather(const Scene& scene);
    // Gathers, bakes and installs the mesh as the scene's; on failure the scene keeps what it had.
    static Result<std::shared_ptr<WalkMesh>> BakeInto(Scene& scene, const BakeSettings& settings = {});
};

}  // namespace engine::navigation
