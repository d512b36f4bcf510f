// What a server refuses and how: tickets for another server or used twice, an account past
// its sessions, silent connections, bad packets over time, a broken hello, positions outside
// the world; and what a client does with a batch naming an object it does not have.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include "engine/core/Scenes.h"
#include "tests/engine/net/NetTestWorld.h"

namespace nettest {
namespace {

using namespace engine;
using namespace engine::net;

// Waits until the client joined or was refused.
bool Settled(Client& client) { return client.IsAuthenticated() || (!client.IsConnected() && !client.IsConnecting()); }

TEST_F(NetWorld, ATicketIsForOneServerAndIsAcceptedOnce) {
    StartServer();
    Client& elsewhere = Connect(Ticket("mira", 7, 300, "school-2"));
    ASSERT_TRUE(Run([&] { return elsewhere.RefusedFor().has_value(); }));
    EXPECT_EQ(*elsewhere.RefusedFor(), Refusal::OtherServer);
    EXPECT_FALSE(elsewhere.IsAuthenticated());

    const std::string ticket = Ticket("mira", 7, 300, "school", 5);
    Client& first = Connect(ticket);
    ASSERT_TRUE(Run([&] { return first.IsAuthenticated(); }));
    // A second use, while the first is in and after it left: the account could hold more.
    for (int round = 0; round < 2; ++round) {
        Client& again = Connect(ticket);
        ASSERT_TRUE(Run([&] { return again.RefusedFor().has_value(); })) << round;
        EXPECT_EQ(*again.RefusedFor(), Refusal::TicketUsed) << round;
        first.Disconnect();
        ASSERT_TRUE(Run([&] { return server.LinkCount() == 0; }));
    }
    EXPECT_TRUE(Logged(LogLevel::Warning, "join ticket used already"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "join ticket for another world server"));
}

TEST_F(NetWorld, AServerRefusesToHoldTheSigningKey) {
    ServerSettings settings = Settings();
    settings.ticketKey = keys.secretKey;
    EXPECT_FALSE(server.Start(settings));
    EXPECT_FALSE(server.IsRunning());
    EXPECT_TRUE(Logged(LogLevel::Error, "secret signing key"));
    EXPECT_TRUE(JoinTicket::IsPublicKey(keys.publicKey));
    EXPECT_FALSE(JoinTicket::IsPublicKey(keys.secretKey));
}

TEST_F(NetWorld, AnAccountHoldsAtMostAsManySessionsAsItsTicketSays) {
    StartServer();
    // Five siblings on their own tablets, one parent account and user name.
    std::vector<Client*> siblings;
    for (int i = 0; i < JoinTicket::kMaxSessions; ++i) {
        Client& c = Connect(Ticket("family", 9, 300, "school", JoinTicket::kMaxSessions));
        ASSERT_TRUE(Run([&] { return c.IsAuthenticated(); })) << i;
        siblings.push_back(&c);
    }
    EXPECT_EQ(server.SessionsOf(9), JoinTicket::kMaxSessions);
    Client& sixth = Connect(Ticket("family", 9, 300, "school", JoinTicket::kMaxSessions));
    ASSERT_TRUE(Run([&] { return Settled(sixth); }));
    EXPECT_FALSE(sixth.IsAuthenticated());
    EXPECT_EQ(sixth.RefusedFor(), Refusal::SessionLimit);
    // Another account is not held back by it; a seat that frees up can be taken.
    EXPECT_TRUE(Join("tomas", 10).IsAuthenticated());
    siblings.front()->Disconnect();
    ASSERT_TRUE(Run([&] { return server.SessionsOf(9) == JoinTicket::kMaxSessions - 1; }));
    Client& late = Connect(Ticket("family", 9, 300, "school", JoinTicket::kMaxSessions));
    EXPECT_TRUE(Run([&] { return late.IsAuthenticated(); }));
    // A one-student account: a second tablet is refused.
    Join("solo", 11);
    Client& second = Connect(Ticket("solo", 11));
    ASSERT_TRUE(Run([&] { return Settled(second); }));
    EXPECT_EQ(second.RefusedFor(), Refusal::SessionLimit);
}

// Sockets that connect and never say a word.
class SilentPeers {
public:
    SilentPeers(uint16_t port, int count) {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port;
        for (int i = 0; i < count; ++i) {
            ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
            enet_host_connect(host, &address, kChannelCount, 0);
            hosts_.push_back(host);
        }
        closed_.assign(hosts_.size(), false);
    }
    ~SilentPeers() {
        for (ENetHost* host : hosts_) enet_host_destroy(host);
    }
    void Pump() {
        for (std::size_t i = 0; i < hosts_.size(); ++i) {
            ENetEvent event;
            while (enet_host_service(hosts_[i], &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) closed_[i] = true;
        }
    }
    int Closed() const { return static_cast<int>(std::count(closed_.begin(), closed_.end(), true)); }

private:
    std::vector<ENetHost*> hosts_;
    std::vector<bool> closed_;
};

TEST_F(NetWorld, SilentConnectionsAreDroppedAndCannotCrowdOutPlayers) {
    ServerSettings settings = Settings();
    settings.helloSeconds = 0.5f;
    settings.pendingPerAddress = 3;
    StartServer(settings);
    SilentPeers silent(server.Port(), 3);
    ASSERT_TRUE(Run([&] {
        silent.Pump();
        return server.LinkCount() == 3;
    }));
    // The address is full of connections still to authenticate: a fourth is turned away at once.
    Client& turnedAway = Connect(Ticket("mira"));
    ASSERT_TRUE(Run([&] {
        silent.Pump();
        return turnedAway.RefusedFor().has_value();
    }));
    EXPECT_EQ(*turnedAway.RefusedFor(), Refusal::Crowded);
    EXPECT_EQ(server.LinkCount(), 3u);
    EXPECT_EQ(server.figures().turnedAway, 1u);
    // Past the time allowed the silent ones go, and the player gets in.
    ASSERT_TRUE(Run([&] {
        silent.Pump();
        return silent.Closed() == 3;
    }));
    EXPECT_EQ(server.LinkCount(), 0u);
    EXPECT_TRUE(Logged(LogLevel::Warning, "no join ticket in time"));
    EXPECT_TRUE(Join("mira").IsAuthenticated());
    // A player that is in is never timed out.
    RunFrames(40);
    EXPECT_EQ(server.LinkCount(), 1u);
}

TEST_F(NetWorld, RefusalsLeakAwayWithTimeButABurstStillDrops) {
    ServerSettings settings = Settings();
    settings.refusalsBeforeDrop = 5;
    settings.refusalsForgivenPerSecond = 1.0f;
    StartServer(settings);
    Join("mira");
    Ref<Link> link(ServerLinkOf("mira"));
    Encoder unknown;
    unknown.U8(static_cast<uint8_t>(Tag::Message));
    unknown.U32(KindId("NoSuchMessage"));
    // Four times the bucket over a long session, a mistake every two seconds: still in.
    for (int i = 0; i < 20; ++i) {
        server.Receive(*link, 0, unknown.bytes());
        StepSeconds(2.0f);
        ASSERT_TRUE(link) << "dropped after " << i + 1 << " spaced refusals";
    }
    EXPECT_EQ(link->RefusalCount(), 20u);
    for (int i = 0; i < 5 && link; ++i) server.Receive(*link, 0, unknown.bytes());
    RunFrames(1);
    EXPECT_FALSE(link);
}

TEST_F(NetWorld, AMalformedHelloClosesTheConnectionAtOnce) {
    StartServer();
    Encoder empty;
    empty.U8(static_cast<uint8_t>(Tag::Hello));
    Encoder trailing;
    trailing.U8(static_cast<uint8_t>(Tag::Hello));
    trailing.Text(Ticket("mira"));
    trailing.U8(0);
    Encoder overlong;
    overlong.U8(static_cast<uint8_t>(Tag::Hello));
    overlong.Varint(1000);
    overlong.U8('x');
    for (const Encoder* hello : {&empty, &trailing, &overlong}) {
        Ref<Link> link(server.AddLinkForTest("tester"));
        server.Receive(*link, 0, hello->bytes());
        RunFrames(1);
        EXPECT_FALSE(link);
    }
    EXPECT_EQ(server.figures().refusals, 3u);
    EXPECT_EQ(server.LinkCount(), 0u);
}

TEST_F(NetWorld, ABatchNamingAnObjectTheClientLacksSkipsThatObjectOnly) {
    StartServer();
    Client& mira = Join("mira");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, m.NetId()) != nullptr; }));
    // Poses travel apart from spawns: they can come first. The unknown object is first here.
    const auto entry = [](Encoder& batch, uint64_t netId, uint64_t mask, const std::function<void(Encoder&)>& fields) {
        Encoder body;
        body.U8(static_cast<uint8_t>(BatchHead::kLast | (mask << 3)));
        fields(body);
        batch.Varint(netId);
        batch.Varint(body.size());
        batch.Raw(body.bytes());
    };
    for (Tag tag : {Tag::Poses, Tag::State}) {
        const glm::vec3 to = tag == Tag::Poses ? glm::vec3(4, 0, 2) : glm::vec3(-3, 1, 5);
        Encoder batch;
        batch.U8(static_cast<uint8_t>(tag));
        batch.Varint(100000);
        entry(batch, m.NetId() + 500, 0b1101, [](Encoder& e) {
            e.Text("someone");
            e.Position({1, 1, 1});
            e.Rotation(glm::quat(1, 0, 0, 0));
        });
        entry(batch, m.NetId(), 0b0100, [&](Encoder& e) { e.Position(to); });
        mira.Deliver(batch.bytes());
        EXPECT_EQ(WalkerOf(mira, m.NetId())->pos, to);
    }
}

