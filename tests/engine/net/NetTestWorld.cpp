/*
 * Sets up the world the network tests share: two empty scenes, a walker template, one server and
 * the clients that connect to it. A test starts the server first, since clients ask it for its
 * port, then joins clients and seats walkers for their links. Nothing travels by itself: Run and
 * RunFrames step the frames in which server and clients exchange packets. Server objects and
 * client copies live in the same process, so tests compare them directly.
 */
#include "tests/engine/net/NetTestWorld.h"

#include <chrono>
#include <thread>

#include "engine/core/Scenes.h"

namespace nettest {

using namespace engine;
using namespace engine::net;

void NetWorld::SetUp() {
    Scenes::Register("Tests/Net/Hall", [](Scene&) {});
    Scenes::Register("Tests/Net/Yard", [](Scene&) {});
    // Both are loaded additively so that they stay open side by side. They are registered by path
    // but looked up later by the last part, as in Find("Hall").
    Scenes::Load("Tests/Net/Hall", LoadMode::Additive);
    Scenes::Load("Tests/Net/Yard", LoadMode::Additive);
    walkerTemplate = SceneObject::CreateTemplate("Walker");
    walkerTemplate->Add<Networked>().kind = "Walker";
    walkerTemplate->Add<Walker>();
}

ServerSettings NetWorld::Settings() const {
    ServerSettings settings;
    // Port 0 lets the system pick a free port, which Connect reads back from the server.
    settings.port = 0;
    settings.bind = "127.0.0.1";
    settings.ticketKey = keys.publicKey;
    return settings;
}

void NetWorld::StartServer() { StartServer(Settings()); }

// A failed assertion returns from this helper alone; the calling test runs on, marked as failed.
void NetWorld::StartServer(const ServerSettings& settings) { ASSERT_TRUE(server.Start(settings)); }

std::string NetWorld::Ticket(const std::string& name, int32_t account, int lifetime, const std::string& serverName,
                             int sessions) {
    JoinTicket contents;
    contents.accountId = account;
    contents.userName = name;
    contents.serverName = serverName;
    contents.sessions = sessions;
    // The lifetime counts from the real clock, so -1 gives a ticket that has already expired.
    return JoinTicket::Issue(keys.secretKey, contents, JoinTicket::Now(), lifetime);
}

Client& NetWorld::Connect(const std::string& ticket) {
    // Held by pointer, so the returned reference stays good when later clients make the vector
    // grow.
    auto& client = *clients.emplace_back(std::make_unique<Client>());
    client.RegisterTemplate(*walkerTemplate);
    // This covers just the start of the attempt. Whether the ticket is accepted shows in later
    // frames.
    EXPECT_TRUE(client.Connect("127.0.0.1", server.Port(), ticket));
    return client;
}

Client& NetWorld::Join(const std::string& name, int32_t account) {
    // The size is read before Connect adds the new client, so the first gets account 7 and the
    // second 8. Separate accounts matter because a default ticket allows one session.
    Client& client = Connect(Ticket(name, account != 0 ? account : 7 + static_cast<int32_t>(clients.size())));
    EXPECT_TRUE(Run([&] { return client.IsAuthenticated(); })) << name << " did not join";
    return client;
}

bool NetWorld::Run(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One more look, as the last step may have met the condition.
    return done();
}

void NetWorld::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Walker& NetWorld::SeatWalker(Link& link, const std::string& label, const std::string& scene) {
    SceneObject& player = Copy(*walkerTemplate);
    Scenes::Move(player, *Scenes::Find(scene));
    auto& walker = *player.Find<Walker>();
    // Scene and label are set before seating, so they belong to the state the spawn starts from.
    walker.label = label;
    EXPECT_TRUE(server.SeatPlayer(link, player));
    return walker;
}

Link& NetWorld::ServerLinkOf(const std::string& userName) {
    for (Link* link : server.Links())
        if (link->UserName() == userName) return *link;
    // The test is marked as failed and goes on with the first connection, which belongs to someone
    // else.
    ADD_FAILURE() << "no connection of " << userName;
    return *server.Links().front();
}

Walker* NetWorld::WalkerOf(Client& client, uint32_t netId) {
    Networked* n = client.Find(netId);
    // Null means either that the client has no such object or that the object has no Walker.
    return n ? n->Find<Walker>() : nullptr;
}

}  // namespace nettest
