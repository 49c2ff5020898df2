// The text editor core: 1 MB of text inserted in 10-byte pieces at random places of an editor's text,
// and a repaint of one screen of a 100k-line script module after scrolling to its end.
#include "bench_offscreen.h"
#include "mfc/afx_gdi.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CEditViewer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

void BM_Insert1MBInTenBytePieces(benchmark::State& state) {
    const char* pieces[] = {"Dim x = 1\n", "sum + a.B ", "' note  \n", "If a Then\n"};
    for (auto _ : state) {
        Ascii_editor ed;
        std::mt19937 rng(1);
        for (int i = 0; i < 100000; ++i) {
            const int len = ed.get_text_buffer().get_length(true);
            ed.insert_text(pieces[i & 3], static_cast<int>(rng() % static_cast<unsigned>(len)));
        }
        benchmark::DoNotOptimize(ed.get_text_buffer().get_length(true));
        state.counters["lines"] = ed.get_text_buffer().get_line_count();
    }
}
BENCHMARK(BM_Insert1MBInTenBytePieces)->Unit(benchmark::kMillisecond);

// Paints into a memory bitmap of a screen's size.
class Screen_glue : public CTextEditMsgInterface {
public:
    void GetClientRect(RECT* rc) override { *rc = RECT{0, 0, 1000, 800}; }
    CDC* CreateDC() override {
        auto* dc = new CDC;
        dc->Attach(picture_.dc());
        return dc;
    }
    bool ReleaseDC(CDC* dc) override {
        if (!dc)
            return false;
        dc->Detach();
        delete dc;
        return true;
    }
    Offscreen_picture picture_{1000, 800};
};

void BM_RepaintEndOf100kLineModule(benchmark::State& state) {
    std::string module;
    for (int i = 0; i < 100000; ++i)
        module += "\tIf a.Amount(" + std::to_string(i) + ") > 12 Then sum = sum + a.Amount ' line\n";
    Screen_glue glue;
    CEditSyntaxViewer viewer;
    Ascii_editor ed;
    viewer.SetEditor(&ed);
    ed.set_viewer(&viewer);
    viewer.SetMsgInterface(&glue);
    ed.load_text(module.c_str(), {}, "", "Big", false, true, true);
    ed.set_caret_position(ed.get_text_buffer().get_length(true) - 1);
    const RECT rc{0, 0, 1000, 800};
    CDC* dc = glue.CreateDC();
    for (auto _ : state)
        viewer.Paint(dc, rc, rc);
    glue.ReleaseDC(dc);
    state.counters["first_line"] = viewer.GetFirstVisibleLine();
}
BENCHMARK(BM_RepaintEndOf100kLineModule)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
