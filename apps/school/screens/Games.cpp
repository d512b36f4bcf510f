// The games' own screens in the app: each game builds its canvas from the content folder and
// gets a way back home.

#include <cstdlib>
#include <filesystem>

#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/screens/AppScreens.h"
#include "engine/core/Log.h"
#include "minigames/MemoryCardsScreen.h"

namespace school {

std::filesystem::path ContentFolder() {
    if (const char* chosen = std::getenv("SCHOOL_CONTENT"); chosen && *chosen) return chosen;
    return SCHOOL_CONTENT_DIR;
}

namespace {

void BackButton(engine::ui::ScreenRect& root, ScreenContext& screen) {
    engine::ui::ScreenRect& back = Look::Box(root, "back", {0, 1}, {220, 84}, {140, -62});
    Look::Button(back, "Back", Palette::Sun).clicked.Add([&screen] { screen.Go("BACK"); });
}

}  // namespace

void RegisterGameScreens() {
    ScreenRegistry::Register("memory", [](ScreenContext& screen) {
        Tovak::Quadrel::MemoryCardsScreenSettings settings;
        settings.contentFolder = ContentFolder();
        settings.parent = &screen.root().transform();
        settings.background = Palette::Background;
        auto built = Tovak::Quadrel::MemoryCardsScreen::Build(settings);
        if (!built) {
            engine::Log::Error(built.error());
            Look::Backdrop(screen.root());
            Look::Text(screen.root(), "The memory cards could not be loaded.", TextSizes::Heading);
            BackButton(screen.root(), screen);
            return;
        }
        BackButton(screen.root(), screen);
    });
}

}  // namespace school
