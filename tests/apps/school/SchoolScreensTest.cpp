/*
 * Opens the app's screens, steps frames and judges them by the pixels read back, by the elements
 * found under their path names and by the session's fields. Opening a screen and stepping frames
 * come before a shot or a lookup, since input and layout take effect as frames run. Two
 * parameterised suites sweep screens and window sizes, one for visible ink and one for text that
 * leaves its rectangle. Further tests play through adding a student, turning the device and the
 * back key. The last fixture drives the screen registry directly, to pin down who owns what a
 * screen creates.
 */
#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "accounts/Kelm_AccountManagement.h"
#include "accounts/Kelm_CoroutineCaller.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "apps/school/Look.h"
#include "apps/school/SchoolApp.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "tests/apps/school/AppFixture.h"
#include "tests/support/Harness.h"

namespace school {
namespace {

using engine::graphics::Color;
using engine::graphics::Color32;

// Sum of the channel differences, from 0 to 765, with alpha left out: (250, 240, 230) against
// (252, 238, 231) gives 2 + 2 + 1 = 5.
int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class SchoolAppTest : public school::test::AppTest {
protected:
    // Uses EXPECT because a gtest ASSERT cannot return from a function that yields a value. A
    // failed read gives null, so callers assert on the result before they use it.
    std::shared_ptr<engine::graphics::Texture> Shot() {
        EXPECT_EQ(app->renderer().lastError(), std::nullopt);
        EXPECT_EQ(engine::render::Renderer::TakeGlError(), std::nullopt);
        auto p = app->renderer().ReadPixels();
        EXPECT_TRUE(p) << p.error();
        return p ? *p : nullptr;
    }

    // Pixels near the colour inside a rectangle of screen pixels (origin bottom-left).
    static int Near(const engine::graphics::Texture& t, const engine::ui::PixelRect& r, Color32 c, int tolerance = 40) {
        int n = 0;
        // The rectangle is cut to the picture and its upper bounds are exclusive. One that lies
        // wholly outside leaves an empty range and counts 0 instead of reading past the edge.
        const int x0 = std::max(0, static_cast<int>(r.min.x)), x1 = std::min(t.width(), static_cast<int>(r.max().x));
        const int y0 = std::max(0, static_cast<int>(r.min.y)), y1 = std::min(t.height(), static_cast<int>(r.max().y));
        // Rectangles count y from the bottom but GetPixel counts rows from the top, hence the
        // flip: in a picture 600 high, y = 0 reads row 599.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Distance(t.GetPixel(x, t.height() - 1 - y), c) < tolerance) ++n;
        return n;
    }

};

class EveryScreen : public SchoolAppTest, public ::testing::WithParamInterface<std::tuple<std::string, glm::ivec2>> {};

TEST_P(EveryScreen, DrawsItsPanelsAndText) {
    const auto& [screen, size] = GetParam();
    Open(screen, size);
    auto shot = Shot();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), size.x);
    // The backdrop in the corner, and something else than the backdrop on a good part of it.
    const Color32 cream = Palette::Background.ToColor32();
    // Row height - 3 is near the bottom edge, so this samples the lower left corner, where no
    // panel may reach.
    EXPECT_LT(Distance(shot->GetPixel(2, shot->height() - 3), cream), 6);
    const int backdrop = Near(*shot, {{0, 0}, glm::vec2(size)}, cream, 6);
    // At 1280x720 the limit is 829440 of 921600 pixels, so a screen that drew nothing but its
    // backdrop fails here.
    EXPECT_LT(backdrop, size.x * size.y * 9 / 10) << "the screen is all backdrop";
    // Every label that has text shows ink of its colour inside its rectangle.
    auto* root = ScreenRegistry::ShownRoot();
    ASSERT_NE(root, nullptr);
    int labels = 0;
    for (auto* label : root->FindAllBelow<engine::ui::Label>()) {
        // Labels without text have no ink to find, and a lone plus sign is left out too; neither
        // counts towards the minimum below.
        if (label->text().empty() || label->text() == "+") continue;
        ++labels;
        const auto& r = label->rect()->screenRect();
        EXPECT_GT(Near(*shot, r, label->drawColor().ToColor32()), 10)
            << "no ink of \"" << label->text() << "\" in its rectangle";
    }
    // Without this minimum a screen that built no labels would pass, as the loop would have
    // checked nothing.
    EXPECT_GE(labels, 3);
}

