// A real server and real clients over loopback in one process.

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "engine/core/Scenes.h"
#include "engine/net/Session.h"
#include "tests/engine/net/NetTestWorld.h"

namespace nettest {
namespace {

using namespace engine;
using namespace engine::net;

TEST_F(NetWorld, AuthenticatedConnectionCarriesTheTicketsUserName) {
    StartServer();
    int arrived = 0;
    // Added before the client joins, so the event cannot slip by. Join waits for the client's
    // side, which is why the server's count is waited for separately below.
    server.Authenticated().Add([&](Link&) { ++arrived; });
    Client& client = Join("mira");
    ASSERT_TRUE(Run([&] { return arrived == 1; }));
    Link& link = ServerLinkOf("mira");
    EXPECT_TRUE(link.IsAuthenticated());
    // No account was given and no client existed yet, so Join used 7 + 0.
    EXPECT_EQ(link.AccountId(), 7);
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(NetWorld, RefusedTicketsNeverAuthenticate) {
    StartServer();
    const auto otherKeys = JoinTicket::MakeKeys();
    std::string tampered = Ticket("mira");
    // Changes the middle character to one that surely differs; both letters are valid Base64.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    // The first row takes the contents of a good ticket and signs them again with another key, so
    // the signature is all that is wrong. The expired row has a lifetime of -1 second.
    const struct {
        const char* what;
        std::string ticket;
    } cases[] = {
        {"signed by another key", JoinTicket::Issue(otherKeys.secretKey, *JoinTicket::Check(Ticket("mira"), keys.publicKey,
                                                                                             JoinTicket::Now()),
                                                    JoinTicket::Now())},
        {"expired", Ticket("mira", 7, -1)},
        {"altered", tampered},
        {"not a ticket", "hello"},
        {"empty", ""},
    };
    int authenticated = 0;
    server.Authenticated().Add([&](Link&) { ++authenticated; });
    for (const auto& c : cases) {
        Client& client = Connect(c.ticket);
        bool left = false;
        // Added before any further frame runs, so the refusal is still to come.
        client.Left().Add([&] { left = true; });
        EXPECT_TRUE(Run([&] { return left; })) << c.what;
        EXPECT_FALSE(client.IsAuthenticated()) << c.what;
    }
    EXPECT_EQ(authenticated, 0);
    // Exactly one refusal per row: a rejected ticket is not counted again when its connection
    // closes.
    EXPECT_EQ(server.figures().refusals, std::size(cases));
    EXPECT_TRUE(Logged(LogLevel::Warning, "join ticket refused"));
}

TEST_F(NetWorld, MessagesBeforeTheTicketAreRefused) {
    StartServer();
    int handled = 0;
    server.Handle<JoinRequest>([&](Link&, JoinRequest&) { ++handled; });
    // A link with no client behind it. The bytes are handed to Receive directly, so the result can
    // be checked at once without stepping frames.
    Link& link = server.AddLinkForTest("test");
    Encoder e;
    // A message on the wire is its tag, the 32-bit id of its kind, then its own fields.
    e.U8(static_cast<uint8_t>(Tag::Message));
    e.U32(KindId(JoinRequest::kKind));
    JoinRequest{"mira"}.Write(e);
    server.Receive(link, 0, e.bytes());
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(link.RefusalCount(Refusal::NotAuthenticated), 1u);
}

TEST_F(NetWorld, TypedMessagesReachTheirHandlersBothWays) {
    StartServer();
    std::string joinedAs;
    server.Handle<JoinRequest>([&](Link& link, JoinRequest& m) {
        joinedAs = m.userName;
        // Answers with the name from the ticket, not the one in the message. The two differ in
        // their first letter, so the checks below can tell which was used.
        server.Send(link, JoinRequest{"welcome " + link.UserName()});
    });
    Client& client = Join("mira");
    std::string reply;
    // One message type serves both directions, each side with its own handler. This one is in
    // place before the request goes out.
    client.Handle<JoinRequest>([&](JoinRequest& m) { reply = m.userName; });
    ASSERT_TRUE(client.Send(JoinRequest{"Mira"}));
    ASSERT_TRUE(Run([&] { return !reply.empty(); }));
    EXPECT_EQ(joinedAs, "Mira");
    EXPECT_EQ(reply, "welcome mira");
}

TEST_F(NetWorld, SpawnBringsTheInitialStateAndOwnership) {
    StartServer();
    Client& mira = Join("mira");
    Walker& walker = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    // Changed after the spawn went out: they follow as a delta.
    walker.score = 12;
    // The spawn may arrive with the score still at 0, so this waits for the value as well as the
    // object. The first half also keeps the second from reading a null.
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, walker.NetId()) && WalkerOf(mira, walker.NetId())->score == 12; }));
    Walker& copy = *WalkerOf(mira, walker.NetId());
    EXPECT_EQ(copy.label, "Mira");
    EXPECT_TRUE(copy.IsLocalPlayer());
    EXPECT_TRUE(copy.IsMine());
    EXPECT_FALSE(copy.IsServer());
    EXPECT_EQ(mira.LocalPlayer(), &copy.sceneObject());
    // Client and server share the process's scenes, so the copy sits in the very scene the
    // server's walker is in.
    EXPECT_EQ(copy.sceneObject().scene(), Scenes::Find("Hall"));
}

