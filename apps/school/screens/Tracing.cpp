// Letter tracing in the app: the menu of letters ("tracing-menu") and the stage where the
// chosen letter is traced ("tracing"). The game's two scenes are built beside each screen's
// root, and its own changes of scene become the flow's events: a chosen letter is "TRACE",
// the stage's way to the menu is "BACK". A letter traced posts the student's score and saves
// their progress.

#include <string>

#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/screens/AppScreens.h"
#include "apps/school/screens/GameResults.h"
#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "minigames/LetterTracingScenes.h"
#include "minigames/WritingHandler.h"

namespace school {

namespace {

constexpr int32_t kPointsPerLetter = 10;

using engine::ui::ScreenRect;

// The game asks for its scene changes while it handles input; the flow hears of them once
// the frame's input is handled. When the back key has already taken the flow on in the same
// frame, the screen is gone and so is what it asked.
class LaterEvent : public engine::Component {
public:
    ScreenContext* screen = nullptr;
    std::string pending;

protected:
    void OnLateFrame() override {
        if (pending.empty() || !screen) return;
        const std::string event = std::move(pending);
        pending.clear();
        screen->Go(event);
    }
};

// The stage under a root object of its own, which goes when the screen goes.
LaterEvent& Stage(ScreenContext& screen, const char* name, bool writing,
                  std::function<std::string(const std::string& scene)> eventFor) {
    engine::Ref<engine::SceneObject> stage = engine::SceneObject::Create(name);
    screen.Keep(*stage);
    auto& later = screen.root().sceneObject().Add<LaterEvent>();
    later.screen = &screen;
    LetterTracingScenes::Host host;
    host.parent = stage.Get();
    engine::Ref<LaterEvent> to(&later);
    host.open = [to, eventFor = std::move(eventFor)](const std::string& scene) {
        if (!to) return;
        if (std::string event = eventFor(scene); !event.empty()) to->pending = std::move(event);
    };
    if (writing) LetterTracingScenes::BuildWriting(ContentFolder(), host);
    else LetterTracingScenes::BuildMenu(ContentFolder(), host);
    return later;
}

engine::ui::Label& Title(ScreenContext& screen, const std::string& text) {
    // Upright, beside the narrower back button, it takes the rest of the width.
    ScreenRect& root = screen.root();
    return Look::Text(screen.portrait() ? Look::Element(root, "title", {0, 1}, {1, 1}, {210, -118}, {-20, -8})
                                        : Look::Element(root, "title", {0, 1}, {1, 1}, {260, -118}, {-260, -8}),
                      text, TextSizes::Title, Palette::Plum);
}

// The letter's own name, from its object on the stage ("Letter a").
std::string LetterName(const WritingHandler& handler) {
    const int32_t index = WritingHandler::currentLetterIndex;
    if (index < 0 || index >= static_cast<int32_t>(handler.letters.size()) || !handler.letters[size_t(index)]) return {};
    const std::string& name = handler.letters[size_t(index)]->name();
    const auto space = name.rfind(' ');
    return space == std::string::npos ? name : name.substr(space + 1);
}

// The words over the stage follow the letter on show, and once it is traced a panel cheers and
// offers the next letter.
class TracingWords : public engine::Component {
public:
    engine::Ref<engine::ui::Label> title, hint, cheer;
    engine::Ref<engine::SceneObject> done;

protected:
    void OnLateFrame() override {
        WritingHandler* handler = Handler();
        if (!handler) return;
        const std::string letter = LetterName(*handler);
        Show(title, letter.empty() ? "Trace the letter" : "Trace the letter " + letter);
        Show(hint, handler->letterDone ? "" : "Draw along the letter from dot to dot.");
        Show(cheer, "Well done! You traced " + letter + ".");
        if (done && done->IsSwitchedOn() != handler->letterDone) done->Activate(handler->letterDone);
    }

private:
    static WritingHandler* Handler() {
        engine::SceneObject* letters = engine::SceneObject::FindNamed("Letters");
        return letters ? letters->Find<WritingHandler>() : nullptr;
    }
    static void Show(const engine::Ref<engine::ui::Label>& label, const std::string& text) {
        if (label && label->text() != text) label->SetText(text);
    }
};

// The hint sits in the band under the white sheet the letter is traced on, clear of its edge,
// wherever the stage's camera puts the sheet on this screen (the stage fits its width to the
// screen's). Inside the sheet there is no room: tall letters reach from its top to its bottom.
class HintUnderSheet : public engine::Component {
public:
    engine::Ref<engine::ui::ScreenRect> hint;

protected:
    void OnLateFrame() override {
        engine::SceneObject* sheet = engine::SceneObject::FindNamed("Sheet");
        engine::SceneObject* eye = engine::SceneObject::FindNamed("Stage Camera");
        auto* camera = eye ? eye->Find<engine::camera::Camera>() : nullptr;
        auto* root = Find<ScreenRect>();
        if (!hint || !sheet || !camera || !root) return;
        const engine::ui::PixelRect box = root->screenRect();
        if (box.size.x <= 0 || box.size.y <= 0) return;
        const glm::vec2 units = root->size() / box.size;  // reference units in a pixel
        // The sheet is 8 × 7.5 units about its position; its soft edge takes a little more.
        const glm::vec3 at = sheet->transform().Position();
        const glm::vec2 edge = glm::vec2(camera->ScreenFromWorld(at + glm::vec3(0, -3.75f - 0.12f, 0)));
        const float top = (edge.y - box.min.y) * units.y;
        const float bottom = std::max(4.0f, top - 110.0f);
        hint->SetAnchors({0, 0}, {1, 0});
        hint->SetCorners({40, bottom}, {-40, top});
    }
};

WritingHandler* StageHandler() {
    engine::SceneObject* letters = engine::SceneObject::FindNamed("Letters");
    return letters ? letters->Find<WritingHandler>() : nullptr;
}

void RegisterMenu() {
    ScreenRegistry::Register("tracing-menu", [](ScreenContext& screen) {
        ScreenRect& root = screen.root();
        Stage(screen, "letter tracing menu", false, [](const std::string& scene) {
            return scene == "AlphabetWriting" ? std::string("TRACE") : std::string();
        });
        Title(screen, "Letter tracing");
        Look::Text(Look::Element(root, "pick", {0, 0}, {1, 0}, {40, 40}, {-40, 130}), "Pick a letter to trace.",
                   TextSizes::Heading, Palette::SoftInk);
        BackButton(root, screen);
    });
}

void RegisterStage() {
    ScreenRegistry::Register("tracing", [](ScreenContext& screen) {
        ScreenRect& root = screen.root();
        Stage(screen, "letter tracing stage", true, [](const std::string& scene) {
            return scene == "AlphabetMenu" ? std::string("BACK") : std::string();
        });
        auto& words = root.sceneObject().Add<TracingWords>();
        words.title = engine::Ref<engine::ui::Label>(Title(screen, "Trace the letter"));
        ScreenRect& hint = Look::Element(root, "hint", {0, 0}, {1, 0}, {200, 24}, {-200, 100});
        words.hint = engine::Ref<engine::ui::Label>(Look::Text(hint, "", TextSizes::Body, Palette::SoftInk));
        root.sceneObject().Add<HintUnderSheet>().hint = engine::Ref<ScreenRect>(hint);

        // Once the letter is traced: a cheer, the next letter, or the menu.
        ScreenRect& shade = Look::Element(root, "done", {0, 0}, {1, 1});
        Look::Panel(shade, Palette::Shade, false).SetHitTarget(false);
        ScreenRect& panel = Look::Box(shade, "panel", {0.5f, 0.5f}, {700, 320}, {0, -20});
        Look::Panel(panel, Palette::Background);
        words.cheer = engine::Ref<engine::ui::Label>(Look::Text(
            Look::Element(panel, "cheer", {0, 1}, {1, 1}, {30, -150}, {-30, -30}), "", TextSizes::Heading, Palette::Teal));
        ScreenRect& next = Look::Box(panel, "next", {0.5f, 0}, {280, 84}, {-160, 80});
        Look::Button(next, "Next letter", Palette::Teal).clicked.Add([] {
            if (WritingHandler* handler = StageHandler()) handler->LoadNextLetter();
        });
        ScreenRect& menu = Look::Box(panel, "menu", {0.5f, 0}, {280, 84}, {160, 80});
        Look::Button(menu, "All letters", Palette::Plum).clicked.Add([&screen] { screen.Go("BACK"); });
        shade.sceneObject().Activate(false);
        words.done = &shade.sceneObject();
        BackButton(root, screen);

        WhenFinished(
            root.sceneObject(), [] { return StageHandler() && StageHandler()->letterDone; },
            [] { SaveGameResult(kLetterTracingGame, kPointsPerLetter); });
    });
}

}  // namespace

void RegisterTracingScreens() {
    RegisterMenu();
    RegisterStage();
}

}  // namespace school
