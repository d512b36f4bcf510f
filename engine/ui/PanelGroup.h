#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// A group of UI elements that fades together and can be kept from taking input: opacity
// multiplies into every graphic below, `interactable` false disables the controls below,
// `blocksHits` false lets pointer ray casts pass through the graphics below.
class PanelGroup : public Component {
public:
    float opacity() const { return opacity_; }
    void SetOpacity(float value);  // clamped to 0..1
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value);
    bool blocksHits() const { return blocksHits_; }
    void SetBlocksHits(bool value);
    // Settings of groups further up are not applied below this one.
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool value);

protected:
    void OnEnabled() override { Changed(); }
    void OnDisabled() override { Changed(); }

private:
    void Changed();
    float opacity_ = 1.0f;
    bool interactable_ = true;
    bool blocksHits_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine::ui
