// The painter over a sheet that a real presenter filled from a kernel data set.
#include "sheet_view/Data_sheet_paint_source.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "sheet_view/Group_attributes_cache.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "sheet_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "presented_rows_fixture.h"

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;

class Presented_sheet : public Presented_rows_fixture {
public:
    void make(const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i)
            new_activity(names[i].c_str(), static_cast<long>(i + 1));
        collector = new Auto_data_collector();
        set = new iData_set();
        auto code =
            build_auto_collector_instructions(activity, source_kind_unowned_collection, Source_descriptor());
        if (grouped)
            for (const std::string& by : group_by)
                code->group_levels().push_back({by.c_str(), Collector_sort_direction::ascending, ""});
        collector->set_auto_code(*code);
        if (grouped)
            collector->set_auto_expand_level(3);
        collector->set_source_collection(activity->GetQAllItemCollection());
        collector->attach_to_set(set.get());
        ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
        Column_definition name(1, vq_string("Name"), 3000, cell_text);
        name.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        Column_definition days(2, vq_string("Days"), 1000, 0); // typed by its values
        days.add_expression_set(vq_string("self.Duration"), 0, P::expression_source);
        days.add_expression_set(vq_string(format), 0, Data_sheet_paint_source::expression_format);
        days.add_expression_set(vq_string("self.Duration - 1"), 0, Data_sheet_paint_source::expression_state);
        preset.add_column(name);
        preset.add_column(days);
        for (const Column_definition& c : extra_columns)
            preset.add_column(c);
        if (sample) {
            Column_definition names(3, vq_string("Names"), 3000, cell_sample);
            names.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
            preset.add_column(names);
        }
        sheet = new iData_set_spreadsheet();
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        ASSERT_NE(presenter, nullptr);
        presenter->bind(set->get_active_set(), &preset, collector.get());
        presenter->set_layout(9000, 10 * 450);
        presenter->refresh();
    }
    // What the painter shows for a cell of the source: its value written for display (empty when no
    // format applies) and the caption of a column.
    variant shown(Data_sheet_paint_source& source, std::int32_t column, std::int32_t row) {
        Spreadsheet_painter p = painter(source);
        variant value, text;
        p.get_cell_value(value, column, row, nullptr, source.row_record(row), &text);
        return text;
    }
    variant value(Data_sheet_paint_source& source, std::int32_t column, std::int32_t row, qItem*& item) {
        Spreadsheet_painter p = painter(source);
        variant v;
        p.get_cell_value(v, column, row, &item);
        return v;
    }
    bool not_editable(Data_sheet_paint_source& source, std::int32_t column, std::int32_t row) {
        return painter(source).is_cell_not_editable(column, row);
    }
    std::string caption(Data_sheet_paint_source& source, std::int32_t column) {
        return painter(source).get_caption_text(column);
    }
    // Four activities grouped by their duration (1-2, then 3-4), then each by its name.
    void make_two_grouping_levels() {
        grouped = true;
        group_by = {"self.Duration > 2", "self.Name"};
        make({"Survey", "Clearing", "Footings", "Walls"});
    }
    std::string format = "\"000\"";
    bool grouped = false;
    std::vector<std::string> group_by{"self.Name"}; // one grouping level each
    std::vector<Column_definition> extra_columns;
    bool sample = false;

    // The painter's records of one whole paint of the source, on a screen of that size in pixels.
    static std::vector<Sheet_paint_record> paint_log(Data_sheet_paint_source& source, int width, int height) {
        Cell_font_cache cell_fonts;
        sheet_test::Offscreen shown(width, height);
        Spreadsheet_layout l = blank_view_layout();
        l[Spreadsheet_layout::client_x] = width * 10;
        l[Spreadsheet_layout::client_y] = height * 10;
        l[Spreadsheet_layout::header_size] = 500;
        std::vector<Sheet_paint_record> log;
        Spreadsheet_painter p(shown.dc, source, cell_fonts, {}, l, shown.rect(), shown.rect(), 0,
                              sheet_test::ratio, sheet_test::ratio);
        p.set_log(&log);
        p.paint(nullptr);
        return log;
    }

