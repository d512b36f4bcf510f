// The small parts around joining: the screen flow's connection test, the objects a sub-scene
// only has on its own, rotation copies and the networked leave button.
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "tests/world/JoiningFixture.h"
#include "world/IsNetworkConnected.h"
#include "world/LeaveGameButton.h"
#include "world/NonNetObjectDisabler.h"
#include "world/OrientationSynchronizer.h"

namespace joining_test {
namespace {

using Tovak::Quadrel::LeaveGameButton;
using Tovak::Quadrel::NonNetObjectDisabler;
using Tovak::Quadrel::OrientationSynchronizer;

class JoiningPartsTest : public JoiningTest {
protected:
    // Where a graph with IsNetworkConnected goes: "Up" or "Down".
    std::string Check() {
        // The action sends UP or DOWN and the state reached is the answer. Up and Down have no way
        // out, so each call builds a new machine. If neither event came, the result would be
        // "Check" and match no expectation.
        auto graph = engine::fsm::GraphBuilder("connection")
                         .State("Check")
                         .Action<pellowen::Action::IsNetworkConnected>({{"connected", "UP"}, {"disconnected", "DOWN"}})
                         .On("UP", "Up")
                         .On("DOWN", "Down")
                         .State("Up")
                         .State("Down")
                         .Start("Check")
                         .Build();
        auto& machine = SceneObject::Create("Flow")->Add<engine::fsm::StateMachine>();
        EXPECT_TRUE(machine.Use(graph));
        StepFrames(2);
        return std::string(machine.ActiveStateName());
    }
};

TEST_F(JoiningPartsTest, TheConnectionTestFollowsTheManager) {
    EXPECT_EQ(Check(), "Down");  // no manager
    CustomNetManager& host = Manager("Host");
    Step();
    EXPECT_EQ(Check(), "Down");  // a manager, not online
    // No frame is stepped here; the two frames inside Check are enough for the new state to be
    // seen.
    host.StartHost();
    EXPECT_EQ(Check(), "Up");
    host.LeaveRoom();
    EXPECT_EQ(Check(), "Down");
}

// The existence of a manager decides, not a connection: the second half creates one but never
// starts it.
TEST_F(JoiningPartsTest, StandAloneObjectsGoInANetworkGameOnly) {
    Ref<SceneObject> alone = SceneObject::Create("Practice Target");
    alone->Add<NonNetObjectDisabler>();
    StepFrames(2);
    EXPECT_TRUE(alone);
    Manager("Manager");
    Ref<SceneObject> networked = SceneObject::Create("Practice Target");
    networked->Add<NonNetObjectDisabler>();
    StepFrames(2);
    // A Ref turns false when its object is destroyed, so this checks for removal and not just for
    // deactivation.
    EXPECT_FALSE(networked);
}

TEST_F(JoiningPartsTest, RotationIsCopiedOnceOrEveryFrame) {
    Ref<SceneObject> target = SceneObject::Create("Target");
    const auto turn = [](float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); };
    target->transform().SetRotation(turn(30));
    // dynamicOrientation stays at its default here, so this one takes the target's 30 degrees in
    // the first frame and ignores the later turn to 75.
    auto& once = SceneObject::Create("Once")->Add<OrientationSynchronizer>();
    once.targetOrientation = target;
    auto& always = SceneObject::Create("Always")->Add<OrientationSynchronizer>();
    always.targetOrientation = target;
    always.dynamicOrientation = true;
    auto& none = SceneObject::Create("Without target")->Add<OrientationSynchronizer>();
    // Following every frame without a target must leave the object at its initial rotation.
    none.dynamicOrientation = true;
    Step();
    target->transform().SetRotation(turn(75));
    Step();
    using Tovak::Quadrel::NetworkPlayerInterpolation;
    EXPECT_LT(NetworkPlayerInterpolation::AngleDegrees(once.transform().Rotation(), turn(30)), 0.1f);
    EXPECT_LT(NetworkPlayerInterpolation::AngleDegrees(always.transform().Rotation(), turn(75)), 0.1f);
    EXPECT_LT(NetworkPlayerInterpolation::AngleDegrees(none.transform().Rotation(), turn(0)), 0.1f);
}

TEST_F(JoiningPartsTest, TheLeaveButtonShowsWhileThePlayerIsHereAndStopsTheHost) {
    CustomNetManager& host = Manager("Host");
    host.m_debugSkipUserAuth = true;
    auto& button = SceneObject::Create("Leave game")->Add<engine::ui::Button>();
    // The component goes onto the template before the host starts, so the player spawned from it
    // carries the component. The button itself stands outside the template and outlives the
    // player.
    host.playerTemplate->Add<LeaveGameButton>().leaveButton = Ref<engine::ui::Button>(&button);
    Step();
    host.StartHost();
    ASSERT_TRUE(Run([&] { return LocalPlayer(host) != nullptr; }));
    // The player exists at this point, but its components need a few frames before the button
    // shows.
    RunFrames(3);
    EXPECT_TRUE(button.sceneObject().IsActive());
    button.clicked.Invoke();
    // No frame passes after the click: leaving and hiding the button must both be finished when
    // Invoke returns.
    EXPECT_FALSE(host.isConnected());
    EXPECT_FALSE(button.sceneObject().IsActive());
}

}  // namespace
}  // namespace joining_test
