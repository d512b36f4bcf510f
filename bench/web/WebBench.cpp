// 1,000 concurrent GETs against a loopback server while frames keep stepping: how long does the
// longest frame take (the frame does nothing but request handling), and how many requests
// complete per second.

#include "engine/core/Engine.h"
#include "engine/web/Request.h"
#include "engine/web/Transport.h"
#include "tests/support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using engine::web::Request;
using engine::web::Transport;

constexpr int kRequests = 1000;

engine::test::LoopbackServer& Server() {
    // Enough workers that every open keep-alive connection is served at once.
    static engine::test::LoopbackServer server(160, /*keepAlive=*/true);
    static const bool ready = [] {
        server.Reply("GET", "/get.php", 200, std::string(512, 'x'));
        return true;
    }();
    (void)ready;
    return server;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of this thread: the work a frame did, without the time the scheduler gave to the
// server threads or to anything else running on the machine.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Args: pause between frames in ms (0: step as fast as possible), requests in flight (0: no limit).
void BM_ThousandConcurrentGets(benchmark::State& state) {
    const auto pause = std::chrono::milliseconds(state.range(0));
    Transport::SetMaxInFlight(static_cast<std::size_t>(state.range(1)));
    auto& server = Server();
    const std::string url = server.Url("/get.php?leaderboard=words&start=0&limit=10");

    double longestFrame = 0, longestFrameCpu = 0, longestStart = 0, totalSeconds = 0, frames = 0;
    std::vector<double> frameTimes;
    int failures = 0;
    for (auto _ : state) {
        std::vector<Request> requests;
        requests.reserve(kRequests);
        int completed = 0;
        const auto begin = Clock::now();
        for (int i = 0; i < kRequests; ++i)
            requests.push_back(Request::Get(url).OnDone([&](const Request& r) {
                ++completed;
                if (r.Failed()) ++failures;
            }));
        longestStart = std::max(longestStart, Milliseconds(Clock::now() - begin));
        while (completed < kRequests) {
            const auto frameBegin = Clock::now();
            const double cpuBegin = ThreadCpuMilliseconds();
            engine::Engine::Step(1.0f / 60.0f);
            const double frame = Milliseconds(Clock::now() - frameBegin);
            longestFrameCpu = std::max(longestFrameCpu, ThreadCpuMilliseconds() - cpuBegin);
            frameTimes.push_back(frame);
            longestFrame = std::max(longestFrame, frame);
            ++frames;
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
        totalSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    std::sort(frameTimes.begin(), frameTimes.end());
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["longest_frame_cpu_ms"] = longestFrameCpu;
    state.counters["p99_frame_ms"] = frameTimes.empty() ? 0 : frameTimes[frameTimes.size() * 99 / 100];
    state.counters["starting_1000_ms"] = longestStart;
    state.counters["requests_per_s"] = static_cast<double>(state.iterations()) * kRequests / totalSeconds;
    state.counters["frames_per_batch"] = frames / static_cast<double>(state.iterations());
    state.counters["failures"] = failures;
    Transport::SetMaxInFlight(Transport::DefaultMaxInFlight);
}
BENCHMARK(BM_ThousandConcurrentGets)
    ->ArgNames({"pause_ms", "in_flight"})
    ->Args({0, 16})
    ->Args({1, 16})
    ->Args({16, 16})
    ->Args({0, 32})
    ->Args({16, 32})
    ->Args({0, 64})
    ->Args({16, 64})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
