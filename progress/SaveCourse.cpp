/*
 * Joins the bound texts into one string and uploads it for the account; the action ends in the
 * reply callback, or at once when the account id is empty.
 */
#include "progress/SaveCourse.h"

#include "engine/core/Log.h"
#include "progress/LeaderboardController.h"

namespace pellowen::Action {

SaveCourse::SaveCourse() {
    Bind("accountId", accountId);
    Bind("stringVar", stringVar);
}

void SaveCourse::Reset() {
    accountId = engine::fsm::Text::None();
    stringVar.clear();
}

void SaveCourse::OnEnter() {
    if (accountId.Value().empty()) return Finish();
    std::string course;
    for (size_t i = 0; i < stringVar.size(); ++i) {
        // The separator goes before each text but the first: "a" and "b" give "a|^|b", a single
        // text stands alone, and an empty list uploads an empty course.
        if (i > 0) course += "|^|";
        course += stringVar[i].Value();
    }
    engine::Log::Info("Do save course.");
    StartRoutine(LeaderboardController::UpadteCourse(accountId.Value(), std::move(course),
                                                     [this](std::optional<std::string>) {
                                                         engine::Log::Info("Finish save course.");
                                                         Finish();
                                                         return true;
                                                     }));
}

}  // namespace pellowen::Action
