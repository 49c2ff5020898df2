// What the Gantt knob does for its presentation: it has the presented item's Gantt data object set up
// the columns of a presentation that has none, and it finds or makes the collector instructions of its
// source, keeping those it made or brought up to date as the presentation's default for the source.
#include "knob_drawing.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "presentation/Data_accumulator_command_parser.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"

#include "figura/CShape.h"
#include "figura/Gantt_row_keeper.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "vqcore/counted_ptr.h"
#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace knob_presentation_test {

using ACI = Auto_collector_instructions;
using CPD = Column_preset_definition;

class Gantt_knob_presentation : public Presentation_fixture {
protected:
    // The header of a presentation of that name, made in the library through a contract.
    Presentation_header* presentation(const char* name) {
        contract = new Presentation_contract();
        contract->set_knob_parameter_text(vq_string(name));
        return Presentation_resolver(contract.get()).get_presentation_header();
    }
    static Source_descriptor activities_source(std::uint32_t type) {
        Source_descriptor d;
        d.type_id = type;
        return d;
    }
    // The default the presentation keeps for the source (null: none).
    static ACI* kept_default(Presentation_header& header, std::uint16_t kind, const Source_descriptor& d) {
        ACI* found = nullptr;
        return Component_array<ACI>(header.get_base_content_array()).find_default(kind, d, &found) >= 0
                   ? found
                   : nullptr;
    }

    ipointer<Presentation_contract> contract;
};

TEST_F(Gantt_knob_presentation, APresentationWithoutColumnsHasTheDataObjectSetThemUp) {
    qItem* presented = add_activity("G1", "Gantt");
    // The activity is its own data object; its setup fails, so the error tells whether it ran.
    activity->add_operation("SetupInitialColumns", "self.NoSuchMember");
    Presentation_header* header = presentation("GanttPrepareTest");
    ASSERT_NE(header, nullptr);
    struct Case {
        const char* what;
        const char* presentation;
        const char* data_object_script;
        bool presented, ran;
    } const cases[] = {
        {"nothing presented", "GanttPrepareTest", "self", false, false},
        {"the data object script gives no item", "GanttPrepareTest", "0", true, false},
        {"no such presentation", "GanttNoSuchPresentation", "self", true, false},
        {"a presentation without columns", "GanttPrepareTest", "self", true, true},
    };
    for (const Case& c : cases) {
        Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string(c.presentation),
                                               vq_string(c.data_object_script));
        EXPECT_EQ(knob.prepare_presentation(0, c.presented ? presented : nullptr, vq_string(c.presentation)),
                  0)
            << c.what;
        EXPECT_EQ(knob.last_error().find("NoSuchMember") != std::string::npos, c.ran) << c.what;
    }
    // Once it has columns, nothing runs.
    auto active = std::make_unique<CPD>(CPD::presentation_key());
    active->add_column(Column_definition(1, vq_string("Attiva"), 2000, 0));
    header->put_component(active.release());
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("GanttPrepareTest"), vq_string("self"));
    knob.prepare_presentation(0, presented, vq_string("GanttPrepareTest"));
    EXPECT_TRUE(knob.last_error().empty()) << knob.last_error();
}

TEST_F(Gantt_knob_presentation, CollectorInstructionsAreFoundOrMadeAndKeptAsTheSourcesDefault) {
    const std::uint16_t kind = source_kind_unowned_collection;
    const Source_descriptor source = activities_source(activity->get_type_code());
    const std::string auto_name = "AUTO " + std::to_string(source.type_id) + " 0";
    Data_spreadsheet_vorel_gantt_knob none(nullptr, vq_string("GanttNoSuchPresentation"), vq_string());
    EXPECT_EQ(none.build_collector_instructions(variant(), kind, &source, 0), nullptr) << "no presentation";

    Presentation_header* header = presentation("GanttCollectorTest");
    ASSERT_NE(header, nullptr);
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("GanttCollectorTest"), vq_string());
    const Source_descriptor unknown = activities_source(0x7FFF0001);
    EXPECT_EQ(knob.build_collector_instructions(variant(), kind, &unknown, 0), nullptr)
        << "a source of no known type, nothing kept";

    // Nothing kept: new instructions for the source's type, kept as its default.
    std::unique_ptr<ACI> made = knob.build_collector_instructions(variant(), kind, &source, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type_id, kind);
    EXPECT_TRUE(made->get_group_levels().empty());
    ACI* kept = kept_default(*header, kind, source);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_preset_name().str(), auto_name);

    // A default of the presentation's own, still to be brought to the stored form: it is used, brought
    // up and kept again under the source's name.
    ACI grouped(kind);
    grouped.set_source_descriptor(source);
    grouped.set_code_number(1);
    grouped.group_levels().push_back({"self.Duration mod 2", Collector_sort_direction::ascending, ""});
    header->save_as_default(grouped, vq_string("Raggruppate"));
    std::unique_ptr<ACI> found = knob.build_collector_instructions(variant(), kind, &source, 0);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->get_group_levels().size(), 1u) << "the kept default, not new ones";
    EXPECT_TRUE(found->is_used_as_stored());
    kept = kept_default(*header, kind, source);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_preset_name().str(), auto_name);
    EXPECT_EQ(kept->get_group_levels().size(), 1u);

    // Instructions used as stored are handed back as they are, and nothing more is kept.
    std::unique_ptr<ACI> again = knob.build_collector_instructions(variant(), kind, &source, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get_group_levels().size(), 1u);
    EXPECT_EQ(kept_default(*header, kind, source), kept);
}

