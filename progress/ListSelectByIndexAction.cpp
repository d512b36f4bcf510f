#include "progress/ListSelectByIndexAction.h"

#include "engine/core/Log.h"
#include "engine/data/Numbers.h"
#include "engine/ui/ScrollView.h"
#include "ui_controls/ListBoxControl.h"

namespace pellowen::Action {

ListSelectByIndexAction::ListSelectByIndexAction() {
    Bind("listBox", listBox);
    Bind("position", position);
}

void ListSelectByIndexAction::Reset() {
    listBox = engine::fsm::SceneObjectVar::None();
    position = engine::fsm::Float::None();
}

void ListSelectByIndexAction::OnEnter() {
    engine::SceneObject* object = listBox.IsNone() ? nullptr : listBox.Value().Get();
    if (object) {
        auto* view = object->FindBelow<engine::ui::ScrollView>();
        if (view) view->SetVerticalPosition(position.Value());
        else engine::Log::Warning("ListSelectByIndexAction: no scroll view at or below " + object->name());
        // Rows added just before keep restoring the view they found for a few frames; the
        // position asked for here is the list's latest request, so it is where the list ends up.
        if (auto* list = object->Find<ListBoxControl>()) list->ScrollToPosition(position.Value());
        engine::Log::Info("position.Value: " + engine::data::FloatToText(position.Value()));
    }
    Finish();
}

}  // namespace pellowen::Action
