#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/net/Server.h"

namespace stroll {

// The load-test world: sub-scenes side by side, each player a Stroller. The server half is
// what world-server runs; the bots half joins it with many clients from one process.
class StrollWorld {
public:
    static constexpr int kDefaultSubScenes = 10;
    static std::string SubSceneName(int index);  // "Stroll/Level N"
    // Registers and loads the sub-scenes; registers the player template.
    static void Build(int subScenes);
    static engine::SceneObject& PlayerTemplate();
    // Server side: a player for every join message, in the sub-scene it asked for.
    static void Serve(engine::net::Server& server, int subScenes);
};

struct BotOptions {
    std::string server = "127.0.0.1";
    uint16_t port = 7777;
    int count = 10;
    double seconds = 10;
    int subScenes = StrollWorld::kDefaultSubScenes;
    int firstIndex = 0;          // bot names and sub-scenes count from here (several processes)
    double fps = 60;
    double chatSeconds = 30;     // each bot says something this often
    std::string ticketSecret;    // signs the bots' own tickets, as the service would
    std::string serverName = "school";  // the world server the tickets are for
    // Bots connecting at once. A server takes only a few connections from one address that
    // have not authenticated yet and turns the rest away; a bot turned away tries again.
    int connecting = 4;
    double joinSeconds = 20;     // how long joining may take before the walk starts anyway
    // Every bot joins at the entry (sub-scene 0), as every player of the school does. Then a
    // share stands still, a share walks where it is, and the rest walk and go to another
    // sub-scene every switchSeconds (their first moves spread over that time).
    double standShare = 0.3;
    double switchShare = 0.2;
    double switchSeconds = 60;
};

struct BotFigures {
    int joined = 0;
    int seated = 0;
    int misplaced = 0;  // seated in another sub-scene than asked for (the server has fewer)
    uint64_t posesTimed = 0;
    double delayP50Ms = 0, delayP99Ms = 0, delayMaxMs = 0;
    uint64_t crossSceneObjects = 0;  // spawns and poses of players in another sub-scene (should be 0)
    double bytesPerClientPerSecond = 0;
    double framesPerSecond = 0;
    int chatsHeard = 0;
    int moves = 0;                // sub-scene changes asked for
    // Over the whole run (joining included), to set against what the server queued.
    uint64_t poseEntries = 0;     // object poses received in pose datagrams
    uint64_t wireBytes = 0;       // every byte received, with the transport's headers
    uint64_t datagrams = 0;
    double posesPerClientPerSecond = 0;  // while measuring
    std::string ToText() const;
};

// Runs the bots for the given time on this thread (the engine's frame loop) and measures.
BotFigures RunBots(const BotOptions& options);

}  // namespace stroll