// A bar that notes the summary values it is sent, and a chart that makes them.
class Summary_bar : public CShape {
public:
    explicit Summary_bar(CShapeManager* m) : CShape(m) {}
    bool OnEvent(long code, long a, long b) override {
        if (code == gantt_event::summary_values) {
            // The event carries the record's address.
            values.push_back(
                *reinterpret_cast<const Gantt_summary_values*>(a)); // NOLINT(performance-no-int-to-ptr)
            redraws.push_back(b);
        }
        return true;
    }
    std::vector<Gantt_summary_values> values;
    std::vector<long> redraws;
};

class Summary_chart : public CShapeManager, public Gantt_row_chart {
public:
    std::unique_ptr<CShape> make_row_shape(std::uint32_t) override {
        return std::make_unique<Summary_bar>(this);
    }
    void show_selected(std::uint32_t) override {}
};

TEST_F(Gantt_knob_presentation, AChangedRowsBarTakesTheSumsOfItsGanttStartAndFinishColumns) {
    add_activity("A1", "Task");
    add_activity("A2", "Task");
    add_activity("B1", "Other");
    contract = new Presentation_contract();
    contract->set_knob_parameter_text(vq_string("Activities"));
    contract->set_source_collection(activities);
    contract->set_force_synchronous(true);
    Presentation_resolver r(contract.get());
    Auto_collector_instructions* code = r.get_collector_instructions();
    ASSERT_NE(code, nullptr);
    code->group_levels().push_back({"self.Name", Collector_sort_direction::ascending, ""});
    Column_preset_definition* preset = r.get_column_preset();
    ASSERT_NE(preset, nullptr);
    ASSERT_GE(preset->get_columns_count(), 3);
    // Column 1 is the Gantt start column and sums 2 a row, column 2 the finish and sums 3.
    for (int c = 0; c < preset->get_columns_count(); ++c)
        for (int set = 0; set <= preset->get_column(c)->get_max_expression_index(); ++set)
            if (Expression_definition* e = preset->get_column(c)->find_expression_def(set, 1))
                e->gantt_role = 0;
    for (int column = 1; column <= 2; ++column)
        preset->get_column(column)->add_expression_set(
            vq_string(column == 1 ? "2" : "3"), 0, Data_accumulator_command_parser::expression_accumulator);
    const auto role = [&](int column, std::uint8_t value) {
        if (Expression_definition* e = preset->get_column(column)->find_expression_def(0, 1))
            e->gantt_role = value;
        else
            ADD_FAILURE() << "column " << column << " has no value";
    };
    role(1, 1);
    role(2, 2);
    contract->state_flags().set(state_role_columns_scanned, false);
    auto* index = static_cast<Data_set_index*>(r.get_active_set());
    ASSERT_NE(index, nullptr);
    ASSERT_NE(index->accumulated, nullptr);

    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Activities"), vq_string());
    const Knob_drawing drawing(knob);
    knob.attach_contract(contract.get());
    Graphics_container container;
    Summary_chart chart;
    std::vector<tIndex_position> groups, activities_rows;
    for (int row = 0; row < index->size(); ++row) {
        tIndex_position at(false);
        ASSERT_GE(index->attach_position_at_row(row, at), 0);
        const auto* e = static_cast<const Tree_data_item*>(at.entry());
        (e->flags & Tree_data_item::flag_group_own_value ? groups : activities_rows).push_back(at);
    }
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(activities_rows.size(), 3u);
    // A group's row takes its own sums; two activities are "Task", one is "Other".
    std::vector<std::pair<double, double>> sums;
    for (const tIndex_position& g : groups) {
        Gantt_summary_values v;
        ASSERT_TRUE(knob.summary_values_of(g, v));
        EXPECT_TRUE(v.start.IsNull() && v.finish.IsNull()) << "sums are no dates";
        sums.emplace_back(v.first, v.second);
    }
    std::sort(sums.begin(), sums.end());
    EXPECT_EQ(sums, (std::vector<std::pair<double, double>>{{2, 3}, {4, 6}}));

    // An activity's row with no sums of its own nor rows under it: its bar is sent nothing.
    const tIndex_position& first = activities_rows.front();
    knob.row_added_at_bottom(first, 0, 450);
    const std::uint32_t item = static_cast<const Tree_data_item*>(first.entry())->item;
    auto* bar = dynamic_cast<Summary_bar*>(knob.place_row_shape(container, chart, item, item));
    ASSERT_NE(bar, nullptr);
    Gantt_summary_values none;
    EXPECT_FALSE(knob.summary_values_of(first, none));
    EXPECT_EQ(knob.entry_changed(first, 0), 0);
    EXPECT_TRUE(bar->values.empty());
    // The same row keeping the sums of rows under it (as an item with sub-rows does): the bar takes
    // them, redrawn at once, each time the row changes.
    auto* e = static_cast<Tree_data_item*>(first.entry());
    e->accumulator_key = static_cast<const Tree_data_item*>(groups.back().entry())->accumulator_key;
    Gantt_summary_values expected;
    ASSERT_TRUE(knob.summary_values_of(groups.back(), expected));
    EXPECT_EQ(knob.entry_changed(first, 0), 0);
    ASSERT_EQ(bar->values.size(), 1u);
    EXPECT_EQ(bar->redraws, (std::vector<long>{1}));
    EXPECT_EQ(bar->values[0].first, expected.first);
    EXPECT_EQ(bar->values[0].second, expected.second);
    // Out of its chart, the bar is sent nothing; nor is a row of no bar.
    std::unique_ptr<CShape> taken = chart.RemoveShape(bar);
    ASSERT_NE(taken, nullptr);
    knob.entry_changed(first, 0);
    EXPECT_EQ(bar->values.size(), 1u);
    chart.AddShape(std::move(taken), -1);
    EXPECT_EQ(knob.entry_changed(groups.front(), 0), 0);
    // A project's row with sums: its new bar takes them as it is made, with no redraw of its own; an
    // activity's new bar waits for its row to change.
    auto& engine = qEngine_resources::instance();
    qType* project_type = engine.get_qtype("tl_Project");
    if (!project_type)
        project_type = engine.create_type(0x40400310, "tl_Project");
    qItem* project_item = engine.create_item(thread, project_type);
    ASSERT_NE(project_item, nullptr);
    const struct {
        const char* what;
        const tIndex_position* row;
        std::uint32_t item;
        std::vector<long> redraws;
    } making[] = {
        {"a project's", &activities_rows[1], project_item->get_handle(), {0}},
        {"an activity's", &activities_rows[2], 0, {}},
    };
    for (const auto& m : making) {
        auto* made = static_cast<Tree_data_item*>(m.row->entry());
        const std::uint32_t own = made->item;
        made->item = m.item ? m.item : own;
        made->accumulator_key = e->accumulator_key;
        knob.row_added_at_bottom(*m.row, 900, 450);
        auto* new_bar =
            dynamic_cast<Summary_bar*>(knob.place_row_shape(container, chart, made->item, made->item));
        ASSERT_NE(new_bar, nullptr) << m.what;
        EXPECT_EQ(new_bar->redraws, m.redraws) << m.what;
        if (!m.redraws.empty()) {
            ASSERT_EQ(new_bar->values.size(), 1u) << m.what;
            EXPECT_EQ(new_bar->values[0].first, expected.first) << m.what;
            EXPECT_EQ(new_bar->values[0].second, expected.second) << m.what;
        }
        made->item = own;
        made->accumulator_key = 0;
    }

    // A finish column that keeps no sums: the span has one end only, and nothing is sent.
    const Data_accumulator_definition* sums_of = index->accumulated->get_definition();
    int plain = 0;
    while (plain < preset->get_columns_count() && (plain == 1 || sums_of->get_acc_no(plain, 0) >= 0))
        ++plain;
    ASSERT_LT(plain, preset->get_columns_count()) << "a column without sums";
    role(2, 0);
    role(plain, 2);
    contract->state_flags().set(state_role_columns_scanned, false);
    Gantt_summary_values half;
    EXPECT_FALSE(knob.summary_values_of(groups.back(), half));
    knob.entry_changed(first, 0);
    EXPECT_EQ(bar->values.size(), 1u);
    e->accumulator_key = 0;
    knob.attach_contract(nullptr);
}

} // namespace knob_presentation_test
