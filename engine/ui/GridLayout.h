#pragma once

#include <glm/glm.hpp>

#include "engine/ui/ChildLayout.h"

namespace engine::ui {

// Children in cells of one size, row by row from the top-left corner.
class GridLayout : public ChildLayout {
public:
    enum class Lines { Fit, Columns, Rows };

    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 cellSpacing{0.0f, 0.0f};
    Lines lines = Lines::Fit;
    int lineCount = 2;  // at least 1
};

}  // namespace engine::ui
