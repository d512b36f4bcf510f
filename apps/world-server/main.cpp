// world-server --port N [--name NAME] [--registry URL --address HOST:PORT --capacity N --registry-expiry S] [--ticket-key KEY] [--sub-scenes N] [--seconds S] [--fps F] [--stats]
//              [--hello-seconds S] [--pending-per-address N] [--school CONTENT]
//
// With --school it serves the school itself: the main scene of the made content and every
// sub-scene of its list loaded side by side, each with a physics world of its own, with the
// connection manager's server side (players made on their join message, placed at the spawn
// points, moved between sub-scenes on request). Without it, the load-test world.
//
// The shared world's dedicated server. Clients prove who they are with a join ticket that
// the learning service signed; the server checks it with the service's public key.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "world/CustomNetManager.h"
#include "engine/net/JoinTicket.h"
#include "engine/net/Server.h"
#include "apps/stroll-world/StrollWorld.h"
#include "apps/stroll-world/Stroller.h"
#include "apps/world-server/InstanceRegistry.h"

namespace {

// Written by a signal handler and read by the frame loop, hence atomic. The loop ends at its next
// check, so withdrawing from the registry and stopping the server happen in main and not inside
// the handler.
std::atomic<bool> stopping{false};
// Never cleared: draining is one way, and a second signal changes nothing.
std::atomic<bool> drainAsked{false};

void OnSignal(int) { stopping = true; }
void OnDrain(int) { drainAsked = true; }

// Processor time of this thread: on a shared machine a frame's wall time also counts the
// time other processes held the core, which says nothing about the server's own cost.
double ThreadCpuMs() {
    // This clock covers the calling thread alone, so work done on other threads would not show in
    // the figure.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Two seconds and 500000 nanoseconds give 2000.5 ms.
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The process's resident memory now and at its peak, in MB.
std::pair<double, double> MemoryMb() {
    // Both stay 0 where the status file cannot be opened, so the statistics still print.
    double rss = 0, peak = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            // sscanf returns 1 only on the line whose label matches, so the other lines leave the
            // figures alone. The kernel reports kB, so 2048 becomes 2 MB.
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) rss = static_cast<double>(kb) / 1024;
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) peak = static_cast<double>(kb) / 1024;
        }
        std::fclose(f);
    }
    return {rss, peak};
}

// Takes its own copy because the selection below reorders the values, and the callers use the same
// vector again. An empty vector gives 0.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    // With 150 frames, q 0.99 gives 148.5 and so index 148, counted from 0. The cap keeps a q of 1
    // on the last element instead of one past it.
    const auto k = static_cast<std::size_t>(std::min<double>(static_cast<double>(v.size() - 1), q * static_cast<double>(v.size())));
    // Puts just the k-th smallest value in its place, which is cheaper than a full sort.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// The school's main scene with its connection manager, serving as a dedicated server. The
// manager loads the sub-scenes itself once serving; null (with the reason printed) on failure.
engine::net::Server* ServeSchool(const std::string& folder, const engine::net::ServerSettings& settings) {
    // The characters' choreographies and the like are resources of the made content.
    engine::Resources::Mount(folder);
    // The scene below is asked for by name, so the folder's files must be registered before the
    // load. An empty folder gets a message of its own.
    if (engine::SceneFileLoader::RegisterFolder(folder) == 0) {
        std::fprintf(stderr, "world-server: no scene files in %s\n", folder.c_str());
        return nullptr;
    }
    if (!engine::Scenes::Load("Scenes/School/School", engine::LoadMode::Single)) {
        std::fprintf(stderr, "world-server: %s has no Scenes/School/School.scene\n", folder.c_str());
        return nullptr;
    }
    const auto managers = engine::FindAllInScenes<Tovak::Quadrel::CustomNetManager>(true);
    if (managers.empty()) {
        std::fprintf(stderr, "world-server: the school's main scene has no connection manager\n");
        return nullptr;
    }
    // The first manager found is the one that serves; further ones would be left as they are.
    Tovak::Quadrel::CustomNetManager& manager = *managers.front();
    // These fields have to be set before the Step below, because that frame is when the manager
    // opens its port.
    manager.serverBuild = true;
    manager.port = settings.port;
    manager.ticketKey = settings.ticketKey;
    manager.serverName = settings.name;
    manager.syncInterval = settings.syncInterval;
    manager.maxLinks = settings.maxLinks;
    // It starts serving on its first frame.
    engine::Engine::Step(0.0f);
    // Success shows only in the manager's state after that frame, so a port already in use is
    // noticed here.
    if (!manager.IsServing()) {
        std::fprintf(stderr, "world-server: cannot serve on port %u\n", static_cast<unsigned>(settings.port));
        return nullptr;
    }
    // The server is reached through the manager in the loaded scene: the caller borrows the
    // pointer and must not delete it.
    return manager.server();
}

}  // namespace

