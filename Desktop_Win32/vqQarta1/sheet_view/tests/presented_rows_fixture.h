// What a test keeps that shows a collector's rows through a data spreadsheet's presenter: the
// collector and the data set it fills, the columns, the sheet and its presenter. The test makes them;
// at its end the sheet closes and they go, before the kernel does.
#pragma once

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqkernel/tests/kernel_fixture.h"

#include <memory>
#include <utility>

class Presented_rows_fixture : public Kernel_fixture {
public:
    using P = Data_set_spreadsheet_presenter_with_sensors;

    void TearDown() override {
        if (sheet)
            sheet->close_sheet();
        sheet = nullptr;
        set = nullptr;
        collector = nullptr;
        Kernel_fixture::TearDown();
    }

protected:
    // The activities the table tests group: Survey and Clearing of a day each, Access road of two.
    void new_survey_clearing_and_road() {
        new_activity("Survey", 1);
        new_activity("Clearing", 1);
        new_activity("Access road", 2);
    }
    // The activities collected into `set`, grouped by `group` and sorted by name, three levels open; the
    // collector takes `accumulator` where one is given.
    void collect_grouped(const char* group, Collector_sort_direction direction,
                         std::shared_ptr<iData_accumulator> accumulator = nullptr) {
        collector = new Auto_data_collector();
        if (accumulator)
            collector->set_accumulator(std::move(accumulator));
        set = new iData_set();
        auto code =
            build_auto_collector_instructions(activity, source_kind_unowned_collection, Source_descriptor());
        code->group_levels().push_back({group, direction, ""});
        code->sort_keys().push_back({"self.Name", Collector_sort_direction::ascending});
        collector->set_auto_code(*code);
        collector->set_auto_expand_level(3);
        collector->set_source_collection(activity->GetQAllItemCollection());
        collector->attach_to_set(set.get());
        ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    }

    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
    Column_preset_definition preset;
    ipointer<iData_set_spreadsheet> sheet;
    P* presenter = nullptr;
};
