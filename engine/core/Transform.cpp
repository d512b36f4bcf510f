/*
 * Keeps an object's local pose, derives its world pose from the chain of parents, and moves
 * objects within the hierarchy. A change marks the transform and everything below it stale, and
 * Refresh later rebuilds the cached world values from the parent's. World-space setters convert
 * into the parent's space and store local values, so the local pose is the one source of truth.
 * Hierarchy calls work on the sibling lists that own the objects, which is why a change of parent
 * hands over ownership and then tells the object and both parents.
 */
#include "engine/core/Transform.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

using detail::SceneObjectAccess;
using detail::SceneAccess;

namespace {
// The list that owns the object: its parent's children or its scene's roots. Null when it has
// neither parent nor scene.
std::vector<std::unique_ptr<SceneObject>>* SiblingList(SceneObject& g) {
    if (SceneObject* p = g.Parent()) return &SceneObjectAccess::Children(*p);
    if (Scene* s = SceneObjectAccess::RawScene(g)) return &SceneAccess::Roots(*s);
    return nullptr;
}

// Brings an angle into 0 up to 360: -90 becomes 270. Results within 1e-4 of a full turn become 0,
// so rounding noise just below zero does not read as almost 360.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0.0f;
    return d;
}
}  // namespace

// Only the local pose is taken over. The cached world pose, the stale mark and the watcher bits
// start at their defaults, so a copy is not watched because its original was.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

// Keeps the rule that whatever lies below a stale transform is stale too, which lets the walk stop
// early. It also means that further changes are neither counted nor told to watchers until the
// world pose has been refreshed.
void Transform::MarkPoseChanged(bool tellSelf) {
    if (stale_) return;  // everything below is stale already
    stale_ = true;
    ++changeCount_;
    if (tellSelf) OnPoseChanged();
    if (watchers_) [[unlikely]]
        TellWatchers();
    if (!IsAttached()) return;
    for (const auto& child : sceneObject().Children()) child->transform().MarkPoseChanged();
}

// Takes the first free slot and returns its index, the number Watch() expects. Gives -1 for a null
// function or when the slots are full.
int Transform::AddPoseWatcher(PoseWatcher heard) {
    if (!heard) return -1;
    for (int i = 0; i < kPoseWatchers; ++i)
        if (!poseWatchers_[i]) {
            poseWatchers_[i] = heard;
            return i;
        }
    return -1;
}

void Transform::Watch(int watcher, bool on) {
    if (watcher < 0 || watcher >= kPoseWatchers) return;
    // One bit per watcher, so watcher 2 is binary 100; the 8-bit mask allows kPoseWatchers to be 8
    // at most.
    const auto bit = static_cast<uint8_t>(1u << watcher);
    watchers_ = on ? static_cast<uint8_t>(watchers_ | bit) : static_cast<uint8_t>(watchers_ & ~bit);
    World();  // fresh, so that the next change is heard
}

void Transform::TellWatchers() {
    // A watcher may stop watching (or start watching others) while it hears this one.
    for (int i = 0; i < kPoseWatchers; ++i)
        if ((watchers_ >> i & 1u) && poseWatchers_[i]) poseWatchers_[i](*this);
}

void Transform::Refresh() const {
    // Read from the right: a point is scaled, then turned, then moved.
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1.0f), localScale_);
    if (const Transform* p = IsAttached() ? Parent() : nullptr) {
        const WorldPose& pw = p->World();
        // The matrix keeps the shear a turned child gets from an unevenly scaled parent. The
        // separate rotation and scale cannot express it, so they need not add up to the matrix.
        world_.matrix = pw.matrix * local;
        world_.rotation = glm::normalize(pw.rotation * localRotation_);
        world_.scale = pw.scale * localScale_;
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    stale_ = false;
}

std::unique_ptr<Transform> Transform::CloneTransform() const {
    // A copy made through the type is preferred, and release() passes its ownership on; without
    // one, a plain Transform with the same local pose is made.
    if (auto copy = Type().CopyOf(*this))
        return std::unique_ptr<Transform>(static_cast<Transform*>(copy.release()));
    return std::make_unique<Transform>(*this);
}