private:
    Spreadsheet_painter painter(Data_sheet_paint_source& source) {
        return Spreadsheet_painter(screen.dc, source, fonts, {}, blank_view_layout(), screen.rect(),
                                   screen.rect());
    }
    Cell_font_cache fonts;
    sheet_test::Offscreen screen{10, 10};
};

TEST_F(Presented_sheet, PaintsTheRowsThePresenterLoaded) {
    make({"Survey", "Clearing", "Access road"});
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    ASSERT_EQ(source.row_count(), 3);
    const std::vector<Sheet_paint_record> log = paint_log(source, 400, 200);
    std::vector<std::string> names, days;
    for (const Sheet_paint_record& r : log)
        if (r.op == "text" && r.row >= 0)
            (r.column == 0 ? names : days).push_back(r.text);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Access road", "Clearing", "Survey"}));
    // The format expression's text is the pattern of the numbers.
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, (std::vector<std::string>{"001", "002", "003"}));
    EXPECT_EQ(source.column(2), nullptr);
    EXPECT_EQ(source.row_record(3), nullptr);
}

// A column whose expression sets bring their own cell types paints each row by the set written for
// its item's type, as the table edits it.
TEST_F(Presented_sheet, AColumnOfMixedTypesPaintsARowByItsItemTypesSet) {
    Column_definition done(3, vq_string("Done"), 1000, cell_text);
    done.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
    done.add_expression_set(vq_string("self.Duration > 1"), 1, P::expression_source, cell_checkbox);
    done.find_expression_def(1, P::expression_source)->type_id = activity_code;
    done.check_cell_types();
    ASSERT_TRUE(done.get_flags() & Column_definition::flag_mixed_cell_types);
    extra_columns.push_back(done);
    make({"Survey", "Clearing"});
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    const std::vector<Sheet_paint_record> log = paint_log(source, 600, 200);
    int checks = 0;
    for (const Sheet_paint_record& r : log)
        if (r.op == "cell" && r.column == 2 && r.row >= 0) {
            EXPECT_EQ(r.text, "CHECKBOX") << "row " << r.row;
            ++checks;
        }
    EXPECT_EQ(checks, 2);
}

TEST_F(Presented_sheet, FormatAndStateExpressionsThatFailOrGiveOtherKindsChangeNothing) {
    format = "self.Duration"; // a number, not a pattern
    make({"Survey", "Clearing"});
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    EXPECT_TRUE(shown(source, 1, 0).IsEmpty());
    EXPECT_TRUE(shown(source, 0, 0).IsEmpty()); // a text is never formatted
    int marked = 0;
    for (int r = 0; r < 2; ++r)
        marked += not_editable(source, 1, r) ? 1 : 0;
    EXPECT_EQ(marked, 1);                            // Duration 2 gives 1: not editable; Duration 1 gives 0
    EXPECT_FALSE(not_editable(source, 0, 0));        // no state expression
    preset.get_column(1)->add_expression_set_long(1, 0,
                                                  Data_sheet_paint_source::expression_no_not_editable_mark);
    EXPECT_FALSE(not_editable(source, 1, 0) || not_editable(source, 1, 1));
    preset.get_column(1)->add_expression_set(vq_string("self.Nothing +"), 0,
                                             Data_sheet_paint_source::expression_format);
    EXPECT_TRUE(shown(source, 1, 0).IsEmpty()); // a failing script leaves the value as it is
}

TEST_F(Presented_sheet, AnItemReferenceShowsItsItemsTextAndOneToADeletedItemNothing) {
    make({"Survey"});
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    qItem* survey = qItem::from_handle(source.row_record(0)->item);
    ASSERT_NE(survey, nullptr);
    ASSERT_TRUE(sheet->set_data_cell_value(2, 1, variant(survey)));
    qItem* shown_item = nullptr;
    variant v = value(source, 1, 0, shown_item);
    EXPECT_EQ(v.GetType(), variant::vt_string);
    EXPECT_EQ(v.GetString().str(), survey->GetDisplayText().str());
    EXPECT_EQ(shown_item, survey);
    EXPECT_TRUE(value(source, 2, 0, shown_item).IsEmpty()) << "a column past the sheet's";
    EXPECT_EQ(shown_item, nullptr);
    survey->set_state(qItem::state_deleted, true);
    v = value(source, 1, 0, shown_item);
    survey->set_state(qItem::state_deleted, false);
    EXPECT_EQ(v.GetType(), variant::vt_string);
    EXPECT_TRUE(v.GetString().IsEmpty());
    EXPECT_EQ(shown_item, nullptr);
}

