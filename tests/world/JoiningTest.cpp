// Joining the shared school with a real world server and real clients over loopback.
#include <memory>

#include "engine/core/FrameClock.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "tests/world/JoiningFixture.h"

namespace joining_test {
namespace {

using engine::FrameClock;
using engine::physics::Body;
using engine::physics::Motion;

TEST_F(JoiningTest, PickStartPosKeepsTheEarlierOfTiesAndFallsBackToTheFirstGroup) {
    auto random = std::make_shared<engine::test::ScriptedRandom>();
    engine::Random::SetSource(random);
    // A and B are both 10 units from the origin, which makes the tie; Far is out of reach from
    // each position used below.
    Ref<SceneObject> a = Group("A", {10, 0, 0}, {{10, 0, 1}});
    Ref<SceneObject> b = Group("B", {-10, 0, 0}, {{-10, 0, 1}, {-10, 0, 2}});
    Ref<SceneObject> far = Group("Far", {500, 0, 0}, {{500, 0, 1}});
    Ref<SceneObject> player = SceneObject::Create("Player");
    // The distance is taken to the group object, not to its points. From (90, 0, 0) B is exactly
    // 100 away and does not count, so group 0 is used although Far is 410 away. In the last case
    // the player stands right on B and still gets A, because a first placement ignores distance.
    const struct {
        const char* what;
        glm::vec3 at;
        std::vector<Ref<SceneObject>> groups;
        bool first;
        Ref<SceneObject> expect;
    } cases[] = {
        {"equal distances keep the earlier group", {0, 0, 0}, {a, b}, false, a},
        {"equal distances keep the earlier group, other order", {0, 0, 0}, {b, a}, false, b},
        {"the nearer group", {-9, 0, 0}, {a, b}, false, b},
        {"none within 100 units: group 0", {0, 0, 400}, {far, b}, false, far},
        {"exactly 100 units is not within", {90, 0, 0}, {far, b}, false, far},
        {"the first placement takes group 0 wherever the player is", {-10, 0, 0}, {a, b}, true, a},
    };
    for (const auto& c : cases) {
        // One number is queued for each pick, and 0 draws the group's first child.
        random->PushInt(0);
        player->transform().SetPosition(c.at);
        SceneObject* point = CustomNetManager::PickStartPos(c.groups, *player, c.first);
        ASSERT_NE(point, nullptr) << c.what;
        // The parent of the returned point shows which group was chosen.
        EXPECT_EQ(point->transform().Parent(), &c.expect->transform()) << c.what;
    }
    // The child is drawn from 0 to the child count (a draw beyond it is clamped into it).
    random->PushInt(5);
    player->transform().SetPosition({-10, 0, 0});
    // B has two points, so the draw of 5 ends at the last one, "Point 2". A has a single point, so
    // the same draw gives "Point 1".
    EXPECT_EQ(CustomNetManager::PickStartPos({a, b}, *player, false)->name(), "Point 2");
    random->PushInt(5);
    EXPECT_EQ(CustomNetManager::PickStartPos({a}, *player, true)->name(), "Point 1");
    Ref<SceneObject> empty = SceneObject::Create("Empty");
    // A group without children and an empty list both give null, so a caller has to expect having
    // no place.
    EXPECT_EQ(CustomNetManager::PickStartPos({empty}, *player, true), nullptr);
    EXPECT_EQ(CustomNetManager::PickStartPos({}, *player, true), nullptr);
}

// Follows one join through its stages: authenticated, created on the server, spawned at the
// client, placed. Times are read from the frame clock, with 0.1 seconds of room for the frames
// that messages take.
TEST_F(JoiningTest, APlayerIsCreatedASecondAfterItsJoinMessageAndPlacedHalfASecondLater) {
    CustomNetManager& server = Server();
    CustomNetManager& mira = Client(server, "mira", 7);
    EXPECT_TRUE(mira.loadingScreen->IsActive());
    EXPECT_FALSE(mira.uiPanel->IsActive());
    EXPECT_FALSE(mira.isHost);
    ASSERT_TRUE(Run([&] { return mira.client()->IsAuthenticated(); }));
    const float joinedAt = FrameClock::Now();
    EXPECT_TRUE(mira.leaveRoom->sceneObject().IsActive());
    engine::net::Link* link = LinkOf(server, "mira");
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(Run([&] { return link->Player() != nullptr; }));
    EXPECT_NEAR(FrameClock::Now() - joinedAt, 1.0f, 0.1f);
    SceneObject& serverCopy = *link->Player();
    // In the yard (entry 0) on the server, named by the ticket.
    EXPECT_EQ(serverCopy.scene(), server.loadedScenes.at("Level School_Yard").Get());
    EXPECT_EQ(serverCopy.Find<PlayerHandler>()->Username(), "mira");
    ASSERT_TRUE(Run([&] { return LocalPlayer(mira) != nullptr; }));
    SceneObject& own = *LocalPlayer(mira);
    // The player exists but is not placed yet, so the loading screen must still cover it.
    EXPECT_TRUE(mira.loadingScreen->IsActive());
    const float createdAt = FrameClock::Now();
    ASSERT_TRUE(Run([&] { return !mira.loadingScreen->IsActive(); }));
    EXPECT_NEAR(FrameClock::Now() - createdAt, 0.5f, 0.1f);
    // At the first group's only point, at rest.
    EXPECT_TRUE(Near(own.transform().Position(), {3, 0, 4})) << own.transform().Position().x;
    EXPECT_EQ(own.Find<Body>()->Velocity(), glm::vec3(0.0f));
    EXPECT_EQ(Label(own), "mira");
    EXPECT_EQ(Dressed(own), "once");

    // The owner's copy carries "AT_"; the server's and everybody else's do not.
    const std::string id = std::to_string(own.Find<engine::net::Networked>()->NetId());
    // With net id 5 the owner would see "AT_5_Player" and everyone else "5_Player".
    EXPECT_EQ(own.name(), "AT_" + id + "_Player");
    // Physics moves the body at its owner. Elsewhere it is kinematic, so that reported poses are
    // not fought by the simulation.
    EXPECT_EQ(own.Find<Body>()->motion, Motion::Dynamic);
    RunFrames(2);
    EXPECT_EQ(serverCopy.name(), id + "_Player");
    EXPECT_EQ(serverCopy.Find<Body>()->motion, Motion::Kinematic);
    // Noor arrives when Mira has long been spawned, so the label and the avatar must reach her
    // with the existing state and not through a change she could have watched.
    CustomNetManager& noor = Client(server, "noor", 8);
    ASSERT_TRUE(Run([&] { return CopyOf(noor, serverCopy) != nullptr && LocalPlayer(noor) != nullptr; }));
    RunFrames(2);
    SceneObject& miraAtNoor = *CopyOf(noor, serverCopy);
    EXPECT_EQ(miraAtNoor.name(), id + "_Player");
    EXPECT_EQ(miraAtNoor.Find<Body>()->motion, Motion::Kinematic);
    EXPECT_EQ(Label(miraAtNoor), "mira");
    EXPECT_EQ(Dressed(miraAtNoor), "once");
}

TEST_F(JoiningTest, TheNameComesFromTheTicketNotFromTheJoinMessage) {
    CustomNetManager& server = Server();
    // Built by hand instead of with Client, which would turn the skipped login off again.
    CustomNetManager& mira = Manager("mira");
    mira.ticket = Ticket("mira", 7);
    Step();
    // The login is skipped, so the join message says "Test".
    mira.m_debugSkipUserAuth = true;
    mira.SetIp("127.0.0.1");
    mira.port = server.server()->Port();
    mira.JoinHost();
    // LinkOf is null until the server knows the name, so it is tested before Player is asked for.
    ASSERT_TRUE(Run([&] { return LinkOf(server, "mira") && LinkOf(server, "mira")->Player(); }));
    EXPECT_EQ(LinkOf(server, "mira")->Player()->Find<PlayerHandler>()->username, "mira");
}

TEST_F(JoiningTest, AHostsPlayersAreLabelledAndDressedByTheirSpawnAlone) {
    CustomNetManager& host = Manager("Host");
    host.m_debugSkipUserAuth = true;
    Step();
    host.hostButton->clicked.Invoke();
    EXPECT_TRUE(host.isHost);
    EXPECT_FALSE(host.uiPanel->IsActive());
    EXPECT_FALSE(host.loadingScreen->IsActive());
    ASSERT_TRUE(Run([&] { return LocalPlayer(host) != nullptr && host.loadedScenes.size() == 2; }));
    SceneObject& own = *LocalPlayer(host);
    // A second dressing would come late, if at all. The extra frames give it time to move the
    // machine on to "twice".
    RunFrames(30);
    // The host's own player: the skipped login's name "Test".
    EXPECT_EQ(own.Find<PlayerHandler>()->username, "Test");
    EXPECT_EQ(Label(own), "Test");
    EXPECT_EQ(Dressed(own), "once");
    // rfind with position 0 looks at the start of the name alone: 0 means the prefix is there,
    // npos that it is not.
    EXPECT_EQ(own.name().rfind("AT_", 0), 0u) << own.name();
    EXPECT_TRUE(Near(own.transform().Position(), {3, 0, 4}));

    // A host has a server like the dedicated one, so Client can take its port in the same way.
    CustomNetManager& guest = Client(host, "guest", 9);
    engine::net::Link* link = nullptr;
    ASSERT_TRUE(Run([&] { return (link = LinkOf(host, "guest")) && link->Player() && LocalPlayer(guest); }));
    RunFrames(30);
    SceneObject& guestOnHost = *link->Player();
    EXPECT_EQ(Label(guestOnHost), "guest");
    EXPECT_EQ(Dressed(guestOnHost), "once");
    EXPECT_EQ(guestOnHost.name().rfind("AT_", 0), std::string::npos);
    // On the pure client both come from its own start.
    EXPECT_EQ(Dressed(*LocalPlayer(guest)), "once");
    // The other direction: the host's own player as the guest sees it.
    SceneObject* hostAtGuest = CopyOf(guest, own);
    ASSERT_NE(hostAtGuest, nullptr);
    EXPECT_EQ(Label(*hostAtGuest), "Test");
    EXPECT_EQ(Dressed(*hostAtGuest), "once");
}

TEST_F(JoiningTest, ARemoteCopyGlidesToTheReportedPoseAndJumpsAtATenthOfASecond) {
    CustomNetManager& server = Server();
    CustomNetManager& mira = Client(server, "mira", 7);
    CustomNetManager& noor = Client(server, "noor", 8);
    ASSERT_TRUE(Run([&] { return LocalPlayer(mira) && LocalPlayer(noor) && !mira.loadingScreen->IsActive(); }));
    SceneObject& miraOnServer = *LinkOf(server, "mira")->Player();
    SceneObject* copy = nullptr;
    ASSERT_TRUE(Run([&] { return (copy = CopyOf(noor, miraOnServer)) != nullptr; }));
    // The copy must be at rest first, or the glide measured below would still contain the
    // placement.
    RunFrames(40);  // everybody settled at the spawn point

    const glm::vec3 to(5, 0, 6);
    const glm::quat turned = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
    LocalPlayer(mira)->transform().SetPosition(to);
    LocalPlayer(mira)->transform().SetRotation(turned);
    auto* sync = copy->Find<Tovak::Quadrel::NetworkPlayerInterpolation>();
    // recentPos is the last pose received, the goal of the glide. Waiting for it and not for the
    // transform catches the copy while it may still be on its way.
    ASSERT_TRUE(Run([&] { return Near(sync->recentPos, to, 0.01f); }))
        << sync->recentPos.x << " " << sync->recentPos.z << " server "
        << miraOnServer.Find<Tovak::Quadrel::NetworkPlayerInterpolation>()->recentPos.x << " own "
        << LocalPlayer(mira)->transform().Position().x;
    // Frames of 20 ms: a fifth of the way each frame.
    const glm::vec3 before = copy->transform().Position();
    // The share covered is the frame time over 0.1 seconds, here 0.02 / 0.1 = 0.2. A copy at x = 3
    // with its goal at 5 would move to 3.4.
    Step(0.02f);
    EXPECT_TRUE(Near(copy->transform().Position(), glm::mix(before, sync->recentPos, 0.2f), 1e-4f));
    // The server's own copy glides the same way.
    ASSERT_TRUE(Run([&] { return Near(miraOnServer.transform().Position(), to, 0.05f); }));
    // A frame of 0.1 s goes all the way.
    Step(0.1f);
    // 0.1 / 0.1 gives the whole way, so the copy lands on the goal without overshooting.
    EXPECT_TRUE(Near(copy->transform().Position(), sync->recentPos, 1e-5f));
    // The tight bound compares the copy with what it received, the wider one with what the owner
    // set at the far end.
    EXPECT_LT(Tovak::Quadrel::NetworkPlayerInterpolation::AngleDegrees(copy->transform().Rotation(), sync->recentRot), 0.01f);
    EXPECT_LT(Tovak::Quadrel::NetworkPlayerInterpolation::AngleDegrees(copy->transform().Rotation(), turned), 0.5f);
}

// Both limits are measured from the last reported pose, kept in prevPos and prevRot, and not from
// the previous frame. Small changes therefore add up until they are sent, and a slow drift cannot
// go unreported for good.
TEST_F(JoiningTest, TheOwnerReportsOnlyAMoveOfTheMinimumOrATurnOfMoreThanADegree) {
    CustomNetManager& server = Server();
    CustomNetManager& mira = Client(server, "mira", 7);
    ASSERT_TRUE(Run([&] { return LocalPlayer(mira) && !mira.loadingScreen->IsActive(); }));
    RunFrames(5);
    SceneObject& own = *LocalPlayer(mira);
    SceneObject& onServer = *LinkOf(server, "mira")->Player();
    auto* owner = own.Find<Tovak::Quadrel::NetworkPlayerInterpolation>();
    auto* kept = onServer.Find<Tovak::Quadrel::NetworkPlayerInterpolation>();
    // The server must hold the spawn pose before the drift starts, so that later changes come from
    // this test's moves.
    ASSERT_TRUE(Run([&] { return Near(kept->recentPos, {3, 0, 4}); }));
    const glm::vec3 start = owner->prevPos;
    EXPECT_EQ(start, own.transform().Position());

    // A drift below 1e-10 squared is kept back until it adds up.
    const float step = 7e-6f;  // 4.9e-11 squared
    own.transform().SetPosition(start + glm::vec3(step, 0, 0));
    Step();
    EXPECT_EQ(owner->prevPos, start);
    own.transform().SetPosition(start + glm::vec3(2 * step, 0, 0));
    Step();
    // Exact equality works because prevPos takes over the position that was set, computed here by
    // the same expression.
    EXPECT_EQ(owner->prevPos, start + glm::vec3(2 * step, 0, 0));

    // Turning: 0.9 degrees is not reported, 1.1 in all is.
    const glm::quat base = own.transform().Rotation();
    const glm::quat reported = owner->prevRot;
    // Each angle counts from base, so turn(1.1f) after turn(0.9f) is 1.1 degrees in all and just
    // 0.2 more than the frame before.
    const auto turn = [&](float degrees) { return base * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); };
    own.transform().SetRotation(turn(0.9f));
    Step();
    EXPECT_EQ(owner->prevRot, reported);
    own.transform().SetRotation(turn(1.1f));
    Step();
    EXPECT_NE(owner->prevRot, reported);
    ASSERT_TRUE(Run([&] {
        // Had the turn not arrived, the difference would be about 1.1 degrees, well above this
        // bound.
        return Tovak::Quadrel::NetworkPlayerInterpolation::AngleDegrees(kept->recentRot, turn(1.1f)) < 0.2f;
    }));
    // At rest nothing more goes out.
    const glm::quat last = owner->prevRot;
    RunFrames(5);
    EXPECT_EQ(owner->prevRot, last);
}

TEST_F(JoiningTest, QTakesThePlayerToTheLibraryAndAnUnknownPlaceIsRefused) {
    // The scripted device stands in for the keyboard, so the key press falls into a chosen frame.
    auto device = std::make_shared<engine::input::ScriptedDevice>();
    engine::input::Input::UseDevice(device);
    CustomNetManager& server = Server();
    CustomNetManager& mira = Client(server, "mira", 7);
    ASSERT_TRUE(Run([&] { return LocalPlayer(mira) && !mira.loadingScreen->IsActive(); }));
    SceneObject& onServer = *LinkOf(server, "mira")->Player();

    device->Now().Tap(engine::input::Key::Q);
    Step();
    // The screen goes up in the frame of the key press, before the server can have answered.
    EXPECT_TRUE(mira.loadingScreen->IsActive());
    ASSERT_TRUE(Run([&] { return !mira.loadingScreen->IsActive(); }));
    EXPECT_EQ(onServer.scene(), server.loadedScenes.at("Level School_Library").Get());
    // The library has a single group with a single point, so the place is certain.
    EXPECT_TRUE(Near(LocalPlayer(mira)->transform().Position(), {301, 0, 2}));
    // Players in another sub-scene are not streamed: a client in the yard has no copy of her
    // until she comes to the yard, and loses it when she goes again.
    CustomNetManager& noor = Client(server, "noor", 8);
    ASSERT_TRUE(Run([&] { return LocalPlayer(noor) && !noor.loadingScreen->IsActive(); }));
    RunFrames(10);
    EXPECT_EQ(CopyOf(noor, onServer), nullptr);
    LocalPlayer(mira)->Find<Tovak::Quadrel::NetSceneSwitch>()->SendPlayer("Level School_Yard");
    // Waiting for Mira's loading screen as well makes sure this move is over before the next one
    // is asked for.
    ASSERT_TRUE(Run([&] { return CopyOf(noor, onServer) != nullptr && !mira.loadingScreen->IsActive(); }));
    LocalPlayer(mira)->Find<Tovak::Quadrel::NetSceneSwitch>()->SendPlayer("Level School_Library");
    ASSERT_TRUE(Run([&] { return CopyOf(noor, onServer) == nullptr && !mira.loadingScreen->IsActive(); }));
    EXPECT_TRUE(Near(LocalPlayer(mira)->transform().Position(), {301, 0, 2}));

    // No such place: the server says so and the loading screen goes.
    LocalPlayer(mira)->Find<Tovak::Quadrel::NetSceneSwitch>()->SendPlayer("Level School_Nowhere");
    EXPECT_TRUE(mira.loadingScreen->IsActive());
    ASSERT_TRUE(Run([&] { return !mira.loadingScreen->IsActive(); }));
    // The refusal must leave her where she was: same scene on the server and, after enough frames
    // for a late placement to show, the same position on the client.
    EXPECT_EQ(onServer.scene(), server.loadedScenes.at("Level School_Library").Get());
    RunFrames(40);
    EXPECT_TRUE(Near(LocalPlayer(mira)->transform().Position(), {301, 0, 2}));
}

TEST_F(JoiningTest, LeavingOnAClientAndOnAHost) {
    CustomNetManager& host = Manager("Host");
    // The host has no ticket, so its own player joins with the login skipped.
    host.m_debugSkipUserAuth = true;
    Step();
    host.StartHost();
    CustomNetManager& guest = Client(host, "guest", 9);
    ASSERT_TRUE(Run([&] { return LocalPlayer(guest) && LocalPlayer(host) && LinkOf(host, "guest"); }));
    // The guest leaves: only its client stops; the host serves on.
    guest.leaveRoom->clicked.Invoke();
    // Leaving takes effect within the click; the server notices later, which is why its link count
    // is polled.
    EXPECT_FALSE(guest.isConnected());
    EXPECT_TRUE(guest.uiPanel->IsActive());
    EXPECT_FALSE(guest.leaveRoom->sceneObject().IsActive());
    // The link that remains is the host's own client.
    ASSERT_TRUE(Run([&] { return host.server()->LinkCount() == 1; }));
    EXPECT_TRUE(host.isConnected());

    // The guest comes back; the host leaves and takes its server and own client with it.
    guest.ticket = Ticket("guest", 9);
    guest.JoinHost();
    ASSERT_TRUE(Run([&] { return LocalPlayer(guest) != nullptr; }));
    host.LeaveRoom();
    EXPECT_FALSE(host.isConnected());
    // The server object is gone after this, so helpers that go through server(), such as LinkOf,
    // no longer work on the host.
    EXPECT_EQ(host.server(), nullptr);
    EXPECT_TRUE(host.uiPanel->IsActive());
    EXPECT_FALSE(host.leaveRoom->sceneObject().IsActive());
    EXPECT_TRUE(host.loadedScenes.empty());
    // The guest did nothing itself. It has to find out over the network that the host is gone and
    // then restore its own panel.
    ASSERT_TRUE(Run([&] { return !guest.isConnected(); }));
    EXPECT_TRUE(guest.uiPanel->IsActive());
    EXPECT_FALSE(guest.chatWindow->IsActive());

    // With directToAWS the panel stays away.
    CustomNetManager& kiosk = Manager("Kiosk");
    // Set before the first frame, so the manager starts up with it.
    kiosk.directToAWS = true;
    Step();
    kiosk.StartHost();
    kiosk.LeaveRoom();
    EXPECT_FALSE(kiosk.uiPanel->IsActive());
}

TEST_F(JoiningTest, AClientThatLeavesDuringTheCreationWaitGetsNoPlayer) {
    CustomNetManager& server = Server();
    CustomNetManager& mira = Client(server, "mira", 7);
    // The link is known by name as soon as the client is accepted, while its player is still about
    // a second away.
    ASSERT_TRUE(Run([&] { return LinkOf(server, "mira") != nullptr; }));
    // Ten frames are well inside the creation wait, so leaving now meets a creation that is still
    // pending.
    RunFrames(10);
    mira.LeaveRoom();
    ASSERT_TRUE(Run([&] { return server.server()->LinkCount() == 0; }));
    RunFrames(80);  // past the second
    // The pending creation must notice that its link is gone: no player may appear once the wait
    // is over, and the server must go on running.
    EXPECT_EQ(server.server()->ObjectCount(), 0u);
    EXPECT_TRUE(server.isConnected());
}

TEST_F(JoiningTest, TheAddressFollowsEveryKeystroke) {
    CustomNetManager& m = Manager("Panel");
    Step();
    std::string typed;
    for (char c : std::string("10.0.0.7")) {
        // Every prefix counts, including unfinished ones such as "10.", which are stored as typed.
        // No frame is stepped in between, so the address has to change within SetText itself.
        typed += c;
        m.hostIpField->SetText(typed);
        EXPECT_EQ(m.address, typed);
    }
}

}  // namespace
}  // namespace joining_test
