// 1,000 requests in flight at once, half of them 1024² picture downloads (PNG and JPEG, decoded
// into textures), half small text replies, served by a loopback server in another process,
// while the frame loop runs at 60 frames per second. The frames do nothing but the engine's
// request handling, so a frame's length is what that handling costs it.

#include "engine/core/Engine.h"
#include "engine/graphics/Texture.h"
#include "engine/web/Request.h"
#include "engine/web/Transport.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using engine::web::Request;
using engine::web::Transport;

constexpr int kRequests = 1000;
constexpr auto kFrame = std::chrono::microseconds(16667);

// The picture server as a child process. Closing its stdin stops it.
class ServerProcess {
public:
    ServerProcess() {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        char path[] = WEB_BENCH_SERVER;
        char threads[] = "300";  // one per keep-alive connection the client may open
        char* args[] = {path, threads, nullptr};
        const int spawned = posix_spawn(&pid_, path, &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        stdin_ = toChild[1];
        if (spawned != 0) {
            pid_ = -1;
            close(fromChild[0]);
            return;
        }
        FILE* out = fdopen(fromChild[0], "r");
        if (out && std::fscanf(out, "%d %zu %zu", &port_, &pngBytes_, &jpegBytes_) != 3) port_ = -1;
        if (out) std::fclose(out);
    }
    ~ServerProcess() {
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Running() const { return port_ > 0; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::size_t PngBytes() const { return pngBytes_; }
    std::size_t JpegBytes() const { return jpegBytes_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = -1;
    std::size_t pngBytes_ = 0, jpegBytes_ = 0;
};

ServerProcess& Server() {
    static ServerProcess server;
    return server;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of this thread: the work a frame did, without what the scheduler gave to anything else.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Arg: requests in flight at once (0: no limit).
void BM_ThousandInFlightHalfPictures(benchmark::State& state) {
    auto& server = Server();
    if (!server.Running()) {
        state.SkipWithError("the picture server did not start");
        return;
    }
    Transport::SetMaxInFlight(static_cast<std::size_t>(state.range(0)));
    const std::string png = server.Url("/picture.png"), jpeg = server.Url("/picture.jpg"),
                      text = server.Url("/get.php?leaderboard=words&start=0&limit=10");

    std::vector<double> frames, framesCpu;
    double totalSeconds = 0, longestIssue = 0;
    int failures = 0, wrongPictures = 0;
    for (auto _ : state) {
        int completed = 0;
        // The screen keeps what it shows; the textures go after the batch, outside the frames.
        std::vector<std::shared_ptr<engine::graphics::Texture>> shown;
        shown.reserve(kRequests);
        const auto begin = Clock::now();
        // Fire and forget, as a screen of pictures does: only the callbacks see the requests.
        const auto alive = [] { return true; };
        for (int i = 0; i < kRequests; ++i) {
            if (i % 2 == 0) {
                Request::GetTexture(i % 4 == 0 ? png : jpeg).SetOwner(alive).OnDone([&](const Request& r) {
                    ++completed;
                    if (r.Failed()) ++failures;
                    else if (!r.Texture() || r.Texture()->width() != 1024) ++wrongPictures;
                    shown.push_back(r.Texture());
                });
            } else {
                Request::Get(text).SetOwner(alive).OnDone([&](const Request& r) {
                    ++completed;
                    if (r.Failed()) ++failures;
                });
            }
        }
        longestIssue = std::max(longestIssue, Milliseconds(Clock::now() - begin));
        auto nextFrame = Clock::now();
        auto lastCompletion = begin;
        while (completed < kRequests) {
            const auto frameBegin = Clock::now();
            const double cpuBegin = ThreadCpuMilliseconds();
            const int before = completed;
            engine::Engine::Step(1.0f / 60.0f);
            const auto frameEnd = Clock::now();
            frames.push_back(Milliseconds(frameEnd - frameBegin));
            framesCpu.push_back(ThreadCpuMilliseconds() - cpuBegin);
            if (completed > before) lastCompletion = frameEnd;
            nextFrame += kFrame;
            std::this_thread::sleep_until(nextFrame);
        }
        totalSeconds += std::chrono::duration<double>(lastCompletion - begin).count();
        shown.clear();
        // Let the server's side settle before the next batch.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["longest_frame_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["p99_frame_ms"] = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    std::sort(framesCpu.begin(), framesCpu.end());
    state.counters["longest_frame_cpu_ms"] = framesCpu.empty() ? 0 : framesCpu.back();
    state.counters["p99_frame_cpu_ms"] = framesCpu.empty() ? 0 : framesCpu[framesCpu.size() * 99 / 100];
    state.counters["completions_per_s"] = static_cast<double>(state.iterations()) * kRequests / totalSeconds;
    state.counters["frames_per_batch"] = static_cast<double>(frames.size()) / static_cast<double>(state.iterations());
    state.counters["issuing_1000_ms"] = longestIssue;
    state.counters["failures"] = failures;
    state.counters["wrong_pictures"] = wrongPictures;
    state.counters["png_kb"] = static_cast<double>(server.PngBytes()) / 1024.0;
    state.counters["jpeg_kb"] = static_cast<double>(server.JpegBytes()) / 1024.0;
    Transport::SetMaxInFlight(Transport::DefaultMaxInFlight);
}
// 0: all 1,000 in flight at once, the case the frame-time goal names; the capped runs show
// what a cap trades.
BENCHMARK(BM_ThousandInFlightHalfPictures)
    ->ArgName("in_flight")
    ->Arg(0)
    ->Arg(16)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
