/*
 * Turns a scene into an installed walk mesh by way of one shared list of named gather functions.
 * BakeInto calls Gather, which passes a single WalkGeometry through the listed functions in turn
 * so that each can append to it, then bakes the result and installs it. ForEachMarked walks the
 * object tree separately, carrying the area down from parent to child.
 */
#include "engine/navigation/SceneGeometry.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/WalkSurface.h"

namespace engine::navigation {

namespace {

struct Named {
    std::string name;
    SceneGeometry::Gatherer gather;
};

std::vector<Named>& Gatherers() {
    // Built on the first call, so a gatherer added during static initialisation still finds a
    // constructed list.
    static std::vector<Named> gatherers;
    return gatherers;
}

// Depth first; an inactive object cuts off its whole subtree.
void Visit(SceneObject& object, int inherited, const std::function<void(SceneObject&, Area)>& visit) {
    if (!object.IsActive()) return;
    int area = inherited;  // -1: not marked
    int below = inherited;
    if (const WalkSurface* surface = object.Find<WalkSurface>(); surface && surface->enabled()) {
        area = surface->ValidArea() ? surface->area : -1;
        // The nearest surface wins even when it marks nothing: under a parent passing down area 1,
        // a surface of area 3 without includeChildren gives its own object 3 and its children -1.
        below = surface->includeChildren ? area : -1;
    }
    // Area 0 passes too, since such objects are solid though not walked on.
    if (area >= 0) visit(object, static_cast<Area>(area));
    for (const auto& child : object.Children()) Visit(*child, below, visit);
}

}  // namespace

void SceneGeometry::AddGatherer(std::string name, Gatherer gatherer) {
    auto& all = Gatherers();
    for (Named& n : all)
        if (n.name == name) {
            n.gather = std::move(gatherer);
            return;
        }
    all.push_back(Named{std::move(name), std::move(gatherer)});
}

void SceneGeometry::RemoveGatherer(std::string_view name) {
    std::erase_if(Gatherers(), [&](const Named& n) { return n.name == name; });
}

void SceneGeometry::ForEachMarked(const Scene& scene, const std::function<void(SceneObject&, Area)>& visit) {
    for (SceneObject* root : scene.RootObjects()) Visit(*root, -1, visit);
}

WalkGeometry SceneGeometry::Gather(const Scene& scene) {
    WalkGeometry geometry;
    // A copy: a gatherer may add or remove gatherers while it runs.
    const std::vector<Named> gatherers = Gatherers();
    for (const Named& n : gatherers)
        if (n.gather) n.gather(scene, geometry);
    return geometry;
}

Result<std::shared_ptr<WalkMesh>> SceneGeometry::BakeInto(Scene& scene, const BakeSettings& settings) {
    auto mesh = WalkMesh::Bake(Gather(scene), settings);
    if (!mesh) return Fail("the walk mesh of " + scene.name() + " could not be baked: " + mesh.error());
    WalkMesh::Install(scene, *mesh);
    return mesh;
}

}  // namespace engine::navigation
