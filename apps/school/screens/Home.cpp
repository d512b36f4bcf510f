// Home: who plays, and a big tile for each thing to do. A tile's event leads the flow to
// that screen; "Change student" goes back to the picker.
#include <string>

#include "apps/school/AvatarPictures.h"
#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"

namespace school {

namespace {

using engine::graphics::Color;
using engine::ui::ScreenRect;

// One row of the table below. `name` becomes the name of the tile's box, and `event` is the text
// its button sends to the flow, so it has to match what the flow listens for.
struct Tile {
    const char* name;
    const char* caption;
    const char* event;
    Color colour;
};
// The order matters twice: a row's index places its tile and picks its drawing in Picture, whose
// case numbers must follow if rows move.
constexpr Tile kTiles[] = {
    {"wordsearch", "Word search", "WORD SEARCH", Palette::Teal},
    {"memory", "Memory cards", "MEMORY", Palette::Coral},
    {"tracing", "Letter tracing", "TRACING", Palette::Plum},
    {"leaderboard", "Leaderboard", "LEADERBOARD", Palette::Sun},
    {"lessons", "Lessons", "LESSONS", Palette::Sky},
    {"school", "The school", "SCHOOL", Palette::Leaf},
};
// Taken from the table, so an added row also recentres the landscape row.
constexpr int kTileCount = static_cast<int>(sizeof(kTiles) / sizeof(kTiles[0]));

// Puts a coloured panel around the parent's centre. Mind the order: `at` comes before `size` here,
// while Look::Box takes the size first. The hit target is off so that a press on the picture
// reaches the tile's button.
engine::ui::Image& Shape(ScreenRect& parent, const char* name, glm::vec2 at, glm::vec2 size, Color c,
                         bool round = true) {
    ScreenRect& r = Look::Box(parent, name, {0.5f, 0.5f}, size, at);
    auto& im = Look::Panel(r, c, round);
    im.SetHitTarget(false);
    return im;
}

// Each tile's picture, drawn from panels and letters in the tile's own colours.
void Picture(ScreenRect& area, int tile, Color colour) {
    const Color white = Color::White();
    const Color dark = Color::Lerp(colour, Color::Black(), 0.35f);
    switch (tile) {
        // Cells go in first, then the mark, then the letters, so the see-through mark tints the
        // cells and not the letters. At y 44 it covers the top row, "CAT": three cells span 128,
        // the mark 140.
        case 0: {  // a grid of letters with one word marked
            const char* letters = "CATOWLSUN";
            // Columns run left to right and rows downwards while y grows upwards: cell 0 lands at
            // (-44, 44), cell 4 at (0, 0), cell 8 at (44, -44).
            auto cellAt = [](int i) {
                return glm::vec2{static_cast<float>(i % 3 - 1) * 44.0f, static_cast<float>(1 - i / 3) * 44.0f};
            };
            for (int i = 0; i < 9; ++i) Shape(area, "cell", cellAt(i), {40, 40}, white, false);
            Shape(area, "mark", {0, 44}, {140, 44}, Color(1, 0.8f, 0.1f, 0.55f));
            for (int i = 0; i < 9; ++i) {
                ScreenRect& letter = Look::Box(area, "letter", {0.5f, 0.5f}, {40, 40}, cellAt(i));
                Look::Text(letter, std::string(1, letters[i]), 28, dark).shrinkTo = 0;  // one letter: it fits
            }
            break;
        }
        case 1: {  // two cards, one turned
            Shape(area, "card back", {-40, 0}, {70, 100}, dark);
            // Shape returns the image and not its rectangle, so each card's sign gets a box of its
            // own with the card's size and place.
            Look::Text(Look::Box(area, "mark", {0.5f, 0.5f}, {70, 100}, {-40, 0}), "?", 56, white);
            Shape(area, "card face", {40, 0}, {70, 100}, white);
            Look::Text(Look::Box(area, "letter", {0.5f, 0.5f}, {70, 100}, {40, 0}), "A", 56, colour);
            break;
        }
        case 2: {  // a big letter with its dotted path
            ScreenRect& letter = Look::Box(area, "letter", {0.5f, 0.5f}, {140, 130});
            Look::Text(letter, "Aa", 96, white);
            for (int i = 0; i < 6; ++i) Shape(area, "dot", {-60.0f + 24.0f * static_cast<float>(i), -62}, {12, 12}, white);
            break;
        }
        // The three blocks share a base at y -57, for example -22 - 70 / 2 for the second. A block
        // made taller must have its centre raised by half the difference.
        case 3: {  // a podium
            Shape(area, "second", {-48, -22}, {44, 70}, white, false);
            Shape(area, "first", {0, -6}, {44, 102}, white, false);
            Shape(area, "third", {48, -34}, {44, 46}, white, false);
            ScreenRect& one = Look::Box(area, "one", {0.5f, 0.5f}, {44, 44}, {0, 18});
            Look::Text(one, "1", 34, dark);
            Shape(area, "star", {0, 70}, {30, 30}, Color(1, 0.9f, 0.3f));
            break;
        }
        // House and door both stand on y -55, the top edge of the grass. The flag starts at x 2,
        // the pole's right edge, and both end at y 87.
        case 5: {  // the school: a house with a door, windows and a flag, on the grass
            Shape(area, "grass", {0, -62}, {170, 14}, dark, false);
            Shape(area, "house", {0, -10}, {130, 90}, white, false);
            Shape(area, "roof", {0, 44}, {150, 20}, dark, false);
            Shape(area, "door", {0, -33}, {30, 44}, colour);
            Shape(area, "window left", {-40, -2}, {24, 24}, colour, false);
            Shape(area, "window right", {40, -2}, {24, 24}, colour, false);
            Shape(area, "pole", {0, 70}, {4, 34}, dark, false);
            Shape(area, "flag", {14, 80}, {24, 14}, Color(1, 0.9f, 0.3f), false);
            break;
        }
        // Lessons, index 4, is drawn here, and so is a tile added without a case of its own.
        default: {  // a screen with a play sign
            Shape(area, "screen", {0, 6}, {150, 100}, white);
            ScreenRect& play = Look::Box(area, "play", {0.5f, 0.5f}, {56, 56}, {6, 6});
            auto& sign = play.sceneObject().Add<engine::ui::Image>();
            sign.sprite = Look::PlaySign();
            sign.SetColor(colour);
            sign.SetHitTarget(false);
            Shape(area, "stand", {0, -58}, {60, 12}, white);
            break;
        }
    }
}

}  // namespace

void RegisterHomeScreen() {
    ScreenRegistry::Register("home", [](ScreenContext& screen) {
        // Done before the name and the avatar are read, as SaveGameResult does before it reads the
        // session.
        Session::ChooseFirstStudent();
        const Session& s = screen.session();
        ScreenRect& root = screen.root();
        Look::Backdrop(root);

        // Who plays: the avatar and a greeting, with the way back to the picker.
        ScreenRect& bar = Look::Element(root, "top bar", {0, 1}, {1, 1}, {24, -140}, {-24, -20});
        Look::Panel(bar, Palette::Card);
        // The disc shares the avatar's centre and is 16 units wider, which leaves a rim of 8
        // around it.
        ScreenRect& ring = Look::Box(bar, "avatar back", {0, 0.5f}, {108, 108}, {70, 0});
        auto& disc = ring.sceneObject().Add<engine::ui::Image>();
        disc.sprite = Look::Circle();
        disc.SetColor(Palette::Sun);
        disc.SetHitTarget(false);
        ScreenRect& icon = Look::Box(bar, "avatar", {0, 0.5f}, {92, 92}, {70, 0});
        AvatarIcon::Make(icon).SetCode(s.avatarCode);
        const std::string hello = s.studentName.empty() ? "Hello!" : "Hi, " + s.studentName + "!";
        // Keeps clear of its neighbours: the disc ends at 124 from the left, and the button begins
        // 295 from the right edge.
        Look::Text(Look::Element(bar, "hello", {0, 0}, {1, 1}, {140, 0}, {-320, 0}), hello, TextSizes::Heading,
                   Palette::Ink, engine::ui::Label::Anchor::Left);
        ScreenRect& change = Look::Box(bar, "change student", {1, 0.5f}, {270, 76}, {-160, 0});
        Look::Button(change, "Change student", Palette::SoftInk).clicked.Add([&screen] { screen.Go("STUDENTS"); });

        Look::Text(Look::Element(root, "question", {0, 1}, {1, 1}, {40, -230}, {-40, -160}), "What shall we do?",
                   TextSizes::Title);
        // Landscape, the tiles stand in one row; upright, two to a row under the question, bigger.
        const bool upright = screen.portrait();
        for (int i = 0; i < kTileCount; ++i) {
            const Tile& t = kTiles[i];
            // Centres the row: with six tiles x runs from -510 to 510, and a step of 204 leaves 12
            // between tiles 192 wide.
            const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(kTileCount - 1)) * 204.0f;
            // Upright, even indexes go left and odd ones right, with rows centred 420, 745 and
            // 1070 below the top edge. The first row's top, at 270, clears the question, which
            // ends at 230.
            ScreenRect& tile = upright ? Look::Box(root, t.name, {0.5f, 1},  {320, 300},
                                                   {i % 2 == 0 ? -170.0f : 170.0f,
                                                    -420.0f - 325.0f * static_cast<float>(i / 2)})
                                       : Look::Box(root, t.name, {0.5f, 0.5f}, {192, 300}, {x, -100});
            auto& button = Look::Button(tile, "", t.colour);
            // The picture has the upper 70 percent of the tile and the caption the rest. In
            // landscape that leaves 172 by 200 units, just enough for the widest shape, the
            // school's grass at 170; the shapes do not scale with the tile.
            ScreenRect& art = Look::Element(tile, "picture", {0, 0.3f}, {1, 1}, {10, 0}, {-10, -10});
            Picture(art, i, t.colour);
            ScreenRect& caption = Look::Element(tile, "name", {0, 0}, {1, 0.3f}, {10, 10}, {-10, 0});
            Look::Text(caption, t.caption, TextSizes::Body, Look::TextOn(t.colour));
            // The event is copied into the handler, but the screen is held by reference and so
            // must outlive the button.
            button.clicked.Add([&screen, event = std::string(t.event)] { screen.Go(event); });
        }
    });
}

}  // namespace school
