// Layout after one change in a 1,000-element tree, a pointer ray cast over 1,000 hit
// targets, and the cost of a frame whose tree did not change.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/VerticalLayout.h"

namespace {

using namespace engine;
using namespace engine::ui;

// 40 columns (vertical layouts) of 24 images each, plus the roots: about 1,000 elements.
struct Tree {
    Ref<SceneObject> root;
    Canvas* canvas = nullptr;
    LayoutHints* changed = nullptr;

    Tree() {
        Engine::Reset();
        input::Input::UseDevice(std::make_shared<input::ScriptedDevice>());
        input::Input::ReadDevice();
        root = SceneObject::Create("canvas");
        root->Add<ScreenRect>();
        canvas = &root->Add<Canvas>();
        for (int c = 0; c < 40; ++c) {
            Ref<SceneObject> column = SceneObject::Create("column", &root->transform());
            auto& r = column->Add<ScreenRect>();
            r.SetAnchors({0, 0}, {0, 1});
            r.SetPivot({0, 0});
            r.SetAnchoredPosition({c * 32.0f, 0});
            r.SetSizeDelta({30, 0});
            column->Add<VerticalLayout>().spacing = 1;
            for (int i = 0; i < 24; ++i) {
                Ref<SceneObject> cell = SceneObject::Create("cell", &column->transform());
                cell->Add<ScreenRect>();
                cell->Add<Image>();
                auto& hints = cell->Add<LayoutHints>();
                hints.preferredHeight = 20;
                if (!changed) changed = &hints;
            }
        }
        Engine::Step(0.016f);
        canvas->LayoutNow();
    }
};

void LayoutAfterOneChange(benchmark::State& state) {
    Tree tree;
    float h = 20;
    for (auto _ : state) {
        h = h == 20 ? 21 : 20;
        tree.changed->preferredHeight = h;
        tree.changed->sceneObject().Find<ScreenRect>()->MarkChanged();
        tree.canvas->LayoutNow();
    }
    state.counters["elements"] = static_cast<double>(tree.canvas->nodes().size());
}
BENCHMARK(LayoutAfterOneChange)->Unit(benchmark::kMicrosecond);

void RayCastOverHitTargets(benchmark::State& state) {
    Tree tree;
    std::size_t hits = 0;
    for (auto _ : state) {
        auto found = UiEvents::RayCastAll({641, 300});
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["targets"] = static_cast<double>(tree.canvas->graphicNodes().size());
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(RayCastOverHitTargets)->Unit(benchmark::kMicrosecond);

void UnchangedTree(benchmark::State& state) {
    Tree tree;
    const auto before = tree.canvas->layoutCount();
    for (auto _ : state) tree.canvas->LayoutNow();
    state.counters["settles"] = static_cast<double>(tree.canvas->layoutCount() - before);
}
BENCHMARK(UnchangedTree)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
