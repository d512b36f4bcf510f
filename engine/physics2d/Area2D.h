#pragma once
// A shape on a scene object, in the object's x-y plane, that point, area and ray queries find
// and that reports overlaps with others of its scene. It follows its object: position, the
// turn about z and the x-y scale are taken from the transform whenever code changes it. An
// inactive object or a disabled collider takes no part.
//
// Overlaps: when a collider marked as a trigger overlaps another collider (either kind), both
// raise overlapBegan with the other one, and overlapEnded when they part. They are raised in
// the fixed steps, after the 2D world has moved.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

class b2Body;
class b2Shape;

namespace engine::physics2d {

namespace detail {
struct AreaAccess;
class World2D;
}

class Area2D : public Component {
public:
    Area2D() = default;
    Area2D(const Area2D& other);
    ~Area2D() override;

    bool isTrigger() const { return trigger_; }
    void SetTrigger(bool trigger);
    const glm::vec2& offset() const { return offset_; }
    void SetOffset(const glm::vec2& offset);

    // Whether the world point lies inside the shape where its object is now.
    bool Contains(const glm::vec2& worldPoint) const;
    // The world z of the object when last placed; queries order nearer (smaller z) first.
    float depth() const { return depth_; }

    Event<Area2D&> overlapBegan;
    Event<Area2D&> overlapEnded;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    // Shapes in the object's own space (scale applied), for the body to carry.
    virtual void MakeShapes(const glm::vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const = 0;
    // The shape's settings changed: rebuilt before the next step or query.
    void Reshape();

private:
    friend struct detail::AreaAccess;
    void Place(bool force);
    // With quietly, as the destructor does: the object's other components may be gone.
    void Release(bool quietly = false);

    b2Body* body_ = nullptr;
    detail::World2D* world_ = nullptr;
    glm::vec2 offset_{0, 0};
    glm::vec2 placedPosition_{0, 0};
    float placedAngle_ = 0;
    glm::vec2 placedScale_{1, 1};
    float depth_ = 0;
    std::uint64_t order_ = 0;
    bool trigger_ = false;
    bool reshape_ = true;
};

}  // namespace engine::physics2d
