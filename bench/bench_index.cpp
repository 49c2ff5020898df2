// The data index at a data set's scale: a million rows inserted at random places, each followed by a
// row-number lookup, and the memory the index takes per row.
#include "vqkernel/dataset/tIndex.h"
#include "vqkernel/dataset/tree_data_item.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// With fresh_pages, every run starts without storage kept from an earlier index (the first collection
// in the process); without, it takes the storage the index before it left (a data set collected again).
void run_random_inserts(benchmark::State& state, bool fresh_pages) {
    const int rows = static_cast<int>(state.range(0));
    double bytes_per_row = 0;
    for (auto _ : state) {
        if (fresh_pages) {
            state.PauseTiming();
            tIndex_base::release_pooled_storage();
            state.ResumeTiming();
        }
        tIndex<Tree_data_item> index;
        std::mt19937 rng(42);
        Tree_data_item item;
        tIndex_entry p(false);
        for (int i = 0; i < rows; ++i) {
            item.item = static_cast<kernel::handle_t>(i);
            index.insert_row(static_cast<int>(rng() % static_cast<unsigned>(index.size() + 1)), item);
            index.attach_position_at_row(static_cast<int>(rng() % static_cast<unsigned>(index.size())), p);
            benchmark::DoNotOptimize(p.get_row_number());
        }
        state.PauseTiming();
        bytes_per_row = static_cast<double>(index.memory_bytes()) / rows;
        p.clear();
        index.clear();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = bytes_per_row;
    state.counters["index_bytes_per_row_beyond_item"] =
        bytes_per_row - static_cast<double>(sizeof(Tree_data_item));
    state.counters["item_bytes"] = static_cast<double>(sizeof(Tree_data_item));
}

void BM_IndexRandomInsertAndLookup(benchmark::State& state) {
    run_random_inserts(state, true);
}
BENCHMARK(BM_IndexRandomInsertAndLookup)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_IndexRandomInsertAndLookupReusedStorage(benchmark::State& state) {
    run_random_inserts(state, false);
}
BENCHMARK(BM_IndexRandomInsertAndLookupReusedStorage)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The two halves of the work above apart: the inserts alone, and the lookups alone over a full index.
void BM_IndexRandomInserts(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        tIndex<Tree_data_item> index;
        std::mt19937 rng(42);
        Tree_data_item item;
        for (int i = 0; i < rows; ++i) {
            item.item = static_cast<kernel::handle_t>(i);
            index.insert_row(static_cast<int>(rng() % static_cast<unsigned>(index.size() + 1)), item);
        }
        state.PauseTiming();
        index.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IndexRandomInserts)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A data set collected in order: every row appended after the last, then a pass over the rows with a
// position, as a sheet reads them; the memory the index then takes per row.
void BM_IndexAppendsAndWalk(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    double bytes_per_row = 0;
    for (auto _ : state) {
        tIndex<Tree_data_item> index;
        Tree_data_item item;
        for (int i = 0; i < rows; ++i) {
            item.item = static_cast<kernel::handle_t>(i);
            index.insert_row(i, item);
        }
        tIndex_entry p(false), next(false);
        index.attach_position_at_row(0, p);
        std::uintptr_t sum = 0;
        for (;;) {
            sum += static_cast<std::uintptr_t>(p.get<Tree_data_item>()->item);
            if (!p.next_into(next))
                break;
            p = next;
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        bytes_per_row = static_cast<double>(index.memory_bytes()) / rows;
        p.clear();
        next.clear();
        index.clear();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = bytes_per_row;
}
BENCHMARK(BM_IndexAppendsAndWalk)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IndexRowLookups(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    tIndex<Tree_data_item> index;
    std::mt19937 rng(42);
    Tree_data_item item;
    for (int i = 0; i < rows; ++i)
        index.insert_row(static_cast<int>(rng() % static_cast<unsigned>(index.size() + 1)), item);
    tIndex_entry p(false);
    for (auto _ : state) {
        for (int i = 0; i < rows; ++i) {
            index.attach_position_at_row(static_cast<int>(rng() % static_cast<unsigned>(rows)), p);
            benchmark::DoNotOptimize(p.get_row_number());
        }
    }
    p.clear();
}
BENCHMARK(BM_IndexRowLookups)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
