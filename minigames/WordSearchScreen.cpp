/*
 * Builds the word search display in code: root, hint list, replay button and then the board, which
 * is given references to the others. Build works out the tile size from the room the grid may
 * take, makes the tile template to that size, and fills in the board while it is switched off.
 * CellCentre goes the other way, from a cell of a running board to its place on the screen, which
 * is where WordSearchKeys puts its pointer. Register wraps Build as a scene that picks its own
 * words.
 */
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
#include "engine/ui/GridLayout.h"
#include "engine/ui/VerticalLayout.h"
#include "minigames/OwnedTemplates.h"
#include "minigames/WordSearchKeys.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::graphics::Color;
namespace ui = engine::ui;

// Used both to work out the tile size and as the board's own spacing, so that the grid comes out
// as large as was planned for.
constexpr float kSpacing = 1.1f;
constexpr float kBackgroundScale = 1.5f;  // the board scales its background so

// A UI element: a scene object whose transform is a screen rectangle.
Ref<SceneObject> Element(const std::string& name, SceneObject& parent) {
    return SceneObject::CreateWith<ui::ScreenRect>(name, &parent.transform());
}

// The object must already have a ScreenRect. Where both anchors are one point, the size is the
// full size, as for the replay button; where they lie apart, it is added to the span between them,
// so zero keeps exactly that span.
ui::ScreenRect& Rect(SceneObject& o, glm::vec2 anchorLow, glm::vec2 anchorHigh, glm::vec2 position, glm::vec2 size) {
    auto& r = *o.Find<ui::ScreenRect>();
    r.SetAnchors(anchorLow, anchorHigh);
    r.SetAnchorOffset(position);
    r.SetExtraSize(size);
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
void Picture(ui::Image& image, const WordSearchScreen::Settings& s, bool sliced = false) {
    image.sprite = s.tileSprite;
    // Without a picture or a border the image keeps its default kind. Tiles and key markers don't
    // ask for slices.
    if (sliced && s.tileSprite && s.buttonSlices != glm::vec4(0.0f)) {
        image.kind = ui::Image::Kind::Sliced;
        image.sliceBorder = s.buttonSlices;
    }
}

Ref<SceneObject> TileTemplate(float size, const WordSearchScreen::Settings& s) {
    Ref<SceneObject> t = SceneObject::CreateTemplateWith<ui::ScreenRect>("Tile");
    Rect(*t, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {size, size});
    auto& image = t->Add<ui::Image>();
    Picture(image, s);
    image.SetHitTarget(false);
    Ref<SceneObject> area = Element("TouchArea", *t);
    area->Find<ui::ScreenRect>()->Fill();
    // Quite clear, yet this is the image that takes the touches, as the tile's own picture is no
    // hit target.
    area->Add<ui::Image>().SetColor(Color::Clear());
    auto& letters = t->Add<Letters>();
    letters.uiBase = true;
    letters.touchArea = area;
    Text(*t, "Letter", size * s.letterSize);
    return t;
}

// A hint: the word, and a line through it as its first child.
Ref<SceneObject> HintTemplate(float size, Color ink) {
    Ref<SceneObject> h = SceneObject::CreateTemplateWith<ui::ScreenRect>("Hint");
    auto& hints = h->Add<ui::LayoutHints>();
    hints.idealHeight = size * 1.4f;
    Ref<SceneObject> strike = Element("Strike", *h);
    // The strike spans the middle 80% of the hint's width and is at least 3 units thick: text of
    // size 22 would give 2.75 and so gets 3, size 40 gets 5.
    Rect(*strike, {0.1f, 0.5f}, {0.9f, 0.5f}, {0, 0}, {0, std::max(3.0f, size / 8)});
    strike->Add<ui::Image>().SetColor({0.75f, 0.2f, 0.2f, 1});
    strike->Find<ui::Image>()->SetHitTarget(false);
    auto& label = h->Add<ui::Label>();
    label.SetFontSize(size);
    label.alignment = ui::Label::Anchor::Centre;
    label.SetColor(ink);
    label.SetHitTarget(false);
    h->Add<WordHint>();
    return h;
}

// Under an app's screen the grid stays where the screen puts it: the board places its
// background by a screen point once, which a later change of the window's size would leave
// behind; this anchors it to the board's own rectangle instead.
class AnchorGrid : public engine::Component {
public:
    glm::vec2 at{0.5f, 0.5f};

protected:
    void OnLateFrame() override {
        auto* board = Find<WordSearch>();
        // The background may not be made yet; the component then stays enabled and looks again
        // next frame.
        if (!board || !board->backgroundObject) return;
        if (auto* rect = board->backgroundObject->Find<ui::ScreenRect>()) {
            rect->SetAnchors(at, at);
            rect->SetAnchorOffset({0, 0});
        }
        SetEnabled(false);
    }
};

}  // namespace

