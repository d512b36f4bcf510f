#pragma once
// Draws a line through a list of points (world space, or the object's own space when
// `localPoints`), with a width and a colour ramp along it and a material.

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/ColorRamp.h"
#include "engine/camera/Material.h"
#include "engine/core/Component.h"

namespace engine::camera {

class LineDrawing : public Component {
public:
    float widthAtStart = 0.1f;
    float widthAtEnd = 0.1f;
    ColorRamp colors{graphics::Color::White(), graphics::Color::White()};
    MaterialPtr material;
    bool localPoints = false;
    // A disc of the line's width at every point, so a thick line bends without notches and
    // ends rounded (letters drawn as strokes want this; a thin guide line does not).
    bool roundJoints = false;
    int32_t order = 0;
    // Drawn with the 3D world through every camera, hidden behind surfaces in front of it,
    // as a ribbon turned to the camera; off, it is drawn flat over the 2D stage.
    bool depthTested = false;

    std::size_t PointCount() const { return points_.size(); }
    // Growing adds points at the origin; shrinking drops the last ones.
    void SetPointCount(std::size_t count) { points_.resize(count, glm::vec3(0)); }
    // Outside the current count nothing changes and false is returned.
    bool SetPoint(std::size_t index, const glm::vec3& point) {
        if (index >= points_.size()) return false;
        points_[index] = point;
        return true;
    }
    glm::vec3 PointAt(std::size_t index) const { return index < points_.size() ? points_[index] : glm::vec3(0); }
    void SetAllPoints(std::vector<glm::vec3> points) { points_ = std::move(points); }
    const std::vector<glm::vec3>& Points() const { return points_; }

    // One colour all along.
    void SetColor(const graphics::Color& color) { colors = ColorRamp(color, color); }
    graphics::Color color() const { return colors.ColorAt(0); }
    float WidthAt(float t) const { return widthAtStart + (widthAtEnd - widthAtStart) * std::clamp(t, 0.0f, 1.0f); }

private:
    std::vector<glm::vec3> points_;
};

}  // namespace engine::camera
