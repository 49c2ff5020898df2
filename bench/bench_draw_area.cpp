// A draw area over a drawing of 10 000 rectangles (a grid of 100 x 100 cells of 40 x 30 pixels):
// repainting an 800 x 600 view scrolled into the middle, hit-testing under the mouse, and selecting
// with a rubber band, as a user working on a large chart does.
#include "bench_offscreen.h"
#include "figura/CDrawArea.h"
#include "figura/CShape.h"

#include "win32/win32_gdi.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Drawing {
    CShapeManager manager;
    CWinArea area;
    Offscreen_picture picture{800, 600};
    HDC dc = picture.dc();

    Drawing() {
        for (int row = 0; row < 100; ++row)
            for (int column = 0; column < 100; ++column) {
                auto shape = std::make_unique<CRectShape>(&manager);
                shape->SetRect(RECT{column * 40 + 2, row * 30 + 2, column * 40 + 38, row * 30 + 28});
                shape->SetFillColor(RGB(70 + row, 130, 180 - column));
                manager.AddShape(std::move(shape));
            }
        area.SetShapeManager(&manager, true);
        area.SetLogicalRect(RECT{0, 0, 4000, 3000});
        area.SetPhysicalRect(RECT{0, 0, 800, 600}, false);
        area.SetLogTopLeft(POINT{1600, 1200});
        area.SetOutputDC(dc);
    }
    ~Drawing() { area.SetOutputDC(nullptr); }
};

Drawing& drawing() {
    static Drawing* d = new Drawing();
    return *d;
}

void BM_RepaintView(benchmark::State& state) {
    Drawing& d = drawing();
    for (auto _ : state)
        d.area.Draw(0);
}
BENCHMARK(BM_RepaintView)->Unit(benchmark::kMillisecond);

void BM_HitTestUnderTheMouse(benchmark::State& state) {
    Drawing& d = drawing();
    int i = 0;
    for (auto _ : state) {
        HitTestInfo info;
        benchmark::DoNotOptimize(d.area.HitTest(1600 + (i++ % 800), 1500, 0, 2, &info));
    }
}
BENCHMARK(BM_HitTestUnderTheMouse)->Unit(benchmark::kMicrosecond);

void BM_RubberBandSelection(benchmark::State& state) {
    Drawing& d = drawing();
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.area.SelectShapesInRect(RECT{1600, 1200, 2400, 1800}, false));
        d.area.UnselectAll();
    }
}
BENCHMARK(BM_RubberBandSelection)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
