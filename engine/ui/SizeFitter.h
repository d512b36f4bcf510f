#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// Sizes its own element to its content (a label's text, a layout group's children).
class SizeFitter : public Component {
public:
    enum class Fit { Unconstrained, MinSize, PreferredSize };
    Fit horizontal = Fit::Unconstrained;
    Fit vertical = Fit::PreferredSize;
    void Changed();

protected:
    void OnEnabled() override { Changed(); }
    void OnDisabled() override { Changed(); }
};

}  // namespace engine::ui
