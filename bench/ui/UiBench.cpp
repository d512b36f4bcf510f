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

// 40 columns (vertical layouts with a backdrop image) of 24 images each, plus the root: 1,001
// elements and 1,000 hit targets.
struct Tree {
    Ref<SceneObject> root;
    Canvas* canvas = nullptr;
    LayoutHints* changed = nullptr;
    ScreenRect* aimed = nullptr;  // a cell in the middle column, which the ray casts aim at

    Tree() {
        Engine::Reset();
        input::Input::UseDevice(std::make_shared<input::ScriptedDevice>());
        input::Input::ReadDevice();
        root = &ScreenRect::Create("canvas").sceneObject();
        canvas = &root->Add<Canvas>();
        for (int c = 0; c < 40; ++c) {
            auto& r = ScreenRect::Create("column", &root->transform());
            Ref<SceneObject> column = &r.sceneObject();
            r.SetAnchors({0, 0}, {0, 1});
            r.SetPivot({0, 0});
            r.SetAnchorOffset({c * 32.0f, 0});
            r.SetExtraSize({30, 0});
            column->Add<VerticalLayout>().spacing = 1;
            column->Add<Image>();  // the column's backdrop: a second hit under the cell
            for (int i = 0; i < 24; ++i) {
                Ref<SceneObject> cell = &ScreenRect::Create("cell", &r).sceneObject();
                cell->Add<Image>();
                auto& hints = cell->Add<LayoutHints>();
                hints.idealHeight = 20;
                if (!changed) changed = &hints;
                if (c == 20 && i == 12) aimed = cell->Find<ScreenRect>();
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
        tree.changed->idealHeight = h;
        tree.changed->sceneObject().Find<ScreenRect>()->MarkChanged();
        tree.canvas->LayoutNow();
    }
    state.counters["elements"] = static_cast<double>(tree.canvas->nodes().size());
}
BENCHMARK(LayoutAfterOneChange)->Unit(benchmark::kMicrosecond);

// The worst cases beside it: every element worked out again (the screen changed size), and
// the tree walked again first (an element came or went).
void LayoutOfEverything(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        tree.canvas->MarkChanged();
        tree.canvas->LayoutNow();
    }
}
BENCHMARK(LayoutOfEverything)->Unit(benchmark::kMicrosecond);

void LayoutAfterTheTreeChanged(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        tree.canvas->MarkTreeChanged();
        tree.canvas->LayoutNow();
    }
}
BENCHMARK(LayoutAfterTheTreeChanged)->Unit(benchmark::kMicrosecond);

void RayCastOverHitTargets(benchmark::State& state) {
    Tree tree;
    // The middle of a cell, not a gap between cells: every cast finds the cell and its column.
    const glm::vec2 aim = tree.aimed->screenRect().centre();
    std::size_t hits = 0;
    for (auto _ : state) {
        auto found = UiEvents::RayCastAll(aim);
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
