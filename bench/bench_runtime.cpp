#include "vqcore/dynamic_array.h"
#include "vqcore/sync.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

Spin_lock g_spin;
std::mutex g_mutex;
long g_guarded = 0;

void BM_SpinLock(benchmark::State& state) {
    for (auto _ : state) {
        Sync_list_lock_guard guard(g_spin);
        benchmark::DoNotOptimize(++g_guarded);
    }
}
BENCHMARK(BM_SpinLock)->ThreadRange(1, 4);

void BM_StdMutex(benchmark::State& state) {
    for (auto _ : state) {
        std::lock_guard<std::mutex> guard(g_mutex);
        benchmark::DoNotOptimize(++g_guarded);
    }
}
BENCHMARK(BM_StdMutex)->ThreadRange(1, 4);

Sync_long g_sync;
std::atomic<std::int32_t> g_atomic{0};

void BM_SyncLongIncrement(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_sync.post_increment());
}
BENCHMARK(BM_SyncLongIncrement)->ThreadRange(1, 4);

void BM_StdAtomicIncrement(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_atomic.fetch_add(1));
}
BENCHMARK(BM_StdAtomicIncrement)->ThreadRange(1, 4);

void BM_DynamicArrayAppend(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        dynamic_array<int> a(3);
        for (int i = 0; i < n; ++i)
            a.insert_at(i, -1);
        benchmark::DoNotOptimize(a.get_data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DynamicArrayAppend)->Arg(16)->Arg(1024)->Arg(16384);

void BM_StdVectorAppend(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorAppend)->Arg(16)->Arg(1024)->Arg(16384);

void BM_DynamicArraySortedInsert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        dynamic_array<int> a(3);
        for (int i = 0; i < n; ++i)
            a.insert_sorted((i * 7919) % n);
        benchmark::DoNotOptimize(a.get_data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DynamicArraySortedInsert)->Arg(1024);

void BM_StdVectorSortedInsert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) {
            int x = (i * 7919) % n;
            v.insert(std::lower_bound(v.begin(), v.end(), x), x);
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorSortedInsert)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
