// Repainting a large window: background, grid lines, bars and labels, as a chart view does.
#include "bench_offscreen.h"
#include "display/paint.h"
#include "win32/win32_gdi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Scene {
    Scene(int w, int h) : picture(w, h), dc(picture.dc()) {}
    Offscreen_picture picture;
    HDC dc;
    win32::Pen grid_pen{CreatePen(PS_SOLID, 1, RGB(200, 200, 200))};
    win32::Brush bar_brush{CreateSolidBrush(RGB(70, 130, 180))};
    win32::Font label_font{CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial")};
};

void repaint(Scene& s, int w, int h, int rows, bool text) {
    const RECT all{0, 0, w, h};
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old_pen = SelectObject(s.dc, s.grid_pen.get());
    for (int x = 0; x < w; x += 40) {
        MoveToEx(s.dc, x, 0, nullptr);
        LineTo(s.dc, x, h);
    }
    const int row_h = h / rows;
    for (int r = 0; r < rows; ++r) {
        MoveToEx(s.dc, 0, r * row_h, nullptr);
        LineTo(s.dc, w, r * row_h);
    }
    SelectObject(s.dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(s.dc, s.bar_brush.get());
    HGDIOBJ old_font = SelectObject(s.dc, s.label_font.get());
    SetBkMode(s.dc, TRANSPARENT);
    char label[32];
    for (int r = 0; r < rows; ++r) {
        const int x0 = (r * 37) % (w / 2);
        Rectangle(s.dc, x0, r * row_h + 3, x0 + w / 3, (r + 1) * row_h - 3);
        if (text) {
            const int n = std::snprintf(label, sizeof label, "Activity %d", r);
            TextOut(s.dc, 4, r * row_h + 4, label, n);
        }
    }
    SelectObject(s.dc, old_font);
    SelectObject(s.dc, old_brush);
    SelectObject(s.dc, old_pen);
}

void BM_FullRepaint(benchmark::State& state) {
    const int w = 1600, h = 1000, rows = 50;
    const bool text = state.range(0) != 0;
    Scene s(w, h);
    for (auto _ : state) {
        repaint(s, w, h, rows, text);
        benchmark::DoNotOptimize(GetPixel(s.dc, 10, 10));
    }
    state.SetLabel(text ? "lines, rects and text" : "lines and rects");
}
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The cell texts of a sheet filling a 1920x1080 window, 60 rows of 12 columns, each measured for its
// alignment and drawn clipped to its cell as the sheet does, with the shaped lines kept (1) or each line
// laid out as it is drawn (0). The same texts at every repaint, as while a gesture repaints the sheet.
void BM_SheetCellTexts(benchmark::State& state) {
    const int w = 1920, h = 1080, rows = 60, columns = 12;
    const bool kept = state.range(0) != 0;
    display::set_shaped_text_limit(kept ? 512 * 1024 : 0);
    Scene s(w, h);
    std::vector<std::string> texts;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            char cell[64];
            switch (c % 4) {
            case 0:
                std::snprintf(cell, sizeof cell, "Activity %d of the north wing", r * 131 + c);
                break;
            case 1:
                std::snprintf(cell, sizeof cell, "%02d.%02d.2026", 1 + (r + c) % 28, 1 + r % 12);
                break;
            case 2:
                std::snprintf(cell, sizeof cell, "%d.%02d", (r + 3) * (c + 7) * 13, (r * c) % 100);
                break;
            default:
                std::snprintf(cell, sizeof cell, "Zesp\xC3\xB3\xC5\x82 %c", 'A' + (r + c) % 26);
            }
            texts.emplace_back(cell);
        }
    const int cell_w = w / columns, cell_h = h / rows;
    SelectObject(s.dc, s.label_font.get());
    SetBkMode(s.dc, TRANSPARENT);
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const std::string& text = texts[static_cast<size_t>(r * columns + c)];
                const RECT cell{c * cell_w, r * cell_h, (c + 1) * cell_w - 1, (r + 1) * cell_h - 1};
                SIZE size{};
                GetTextExtentPoint32(s.dc, text.c_str(), static_cast<int>(text.size()), &size);
                const int x = c % 4 == 2 ? cell.right - 2 - size.cx : cell.left + 2;
                ExtTextOut(s.dc, x, cell.top + (cell_h - size.cy) / 2, ETO_CLIPPED, &cell, text.c_str(),
                           static_cast<UINT>(text.size()), nullptr);
            }
        benchmark::DoNotOptimize(GetPixel(s.dc, 10, 10));
    }
    state.counters["kept_kb"] = static_cast<double>(display::shaped_text_bytes()) / 1024;
    state.SetLabel(kept ? "shaped lines kept" : "each line laid out");
    display::set_shaped_text_limit(512 * 1024);
}
BENCHMARK(BM_SheetCellTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A name of megabytes in a sheet's cell, as a project that holds one paints it: shortened with an
// ellipsis to the cell, and clipped to it. The cost follows the cell, not the name.
void BM_LongNameInACell(benchmark::State& state) {
    std::string name;
    while (name.size() < static_cast<std::size_t>(state.range(0)) << 20)
        name += "Progetto della sede nord, lotto " + std::to_string(name.size()) + " - ";
    Scene s(400, 60);
    SelectObject(s.dc, s.label_font.get());
    SetBkMode(s.dc, TRANSPARENT);
    const std::uint64_t shaped = display::shaped_characters();
    for (auto _ : state) {
        RECT cell{4, 4, 204, 24};
        DrawText(s.dc, name.c_str(), static_cast<int>(name.size()), &cell,
                 DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS);
        const RECT clip{4, 30, 204, 50};
        ExtTextOut(s.dc, 6, 32, ETO_CLIPPED, &clip, name.c_str(), static_cast<UINT>(name.size()), nullptr);
        benchmark::DoNotOptimize(GetPixel(s.dc, 10, 10));
    }
    state.counters["shaped_per_paint"] = benchmark::Counter(
        static_cast<double>(display::shaped_characters() - shaped) / static_cast<double>(state.iterations()));
    state.SetLabel(std::to_string(state.range(0)) + " MB name");
}
BENCHMARK(BM_LongNameInACell)->Arg(1)->Arg(52)->Unit(benchmark::kMillisecond);

void BM_XorRubberBand(benchmark::State& state) {
    Scene s(1600, 1000);
    SetROP2(s.dc, R2_NOTXORPEN);
    SelectObject(s.dc, GetStockObject(NULL_BRUSH));
    int i = 0;
    for (auto _ : state) {
        const int d = i++ % 200;
        Rectangle(s.dc, 100 + d, 100 + d, 900 + d, 700 + d);
        Rectangle(s.dc, 100 + d, 100 + d, 900 + d, 700 + d);
    }
}
BENCHMARK(BM_XorRubberBand)->Unit(benchmark::kMicrosecond);

// A chart's days off over a 1600x900 page: every weekend a band two days wide, filled with its ground
// and then hatched in transparent mode (0: 10 pixels a day, 1: 2 pixels a day).
void BM_HatchedDaysOff(benchmark::State& state) {
    Scene s(1600, 900);
    const int day = state.range(0) == 0 ? 10 : 2;
    const win32::Brush ground{CreateSolidBrush(RGB(235, 235, 235))};
    const win32::Brush hatch{CreateHatchBrush(HS_BDIAGONAL, RGB(160, 160, 160))};
    SetBkMode(s.dc, TRANSPARENT);
    for (auto _ : state)
        for (int x = 5 * day; x < 1600; x += 7 * day) {
            const RECT r{x, 0, x + 2 * day, 900};
            FillRect(s.dc, &r, ground.get());
            FillRect(s.dc, &r, hatch.get());
        }
}
BENCHMARK(BM_HatchedDaysOff)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BlitToWindow(benchmark::State& state) {
    Scene back(1600, 1000), front(1600, 1000);
    for (auto _ : state)
        BitBlt(front.dc, 0, 0, 1600, 1000, back.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BlitToWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Fonts need Qt's platform layer; a benchmark run from a terminal has no display of its own.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
