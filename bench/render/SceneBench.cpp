// The 3D scene of the drawing goals at 1280 × 720: 2,000 static mesh objects (30 meshes, 12
// materials) and 50 skinned characters of 30 joints under one shadowed sun. Measured: the
// main thread's cull + collect + submit (CPU time of this thread; the GL's own threads work
// apart), draw calls, ten times the objects, whole frames to the end on the GL in use with the
// shadow map on and off, and a ~5 MB glTF from the file to its first drawn frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <epoxy/gl.h>

#include "engine/animation/SkinPose.h"
#include "engine/assets/ModelPlacement.h"
#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/FrameGather.h"
#include "engine/render/MeshDrawing.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshDrawing.h"
#include "engine/render/Sunlight.h"
#include "tests/engine/assets/TestModels.h"

namespace {

using namespace engine;

// This thread's CPU time, to tell work from waiting for a core on a busy machine.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Scene3D {
    std::unique_ptr<render::OffscreenTarget> target;
    std::unique_ptr<render::Renderer> renderer;
    bool ok = false;

    Scene3D(benchmark::State& state, int scale) {
        Engine::Reset();
        camera::Camera::SetScreenSize(1280, 720);
        auto t = render::OffscreenTarget::Create({1280, 720});
        if (!t) { state.SkipWithError(t.error().c_str()); return; }
        target = std::move(*t);
        auto r = render::Renderer::Create(*target);
        if (!r) { state.SkipWithError(r.error().c_str()); return; }
        renderer = std::move(*r);
        SceneObject& eye = *SceneObject::Create("camera");
        eye.SetTag("MainCamera");
        eye.Add<camera::Camera>().farDistance = 300;
        eye.transform().SetPosition({0, 12, -40});
        eye.transform().LookAt({0, 0, 20});
        SceneObject& sun = *SceneObject::Create("sun");
        sun.transform().LookAt(glm::vec3(0.3f, -1, 0.5f));
        sun.Add<render::Sunlight>();
        std::vector<assets::MeshPtr> meshes;
        for (int i = 0; i < 30; ++i)
            meshes.push_back(std::make_shared<assets::MeshData>(test::Box(glm::vec3(0.3f + 0.02f * i, 0.5f, 0.4f))));
        std::vector<camera::MaterialPtr> materials;
        for (int i = 0; i < 12; ++i)
            materials.push_back(std::make_shared<camera::Material>("Lit", graphics::Color(0.3f + i * 0.05f, 0.6f, 0.8f - i * 0.05f)));
        const int objects = 2000 * scale;
        const int side = static_cast<int>(std::sqrt(static_cast<float>(objects)));
        for (int i = 0; i < objects; ++i) {
            SceneObject& o = *SceneObject::Create("thing");
            o.transform().SetPosition({(i % side - side / 2) * 2.0f, 0.5f, (i / side) * 2.0f});
            auto& d = o.Add<render::MeshDrawing>();
            d.mesh = meshes[static_cast<std::size_t>(i % 30)];
            d.materials = {materials[static_cast<std::size_t>((i % 30) % 12)]};  // each mesh keeps one material
        }
        auto arm = std::make_shared<assets::MeshData>(test::Arm());
        for (int i = 0; i < 50 * scale; ++i) {
            SceneObject& o = *SceneObject::Create("character");
            o.transform().SetPosition({(i % 10 - 5) * 3.0f, 0, (i / 10) * 3.0f + 5});
            auto& d = o.Add<render::SkinnedMeshDrawing>();
            d.mesh = arm;
            d.materials = {materials[0]};
            auto& pose = o.Add<animation::SkinPose>();
            pose.palette.assign(30, glm::mat4(1));
        }
        (void)renderer->RenderFrame();
        ok = renderer->lastError() == std::nullopt;
    }
};