// Works on the walker alone, without a network. Bit 0 is label, 1 score, 2 pos and 3 rot, in the
// order ShareFields lists them.
TEST(SharedFieldsTest, DirtyBitsFollowDeclarationOrder) {
    Walker w;
    std::vector<std::vector<uint8_t>> snapshots;
    // Each look uses a new SharedFields, but the snapshots outlive it: a look compares the fields
    // with what the last one stored and stores them anew. The pose mask 0b1100 marks pos and rot
    // whether they changed or not.
    const auto dirty = [&] {
        SharedFields snap(SharedFields::Mode::Snapshot);
        snap.snapshots = &snapshots;
        w.ShareFields(snap);
        EXPECT_EQ(snap.PoseMask(), 0b1100u);
        return snap.Dirty();
    };
    EXPECT_EQ(dirty(), 0b1111u);  // first look: everything is new
    // Nothing changed since the look before, which shows that looking also updates the snapshots.
    EXPECT_EQ(dirty(), 0u);
    // The rows run in order on the same walker and build on each other. The score goes to 5 and
    // later to 6, because setting 5 again would not be a change.
    const struct {
        std::function<void()> change;
        uint64_t bits;
    } cases[] = {
        {[&] { w.label = "x"; }, 0b0001},
        {[&] { w.score = 5; }, 0b0010},
        {[&] { w.pos.x = 1; }, 0b0100},
        {[&] { w.rot = glm::angleAxis(0.5f, glm::vec3(0, 1, 0)); }, 0b1000},
        {[&] { w.score = 6; w.pos.z = 2; }, 0b0110},
        {[&] { w.pos.x += 0.001f; }, 0},  // below the position step: no change on the wire
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(dirty(), c.bits);
    }
}

// Many shared fields on many parts: the batch heads that do not fit in a byte.
class Tally : public NetComponent {
public:
    std::array<int32_t, 6> counts{};
    void ShareFields(SharedFields& f) override {
        // All six fields carry the same name, so it is their order that tells them apart on both
        // sides.
        for (int32_t& c : counts) f.Field("count", c);
    }
};

TEST_F(NetWorld, DeltasReachPartsBeyondTheSeventhAndFieldsBeyondTheFourth) {
    auto tallies = SceneObject::CreateTemplate("Tallies");
    tallies->Add<Networked>().kind = "Tallies";
    // Nine parts give the indices 0 to 8, and six fields give the mask bits 0 to 5.
    for (int i = 0; i < 9; ++i) tallies->Add<Tally>();
    StartServer();
    Client& mira = Join("mira");
    // The client builds its copy from a template of the same kind, so it has to know this one
    // before the board is spawned.
    mira.RegisterTemplate(*tallies);
    // Puts Mira's player in the hall, the scene the board is moved to, so that the board concerns
    // her.
    SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    SceneObject& board = Copy(*tallies);
    Scenes::Move(board, *Scenes::Find("Hall"));
    ASSERT_TRUE(server.Spawn(board));
    const uint32_t id = board.Find<Networked>()->NetId();
    ASSERT_TRUE(Run([&] { return mira.Find(id) != nullptr; }));
    // Changed after the client has the board, so the values have to travel as deltas and cannot
    // hide in the spawn.
    auto parts = board.FindAll<Tally>();
    parts[8]->counts[5] = 41;  // part 8, mask 1 << 5
    parts[2]->counts[1] = 7;   // part 2, mask 1 << 1
    // Looks the parts up afresh on each call, so no pointer to a copy is kept between frames.
    const auto seen = [&] { return mira.Find(id)->sceneObject().FindAll<Tally>(); };
    ASSERT_TRUE(Run([&] { return seen()[8]->counts[5] == 41; }));
    // Both parts changed in the same frame, so once part 8 has arrived part 2 is expected to be
    // there too.
    EXPECT_EQ(seen()[2]->counts[1], 7);
    // The neighbour of the changed field: a mask read one bit off would land here.
    EXPECT_EQ(seen()[8]->counts[4], 0);
}

