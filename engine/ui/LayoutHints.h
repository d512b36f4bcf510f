#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// Sizes an element asks of the layout group that places it; a negative value asks nothing.
class LayoutHints : public Component {
public:
    float leastWidth = -1, leastHeight = -1;
    float idealWidth = -1, idealHeight = -1;
    float growWidth = -1, growHeight = -1;  // share of the room left over
    bool outsideLayout = false;                       // placed by its own anchors instead

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine::ui