// A SAMPLE cell lists the Source expression's value for each row under its row.
TEST_F(Presented_sheet, SampleCellsListTheRowsUnderTheirRow) {
    grouped = true;
    sample = true;
    make({"Survey", "Clearing"});
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    Cell_font_cache fonts;
    sheet_test::Offscreen screen(800, 200);
    Spreadsheet_layout l = blank_view_layout();
    l[Spreadsheet_layout::client_x] = 800 * 10;
    l[Spreadsheet_layout::client_y] = 200 * 10;
    std::vector<Sheet_paint_record> log;
    Spreadsheet_painter p(screen.dc, source, fonts, {}, l, screen.rect(), screen.rect(), 0, sheet_test::ratio,
                          sheet_test::ratio);
    p.set_log(&log);
    p.paint(nullptr);
    std::vector<std::string> samples;
    for (const Sheet_paint_record& r : log)
        if (r.op == "text" && r.column == 2 && r.row >= 0)
            samples.push_back(r.text);
    std::sort(samples.begin(), samples.end());
    EXPECT_EQ(samples, (std::vector<std::string>{"Clearing, ", "Survey, "})) << "one per group row";
}

TEST_F(Presented_sheet, CaptionsThatStartWithAnAtSignAreExpressions) {
    make({"Survey"});
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    EXPECT_EQ(caption(source, 0), "Name");
    preset.get_column(0)->set_caption(vq_string("@\"Days \" + \"left\""));
    EXPECT_EQ(caption(source, 0), "Days left");
    preset.get_column(0)->set_caption(vq_string("@1 +"));
    EXPECT_EQ(caption(source, 0), "@1 +"); // a failing expression shows as written
}

TEST_F(Presented_sheet, GroupRowsFormatTheirTotalsAndKeepTheirColours) {
    grouped = true;
    make({"Survey", "Clearing"});
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    int group_row = -1;
    for (int r = 0; r < source.row_count() && group_row < 0; ++r)
        if (const Tree_data_item* rec = source.row_record(r))
            if (rec->flags & Tree_data_item::flag_group_own_value)
                group_row = r;
    ASSERT_GE(group_row, 0);
    // A total on the group row: the accumulator format reads it as a variable, never as spliced text.
    ASSERT_TRUE(sheet->set_data_cell_value(2, group_row + 1, variant(12L)));
    {
        Qarta_vm_commander vm;
        vm.machine().ns().system().set_function("TotalText", [](kernel::script::Script_machine&,
                                                                kernel::script::Args a) {
            return kernel::script::Value::from_text("Total " + std::to_string(kernel::script::to_long(a[0])));
        });
    }
    preset.get_column(1)->add_expression_set(vq_string("system.TotalText(accumulator_value)"), 0,
                                             Data_sheet_paint_source::expression_acc_format);
    EXPECT_EQ(shown(source, 1, group_row).ToString().str(), "Total 12");
    preset.get_column(1)->add_expression_set(vq_string("accumulator_value +"), 0,
                                             Data_sheet_paint_source::expression_acc_format);
    EXPECT_EQ(shown(source, 1, group_row).ToString().str(), "012")
        << "a failing one falls back to the column's format, evaluated with no item";
    preset.get_column(1)->add_expression_set(vq_string("\"Total\""), 0,
                                             Data_sheet_paint_source::expression_acc_format);
    sheet->set_data_cell_value(2, group_row + 1, variant(vq_date(2027, 3, 1)));
    EXPECT_NE(shown(source, 1, group_row).ToString().str(), "Total") << "a date is no total";

    // The group's colour is the same in every paint source made over the same attributes.
    Group_attributes_cache groups;
    source.set_groups(&groups, static_cast<const Data_set_index*>(set->get_active_set()));
    COLORREF first = 0, again = 0;
    ASSERT_TRUE(source.group_back_colour(group_row, first));
    Data_sheet_paint_source next_paint(sheet.get(), presenter->window(), &preset);
    next_paint.set_groups(&groups, static_cast<const Data_set_index*>(set->get_active_set()));
    ASSERT_TRUE(next_paint.group_back_colour(group_row, again));
    EXPECT_EQ(first, again);
}

