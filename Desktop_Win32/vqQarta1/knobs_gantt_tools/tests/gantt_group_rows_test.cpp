// The group rows of a grouped Gantt sheet as its knob tells the chart of them: each group's key and
// the items of every activity under it, folded away or not; rows of activities are no groups. A group
// whose attributes have a headline makes its row as high as the headline, and the chart learns the
// headline to place the group's summary bar.
#include "knob_drawing.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "presented_sheet_fixture.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

class Gantt_group_rows : public Presented_sheet_fixture {
public:
    // Five activities grouped by their duration's parity: 1, 3, 5 odd, 2, 4 even.
    void make() {
        for (long days = 1; days <= 5; ++days)
            items.push_back(new_activity("A", days)->get_handle());
        present_grouped_by_duration_parity();
    }

    std::vector<std::uint32_t> items;
};

TEST_F(Gantt_group_rows, EachGroupRowNamesItsActivitiesAndItsRowIsFoundByItsKey) {
    make();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    const Knob_drawing drawing(knob);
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
    // A group's row that has no rows under it has no group bar.
    for (std::int32_t row = 0; row < presenter->window()->count(); ++row) {
        auto* e = const_cast<Tree_data_item*>(entry(row));
        if (!(e->flags & Tree_data_item::flag_group_own_value))
            continue;
        Gantt_group_row emptied;
        e->flags = static_cast<std::uint16_t>(e->flags & ~Tree_data_item::flag_has_children);
        EXPECT_FALSE(knob.group_row(row, emptied)) << row;
        e->flags |= Tree_data_item::flag_has_children;
        EXPECT_TRUE(knob.group_row(row, emptied)) << row;
    }
    Gantt_group_row none;
    EXPECT_FALSE(knob.group_row(-1, none));
    EXPECT_FALSE(knob.group_row(presenter->window()->count(), none));
}

// A description under a member's row (a sub-entry of kind 4 the sheet shows no row for) is no member
// of the group, whatever its item.
TEST_F(Gantt_group_rows, ADescriptionUnderAMembersRowIsNoMemberOfTheGroup) {
    make();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    const Knob_drawing drawing(knob);
    Tree_data_index_set& index = *presenter->active_set();
    int first = -1;
    for (int r = 0; r < index.size() && first < 0; ++r)
        if (index.at_row(r)->item == items[0])
            first = r;
    ASSERT_GE(first, 0);
    Tree_data_item note;
    note.level = static_cast<std::uint16_t>(index.at_row(first)->level + 1);
    note.row_kind = Tree_data_item::row_kind_description;
    note.flags2 = Tree_data_item::flag2_not_shown;
    note.item = items[1]; // an item of the other group
    index.insert_row(first + 1, note);
    const std::set<std::uint32_t> odd{items[0], items[2], items[4]}, even{items[1], items[3]};
    int groups = 0;
    for (std::int32_t row = 0; row < presenter->window()->count(); ++row) {
        Gantt_group_row group;
        if (!knob.group_row(row, group))
            continue;
        ++groups;
        const std::set<std::uint32_t> members(group.members.begin(), group.members.end());
        EXPECT_TRUE(members == odd || members == even) << row;
        EXPECT_EQ(group.members.size(), members.size()) << "each member once";
    }
    EXPECT_EQ(groups, 2);
}

TEST_F(Gantt_group_rows, GroupRowsHaveNoGroupBarWhileThePresentationSuppressesThem) {
    make();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    const Knob_drawing drawing(knob);
    ipointer<Presentation_contract> k(new Presentation_contract());
    k->set_knob_parameter_text(vq_string("Gantt_group_bars"));
    Presentation_resolver r(k.get());
    auto* settings = r.get_general_settings();
    ASSERT_NE(settings, nullptr);
    knob.attach_contract(k.get());
    const auto groups_shown = [&] {
        int shown = 0;
        for (std::int32_t row = 0; row < presenter->window()->count(); ++row) {
            Gantt_group_row group;
            shown += knob.group_row(row, group) ? 1 : 0;
        }
        return shown;
    };
    using S = General_spreadsheet_presentation_settings;
    const struct {
        long no_summary_tasks;
        int shown;
    } cases[] = {{0, 2}, {1, 0}, {0, 2}};
    for (const auto& c : cases) {
        settings->add_expression_def_long(c.no_summary_tasks, 0, S::setting_no_summary_tasks_for_group);
        EXPECT_EQ(knob.shows_group_bars(), c.shown != 0) << c.no_summary_tasks;
        EXPECT_EQ(groups_shown(), c.shown) << c.no_summary_tasks;
    }
    knob.attach_contract(nullptr);
}

