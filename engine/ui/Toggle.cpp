/*
 * Switches a check mark on and off and lets a group keep its other toggles off. Clicks and submits
 * pass through Flip, which applies the user's restrictions, then SetIsOn, which changes the state,
 * updates the mark, informs the group and finally notifies listeners.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

Toggle::Toggle(const Toggle& other) : Selectable(other), checkMark(other.checkMark), valueChanged(other.valueChanged), isOn_(other.isOn_), group_(other.group_) {}
Toggle::~Toggle() = default;

void Toggle::OnEnabled() {
    Selectable::OnEnabled();
    // A copied toggle has the group reference but is not in the group's list until this call; Join
    // ignores a toggle already listed.
    if (ToggleGroup* g = group_.Get()) g->Join(*this);
    ShowCheck();
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.Get()) old->Leave(*this);
    group_ = group;
    if (group) {
        group->Join(*this);
        if (isOn_) group->TurnedOn(*this);
    }
}

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == isOn_) return;
    isOn_ = on;
    ShowCheck();
    if (on)
        if (ToggleGroup* g = group_.Get()) g->TurnedOn(*this);
    if (notify) valueChanged.Invoke(on);
}

void Toggle::Flip() {
    if (!IsInteractable()) return;
    // Only user input is held back here; SetIsOn(false) from code can still leave a group with
    // none on.
    if (isOn_ && group_ && !group_->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

void Toggle::ShowCheck() {
    if (UiGraphic* g = checkMark.Get()) g->SetEnabled(isOn_);
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (const auto& t : toggles_)
        if (t && t->isOn()) return t.Get();
    return nullptr;
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : toggles_)
        if (t) out.push_back(t.Get());
    return out;
}

void ToggleGroup::Join(Toggle& t) {
    if (std::find(toggles_.begin(), toggles_.end(), Ref<Toggle>(t)) == toggles_.end()) toggles_.emplace_back(t);
}
void ToggleGroup::Leave(Toggle& t) {
    std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.Get() == &t; });
}
void ToggleGroup::TurnedOn(Toggle& on) {
    // Toggles() returns a separate list, so listeners may change the membership during the loop.
    for (Toggle* t : Toggles())
        if (t != &on) t->SetIsOn(false);
}

}  // namespace engine::ui
