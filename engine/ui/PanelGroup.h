#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// A group of UI elements that fades together and can be kept from taking input: opacity
// multiplies into every graphic below, `usable` false disables the controls below,
// `blocksHits` false lets pointer ray casts pass through the graphics below.
class PanelGroup : public Component {
public:
    float opacity() const { return opacity_; }
    void SetOpacity(float value);  // clamped to 0..1
    bool usable() const { return usable_; }
    void SetUsable(bool value);
    bool blocksHits() const { return blocksHits_; }
    void SetBlocksHits(bool value);
    // Settings of groups further up are not applied below this one.
    bool standsAlone() const { return standsAlone_; }
    void SetStandsAlone(bool value);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void Changed();
    float opacity_ = 1.0f;
    bool usable_ = true;
    bool blocksHits_ = true;
    bool standsAlone_ = false;
};

}  // namespace engine::ui