TEST_F(Gantt_group_rows, AKnobWithoutItsSheetKnowsNoGroups) {
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Gantt"), vq_string());
    const Knob_drawing drawing(knob);
    Gantt_group_row group;
    EXPECT_FALSE(knob.group_row(0, group));
    EXPECT_EQ(knob.row_of_group(1), -1);
}

// The sheet's group attributes as a knob asks for them: every group row has the same headline.
class Fixed_headline : public Group_attributes_source {
public:
    const Group_attributes* group_attributes_of(const tIndex_position& entry) override {
        ++asked;
        const auto* e = static_cast<const Tree_data_item*>(entry.entry());
        return known && e && (e->flags & Tree_data_item::flag_group_own_value) ? &attributes : nullptr;
    }
    Group_attributes attributes;
    bool known = true;
    int asked = 0;
};

struct Headline_case {
    const char* what;
    std::int32_t top, height, bottom;
    bool known;
    std::int32_t row_height;           // the group row's, as the knob measures it
    std::int32_t chart_top, chart_bar; // what the chart learns (0: no headline)
};

const Headline_case headline_cases[] = {
    {"NoHeadlineGivesTheLeastHeight", 0, 0, 0, true, 450, 0, 0},
    {"AHeadlineTallerThanTheLeast", 100, 350, 100, true, 550, 100, 350},
    {"AHeadlineUnderTheLeastKeepsTheLeast", 50, 100, 50, true, 450, 50, 100},
    {"AMarginBelowZeroTakesNoRoom", -500, 700, 0, true, 700, 0, 700},
    {"AHugeHeadlineStopsAtTheTallestRow", 0x7FFFFFFF, 0x7FFFFFFF, 0, true, 655350, 0x7FFFFFFF, 0x7FFFFFFF},
    {"AttributesNotSetUpYet", 100, 900, 100, false, 450, 0, 0},
};

class Gantt_group_headlines : public Gantt_group_rows, public ::testing::WithParamInterface<Headline_case> {};

// Each case on a sheet of its own: a row keeps the height it was once given.
TEST_P(Gantt_group_headlines, AGroupRowIsAsHighAsItsHeadlineAndTheChartLearnsIt) {
    const Headline_case& c = GetParam();
    make();
    ipointer<Data_spreadsheet_vorel_gantt_knob> knob(
        new Data_spreadsheet_vorel_gantt_knob(sheet.get(), vq_string("Gantt"), vq_string()));
    const Knob_drawing drawing(*knob.get());
    Fixed_headline source;
    source.attributes.headline_top_margin = c.top;
    source.attributes.headline_height = c.height;
    source.attributes.headline_bottom_margin = c.bottom;
    source.known = c.known;
    knob->set_group_attributes_source(&source);
    sheet->set_slot(iData_set_spreadsheet::slot_knob, knob.get());
    presenter->refresh();
    int groups = 0;
    for (std::int32_t row = 0; row < presenter->window()->count(); ++row) {
        const Tree_data_item* e = entry(row);
        ASSERT_NE(e, nullptr);
        const std::int32_t height = presenter->window()->get_row(row)->height;
        Gantt_group_row group;
        if (!knob->group_row(row, group)) {
            EXPECT_EQ(height, 450) << "an activity's row keeps its height, row " << row;
            continue;
        }
        ++groups;
        EXPECT_EQ(height, c.row_height) << "loaded group row " << row;
        EXPECT_EQ(knob->row_refilled(presenter->window()->get_row(row)->position, row, 0), c.row_height);
        EXPECT_EQ(group.headline_top, c.chart_top);
        EXPECT_EQ(group.headline_height, c.chart_bar);
        EXPECT_EQ(group.row_units, c.chart_bar || c.chart_top ? height : 0);
    }
    // A row as tall as the tallest fills the page alone.
    EXPECT_EQ(groups, c.row_height > 9000 ? 1 : 2);
    EXPECT_GT(source.asked, 0);
    // Without the sheet's source (it closed) the knob asks nothing and measures no headline.
    knob->set_group_attributes_source(nullptr);
    Gantt_group_row group;
    for (std::int32_t row = 0; row < presenter->window()->count(); ++row) {
        if (knob->group_row(row, group)) {
            EXPECT_EQ(group.row_units, 0);
        }
    }
    sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, Gantt_group_headlines, ::testing::ValuesIn(headline_cases),
                         [](const ::testing::TestParamInfo<Headline_case>& info) { return info.param.what; });

} // namespace
