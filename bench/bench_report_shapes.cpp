// Goals: encode 100k bar codes <= 30 ms; paint a page of 200 bar-code cells <= 4 ms; repaint a
// procedure diagram of 10k boxes and 10k links <= 16 ms.
#include "CProcedureBoxes.h"
#include "CReportDrawManager.h"
#include "CWorkFlowLinkDo.h"
#include "Code_bar.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// EAN-13, Code 128 C and Code 128 B texts in turn.
std::vector<std::string> texts(int n) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string digits = std::to_string(400638133393LL + i);
        switch (i % 3) {
        case 0:
            digits.push_back(static_cast<char>('0' + code_bar::EanCheckDigit(digits)));
            out.push_back(digits);
            break;
        case 1:
            out.push_back(digits + "7");
            break;
        default:
            out.push_back("LOT-" + std::to_string(i));
            break;
        }
    }
    return out;
}

void BM_encode_100k(benchmark::State& state) {
    const std::vector<std::string> all = texts(100000);
    code_bar::Symbol symbol;
    for (auto _ : state) {
        for (const std::string& t : all)
            code_bar::SetCodeText(symbol, t);
        benchmark::DoNotOptimize(symbol.modules);
    }
}
BENCHMARK(BM_encode_100k)->Unit(benchmark::kMillisecond);

void BM_paint_200_cells(benchmark::State& state) {
    const std::vector<std::string> all = texts(200);
    std::vector<code_bar::Symbol> symbols(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        code_bar::SetCodeText(symbols[i], all[i]);
    // An A4 page at 96 dots an inch: 4 columns by 50 rows of cells, each wide enough for a pixel a module.
    const win32::Memory_bitmap page(nullptr, 794, 1123);
    for (auto _ : state) {
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            const LONG x = static_cast<LONG>(i % 4) * 198, y = static_cast<LONG>(i / 4) * 22;
            code_bar::DrawCodeBars(page.dc(), RECT{x, y, x + 198, y + 22}, symbols[i], true, RGB(0, 0, 0));
        }
    }
}
BENCHMARK(BM_paint_200_cells)->Unit(benchmark::kMillisecond);

// 10k document boxes in a 100 x 100 raster over a 1920 x 1080 surface and 10k links as the diagram
// makes them: every other one straight from a box's right edge to its neighbour's left edge, the others
// bent at right angles down to the next row; everything drawn in full.
void BM_repaint_10k_procedure_boxes(benchmark::State& state) {
    CReportDrawManager manager(nullptr);
    std::vector<std::unique_ptr<CProcedureDocumentBoxDo>> boxes;
    std::vector<std::unique_ptr<CWorkFlowLinkDo>> links;
    // Pixels to HIMETRIC at 96 dpi.
    const auto h = [](LONG v) { return static_cast<LONG>(v * 2540 / 96); };
    for (int i = 0; i < 10000; ++i) {
        auto box = std::make_unique<CProcedureDocumentBoxDo>(&manager);
        const LONG x = (i % 100) * 19, y = (i / 100) * 10;
        box->CShape::SetRect(RECT{x, y, x + 16, y + 8});
        boxes.push_back(std::move(box));
        auto link = std::make_unique<CWorkFlowLinkDo>(nullptr, &manager);
        if (i % 2 == 0)
            link->SetPointPlaces({POINT{h(x + 16), h(y + 4)}, POINT{h(x + 19), h(y + 4)}});
        else
            link->SetPointPlaces({POINT{h(x + 16), h(y + 4)}, POINT{h(x + 17), h(y + 4)},
                                  POINT{h(x + 17), h(y + 14)}, POINT{h(x + 19), h(y + 14)}});
        links.push_back(std::move(link));
    }
    const win32::Memory_bitmap picture(nullptr, 1920, 1080);
    for (auto _ : state) {
        for (const auto& box : boxes)
            box->Draw(picture.dc(), 0, nullptr);
        for (const auto& link : links)
            link->Draw(picture.dc(), 0, nullptr);
    }
}
BENCHMARK(BM_repaint_10k_procedure_boxes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
