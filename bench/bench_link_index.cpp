// A collection's link index at a large project's scale: the link rows of links between interleaved
// chains (each task's rows name links far apart in the links' order), filed as a collection makes the
// index, and a change of a hundred links taken out and put in again.
#include "vqkernel/dataset/tree_link_info.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Two rows a link, in the tasks' order: task i lies under the end of link i - 100 and the start of link i.
std::vector<Tree_link_info> chain_rows(std::uint32_t links) {
    std::vector<Tree_link_info> rows;
    rows.reserve(2 * static_cast<std::size_t>(links));
    for (std::uint32_t task = 0; task < links; ++task) {
        if (task >= 100)
            rows.push_back({task - 100, 200, task - 100, task, task - 100});
        rows.push_back({task, 100, task, task, task + 100});
    }
    return rows;
}

void BM_FillTheLinkIndex(benchmark::State& state) {
    const std::vector<Tree_link_info> rows = chain_rows(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        Tree_link_index index;
        index.fill(std::vector<Tree_link_info>(rows));
        benchmark::DoNotOptimize(index.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_FillTheLinkIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChangeAHundredLinks(benchmark::State& state) {
    const std::vector<Tree_link_info> rows = chain_rows(static_cast<std::uint32_t>(state.range(0)));
    Tree_link_index index;
    index.fill(std::vector<Tree_link_info>(rows));
    std::vector<std::uint32_t> keys;
    std::vector<Tree_link_info> again;
    for (std::size_t i = 0; i < 100; ++i) {
        const Tree_link_info& r = rows[i * rows.size() / 100];
        keys.push_back(r.key);
        again.push_back(r);
    }
    for (auto _ : state) {
        index.erase(keys);
        index.insert_to_tree_link_index(again);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_ChangeAHundredLinks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
