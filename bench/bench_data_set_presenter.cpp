// The data-set spreadsheet presenter over 100k collected activities: a refresh that fills a 40-row
// window with cell sensors and copies the cells into the sheet, and one committed cell from the input
// script to the repaint command it plans.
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

    explicit Sheet(int items) {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        type = engine.create_type(0x40480E21, "BenchSheetActivity");
        const int name = type->add_property("Name", variant::vt_string);
        const int duration = type->add_property("Duration", variant::vt_long);
        thread->set_journaling(false);
        for (int i = 0; i < items; ++i) {
            qItem* item = engine.create_item(thread, type);
            item->set_property(thread, name, variant(("Task " + std::to_string(i)).c_str()));
            item->set_property(thread, duration, variant(i % 30));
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
        n.add_expression_set(vq_string("self.Name = UserInput"), 0, P::expression_destination);
        Column_definition d(2, vq_string("Duration"), 1000, 0);
        d.add_expression_set(vq_string("self.Duration"), 0, P::expression_source);
        preset.add_column(n);
        preset.add_column(d);
        sheet = new iData_set_spreadsheet();
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        presenter->bind(set->get_active_set(), &preset, collector.get());
        presenter->set_layout(9000, 40 * 450);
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

void BM_refresh_40_rows_over_100k(benchmark::State& state) {
    Sheet s(100000);
    s.presenter->scroll_rows(1, 5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.presenter->refresh());
    state.counters["rows"] = s.presenter->row_count();
}
BENCHMARK(BM_refresh_40_rows_over_100k)->Unit(benchmark::kMicrosecond);

void BM_scroll_a_page_over_100k(benchmark::State& state) {
    Sheet s(100000);
    s.presenter->refresh();
    bool down = true;
    for (auto _ : state) {
        s.presenter->scroll_rows(0, down ? 40 * 450 : -40 * 450);
        down = !down;
    }
}
BENCHMARK(BM_scroll_a_page_over_100k)->Unit(benchmark::kMicrosecond);

void BM_commit_cell_to_repaint(benchmark::State& state) {
    Sheet s(100000);
    s.presenter->refresh();
    const variant texts[2] = {variant("First"), variant("Second")};
    int i = 0;
    for (auto _ : state) {
        s.presenter->commit_cell_value(0, 5, texts[i ^= 1]);
        benchmark::DoNotOptimize(s.presenter->last_repaint().steps);
    }
}
BENCHMARK(BM_commit_cell_to_repaint)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
