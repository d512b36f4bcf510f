// The home screen and the word-search board at 1280 × 720: the renderer's CPU work for a frame (collecting the UI tree
// into batched draws, with the text's shaping cached), the same plus handing the draws to GL,
// and a whole frame drawn to the end by the GL in use (Mesa's software rasteriser on a
// machine without a GPU).
#include <benchmark/benchmark.h>

#include <memory>

#include <epoxy/gl.h>

#include "apps/school/AvatarPictures.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

struct Home {
    std::unique_ptr<render::OffscreenTarget> target;
    std::unique_ptr<render::Renderer> renderer;
    render::DrawList list;
    glm::ivec2 size{1280, 720};

    explicit Home(benchmark::State& state, const char* screen = "home") {
        Engine::Reset();
        auto device = std::make_shared<input::ScriptedDevice>();
        device->SetScreen(size);
        input::Input::UseDevice(device);
        camera::Camera::SetScreenSize(size.x, size.y);
        auto t = render::OffscreenTarget::Create(size);
        if (!t) {
            state.SkipWithError(t.error().c_str());
            return;
        }
        target = std::move(*t);
        auto r = render::Renderer::Create(*target);
        if (!r) {
            state.SkipWithError(r.error().c_str());
            return;
        }
        renderer = std::move(*r);
        school::AvatarPictures::RegisterAll();
        school::RegisterAppScreens();
        auto& s = school::Session::Current();
        s.studentSlot = 1;
        s.studentName = "Ada";
        s.avatarCode = "2,1,2,3,2";
        school::ScreenRegistry::Show(screen, nullptr);
        Engine::Step(1.0f / 60.0f);
        Engine::Step(1.0f / 60.0f);  // a board sets itself up in its first frame
        // The first frame shapes the text and uploads the pictures; later frames reuse them.
        (void)renderer->RenderFrame();
        glFinish();
    }
};

void BM_HomeScreenCollect(benchmark::State& state) {
    Home home(state);
    if (!home.renderer) return;
    for (auto _ : state) {
        home.renderer->Collect(home.list, home.size);
        benchmark::DoNotOptimize(home.list.indices().data());
    }
    state.counters["batches"] = static_cast<double>(home.list.batches().size());
    state.counters["quads"] = static_cast<double>(home.list.indices().size() / 6);
}
BENCHMARK(BM_HomeScreenCollect)->Unit(benchmark::kMicrosecond);

// What the frame costs the main thread: collect and hand over, without waiting for the pixels.
void BM_HomeScreenCollectAndSubmit(benchmark::State& state) {
    Home home(state);
    if (!home.renderer) return;
    for (auto _ : state) {
        home.renderer->Collect(home.list, home.size);
        (void)home.renderer->Submit(home.list, home.size);
        state.PauseTiming();
        glFinish();  // the rasteriser's work is measured below, not here
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HomeScreenCollectAndSubmit)->Unit(benchmark::kMicrosecond);

// A whole frame with the pixels done, as the GL of this machine draws it.
void BM_HomeScreenFrameDrawn(benchmark::State& state) {
    Home home(state);
    if (!home.renderer) return;
    for (auto _ : state) {
        (void)home.renderer->RenderFrame();
        glFinish();
    }
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(BM_HomeScreenFrameDrawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The word search as the app shows it: 64 tiles with their letters, the hints, the title band.
void BM_WordSearchCollect(benchmark::State& state) {
    Home board(state, "wordsearch");
    if (!board.renderer) return;
    for (auto _ : state) {
        board.renderer->Collect(board.list, board.size);
        benchmark::DoNotOptimize(board.list.indices().data());
    }
    state.counters["batches"] = static_cast<double>(board.list.batches().size());
    state.counters["quads"] = static_cast<double>(board.list.indices().size() / 6);
}
BENCHMARK(BM_WordSearchCollect)->Unit(benchmark::kMicrosecond);

void BM_WordSearchCollectAndSubmit(benchmark::State& state) {
    Home board(state, "wordsearch");
    if (!board.renderer) return;
    for (auto _ : state) {
        board.renderer->Collect(board.list, board.size);
        (void)board.renderer->Submit(board.list, board.size);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WordSearchCollectAndSubmit)->Unit(benchmark::kMicrosecond);

void BM_WordSearchFrameDrawn(benchmark::State& state) {
    Home board(state, "wordsearch");
    if (!board.renderer) return;
    for (auto _ : state) {
        (void)board.renderer->RenderFrame();
        glFinish();
    }
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(BM_WordSearchFrameDrawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
