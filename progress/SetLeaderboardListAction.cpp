/*
 * Copies a leaderboard page into a list box and into the `scores` array, in the same order, and
 * looks for the signed-in student on the way. OnEnter runs to its end in one call, with
 * PositionFor turning the row found into a scroll position.
 */
#include "progress/SetLeaderboardListAction.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/data/Numbers.h"
#include "progress/LeaderboardData.h"
#include "ui_controls/ListBoxControl.h"

namespace pellowen::Action {

SetLeaderboardListAction::SetLeaderboardListAction() {
    Bind("leaderboard", leaderboard);
    Bind("listBox", listBox);
    Bind("scores", scores);
    Bind("accountid", accountid);
    Bind("currentStudent", currentStudent);
    Bind("position", position);
}

void SetLeaderboardListAction::Reset() {
    leaderboard = engine::fsm::Object::None();
    listBox = engine::fsm::SceneObjectVar::None();
    scores = engine::fsm::ArrayVar::None();
    accountid = engine::fsm::Text::None();
    currentStudent = engine::fsm::Text::None();
    position = engine::fsm::Float::None();
}

// 1 is the top of the list and 0 the bottom. Row 3 of 10 gives 3 / 6 and so 0.5; row 8 gives 8 /
// 6, clamped to 1, and so 0. With fewer than 4 entries the divisor is negative, and the clamp
// yields 1.
float SetLeaderboardListAction::PositionFor(int row, int entries) {
    const float x = static_cast<float>(row) / static_cast<float>(entries - 4);
    return 1.0f - (std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f));
}

void SetLeaderboardListAction::OnEnter() {
    if (leaderboard.IsNone() || listBox.IsNone()) return Finish();
    engine::SceneObject* object = listBox.Value().Get();
    ListBoxControl* list = object ? object->Find<ListBoxControl>() : nullptr;
    const auto page = leaderboard.As<LeaderboardData>();
    if (!list || !page) {
        if (!list) engine::Log::Warning("SetLeaderboardListAction: the list box object carries no list box");
        position.Set(1.0f);
        return Finish();
    }

    // Zero-based row of the student, -1 while none is found; a later match replaces an earlier
    // one.
    int current = -1;
    engine::fsm::ArrayValue entries{engine::fsm::ElementType::Object, {}};
    int n = 1;
    for (const auto& entry : page->results) {
        // Null entries use up no number, so the shown numbers have no gaps and n - 1 stays the
        // count of rows added.
        if (!entry) continue;
        if (entry->username == accountid.Value() && entry->student == currentStudent.Value()) current = n - 1;
        list->AddItem(engine::data::ToText(n), entry->studentName, entry->avatar, engine::data::ToText(entry->score),
                      engine::data::ToText(entry->badge), entry->country);
        entries.values.emplace_back(std::shared_ptr<engine::DataObject>(entry));
        ++n;
    }
    scores.Set(std::move(entries));

    if (current < 0) {
        position.Set(1.0f);
    } else {
        position.Set(PositionFor(current, n - 1));
        list->SelectByIndex(current);
    }
    Finish();
}

}  // namespace pellowen::Action
