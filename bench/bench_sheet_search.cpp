// The incremental search over 100k collected activities: one character typed whose only match is the
// last row, and a step to the next match that goes round the whole set.
#include "sheet_view/Incremental_search.h"

#include "collected_sheet.h"

#include "win32/win32_user.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Activities "Task 0" .. "Task n-2", then one "Zeta".
struct Sheet : Collected_sheet {
    explicit Sheet(int items)
        : Collected_sheet(0x40480E22, "BenchSearchActivity", {{"Name", variant::vt_string}}, items,
                          [items](int i, int) {
                              return variant(i + 1 == items ? std::string("Zeta").c_str()
                                                            : ("Task " + std::to_string(i)).c_str());
                          },
                          {{"Name", 3000, 0, "self.Name"}}) {
        presenter->set_layout(9000, 40 * 450);
        presenter->refresh();
    }
};

MSG char_message(unsigned c) {
    MSG m{};
    m.message = WM_CHAR;
    m.wParam = c;
    return m;
}

void BM_type_a_character_over_100k(benchmark::State& state) {
    Sheet s(100000);
    Presenter_search_target target(*s.presenter);
    for (auto _ : state) {
        state.PauseTiming();
        s.presenter->search_from_cursor("Task 0", 0, 0); // back to the first row
        iSearch_request request;
        request.init(&target, 0, "", 0);
        iSearch_handler h;
        h.ctrl_down = [] { return false; };
        h.begin(request);
        state.ResumeTiming();
        h.pre_translate_message(char_message('z'));
        if (request.search_text != "z")
            state.SkipWithError("the last row was not found");
    }
}
BENCHMARK(BM_type_a_character_over_100k)->Unit(benchmark::kMillisecond);

void BM_next_match_round_100k(benchmark::State& state) {
    Sheet s(100000);
    Presenter_search_target target(*s.presenter);
    iSearch_request request;
    request.init(&target, 0, "zeta", 0);
    iSearch_handler h;
    h.ctrl_down = [] { return false; };
    h.begin(request);
    MSG down{};
    down.message = WM_KEYDOWN;
    down.wParam = VK_DOWN;
    for (auto _ : state)
        h.pre_translate_message(down); // round the whole set back to the same row
}
BENCHMARK(BM_next_match_round_100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