Transform* Transform::Parent() const {
    SceneObject* p = sceneObject().Parent();
    return p ? &p->transform() : nullptr;
}

// Null makes the object a root. Already having the wanted parent counts as success; a destroyed
// object, a target within its own hierarchy (a loop) or a dying target is refused with nothing
// changed.
bool Transform::SetParent(Transform* parent, bool keepWorldPose) {
    SceneObject& self = sceneObject();
    if (self.IsDestroyed()) return false;
    if (parent == Parent()) return true;
    if (parent && parent->IsWithin(*this)) return false;
    // What goes under an object that is being destroyed would vanish with it at the frame's
    // end without ever hearing of it.
    if (parent && (parent->IsDestroyed() || parent->sceneObject().IsDestroyed() ||
                   SceneObjectAccess::Dying(parent->sceneObject()))) {
        Log::Error("'" + self.name() + "' cannot move under '" + parent->sceneObject().name() +
                       "': that object is being destroyed",
                   &self);
        return false;
    }
    // Read before Detach, while the old chain of parents still determines them.
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = WorldScale();
    Scene* scene = SceneObjectAccess::RawScene(self);
    SceneObject* oldParent = self.Parent();
    // Until Attach below, `owned` is the object's only owner, so a return in between would destroy
    // it.
    auto owned = SceneObjectAccess::Detach(self);
    if (!owned) return false;
    // A root stays in its object's scene; a part taken off a template stays a template.
    if (!parent && !scene) scene = &SceneAccess::CreationScene();
    SceneObject* parentObject = parent ? &parent->sceneObject() : nullptr;
    // Pose first, so that callbacks fired by the activation change see the final pose.
    SceneObjectAccess::Parent(self) = parentObject;
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 ps = parent ? parent->WorldScale() : glm::vec3(1.0f);
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        // World scale is parent times local on each axis, so world 6 under a parent of 2 gives
        // local 3. Where the parent's axis is 0, the world value is used as it is.
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    // Needed either way: localScale_ was written directly above, and a kept local pose means
    // another world pose under the new parent.
    MarkPoseChanged();
    SceneObjectAccess::Attach(std::move(owned), parentObject, scene);
    SceneObjectAccess::ParentChanged(self);
    SceneObjectAccess::ChildrenChanged(oldParent);
    SceneObjectAccess::ChildrenChanged(parentObject);
    return true;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return *t;
}

std::size_t Transform::ChildCount() const { return sceneObject().Children().size(); }

Transform* Transform::Child(std::size_t index) const {
    const auto& c = sceneObject().Children();
    return index < c.size() ? &c[index]->transform() : nullptr;
}

// 0 is also the answer for an object that is in no list.
std::size_t Transform::IndexInParent() const {
    auto* list = SiblingList(sceneObject());
    if (!list) return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == &sceneObject()) return i;
    return 0;
}

void Transform::SetIndexInParent(std::size_t index) {
    auto* list = SiblingList(sceneObject());
    if (!list || list->empty()) return;
    const std::size_t from = IndexInParent();
    // Past the end means last. The index counts after the object has been taken out: in A B C D,
    // moving A to 2 gives B C A D.
    index = std::min(index, list->size() - 1);
    auto owned = std::move((*list)[from]);
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(from));
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
    if (from != index) SceneObjectAccess::ChildrenChanged(sceneObject().Parent());
}

void Transform::MoveToLast() {
    if (auto* list = SiblingList(sceneObject()); list && !list->empty()) SetIndexInParent(list->size() - 1);
}

// A transform is within itself, so SetParent also refuses to put an object under itself.
bool Transform::IsWithin(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == &ancestor) return true;
    return false;
}

