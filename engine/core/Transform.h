#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace engine {

namespace detail {
struct SceneObjectAccess;
}

// Where a scene object is: local position, rotation and scale relative to its parent,
// and the place in the hierarchy (parent, ordered children). Axes: +X right, +Y up,
// +Z forward; Euler angles are degrees, applied Z, then X, then Y.
//
// World values are cached: a change marks the transform and everything below it stale
// (stopping at parts already stale), and the next read recomputes only the stale chain.
// A subtype (a UI element's screen rectangle) hears pose and hierarchy changes through
// OnPoseChanged, OnParentChanged and OnChildrenChanged; a scene object is made with one
// through SceneObject::CreateWith<T>. Other code that mirrors poses elsewhere (a physics
// body, a 2D area) watches the transforms it mirrors instead (see AddPoseWatcher).
class Transform : public Component {
public:
    Transform() = default;
    // Copies the local values; the copy has no place in a hierarchy yet.
    Transform(const Transform& other);

    // Hierarchy -------------------------------------------------------------------
    Transform* Parent() const;
    // With keepWorldPose the object keeps its world pose; otherwise it keeps its
    // local values under the new parent. Refuses (returns false) to make a cycle.
    bool SetParent(Transform* parent, bool keepWorldPose = true);
    Transform& Root();
    std::size_t ChildCount() const;
    Transform* Child(std::size_t index) const;
    std::size_t IndexInParent() const;
    void SetIndexInParent(std::size_t index);
    void MoveToFirst() { SetIndexInParent(0); }
    void MoveToLast();
    bool IsWithin(const Transform& ancestor) const;  // true for itself, like "within"
    // A direct child by name, or a path of names such as "a/b/c" (first match at each level).
    Transform* FindChild(std::string_view path) const;
    // Any descendant by name, depth first.
    Transform* FindDescendant(std::string_view name) const;
    void UnparentChildren();
    // Grows each time any object leaves its place in a hierarchy (a new parent, another scene,
    // destroyed): whatever was worked out from a chain of parents may read differently since.
    static uint64_t HierarchyMoves() { return hierarchyMoves_; }

    // Local values -----------------------------------------------------------------
    const glm::vec3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        OnLocalValuesSet();
    }
    const glm::quat& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q);
    const glm::vec3& LocalScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        OnLocalValuesSet();
    }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World values -----------------------------------------------------------------
    glm::vec3 Position() const { return glm::vec3(World().matrix[3]); }
    void SetPosition(const glm::vec3& p);
    glm::quat Rotation() const { return World().rotation; }
    void SetRotation(const glm::quat& q);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 WorldScale() const { return World().scale; }
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;

    const glm::mat4& LocalToWorld() const { return World().matrix; }
    glm::mat4 WorldToLocal() const;
    glm::vec3 PointToWorld(const glm::vec3& p) const;
    glm::vec3 PointToLocal(const glm::vec3& p) const;
    glm::vec3 DirectionToWorld(const glm::vec3& d) const;
    glm::vec3 DirectionToLocal(const glm::vec3& d) const;

    void Translate(const glm::vec3& delta, bool inWorldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees, bool inWorldSpace = false);
    void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Grows by one each time the world pose of this transform changes (its own values, an
    // ancestor's, or its parent), counted once per read: compare with a remembered value.
    uint64_t ChangeCount() const {
        World();
        return changeCount_;
    }

    // Pose watchers. A module that keeps a copy of some world poses (a physics world) registers
    // one watcher and watches the transforms it copies: the watcher hears a watched transform
    // whenever its world pose is about to read differently (its own values, an ancestor's or its
    // parent changed), once until the pose is next read, as OnPoseChanged. So it reads the pose
    // when it takes the change in (Watch reads it too) and hears the next one; nobody walks every
    // copied transform to find what moved. Registrations outlive Engine::Reset; there are
    // kPoseWatchers of them at most (AddPoseWatcher returns -1 past that).
    using PoseWatcher = void (*)(Transform&);
    static constexpr int kPoseWatchers = 8;
    static int AddPoseWatcher(PoseWatcher heard);
    void Watch(int watcher, bool on);
    bool IsWatchedBy(int watcher) const { return watcher >= 0 && watcher < kPoseWatchers && (watchers_ >> watcher & 1u); }

    // Transforms are copied with their scene object, never on their own.
    std::unique_ptr<Component> Clone() const override;
    // The copy of this transform for a copied scene object: the same type, local values.
    std::unique_ptr<Transform> CloneTransform() const;

    // Euler helpers shared with code that stores angles (degrees, Z then X then Y).
    static glm::quat FromEuler(const glm::vec3& degrees);
    static glm::vec3 ToEuler(const glm::quat& q);  // each angle in [0, 360)

protected:
    // The world pose of this transform is about to read differently: its own values, an
    // ancestor's or its parent changed. Called once until the pose is next read.
    virtual void OnPoseChanged() {}
    // This transform's own local position, rotation or scale was set. Unlike OnPoseChanged it
    // comes on every set, read or not, so a subtype that keeps the local values in step with
    // state of its own never misses one. The default passes it on as a pose change; an
    // override calls MarkPoseChanged itself (with tellSelf false when it heard enough).
    virtual void OnLocalValuesSet() { MarkPoseChanged(); }
    // Subtypes that keep more pose state than position, rotation and scale call this when it
    // changes, so that cached world values below them are recomputed. Everything below hears
    // OnPoseChanged; this transform too unless tellSelf is false.
    void MarkPoseChanged(bool tellSelf = true);

private:
    friend struct detail::SceneObjectAccess;
    struct WorldPose {
        glm::mat4 matrix{1.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    const WorldPose& World() const {
        if (stale_) [[unlikely]]
            Refresh();
        return world_;
    }
    void Refresh() const;
    void TellWatchers();

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable WorldPose world_;
    mutable uint64_t changeCount_ = 0;
    mutable bool stale_ = true;
    uint8_t watchers_ = 0;  // bit n: watcher n watches this transform (not copied)
    static inline uint64_t hierarchyMoves_ = 0;
    static inline PoseWatcher poseWatchers_[kPoseWatchers] = {};
};

}  // namespace engine
