// A sheet of the Gantt knob's tests: the rows a collector gathers into a data set, shown by a data
// spreadsheet's presenter with one text column of the names, 20 rows of 450 units in view. A test sets
// up the collector that new_collector makes (with its set) and calls present.
#pragma once

#include "presentation/Data_window.h"

#include "sheet_view/tests/presented_rows_fixture.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/tree_data_item.h"

#include <gtest/gtest.h>

class Presented_sheet_fixture : public Presented_rows_fixture {
protected:
    Auto_data_collector& new_collector() {
        collector = new Auto_data_collector();
        set = new iData_set();
        return *collector.get();
    }
    // Collects (with `context`) and shows the rows; the test fails when either does not come.
    void present(const Collector_context& context = Collector_context()) {
        collector->attach_to_set(set.get());
        ASSERT_TRUE(collector->collect_data(thread, context));
        Column_definition name_column(1, vq_string("Name"), 3000, 1); // a text cell
        name_column.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        preset.add_column(name_column);
        sheet = new iData_set_spreadsheet();
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        ASSERT_NE(presenter, nullptr);
        presenter->bind(set->get_active_set(), &preset, collector.get());
        presenter->set_layout(9000, 20 * 450);
        presenter->refresh();
    }
    // Collects every activity in groups by their duration's parity, all levels open, and shows the rows.
    void present_grouped_by_duration_parity() {
        Auto_data_collector& c = new_collector();
        auto code =
            build_auto_collector_instructions(activity, source_kind_unowned_collection, Source_descriptor());
        code->group_levels().push_back({"self.Duration mod 2", Collector_sort_direction::ascending, ""});
        c.set_auto_code(*code);
        c.set_auto_expand_level(3);
        c.set_source_collection(activity->GetQAllItemCollection());
        present();
    }
    // A filled row's entry; null past the rows.
    const Tree_data_item* entry(std::int32_t row) const {
        const Data_window_row* r = presenter->window()->get_row(row);
        return r && r->is_filled() ? static_cast<const Tree_data_item*>(r->position.entry()) : nullptr;
    }
    const tIndex_position& position(std::int32_t row) const {
        return presenter->window()->get_row(row)->position;
    }
};
