/*
 * Switches toggles on and off and keeps a set to one checked toggle. A click or submit goes
 * through Flip to SetChecked, which tells the set, and the set switches its other members off
 * through SetChecked again.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/ui/ToggleSet.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

Toggle::Toggle(const Toggle& other) : Control(other), checkMark(other.checkMark), valueChanged(other.valueChanged), checked_(other.checked_), group_(other.group_) {}
Toggle::~Toggle() = default;

void Toggle::OnEnabled() {
    Control::OnEnabled();
    // Join ignores a toggle already listed, so enabling repeatedly adds no duplicates.
    if (ToggleSet* g = group_.Get()) g->Join(*this);
    ShowCheck();
}

void Toggle::SetGroup(ToggleSet* group) {
    if (ToggleSet* old = group_.Get()) old->Leave(*this);
    group_ = group;
    if (group) {
        group->Join(*this);
        // A toggle that arrives checked wins: the set's other toggles go off.
        if (checked_) group->TurnedOn(*this);
    }
}

void Toggle::SetChecked(bool on, bool notify) {
    // This early return, and telling the set only when turning on, keep the set's
    // SetChecked(false) calls from looping back.
    if (on == checked_) return;
    checked_ = on;
    ShowCheck();
    if (on)
        if (ToggleSet* g = group_.Get()) g->TurnedOn(*this);
    if (notify) valueChanged.Invoke(on);
}

void Toggle::Flip() {
    if (!IsUsable()) return;
    if (checked_ && group_ && !group_->allowNone) return;
    SetChecked(!checked_);
}

void Toggle::ShowCheck() {
    if (UiGraphic* g = checkMark.Get()) g->SetEnabled(checked_);
}

Toggle* ToggleSet::CheckedToggle() const {
    for (const auto& t : toggles_)
        if (t && t->checked()) return t.Get();
    return nullptr;
}

std::vector<Toggle*> ToggleSet::Toggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : toggles_)
        if (t) out.push_back(t.Get());
    return out;
}

void ToggleSet::Join(Toggle& t) {
    if (std::find(toggles_.begin(), toggles_.end(), Ref<Toggle>(t)) == toggles_.end()) toggles_.emplace_back(t);
}
void ToggleSet::Leave(Toggle& t) {
    // Also clears out references whose toggle is gone.
    std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.Get() == &t; });
}
void ToggleSet::TurnedOn(Toggle& on) {
    // Walks a copy of the list, since valueChanged listeners may join or leave toggles meanwhile.
    for (Toggle* t : Toggles())
        if (t != &on) t->SetChecked(false);
}

}  // namespace engine::ui
