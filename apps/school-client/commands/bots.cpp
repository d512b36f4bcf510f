// school-client bots --server ADDR --count N --seconds S [--server-name NAME] [--first I]
//                    [--sub-scenes N] [--fps F] [--chat-seconds S] [--connecting N]
//                    [--stand-share F] [--switch-share F] [--switch-seconds S]
//
// Headless players for load tests: each joins the world server at the entry, as a player
// does, then stands, walks, or walks and changes sub-scene now and then, and now and then says
// something; the figures go to stdout. The bots sign their own join
// tickets with the key in SCHOOL_TICKET_SECRET_KEY (a load-test key pair, never the
// service's): a secret does not belong on a command line, where any process can read it.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/school-client/CommandRegistry.h"
#include "apps/stroll-world/StrollWorld.h"

namespace {

struct BotsCommand {
    stroll::BotOptions options;
    std::string server;
};

int RunBots(BotsCommand& command) {
    auto& options = command.options;
    const std::string& server = command.server;
    const auto colon = server.rfind(':');
    if (colon == std::string::npos || colon == 0) return school::UsageError("--server needs HOST:PORT");
    options.server = server.substr(0, colon);
    try {
        const int port = std::stoi(server.substr(colon + 1));
        if (port <= 0 || port > 65535) throw std::out_of_range("port");
        options.port = static_cast<uint16_t>(port);
    } catch (const std::exception&) {
        return school::UsageError(server.substr(colon + 1) + " is not a port");
    }
    const char* secret = std::getenv("SCHOOL_TICKET_SECRET_KEY");
    if (!secret || !*secret) return school::Fail("SCHOOL_TICKET_SECRET_KEY is not set");
    options.ticketSecret = secret;
    const auto figures = stroll::RunBots(options);
    std::printf("%s\n", figures.ToText().c_str());
    return figures.joined == options.count ? 0 : 1;
}

const school::CommandRegistrar registrar{
    "bots", "headless players for load tests of a world server", [](CLI::App& app) {
        auto command = std::make_shared<BotsCommand>();
        auto& options = command->options;
        app.option_defaults()->always_capture_default();
        app.footer("The bots sign their own join tickets with the secret key in SCHOOL_TICKET_SECRET_KEY (a\n"
                   "load-test pair from `world-server --new-ticket-keys`; the server gets the public half).\n"
                   "Bots and server must agree on --sub-scenes, and --server-name must be the server's --name.");
        app.add_option("--server", command->server, "world server as HOST:PORT")->required();
        app.add_option("--server-name", options.serverName, "the world server's name, which the tickets must carry");
        app.add_option("--count", options.count, "bots in this process")->required()->check(CLI::Range(1, 4000));
        app.add_option("--seconds", options.seconds, "how long to walk once every bot is in")
            ->required()
            ->check(CLI::PositiveNumber);
        app.add_option("--first", options.firstIndex, "number of the first bot (several processes)")
            ->check(CLI::NonNegativeNumber);
        app.add_option("--sub-scenes", options.subScenes, "sub-scenes the bots spread over")->check(CLI::Range(1, 100));
        app.add_option("--fps", options.fps, "frames per second, one pose each")->check(CLI::Range(1.0, 1000.0));
        app.add_option("--chat-seconds", options.chatSeconds, "seconds between two phrases of a bot (0: none)")
            ->check(CLI::NonNegativeNumber);
        app.add_option("--stand-share", options.standShare, "share of the bots that stand still after joining")
            ->check(CLI::Range(0.0, 1.0));
        app.add_option("--switch-share", options.switchShare,
                       "share that go to another sub-scene every --switch-seconds (the rest walk where they are)")
            ->check(CLI::Range(0.0, 1.0));
        app.add_option("--switch-seconds", options.switchSeconds, "seconds between two moves of a bot that moves")
            ->check(CLI::PositiveNumber);
        app.add_option("--join-seconds", options.joinSeconds, "time joining may take")->check(CLI::PositiveNumber);
        app.add_option("--connecting", options.connecting,
                       "bots connecting at once (the server turns away more than its --pending-per-address "
                       "from one address; those try again)")
            ->check(CLI::Range(1, 4000));
        app.callback([command] { school::Choose([command] { return RunBots(*command); }); });
    }};

}  // namespace