TEST_F(NetWorld, DeltasAndPosesReachEveryClientInTheScene) {
    StartServer();
    Client& mira = Join("mira");
    Client& tomas = Join("tomas");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    SeatWalker(ServerLinkOf("tomas"), "Tomas", "Hall");
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, m.NetId()) != nullptr; }));
    m.label = "Mira B.";
    // These numbers come through the rounding to position steps unchanged, which is why the checks
    // below can compare them exactly.
    m.pos = {10.5f, 0, -3.25f};
    m.rot = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, m.NetId())->label == "Mira B."; }));
    // Waited for apart from the label, since poses and other state travel in separate packets.
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, m.NetId())->pos.x == 10.5f; }));
    Walker& seen = *WalkerOf(tomas, m.NetId());
    EXPECT_EQ(seen.pos, m.pos);
    // The angle left between the two rotations. It gets a small tolerance, as a rotation loses
    // some precision on the way.
    EXPECT_NEAR(glm::angle(seen.rot * glm::inverse(m.rot)), 0.0f, 0.005f);
    // The owner also receives the changes the server makes to its own walker.
    EXPECT_EQ(WalkerOf(mira, m.NetId())->label, "Mira B.");
    EXPECT_GT(mira.figures().posePackets, 0u);
}

TEST_F(NetWorld, CommandsRunOnlyForTheOwner) {
    StartServer();
    Client& mira = Join("mira");
    Client& tomas = Join("tomas");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    Walker& t = SeatWalker(ServerLinkOf("tomas"), "Tomas", "Hall");
    // Mira needs a copy of Tomas's walker, or the refused command below would have nothing to be
    // called on.
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, t.NetId()) && WalkerOf(tomas, m.NetId()); }));

    ASSERT_TRUE(WalkerOf(mira, m.NetId())->Command("SetScore", int32_t{40}));
    ASSERT_TRUE(Run([&] { return m.score == 40; }));

    // Mira's client will not send a command on Tomas's object...
    EXPECT_FALSE(WalkerOf(mira, t.NetId())->Command("SetScore", int32_t{99}));
    // ...and when a forged one arrives anyway, the server refuses it and nothing runs.
    Encoder forged;
    // A command is its tag, the object's id, two bytes and the arguments. The second byte picks
    // the command by its place in Walker's constructor: 0 is SetScore, 1 is Say.
    forged.U8(static_cast<uint8_t>(Tag::Command));
    forged.Varint(t.NetId());
    forged.U8(0);
    forged.U8(0);
    forged.I32(99);
    // SendRaw skips the ownership check that Command made on the client, so the server has to
    // judge the packet itself.
    ASSERT_TRUE(mira.SendRaw(Delivery::Reliable, forged));
    Link& miraLink = ServerLinkOf("mira");
    ASSERT_TRUE(Run([&] { return miraLink.RefusalCount(Refusal::ForeignCommand) == 1; }));
    // Walker counts each command that runs, so this also rules out one that ran and left the score
    // unchanged.
    EXPECT_EQ(t.commandsRun, 0);
    EXPECT_EQ(t.score, 0);
    EXPECT_TRUE(Logged(LogLevel::Warning, "command for an object it does not own"));
}

