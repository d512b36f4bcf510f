// Stand-ins that keep the flow whole until the screens of the other parts of the product are
// registered: a page for each game that leads back home.
#include <string>

#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/screens/AppScreens.h"

namespace school {

namespace {

using engine::graphics::Color;
using engine::ui::ScreenRect;

// Registers a placeholder page under a screen name, unless that name is already taken, so a screen
// registered earlier wins. The builder runs later, when the page is opened, so it keeps its own
// string copy of the title instead of the caller's pointer.
void RegisterGameStandIn(const char* name, const char* title, Color colour) {
    if (ScreenRegistry::Has(name)) return;
    ScreenRegistry::Register(name, [title = std::string(title), colour](ScreenContext& screen) {
        ScreenRect& root = screen.root();
        Look::Backdrop(root);
        ScreenRect& band = Look::Element(root, "band", {0, 1}, {1, 1}, {0, -160}, {0, 0});
        Look::Panel(band, colour, false);
        Look::Text(Look::Element(band, "title", {0, 0}, {1, 1}), title, TextSizes::Title, Color::White());
        Look::Text(Look::Element(root, "soon", {0, 0.3f}, {1, 0.7f}), "This game is on its way.", TextSizes::Heading,
                   Palette::SoftInk);
        ScreenRect& back = Look::Box(root, "back", {0.5f, 0}, {280, 84}, {0, 120});
        Look::Button(back, "Back", colour).clicked.Add([&screen] { screen.Go("BACK"); });
        // One builder serves several names, so the extra button depends on the name the screen was
        // opened under. It sends TRACE, the event the full letter menu sends when a letter is
        // picked.
        if (screen.name() == "tracing-menu") {
            ScreenRect& trace = Look::Box(root, "trace", {0.5f, 0}, {280, 84}, {0, 230});
            Look::Button(trace, "Trace A", Palette::Teal).clicked.Add([&screen] { screen.Go("TRACE"); });
        }
    });
}

}  // namespace

void RegisterStandInScreens() {
    RegisterGameStandIn("wordsearch", "Word search", Palette::Teal);
    RegisterGameStandIn("memory", "Memory cards", Palette::Coral);
    RegisterGameStandIn("tracing-menu", "Letter tracing", Palette::Plum);
    RegisterGameStandIn("tracing", "Trace the letter", Palette::Plum);
    RegisterGameStandIn("leaderboard", "Leaderboard", Palette::Sun);
    RegisterGameStandIn("lessons", "Lessons", Palette::Sky);
}

void RegisterAppScreens() {
    RegisterLoginScreen();
    RegisterStudentScreen();
    RegisterHomeScreen();
    RegisterGameScreens();
    RegisterLeaderboardAndLessonsScreens();
    RegisterSchoolScreens();
    RegisterStandInScreens();
}

}  // namespace school