// Names and countries as families have them: a name with a hyphen, a long one, twenty
// characters, and a country of two words.
class LongNames : public SchoolAppTest, public ::testing::WithParamInterface<std::tuple<std::string, glm::ivec2>> {};

TEST_P(LongNames, KeepEveryLabelsInkInsideItsRectangle) {
    const auto& [screen, size] = GetParam();
    family = {{"studentName1", "Maximilian Alexander"},  // twenty characters
              {"studentName2", "Anna-Sophia"},
              {"studentName3", "Christopher"},
              {"country", "United Kingdom"},
              {"username", "the.family.with.a.long.name"}};
    Open(screen, size);
    // The board's rows, with the names, once the scores came.
    if (screen == "leaderboard") {
        // Both the object and its text may still be missing on early tries, so the lookup is
        // repeated each time and a null counts as not yet.
        ASSERT_TRUE(Until([] {
        auto* standing = engine::SceneObject::FindNamed("screen leaderboard/standing");
        auto* label = standing ? standing->Find<engine::ui::Label>() : nullptr;
        return label && !label->text().empty();
        }, 20));
    }
    StepFrames(3, kFrame);
    // Each label in a colour of its own, so that its ink can be told from its neighbours' after
    // one frame: full red, no blue and a green of its own. The edges of a glyph blend with what
    // is behind and leave that family; the fully covered middle keeps it.
    auto* root = ScreenRegistry::ShownRoot();
    ASSERT_NE(root, nullptr);
    std::vector<engine::ui::Label*> labels;
    for (auto* label : root->FindAllBelow<engine::ui::Label>())
        if (!label->text().empty() && label->rect()) labels.push_back(label);
    ASSERT_GE(labels.size(), 3u);
    // The label's index is coded as twice its value in one byte of green. Index 119 gives 238;
    // from 128 on the value would wrap and two labels would share a colour.
    ASSERT_LT(labels.size(), 120u);
    auto key = [](std::size_t i) { return Color32{255, static_cast<std::uint8_t>(2 * i), 0, 255}; };
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->SetColor(Color(key(i)));
    StepFrames(2, kFrame);
    auto shot = Shot();
    ASSERT_TRUE(shot);
    std::vector<int> outside(labels.size(), 0), inside(labels.size(), 0);
    // Bounds of the stray ink as least x, least y, greatest x, greatest y. They start inside out,
    // so the first stray pixel sets all four.
    std::vector<glm::ivec4> spill(labels.size(), glm::ivec4(100000, 100000, -1, -1));
    std::vector<engine::ui::PixelRect> rects;
    for (auto* l : labels) rects.push_back(l->rect()->screenRect());
    for (int y = 0; y < shot->height(); ++y)
        for (int x = 0; x < shot->width(); ++x) {
            const Color32 p = shot->GetPixel(x, shot->height() - 1 - y);
            // Only exact key colours pass: (255, 6, 0) is ink of label 3, while (255, 7, 0) or
            // anything with some blue is a blended edge or other drawing.
            if (p.r < 255 || p.b > 0 || p.g % 2 != 0) continue;
            for (std::size_t i = 0; i < labels.size(); ++i) {
                if (p.g != 2 * i) continue;
                const auto& r = rects[i];
                // Pixel centres are compared, with two pixels of grace: for a left edge at 100,
                // column 98 (centre 98.5) is still inside and column 97 is not.
                const float slack = 2;
                const bool in = x + 0.5f >= r.min.x - slack && x + 0.5f <= r.max().x + slack &&
                                y + 0.5f >= r.min.y - slack && y + 0.5f <= r.max().y + slack;
                ++(in ? inside : outside)[i];
                if (!in) spill[i] = {std::min(spill[i].x, x), std::min(spill[i].y, y), std::max(spill[i].z, x), std::max(spill[i].w, y)};
            }
        }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(outside[i], 0) << "\"" << labels[i]->text() << "\" (" << labels[i]->sceneObject().name()
                                 << ") draws outside its rectangle " << rects[i].min.x << "," << rects[i].min.y << " " << rects[i].max().x << "," << rects[i].max().y << " ink " << spill[i].x << "," << spill[i].y << " " << spill[i].z << "," << spill[i].w;
    }
}

