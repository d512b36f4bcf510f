/*
 * Clears the stroke's points on the first frame, supplies a red material if none is set, and
 * recolours it from a list on request.
 */
#include "minigames/LineRendererAttributes.h"

#include <memory>

#include "engine/camera/LineDrawing.h"
#include "engine/core/Random.h"

void LineRendererAttributes::OnFirstFrame() {
    points.clear();
    if (!material) {
        material = std::make_shared<engine::camera::Material>("Sprites/Default", engine::graphics::Color{1, 0, 0, 1});
        // A material assigned beforehand is not handed to the line here.
        if (auto* line = Find<engine::camera::LineDrawing>()) line->material = material;
    }
}

void LineRendererAttributes::SetRandomColor() {
    if (colors.empty() || !material) return;
    material->SetColor(colors[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(colors.size())))]);
}
