/*
 * Plays the letter-tracing scenes with a scripted mouse and checks what the stage makes of it. A
 * test usually calls Stage to load the writing scene on one letter, takes the model paths from
 * Strokes and feeds them to Trace, which runs one frame for each small move. The outcome is then
 * read from the parts' flags, the objects tagged as line drawings and the mixer's history of
 * sounds. The current letter is a static of WritingHandler that outlives a scene load, so it has
 * to be set before the load. The curve and the order rule are checked directly, without a stage.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/Mixer.h"
#include "engine/audio/SoundSource.h"
#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/SpriteDrawing.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "media/General.h"
#include "minigames/ArabicAlphabetSuccessEvents.h"
#include "minigames/ArabicButton.h"
#include "minigames/InputsHandler.h"
#include "minigames/LetterTracingScenes.h"
#include "minigames/LineRendererAttributes.h"
#include "minigames/SmoothCurve.h"
#include "minigames/TracingPart.h"
#include "minigames/TracingPoint.h"
#include "minigames/WritingHandler.h"
#include "tests/minigames/TracingInput.h"
#include "tests/support/Harness.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::audio::Mixer;

// The letter-tracing scenes from the content kept in the tree, on a 1280 x 720 scripted screen.
class LetterTracing : public engine::test::EngineTest {
protected:
    // Device and camera get the same size because Trace turns world points into pixels through the
    // camera and hands those pixels to the device. With different sizes a press would land beside
    // the point it was meant for. The scenes are registered here because the tests load them by
    // name.
    LetterTracing() : device(std::make_shared<engine::input::ScriptedDevice>()) {
        engine::input::Input::UseDevice(device);
        device->SetScreen({1280, 720});
        engine::camera::Camera::SetScreenSize(1280, 720);
        LetterTracingScenes::Register(std::filesystem::path(SCHOOL_SOURCE_DIR) / "content");
    }

    // The index goes in before the load, and two frames pass before the handler is looked up. An
    // index outside the alphabet may be passed to see how the stage copes, but Strokes must not be
    // called then, since it indexes the letters with it unchecked. After another load, use the
    // handler returned by the newest call.
    WritingHandler& Stage(int letter) {
        WritingHandler::currentLetterIndex = letter;
        engine::Scenes::Load("AlphabetWriting");
        StepFrames(2);
        auto* handler = SceneObject::FindNamed("Letters")->Find<WritingHandler>();
        EXPECT_NE(handler, nullptr);
        return *handler;
    }

    static glm::vec2 Screen(glm::vec2 world) { return tracing_test::ScreenOf(world); }

    // The stroke paths of the letter on show, in teaching order, in world units.
    static std::vector<std::vector<glm::vec2>> Strokes(const WritingHandler& h) { return tracing_test::StrokesOf(h); }

    // Passes Step as the frame callback, so the game sees each small move in a frame of its own. A
    // segment one unit long becomes 13 moves (1 / 0.08 = 12.5, rounded up). A path of a single
    // point gives a press and a release in place, which is how these tests tap.
    void Trace(const std::vector<glm::vec2>& path) { tracing_test::Trace(*device, path, [this] { Step(); }); }

    // An empty history gives an empty string, so a search for a clip name fails the check instead
    // of reading the back of an empty list.
    std::string LastSound() const {
        const auto& played = Mixer::History();
        return played.empty() ? std::string() : played.back().clip;
    }

    // Counts by tag, so the number does not depend on which object the strokes hang under.
    std::size_t Lines() const { return SceneObject::FindAllTagged("LineDrawing").size(); }

    std::shared_ptr<engine::input::ScriptedDevice> device;
};

// One handler goes through the whole alphabet. The letters follow each other through
// LoadNextLetter and not through a new scene load, so anything left over from one letter would
// show in the next.
TEST_F(LetterTracing, EveryLetterCanBeTracedStrokeByStrokeInItsTeachingOrder) {
    WritingHandler& h = Stage(0);
    const std::size_t count = h.letters.size();
    ASSERT_GE(count, 52u);
    for (std::size_t letter = 0; letter < count; ++letter) {
        SCOPED_TRACE(h.letters[letter]->name());
        // Strokes picks its letter by this same static, so a wrong index here would trace the
        // paths of one letter against the parts of another.
        ASSERT_EQ(WritingHandler::currentLetterIndex, int(letter));
        const auto strokes = Strokes(h);
        const auto parts = h.letters[letter]->FindAll<TracingPart>();
        // Paths and parts are matched by position only, so the counts must agree before parts[s]
        // is read.
        ASSERT_EQ(strokes.size(), parts.size());
        for (std::size_t s = 0; s < strokes.size(); ++s) {
            Trace(strokes[s]);
            EXPECT_TRUE(parts[s]->succeded) << "stroke " << s + 1;
        }
        EXPECT_TRUE(h.letterDone);
        // The last sound after the final stroke is the cheer for the whole letter, not the sound
        // for a single right stroke.
        EXPECT_NE(LastSound().find("cheer"), std::string::npos) << LastSound();
        // The last letter is not moved on from, because that leads back to the menu and would end
        // the stage that h belongs to.
        if (letter + 1 < count) {
            h.LoadNextLetter();
            Step();
            EXPECT_FALSE(h.letterDone);
            EXPECT_EQ(Lines(), 0u) << "a new letter starts with nothing drawn";
        }
    }
}

TEST_F(LetterTracing, StrokesOutOfOrderOrOffTheLetterAreWrongAndVanish) {
    WritingHandler& h = Stage(26);  // A: two slants, then the bar
    const auto strokes = Strokes(h);
    const auto parts = h.letters[26]->FindAll<TracingPart>();
    ASSERT_EQ(parts.size(), 3u);

    // Cleared so that the sound found below comes from this stroke and not from an earlier one.
    Mixer::ClearHistory();
    Trace(strokes[2]);  // the bar before the slants
    EXPECT_FALSE(parts[2]->succeded);
    EXPECT_NE(LastSound().find("wrong"), std::string::npos) << LastSound();
    EXPECT_FLOAT_EQ(Mixer::History().back().volume, 0.8f);
    EXPECT_EQ(Lines(), 0u);

    // Off the letter: the stroke ends at once as wrong, before the release.
    auto away = strokes[0];
    // The path first covers the whole right stroke and then runs three units to the side, about 38
    // small moves. So reaching the end of a stroke is not enough if the finger then leaves the
    // letter while still down.
    away.push_back(away.back() + glm::vec2(3, 0));
    Trace(away);
    EXPECT_FALSE(parts[0]->succeded);
    EXPECT_EQ(Lines(), 0u);

    // Right: kept and made smooth, a dot at each end only.
    Trace(strokes[0]);
    // The same path is accepted after two failed strokes, so a failure leaves nothing behind that
    // blocks another try.
    EXPECT_TRUE(parts[0]->succeded);
    EXPECT_NE(LastSound().find("right"), std::string::npos) << LastSound();
    const auto lines = SceneObject::FindAllTagged("LineDrawing");
    ASSERT_EQ(lines.size(), 1u);
    const auto* attributes = lines[0]->Find<LineRendererAttributes>();
    // The stroke is held in two places, with a count beside one of them. All three must agree
    // after the smoothing, or the line drawn would differ from the line recorded.
    EXPECT_EQ(attributes->numberOfPoints, int32_t(attributes->points.size()));
    EXPECT_EQ(lines[0]->Find<engine::camera::LineDrawing>()->Points(), attributes->points);
    EXPECT_EQ(lines[0]->transform().ChildCount(), 2u);
    EXPECT_FALSE(h.currentLineRender);

    // An erase clears the drawing but a drawn stroke stays drawn.
    h.RefreshProcess();
    // The erase gets a frame to take effect before the lines are counted.
    Step();
    EXPECT_EQ(Lines(), 0u);
    Trace(strokes[0]);
    EXPECT_NE(LastSound().find("wrong"), std::string::npos) << "a stroke already drawn is not drawn again";

    // Taps on empty space and a release without a press do nothing.
    device->Now().Click(Screen({-7.5f, 4.5f}));
    StepFrames(3);
    device->Now().ReleaseMouse();
    StepFrames(2);
    EXPECT_EQ(Lines(), 0u);
    // No press may stay pending here, or later moves would be taken for a stroke.
    EXPECT_FALSE(h.clickStarted);
}

TEST_F(LetterTracing, TheSmoothCurveIsTheBezierOfItsPoints) {
    const std::vector<glm::vec3> points{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    const auto curve = SmoothCurve::MakeSmoothCurve(points, 0.4f);  // below 1 counts as 1
    // Three points at a factor of 1 give three samples, at t = 0, 0.5 and 1, so the middle one can
    // be worked out by hand.
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve.front(), points.front());
    EXPECT_EQ(curve.back(), points.back());
    // x is 0.25 * 0 + 0.5 * 1 + 0.25 * 2 = 1, and y is 0.5 * 2 = 1. The curve passes below the
    // middle point, which has y = 2, and touches only the two ends.
    EXPECT_NEAR(curve[1].x, 1, 1e-6);
    EXPECT_NEAR(curve[1].y, 1, 1e-6);  // (1 - t)^2 P0 + 2t(1 - t) P1 + t^2 P2 at t = 0.5
    // The factor is brought to a whole number before it is used: 2.6 counts as 3, and 3 * 3 points
    // give 9 samples, where 2.6 * 3 would be 7.8.
    EXPECT_EQ(SmoothCurve::MakeSmoothCurve(points, 2.6f).size(), 9u);
}

TEST_F(LetterTracing, OrderRulesForStrokesAndDots) {
    // The rule is a static function over a list of parts, so it is checked here on bare parts
    // without a scene. The pointers below point into this vector, so it must not grow after they
    // are taken.
    std::vector<TracingPart> parts(3);
    parts[0].priority = 1, parts[0].order = {1, 2, 3};
    parts[1].priority = 2, parts[1].order = {4};  // a dot
    parts[2].priority = 3, parts[2].order = {5, 6};
    std::vector<TracingPart*> all{&parts[0], &parts[1], &parts[2]};
    EXPECT_TRUE(WritingHandler::PreviousLettersPartsSucceeded(parts[0], all));
    // The third part waits for the first, which has three points and is not drawn. Once that is
    // done, the undrawn second part does not count, because its order holds a single point.
    EXPECT_FALSE(WritingHandler::PreviousLettersPartsSucceeded(parts[2], all)) << "the first stroke is not drawn";
    parts[0].succeded = true;
    EXPECT_TRUE(WritingHandler::PreviousLettersPartsSucceeded(parts[2], all)) << "an open dot holds nothing back";
}

TEST_F(LetterTracing, TheSuccessActionTellsOnceEveryStrokeIsDrawn) {
    // The graph below names the action by its string, so the action must be registered before the
    // graph is built and used.
    ArabicAlphabetSuccessEvents::Register();
    Ref<SceneObject> letter = SceneObject::Create("letter");
    auto& first = letter->Add<TracingPart>();
    Ref<SceneObject> child = SceneObject::Create("child", &letter->transform());
    // The second part sits on a child object, so the action has to look for parts below the letter
    // as well as on it.
    auto& second = child->Add<TracingPart>();
    auto& machine = SceneObject::Create("fsm")->Add<engine::fsm::StateMachine>();
    machine.Variables().Add("letter", engine::fsm::VarValue(Ref<SceneObject>(letter)));
    auto graph = engine::fsm::GraphBuilder("success")
                     .SceneObject("letter")
                     .State("Watching")
                     .Action("ArabicAlphabetSuccessEvents", {{"tracingObject", "$letter"}, {"onSuccess", "DONE"}})
                     .On("DONE", "Done")
                     .State("Done")
                     .Start("Watching")
                     .Build();
    ASSERT_TRUE(machine.Use(graph));
    // Set again after Use because the graph declares a variable of the same name, and before the
    // first frame so that the action starts with the letter in hand.
    machine.Variables().Find("letter")->Set(engine::fsm::VarValue(Ref<SceneObject>(letter)));
    StepFrames(3);
    EXPECT_EQ(machine.ActiveStateName(), "Watching");
    first.succeded = true;
    StepFrames(2);
    // One stroke of two is not enough; the event may come only when both flags are set.
    EXPECT_EQ(machine.ActiveStateName(), "Watching");
    second.succeded = true;
    StepFrames(2);
    EXPECT_EQ(machine.ActiveStateName(), "Done");
}

TEST_F(LetterTracing, TheMenuButtonsOpenLettersAndTheMusicToggles) {
    engine::Scenes::Load("AlphabetMenu");
    // The test supplies this object itself. It carries the sound source that is checked for
    // silence once the music is switched off.
    Ref<SceneObject> general = SceneObject::Create("General");
    general->Add<General>();
    auto& music = general->Add<engine::audio::SoundSource>();
    StepFrames(2);
    // Looks the button up by name at each press, because the buttons change with the scene.
    // Positions are in world units, so they go through Screen before the click.
    auto press = [&](const std::string& name) {
        SceneObject* button = SceneObject::FindNamed(name);
        EXPECT_NE(button, nullptr) << name;
        device->Now().Click(Screen(glm::vec2(button->transform().Position())));
        StepFrames(3);
    };

    // The music button on "General".
    EXPECT_EQ(General::MusicFlag, 0);
    press("Music");
    EXPECT_EQ(General::MusicFlag, 1);
    EXPECT_FALSE(music.IsSounding());
    press("Music");
    EXPECT_EQ(General::MusicFlag, 0);

    // Sliding off a pressed button cancels it: the release sends nothing.
    SceneObject* seven = SceneObject::FindNamed("Letter-7");
    // Moves and presses without letting go, so the button stays held while its state and its hover
    // picture are checked.
    device->Now().MoveMouse(Screen(glm::vec2(seven->transform().Position()))).PressMouse();
    StepFrames(2);
    EXPECT_TRUE(seven->Find<ArabicButton>()->isBegan);
    EXPECT_EQ(seven->Find<engine::camera::SpriteDrawing>()->sprite, seven->Find<ArabicButton>()->hoverIcon);
    device->Now().MoveMouse(Screen({0, -4.6f}));
    StepFrames(2);
    device->Now().ReleaseMouse();
    StepFrames(2);
    EXPECT_FALSE(seven->Find<ArabicButton>()->isBegan);
    EXPECT_TRUE(SceneObject::FindNamed("Letter-7")) << "still in the menu";

    // A letter button opens the stage on its letter.
    press("Letter-7");
    // Opening a letter loads another scene, which gets two more frames before its objects are
    // looked up.
    StepFrames(2);
    ASSERT_NE(SceneObject::FindNamed("Letters"), nullptr);
    EXPECT_EQ(WritingHandler::currentLetterIndex, 7);
    EXPECT_TRUE(SceneObject::FindNamed("Letters")->Find<WritingHandler>()->letters[7]->IsActive());

    // The stage's buttons: next, previous, back to the menu.
    press("Next");
    EXPECT_EQ(WritingHandler::currentLetterIndex, 8);
    // From 8, two presses go over 7 to 6, so going back is shown to work past the letter the stage
    // was opened on.
    press("Previous");
    press("Previous");
    EXPECT_EQ(WritingHandler::currentLetterIndex, 6);
    press("Home");
    StepFrames(2);
    EXPECT_NE(SceneObject::FindNamed("Letter-0"), nullptr);
}

// Every tracing point shows its number, and the point each stroke starts on stands out.
TEST_F(LetterTracing, TracingPointsAreNumberedAndEachStrokesStartIsMarked) {
    WritingHandler& h = Stage(26);  // A
    SceneObject& letter = *h.letters[26];
    // The first number in each part's order is the point where that stroke starts. Orders of {1,
    // 2, 3} and {4, 5} would give {1, 4}, and then only points 1 and 4 may carry the start colour.
    std::vector<int32_t> firsts;
    for (const TracingPart* part : letter.FindAll<TracingPart>()) firsts.push_back(part->order.front());
    int points = 0;
    for (std::size_t i = 0; i < letter.transform().ChildCount(); ++i) {
        SceneObject& p = letter.transform().Child(i)->sceneObject();
        auto* tp = p.Find<TracingPoint>();
        // The letter has other children too, such as the stroke models, and these carry no number.
        if (!tp) continue;
        ++points;
        SCOPED_TRACE(p.name());
        auto* number = p.transform().FindChild("Number");
        ASSERT_NE(number, nullptr) << "no number on the point";
        auto* figure = number->sceneObject().Find<engine::camera::SpriteDrawing>();
        ASSERT_TRUE(figure && figure->sprite);
        EXPECT_EQ(figure->sprite->name, "number " + std::to_string(tp->index));
        auto* mark = p.transform().FindChild("Mark")->sceneObject().Find<engine::camera::SpriteDrawing>();
        ASSERT_NE(mark, nullptr);
        const bool first = std::find(firsts.begin(), firsts.end(), tp->index) != firsts.end();
        EXPECT_EQ(mark->color(), first ? LetterTracingScenes::kStartColour : LetterTracingScenes::kPointColour);
    }
    // Without this the test would pass on a letter that has no points at all, since the loop would
    // then check nothing.
    EXPECT_GT(points, 3);
}

// The dots of i and j are one point in the middle of the dot, tapped, not traced around.
TEST_F(LetterTracing, TheDotsOfIAndJAreTappedInTheirMiddle) {
    // The small letters come first, counted from 0, so i is 8 and j is 9; the capitals start at
    // 26.
    for (int index : {8, 9}) {
        WritingHandler& h = Stage(index);
        SceneObject& letter = *h.letters[std::size_t(index)];
        SCOPED_TRACE(letter.name());
        const auto parts = letter.FindAll<TracingPart>();
        ASSERT_EQ(parts.size(), 2u);
        ASSERT_EQ(parts[1]->order.size(), 1u);
        const auto strokes = Strokes(h);
        ASSERT_EQ(strokes.size(), 2u);
        // The model of a dot is one point (drawn as a round dot).
        EXPECT_LT(glm::length(strokes[1].back() - strokes[1].front()), 0.01f);
        for (std::size_t i = 0; i < letter.transform().ChildCount(); ++i)
            if (auto* tp = letter.transform().Child(i)->sceneObject().Find<TracingPoint>(); tp && tp->index == parts[1]->order[0]) {
                // The point to tap must lie where the model of the dot lies, because the tap below
                // is aimed at the model.
                EXPECT_TRUE(tp->single_touch);
                EXPECT_LT(glm::length(glm::vec2(tp->transform().Position()) - strokes[1].front()), 0.01f);
            }
        Trace(strokes[0]);
        // A path of one point has no moves, so this is a press and a release on the spot.
        Trace({strokes[1].front()});
        EXPECT_TRUE(h.letterDone);
    }
}

// A letter opened again is written again from its first stroke: a stray tap does not finish
// it, and the strokes drawn belong to the stage.
TEST_F(LetterTracing, ALetterOpenedAgainStartsAfreshAndStrokesBelongToTheStage) {
    WritingHandler& h = Stage(26);
    const auto strokes = Strokes(h);
    Trace(strokes[0]);
    const auto lines = SceneObject::FindAllTagged("LineDrawing");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0]->transform().IsWithin(h.transform())) << "the stroke is not the stage's";
    for (const auto& s : {strokes[1], strokes[2]}) Trace(s);
    ASSERT_TRUE(h.letterDone);
    // Goes to letter 27 and back to 26 on the same stage, so the parts are the very ones that were
    // marked as drawn above.
    h.LoadNextLetter();
    h.LoadPreviousLetter();
    Step();
    ASSERT_EQ(WritingHandler::currentLetterIndex, 26);
    EXPECT_FALSE(h.letterDone);
    for (const TracingPart* part : h.letters[26]->FindAll<TracingPart>()) EXPECT_FALSE(part->succeded);
    // If the flags of the first writing were still set, this tap could complete the letter at
    // once.
    Trace({strokes[0].front()});  // a tap on the first point
    EXPECT_FALSE(h.letterDone);
    for (const auto& s : strokes) Trace(s);
    EXPECT_TRUE(h.letterDone);
}

TEST_F(LetterTracing, TheLastLetterLeadsBackToTheMenuAndTheFirstHasNoPrevious) {
    WritingHandler& h = Stage(0);
    // At the first letter the call leaves the index at 0 and does not wrap round to the end.
    h.LoadPreviousLetter();
    EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
    // The count is read from h before the call loads the scene anew; from here on only the new
    // handler is used.
    WritingHandler& last = Stage(int(h.letters.size()) - 1);
    last.LoadNextLetter();
    StepFrames(2);
    // The index starts over as well, so it does not stay past the end of the alphabet.
    EXPECT_EQ(WritingHandler::currentLetterIndex, 0);
    EXPECT_NE(SceneObject::FindNamed("Letter-0"), nullptr);
    // A letter outside the alphabet shows nothing and does not fail.
    WritingHandler& none = Stage(99);
    for (const auto& letter : none.letters) EXPECT_FALSE(letter->IsActive());
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "there is no letter 99"));
}

}  // namespace
