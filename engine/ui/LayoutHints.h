#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// Sizes an element asks of the layout group that places it; a negative value asks nothing.
class LayoutHints : public Component {
public:
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;  // share of the room left over
    bool ignoreLayout = false;                       // placed by its own anchors instead

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine::ui
