// A benchmark program's main that runs its benchmarks over the heap as the program sets it up at its
// start (vq_heap::tune_process_heap): what they measure then comes from the heap as it does there.
#pragma once

#include "vqcore/process_heap.h"

#include <benchmark/benchmark.h>

namespace bench {

inline int run_over_tuned_heap(int argc, char** argv) {
    vq_heap::tune_process_heap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