TEST_F(NetWorld, ACommandReferringToAnObjectTheClientCannotSeeIsRefused) {
    StartServer();
    Client& mira = Join("mira");
    Join("tomas");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    Walker& t = SeatWalker(ServerLinkOf("tomas"), "Tomas", "Yard");
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, m.NetId()) != nullptr; }));
    // Say(text, to) naming Tomas, who is in another sub-scene and was never spawned on Mira.
    Encoder forged;
    forged.U8(static_cast<uint8_t>(Tag::Command));
    // The walker is Mira's own, so the command passes the ownership check. What gets it refused is
    // the argument, Tomas's id at the end.
    forged.Varint(m.NetId());
    forged.U8(0);
    forged.U8(1);
    forged.Text("psst");
    forged.Varint(t.NetId());
    ASSERT_TRUE(mira.SendRaw(Delivery::Reliable, forged));
    Link& miraLink = ServerLinkOf("mira");
    // The total over all reasons is 1, so together with the next line nothing else was refused on
    // the way.
    ASSERT_TRUE(Run([&] { return miraLink.RefusalCount() == 1; }));
    EXPECT_EQ(miraLink.RefusalCount(Refusal::HiddenObject), 1u);
    EXPECT_EQ(m.commandsRun, 0);
}

TEST_F(NetWorld, PartsHearWhenTheyArriveOnAndLeaveAClientOnAHostToo) {
    auto& journal = Walker::Journal();
    // The journal is shared by the whole process and may still hold lines from earlier tests.
    journal.clear();
    StartServer();
    Client host;
    // A client inside the server's own process; it works on the server's objects and makes no
    // copies.
    host.ConnectLocal(server);
    Client& tomas = Join("tomas");
    Walker& t = SeatWalker(ServerLinkOf("tomas"), "Tomas", "Hall");
    Walker& h = SeatWalker(*server.LocalLink(), "Host", "Hall");
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, h.NetId()) && WalkerOf(tomas, t.NetId()); }));
    // The order in which the sides report is not fixed, so the lines are sorted. Clearing the
    // journal makes each call return just what happened since the one before.
    const auto sorted = [&] {
        auto copy = journal;
        std::sort(copy.begin(), copy.end());
        journal.clear();
        return copy;
    };
    // Four lines for two walkers. Those on the server come from the host's client, which sees the
    // server's objects, and those on a client from Tomas's copies.
    EXPECT_EQ(sorted(), (std::vector<std::string>{"arrived Host on a client", "arrived Host on the server",
                                                  "arrived Tomas on a client", "arrived Tomas on the server"}));
    // The host's client leaves: the server's copies leave it, the host's own player goes.
    const uint32_t hostPlayer = h.NetId();
    host.Disconnect();
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, hostPlayer) == nullptr; }));
    // Tomas's walker lives on at the server, yet it reports leaving because the host's client no
    // longer sees it.
    EXPECT_EQ(sorted(), (std::vector<std::string>{"leaving Host on a client", "leaving Host on the server",
                                                  "leaving Tomas on the server"}));
    // A client that goes tells its copies.
    tomas.Disconnect();
    // No frame runs in between, so the copies are told within Disconnect itself. The server's
    // walker stays silent, as no client is left there for it to leave.
    EXPECT_EQ(sorted(), (std::vector<std::string>{"leaving Tomas on a client"}));
}

