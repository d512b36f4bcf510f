#include <string>

#include "tests/world/CharacterRig.h"

namespace Tovak::Quadrel::test {
namespace {

class HandReach : public CharacterTest {
protected:
    HandReach() {
        Floor();
        rest = engine::SceneObject::Create("rest target");
        rest->transform().SetPosition({2, 1, 0});
        r = MakeCharacter();
        r.helper->rHandTarget = rest;  // editor-set, remembered by Setup
        // Within the arm's reach: the shoulder is 1.5 up and 0.2 to the right of the model.
        reach = engine::SceneObject::Create("reach target");
        reach->transform().SetPosition(glm::vec3(0.45f, 1.2f - kFootSink, 0.3f));
        StepFrames(3);
    }
    Rig r;
    engine::Ref<engine::SceneObject> rest, reach;
};

TEST_F(HandReach, TheHandRisesToTheTargetAndFallsBackASecondBeforeTheEnd) {
    ASSERT_EQ(r.helper->oriRhandTarget.Get(), rest.Get());
    r.helper->SwitchRHandTarget(reach.Get(), 3, true);
    EXPECT_EQ(r.helper->rHandTarget.Get(), reach.Get());
    EXPECT_FALSE(r.control->enabled());
    EXPECT_FALSE(r.motor->enabled());

    StepSeconds(0.5f);
    EXPECT_GT(r.helper->rHandIk, 0.2f);
    EXPECT_LT(r.helper->rHandIk, 1.0f);
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(r.helper->rHandIk, 1.0f);
    // Reaching with the whole weight: the hand is at the target.
    EXPECT_NEAR(glm::length(r.HandPosition() - reach->transform().Position()), 0, 0.02f);
    EXPECT_EQ(r.performer->Goal(anim::Limb::RightArm).positionWeight, 1.0f);

    StepSeconds(1.0f);  // 2.5 s: on its way back since 2 s
    EXPECT_LT(r.helper->rHandIk, 1.0f);
    EXPECT_GT(r.helper->rHandIk, 0.0f);
    EXPECT_EQ(r.helper->rHandTarget.Get(), reach.Get());
    EXPECT_FALSE(r.control->enabled());
    StepSeconds(0.6f);  // 3.1 s: back, the editor's target again, the controls given back
    EXPECT_NEAR(r.helper->rHandIk, 0.0f, 1e-5f);
    EXPECT_EQ(r.helper->rHandTarget.Get(), rest.Get());
    EXPECT_TRUE(r.control->enabled());
    EXPECT_TRUE(r.motor->enabled());
}

TEST_F(HandReach, UnderASecondTheReturnStartsAtOnce) {
    r.helper->SwitchRHandTarget(reach.Get(), 0.5f, true);
    StepFrames(3);
    // The return was due a half second ago: the rise is finished and played backwards.
    EXPECT_LT(r.helper->rHandIk, 1.0f);
    EXPECT_GT(r.helper->rHandIk, 0.9f);
    EXPECT_FALSE(r.helper->rHandIkSmooth.IsForwards());
    EXPECT_EQ(r.helper->rHandTarget.Get(), reach.Get());
    StepSeconds(1.1f);
    EXPECT_NEAR(r.helper->rHandIk, 0.0f, 1e-5f);
    EXPECT_EQ(r.helper->rHandTarget.Get(), rest.Get());
    EXPECT_TRUE(r.control->enabled());
}

TEST_F(HandReach, ReachingTwiceRestartsTheRiseFromNothing) {
    r.helper->SwitchRHandTarget(reach.Get(), 3, true);
    StepSeconds(3.2f);
    r.helper->SwitchRHandTarget(reach.Get(), 3, true);
    StepFrames(2);
    EXPECT_LT(r.helper->rHandIk, 0.2f);
    EXPECT_TRUE(r.helper->rHandIkSmooth.IsForwards());
}

TEST_F(HandReach, KeepingControlLeavesTheCharacterWalkingUntilTheEnd) {
    // As the screen flow asks: control stays on for the reach, and is set to the flag's
    // value (off) when it ends.
    device->Now().Press(engine::input::Key::W);
    r.helper->SwitchRHandTarget(reach.Get(), 1.5f, false);
    StepSeconds(1.0f);
    EXPECT_TRUE(r.control->enabled());
    EXPECT_GT(r.body->Velocity().z, 1.0f);
    StepSeconds(0.6f);
    EXPECT_FALSE(r.control->enabled());
    EXPECT_FALSE(r.motor->enabled());
}

TEST_F(HandReach, StoppingOnReachBringsTheAnimationToRest) {
    device->Now().Press(engine::input::Key::W);
    StepSeconds(1);
    ASSERT_GT(r.performer->Number("Forward"), 0.5f);
    r.helper->SwitchRHandTarget(reach.Get(), 2, true);
    EXPECT_EQ(r.performer->Number("Forward"), 0.0f);
    EXPECT_EQ(r.control->MoveRequest(), glm::vec3(0.0f));
}

TEST_F(HandReach, WithoutATargetTheArmKeepsItsAnimatedPose) {
    r.helper->rHandTarget = nullptr;
    r.helper->SetRHandIk(1);
    StepFrames(2);
    EXPECT_EQ(r.performer->Goal(anim::Limb::RightArm).positionWeight, 0.0f);
    r.helper->rHandTarget = reach;
    StepFrames(1);
    EXPECT_EQ(r.performer->Goal(anim::Limb::RightArm).positionWeight, 1.0f);
    EXPECT_NEAR(glm::length(r.HandPosition() - reach->transform().Position()), 0, 0.02f);
}

}  // namespace
}  // namespace Tovak::Quadrel::test
