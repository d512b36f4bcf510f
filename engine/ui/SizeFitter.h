#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// Sizes its own element to its content (a label's text, a layout group's children).
class SizeFitter : public Component {
public:
    enum class Fit { Unconstrained, MinSize, IdealSize };
    Fit horizontal = Fit::Unconstrained;
    Fit vertical = Fit::IdealSize;
    void Changed();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine::ui
