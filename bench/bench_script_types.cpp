// A member of the system object called from a script loop against a module routine called the same way:
// the member call must cost at most 120 ns more than the routine call. Both do nothing but answer 0, so
// the difference is the cost of reaching the member.
// A script's "ExpandAll" over a sheet's presentation of 100k activities in 1000 groups, collapsed before
// each run: at most 30 ms.
// The type of a typical control expression read without running it: at most 2 us per expression.
#include "script_types/Expression_type_resolver.h"
#include "script_types/Presentation_script_type.h"
#include "script_types/Script_types.h"
#include "script_types/System_object.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"

#include "vqcore/update_request.h"

#include "bench_planning.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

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

// The default repository and a project whose activities lie in groups of 100 by name.
struct Grouped_project {
    qThread* thread = nullptr;
    qCollection* activities = nullptr;
    Auto_collector_instructions code{source_kind_owned_collection};
    ipointer<Presentation_contract> contract;

    explicit Grouped_project(int count) {
        thread = bench::new_calling_thread();
        if (!bench::open_default_repository(thread) ||
            !qEngine_resources::instance().get_qtype("tl_Project") || !script_types::install_script_types())
            return;
        activities = bench::new_project_activities(thread);
        for (int i = 0; i < count; ++i) {
            qItem* item = activities->CreateNewElement(thread);
            item->SetProperty(thread, "Name", variant(("G" + std::to_string(i / 100)).c_str()));
            item->SetProperty(thread, "Code", variant(("A" + std::to_string(i)).c_str()));
        }
        code.group_levels() = {{"self.Name", Collector_sort_direction::ascending, ""}};
        code.sort_keys() = {{"self.Code", Collector_sort_direction::ascending}};
        code.set_expand_level(1);
        contract = ipointer<Presentation_contract>(new Presentation_contract());
        contract->set_knob_parameter_text(vq_string("Activities"));
        contract->set_source_collection(activities);
        contract->set_collector_instructions(&code);
        contract->set_force_synchronous(true);
    }
    ~Grouped_project() {
        contract = ipointer<Presentation_contract>();
        qarta_archive::instance().close_repositories();
        presentation_library.unload_all();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
};

// A view that shows the presentation and takes the refreshes.
class Bench_view : public User_assistance_interface {
public:
    long get_presentation_info(Presentation_info_record*) override { return 1; }
};

void BM_ExpandAll100k(benchmark::State& state) {
    Grouped_project project(100000);
    if (!project.contract) {
        state.SkipWithError("the default repository did not load");
        return;
    }
    Bench_view view;
    auto alive = std::make_shared<char>();
    Table_tool_scripts::Call call;
    call.contract = project.contract.get();
    call.holder = &view;
    call.alive = alive;
    Ref<script_types::iPresentation> p = script_types::make_presentation(call);
    Tree_data_index_set* rows = Presentation_resolver(project.contract.get()).get_active_set();
    if (!p || !rows) {
        state.SkipWithError("no presentation");
        return;
    }
    Qarta_vm_commander vm;
    Value out;
    for (auto _ : state) {
        p->call_member(vm.machine(), member_name("CollapseAll"), Args(), out);
        const auto start = std::chrono::steady_clock::now();
        p->call_member(vm.machine(), member_name("ExpandAll"), Args(), out);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        (void)thread_update_requests()->take(&view);
    }
    state.counters["rows"] = static_cast<double>(rows->size());
}
BENCHMARK(BM_ExpandAll100k)->UseManualTime()->Unit(benchmark::kMillisecond);

// A mix of the expressions controls hold: a root, a member chain, an indexed instance, a call around
// SELF and one the walk cannot type. The types are the kernel's, made once.
void BM_ExpressionType(benchmark::State& state) {
    auto& engine = qEngine_resources::instance();
    engine.unload(0, true);
    engine.create_type(0x40400260, "Task");
    static constexpr const char* texts[] = {
        "SELF", "SELF.Name", "SYSTEM.ALLINSTANCES(\"Task\")(1)", "Format(SELF", "a.b(c.d, \"x\") + 1",
    };
    script_types::Expression_type_resolver resolver(nullptr);
    std::int64_t n = 0;
    for (auto _ : state)
        for (const char* text : texts) {
            benchmark::DoNotOptimize(resolver.expression_type(text, 0x40400260, -1));
            ++n;
        }
    state.SetItemsProcessed(n);
    engine.unload(0, true);
}
BENCHMARK(BM_ExpressionType)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
