#pragma once
// On the stroke-line template: the points recorded for the line, the colours it may take and
// its material (shared by every line made from the template).

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/Material.h"
#include "engine/core/Component.h"
#include "engine/graphics/Color.h"

class LineRendererAttributes : public engine::Component {
public:
    int32_t numberOfPoints = 0;
    std::vector<glm::vec3> points;
    engine::camera::MaterialPtr material;
    std::vector<engine::graphics::Color> colors;

    // The material takes one of the colours, drawn uniformly.
    void SetRandomColor();

protected:
    void OnFirstFrame() override;
};
