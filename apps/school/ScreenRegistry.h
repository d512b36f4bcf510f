#pragma once
// The app's screens by name. A screen is a factory that builds its UI under a root element
// that fills the window (a canvas that scales against 1280 × 720 reference units); the app's
// flow graph (content/flows/school.json) shows a screen when it enters a state whose
// ShowScreen action names it, and takes the screen down when the state is left.
//
// A screen of another part of the product plugs in with one call, before the app runs:
//
//   school::ScreenRegistry::Register("leaderboard", [](school::ScreenContext& screen) {
//       auto& title = school::Look::Text(screen.root(), "title", "Leaderboard", 56);
//       ...
//       back.clicked.AddHandler([&screen = screen] { screen.Go("BACK"); });
//   });
//
// Registering a name again replaces the factory (the app's placeholders give way this way).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/ScreenRect.h"

namespace school {

struct Session;

// What a screen's factory gets. It stays valid while the screen is shown.
class ScreenContext {
public:
    ScreenContext(std::string name, engine::ui::ScreenRect& root, engine::fsm::StateMachine* flow);

    const std::string& name() const { return name_; }
    // The screen's root element: fills the window, in reference units: 1280 × 720 at 100 % on
    // a landscape window, 720 × 1280 on a portrait one; the other side grows with the window.
    engine::ui::ScreenRect& root() const { return *root_; }
    // Whether the window is upright (taller than wide): the screen lays out for portrait.
    bool portrait() const;
    // The root's size in reference units.
    glm::vec2 size() const;
    engine::fsm::StateMachine* flow() const { return flow_.Get(); }
    // Sends an event to the app's flow ("BACK", "SIGNED IN", ...); the flow's graph decides
    // where it leads. Events the current state does not listen for are dropped.
    void Go(std::string_view event) const;
    // The flow's variables (accountId, serviceUrl, secret, ...); null when shown without a flow.
    engine::fsm::Variables* variables() const;
    // Who is signed in and which student plays.
    Session& session() const;
    // A root object the screen built beside its own root (a game that makes its own canvas):
    // it goes when the screen goes.
    void Keep(engine::SceneObject& object);
    const std::vector<engine::Ref<engine::SceneObject>>& kept() const { return kept_; }

private:
    std::string name_;
    engine::Ref<engine::SceneObject> rootObject_;
    engine::ui::ScreenRect* root_;
    engine::Ref<engine::fsm::StateMachine> flow_;
    std::vector<engine::Ref<engine::SceneObject>> kept_;
};

using ScreenFactory = std::function<void(ScreenContext&)>;

class ScreenRegistry {
public:
    static void Register(std::string name, ScreenFactory factory);
    static bool Has(std::string_view name);
    static std::vector<std::string> Names();

    // Takes down the screen that is shown and builds `name` in its place; false when no
    // screen has that name (the old one is gone either way).
    static bool Show(std::string_view name, engine::fsm::StateMachine* flow);
    // Takes down the screen that is shown, if it is `name` (or any, when empty).
    static void Hide(std::string_view name = {});
    // The screen shown now: its name (empty when none) and its root object.
    static const std::string& Shown();
    static engine::SceneObject* ShownRoot();
    // With a seed, the random source starts again from it (mixed with the screen's name) each
    // time a screen is built: a game's board is the same on every run, whatever came before.
    static void SeedScreens(std::optional<std::uint32_t> seed);
};

}  // namespace school