TEST_F(NetWorld, AConnectionThatKeepsSendingBadPacketsIsDropped) {
    StartServer();
    Client& mira = Join("mira");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, m.NetId()) != nullptr; }));
    bool left = false;
    mira.Left().Add([&] { left = true; });
    // All forty are queued before the next frame, so hardly any time passes in which refusals
    // could be forgiven.
    for (int i = 0; i < 40; ++i) {
        Encoder junk;
        junk.U8(static_cast<uint8_t>(Tag::Command));
        junk.Varint(m.NetId() + 1000);  // an object that does not exist
        junk.U8(0);
        junk.U8(0);
        mira.SendRaw(Delivery::Reliable, junk);
    }
    ASSERT_TRUE(Run([&] { return left; }));
    EXPECT_EQ(server.LinkCount(), 0u);
    // Logged once, though it came many times.
    int lines = 0;
    // Adds 1 for each line that holds the text and 0 for the others.
    for (const auto& line : log().Lines()) lines += line.text.find("object it cannot see") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(NetWorld, CallsGoToAllOrToOne) {
    StartServer();
    Client& mira = Join("mira");
    Client& tomas = Join("tomas");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    Walker& t = SeatWalker(ServerLinkOf("tomas"), "Tomas", "Hall");
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, t.NetId()) && WalkerOf(tomas, m.NetId()); }));

    // A command whose argument refers to another networked object, answered by a call to all.
    Ref<Networked> toTomas(WalkerOf(mira, t.NetId())->Identity());
    ASSERT_TRUE(WalkerOf(mira, m.NetId())->Command("Say", std::string("hi"), toTomas));
    // Say runs on the server and calls Hear on every client, the sender included.
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, m.NetId())->heard.size() == 1; }));
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, m.NetId())->heard.size() == 1; }));
    EXPECT_EQ(m.lastTarget.Get(), t.Identity());

    m.CallOne(ServerLinkOf("tomas"), "Hear", std::string("only you"));
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, m.NetId())->heard.size() == 2; }));
    // Time for a stray call to reach Mira; without it, her unchanged count would prove nothing.
    RunFrames(10);
    EXPECT_EQ(WalkerOf(tomas, m.NetId())->heard.back(), "only you");
    EXPECT_EQ(WalkerOf(mira, m.NetId())->heard.size(), 1u);
}

TEST_F(NetWorld, ACallNeverOvertakesTheStateThatWasDueBeforeIt) {
    StartServer();
    Client& mira = Join("mira");
    Client& tomas = Join("tomas");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    SeatWalker(ServerLinkOf("tomas"), "Tomas", "Hall");
    // Both clients hold the walker with score 0 before it changes, so the 9 has to come as a
    // delta.
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, m.NetId()) && WalkerOf(tomas, m.NetId()); }));
    m.score = 9;
    // The tick that carries the change; the sends to the connections are spread over the
    // frames after it, and the call comes before their turn.
    const uint64_t ticks = server.figures().ticks;
    // Waits until at least one tick has passed since the change.
    ASSERT_TRUE(Run([&] { return server.figures().ticks > ticks; }));
    m.CallAll("Hear", std::string("after"));
    for (Client* client : {&mira, &tomas}) {
        ASSERT_TRUE(Run([&] { return !WalkerOf(*client, m.NetId())->heard.empty(); }));
        // Hear notes the score at the moment it runs. A list of just 9 means the state came first;
        // a 0 would mean the call had overtaken it.
        EXPECT_EQ(WalkerOf(*client, m.NetId())->scoreWhenHeard, std::vector<int32_t>{9});
    }
}

TEST_F(NetWorld, InterestFollowsTheSubScene) {
    StartServer();
    Client& mira = Join("mira");
    Client& tomas = Join("tomas");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    Walker& t = SeatWalker(ServerLinkOf("tomas"), "Tomas", "Yard");
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, m.NetId()) && WalkerOf(tomas, t.NetId()); }));
    m.pos = {3, 0, 3};
    // That something stays away cannot be waited for, so a fixed number of frames gives a wrong
    // spawn the time to show up.
    RunFrames(20);
    EXPECT_EQ(WalkerOf(tomas, m.NetId()), nullptr);  // not streamed across sub-scenes
    EXPECT_EQ(WalkerOf(mira, t.NetId()), nullptr);
    EXPECT_EQ(tomas.ObjectCount(), 1u);

    // Moving the server's object is all it takes. The next frames spawn each walker on the other's
    // client.
    Scenes::Move(t.sceneObject(), *Scenes::Find("Hall"));
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, m.NetId()) && WalkerOf(mira, t.NetId()); }));
    // The position was set while Tomas could not see the walker, so the spawn has to carry the
    // present state and not the one from seating.
    EXPECT_EQ(WalkerOf(tomas, m.NetId())->pos, glm::vec3(3, 0, 3));

    Scenes::Move(t.sceneObject(), *Scenes::Find("Yard"));
    // Works both ways: each client loses the walker that is now in another scene.
    ASSERT_TRUE(Run([&] { return !WalkerOf(tomas, m.NetId()) && !WalkerOf(mira, t.NetId()); }));
    ASSERT_NE(WalkerOf(tomas, t.NetId()), nullptr);  // its own player stays
}

