#include "sheet_presenter/Sheet_row_presenter.h"

#include "vqkernel/qThread.h"

#include <benchmark/benchmark.h>

namespace {

// Activities on level 1 with `per` sub-rows each, collapsed or not; rows of 450 in a view of 20000.
void build(Tree_data_index_set& index, int activities, int per, bool collapsed) {
    for (int i = 0; i < activities; ++i) {
        Tree_data_item a;
        if (per > 0)
            a.flags = Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected |
                      (collapsed ? Tree_data_item::flag_collapsed : 0);
        index.insert_row(index.size(), a);
        Tree_data_item s;
        s.level = 2;
        for (int j = 0; j < per; ++j)
            index.insert_row(index.size(), s);
    }
}

void BM_expand_whole_tree_10k(benchmark::State& state) {
    Tree_data_index_set index;
    build(index, 10000, 3, true);
    Sheet_row_presenter presenter(Qarta_server::get_current_calling_thread(), index, 20000);
    presenter.fill_from_row(0);
    for (auto _ : state) {
        presenter.expand_whole_tree();
        state.PauseTiming();
        presenter.collapse_whole_tree();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_expand_whole_tree_10k)->Unit(benchmark::kMillisecond);

void BM_collapse_whole_tree_10k(benchmark::State& state) {
    Tree_data_index_set index;
    build(index, 10000, 3, false);
    Sheet_row_presenter presenter(Qarta_server::get_current_calling_thread(), index, 20000);
    presenter.fill_from_row(0);
    for (auto _ : state) {
        presenter.collapse_whole_tree();
        state.PauseTiming();
        presenter.expand_whole_tree();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_collapse_whole_tree_10k)->Unit(benchmark::kMillisecond);

void BM_page_down_100k(benchmark::State& state) {
    Tree_data_index_set index;
    build(index, 25000, 3, false);
    Sheet_row_presenter presenter(Qarta_server::get_current_calling_thread(), index, 20000);
    presenter.fill_from_row(0);
    std::int64_t pages = 0;
    for (auto _ : state) {
        if (!presenter.execute_navigation_command(Sheet_row_presenter::nav_page_down << 24)) {
            state.PauseTiming();
            presenter.fill_from_row(0);
            state.ResumeTiming();
        }
        ++pages;
    }
    state.SetItemsProcessed(pages);
}
BENCHMARK(BM_page_down_100k)->Unit(benchmark::kMicrosecond);

// Printing: one page after another until the last; a page holds about 44 rows.
void BM_print_pages_100k(benchmark::State& state) {
    Tree_data_index_set index;
    build(index, 25000, 3, false);
    Sheet_row_presenter presenter(Qarta_server::get_current_calling_thread(), index, 20000);
    presenter.fill_from_row(0);
    Sheet_row_presenter::Paging_record record;
    record.bottom = 20000;
    presenter.begin_paging(record);
    std::int64_t pages = 0;
    for (auto _ : state) {
        presenter.show_next_page(record);
        if (record.no_further_page) {
            state.PauseTiming();
            presenter.fill_from_row(0);
            presenter.begin_paging(record);
            state.ResumeTiming();
        }
        ++pages;
    }
    state.SetItemsProcessed(pages);
}
BENCHMARK(BM_print_pages_100k)->Unit(benchmark::kMicrosecond);

// Thumb drags: jumps to places spread over the whole of 100k rows.
void BM_scroll_rows_to_100k(benchmark::State& state) {
    Tree_data_index_set index;
    build(index, 25000, 3, false);
    Sheet_row_presenter presenter(Qarta_server::get_current_calling_thread(), index, 20000);
    presenter.fill_from_row(0);
    std::int32_t p = 0;
    for (auto _ : state) {
        p = (p + 3797) % 10001;
        benchmark::DoNotOptimize(presenter.scroll_rows_to(p));
    }
}
BENCHMARK(BM_scroll_rows_to_100k)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
