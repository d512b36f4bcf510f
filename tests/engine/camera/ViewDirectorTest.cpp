/*
 * Tests how the director picks a viewpoint and moves the main camera to it. Each test makes a main
 * camera with default transition settings and then views to compete for it. A Step lets the
 * director choose and write the pose and lens to the camera, so a change shows only after the next
 * Step. Where frames are counted, 50 of them make one second.
 */
#include <gtest/gtest.h>

#include "engine/camera/ViewDirector.h"
#include "tests/engine/camera/ViewTestScene.h"
#include "tests/support/Harness.h"

namespace engine::camera {
namespace {

using test::ExpectNear;
using test::MainCamera;
using test::MakeView;

class Directing : public engine::test::EngineTest {};

// The curve expected of the Eased style, for t from 0 to 1, as nothing is clamped. It is slow at
// both ends: 0.25 gives 0.156 and 0.5 gives 0.5.
float Eased(float t) { return t * t * (3 - 2 * t); }

TEST_F(Directing, TheLiveViewOfTheHighestRankIsShownAndTheLatestWinsATie) {
    MainCamera main = MainCamera::Make({TransitionStyle::Cut, 0});
    Viewpoint& low = MakeView("low", {1, 0, 0}, {0, 0, 1}, 5);
    Viewpoint& high = MakeView("high", {2, 0, 0}, {0, 0, 1}, 20);
    // Made inactive, so it does not compete with high at the first Step.
    Viewpoint& alsoHigh = MakeView("alsoHigh", {3, 0, 0}, {0, 0, 1}, 20, false);
    Step();
    EXPECT_EQ(main.director->LiveViewpoint(), &high);
    ExpectNear(main.object->transform().Position(), {2, 0, 0});

    alsoHigh.sceneObject().Activate(true);  // same rank, live later
    Step();
    EXPECT_EQ(main.director->LiveViewpoint(), &alsoHigh);

    alsoHigh.sceneObject().Activate(false);
    high.SetEnabled(false);                 // a disabled view is not live either
    Step();
    EXPECT_EQ(main.director->LiveViewpoint(), &low);
    ExpectNear(main.object->transform().Position(), {1, 0, 0});

    low.sceneObject().Activate(false);      // nothing live: the last view is held
    Step();
    EXPECT_EQ(main.director->LiveViewpoint(), nullptr);
    ExpectNear(main.object->transform().Position(), {1, 0, 0});
    EXPECT_FALSE(main.director->InTransition());
}

TEST_F(Directing, ATransitionsWeightRisesOverItsDurationMixingPoseAndLens) {
    MainCamera main = MainCamera::Make({TransitionStyle::Eased, 1.0f});
    Viewpoint& from = MakeView("from", {0, 0, 0}, {0, 0, 1}, 10);
    from.lens = {60, 0.3f, 1000};
    Step();  // the first view is cut to: there is nothing to travel from
    EXPECT_FALSE(main.director->InTransition());
    EXPECT_FLOAT_EQ(main.camera->verticalAngle, 60);

    // Its higher rank starts the transition at the next Step, whose time already counts: frame 1
    // has the weight Eased(0.02), not 0.
    Viewpoint& to = MakeView("to", {10, 0, 0}, {1, 0, 0}, 20);
    to.lens = {30, 0.5f, 500};
    float last = 0;
    for (int frame = 1; frame <= 50; ++frame) {
        Step(0.02f);
        const float w = Eased(static_cast<float>(frame) * 0.02f);
        // On frame 50 the second is over and the transition has ended, so only pose and lens are
        // checked there, with w = 1.
        if (frame < 50) {
            ASSERT_TRUE(main.director->InTransition()) << frame;
            EXPECT_EQ(main.director->TransitionTarget(), &to);
            EXPECT_NEAR(main.director->TransitionWeight(), w, 1e-4f) << frame;
            EXPECT_GT(main.director->TransitionWeight(), last);
            last = main.director->TransitionWeight();
        }
        // Position and lens mix linearly by the eased weight. At frame 25, w is 0.5: x is 5, the
        // angle 45, near 0.4 and far 750.
        EXPECT_NEAR(main.object->transform().Position().x, 10 * w, 1e-3f) << frame;
        EXPECT_NEAR(main.camera->verticalAngle, 60 - 30 * w, 1e-3f) << frame;
        EXPECT_NEAR(main.camera->nearDistance, 0.3f + 0.2f * w, 1e-4f);
        EXPECT_NEAR(main.camera->farDistance, 1000 - 500 * w, 1e-2f);
        if (frame == 25) {  // half way, eased to one half: the view has turned half of 90°
            const glm::vec3 forward = main.object->transform().Forward();
            // atan2(x, z) measures the heading from +Z towards +X, so the turn runs from 0° to
            // 90°.
            EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 45, 0.1f);
        }
    }
    EXPECT_FALSE(main.director->InTransition());
    EXPECT_EQ(main.director->TransitionTarget(), nullptr);
    EXPECT_FLOAT_EQ(main.director->TransitionWeight(), 1);
    ExpectNear(main.object->transform().Forward(), {1, 0, 0});
}

TEST_F(Directing, RulesPickTransitionsByNameAndACutJumps) {
    MainCamera main = MainCamera::Make({TransitionStyle::Eased, 2.0f});
    // The first rule serves the way to target, the second the way from it; the 2 s ease remains
    // for pairs without a rule.
    main.director->rules = {{"", "target", {TransitionStyle::Cut, 0}},
                            {"target", "", {TransitionStyle::Linear, 0.5f}}};
    Viewpoint& aim = MakeView("aim", {0, 0, 0}, {0, 0, 1}, 10);
    Viewpoint& target = MakeView("target", {4, 0, 0}, {0, 0, 1}, 20, false);
    Step();
    target.sceneObject().Activate(true);
    Step();
    // Under the default the camera would still be travelling here, so this shows that the cut was
    // picked.
    EXPECT_FALSE(main.director->InTransition());
    ExpectNear(main.object->transform().Position(), {4, 0, 0});

    target.sceneObject().Activate(false);
    Step(0.1f);
    ASSERT_TRUE(main.director->InTransition());
    EXPECT_EQ(main.director->TransitionTarget(), &aim);
    // 0.1 s of the rule's 0.5 s is 0.2, which leaves the camera at x = 3.2 on its way back to 0.
    EXPECT_NEAR(main.director->TransitionWeight(), 0.2f, 1e-5f);  // linear
    EXPECT_NEAR(main.object->transform().Position().x, 4 * 0.8f, 1e-4f);
    EXPECT_EQ(main.director->SettingsFor(&aim, &aim).seconds, 2.0f);  // no rule: the default
}

TEST_F(Directing, AnInterruptedTransitionStartsFromWhereTheViewIs) {
    MainCamera main = MainCamera::Make({TransitionStyle::Linear, 1.0f});
    MakeView("a", {0, 0, 0}, {0, 0, 1}, 10);
    Viewpoint& b = MakeView("b", {10, 0, 0}, {0, 0, 1}, 20, false);
    Viewpoint& c = MakeView("c", {0, 10, 0}, {0, 0, 1}, 30, false);
    Step();
    b.sceneObject().Activate(true);
    StepFrames(25);  // half way to b
    const glm::vec3 midway = main.object->transform().Position();
    ExpectNear(midway, {5, 0, 0});
    c.sceneObject().Activate(true);
    Step();
    EXPECT_EQ(main.director->TransitionTarget(), &c);
    EXPECT_NEAR(main.director->TransitionWeight(), 0.02f, 1e-5f);  // a fresh second, begun
    // 2% of the way from the midway point, not from a's or b's view.
    ExpectNear(main.object->transform().Position(), midway + (glm::vec3(0, 10, 0) - midway) * 0.02f);
    // With the Step above this makes 50 frames, the full second of the new transition.
    StepFrames(49);
    EXPECT_FALSE(main.director->InTransition());
    ExpectNear(main.object->transform().Position(), {0, 10, 0});
}

TEST_F(Directing, AViewWithAFocusFacesItAndTheDirectorRunsAfterLateCallbacks) {
    MainCamera main = MainCamera::Make({TransitionStyle::Cut, 0});
    Ref<SceneObject> player = SceneObject::Create("player");
    player->transform().SetPosition({0, 0, 5});
    Viewpoint& v = MakeView("v", {0, 0, 0}, {1, 0, 0});
    v.focus = &player->transform();
    v.focusOffset = {0, 5, 0};
    // Something that moves the player in its late callback: the view already sees the move.
    struct Mover : Component {
        void OnLateFrame() override { transform().SetPosition({5, 0, 0}); }
    };
    player->Add<Mover>();
    Step();
    // The aim is from the origin to the moved player plus the offset, (5, 5, 0). Had the director
    // run before the late callback, it would have aimed at (0, 5, 5).
    ExpectNear(main.object->transform().Forward(), glm::normalize(glm::vec3(5, 5, 0)));
}

}  // namespace
}  // namespace engine::camera