TEST_F(NetWorld, GlobalObjectsAreSeenFromEverySubScene) {
    StartServer();
    Client& tomas = Join("tomas");
    SeatWalker(ServerLinkOf("tomas"), "Tomas", "Yard");
    SceneObject& board = Copy(*walkerTemplate);
    Scenes::Move(board, *Scenes::Find("Hall"));
    // Set before the spawn. Board and player are in different scenes, so this flag is what brings
    // the board to Tomas.
    board.Find<Networked>()->global = true;
    ASSERT_TRUE(server.Spawn(board));
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, board.Find<Networked>()->NetId()) != nullptr; }));
    // The board was spawned without being seated for a link, so no client owns it.
    EXPECT_FALSE(WalkerOf(tomas, board.Find<Networked>()->NetId())->IsMine());
}

TEST_F(NetWorld, SceneMessagesLoadOnClientsButNotOnTheHostsOwnClient) {
    Scenes::Register("Tests/Net/Library", [](Scene&) {});
    StartServer();
    Client& mira = Join("mira");
    Link& link = ServerLinkOf("mira");
    server.SendScene(link, "Tests/Net/Library");
    server.SendScene(link, "Hall");  // loaded already: nothing happens
    ASSERT_TRUE(Run([&] { return Scenes::Find("Library") != nullptr; }));
    // Extra frames so that a wrong second load of the hall would show up as a fifth scene.
    RunFrames(5);
    EXPECT_EQ(Scenes::Count(), 4);  // default, Hall, Yard, Library
    // Removed again so that the second half can tell whether the host's client loads it.
    Scenes::Unload(*Scenes::Find("Library"));

    Client host;
    host.ConnectLocal(server);
    ASSERT_TRUE(host.IsAuthenticated());
    server.SendScene(*server.LocalLink(), "Tests/Net/Library");
    RunFrames(5);
    EXPECT_EQ(Scenes::Find("Library"), nullptr);
    (void)mira;
}

TEST_F(NetWorld, TheHostsOwnClientSharesTheServersObjects) {
    StartServer();
    Client host;
    // No ticket is needed here, and the link is authenticated as soon as this returns.
    host.ConnectLocal(server);
    Client& tomas = Join("tomas");
    Walker& h = SeatWalker(*server.LocalLink(), "Host", "Hall");
    Walker& t = SeatWalker(ServerLinkOf("tomas"), "Tomas", "Hall");
    // The player is the server's object itself, not a copy, so this holds without running a frame.
    EXPECT_EQ(host.LocalPlayer(), &h.sceneObject());
    EXPECT_TRUE(h.IsLocalPlayer());
    EXPECT_TRUE(h.IsServer());
    EXPECT_TRUE(h.IsClient());
    ASSERT_TRUE(h.Command("SetScore", int32_t{5}));  // runs at once, on the same object
    EXPECT_EQ(h.score, 5);
    EXPECT_FALSE(t.Command("SetScore", int32_t{6}));  // not the host's to command
    // The remote client still gets the change over the network in the usual way.
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, h.NetId()) && WalkerOf(tomas, h.NetId())->score == 5; }));
    t.CallAll("Hear", std::string("all"));
    // Exactly one, though the object stands for the server and for the host's client at once.
    EXPECT_EQ(t.heard.size(), 1u);  // the host's client ran it on the shared object
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, t.NetId())->heard.size() == 1; }));
}

TEST_F(NetWorld, AClientDroppingMidSpawnLeavesTheServerConsistent) {
    StartServer();
    Client& mira = Join("mira");
    Client& tomas = Join("tomas");
    // The reference turns empty when the link is destroyed, which is what the wait below looks
    // for.
    Ref<Link> miraLink(ServerLinkOf("mira"));
    SeatWalker(ServerLinkOf("tomas"), "Tomas", "Hall");
    // Mira's player is seated and its spawn is on the wire when Mira goes.
    Walker& m = SeatWalker(*miraLink, "Mira", "Hall");
    // Kept apart from the walker, which is destroyed with the connection and cannot be asked for
    // its id afterwards.
    const uint32_t miraId = m.NetId();
    Ref<SceneObject> miraPlayer(m.sceneObject());
    // No frame runs between seating and leaving, so the spawn is caught halfway.
    mira.Disconnect();
    ASSERT_TRUE(Run([&] { return !miraLink; }));
    RunFrames(5);
    EXPECT_FALSE(miraPlayer);  // the connection's objects went with it
    EXPECT_EQ(server.Find(miraId), nullptr);
    EXPECT_EQ(server.LinkCount(), 1u);
    // Tomas saw Mira come or not, but never keeps a ghost.
    ASSERT_TRUE(Run([&] { return WalkerOf(tomas, miraId) == nullptr; }));
}