TEST_F(NetWorld, PositionsOutsideTheWorldAreRefusedBothWays) {
    ServerSettings settings = Settings();
    settings.bounds.lowest = glm::vec3(-50, -10, -50);
    settings.bounds.highest = glm::vec3(50, 30, 50);
    StartServer(settings);
    Client& mira = Join("mira");
    Walker& m = SeatWalker(ServerLinkOf("mira"), "Mira", "Hall");
    ASSERT_TRUE(Run([&] { return WalkerOf(mira, m.NetId()) != nullptr; }));
    Walker& mine = *WalkerOf(mira, m.NetId());
    const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
    // Far past the world's edge, and just past it: refused like a NaN, the pose untouched.
    for (const glm::vec3& far : {glm::vec3(3e30f, 0, 0), glm::vec3(0, 0, 50.5f), glm::vec3(0, -11, 0)}) {
        const uint32_t before = ServerLinkOf("mira").RefusalCount(Refusal::Malformed);
        ASSERT_TRUE(mine.Command("Pose", far, turn));
        ASSERT_TRUE(Run([&] { return ServerLinkOf("mira").RefusalCount(Refusal::Malformed) == before + 1; }));
        EXPECT_EQ(m.pos, glm::vec3(0));
    }
    ASSERT_TRUE(mine.Command("Pose", glm::vec3(49, 29, -49), turn));
    ASSERT_TRUE(Run([&] { return m.pos == glm::vec3(49, 29, -49); }));

    // The client keeps to its own bounds whatever the server says.
    WorldBounds small;
    small.lowest = glm::vec3(-20);
    small.highest = glm::vec3(20);
    mira.SetWorldBounds(small);
    m.label = "moved";
    ASSERT_TRUE(Run([&] { return mine.label == "moved"; }));
    m.pos = {10, 0, 10};
    ASSERT_TRUE(Run([&] { return mine.pos == glm::vec3(10, 0, 10); }));
    m.pos = {30, 0, 10};
    m.score = 3;
    ASSERT_TRUE(Run([&] { return mine.score == 3; }));
    RunFrames(10);
    EXPECT_EQ(mine.pos, glm::vec3(10, 0, 10));
}

}  // namespace
}  // namespace nettest
