// The incremental search over 100k collected activities: one character typed whose only match is the
// last row, and a step to the next match that goes round the whole set.
#include "sheet_view/Incremental_search.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include "win32/win32_user.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;

struct Sheet {
    qType* type = nullptr;
    qThread* thread = nullptr;
    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
    Column_preset_definition preset;
    ipointer<iData_set_spreadsheet> sheet;
    P* presenter = nullptr;

    // Activities "Task 0" .. "Task n-2", then one "Zeta".
    explicit Sheet(int items) {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        type = engine.create_type(0x40480E22, "BenchSearchActivity");
        const int name = type->add_property("Name", variant::vt_string);
        thread->set_journaling(false);
        for (int i = 0; i < items; ++i) {
            qItem* item = engine.create_item(thread, type);
            const std::string text = i + 1 == items ? "Zeta" : "Task " + std::to_string(i);
            item->set_property(thread, name, variant(text.c_str()));
        }
        auto code =
            build_auto_collector_instructions(type, source_kind_unowned_collection, Source_descriptor());
        collector = new Auto_data_collector();
        collector->set_auto_code(*code);
        collector->set_source_collection(type->GetQAllItemCollection());
        set = new iData_set();
        collector->attach_to_set(set.get());
        collector->collect_data(thread, Collector_context());
        Column_definition n(1, vq_string("Name"), 3000, 0);
        n.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        preset.add_column(n);
        sheet = new iData_set_spreadsheet();
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        presenter->bind(set->get_active_set(), &preset, collector.get());
        presenter->set_layout(9000, 40 * 450);
        presenter->refresh();
    }
    ~Sheet() {
        sheet->close_sheet();
        sheet = nullptr;
        set = nullptr;
        collector = nullptr;
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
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