TEST_F(SchoolAppTest, AStudentAddedInThePickerIsSavedWithTheAccount) {
    Open("students", {1280, 720});
    device->Now().Click(CentreOf("screen students/student 4"));
    StepFrames(3, 1.0f / 60.0f);
    // The editor's elements are located by name, so the frames above must run first for the click
    // to open it. The field is clicked before the typing so that it receives the text.
    device->Now().Click(CentreOf("screen students/editor/panel/name")).Then(2).Type("Dana");
    StepFrames(4, 1.0f / 60.0f);
    // The background goes one picture on: the avatar code says so.
    device->Now().Click(CentreOf("screen students/editor/panel/more")).Then(2);
    StepFrames(3, 1.0f / 60.0f);
    device->Now().Click(CentreOf("screen students/editor/panel/save"));
    // The result is not asserted here: after a timeout the comparisons below fail and print the
    // value the field really has.
    Until([] { return Session::Field("student4") == "Dana"; });
    ASSERT_TRUE(Shows("students"));
    EXPECT_EQ(Session::Field("student4"), "Dana");
    EXPECT_EQ(Session::Field("avatar4"), "2,1,1,1,1");
    EXPECT_EQ(Session::Field("students"), "4");
    EXPECT_EQ(Session::Field("studentActive4"), "1");

    // What the service keeps: a fresh download of the account.
    auto fresh = std::make_shared<Kelm_AccountInfo>();
    // Filled in by the callback below. The account is read only once this holds a reply, because
    // the download runs over several frames.
    std::optional<std::string> reply;
    Kelm_CoroutineCaller::Run(
        [&](Kelm_ResultCallback done) {
            return Kelm_AccountManagement::TryToDownloadAccountInfoFromDb(Session::Current().accountId, fresh,
                                                                         std::move(done), std::nullopt);
        },
        [&](const std::string& text) { reply = text; });
    ASSERT_TRUE(Until([&] { return reply.has_value(); }));
    // A field that is absent becomes an empty string, which fails the comparison instead of
    // throwing.
    EXPECT_EQ(Kelm_MySQLFieldMethods::GetFieldValue(*fresh, "student4").value_or(""), "Dana");
    EXPECT_EQ(Kelm_MySQLFieldMethods::GetFieldValue(*fresh, "avatar4").value_or(""), "2,1,1,1,1");
    // The new card is drawn with the name.
    auto shot = Shot();
    ASSERT_TRUE(shot);
    auto* name = engine::SceneObject::FindNamed("screen students/student 4/name");
    ASSERT_NE(name, nullptr);
    EXPECT_GT(Near(*shot, name->Find<engine::ui::ScreenRect>()->screenRect(), Palette::Ink.ToColor32()), 10);
}

// A tablet turned upright gets the upright layout, built again between frames, and back.
TEST_F(SchoolAppTest, AScreenTurnedUprightIsBuiltAgainInItsUprightLayout) {
    Open("home", {1280, 720});
    ASSERT_NE(Rect("screen home/wordsearch"), nullptr);
    EXPECT_EQ(Rect("screen home/wordsearch")->size().x, 192);
    // The device and the camera are both told the new size, before the frames in which the screen
    // is rebuilt.
    device->SetScreen({720, 1280});
    engine::camera::Camera::SetScreenSize(720, 1280);
    StepFrames(3, kFrame);
    // Looked up again by name, since the rebuild replaces the elements and a pointer from before
    // it must not be used.
    ASSERT_NE(Rect("screen home/wordsearch"), nullptr);
    EXPECT_EQ(Rect("screen home/wordsearch")->size().x, 320);  // two tiles a row
    EXPECT_EQ(SchoolApp::ShownScreen(), "home");
    device->SetScreen({1280, 720});
    engine::camera::Camera::SetScreenSize(1280, 720);
    StepFrames(3, kFrame);
    EXPECT_EQ(Rect("screen home/wordsearch")->size().x, 192);
}

