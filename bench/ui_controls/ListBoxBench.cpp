// A list box with 1,000 rows: filling it, selecting in it (one row, and a shift range over
// every row), sorting it (each run really reorders the rows) and scrolling it, each followed
// by the layout settle the frame would do.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScrollView.h"
#include "ui_controls/ControlBuilder.h"
#include "ui_controls/ListBoxControl.h"

namespace {

using namespace engine;
using namespace engine::ui;

constexpr int kRows = 1000;

// Test bed for the benchmarks below. The constructor resets the whole engine, so building a second
// one clears the ground under the first; the pointers are borrowed from the engine's objects.
struct Screen {
    ScreenRect* root = nullptr;
    Canvas* canvas = nullptr;
    ListBoxControl* list = nullptr;

    Screen() {
        Engine::Reset();
        auto device = std::make_shared<input::ScriptedDevice>();
        device->SetScreen({800, 600});
        input::Input::UseDevice(device);
        Engine::Step(0.016f);
        root = &ScreenRect::Create("canvas");
        canvas = &root->sceneObject().Add<Canvas>();
        list = &ControlBuilder::BuildListBox("Board", *root, {100, 50}, {400, 500});
        list->CanMultiSelect = true;
        Engine::Step(0.016f);
    }
    void Fill() {
        // 7919 and 1000 share no factor, so the names are all different and scattered (0, 919,
        // 838, 757...), while the fourth field counts down from 1000 to 1. The two orders
        // therefore differ.
        for (int i = 0; i < kRows; ++i)
            list->AddItem(std::to_string(i + 1), "Student " + std::to_string((i * 7919) % kRows), "3,1,1,1,1",
                          std::to_string(kRows - i), std::to_string(i % 5), "IE");
        canvas->LayoutNow();
    }
};

void FillThousandRows(benchmark::State& state) {
    for (auto _ : state) {
        // Building and tearing down the screen stay off the clock; what is timed is adding the
        // rows plus one layout.
        state.PauseTiming();
        auto screen = std::make_unique<Screen>();
        state.ResumeTiming();
        screen->Fill();
        state.PauseTiming();
        screen.reset();
        Engine::Reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FillThousandRows)->Unit(benchmark::kMillisecond);

void SelectOneRow(benchmark::State& state) {
    Screen screen;
    screen.Fill();
    int i = 0;
    for (auto _ : state) {
        screen.list->SelectByIndex(i);
        // 379 shares no factor with 1000, so the steps (0, 379, 758, 137...) reach every row
        // before one repeats, and no run selects the row already selected.
        i = (i + 379) % kRows;
        screen.canvas->LayoutNow();
    }
}
BENCHMARK(SelectOneRow)->Unit(benchmark::kMicrosecond);

void SelectRangeOfEveryRow(benchmark::State& state) {
    Screen screen;
    screen.Fill();
    bool up = false;
    for (auto _ : state) {
        // A plain selection at one end, then the range to the other: 999 then 0, next run 0 then
        // 999.
        screen.list->SelectByIndex(up ? 0 : kRows - 1);
        screen.list->SelectByIndex(up ? kRows - 1 : 0, true, false);
        up = !up;
        screen.canvas->LayoutNow();
    }
}
BENCHMARK(SelectRangeOfEveryRow)->Unit(benchmark::kMicrosecond);

void SortThousandRows(benchmark::State& state) {
    Screen screen;
    screen.Fill();
    bool byText = true;
    for (auto _ : state) {
        // Alternates the key, since sorting twice by the same one would find the rows already in
        // place.
        if (byText) screen.list->SortByText();
        else screen.list->SortByValue();
        byText = !byText;
        screen.canvas->LayoutNow();
    }
}
BENCHMARK(SortThousandRows)->Unit(benchmark::kMicrosecond);

void ScrollThousandRows(benchmark::State& state) {
    Screen screen;
    screen.Fill();
    auto* view = screen.list->ScrollRectObject->Find<ScrollView>();
    float position = 0.0f;
    for (auto _ : state) {
        view->SetVerticalPosition(position);
        // Eighths are exact in binary, so the position reaches exactly 1.0 before going back to 0:
        // nine stops in all.
        position = position >= 1.0f ? 0.0f : position + 0.125f;
        screen.canvas->LayoutNow();
    }
}
BENCHMARK(ScrollThousandRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