// The handler hears each group's criterion (its key count) and its place among the group rows shown
// above it, counted again at each generation: a collapsed group's own groups are not shown.
TEST_F(Presented_sheet, TheGroupsHandlerHearsEachGroupsCriterionAndPlace) {
    make_two_grouping_levels();
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    Group_attributes_cache groups;
    std::vector<std::string> calls;
    groups.set_handler([&](const std::string& name, int n, int span, int index, Group_attributes& a) {
        calls.push_back(name + "/" + std::to_string(n) + "/" + std::to_string(span) + "/" +
                        std::to_string(index));
        a.back_colour = 0x102030;
        return true;
    });
    source.set_groups(&groups, static_cast<const Data_set_index*>(set->get_active_set()));
    EXPECT_TRUE(source.has_groups_attributes_handler());
    const auto ask_every_row = [&] {
        calls.clear();
        for (int r = 0; r < source.row_count(); ++r)
            source.group_attributes(r);
        return calls;
    };
    // Two outer groups (durations 1-2, then 3-4), each with its two activities' groups.
    EXPECT_EQ(ask_every_row(), (std::vector<std::string>{"False/1/1/1", "Clearing/2/1/2", "Survey/2/1/3",
                                                         "True/1/1/4", "Footings/2/1/5", "Walls/2/1/6"}));
    ASSERT_TRUE(presenter->collapse_row(0x24000000u, 0));
    Group_attributes_cache::raise_generation();
    const std::vector<std::string> after = ask_every_row();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], "False/1/1/1");
    EXPECT_EQ(after[1], "True/1/1/2") << "the groups of a collapsed group are not counted above";
    groups.set_handler({});
    EXPECT_FALSE(source.has_groups_attributes_handler());
}

