#include "minigames/WordSearchScreen.h"

#include <algorithm>

#include "engine/core/Resources.h"
#include "engine/core/Scenes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScreenScaler.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/VerticalLayout.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::graphics::Color;
namespace ui = engine::ui;

constexpr float kSpacing = 1.1f;
constexpr float kBackgroundScale = 1.5f;  // the board scales its background so

// A UI element: a scene object whose transform is a screen rectangle.
Ref<SceneObject> Element(const std::string& name, SceneObject& parent) {
    return SceneObject::CreateWith<ui::ScreenRect>(name, &parent.transform());
}

ui::ScreenRect& Rect(SceneObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 position, glm::vec2 size) {
    auto& r = *o.Find<ui::ScreenRect>();
    r.SetAnchors(anchorMin, anchorMax);
    r.SetAnchoredPosition(position);
    r.SetSizeDelta(size);
    return r;
}

ui::Label& Text(SceneObject& parent, const std::string& name, float fontSize) {
    Ref<SceneObject> o = Element(name, parent);
    o->Find<ui::ScreenRect>()->Fill();
    auto& label = o->Add<ui::Label>();
    label.SetFontSize(fontSize);
    label.alignment = ui::Label::Anchor::Centre;
    label.SetHitTarget(false);
    return label;
}

// A tile: its image (tinted, not hit), a touch area over it (the hit target, scaled by the
// board's sensitivity) and its letter.
Ref<SceneObject> TileTemplate(float size) {
    Ref<SceneObject> t = SceneObject::CreateTemplateWith<ui::ScreenRect>("Tile");
    Rect(*t, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {size, size});
    t->Add<ui::Image>().SetHitTarget(false);
    Ref<SceneObject> area = Element("TouchArea", *t);
    area->Find<ui::ScreenRect>()->Fill();
    area->Add<ui::Image>().SetColor(Color::Clear());
    auto& letters = t->Add<Letters>();
    letters.uiBase = true;
    letters.touchArea = area;
    Text(*t, "Letter", size * 0.6f);
    return t;
}

// A hint: the word, and a line through it as its first child.
Ref<SceneObject> HintTemplate() {
    Ref<SceneObject> h = SceneObject::CreateTemplateWith<ui::ScreenRect>("Hint");
    auto& hints = h->Add<ui::LayoutHints>();
    hints.preferredHeight = 30;
    Ref<SceneObject> strike = Element("Strike", *h);
    Rect(*strike, {0.1f, 0.5f}, {0.9f, 0.5f}, {0, 0}, {0, 3});
    strike->Add<ui::Image>().SetColor({0.75f, 0.2f, 0.2f, 1});
    strike->Find<ui::Image>()->SetHitTarget(false);
    auto& label = h->Add<ui::Label>();
    label.SetFontSize(22);
    label.alignment = ui::Label::Anchor::Centre;
    label.SetColor({0.15f, 0.15f, 0.3f, 1});
    label.SetHitTarget(false);
    h->Add<WordHint>();
    return h;
}

}  // namespace

