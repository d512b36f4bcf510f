#pragma once

#include "engine/physics2d/Area2D.h"

namespace engine::physics2d {

// A rectangle centred on the object (plus the offset), `size` in the object's units.
class BoxArea2D : public Area2D {
public:
    const glm::vec2& size() const { return size_; }
    void SetSize(const glm::vec2& size);

protected:
    void MakeShapes(const glm::vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const override;

private:
    glm::vec2 size_{1, 1};
};

}  // namespace engine::physics2d
