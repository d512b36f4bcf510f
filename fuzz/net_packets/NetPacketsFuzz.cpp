// Arbitrary packets from an authenticated client to a server holding two seated players.
// Input: packets as [length u8][bytes], all from the first client. Properties: nothing
// crashes; no command changes the other client's player; the server's books agree with
// the scene (every seat is a spawned object, no object outlives its connection).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Encoder.h"
#include "engine/net/JoinTicket.h"
#include "engine/net/Server.h"
#include "apps/stroll-world/Stroller.h"
#include "apps/stroll-world/StrollWorld.h"
#include "fuzz/support/FuzzCheck.h"

namespace {

using namespace engine;
using namespace engine::net;
using namespace stroll;

// The pair is made once, on the first call, and kept for the whole process, so tickets signed in
// Hello match the public key given to every input's server.
const JoinTicket::Keys& Keys() {
    static const JoinTicket::Keys keys = JoinTicket::MakeKeys();
    return keys;
}

// The ticket carries the default server name, which the server below keeps because its settings
// leave the name alone.
Encoder Hello(const std::string& name, int32_t account) {
    JoinTicket contents;
    contents.accountId = account;
    contents.userName = name;
    contents.serverName = ServerSettings{}.name;
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Hello));
    e.Text(JoinTicket::Issue(Keys().secretKey, contents, JoinTicket::Now(), 3600));
    return e;
}

Encoder Join(int32_t subScene) {
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Message));
    e.U32(KindId(StrollerJoin::kKind));
    StrollerJoin{subScene}.Write(e);
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::Silence();
    Engine::Reset();
    Server server;
    ServerSettings settings;
    // No transport is started: packets go straight into Receive on links added by hand.
    settings.transport = false;
    settings.ticketKey = Keys().publicKey;
    server.Start(settings);
    StrollWorld::Serve(server, 2);
    Link& attacker = server.AddLinkForTest("attacker");
    Link& victim = server.AddLinkForTest("victim");
    // These references are tested later to see whether a link still exists, since a packet may end
    // the first client's connection.
    Ref<Link> attackerRef(attacker), victimRef(victim);
    for (auto [link, name, account] : {std::tuple{&attacker, "a", 1}, std::tuple{&victim, "v", 2}}) {
        server.Receive(*link, 0, Hello(name, account).bytes());
        server.Receive(*link, 0, Join(0).bytes());
    }
    // Both seats must be filled before the input runs, as the lines below dereference the second
    // player.
    FUZZ_REQUIRE(victim.Player() && attacker.Player());
    Ref<SceneObject> victimPlayer(victim.Player());
    const Stroller& victimStroller = *victimPlayer->Find<Stroller>();
    // std::tuple copies the values here, so later changes to the player cannot alter this
    // snapshot.
    const auto before = std::tuple(victimStroller.userName, victimStroller.position, victimStroller.rotation,
                                   victimStroller.subScene);
    const uint32_t victimId = victimPlayer->Find<Networked>()->NetId();

    std::span<const uint8_t> input(data, size);
    while (!input.empty() && attackerRef) {
        // The length is cut to the bytes that remain: 05 AA BB gives min(5, 2) = 2, a packet of AA
        // BB, and nothing is left. A length of 0 delivers an empty packet but still uses up its
        // own byte, so the loop ends.
        const std::size_t n = std::min<std::size_t>(input[0], input.size() - 1);
        server.Receive(attacker, 0, input.subspan(1, n));
        input = input.subspan(1 + n);
    }
    // One flush and one engine step run before the checks, so their effects are covered too.
    server.Flush(1.0f);
    Engine::Step(0.02f);

    FUZZ_REQUIRE(victimRef, "the victim's connection was dropped");
    FUZZ_REQUIRE(victimPlayer, "the victim's player was destroyed");
    const Stroller& after = *victimPlayer->Find<Stroller>();
    FUZZ_REQUIRE(std::tuple(after.userName, after.position, after.rotation, after.subScene) == before,
                 "a command from another client changed the victim's player");
    FUZZ_REQUIRE(server.Find(victimId) == victimPlayer->Find<Networked>());
    if (attackerRef) {
        if (SceneObject* p = attacker.Player()) FUZZ_REQUIRE(server.Find(p->Find<Networked>()->NetId()));
        // At most two, not exactly two: a connected client may have no player.
        FUZZ_REQUIRE(server.ObjectCount() <= 2);
    } else {
        FUZZ_REQUIRE(server.ObjectCount() == 1, "the dropped connection's player outlived it");
    }
    server.Stop();
    Engine::Reset();
    return 0;
}