// A whole frame submitted, counted as the CPU of every thread of the process (the GL's too).
void BM_SceneAllThreadsCpu(benchmark::State& state) {
    Scene3D s(state, static_cast<int>(state.range(0)));
    if (!s.ok) return;
    s.renderer->scene().shadows = true;
    for (auto _ : state) {
        (void)s.renderer->RenderFrame();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    const auto& st = s.renderer->scene().stats();
    state.counters["drawCalls"] = static_cast<double>(st.drawCalls);
    state.counters["submitted"] = static_cast<double>(st.objectsSubmitted);
    state.counters["culled"] = static_cast<double>(st.objectsCulled);
}
BENCHMARK(BM_SceneAllThreadsCpu)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Cull + collect + submit as this (the main) thread's CPU time. llvmpipe runs its vertex stage
// on the thread that calls it, inside the draw calls, so this counts that work too.
void BM_SceneCpuMainThread(benchmark::State& state) {
    Scene3D s(state, static_cast<int>(state.range(0)));
    if (!s.ok) return;
    for (auto _ : state) {
        (void)s.renderer->RenderFrame();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["drawCalls"] = static_cast<double>(s.renderer->scene().stats().drawCalls);
}
BENCHMARK(BM_SceneCpuMainThread)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The renderer's own share of the main thread: culling and collecting the camera's view and the
// sun's, sorted into instanced batches, without the GL (whose vertex stage llvmpipe runs on the
// calling thread, inside the GL calls, which the figures above include).
void BM_SceneCollect(benchmark::State& state) {
    Scene3D s(state, static_cast<int>(state.range(0)));
    if (!s.ok) return;
    camera::Camera* cam = camera::Camera::Primary();
    const render::Sunlight* sun = FindInScenes<render::Sunlight>();
    render::DrawQueue view, shadow;
    const float aspect = 1280.0f / 720.0f;
    for (auto _ : state) {
        render::ViewSetup v;
        v.viewProjection = render::SceneRenderer::ProjectionFor(*cam, aspect) * cam->ViewMatrix();
        v.eye = cam->transform().Position();
        v.forward = cam->transform().Forward();
        view.Collect(v);
        render::ViewSetup l;
        l.viewProjection = render::ShadowPass::LightMatrix(*sun, *cam, aspect, sun->shadowMapSize);
        l.shadowCasters = true;
        shadow.Collect(l);
        benchmark::DoNotOptimize(view.batches().data());
        benchmark::DoNotOptimize(shadow.batches().data());
    }
    state.counters["batches"] = static_cast<double>(view.batches().size() + shadow.batches().size());
}
BENCHMARK(BM_SceneCollect)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// One search of every loaded object for a kind of component, as the frame makes for cameras,
// the sun, the atmosphere, lightmap sets, world texts and lines (mesh drawings keep a list).
void BM_SceneSearch(benchmark::State& state) {
    Scene3D s(state, static_cast<int>(state.range(0)));
    if (!s.ok) return;
    for (auto _ : state) benchmark::DoNotOptimize(FindAllInScenes<render::Sunlight>().size());
}
BENCHMARK(BM_SceneSearch)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The one walk a frame makes instead, for all six kinds at once.
void BM_SceneGather(benchmark::State& state) {
    Scene3D s(state, static_cast<int>(state.range(0)));
    if (!s.ok) return;
    render::FrameGather g;
    for (auto _ : state) {
        g.Collect();
        benchmark::DoNotOptimize(g.cameras.data());
    }
}
BENCHMARK(BM_SceneGather)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Whole frames drawn to the end by the GL in use, shadows on (1) and off (0).
void BM_SceneFrameWall(benchmark::State& state) {
    Scene3D s(state, 1);
    if (!s.ok) return;
    s.renderer->scene().shadows = state.range(0) != 0;
    for (auto _ : state) {
        (void)s.renderer->RenderFrame();
        glFinish();
    }
}
BENCHMARK(BM_SceneFrameWall)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ~5 MB model file to its first drawn frame, and the longest frame on the way.
void BM_LoadToFirstFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / "scene-bench-model.glb";
    {
        test::GltfWriter w;
        const int mat = w.Material({0.8f, 0.7f, 0.5f, 1});
        for (int m = 0; m < 22; ++m) {
            assets::MeshData big;
            for (int k = 0; k < 20; ++k) {
                assets::MeshData b = test::Box(glm::vec3(0.2f), glm::vec4(1), glm::vec3(k * 0.5f, m * 0.5f, 0));
                const auto base = static_cast<std::uint32_t>(big.positions.size());
                big.positions.insert(big.positions.end(), b.positions.begin(), b.positions.end());
                big.normals.insert(big.normals.end(), b.normals.begin(), b.normals.end());
                big.uv.insert(big.uv.end(), b.uv.begin(), b.uv.end());
                big.uv2.insert(big.uv2.end(), b.uv2.begin(), b.uv2.end());
                big.colors.insert(big.colors.end(), b.colors.begin(), b.colors.end());
                for (auto i : b.indices) big.indices.push_back(base + i);
            }
            for (int rep = 0; rep < 8; ++rep) {  // more vertices per mesh
                const auto n = big.positions.size();
                for (std::size_t i = 0; i < n && big.positions.size() < 4000; ++i) big.positions.push_back(big.positions[i]);
            }
            big.normals.resize(big.positions.size(), glm::vec3(0, 1, 0));
            big.uv.resize(big.positions.size());
            big.uv2.resize(big.positions.size());
            big.colors.resize(big.positions.size(), glm::vec4(1));
            w.Node("part", w.Mesh(big, {mat}));
        }
        const auto bytes = w.Glb();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
    }
    // The main thread's share, frame by frame: the frame loop's step (where the loaded model
    // becomes scene objects) and the renderer's frame (where its meshes go up to the GL, within
    // the upload budget), each without waiting for the GL to finish drawing.
    double longestStep = 0, longestStepCpu = 0, longestRender = 0, baselineRender = 0, loadedRender = 0, longestUpload = 0;
    int frames = 0;
    for (auto _ : state) {
        Scene3D s(state, 0);
        if (!s.ok) return;
        // One small box already in view, so the shaders' first use is not counted as the load's.
        SceneObject& warm = *SceneObject::Create("warm");
        auto& wd = warm.Add<render::MeshDrawing>();
        wd.mesh = std::make_shared<assets::MeshData>(test::Box(glm::vec3(0.2f)));
        wd.materials = {std::make_shared<camera::Material>("Lit")};
        for (int i = 0; i < 5; ++i) {
            const auto f0 = std::chrono::steady_clock::now();
            (void)s.renderer->RenderFrame();
            baselineRender = std::max(baselineRender, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count());
            glFinish();
        }
        const auto start = std::chrono::steady_clock::now();
        SceneObject& o = *SceneObject::Create("placed");
        auto& p = o.Add<assets::ModelPlacement>();
        p.path = file.string();
        while (true) {
            const auto f0 = std::chrono::steady_clock::now();
            const double c0 = ThreadCpuMs();
            Engine::Step(1.0f / 60.0f);
            const double c1 = ThreadCpuMs();
            const auto f1 = std::chrono::steady_clock::now();
            (void)s.renderer->RenderFrame();
            const auto f2 = std::chrono::steady_clock::now();
            glFinish();
            ++frames;
            longestStep = std::max(longestStep, std::chrono::duration<double, std::milli>(f1 - f0).count());
            longestStepCpu = std::max(longestStepCpu, c1 - c0);
            longestRender = std::max(longestRender, std::chrono::duration<double, std::milli>(f2 - f1).count());
            longestUpload = std::max(longestUpload, s.renderer->scene().meshes().uploadMilliseconds());
            const auto& stats = s.renderer->scene().stats();
            if (p.placed() && stats.objectsSubmitted > 0 && s.renderer->scene().meshes().deferred() == 0) break;
            if (frames > 10000) break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        for (int i = 0; i < 5; ++i) {  // the same frame once everything is in place
            const auto f0 = std::chrono::steady_clock::now();
            (void)s.renderer->RenderFrame();
            loadedRender = std::max(loadedRender, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count());
            glFinish();
        }
        state.ResumeTiming();
    }
    state.counters["loadedRenderMs"] = loadedRender;
    state.counters["longestUploadMs"] = longestUpload;
    state.counters["longestStepMs"] = longestStep;
    state.counters["longestStepCpuMs"] = longestStepCpu;
    state.counters["longestRenderMs"] = longestRender;
    state.counters["emptyRenderMs"] = baselineRender;
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
