/*
 * Plays scripted mouse and keyboard input into buttons, pointer listeners, text fields and
 * toggles, then checks their state and the callbacks they raised. A script on device->Now()
 * spreads its actions over frames, with Then leaving room between them, so the StepFrames call
 * after it must run enough frames for the whole script. Clicks are aimed by screen position, which
 * makes the rectangles given to Picture and Element part of each expectation. Selection is shared
 * through events, apart from the controls themselves.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleSet.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::ui {
namespace {

using Controls = test::UiTest;
using input::Key;

TEST_F(Controls, ClickReachesTheFrontMostTargetThroughANonBlockingPanelGroup) {
    Image& backImage = Picture("back", nullptr, {0, 0}, {300, 300});
    auto& back = backImage.sceneObject().Add<Button>();
    ScreenRect& overlay = Element("overlay", nullptr, {0, 0}, {300, 300});
    overlay.sceneObject().Add<Image>();
    overlay.sceneObject().Add<PanelGroup>().SetBlocksHits(false);
    Image& frontImage = Picture("front", nullptr, {50, 50}, {100, 100});
    auto& front = frontImage.sceneObject().Add<Button>();
    int backClicks = 0, frontClicks = 0;
    back.clicked.Add([&] { ++backClicks; });
    front.clicked.Add([&] { ++frontClicks; });
    // The point (100, 100) lies in all three rectangles and goes to the front button alone. The
    // point (200, 200) is outside the front one, which ends at 150, and reaches the back only
    // because the overlay's group lets hits through.
    device->Now().Click({100, 100}).Then(2).Click({200, 200});
    StepFrames(5);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);
    // Not usable: no click.
    front.SetUsable(false);
    device->Now().Click({100, 100});
    StepFrames(2);
    EXPECT_EQ(frontClicks, 1);
}

TEST_F(Controls, DoubleClickCountsTwoAndADragIsNoClick) {
    auto& events = Picture("tile", nullptr, {0, 0}, {100, 100}).sceneObject().Add<PointerEvents>();
    std::vector<int> counts;
    events.clicked.Add([&](const PointerEvent& e) { counts.push_back(e.clickCount); });
    // The second click is 2 pixels off and still counts as a double. The drag starts and ends on
    // the same tile, yet adds no third entry.
    device->Now().Click({10, 10}).Then(2).Click({12, 10}).Then(2).Drag({10, 10}, {90, 10}, 4);
    StepFrames(12);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
}

TEST_F(Controls, DragAcrossElementsEntersEachAndReportsToThePressedOne) {
    std::vector<std::string> log;
    PointerEvents* tiles[3];
    for (int i = 0; i < 3; ++i) {
        tiles[i] = &Picture("t" + std::to_string(i), nullptr, {i * 100.0f, 0}, {100, 100}).sceneObject().Add<PointerEvents>();
        // The handlers outlive this loop pass, so they copy name, while log is shared by
        // reference.
        const std::string name = "t" + std::to_string(i);
        tiles[i]->entered.Add([&log, name](const PointerEvent&) { log.push_back("enter " + name); });
        tiles[i]->left.Add([&log, name](const PointerEvent&) { log.push_back("leave " + name); });
    }
    int drags = 0;
    glm::vec2 last{0};
    tiles[0]->dragStarted.Add([&](const PointerEvent&) { log.push_back("begin"); });
    tiles[0]->dragged.Add([&](const PointerEvent& e) { ++drags; last = e.position; });
    tiles[0]->dragEnded.Add([&](const PointerEvent& e) { log.push_back("end over " + e.hovered->name()); });
    device->Now().Drag({50, 50}, {250, 50}, 4);
    StepFrames(7);
    // The hover change is reported before the drag begins. Tile 0 was pressed, so it gets the drag
    // and its end even with the pointer over tile 2.
    EXPECT_EQ(log, (std::vector<std::string>{"enter t0", "leave t0", "enter t1", "begin", "leave t1", "enter t2", "end over t2"}));
    EXPECT_EQ(drags, 3);
    EXPECT_EQ(last, glm::vec2(250, 50));
}

TEST_F(Controls, TextInputKeepsOnlyWhatItsContentTypeAllows) {
    using T = TextInput::TextKind;
    struct Case { T type; const char* typed; const char* kept; };
    // Characters that do not fit are dropped one by one and the rest is kept. Integer takes a
    // minus only in front, Decimal a single point, Email one @ and no doubled dot. Name drops the
    // second space and the digit, and capitalises after a space but not after an apostrophe.
    const Case cases[] = {
        {T::Any, "Hi there!", "Hi there!"},
        {T::Integer, "-12-3a4", "-1234"},
        {T::Decimal, "3.1.4x-", "3.14"},
        {T::LettersDigits, "ab c_1!2", "abc12"},
        {T::Name, "anna  o'neil9", "Anna O'neil"},
        {T::Email, "kid..one@@school.org", "kid.one@school.org"},
        {T::Password, "s3cr et", "s3cr et"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Image& box = Picture("field", nullptr, {0, 0}, {200, 30});
        auto& field = box.sceneObject().Add<TextInput>();
        auto& shown = Element("text", box.rect(), {0, 0}, {200, 30}).sceneObject().Add<Label>();
        field.textLabel = &shown;
        field.SetKind(c.type);
        std::string ended;
        field.editEnded.Add([&](const std::string& t) { ended = t; });
        device->Now().Click({10, 10}).Then(2).Type(c.typed).Then().Tap(Key::Enter);
        StepFrames(6);
        EXPECT_EQ(field.text(), c.kept);
        EXPECT_EQ(ended, c.kept);
        EXPECT_FALSE(field.editing());
        // The field's own text stays readable for a password; only the label shows one asterisk
        // per character.
        const std::string display = c.type == T::Password ? std::string(field.text().size(), '*') : field.text();
        EXPECT_EQ(shown.text(), display);
        // The next case puts its field in the same place, so this one must be gone before the next
        // click. It also goes before ended, which its listener refers to.
        DestroyNow(box.sceneObject());
        events->SetSelected(nullptr);
    }
}

TEST_F(Controls, TextInputHonoursItsLimitCaretAndEscape) {
    Image& box = Picture("field", nullptr, {0, 0}, {200, 30});
    auto& field = box.sceneObject().Add<TextInput>();
    field.SetMaxChars(5);
    field.SetText("ab");
    int changes = 0;
    field.valueChanged.Add([&](const std::string&) { ++changes; });
    // With room for five, "ab" becomes "abcde". Left puts the caret at 4, before the e, and
    // Backspace removes the d, leaving the caret at 3. The typed run counts as one change and the
    // Backspace as the other.
    device->Now().Click({10, 10}).Then(2).Type("cdefgh").Then().Tap(Key::Left).Then(2).Tap(Key::Backspace);
    StepFrames(8);
    EXPECT_EQ(field.text(), "abce");
    EXPECT_EQ(field.caret(), 3);
    EXPECT_EQ(changes, 2);
    device->Now().Type("zz").Then().Tap(Key::Escape);
    StepFrames(3);
    // Escape goes back to the text from before the editing began, undoing the earlier typing and
    // Backspace too, not just the last "zz".
    EXPECT_EQ(field.text(), "ab");
    EXPECT_FALSE(field.editing());
}

TEST_F(Controls, TabMovesDownTheFormAndGivesTheFieldFocus) {
    events->tabNavigates = true;
    TextInput* fields[3];
    for (int i = 0; i < 3; ++i) fields[i] = &Picture("f" + std::to_string(i), nullptr, {100, 500 - i * 50.0f}, {200, 30}).sceneObject().Add<TextInput>();
    events->firstSelected = &fields[0]->sceneObject();
    // Neighbours follow from the positions on screen: the fields stand at y 500, 450 and 400, so
    // the last has none below.
    EXPECT_EQ(fields[0]->Below(), fields[1]);
    EXPECT_EQ(fields[2]->Below(), nullptr);
    EXPECT_EQ(fields[2]->Above(), fields[1]);
    device->Now().Click({110, 510}).Then(2).Type("a").Then().Tap(Key::Tab).Then(2).Type("b");
    StepFrames(8);
    EXPECT_EQ(events->selected(), &fields[1]->sceneObject());
    EXPECT_FALSE(fields[0]->editing());
    EXPECT_EQ(fields[0]->text(), "a");
    // Navigation selects; a pointer click given by the form opens the field for typing.
    events->Click(fields[1]->sceneObject());
    device->Now().Type("b");
    StepFrames(2);
    // A single "b" also shows that the one typed right after Tab was not taken, or the text would
    // be "bb".
    EXPECT_EQ(fields[1]->text(), "b");
}

TEST_F(Controls, ToggleGroupKeepsOneOn) {
    auto& group = root->Add<ToggleSet>();
    Toggle* t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = &Picture("t" + std::to_string(i), nullptr, {i * 100.0f, 0}, {90, 90}).sceneObject().Add<Toggle>();
        t[i]->SetGroup(&group);
    }
    t[0]->SetChecked(true);
    // Both clicks land on the second toggle, which spans x 100 to 190. The first turns it on and
    // the first toggle off; the second would turn it off, but the group keeps it on.
    device->Now().Click({150, 40}).Then(2).Click({150, 40});
    StepFrames(5);
    EXPECT_FALSE(t[0]->checked());
    EXPECT_TRUE(t[1]->checked());
    EXPECT_EQ(group.CheckedToggle(), t[1]);
}

}  // namespace
}  // namespace engine::ui
