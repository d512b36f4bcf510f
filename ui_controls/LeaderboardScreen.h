#pragma once
// The leaderboard screen: a heading and a list box of the entries of one leaderboard page,
// laid out from screens/leaderboard.json in the content folder and filled by the flow that
// file names (fetch the page, fill the list, select the signed-in student and scroll to them).
// The flow's actions must be registered before the screen is built.
//
// As a scene of its own (a canvas that scales against the description's reference size):
//
//   LeaderboardScreen::Register(contentFolder, options);
//   engine::Scenes::Load(LeaderboardScreen::kScene);
//
// Or inside an app's screen, filling one of its elements:
//
//   options.parent = &screen.root();
//   auto built = LeaderboardScreen::Build(contentFolder, options);
//   screen.Keep(*built.flow);   // the flow is a root object of its own

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Color.h"

namespace engine::ui {
class ScreenRect;
}
class ListBoxControl;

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
        // Where the screen goes: none makes it a canvas of its own; an element (an app's
        // screen root) has the screen fill it, in that element's units.
        engine::ui::ScreenRect* parent = nullptr;
        std::optional<engine::graphics::Color> background;  // none: the description's
        std::optional<std::string> title;                    // over the rows; none: the description's
        std::string description = "leaderboard.json";        // under the content's screens/
    };

    struct Built {
        engine::Ref<engine::SceneObject> root;  // the screen's own element
        engine::Ref<engine::SceneObject> flow;  // the flow that fills it; null when its graph failed
        engine::Ref<ListBoxControl> list;
    };

    // Registers the scene builder; a missing or damaged description is logged and the
    // screen falls back to its built-in look.
    static void Register(const std::filesystem::path& contentFolder, Options options);
    // Builds the screen now, under `options.parent` or as a new canvas; the same fallbacks.
    static Built Build(const std::filesystem::path& contentFolder, const Options& options);

    // Names of the screen's parts, for code that looks for them.
    static constexpr const char* kListObject = "Leaderboard List";
    static constexpr const char* kFlowObject = "Leaderboard Flow";
    // The flow's state once the list is filled and scrolled (whether the page came or not).
    static constexpr const char* kShownState = "Shown";
};
