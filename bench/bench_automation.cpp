// Calls on the built-in automation class through the "OleObject" item, as a script's member makes them:
// by name (the name is looked up at each call, as scripts do), by member number, and a call whose result
// is an array of 10k numbers turned into a script list. Goals: 300 ns by name, 150 ns by number, 200 µs
// for the array.
#include "script_types/Automation.h"
#include "script_types/Ole_object.h"
#include "script_types/Ole_sessions.h"

#include "vqkernel/script_machine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using kernel::script::Value;

namespace {

struct Session {
    Session() {
        automation::register_builtin_classes();
        ns = std::make_shared<kernel::script::Script_namespace>();
        script_types::register_ole_object_type(*ns);
        item = kernel::script::make_ref<script_types::iOle_object>(ns->find_type("OleObject"));
        if (script_types::ole_sessions_manager::instance().open_session(nullptr, automation::values_class_key,
                                                                        item.get()) == nullptr)
            throw std::runtime_error("no session");
    }
    ~Session() {
        script_types::ole_sessions_manager::instance().close_session(nullptr, automation::values_class_key);
    }
    std::shared_ptr<kernel::script::Script_namespace> ns;
    kernel::script::Ref<script_types::iOle_object> item;
};

void run(benchmark::State& state, const std::string& member, std::vector<automation::Value> args) {
    Session s;
    Value out;
    std::string error;
    for (auto _ : state) {
        if (s.item->invoke(member, args, 2, out, error) != 0)
            state.SkipWithError("the call failed");
        benchmark::DoNotOptimize(out);
    }
}

void BM_InvokeByName(benchmark::State& state) {
    run(state, "Echo", {automation::Value::of_long(7)});
}
BENCHMARK(BM_InvokeByName);

void BM_InvokeByNumber(benchmark::State& state) {
    run(state, ":5", {automation::Value::of_long(7)});
}
BENCHMARK(BM_InvokeByNumber);

void BM_ArrayOf10k(benchmark::State& state) {
    run(state, "Numbers", {automation::Value::of_long(10000)});
}
BENCHMARK(BM_ArrayOf10k)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