// Reads the options, checks the ticket key, starts one of the two worlds, registers the instance,
// then runs frames until a signal or the time limit. The exit code is 2 for a wrong command line,
// 1 for an unusable ticket key or a failed start, and 0 after a normal stop.
int main(int argc, char** argv) {
    CLI::App app{"world-server: the shared world's dedicated server", "world-server"};
    // Set before any option is added, so that each of them shows its variable's initial value as
    // the default in the help text.
    app.option_defaults()->always_capture_default();
    app.footer("Players join with a ticket that the learning service signs; the server checks it with the\n"
               "service's public ticket key. For a load test, --new-ticket-keys makes a pair: give the public\n"
               "key here and the secret one to the bots as SCHOOL_TICKET_SECRET_KEY.");
    app.set_version_flag("--version", "world-server 1.0");
    int port = 7777;
    // Defaults come from a fresh ServerSettings, here and for the two limits below, so the help
    // text agrees with what the server uses by itself.
    std::string name = engine::net::ServerSettings{}.name;
    std::string ticketKey;
    double helloSeconds = engine::net::ServerSettings{}.helloSeconds;
    std::size_t pendingPerAddress = engine::net::ServerSettings{}.pendingPerAddress;
    int subScenes = stroll::StrollWorld::kDefaultSubScenes;
    double seconds = 0;
    double fps = 60;
    double syncHz = 20;
    int maxClients = 4000;
    bool stats = false;
    bool allAtOnce = false;
    double warmup = 0;
    std::size_t expect = 0;
    std::string bind;
    std::string registryUrl, advertised;
    int capacity = 0;  // 0: as many as --max-clients
    double registryExpiry = 3;
    std::string school;
    auto* newKeys = app.add_flag_callback(
        "--new-ticket-keys",
        [] {
            // For a load test or a first set-up: the public half for servers, the secret for
            // whoever issues tickets. Printed once, kept by the caller.
            const auto keys = engine::net::JoinTicket::MakeKeys();
            // Runs while the command line is being parsed and exits there, so neither --port nor a
            // ticket key is needed to make a pair.
            std::printf("public %s\nsecret %s\n", keys.publicKey.c_str(), keys.secretKey.c_str());
            std::exit(0);
        },
        "print a fresh ticket key pair and exit");
    (void)newKeys;
    app.add_option("--port", port, "UDP port to serve on (0 picks a free one and prints it)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--ticket-key", ticketKey,
                   "the learning service's public ticket key (default: $SCHOOL_TICKET_PUBLIC_KEY)");
    app.add_option("--name", name, "this server's name: it accepts only join tickets that name it")
        ->check([](const std::string& v) {
            // CLI11 takes an empty string as a pass and anything else as the error message.
            return v.empty() || v.size() > engine::net::JoinTicket::kMaxServerName ? std::string("a name of 1 to 64 bytes")
                                                                                    : std::string();
        });
    app.add_option("--hello-seconds", helloSeconds, "connections without an accepted ticket by then are dropped")
        ->check(CLI::Range(0.1, 600.0));
    app.add_option("--school", school,
                   "serve the school from its made content folder (Scenes/School/School.scene and its sub-scenes)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--pending-per-address", pendingPerAddress,
                   "connections from one address still to authenticate, at most (a load test from one machine "
                   "needs more)")
        ->check(CLI::Range(1, 4000));
    app.add_option("--bind", bind, "address to listen on (default: every address)");
    app.add_option("--sub-scenes", subScenes, "sub-scenes side by side")->check(CLI::Range(1, 100));
    app.add_option("--max-clients", maxClients, "connections at most")->check(CLI::Range(1, 4000));
    app.add_option("--seconds", seconds, "stop after this long (0: on a signal)")->check(CLI::NonNegativeNumber);
    app.add_option("--fps", fps, "frames per second")->check(CLI::Range(1.0, 1000.0));
    app.add_option("--sync-hz", syncHz, "shared-state syncs per second")->check(CLI::Range(1.0, 200.0));
    app.add_flag("--stats", stats, "print frame times and traffic when stopping");
    app.add_flag("--send-all-at-once", allAtOnce,
                 "send a sync tick to every client on one frame instead of spreading the sends until the next");
    app.add_option("--warmup", warmup, "seconds after the first client before frames are counted (joining)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--expect", expect,
                   "clients that will join: frames are counted from --warmup seconds after the last of them "
                   "(the walk, not the joining)");
    app.add_option("--registry", registryUrl,
                   "Redis to register this instance in (redis://HOST:PORT or unix:PATH; default: $SCHOOL_REDIS_URL "
                   "when --address is given)");
    app.add_option("--address", advertised, "HOST:PORT that players reach this instance at, for the registry");
    app.add_option("--capacity", capacity, "players this instance takes (0: --max-clients); past that, and while "
                                           "draining (SIGUSR1), newcomers are sent elsewhere")
        ->check(CLI::Range(0, 4000));
    app.add_option("--registry-expiry", registryExpiry,
                   "seconds the registry keeps this instance without a refresh (refreshed three times as often)")
        ->check(CLI::Range(0.3, 600.0));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive here as exceptions, with code 0. app.exit prints the
        // right text for each case, and every real error is folded into exit code 2.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    // The variable has a default, so its value cannot tell whether the option was given; the count
    // can. An explicit --port 7777 is accepted, and so is 0.
    if (app.count("--port") == 0) {
        std::fprintf(stderr, "world-server: --port is required\nRun with --help for more information.\n");
        return 2;
    }
    // The option wins; the environment is read only when it is absent.
    if (ticketKey.empty())
        if (const char* env = std::getenv("SCHOOL_TICKET_PUBLIC_KEY")) ticketKey = env;
    if (ticketKey.empty()) {
        std::fprintf(stderr, "world-server: no ticket key (--ticket-key or SCHOOL_TICKET_PUBLIC_KEY): nobody could join\n");
        return 1;
    }

    // Checked before anything starts. When a public half can be derived from the text, it is the
    // secret key that was passed, and the message says so without printing the key.
    if (!engine::net::JoinTicket::IsPublicKey(ticketKey)) {
        std::fprintf(stderr, "world-server: the ticket key is not a public ticket key%s\n",
                     engine::net::JoinTicket::PublicKeyOf(ticketKey).empty()
                         ? ""
                         : " (it is the secret one, which stays with the service: give the public half)");
        return 1;
    }

    // Used only for the load-test world. With --school it is never started, and served points to
    // the manager's server instead.
    engine::net::Server server;
    engine::net::ServerSettings settings;
    settings.port = static_cast<uint16_t>(port);
    settings.bind = bind;
    settings.ticketKey = ticketKey;
    settings.name = name;
    settings.helloSeconds = static_cast<float>(helloSeconds);
    settings.pendingPerAddress = pendingPerAddress;
    // A rate becomes an interval: 20 syncs per second give 0.05 s.
    settings.syncInterval = static_cast<float>(1.0 / syncHz);
    settings.maxLinks = static_cast<std::size_t>(maxClients);
    settings.spreadSends = !allAtOnce;
    engine::net::Server* served = &server;
    if (!school.empty()) {
        served = ServeSchool(school, settings);
        if (!served) return 1;
    } else {
        // The load-test world is put on the server before Start opens the port.
        stroll::StrollWorld::Serve(server, subScenes);
        if (!server.Start(settings)) {
            std::fprintf(stderr, "world-server: cannot serve on port %d\n", port);
            return 1;
        }
    }
    engine::net::Server& live = *served;
    // Prints the port really in use, which matters when 0 was asked for. The flush is needed
    // because output to a pipe is buffered, and a script waiting for this line would not see it.
    std::printf("serving on port %u\n", live.Port());
    std::fflush(stdout);
    // Until these lines run, the signals keep their default action, which for all three, SIGUSR1
    // included, is to end the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnDrain);

    // Past the capacity or while draining, a newcomer is told to go elsewhere.
    if (capacity == 0) capacity = maxClients;
    // Captured by reference in the handler below and in publish, so the single assignment in the
    // loop changes who is let in and what the registry says.
    bool draining = false;
    live.Authenticated().Add([&](engine::net::Link& link) {
        if (link.IsLocal()) return;
        // With a capacity of 100, a link count of 100 passes and 101 is refused. The test runs
        // only when a link authenticates, so players already inside are not dropped by draining.
        if (draining || static_cast<int>(live.LinkCount()) > capacity)
            live.Drop(link, engine::net::Refusal::NoRoom);
    });
    // The environment counts only when an address was given: a server started without one stays
    // out of the registry even where SCHOOL_REDIS_URL is set.
    if (registryUrl.empty() && !advertised.empty())
        if (const char* env = std::getenv("SCHOOL_REDIS_URL")) registryUrl = env;
    std::unique_ptr<worldserver::InstanceRegistry> registry;
    if (!registryUrl.empty()) {
        // An entry without an address would be of no use to a client, so this is refused as a
        // wrong command line.
        if (advertised.empty()) {
            std::fprintf(stderr, "world-server: --registry needs --address, where players reach this instance\n");
            return 2;
        }
        std::string why;
        registry = worldserver::InstanceRegistry::Connect(registryUrl, &why);
        if (!registry) {
            std::fprintf(stderr, "world-server: %s\n", why.c_str());
            return 1;
        }
    }
    // Does nothing without a registry. A failed write is only a warning: the server goes on
    // serving its players, and the next refresh tries again.
    const auto publish = [&] {
        if (!registry) return;
        // The values are matched by position, so their order must follow the fields of
        // InstanceInfo.
        worldserver::InstanceInfo info{name, advertised, static_cast<int>(live.LinkCount()), capacity, draining};
        if (!registry->Publish(info, static_cast<int>(registryExpiry * 1000)))
            engine::Log::Warning("the instance registry did not take this instance's entry");
    };
    // The first entry goes out before the loop, so the instance can be chosen without waiting for
    // the first refresh.
    publish();
    auto lastPublish = std::chrono::steady_clock::now();

    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration<double>(1.0 / fps);
    const auto begin = Clock::now();
    // Starts equal to begin, so the first frame gets a tiny time step.
    auto last = begin;
    std::vector<double> frameMs;  // only frames with clients, so the idle start does not count
    std::vector<double> frameCpuMs;
    // Processor time at the start of the first counted frame and at the end of the last one.
    double cpuAtStart = 0, cpuAtEnd = 0;
    std::size_t mostClients = 0;
    uint64_t bytesAtFirstClient = 0;
    // A default time point means "not yet" in all of these. firstClient is really the moment the
    // crowd counts as complete, from which --warmup runs, and countingFrom is the first frame
    // measured after that.
    Clock::time_point firstClient{}, countingFrom{}, countedUntil{}, lastJoin{};
    std::size_t joinedSoFar = 0;
    // Joins per second: from the first connection to the last accepted ticket.
    Clock::time_point firstConnect{}, lastAuthenticated{};
    std::size_t authenticatedCount = 0;
    live.Connected().Add([&](engine::net::Link&) {
        if (firstConnect == Clock::time_point{}) firstConnect = Clock::now();
    });
    live.Authenticated().Add([&](engine::net::Link&) {
        ++authenticatedCount;
        lastAuthenticated = Clock::now();
    });
    uint64_t ticksAtStart = 0, posesAtStart = 0, wireAtStart = 0, datagramsAtStart = 0;
    while (!stopping) {
        const auto now = Clock::now();
        // Measured from begin, so the time spent loading the world does not count against
        // --seconds.
        if (seconds > 0 && std::chrono::duration<double>(now - begin).count() >= seconds) break;
        if (drainAsked && !draining) {
            // Set before the two calls below: the entry that publish writes must already carry the
            // flag, so that Choose passes over this instance at once and not only after the next
            // refresh.
            draining = true;
            engine::Log::Info("draining: nobody new, the players inside are asked to move");
            live.SendAll(stroll::InstanceDraining{});
            publish();
        }
        // The registry's call waits on Redis: a few a second, never each frame.
        if (registry && std::chrono::duration<double>(now - lastPublish).count() >= registryExpiry / 3) {
            // With an expiry of 3 s this runs about once a second, so one missed refresh does not
            // make the entry vanish.
            publish();
            // Moves on after a failed write too, so an unreachable Redis is tried at the same pace
            // and not on each frame.
            lastPublish = now;
        }
        // Read after the registry work, so the processor time of a frame is that of Step alone.
        const double cpuBefore = ThreadCpuMs();
        // The step runs from the previous frame's start to this one's, sleep and registry waits
        // included, so the world keeps pace with real time.
        engine::Engine::Step(static_cast<float>(std::chrono::duration<double>(now - last).count()));
        last = now;
        const auto done = Clock::now();
        const double cpuAfter = ThreadCpuMs();
        if (live.LinkCount() > 0) {
            // joinedSoFar is a high-water mark: a client that leaves and comes back does not count
            // as a new join or postpone the stall test.
            if (live.LinkCount() > joinedSoFar) {
                joinedSoFar = live.LinkCount();
                lastJoin = now;
            }
            // Counting starts once every expected client is in, or when joining has stalled.
            const bool allIn = live.LinkCount() >= std::max<std::size_t>(1, expect);
            // Without --expect, one client is enough. If 200 are expected and only 180 come,
            // counting is released 10 s after the 180th. It is set once and stays set when clients
            // leave.
            if (firstClient == Clock::time_point{} && (allIn || std::chrono::duration<double>(now - lastJoin).count() >= 10))
                firstClient = now;
            if (firstClient != Clock::time_point{} && std::chrono::duration<double>(now - firstClient).count() >= warmup) {
                if (frameMs.empty()) {
                    // The first counted frame takes these baselines. The server's counters run
                    // from its start, so the rates printed at the end subtract what the joining
                    // phase had already used.
                    countingFrom = now;
                    bytesAtFirstClient = live.figures().bytesSent;
                    ticksAtStart = live.figures().ticks;
                    posesAtStart = live.figures().poseUpdates;
                    wireAtStart = live.figures().wireBytesSent;
                    datagramsAtStart = live.figures().datagramsSent;
                    // Otherwise a slow poll or tick during the joining would stand as the slowest
                    // of the run.
                    live.figures().ResetSlowest();
                    // The value from before this frame's Step, so the first counted frame is part
                    // of the processor share.
                    cpuAtStart = cpuBefore;
                }
                // Wall time from the top of the loop: it includes draining and registry calls,
                // unlike the processor time on the next line.
                frameMs.push_back(std::chrono::duration<double, std::milli>(done - now).count());
                frameCpuMs.push_back(cpuAfter - cpuBefore);
                cpuAtEnd = cpuAfter;
                countedUntil = done;
            }
        }
        // The peak over the whole run, warm-up included; the rates per client divide by it.
        mostClients = std::max(mostClients, live.LinkCount());
        // The deadline counts from this frame's start. At 60 frames per second, 5 ms of work
        // leaves about 11.7 ms of sleep; a frame of 20 ms sleeps not at all, and the lost time is
        // not made up by a burst of short frames.
        std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(frame));
    }
    if (stats) {
        const auto& f = live.figures();
        // The floor avoids a division by zero when no frame was counted, where both time points
        // are still the default.
        const double busy = std::max(1e-3, std::chrono::duration<double>(countedUntil - countingFrom).count());
        // The share of a core is milliseconds over seconds over 10: 500 ms of processor time in 2
        // s gives 25 percent. Pose updates and refusals are totals of the whole run, while bytes
        // per client cover the counted span.
        std::printf("server frames %zu: p50 %.2f ms p99 %.2f ms max %.2f ms; processor time per frame p50 %.2f ms "
                    "p99 %.2f ms, %.0f%% of a core; clients at most %zu; "
                    "sent %.0f bytes per client per second; pose updates %llu at %.2f bytes each; refusals %llu\n",
                    frameMs.size(), Quantile(frameMs, 0.5), Quantile(frameMs, 0.99),
                    frameMs.empty() ? 0.0 : *std::max_element(frameMs.begin(), frameMs.end()),
                    Quantile(frameCpuMs, 0.5), Quantile(frameCpuMs, 0.99), (cpuAtEnd - cpuAtStart) / busy / 10, mostClients,
                    mostClients ? static_cast<double>(f.bytesSent - bytesAtFirstClient) / static_cast<double>(mostClients) / busy : 0.0,
                    static_cast<unsigned long long>(f.poseUpdates),
                    f.poseUpdates ? static_cast<double>(f.poseBytes) / static_cast<double>(f.poseUpdates) : 0.0,
                    static_cast<unsigned long long>(f.refusals));
        std::printf("slowest poll %.2f ms running %u packets; slowest sync tick %.2f ms\n", f.slowestPollMs,
                    f.packetsInSlowestPoll, f.slowestTickMs);
        const auto [rss, peak] = MemoryMb();
        // Zero when nobody came, which the rate below tests for. Otherwise 200 accepted tickets in
        // 4 s give 50 per second.
        const double joinSpan = std::chrono::duration<double>(lastAuthenticated - firstConnect).count();
        // At least 1, so a run without clients prints zeros instead of dividing by zero.
        const double clients = static_cast<double>(std::max<std::size_t>(1, mostClients));
        // The rates are differences from the baselines; the run totals at the end of the line are
        // the raw counters.
        std::printf("server processor per frame p50 %.2f ms p99 %.2f ms max %.2f ms; sync ticks %.2f per second; "
                    "poses queued %.1f per client per second; wire %.0f bytes per client per second in %.1f datagrams; "
                    "memory %.1f MB peak %.1f MB; joins %zu in %.2f s, %.1f per second; run totals: poses queued %llu "
                    "wire bytes %llu datagrams %llu\n",
                    Quantile(frameCpuMs, 0.5), Quantile(frameCpuMs, 0.99),
                    frameCpuMs.empty() ? 0.0 : *std::max_element(frameCpuMs.begin(), frameCpuMs.end()),
                    static_cast<double>(f.ticks - ticksAtStart) / busy,
                    static_cast<double>(f.poseUpdates - posesAtStart) / clients / busy,
                    static_cast<double>(f.wireBytesSent - wireAtStart) / clients / busy,
                    static_cast<double>(f.datagramsSent - datagramsAtStart) / clients / busy, rss, peak, authenticatedCount,
                    joinSpan, joinSpan > 0 ? static_cast<double>(authenticatedCount) / joinSpan : 0.0,
                    static_cast<unsigned long long>(f.poseUpdates), static_cast<unsigned long long>(f.wireBytesSent),
                    static_cast<unsigned long long>(f.datagramsSent));
    }
    // Takes the instance off the list before its port closes. The result can be ignored: if Redis
    // does not answer, the entry expires by itself, as it does after a crash.
    if (registry) registry->Withdraw(name);
    // Comes before Shutdown because, with --school, the server is reached through a manager in a
    // scene that the engine holds.
    live.Stop();
    engine::Engine::Shutdown();
    return 0;
}
