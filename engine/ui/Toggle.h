/*
 * Declares a control whose click and submit handlers share one path, Flip, so pointer and keyboard
 * activation follow the same set rule.
 */
#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Control.h"
#include "engine/ui/ToggleSet.h"

namespace engine::ui {

// An on/off control; the check mark graphic shows while it is on.
class Toggle : public Control {
public:
    Toggle() = default;
    Toggle(const Toggle& other);
    ~Toggle() override;

    Ref<UiGraphic> checkMark;
    Event<bool> valueChanged;

    bool checked() const { return checked_; }
    // Setting the current value does nothing; notify false silences this toggle's own event, not
    // those of set members it switches off.
    void SetChecked(bool on, bool notify = true);
    ToggleSet* group() const { return group_.Get(); }
    void SetGroup(ToggleSet* group);

protected:
    void OnClicked(PointerEvent&) override { Flip(); }
    void OnSubmitted() override { Flip(); }
    void OnEnabled() override;

private:
    void Flip();
    void ShowCheck();
    bool checked_ = false;
    Ref<ToggleSet> group_;
};

}  // namespace engine::ui
