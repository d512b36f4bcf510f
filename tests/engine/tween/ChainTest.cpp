/*
 * Checks motion chains: parts placed one after another, side by side or at a set time, with
 * callbacks run forwards, backwards and again. Each test builds a chain on a card's transform or
 * on plain floats, steps the engine by known times, and compares values with the order of notes in
 * the fixture's heard list. Many tests first take a step of zero seconds, so that the times after
 * it count from the chain's start.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/tween/Motions.h"
#include "tests/support/Harness.h"

namespace engine::tween {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Note makes a callback that appends its text to heard, so one list shows the order across parts
// and chain. go must stay declared before t, because t refers to the transform inside it.
class Chains : public test::EngineTest {
protected:
    Ref<SceneObject> go = SceneObject::Create("card");
    Transform& t = go->transform();
    std::vector<std::string> heard;
    std::function<void()> Note(std::string what) {
        return [this, what] { heard.push_back(what); };
    }
};

TEST_F(Chains, InsertedMovesAndCallsRunForwardsThenBackwardsAndAgain) {
    MotionChain chain = Motions::Chain();
    // The move fills 0 to 1 s and the scaling 0.5 to 1.5 s, which sets the length. The middle call
    // sits at 0.75 s and the last one at 1.5 s.
    chain.Then(Motions::MoveLocalTo(t, {1, 0, 0}, 1).Curve(Easing::Linear).WhenDone(Note("moved")).WhenRewound(Note("move rewound")))
        .At(0.5f, Motions::ScaleTo(t, {2, 2, 2}, 1).Curve(Easing::Linear).WhenDone(Note("scaled")).WhenRewound(Note("scale rewound")))
        .CallAt(0.75f, Note("mid"))
        .ThenCall(Note("end"))
        .Keep()
        .WhenDone(Note("chain done"))
        .WhenRewound(Note("chain rewound"));
    EXPECT_FLOAT_EQ(chain.Duration(), 1.5f);
    Step(0);
    // At 1 s the move is complete and the scaling is half way from 1 to 2, so 1.5.
    StepSeconds(1.0f);
    EXPECT_NEAR(t.LocalPosition().x, 1, 1e-4f);
    EXPECT_NEAR(t.LocalScale().x, 1.5f, 1e-4f);
    // At 1.5 s the part ends first, then the call placed there runs, then the chain reports itself
    // done.
    StepSeconds(0.6f);
    EXPECT_THAT(heard, ElementsAre("mid", "moved", "scaled", "end", "chain done"));
    EXPECT_TRUE(chain.IsAlive());
    EXPECT_FALSE(chain.IsPlaying());

    heard.clear();
    chain.RunBackwards();
    // From 1.5 s back to 0.75 s. The scaling is a quarter along, (0.75 - 0.5) / 1, so 1.25, and
    // the linear move stands at 0.75.
    StepSeconds(0.75f);  // back at the middle call: scaling half undone, the move untouched
    EXPECT_NEAR(t.LocalScale().x, 1.25f, 1e-4f);
    EXPECT_NEAR(t.LocalPosition().x, 0.75f, 1e-4f);
    StepSeconds(1.0f);
    EXPECT_EQ(t.LocalPosition(), glm::vec3(0));
    EXPECT_EQ(t.LocalScale(), glm::vec3(1));
    // Parts rewind in reverse order of their starts, 0.5 s before 0 s. The call at 1.5 s, where
    // the backward run set out, is not heard again.
    EXPECT_THAT(heard, ElementsAre("mid", "scale rewound", "move rewound", "chain rewound"));

    heard.clear();
    chain.Rerun();
    StepSeconds(2.0f);
    EXPECT_THAT(heard, ElementsAre("mid", "moved", "scaled", "end", "chain done"));
    EXPECT_EQ(t.LocalScale(), glm::vec3(2));
}

TEST_F(Chains, AFlipKeptForReplayShowsFaceAndBackAtTheRightSteps) {
    std::string shown = "back";
    MotionChain flip = Motions::Chain();
    // The side changes at 0.25 s, where the card is edge on with a width of 0. Forwards that is
    // the end of the first half, backwards the rewound start of the second, so each direction
    // needs its own callback.
    flip.Then(Motions::ScaleXTo(t, 0, 0.25f).WhenDone([&] { shown = "face"; }))
        .Then(Motions::ScaleXTo(t, 1, 0.25f).WhenRewound([&] { shown = "back"; }))
        .Keep()
        .WhenDone([&] { shown = "face"; })
        .WhenRewound([&] { shown = "back"; });
    flip.Finish();  // a new card shows its face
    EXPECT_EQ(shown, "face");
    EXPECT_EQ(t.LocalScale().x, 1);

    // Close: to the end, then backwards.
    flip.Finish();
    flip.RunBackwards();
    StepSeconds(0.25f);
    EXPECT_NEAR(t.LocalScale().x, 0, 1e-4f);
    EXPECT_EQ(shown, "back");
    StepSeconds(0.3f);
    EXPECT_EQ(t.LocalScale().x, 1);
    EXPECT_EQ(shown, "back");

    // Open: from the start.
    flip.Rerun();
    // 0.2 s is still before the turning point and 0.3 s is past it.
    StepSeconds(0.2f);
    EXPECT_EQ(shown, "back");
    StepSeconds(0.1f);
    EXPECT_EQ(shown, "face");
    StepSeconds(0.3f);
    EXPECT_EQ(t.LocalScale().x, 1);
    EXPECT_TRUE(flip.IsAlive());
}

TEST_F(Chains, JoinedPartsRunTogetherAndWaitsLengthenTheChain) {
    float a = 0, b = 0;
    MotionChain chain = Motions::Chain();
    // After the wait, a runs from 0.5 to 1.5 s. With starts b's part at 0.5 s too, and its own
    // delay moves its run to 1 to 2 s.
    chain.Wait(0.5f)
        .Then(Motions::Animate<float>([&] { return a; }, [&](const float& v) { a = v; }, 1, 1).Curve(Easing::Linear))
        .With(Motions::Animate<float>([&] { return b; }, [&](const float& v) { b = v; }, 1, 1).Curve(Easing::Linear).After(0.5f))
        .Wait(1.0f)
        .WhenDone(Note("done"));
    EXPECT_FLOAT_EQ(chain.Duration(), 3.0f);  // 0.5 wait, the joined part ends at 2, then 1 more
    Step(0);
    StepSeconds(1.0f);
    EXPECT_NEAR(a, 0.5f, 1e-4f);
    EXPECT_EQ(b, 0);
    // At 2.02 s both values are at their ends, but the trailing wait holds back the chain's done
    // callback until 3 s.
    StepSeconds(1.02f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_THAT(heard, IsEmpty());
    StepSeconds(1.0f);
    EXPECT_THAT(heard, ElementsAre("done"));
    EXPECT_FALSE(chain.IsAlive());  // not kept
}

TEST_F(Chains, APartEndingWithTheChainReachesItsEndWhateverTheRounding) {
    // 0.4f + 0.5 kept as a float length falls short of the part's end held in double.
    float a = 0;
    MotionChain chain = Motions::Chain();
    // Both parts write a: the first from 0.1 to 0.6 s, the second from 0.4 to 0.9 s. The second
    // ends later, so 2 is the value that stays.
    chain.At(0.1f, Motions::Animate<float>([&] { return a; }, [&](const float& v) { a = v; }, 1, 0.5f).WhenDone(Note("first")))
        .At(0.4f, Motions::Animate<float>([&] { return a; }, [&](const float& v) { a = v; }, 2, 0.5f).WhenDone(Note("last")))
        .WhenDone(Note("chain"));
    Step(0);
    StepSeconds(1.0f);
    EXPECT_THAT(heard, ElementsAre("first", "last", "chain"));
    EXPECT_EQ(a, 2);
}

TEST_F(Chains, PartsThatCannotJoinAreRefusedAndAChainEndsWithItsOwner) {
    // Two steps let this motion run on its own before it is offered to the chain, which then
    // refuses it.
    Motion running = Motions::MoveTo(t, {1, 0, 0}, 1);
    Step(0);
    Step();
    MotionChain chain = Motions::Chain();
    chain.Then(running).BindTo(*go);
    EXPECT_TRUE(Logged(LogLevel::Warning, "cannot be added"));
    // Accepted, as the chain has not begun yet. After the next two steps it has, and the same kind
    // of part is refused.
    chain.Then(Motions::ScaleTo(t, {2, 2, 2}, 1).WhenDone(Note("scaled")));
    Step();
    Step();
    chain.Then(Motions::ScaleTo(t, {2, 2, 2}, 1));
    EXPECT_TRUE(Logged(LogLevel::Warning, "cannot change"));
    Destroy(*go);
    // Two seconds would be enough for the one-second scaling to finish, so the empty list shows
    // that it ended with its owner, without a callback.
    StepSeconds(2);
    EXPECT_THAT(heard, IsEmpty());
    EXPECT_FALSE(chain.IsAlive());
}

}  // namespace
}  // namespace engine::tween
