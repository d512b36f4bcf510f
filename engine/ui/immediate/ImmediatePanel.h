#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// A component that draws with the immediate-mode layer: override OnPanel and call the
// helpers of ImmediateUi.h (or Dear ImGui directly) there. It runs once per frame, in the
// layout phase, while the component is enabled and its object active.
class ImmediatePanel : public Component {
public:
    ImmediatePanel() = default;
    ImmediatePanel(const ImmediatePanel& other) : Component(other) {}
    ~ImmediatePanel() override;

protected:
    virtual void OnPanel() = 0;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class ImmediateUi;
};

}  // namespace engine::ui