WordSearch& WordSearchScreen::Build(const Settings& s) {
    // The board is handed the current UiEvents below, so one has to exist by then; one already
    // there is shared.
    if (!ui::UiEvents::Current()) SceneObject::Create("EventSystem")->Add<ui::UiEvents>();

    Ref<SceneObject> root = SceneObject::CreateWith<ui::ScreenRect>("WordSearchScreen", s.parent);
    if (s.parent) {
        root->Find<ui::ScreenRect>()->Fill();
    } else {
        auto& scaler = root->Add<ui::ScreenScaler>();
        scaler.mode = ui::ScreenScaler::Mode::FollowScreen;
        scaler.designSize = glm::vec2(s.screen);
        scaler.heightShare = 0.5f;
        root->Add<ui::Canvas>();
    }
    if (s.background) {
        Ref<SceneObject> back = Element("Background", *root);
        back->Find<ui::ScreenRect>()->Fill();
        auto& image = back->Add<ui::Image>();
        image.SetColor(*s.background);
        image.SetHitTarget(false);
    }

    // The grid takes the left two thirds of the screen, the hints the rest; under an app's
    // screen it leaves the top band to the screen's own title and buttons.
    const float band = s.parent ? 0.16f : 0.0f;
    const glm::vec2 area = s.portrait
                               ? glm::vec2{static_cast<float>(s.screen.x) * 0.96f, static_cast<float>(s.screen.y) * 0.5f}
                               : glm::vec2{static_cast<float>(s.screen.x) * 0.66f, static_cast<float>(s.screen.y) * (0.9f - band)};
    const float longest = static_cast<float>(std::max({s.cols, s.rows, 1}));
    // The longer side counts for both directions, so tiles stay square. With the default 800 × 600
    // and 10 × 10 cells the area is 528 × 540, and 528 / (10 × 1.1 × 1.5) gives tiles of 32. The
    // limits hold very large grids at 4 and small ones at 48, or 64 under a parent.
    const float tileSize = std::clamp(std::min(area.x, area.y) / (longest * kSpacing * kBackgroundScale), 4.0f,
                                      s.parent ? 64.0f : 48.0f);

    Ref<SceneObject> hints = Element("Hints", *root);
    if (s.portrait) Rect(*hints, {0.05f, 0.13f}, {0.95f, 0.3f}, {0, 0}, {0, 0});
    else Rect(*hints, {0.7f, s.parent ? 0.3f : 0.15f}, {0.97f, 0.95f - band}, {0, 0}, {0, 0});
    if (s.portrait) {
        // Under the grid the words take three columns.
        auto& grid = hints->Add<ui::GridLayout>();
        grid.lines = ui::GridLayout::Lines::Columns;
        grid.lineCount = 3;
        // The 0.9 is the width of the hints' rectangle, from 0.05 to 0.95, so three cells fill it:
        // a screen 600 wide gives cells of 180.
        grid.cellSize = {static_cast<float>(s.screen.x) * 0.9f / 3.0f, s.hintSize * 1.5f};
        grid.childAlignment = ui::ChildLayout::Align::Top;
    } else {
        auto& stack = hints->Add<ui::VerticalLayout>();
        stack.spacing = 4;
        stack.expandChildHeight = false;
        stack.childAlignment = ui::ChildLayout::Align::Top;
    }

    Ref<SceneObject> replay = Element("Replay", *root);
    const glm::vec2 replaySize = s.parent ? glm::vec2{280, 84} : glm::vec2{180, 50};
    const glm::vec2 replayAt = s.portrait ? glm::vec2{0.5f, 0.06f} : glm::vec2{0.835f, s.parent ? 0.12f : 0.06f};
    Rect(*replay, replayAt, replayAt, {0, 0}, replaySize);
    auto& replayImage = replay->Add<ui::Image>();
    Picture(replayImage, s, true);
    replayImage.SetColor(s.buttonColour);
    auto& button = replay->Add<ui::Button>();
    button.tinted = Ref<ui::UiGraphic>(&replayImage);
    // The button's states paint its picture: each is the button's colour, darker when pressed,
    // so that resting it shows that colour and not the tint's white.
    const auto shade = [&](float k, float alpha = 1.0f) {
        const Color c = s.buttonColour;
        return Color{c.r * k, c.g * k, c.b * k, c.a * alpha};
    };
    button.restTint = s.buttonColour;
    button.hoverTint = shade(0.92f);
    button.focusTint = shade(0.92f);
    button.pressTint = shade(0.75f);
    button.offTint = shade(0.75f, 0.5f);
    auto& replayText = Text(*replay, "Label", s.parent ? s.hintSize : 22);
    replayText.SetText("Play again");
    replayText.SetColor(Color::White());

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
    // With the default screen and no parent the board gets the point (280, 300); AnchorGrid takes
    // the same centre as plain fractions. Across, 0.35 is the middle of the part left of the
    // hints, which begin at 0.7. Half the band comes off to centre the grid in the height below
    // it.
    const glm::vec2 centre = s.portrait ? glm::vec2{0.5f, 0.6f} : glm::vec2{0.35f, 0.5f - band / 2};
    board.wordsPositions = {static_cast<float>(s.screen.x) * centre.x, static_cast<float>(s.screen.y) * centre.y, 0.0f};
    board.tile = TileTemplate(tileSize, s);
    Ref<SceneObject> hint = HintTemplate(s.hintSize, s.ink);
    board.hintPrefabs = Ref<WordHint>(hint->Find<WordHint>());
    // The board refers to the hint by its WordHint alone; the root's component lists both template
    // objects, so they are kept with the screen.
    root->Add<OwnedTemplates>().templates = {board.tile, hint};
    board.hintGroup = hints;
    board.replayButton = Ref<ui::Button>(&button);
    board.eventSystem = Ref<ui::UiEvents>(ui::UiEvents::Current());
    board.textColor = {0.1f, 0.1f, 0.25f, 1};
    board.defaultTint = {0.97f, 0.95f, 0.88f, 1};
    board.mouseoverTint = {1.0f, 0.85f, 0.4f, 1};
    board.identifiedTint = {0.55f, 0.85f, 0.55f, 1};
    if (s.parent) {
        board.textColor = s.ink;
        // A white tint leaves the tile picture's own colours as they are.
        board.defaultTint = Color::White();
        boardObject->Add<AnchorGrid>().at = centre;
    }
    if (s.keys) {
        auto& keys = boardObject->Add<WordSearchKeys>();
        keys.board = Ref<WordSearch>(&board);
        keys.cell = {s.cols / 2, s.rows / 2};
        const auto marker = [&](const char* name, Color colour) {
            Ref<SceneObject> o = Element(name, *boardObject);
            auto& image = o->Add<ui::Image>();
            Picture(image, s);
            image.SetColor(colour);
            image.SetHitTarget(false);
            // Stays hidden under the board until WordSearchKeys moves it to a tile and switches it
            // on.
            o->Activate(false);
            return o;
        };
        keys.cursor = marker("Cursor", {0.29f, 0.56f, 0.89f, 0.55f});
        keys.mark = marker("First Letter", {0.29f, 0.56f, 0.89f, 0.9f});
    }
    boardObject->Activate(true);
    return board;
}

