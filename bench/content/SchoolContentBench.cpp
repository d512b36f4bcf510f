// What the 3D school costs to make and to load: the whole content tool in process (models,
// scenes, walkable soups, both light sets), and one sub-scene file read and built by the scene
// file loader (the library: its objects and the component entries this program skips).

#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "School.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/SceneObject.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void MakeTheSchool(benchmark::State& state) {
    const std::string description = Read(SCHOOL_SOURCE_DIR "/content/school/school.json");
    for (auto _ : state) {
        school_content::Files files;
        std::string error;
        if (!school_content::MakeSchool(description, files, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(MakeTheSchool)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void LoadTheLibrary(benchmark::State& state) {
    const std::string text = Read(SCHOOL_CONTENT_DIR "/Scenes/School/Rooms and yard/Level School_Library.scene");
    engine::Log::Silence();
    for (auto _ : state) {
        auto report = engine::SceneFileLoader::Build(text, "library");
        if (!report) state.SkipWithError(report.error().c_str());
        state.PauseTiming();
        for (auto* root : report.value().roots) engine::DestroyNow(*root);
        engine::Engine::Step(0.02f);
        state.ResumeTiming();
    }
}
BENCHMARK(LoadTheLibrary)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
