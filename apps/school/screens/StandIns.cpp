// Stand-ins that keep the flow whole until the screens of the other parts of the product are
// registered: a simple sign-in, and a page for each game that leads back home.
#include <string>

#include "accounts/Kelm_CoroutineCaller.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Login.h"
#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
#include "engine/data/Numbers.h"
#include "engine/ui/TextInput.h"

namespace school {

namespace {

using engine::graphics::Color;
using engine::ui::ScreenRect;

engine::ui::TextInput& Field(ScreenRect& panel, const char* name, const char* caption, float top, bool secret) {
    Look::Text(Look::Element(panel, std::string(name) + " caption", {0, 1}, {0, 1}, {60, top - 60}, {300, top}), caption,
               TextSizes::Body,
               Palette::Ink, engine::ui::Label::Anchor::Left);
    ScreenRect& box = Look::Element(panel, name, {0, 1}, {1, 1}, {300, top - 66}, {-60, top + 4});
    Look::Panel(box, Color(0.94f, 0.95f, 0.96f));
    auto& input = box.sceneObject().Add<engine::ui::TextInput>();
    if (secret) input.SetContentType(engine::ui::TextInput::ContentType::Password);
    auto& shown = Look::Text(Look::Element(box, "text", {0, 0}, {1, 1}, {16, 0}, {-16, 0}), "", TextSizes::Body,
                             Palette::Ink, engine::ui::Label::Anchor::Left);
    input.textLabel = engine::Ref<engine::ui::Label>(shown);
    return input;
}

class SignIn : public engine::Component {
public:
    ScreenContext* screen = nullptr;
    engine::ui::TextInput* user = nullptr;
    engine::ui::TextInput* password = nullptr;
    engine::ui::Label* message = nullptr;
    bool waiting = false;

    void Submit() {
        if (waiting) return;
        if (user->text().empty() || password->text().empty()) {
            message->SetText("Type your user name and password.");
            return;
        }
        waiting = true;
        message->SetColor(Palette::SoftInk);
        message->SetText("Signing in...");
        engine::Ref<SignIn> self(*this);
        Kelm_CoroutineCaller::Run(
            [u = user->text(), p = password->text()](Kelm_ResultCallback done) {
                return Kelm_Login::TryToLogin(u, p, std::move(done), std::nullopt);
            },
            [self](const std::string& reply) {
                if (!self) return;
                self->waiting = false;
                const auto id = engine::data::ParseInt32(reply);
                if (Kelm_ErrorHandling::IsAnError(reply) || !id || *id <= 0) {
                    self->message->SetColor(Palette::Error);
                    self->message->SetText("That did not work: check the name and the password.");
                    return;
                }
                if (auto* v = self->screen->variables()) v->SetInt("accountId", *id);
                self->screen->Go("SIGNED IN");
            });
    }
};

void RegisterSignIn() {
    ScreenRegistry::Register("login", [](ScreenContext& screen) {
        ScreenRect& root = screen.root();
        Look::Backdrop(root);
        Look::Text(Look::Element(root, "title", {0, 1}, {1, 1}, {40, -140}, {-40, -40}), "Welcome to School!",
                   TextSizes::Title, Palette::Teal);
        ScreenRect& panel = Look::Box(root, "panel", {0.5f, 0.5f}, {760, 400}, {0, -40});
        Look::Panel(panel, Palette::Card);
        auto& c = root.sceneObject().Add<SignIn>();
        c.screen = &screen;
        c.user = &Field(panel, "user name", "User name", -40, false);
        c.password = &Field(panel, "password", "Password", -130, true);
        c.message = &Look::Text(Look::Element(panel, "message", {0, 0}, {1, 0}, {40, 110}, {-40, 160}), "",
                                TextSizes::Small, Palette::Error);
        ScreenRect& go = Look::Box(panel, "sign in", {0.5f, 0}, {300, 80}, {-170, 60});
        Look::Button(go, "Sign in", Palette::Teal).clicked.Add([&c] { c.Submit(); });
        ScreenRect& demo = Look::Box(panel, "demo", {0.5f, 0}, {300, 80}, {170, 60});
        Look::Button(demo, "Try the demo family", Palette::Coral, TextSizes::Small).clicked.Add([&screen] {
            screen.Go("DEMO");
        });
        c.password->editEnded.Add([&c](const std::string&) { c.Submit(); });
    });
}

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
        if (screen.name() == "tracing-menu") {
            ScreenRect& trace = Look::Box(root, "trace", {0.5f, 0}, {280, 84}, {0, 230});
            Look::Button(trace, "Trace A", Palette::Teal).clicked.Add([&screen] { screen.Go("TRACE"); });
        }
    });
}

}  // namespace

void RegisterStandInScreens() {
    if (!ScreenRegistry::Has("login")) RegisterSignIn();
    RegisterGameStandIn("wordsearch", "Word search", Palette::Teal);
    RegisterGameStandIn("memory", "Memory cards", Palette::Coral);
    RegisterGameStandIn("tracing-menu", "Letter tracing", Palette::Plum);
    RegisterGameStandIn("tracing", "Trace the letter", Palette::Plum);
    RegisterGameStandIn("leaderboard", "Leaderboard", Palette::Sun);
    RegisterGameStandIn("lessons", "Lessons", Palette::Sky);
}

void RegisterAppScreens() {
    RegisterStudentScreen();
    RegisterHomeScreen();
    RegisterGameScreens();
    RegisterLeaderboardAndLessonsScreens();
    RegisterStandInScreens();
}

}  // namespace school