// The presentation's grouping depth bounds the levels the handler hears of: a deeper group is asked as
// the group of the last level within it, and at depth 0 the handler is not asked; a knob measuring a
// group row then finds no attributes.
TEST_F(Presented_sheet, TheGroupsHandlerHearsNoDeeperThanTheGroupingDepth) {
    make_two_grouping_levels();
    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    Group_attributes_cache groups;
    std::vector<std::string> calls;
    groups.set_handler([&](const std::string& name, int n, int, int index, Group_attributes& a) {
        calls.push_back(name + "/" + std::to_string(n) + "/" + std::to_string(index));
        a.headline_height = 300;
        return true;
    });
    source.set_groups(&groups, static_cast<const Data_set_index*>(set->get_active_set()));
    const auto ask_every_row = [&] {
        Group_attributes_cache::raise_generation();
        calls.clear();
        for (int r = 0; r < source.row_count(); ++r)
            source.group_attributes(r);
        return calls;
    };
    groups.set_grouping_depth(1);
    EXPECT_EQ(ask_every_row(), (std::vector<std::string>{"False/1/1", "False/1/2", "False/1/3", "True/1/4",
                                                         "True/1/5", "True/1/6"}));
    groups.set_grouping_depth(2);
    EXPECT_EQ(ask_every_row(), (std::vector<std::string>{"False/1/1", "Clearing/2/2", "Survey/2/3",
                                                         "True/1/4", "Footings/2/5", "Walls/2/6"}));
    groups.set_grouping_depth(0);
    EXPECT_TRUE(ask_every_row().empty());
    const Data_window_row* first = presenter->window()->get_row(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(source.group_attributes(0), nullptr) << "the sheet paints the group in a colour of its own";
    EXPECT_EQ(source.group_attributes_of_entry(first->position), nullptr) << "a knob measures no headline";
    groups.set_grouping_depth(1);
    Group_attributes_cache::raise_generation();
    const Group_attributes* measured = source.group_attributes_of_entry(first->position);
    ASSERT_NE(measured, nullptr);
    EXPECT_TRUE(measured->has_headline());
}

// Beyond the window the painter measures only the entries that have rows: a row's descriptions, kept
// below it without a row of their own, and hidden entries give a ribbon no length.
TEST_F(Presented_sheet, RowsBeyondTheWindowLeaveOutEntriesWithoutARow) {
    std::vector<std::string> names(12);
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = "Task " + std::to_string(i);
    make(names);
    presenter->set_layout(9000, 3 * 450);
    presenter->refresh();
    auto* index = static_cast<Data_set_index*>(set->get_active_set());
    ASSERT_EQ(index->size(), 12);
    Tree_data_item* description = index->at_row(8);
    Tree_data_item* hidden = index->at_row(10);
    description->flags2 |= Tree_data_item::flag2_not_shown;
    hidden->flags |= Tree_data_item::flag_hidden;
    const kernel::handle_t left_out[] = {description->item, hidden->item};

    Data_sheet_paint_source source(sheet.get(), presenter->window(), &preset);
    ASSERT_LT(source.row_count(), 8) << "the window holds the first rows only";
    const std::vector<Tree_data_item> below =
        source.rows_outside(1, [](const Tree_data_item&) { return false; });
    std::vector<kernel::handle_t> items(below.size());
    std::transform(below.begin(), below.end(), items.begin(), [](const Tree_data_item& e) { return e.item; });
    for (kernel::handle_t h : left_out)
        EXPECT_EQ(std::count(items.begin(), items.end(), h), 0);
    EXPECT_EQ(static_cast<int>(items.size()), 12 - source.row_count() - 2);
}

TEST(DataSheetPaintSource, TheSummaryBandShowsTheFirstRowsTotals) {
    Data_set_index index;
    auto definition = std::make_shared<Data_accumulator_definition>();
    definition->add_accumulator({1, 0, 2, Data_accumulator_definition::kind_sum, "self.Duration"});
    index.accumulated = std::make_shared<iData_accumulator>(definition);
    Tree_data_item total;
    total.accumulator_key = index.accumulated->new_key();
    index.accumulated->add(total.accumulator_key, {41.0});
    index.accumulated->add(total.accumulator_key, {1.0});
    index.insert_row(0, total);
    Column_preset_definition preset;
    preset.add_column(Column_definition(1, vq_string("Name"), 3000, cell_text));
    preset.add_column(Column_definition(2, vq_string("Days"), 1000, cell_text));
    Data_sheet_paint_source source(nullptr, nullptr, &preset);
    EXPECT_EQ(source.summary_text(1), "") << "no index yet";
    source.set_groups(nullptr, &index);
    EXPECT_EQ(source.summary_text(0), "") << "a column without an accumulator";
    EXPECT_EQ(source.summary_text(1), "42");

    Cell_font_cache fonts;
    sheet_test::Offscreen screen(450, 100);
    Spreadsheet_layout l = blank_view_layout();
    l[Spreadsheet_layout::client_x] = 4500;
    l[Spreadsheet_layout::client_y] = 1000;
    l[Spreadsheet_layout::footer_size] = 300;
    std::vector<Sheet_paint_record> log;
    Spreadsheet_painter p(screen.dc, source, fonts, {}, l, screen.rect(), screen.rect(), 0, sheet_test::ratio,
                          sheet_test::ratio);
    p.set_log(&log);
    p.paint(nullptr);
    ASSERT_TRUE(win32::detail::save_dc_png(screen.dc, (::testing::TempDir() + "summary_band.png").c_str()));
    const auto it = std::find_if(log.begin(), log.end(),
                                 [](const Sheet_paint_record& r) { return r.op == "summary value"; });
    ASSERT_NE(it, log.end());
    EXPECT_EQ(it->text, "42");
    EXPECT_EQ(it->column, 1);
}

TEST(DataSheetPaintSource, NothingBoundMeansAnEmptySheet) {
    Data_sheet_paint_source none(nullptr, nullptr, nullptr);
    EXPECT_EQ(none.column_count(), 0);
    EXPECT_EQ(none.row_count(), 0);
    EXPECT_EQ(none.row_record(0), nullptr);
    EXPECT_TRUE(none.cell_value(0, 0).IsEmpty());
}

} // namespace
