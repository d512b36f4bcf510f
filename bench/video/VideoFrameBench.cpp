// Goal: decoding never runs on the main thread. A 640 × 360 video at 30 pictures per second,
// with a sound track, plays while a 30-second stereo Ogg clip decodes, and the frame loop runs at 60 frames per
// second of real time (each frame waits for its tick, as the app does). The figure is the
// longest frame; beside it, what the same decoding costs when done in one go on the calling
// thread, which a frame would have paid had it decoded.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <time.h>

#include <unistd.h>

#include "engine/audio/SoundClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoScreen.h"
#include "engine/video/VideoReader.h"
#include "tools/media-content/MediaWriters.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

// CPU time of the calling thread: what the main thread itself spent, without the time the
// machine gave to other threads while a frame ran.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Media {
    std::filesystem::path folder, video, sound;
    Media() {
        folder = std::filesystem::temp_directory_path() / ("video-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        video = folder / "moving.mp4";
        sound = folder / "long.ogg";
        media_content::WriteVideo(video, 640, 360, 30, 90, [](int f, int x, int y, double& r, double& g, double& b) {
            r = 0.5 + 0.5 * std::sin((x + f * 7) * 0.05);
            g = 0.5 + 0.5 * std::sin((y - f * 5) * 0.07);
            b = ((x / 16 + y / 16 + f) % 2) ? 0.9 : 0.1;
        }, media_content::Tones({{440, 1}, {550, 1}, {660, 1}}, 0));
        std::vector<float> samples(static_cast<std::size_t>(30 * media_content::kRate) * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(0.01f * static_cast<float>(i) * (1 + i % 7));
        media_content::WriteOgg(sound, samples, 2);
    }
    ~Media() { std::filesystem::remove_all(folder); }
};

Media& TheMedia() {
    static Media media;
    return media;
}

void LongestFrameWhileDecoding(benchmark::State& state) {
    Log::Silence();
    Media& media = TheMedia();
    double worst = 0, worstCpu = 0;  // over every run, not only the last
    for (auto _ : state) {
        Engine::Reset();
        Ref<SceneObject> screen = SceneObject::Create("screen");
        auto& player = screen->Add<video::VideoScreen>();
        player.address = media.video.string();
        bool ended = false;
        player.reachedEnd.Add([&](video::VideoScreen&) { ended = true; });
        player.Begin();
        audio::SoundClipPtr clip = audio::SoundClip::Load(media.sound.string());

        constexpr auto kTick = std::chrono::microseconds(16667);
        double longest = 0, total = 0, longestCpu = 0;
        int frames = 0;
        auto next = Clock::now();
        while (!ended && player.state() != video::VideoState::Failed && frames < 2000) {
            const auto start = Clock::now();
            const double cpu = ThreadCpuMs();
            Engine::Step(1.0f / 60);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            longest = std::max(longest, ms);
            longestCpu = std::max(longestCpu, ThreadCpuMs() - cpu);
            total += ms;
            ++frames;
            next += kTick;
            std::this_thread::sleep_until(next);
        }
        worst = std::max(worst, longest);
        worstCpu = std::max(worstCpu, longestCpu);
        state.counters["longest_frame_ms"] = worst;
        state.counters["longest_frame_cpu_ms"] = worstCpu;
        state.counters["mean_frame_ms"] = total / std::max(frames, 1);
        state.counters["frames"] = frames;
        state.counters["pictures_shown"] = static_cast<double>(player.FrameIndex() + 1);
        state.counters["sound_ready"] = clip->IsReady() ? 1 : 0;
        state.counters["track_seconds"] =
            player.Sound() ? static_cast<double>(player.Sound()->PlayedFrames()) / player.Sound()->sampleRate() : 0;
        Engine::Reset();
    }
}
BENCHMARK(LongestFrameWhileDecoding)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a frame would pay if it decoded itself: one picture, and the whole sound clip.
void DecodeOnePicture(benchmark::State& state) {
    auto reader = video::VideoReader::Open(TheMedia().video.string());
    for (auto _ : state) {
        auto frame = (*reader)->Next();
        if (!frame || !*frame) {
            state.PauseTiming();
            (void)(*reader)->Rewind();
            state.ResumeTiming();
            continue;
        }
        benchmark::DoNotOptimize((**frame).pixels.data());
    }
}
BENCHMARK(DecodeOnePicture)->Unit(benchmark::kMillisecond);

void DecodeWholeSound(benchmark::State& state) {
    std::ifstream in(TheMedia().sound, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        auto clip = audio::SoundClip::Decode(bytes);
        benchmark::DoNotOptimize(clip.ok());
    }
}
BENCHMARK(DecodeWholeSound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
