// The games' own screens in the app: each game builds its canvas from the content folder and
// gets a way back home; a finished game saves the student's result.

#include <cstdlib>
#include <filesystem>

#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
#include "apps/school/screens/GameResults.h"
#include "engine/core/Log.h"
#include "engine/fsm/ActionRegistry.h"
#include "engine/fsm/GraphFile.h"
#include "engine/fsm/VariablesFile.h"
#include "engine/fsm/StateMachine.h"
#include "minigames/MemoryCardsScreen.h"
#include "minigames/MemoryGameScript.h"
#include "minigames/StationRounds.h"
#include "progress/ProgressActions.h"

namespace school {

// An empty SCHOOL_CONTENT counts as unset. The variable is read on each call, not remembered.
std::filesystem::path ContentFolder() {
    if (const char* chosen = std::getenv("SCHOOL_CONTENT"); chosen && *chosen) return chosen;
    return SCHOOL_CONTENT_DIR;
}

namespace {

constexpr const char* kResultName = "game result";

// Counts a finished game into the progress read from the student's file: the points grow by
// the score and the game's count in `games` by one. The file's other figures (the lessons'
// progress total, badges, certificates) are the lessons' and stay as they were.
class CountFinishedGame : public engine::fsm::Action {
public:
    engine::fsm::Int score, points, game;
    engine::fsm::ArrayVar games;

