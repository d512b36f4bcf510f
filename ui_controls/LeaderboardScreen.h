#pragma once
// The leaderboard screen: a heading and a list box of the entries of one leaderboard page,
// laid out from screens/leaderboard.json in the content folder and filled by the flow that
// file names (fetch the page, fill the list, select the signed-in student and scroll to them).
// The flow's actions must be registered before the screen is loaded.

#include <cstdint>
#include <filesystem>
#include <string>

class LeaderboardScreen {
public:
    static constexpr const char* kScene = "Screens/Leaderboard";

    struct Options {
        std::string serviceUrl;
        std::string secret;
        std::string leaderboard = "word-search";
        std::string accountId;       // the signed-in parent account
        std::string currentStudent = "1";
        int32_t start = 0;
        int32_t limit = 20;
    };

    // Registers the scene builder; a missing or damaged description is logged and the
    // screen falls back to its built-in look.
    static void Register(const std::filesystem::path& contentFolder, Options options);

    // Names of the screen's parts, for code that looks for them.
    static constexpr const char* kListObject = "Leaderboard List";
    static constexpr const char* kFlowObject = "Leaderboard Flow";
};
