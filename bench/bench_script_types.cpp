// A member of the system object called from a script loop against a module routine called the same way:
// the member call must cost at most 120 ns more than the routine call. Both do nothing but answer 0, so
// the difference is the cost of reaching the member.
#include "script_types/System_object.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kernel::script;

namespace {

constexpr int calls = 10000;

struct Fixture {
    std::shared_ptr<Script_namespace> ns = std::make_shared<Script_namespace>();
    Script_machine machine{ns};
    std::shared_ptr<Script_code> members, routines;
    Fixture() {
        script_types::install_system_object(*ns);
        ns->add_module("Bench", "function Zero()\n  return 0\nend function\n");
        members = parse_script("dim i, s\nfor i = 1 to 10000\n  s = s + system.ReturnZero()\nnext\n",
                               Parse_mode::statements);
        routines =
            parse_script("dim i, s\nfor i = 1 to 10000\n  s = s + Zero()\nnext\n", Parse_mode::statements);
    }
};

void BM_SystemMemberCall(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.machine.run(*f.members, Value()));
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_SystemMemberCall)->Unit(benchmark::kMicrosecond);

void BM_ModuleRoutineCall(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.machine.run(*f.routines, Value()));
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_ModuleRoutineCall)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
