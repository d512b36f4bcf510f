/*
 * Keeps a list of the mesh drawings that run now, and works out which material a part is drawn
 * with and which box a drawing fills in the world. Enabling appends to the list, while disabling
 * and destruction both go through Leave; slot_ remembers a drawing's place there, so leaving needs
 * no search. The world box is cached and worked out again when the transform's change count, the
 * mesh or the local bounds' stamp differs.
 */
#include "engine/render/MeshDrawing.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine::render {

namespace {
std::vector<MeshDrawing*>& RunningList() {
    static std::vector<MeshDrawing*> list;
    return list;
}
}  // namespace

// A copy shares the mesh and the materials but not its place among the running drawings.
MeshDrawing::MeshDrawing(const MeshDrawing& other)
    : Component(other),
      mesh(other.mesh),
      materials(other.materials),
      castsShadows(other.castsShadows),
      takesShadows(other.takesShadows),
      lightmapPicture(other.lightmapPicture),
      lightmapArea(other.lightmapArea) {}

MeshDrawing::~MeshDrawing() { Leave(); }

const std::vector<MeshDrawing*>& MeshDrawing::Running() { return RunningList(); }

void MeshDrawing::OnEnabled() {
    // Being enabled twice must not list the drawing twice, since slot_ can name one place only.
    if (slot_ >= 0) return;
    auto& list = RunningList();
    slot_ = static_cast<std::int32_t>(list.size());
    list.push_back(this);
}

void MeshDrawing::OnDisabled() { Leave(); }

// The last drawing fills the gap, so the list's order is not kept: with A, B and C running, B
// leaving gives A, C, and C's slot_ goes from 2 to 1. When this drawing is itself the last one,
// slot_ is rewritten on the way, so the reset to -1 has to come at the end.
void MeshDrawing::Leave() {
    if (slot_ < 0) return;
    auto& list = RunningList();
    const auto at = static_cast<std::size_t>(slot_);
    if (at < list.size() && list[at] == this) {
        list[at] = list.back();
        list[at]->slot_ = slot_;
        list.pop_back();
    }
    slot_ = -1;
}

camera::MaterialPtr MeshDrawing::OwnMaterial(std::size_t index) {
    if (index >= materials.size() || !materials[index]) return nullptr;
    if (materials[index].use_count() > 1) materials[index] = materials[index]->Copy();
    return materials[index];
}

const camera::Material* MeshDrawing::MaterialForPart(std::size_t part) const {
    if (part < materials.size() && materials[part]) return materials[part].get();
    return materials.empty() ? nullptr : materials.front().get();
}

assets::Bounds MeshDrawing::LocalBounds() const { return mesh ? mesh->bounds : assets::Bounds{}; }

const assets::Bounds& MeshDrawing::WorldBounds() const {
    const Transform& t = transform();
    const std::uint64_t change = t.ChangeCount(), stamp = LocalBoundsStamp();
    if (change == boundsChange_ && boundsMesh_ == mesh.get() && stamp == boundsStamp_) return worldBounds_;
    boundsChange_ = change;
    boundsMesh_ = mesh.get();
    boundsStamp_ = stamp;
    worldBounds_ = {};
    const assets::Bounds local = LocalBounds();
    if (!mesh || local.empty) return worldBounds_;
    // The box's centre moves with the object; its half size is the sum of the rotated and
    // scaled half sizes' absolute values, which holds the turned box exactly.
    const glm::mat4& m = t.LocalToWorld();
    const glm::vec3 c = glm::vec3(m * glm::vec4(local.Centre(), 1.0f));
    const glm::vec3 h = local.HalfSize();
    glm::vec3 e(0.0f);
    // glm indexes columns first, so m[j][i] is row i of column j. A box of half size (2, 1, 1)
    // turned a quarter about z gets (1, 2, 1).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * h[j];
    worldBounds_.Add(c - e);
    worldBounds_.Add(c + e);
    return worldBounds_;
}

}  // namespace engine::render