    // Ties the members to the names a graph file uses for them, so changing a string here breaks
    // the graphs that mention it.
    CountFinishedGame() {
        Bind("score", score);
        Bind("points", points);
        Bind("game", game);
        Bind("games", games);
    }
    void Reset() override {
        score = points = game = engine::fsm::Int::None();
        games = engine::fsm::ArrayVar::None();
    }
    void OnEnter() override {
        // Added in 64 bits and capped, so a large total cannot wrap round: 2147483000 points plus
        // 1000 become 2147483647. A negative score counts as 0 and takes no points away.
        const int64_t sum = int64_t{points.Value()} + std::max(score.Value(), 0);
        points.Set(static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
        engine::fsm::ArrayValue counts = games.Value();
        // Anything but a float array is replaced by an empty one. The array then grows to reach
        // the game's index: letter tracing (2) on an empty array gives 0, 0, 1.
        if (counts.type != engine::fsm::ElementType::Float) counts = {engine::fsm::ElementType::Float, {}};
        const auto at = static_cast<size_t>(std::max(game.Value(), 0));
        if (counts.values.size() <= at) counts.values.resize(at + 1, 0.0f);
        // Entries of another type become 0, since std::get<float> would throw on them.
        for (auto& value : counts.values)
            if (!std::holds_alternative<float>(value)) value = 0.0f;
        counts.values[at] = std::get<float>(counts.values[at]) + 1;
        games.Set(std::move(counts));
        Finish();
    }
};

// Goes with its result once the flow is through.
class EndWhenSaved : public engine::Component {
protected:
    // Checked after each frame: the runner removes itself once its flow stands in "Saved", or when
    // it has no machine at all.
    void OnLateFrame() override {
        auto* machine = Find<engine::fsm::StateMachine>();
        if (!machine || machine->ActiveStateName() == "Saved") engine::Destroy(sceneObject());
    }
};

// Fires on the change from false to true, not on the state: done giving false, true, true, false,
// true calls finished twice. Since was_ starts false, a done that is true at the first check fires
// at once.
class FinishWatch : public engine::Component {
public:
    std::function<bool()> done;
    std::function<void()> finished;

protected:
    void OnLateFrame() override {
        const bool now = done && done();
        if (now && !was_ && finished) finished();
        was_ = now;
    }

private:
    bool was_ = false;
};

// The memory game deals its cards in rows as long as its round asks (up to six cards wide);
// where the screen is narrower than that row, upright, the cards shrink to fit its width, and
// where an upright screen has room to spare they grow into it (up to a bound), so a small
// round is not a handful of stamps on an empty page.
class FitCardsToWidth : public engine::Component {
public:
    engine::Ref<engine::SceneObject> game;

protected:
    void OnLateFrame() override {
        auto* script = game ? game->FindBelow<Tovak::Quadrel::MemoryGameScript>() : nullptr;
        auto* root = Find<engine::ui::ScreenRect>();
        if (!script || !script->cardsParent || !root || script->cardCol <= 0) return;
        const float row = static_cast<float>(script->cardCol) *
                          (Tovak::Quadrel::MemoryCardsScreen::kCardSize + std::max(script->wGap, 0.0f));
        const glm::vec2 room = root->size();
        float fit = std::min(1.0f, (room.x - 40.0f) / row);
        if (room.y > room.x && script->cardRow > 0) {
            constexpr float kMostGrowth = 1.8f, kTitleBand = 260.0f;
            const float column = static_cast<float>(script->cardRow) *
                                 (Tovak::Quadrel::MemoryCardsScreen::kCardSize + std::max(script->hGap, 0.0f));
            fit = std::min({kMostGrowth, (room.x - 40.0f) / row, (room.y - kTitleBand) / column});
        }
        if (script->cardsParent->scale() != glm::vec2(fit)) script->cardsParent->SetScale(glm::vec2(fit));
    }
};

void RegisterMemoryScreen() {
    ScreenRegistry::Register("memory", [](ScreenContext& screen) {
        Tovak::Quadrel::MemoryCardsScreenSettings settings;
        settings.contentFolder = ContentFolder();
        settings.parent = &screen.root().transform();
        settings.background = Palette::Background;
        // Upright, the level's banner is a band a child sees at once, not a thin line at the top.
        if (screen.portrait()) settings.bannerHeight = 200;
        auto built = Tovak::Quadrel::MemoryCardsScreen::Build(settings);
        if (!built) {
            engine::Log::Error(built.error());
            Look::Backdrop(screen.root());
            Look::Text(screen.root(), "The memory cards could not be loaded.", TextSizes::Heading);
            BackButton(screen.root(), screen);
            return;
        }
        // The game tells its own state machine of the win; the score is the game's.
        engine::Ref<engine::SceneObject> game = *built;
        screen.root().sceneObject().Add<FitCardsToWidth>().game = game;
        WhenFinished(
            **built,
            [game] {
                auto* machine = game ? game->Find<engine::fsm::StateMachine>() : nullptr;
                return machine && machine->ActiveStateName() == "Won";
            },
            [game] {
                if (auto* script = game ? game->FindBelow<Tovak::Quadrel::MemoryGameScript>() : nullptr)
                    SaveGameResult(kMemoryCardsGame, script->score);
            });
        BackButton(screen.root(), screen);
    });
}

}  // namespace

void BackButton(engine::ui::ScreenRect& root, ScreenContext& screen) {
    // Upright, narrower, so that the screen's title beside it keeps its room.
    const bool upright = screen.portrait();
    engine::ui::ScreenRect& back = upright ? Look::Box(root, "back", {0, 1}, {170, 84}, {115, -62})
                                           : Look::Box(root, "back", {0, 1}, {220, 84}, {140, -62});
    Look::Button(back, "Back", Palette::Sun).clicked.Add([&screen] { screen.Go("BACK"); });
}

void WhenFinished(engine::SceneObject& owner, std::function<bool()> done, std::function<void()> finished) {
    auto& watch = owner.Add<FinishWatch>();
    watch.done = std::move(done);
    watch.finished = std::move(finished);
}

void SaveGameResult(const Game& game, int32_t score) {
    Session::ChooseFirstStudent();
    const Session& s = Session::Current();
    if (s.accountId <= 0 || s.studentSlot <= 0) {
        engine::Log::Info(std::string(game.leaderboard) + ": nobody plays, so the result is not saved");
        return;
    }
    auto graph = engine::fsm::GraphFile::Load(ContentFolder() / "flows" / "game_results.json");
    if (!graph) {
        engine::Log::Error("the game's result cannot be saved: " + graph.error());
        return;
    }
    const std::string slot = std::to_string(s.studentSlot);
    const std::string file = "Student" + slot + ".dat";
    // The student's first finished game on this device starts from the service's copy of their
    // progress (they may have played elsewhere), or from nothing when the service has none.
    std::error_code ignored;
    if (auto path = engine::fsm::VariablesFile::InDataFolder(file); !path || !std::filesystem::exists(*path, ignored))
        graph->start = "Recover progress";
    engine::Ref<engine::SceneObject> runner = engine::SceneObject::Create(kResultName);
    auto& machine = runner->Add<engine::fsm::StateMachine>();
    if (auto used = machine.Use(*graph); !used) {
        engine::Log::Error("the game's result cannot be saved: " + used.error());
        engine::Destroy(*runner);
        return;
    }
    auto& v = machine.Variables();
    v.SetText("leaderboard", game.leaderboard);
    v.SetInt("game", game.index);
    v.SetInt("score", score);
    v.SetText("accountId", std::to_string(s.accountId));
    v.SetText("student", slot);
    v.SetText("studentName", s.studentName);
    v.SetText("avatar", s.avatarCode);
    v.SetText("country", Session::Field("country"));
    v.SetText("email", Session::Field("email"));
    v.SetText("progressFile", file);
    runner->Add<EndWhenSaved>();
}

void SaveStationRound(const std::string& leaderboard, int32_t score) {
    for (const Game& game : {kArcheryGame, kBasketBallGame, kWordSearchWallGame})
        if (leaderboard == game.leaderboard) return SaveGameResult(game, score);
    engine::Log::Warning("a round on the board \"" + leaderboard + "\" belongs to no game: it is not saved");
}

engine::SceneObject* RunningGameResult() { return engine::SceneObject::FindNamed(kResultName); }

void RegisterGameScreens() {
    pellowen::Action::RegisterProgressActions();
    ENGINE_FSM_ACTION(school::CountFinishedGame);
    static const engine::HandlerId rounds = Tovak::Quadrel::StationRounds::OnRoundFinished.Add(SaveStationRound);
    (void)rounds;
    RegisterMemoryScreen();
    RegisterWordSearchScreen();
    RegisterTracingScreens();
}

}  // namespace school
