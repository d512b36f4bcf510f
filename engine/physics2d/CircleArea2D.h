#pragma once

#include "engine/physics2d/Area2D.h"

namespace engine::physics2d {

// A circle about the object (plus the offset); the larger of the x and y scales sizes it.
class CircleArea2D : public Area2D {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    void MakeShapes(const glm::vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine::physics2d
