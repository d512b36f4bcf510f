/*
 * Declares a switch whose state, check mark and group membership are kept in step by its methods.
 */
#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ToggleGroup.h"

namespace engine::ui {

// An on/off control; the check mark graphic shows while it is on.
class Toggle : public Selectable {
public:
    Toggle() = default;
    Toggle(const Toggle& other);
    ~Toggle() override;

    Ref<UiGraphic> checkMark;
    Event<bool> valueChanged;

    bool isOn() const { return isOn_; }
    // With notify false this toggle's valueChanged stays silent, but toggles that its group turns
    // off as a result still raise theirs.
    void SetIsOn(bool on, bool notify = true);
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);

protected:
    void OnClicked(PointerEvent&) override { Flip(); }
    void OnSubmitted() override { Flip(); }
    void OnEnabled() override;

private:
    void Flip();
    void ShowCheck();
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

}  // namespace engine::ui
