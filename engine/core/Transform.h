#pragma once

#include <cstddef>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace engine {

// Where a scene object is: local position, rotation and scale relative to its parent,
// and the place in the hierarchy (parent, ordered children). Axes: +X right, +Y up,
// +Z forward; Euler angles are degrees, applied Z, then X, then Y.
class Transform final : public Component {
public:
    Transform() = default;
    Transform(const Transform& other) = default;

    // Hierarchy -------------------------------------------------------------------
    Transform* Parent() const;
    // With worldPositionStays the object keeps its world pose; otherwise it keeps its
    // local values under the new parent. Refuses (returns false) to make a cycle.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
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

    // Local values -----------------------------------------------------------------
    const glm::vec3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    const glm::quat& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q);
    const glm::vec3& LocalScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) { localScale_ = s; }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World values -----------------------------------------------------------------
    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 WorldScale() const;
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;

    glm::mat4 LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 PointToWorld(const glm::vec3& p) const;
    glm::vec3 PointToLocal(const glm::vec3& p) const;
    glm::vec3 DirectionToWorld(const glm::vec3& d) const;
    glm::vec3 DirectionToLocal(const glm::vec3& d) const;

    void Translate(const glm::vec3& delta, bool inWorldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees, bool inWorldSpace = false);
    void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    std::unique_ptr<Component> Clone() const override;

    // Euler helpers shared with code that stores angles (degrees, Z then X then Y).
    static glm::quat FromEuler(const glm::vec3& degrees);
    static glm::vec3 ToEuler(const glm::quat& q);  // each angle in [0, 360)

private:
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

}  // namespace engine
