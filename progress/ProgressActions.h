#pragma once

namespace pellowen::Action {

// Registers the course, progress and score actions by name so graph files can use them
// (SetupLeaderboard, AddScoreAction, GetStudentScoreAction, GetLeaderboardScoreAction,
// SetLeaderboardListAction, ListSelectByIndexAction, RestoreCourse, SaveCourse, SaveProgress,
// RestoreProgress). Safe to call more than once.
void RegisterProgressActions();

}  // namespace pellowen::Action