WordSearch& WordSearchScreen::Build(const Settings& s) {
    if (!ui::UiEvents::Current()) SceneObject::Create("EventSystem")->Add<ui::UiEvents>();

    Ref<SceneObject> root = SceneObject::CreateWith<ui::ScreenRect>("WordSearchScreen");
    auto& scaler = root->Add<ui::ScreenScaler>();
    scaler.mode = ui::ScreenScaler::Mode::WithScreenSize;
    scaler.referenceResolution = glm::vec2(s.screen);
    scaler.matchWidthOrHeight = 0.5f;
    root->Add<ui::Canvas>();

    // The grid takes the left two thirds of the screen, the hints the rest.
    const glm::vec2 area{static_cast<float>(s.screen.x) * 0.66f, static_cast<float>(s.screen.y) * 0.9f};
    const float longest = static_cast<float>(std::max({s.cols, s.rows, 1}));
    const float tileSize =
        std::clamp(std::min(area.x, area.y) / (longest * kSpacing * kBackgroundScale), 4.0f, 48.0f);

    Ref<SceneObject> hints = Element("Hints", *root);
    Rect(*hints, {0.7f, 0.15f}, {0.97f, 0.95f}, {0, 0}, {0, 0});
    auto& stack = hints->Add<ui::VerticalLayout>();
    stack.spacing = 4;
    stack.expandChildHeight = false;
    stack.childAlignment = ui::ChildLayout::Align::Top;

    Ref<SceneObject> replay = Element("Replay", *root);
    Rect(*replay, {0.835f, 0.06f}, {0.835f, 0.06f}, {0, 0}, {180, 50});
    replay->Add<ui::Image>().SetColor({0.3f, 0.65f, 0.35f, 1});
    auto& button = replay->Add<ui::Button>();
    button.targetGraphic = Ref<ui::UiGraphic>(replay->Find<ui::Image>());
    Text(*replay, "Label", 22).SetText("Play again");

    Ref<SceneObject> boardObject = Element("WordSearch", *root);
    boardObject->Activate(false);  // set up as a whole before it wakes
    boardObject->Find<ui::ScreenRect>()->Fill();
    auto& board = boardObject->Add<WordSearch>();
    board.uiBase = true;
    board.gridX = s.cols;
    board.gridY = s.rows;
    board.useWordpool = s.usePool;
    board.wordpool = s.pool;
    board.words = s.words;
    board.maxWordCount = s.maxWords;
    board.maxWordLetters = s.maxLetters;
    board.allowWordReverse = s.reverse;
    board.allowSwipeReverse = s.swipeReverse;
    board.sensitivity = 0.8f;
    board.spacing = kSpacing;
    board.tileScale = 1.0f;
    board.wordsPositions = {static_cast<float>(s.screen.x) * 0.35f, static_cast<float>(s.screen.y) * 0.5f, 0.0f};
    board.tile = TileTemplate(tileSize);
    board.hintPrefabs = Ref<WordHint>(HintTemplate()->Find<WordHint>());
    board.hintGroup = hints;
    board.replayButton = Ref<ui::Button>(&button);
    board.eventSystem = Ref<ui::UiEvents>(ui::UiEvents::Current());
    board.textColor = {0.1f, 0.1f, 0.25f, 1};
    board.defaultTint = {0.97f, 0.95f, 0.88f, 1};
    board.mouseoverTint = {1.0f, 0.85f, 0.4f, 1};
    board.identifiedTint = {0.55f, 0.85f, 0.55f, 1};
    boardObject->Activate(true);
    return board;
}

void WordSearchScreen::Register() {
    engine::Scenes::Register(kScenePath, [](engine::Scene&) {
        Settings s;
        if (auto pool = engine::Resources::LoadText(kDefaultPool)) {
            s.usePool = true;
            s.pool = *pool;
            s.maxWords = 6;
        } else {
            s.words = {"cat", "dog", "owl", "fish", "frog", "duck"};
        }
        s.maxLetters = std::max(s.cols, s.rows);
        Build(s);
    });
}

glm::vec2 WordSearchScreen::CellCentre(const WordSearch& board, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || static_cast<size_t>(x) >= board.spawnedTiles.size()) return {0, 0};
    const auto& column = board.spawnedTiles[static_cast<size_t>(x)];
    if (static_cast<size_t>(y) >= column.size() || !column[static_cast<size_t>(y)]) return {0, 0};
    const Letters& tile = *column[static_cast<size_t>(y)];
    const SceneObject& target = tile.touchArea ? *tile.touchArea : tile.sceneObject();
    if (auto* rect = target.Find<ui::ScreenRect>()) {
        if (auto* canvas = rect->canvas()) canvas->LayoutNow();
        return rect->screenRect().centre();
    }
    return {0, 0};
}