TEST_F(NetWorld, StoppingTheServerDisconnectsEveryClient) {
    StartServer();
    Client& mira = Join("mira");
    Client& tomas = Join("tomas");
    SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    SeatWalker(ServerLinkOf("tomas"), "Tomas", "Hall");
    // Each client holds both walkers first, so there is something to clear away on either side.
    ASSERT_TRUE(Run([&] { return mira.ObjectCount() == 2 && tomas.ObjectCount() == 2; }));
    int left = 0;
    mira.Left().Add([&] { ++left; });
    tomas.Left().Add([&] { ++left; });
    server.Stop();
    ASSERT_TRUE(Run([&] { return left == 2; }));
    // A client has already given up its copies by the time it reports that it left.
    EXPECT_EQ(mira.ObjectCount(), 0u);
    EXPECT_FALSE(mira.IsConnected());
    RunFrames(2);
    // Looks through all scenes at once, as the server's walkers and the clients' copies share
    // them.
    EXPECT_TRUE(FindAllInScenes<Walker>().empty());  // server players and client copies alike
}

// The manager base: host, serve and join with its callbacks.
class TestSession : public Session {
public:
    // The callbacks in the order they came. The two about clients add the user name, so a line
    // also shows whose link it was.
    std::vector<std::string> calls;

protected:
    void OnServing() override { calls.push_back("serving"); }
    void OnClientArrived(Link& link) override { calls.push_back("arrived " + link.UserName()); }
    void OnClientGone(Link& link) override { calls.push_back("gone " + link.UserName()); }
    void OnJoined(Link&) override { calls.push_back("joined"); }
    void OnLeft(Link&) override { calls.push_back("left"); }
};

TEST_F(NetWorld, SessionServesAndJoins) {
    auto& serverSide = SceneObject::Create("Server")->Add<TestSession>();
    serverSide.port = 0;
    serverSide.ticketKey = keys.publicKey;
    ASSERT_TRUE(serverSide.Serve());
    ASSERT_TRUE(serverSide.IsOnline());
    auto& clientSide = SceneObject::Create("Client")->Add<TestSession>();
    clientSide.address = "127.0.0.1";
    // The server chose its port in Serve, so it can be read just from here on.
    clientSide.port = serverSide.server()->Port();
    clientSide.ticket = Ticket("mira");
    clientSide.playerTemplate = walkerTemplate;
    ASSERT_TRUE(clientSide.Join());
    // The server has noted serving and Mira's arrival, the client that it joined. Leaving before
    // both are done could lose a callback.
    ASSERT_TRUE(Run([&] { return serverSide.calls.size() == 2 && clientSide.calls.size() == 1; }));
    clientSide.Leave();
    // The client knows at once that it left, but the server has to hear of it over the network.
    ASSERT_TRUE(Run([&] { return serverSide.calls.size() == 3; }));
    EXPECT_EQ(serverSide.calls, (std::vector<std::string>{"serving", "arrived mira", "gone mira"}));
    EXPECT_EQ(clientSide.calls, (std::vector<std::string>{"joined", "left"}));
    EXPECT_FALSE(clientSide.IsOnline());

    auto& host = SceneObject::Create("Host")->Add<TestSession>();
    // The first server is still running; port 0 keeps the two from asking for the same port.
    host.port = 0;
    ASSERT_TRUE(host.Host());
    // No frame has run, so all three come from within Host, in this order. The name is empty
    // because the host's own client brings no ticket.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"serving", "arrived ", "joined"}));
    host.StopHosting();
    EXPECT_FALSE(host.IsOnline());
}

}  // namespace
}  // namespace nettest