void WordSearchScreen::Register() {
    engine::Scenes::Register(kScenePath, [](engine::Scene&) {
        Settings s;
        // The pool is looked up each time the scene opens, so it may be mounted after Register has
        // run.
        if (auto pool = engine::Resources::LoadText(kDefaultPool)) {
            s.usePool = true;
            s.pool = *pool;
            s.maxWords = 6;
        } else {
            s.words = {"cat", "dog", "owl", "fish", "frog", "duck"};
        }
        // No straight run has more cells than the longer side, so longer words could not be laid.
        s.maxLetters = std::max(s.cols, s.rows);
        Build(s);
    });
}

glm::vec2 WordSearchScreen::CellCentre(const WordSearch& board, int32_t x, int32_t y) {
    // Negative cells are turned away before the casts, which would make them huge. The origin is
    // the answer for a cell outside the grid, one with no tile, or one with no ScreenRect.
    if (x < 0 || y < 0 || static_cast<size_t>(x) >= board.spawnedTiles.size()) return {0, 0};
    const auto& column = board.spawnedTiles[static_cast<size_t>(x)];
    if (static_cast<size_t>(y) >= column.size() || !column[static_cast<size_t>(y)]) return {0, 0};
    const Letters& tile = *column[static_cast<size_t>(y)];
    const SceneObject& target = tile.touchArea ? *tile.touchArea : tile.sceneObject();
    if (auto* rect = target.Find<ui::ScreenRect>()) {
        // Layout is brought up to date first, so the centre is right even if something moved since
        // the last one.
        if (auto* canvas = rect->canvas()) canvas->LayoutNow();
        return rect->screenRect().centre();
    }
    return {0, 0};
}