TEST_F(SchoolAppTest, TheBackKeyLeadsWhereTheFlowSaysAndOnlyThere) {
    Open("tracing", {1280, 720});
    device->Now().Tap(engine::input::Key::Back);
    ASSERT_TRUE(Shows("tracing-menu"));
    device->Now().Tap(engine::input::Key::Back);
    ASSERT_TRUE(Shows("home"));
    // Home has no way back: the key changes nothing.
    device->Now().Tap(engine::input::Key::Back);
    // There is no change to wait for, so a few frames give a wrong one time to show.
    StepFrames(5, 1.0f / 60.0f);
    EXPECT_EQ(SchoolApp::ShownScreen(), "home");
}

class ScreenRegistryTest : public engine::test::EngineTest {};

TEST_F(ScreenRegistryTest, AScreenTakesWhatItKeptWithItAndARegistrationReplacesTheLast) {
    // Turns false once its object is destroyed, which is how the test sees the screen's cleanup.
    engine::Ref<engine::SceneObject> beside;
    ScreenRegistry::Register("extra", [](ScreenContext&) {});
    // Same name as the empty builder above: if that one still ran, the canvas would never be
    // created and the check on it would fail.
    ScreenRegistry::Register("extra", [&beside](ScreenContext& screen) {
        beside = engine::SceneObject::Create("game canvas");
        // The canvas is not created under the screen's root, so it has to be handed over
        // explicitly to go away with the screen.
        screen.Keep(*beside);
        Look::Text(Look::Element(screen.root(), "title", {0, 0}, {1, 1}), "Extra", TextSizes::Title);
    });
    ASSERT_TRUE(ScreenRegistry::Show("extra", nullptr));
    EXPECT_EQ(ScreenRegistry::Shown(), "extra");
    ASSERT_TRUE(beside);
    EXPECT_NE(ScreenRegistry::ShownRoot()->FindBelow<engine::ui::Label>(), nullptr);
    EXPECT_FALSE(ScreenRegistry::Show("nowhere", nullptr));  // the old screen is gone all the same
    EXPECT_FALSE(beside);
    EXPECT_EQ(ScreenRegistry::Shown(), "");
}

// Test names may hold only letters, digits and underscores, so hyphens are replaced:
// "tracing-menu" at 720x1280 becomes "tracing_menu_720x1280".
std::string ScreenAndSize(const ::testing::TestParamInfo<std::tuple<std::string, glm::ivec2>>& test) {
    std::string name = std::get<0>(test.param) + "_" + std::to_string(std::get<1>(test.param).x) + "x" +
                       std::to_string(std::get<1>(test.param).y);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The panel screens; the 3D school's screens are looked at in SchoolVisitTest.
std::vector<std::string> PanelScreens() {
    std::vector<std::string> names;
    // Searching backwards from position 0 can match only at the start, so this drops names that
    // begin with "school" and keeps those that merely contain it.
    for (const auto& n : SchoolApp::ScreenNames())
        if (n.rfind("school", 0) != 0) names.push_back(n);
    return names;
}

// The list comes from the app, so a new panel screen is covered at all three sizes without a
// change here.
INSTANTIATE_TEST_SUITE_P(Sizes, EveryScreen,
                         ::testing::Combine(::testing::ValuesIn(PanelScreens()),
                                            ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{800, 600},
                                                              glm::ivec2{720, 1280})),
                         ScreenAndSize);
// These screens are listed by hand, seven at two sizes for 14 tests; another screen that shows
// family names has to be added here.
INSTANTIATE_TEST_SUITE_P(Sizes, LongNames,
                         ::testing::Combine(::testing::Values("students", "home", "leaderboard", "login",
                                                              "wordsearch", "lessons", "tracing-menu"),
                                            ::testing::Values(glm::ivec2{800, 600}, glm::ivec2{720, 1280})),
                         ScreenAndSize);

}  // namespace
}  // namespace school
