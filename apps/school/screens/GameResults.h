#pragma once
// What the games' screens share: where their content is, the way back, and what happens when
// a game is finished: the student's score goes to the game's leaderboard and the student's
// progress (points, games finished) is written to the student's progress file and uploaded,
// all through the product's own score, course and progress actions (content/flows/game_results.json).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/ScreenRect.h"

namespace school {

class ScreenContext;

std::filesystem::path ContentFolder();

// The games, each with its leaderboard and its place in the progress file's count of games.
struct Game {
    const char* leaderboard;
    int32_t index;
};
inline constexpr Game kWordSearchGame{"word-search", 0};
inline constexpr Game kMemoryCardsGame{"memory-cards", 1};
inline constexpr Game kLetterTracingGame{"letter-tracing", 2};
// The 3D school's stations. The word-search wall is the same game as the puzzle on a screen and
// shares its board and count; archery and basketball count past the three older games, which a
// file written before them (three counts) takes in: the count grows when one is first played.
inline constexpr Game kArcheryGame{"archery", 3};
inline constexpr Game kBasketBallGame{"basketball", 4};
inline constexpr Game kWordSearchWallGame = kWordSearchGame;

// Posts `score` for the student who plays now and saves their progress. Runs beside the screens
// until the service has answered, so that leaving the game at once loses nothing; a student
// nobody chose (or nobody signed in) saves nothing.
void SaveGameResult(const Game& game, int32_t score);
// A round finished at one of the school's stations (minigames/StationRounds) is saved like the
// games on screens: the board it names is the game; a board of no game saves nothing.
void SaveStationRound(const std::string& leaderboard, int32_t score);
// The object that carries it while it runs (tests wait for it to go); null when none runs.
engine::SceneObject* RunningGameResult();

// Calls `finished` once each time `done` turns true, checked after every frame while `owner`
// lives.
void WhenFinished(engine::SceneObject& owner, std::function<bool()> done, std::function<void()> finished);

// A "Back" button at the top-left corner that sends BACK to the flow.
void BackButton(engine::ui::ScreenRect& root, ScreenContext& screen);

}  // namespace school
