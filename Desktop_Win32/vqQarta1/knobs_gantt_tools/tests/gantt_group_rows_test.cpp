// The group rows of a grouped Gantt sheet as its knob tells the chart of them: each group's key and
// the items of every activity under it, folded away or not; rows of activities are no groups.
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;

class Gantt_group_rows : public Kernel_fixture {
public:
    void TearDown() override {
        if (sheet)
            sheet->close_sheet();
        sheet = nullptr;
        set = nullptr;
        collector = nullptr;
        Kernel_fixture::TearDown();
    }
    // Five activities grouped by their duration's parity: 1, 3, 5 odd, 2, 4 even.
    void make() {
        for (long days = 1; days <= 5; ++days)
            items.push_back(new_activity("A", days)->get_handle());
        collector = new Auto_data_collector();
        set = new iData_set();
        auto code =
            build_auto_collector_instructions(activity, source_kind_unowned_collection, Source_descriptor());
        code->group_levels().push_back({"self.Duration mod 2", Collector_sort_direction::ascending, ""});
        collector->set_auto_code(*code);
        collector->set_auto_expand_level(3);
        collector->set_source_collection(activity->GetQAllItemCollection());
        collector->attach_to_set(set.get());
        ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
        Column_definition name(1, vq_string("Name"), 3000, 1); // a text cell
        name.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        preset.add_column(name);
        sheet = new iData_set_spreadsheet();
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        ASSERT_NE(presenter, nullptr);
        presenter->bind(set->get_active_set(), &preset, collector.get());
        presenter->set_layout(9000, 20 * 450);
        presenter->refresh();
    }
    const Tree_data_item* entry(std::int32_t row) const {
        const Data_window_row* r = presenter->window()->get_row(row);
        return r ? static_cast<const Tree_data_item*>(r->position.entry()) : nullptr;
    }

    std::vector<std::uint32_t> items;
    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
    Column_preset_definition preset;
    ipointer<iData_set_spreadsheet> sheet;
    P* presenter = nullptr;
};

TEST_F(Gantt_group_rows, EachGroupRowNamesItsActivitiesAndItsRowIsFoundByItsKey) {
    make();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    ASSERT_EQ(knob.presenter(), presenter);
    std::vector<std::set<std::uint32_t>> groups;
    std::set<std::uint64_t> keys;
    for (std::int32_t row = 0; row < presenter->window()->count(); ++row) {
        Gantt_group_row group;
        const bool is_group = knob.group_row(row, group);
        ASSERT_NE(entry(row), nullptr);
        EXPECT_EQ(is_group, (entry(row)->flags & Tree_data_item::flag_group_own_value) != 0) << row;
        if (!is_group)
            continue;
        groups.emplace_back(group.members.begin(), group.members.end());
        keys.insert(group.key);
        EXPECT_EQ(knob.row_of_group(group.key), row) << "the row is found again by its key";
    }
    const std::set<std::uint32_t> odd{items[0], items[2], items[4]}, even{items[1], items[3]};
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(keys.size(), 2u) << "each group its own key";
    EXPECT_TRUE((groups[0] == odd && groups[1] == even) || (groups[0] == even && groups[1] == odd));
    EXPECT_EQ(knob.row_of_group(0), -1);
    Gantt_group_row none;
    EXPECT_FALSE(knob.group_row(-1, none));
    EXPECT_FALSE(knob.group_row(presenter->window()->count(), none));
}

TEST_F(Gantt_group_rows, AKnobWithoutItsSheetKnowsNoGroups) {
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Gantt"), vq_string());
    Gantt_group_row group;
    EXPECT_FALSE(knob.group_row(0, group));
    EXPECT_EQ(knob.row_of_group(1), -1);
}

} // namespace