// Follows one direct child per segment, skipping empty segments, so "/Arm//Hand" equals
// "Arm/Hand". The first live match is final: if two children are named "Arm" and only the second
// has "Hand", the result is null. An empty path gives null too.
Transform* Transform::FindChild(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (const auto& c : at->sceneObject().Children())
            if (!c->IsDestroyed() && c->name() == part) {
                next = &c->transform();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

// Depth first: a match deep under the first child wins over a second child of that name. A
// destroyed child is skipped with everything below it.
Transform* Transform::FindDescendant(std::string_view name) const {
    for (const auto& c : sceneObject().Children()) {
        if (c->IsDestroyed()) continue;
        if (c->name() == name) return &c->transform();
        if (Transform* t = c->transform().FindDescendant(name)) return t;
    }
    return nullptr;
}

void Transform::UnparentChildren() {
    while (ChildCount() > 0) Child(ChildCount() - 1)->SetParent(nullptr, true);
}

void Transform::SetLocalRotation(const glm::quat& q) {
    // Refresh turns this into a matrix, and a quaternion of another length would distort it.
    localRotation_ = glm::normalize(q);
    OnLocalValuesSet();
}

glm::vec3 Transform::LocalEulerAngles() const { return ToEuler(localRotation_); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(FromEuler(degrees)); }

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

void Transform::SetPosition(const glm::vec3& p) {
    // Goes through the parent's full matrix, scale included: under an unturned parent at x 10 with
    // scale 2, world x 14 becomes local 2.
    if (const Transform* parent = Parent())
        SetLocalPosition(parent->PointToLocal(p));
    else
        SetLocalPosition(p);
}

void Transform::SetRotation(const glm::quat& q) {
    if (const Transform* p = Parent())
        SetLocalRotation(glm::inverse(p->Rotation()) * q);
    else
        SetLocalRotation(q);
}

glm::vec3 Transform::EulerAngles() const { return ToEuler(Rotation()); }

void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEuler(degrees)); }

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetPosition(p);
    SetRotation(q);
}

glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::PointToWorld(const glm::vec3& p) const { return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f)); }

glm::vec3 Transform::PointToLocal(const glm::vec3& p) const {
    return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}

// Directions are only turned; unlike points they ignore position and scale, so their length stays.
glm::vec3 Transform::DirectionToWorld(const glm::vec3& d) const { return Rotation() * d; }

glm::vec3 Transform::DirectionToLocal(const glm::vec3& d) const { return glm::inverse(Rotation()) * d; }

void Transform::Translate(const glm::vec3& delta, bool inWorldSpace) {
    // A local delta follows the object's own axes but not its scale: turned 90 degrees about Y,
    // (0, 0, 1) moves it along world +X.
    SetPosition(Position() + (inWorldSpace ? delta : DirectionToWorld(delta)));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, bool inWorldSpace) {
    const glm::quat r = FromEuler(eulerDegrees);
    // Multiplying on the left turns about the world's axes, on the right about the object's own.
    if (inWorldSpace)
        SetRotation(r * Rotation());
    else
        SetLocalRotation(localRotation_ * r);
}

void Transform::LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
    const glm::vec3 dir = worldPoint - Position();
    // A direction this short cannot be normalised reliably, so the rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    // The left-handed form maps +Z (forward here) onto the direction.
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

// Gives no copy; CloneTransform is the function that makes one.
std::unique_ptr<Component> Transform::Clone() const { return nullptr; }

// Z is applied first, then X, then Y. ToEuler undoes exactly this order, so the two must change
// together.
glm::quat Transform::FromEuler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    return glm::normalize(glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                          glm::angleAxis(r.z, glm::vec3(0, 0, 1)));
}

glm::vec3 Transform::ToEuler(const glm::quat& qIn) {
    // Decomposes R = Ry * Rx * Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row].
    const float m12 = m[2][1];  // row 1, col 2
    // This element is -sin(x) in that product. The clamp keeps a rounding error past 1 from making
    // asin return NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // Near 90 degrees of pitch (from about 89.2) cos(x) nears 0, and Y and Z turn about the same
    // axis. Z is then set to 0 and Y takes the whole turn: 90, 30, 10 comes back as 90, 20, 0.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace engine
