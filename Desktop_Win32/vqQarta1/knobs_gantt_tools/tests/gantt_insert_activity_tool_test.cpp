// The insert-activity tool in the Gantt column of a sheet: the press makes the new item with the
// presentation's script and the sheet shows its row at once, with the heights the press asks for;
// the release dates it over the days dragged; a drag shorter than a day takes it back.
#include "knob_drawing.h"
#include "knobs_gantt_tools/Gantt_insert_activity_tool.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_description_tools.h"
#include "knobs_gantt_tools/Gantt_graphics_records.h"
#include "knobs_gantt_tools/Gantt_placement.h"

#include "presented_sheet_fixture.h"
#include "quiet_lane_host.h"

#include "figura/CGraphicsManager.h"
#include "figura/Gantt_lanes.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace insert_tool_test {

using Tool = Gantt_insert_activity_tool;

TEST(Gantt_insert_activity_tool, ThePresentationsSettingsReplaceTheScriptsTheyHold) {
    Tool tool;
    tool.load_expressions(nullptr);
    EXPECT_EQ(tool.first_row_expression(), vq_string("self.CreateFirstAPGAndTask()"));
    EXPECT_EQ(tool.next_row_expression(), vq_string("self.CreateAPGAndTaskAfterMe()"));
    EXPECT_EQ(tool.sub_row_expression(), vq_string("self.CreateSubAPGAndTaskAfterMe()"));
    EXPECT_EQ(tool.figure_expression(), vq_string("self.Add4TaskInsertTool()"));
    EXPECT_EQ(tool.summary_expression(), vq_string("self.IsSummary()"));

    General_spreadsheet_presentation_settings settings;
    settings.add_expression_def(vq_string("self.Next()"), 0, Tool::setting_next_row);
    settings.add_expression_def(vq_string("self.Sums()"), 0, Tool::setting_summary);
    tool.load_expressions(&settings);
    EXPECT_EQ(tool.next_row_expression(), vq_string("self.Next()"));
    EXPECT_EQ(tool.summary_expression(), vq_string("self.Sums()"));
    EXPECT_EQ(tool.first_row_expression(), vq_string("self.CreateFirstAPGAndTask()"))
        << "no definition: default";
    EXPECT_EQ(tool.figure_expression(), vq_string("self.Add4TaskInsertTool()"));
    // The next press reads them again: a setting taken away gives the default back.
    tool.load_expressions(nullptr);
    EXPECT_EQ(tool.next_row_expression(), vq_string("self.CreateAPGAndTaskAfterMe()"));
}

TEST(Gantt_insert_activity_tool, APressIsLocatedInOrderAndTheFirstRowsChooseTheMode) {
    Gantt_ground_row row;
    row.start = 100;
    row.end = 300;
    row.bars_end = 165;
    const struct {
        bool has_rows, on_row, past;
        std::int32_t at;
        Tool::Location want;
    } places[] = {
        {false, true, false, 120, Tool::empty_sheet}, {true, false, false, 120, Tool::off_cells},
        {true, true, true, 400, Tool::past_last_row}, {true, true, false, 165, Tool::on_bars},
        {true, true, false, 166, Tool::below_bars},
    };
    for (const auto& p : places) {
        row.beyond_last = p.past;
        row.position = p.at;
        EXPECT_EQ(Tool::locate(p.has_rows, p.on_row, row), p.want) << p.at;
    }

    using S = Subcollection_info;
    const struct {
        bool found;
        std::uint32_t flags;
        std::uint8_t kind;
        const char* type;
        Tool::Mode want;
    } modes[] = {
        {false, S::flag_items, 0, "Activity", Tool::Mode::none},
        {true, S::flag_groups, 3, "", Tool::Mode::plain_rows},
        {true, S::flag_groups, 1, "", Tool::Mode::row_figures},
        {true, S::flag_items, 0, "ActivityShape", Tool::Mode::activity_shapes},
        {true, S::flag_items, 0, "Activity", Tool::Mode::activity_shapes},
        {true, S::flag_items, 0, "tl_Project", Tool::Mode::plain_rows},
        {true, S::flag_items, 0, "GanttBarLine", Tool::Mode::plain_rows},
        {true, S::flag_items, 0, "Resource", Tool::Mode::none},
        {true, 0, 0, "", Tool::Mode::plain_rows},
    };
    for (const auto& m : modes) {
        S info;
        info.flags = m.flags;
        info.kind = m.kind;
        info.type_name = m.type;
        EXPECT_EQ(Tool::mode_of(m.found, info), m.want) << m.type << " " << int(m.kind);
    }
}

TEST(Gantt_insert_activity_tool, ABarPlacedByThePointerStartsOnAWholeBarLine) {
    // Gaps of 100 above and below a bar of 450: a line of 650.
    EXPECT_EQ(Tool::bar_top_by_pointer(1000, 100, 450, 100), 750);
    EXPECT_EQ(Tool::bar_top_by_pointer(649, 100, 450, 100), 100);
    EXPECT_EQ(Tool::bar_top_by_pointer(1300, 100, 450, 100), 1400);
    EXPECT_EQ(Tool::bar_top_by_pointer(-40, 100, 450, 100), 100) << "above the edge: the first line";
    EXPECT_EQ(Tool::bar_top_by_pointer(1000, 0, 0, 0), -1) << "a layout of no line places nothing";
}

// The walks back to a row's owner over a data set's rows: each row has a label, a level, a kind, the
// entry flags and its height in tenths (display flag 0x0800: kept without one). The walk starts on the
// last row, whose leading edge is 0; the owner's edge is where the walk leaves it.
TEST(Gantt_insert_activity_tool, AWalkBackFindsTheRowThatOwnsTheRowsAfterIt) {
    using W = Tool::Owner_walk;
    struct Row {
        const char* label;
        std::uint16_t level;
        std::uint8_t kind;
        std::uint16_t flags;
        std::uint16_t height;
        std::uint16_t flags2 = 0;
        std::uint16_t display = 0;
    };
    struct Case {
        const char* name;
        W walk;
        std::vector<Row> rows;
        const char* owner; // null: none found
        std::int32_t edge;
    };
    const Case cases[] = {
        {"bar lines lead back to the row before them",
         W::climbing,
         {{"O", 1, 0, 0, 45}, {"X", 1, 0, 0x1000, 65}, {"Y", 1, 0, 0x1000, 65}},
         "O",
         -650 - 450},
        {"a run's first bar line is never where a walk starts",
         W::climbing,
         {{"O", 1, 0, 0, 45}, {"S", 1, 0, 0x4000, 65}},
         "O",
         -450},
        {"a row that is no bar line owns itself",
         W::climbing,
         {{"O", 1, 0, 0, 45}, {"P", 1, 0, 0, 70}},
         "P",
         0},
        {"the climb lands on the folded row the deeper rows are under",
         W::climbing,
         {{"P", 1, 0, 0x20, 45},
          {"Q", 2, 0, 0x120, 45},
          {"q", 3, 0, 0, 45, 0, 0x0800},
          {"X", 1, 0, 0x1000, 65}},
         "Q",
         -450},
        {"a row without rows under it ends the climb where it began",
         W::climbing,
         {{"P", 1, 0, 0x20, 45}, {"Q", 2, 0, 0x100, 45}, {"q", 3, 0, 0, 45}, {"X", 1, 0, 0x1000, 65}},
         "q",
         -450},
        {"climbing passes over a row not shown",
         W::climbing,
         {{"O", 1, 0, 0, 45}, {"N", 1, 0, 0, 30, 0x1}, {"X", 1, 0, 0x1000, 65}},
         "O",
         -450},
        {"stepping takes the row not shown",
         W::stepping,
         {{"O", 1, 0, 0, 45}, {"N", 1, 0, 0, 30, 0x1}, {"X", 1, 0, 0x1000, 65}},
         "N",
         -300},
        {"bar lines with no row before them have no owner",
         W::climbing,
         {{"X", 1, 0, 0x1000, 65}},
         nullptr,
         0},
        {"an activity's bar line leads back to the activity one level deeper",
         W::activity_from_press,
         {{"G", 1, 0, 0x20, 45}, {"A", 2, 2, 0, 45}, {"X", 1, 0, 0x1000, 65}},
         "A",
         -450},
        {"from the end, a row taking its figures inside on the walk's level",
         W::activity_from_end,
         {{"F", 1, 0, 0x0002, 45}, {"b", 2, 0, 0, 45}, {"X", 1, 0, 0x1000, 65}},
         "F",
         -900},
        {"a row taking its figures inside owns itself",
         W::activity_from_press,
         {{"O", 1, 0, 0, 45}, {"F", 1, 0, 0x0802, 45}},
         "F",
         0},
        {"no activity one level deeper and no row taking figures on the level: none",
         W::activity_from_end,
         {{"F", 2, 0, 0x0002, 45}, {"A", 1, 2, 0, 45}, {"X", 1, 0, 0x1000, 65}},
         nullptr,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree_data_index_set index;
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            Tree_data_item e;
            e.level = c.rows[r].level;
            e.row_kind = c.rows[r].kind;
            e.flags = c.rows[r].flags;
            e.flags2 = c.rows[r].flags2;
            e.height = c.rows[r].height;
            e.display_flags = c.rows[r].display;
            e.group_keys[0] = static_cast<std::uint32_t>(r);
            index.insert_row(index.size(), e);
        }
        tIndex_entry from(false), owner(false);
        index.attach_position_at_row(index.size() - 1, from);
        const Tree_data_iterator_instructions how;
        std::int32_t edge = 0;
        const bool found = Tool::walk_to_owner(c.walk, from, how, 0, owner, edge);
        ASSERT_EQ(found, c.owner != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(c.rows[owner.get<Tree_data_item>()->group_keys[0]].label, std::string(c.owner));
        EXPECT_EQ(edge, c.edge);
    }
}

// What the model's insert script does in these tests: make a new activity, or give no item.
std::function<qItem*()> make_next;

class Holder : public Graphics_container_holder {
public:
    void invalidate_container_scroll_bar(Graphics_container&) override {}
    Gantt_row_keeper* get_row_keeper() const noexcept override { return keeper; }
    Gantt_row_keeper* keeper = nullptr;
};

// The column over the presenter's rows: a device unit is ten sheet units, rows laid from 0, a bar line
// of 10 + 45 + 10 with no bar in any row; a day is ten units along x from 1 January 2027.
class Sheet_ground : public Gantt_chart_ground {
public:
    explicit Sheet_ground(Data_set_spreadsheet_presenter_with_sensors* p) : presenter(p) {}
    Graphics_container_holder* host() const noexcept override { return const_cast<Holder*>(&holder); }
    bool row_at(POINT point, Gantt_ground_row& out) const override {
        const std::int32_t n = presenter->row_count();
        if (n == 0)
            return false;
        std::int32_t y = 0;
        for (std::int32_t r = 0; r < n; ++r) {
            const Data_window_row* w = presenter->window()->get_row(r);
            const std::int32_t h = w->height / 10;
            out = Gantt_ground_row{w->item.item, y, y + h, y, y + 65, point.y, false};
            if (r == own_row) {
                out.own_bar = true;
                out.own_start = out.bars_start = y + own_from;
                out.own_end = out.bars_end = y + own_to;
            }
            if (point.y < y + h)
                return true;
            y += h;
        }
        out.beyond_last = true;
        return true;
    }
    void bar_line(std::int32_t& top, std::int32_t& bar, std::int32_t& bottom) const override {
        top = 10;
        bar = 45;
        bottom = 10;
    }
    bool day_at(POINT point, vq_date& day) const override {
        day = vq_date(2027, 1, 1) + static_cast<std::int32_t>(point.x / 10) * vq_date::minutes_per_day;
        return true;
    }
    qCollection* activities() const override { return nullptr; }
    void show_new_bar(const POINT* from, const POINT*) override { bar_shown = from != nullptr; }

    Data_set_spreadsheet_presenter_with_sensors* presenter;
    Holder holder;
    bool bar_shown = false;
    // The one row with a bar of its own, and where its bar lies below the row's edge, with its gaps.
    std::int32_t own_row = -1, own_from = 0, own_to = 0;
};

class Gantt_insert_in_sheet : public Presented_sheet_fixture {
public:
    void SetUp() override {
        Presented_sheet_fixture::SetUp();
        end = activity->add_property("End", variant::vt_date);
        make_next = [this] { return new_activity("new", 0); };
        kernel::binding::register_item_operation(
            "Activity", "Add4TaskInsertTool", 0, [](qItem*, kernel::script::Args) {
                qItem* made = make_next ? make_next() : nullptr;
                return made ? kernel::script::Value::from_object(kernel::binding::item_object(made))
                            : kernel::script::Value::null();
            });
        for (const char* n : {"A", "B", "C", "D"})
            new_activity(n, 1);
        thread->commit_transaction(0, 0, 0);
        Auto_data_collector& c = new_collector();
        // A plain source is the type's collection of all its activities, as a view of the type resolves it.
        Source_descriptor source;
        if (plain_source) {
            source.flags = Source_descriptor::flag_plain_collection;
            source.type_id = activity->get_type_code();
            source.owner_flag = 1;
        }
        auto code = build_auto_collector_instructions(activity, source_kind_unowned_collection, source);
        if (!group_by.empty()) {
            code->group_levels().push_back({group_by, Collector_sort_direction::ascending, ""});
            c.set_auto_expand_level(3);
        }
        c.set_auto_code(*code);
        c.set_source_collection(activity->GetQAllItemCollection());
        present();
        container = std::make_unique<Tree_data_container>();
        container->register_auto_collector_container(0, activity, nullptr, activity, nullptr,
                                                     collector->get_monitored_fields());
        presenter->set_data_container(container.get());
        knob =
            std::make_unique<Data_spreadsheet_vorel_gantt_knob>(sheet.get(), vq_string("Gantt"), vq_string());
        drawing = std::make_unique<Knob_drawing>(*knob, chart_name);
        ground = std::make_unique<Sheet_ground>(presenter);
        ground->holder.keeper = knob.get();
        SToolInitInfo context;
        context.tracker = ground.get();
        tool.InitContext(context);
    }
    void TearDown() override {
        make_next = nullptr;
        tool.InitContext(SToolInitInfo{});
        ground.reset();
        drawing.reset();
        knob.reset();
        if (sheet)
            sheet->close_sheet();
        sheet = nullptr;
        container.reset();
        Presented_sheet_fixture::TearDown();
    }
    std::string names() const {
        std::string out;
        for (std::int32_t r = 0; r < presenter->row_count(); ++r) {
            const qItem* item = qItem::from_handle(presenter->window()->get_row(r)->item.item);
            out += (out.empty() ? "" : " ") +
                   (item ? item->get_property(name).ToString().str() : std::string("?"));
        }
        return out;
    }
    std::int32_t height(std::int32_t row) const { return presenter->window()->get_row(row)->height; }

    std::string group_by;        // the sheet's grouping, when it has one
    bool plain_source = false;   // the rows' source descriptor is a plain collection's
    const char* chart_name = ""; // the drawing's chart (none by default)
    int end = -1;
    std::unique_ptr<Tree_data_container> container;
    std::unique_ptr<Data_spreadsheet_vorel_gantt_knob> knob;
    std::unique_ptr<Knob_drawing> drawing;
    std::unique_ptr<Sheet_ground> ground;
    Tool tool;
};

TEST_F(Gantt_insert_in_sheet, APressOnARowShowsTheNewItemAfterItAndTheReleaseDatesIt) {
    ASSERT_EQ(names(), "A B C D");
    // Row B lies from 45 to 90.
    tool.OnLButtonDown(20, 50, 0);
    ASSERT_TRUE(tool.is_drawing());
    qItem* made = tool.made_item();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(names(), "A B new C D") << "the sheet shows it at once, after the row pressed";
    tool.OnMouseMove(45, 50, 0);
    EXPECT_TRUE(ground->bar_shown);
    tool.OnLButtonUp(60, 50, 0);
    EXPECT_FALSE(tool.is_drawing());
    EXPECT_FALSE(made->is_deleted());
    EXPECT_EQ(made->get_property(start).GetDate(), vq_date(2027, 1, 3));
    EXPECT_EQ(made->get_property(end).GetDate(), vq_date(2027, 1, 7));
    EXPECT_FALSE(thread->has_open_transaction()) << "press and release are one step, done";
    EXPECT_EQ(sheet->get_selected_index_entry().entry(), position(2).entry()) << "the new row is selected";
}

TEST_F(Gantt_insert_in_sheet, ADragShorterThanADayOrEscapeTakesTheNewItemBack) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "within a day");
        const int before = activity->GetQAllItemCollection()->GetElementsNo();
        tool.OnLButtonDown(20, 50, 0);
        qItem* made = tool.made_item();
        ASSERT_NE(made, nullptr);
        if (escape)
            tool.OnKeyDown(VK_ESCAPE, 1);
        else
            tool.OnLButtonUp(25, 50, 0);
        EXPECT_FALSE(tool.is_drawing());
        EXPECT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), before) << "nothing is kept";
    }
}

TEST_F(Gantt_insert_in_sheet, APressBelowTheBarsOfATallRowGivesTheNewRowThePartBelowThePointer) {
    presenter->set_row_height(position(1), 1350); // B from 45 to 180, its bars to 110
    tool.OnLButtonDown(20, 145, 0);               // 1000 below B's edge
    ASSERT_NE(tool.made_item(), nullptr);
    ASSERT_EQ(names(), "A B new C D");
    EXPECT_EQ(height(1), 1000) << "B keeps what lies above the pointer";
    EXPECT_EQ(height(2), 650) << "the rest, at least a bar line";
    tool.OnKeyDown(VK_ESCAPE, 1);
}

// A row's own bar counts for its bars only when its entry lets it (display flag 0x0002) and the row is
// an activity's: a tall row pressed on its bar then keeps what reaches down to the bar's end;
// otherwise its bars are one bar line and it keeps what lies above the pointer.
TEST_F(Gantt_insert_in_sheet, ARowsOwnBarCountsForItsBarsOnlyWhereItsEntryLetsIt) {
    const struct {
        const char* name;
        std::uint16_t display, flags;
        std::int32_t kept, rest;
    } cases[] = {
        {"the entry lets the bar count", 0x0002, 0, 1300, 650},
        {"the entry does not", 0, 0, 1000, 650},
        {"a row of no activity", 0x0002, 0x0001, 1000, 650},
    };
    presenter->set_row_height(position(1), 1350); // B from 45 to 180
    ground->own_row = 1;                          // its bar from 70 to 130 below its edge
    ground->own_from = 70;
    ground->own_to = 130;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = const_cast<Tree_data_item*>(entry(1));
        b->display_flags = c.display;
        b->flags = static_cast<std::uint16_t>((b->flags & ~0x0001) | c.flags);
        const int before = activity->GetQAllItemCollection()->GetElementsNo();
        tool.OnLButtonDown(20, 145, 0); // 1000 below B's edge, on its bar
        ASSERT_NE(tool.made_item(), nullptr);
        ASSERT_EQ(names().rfind("A B new ", 0), 0U) << names();
        EXPECT_EQ(height(1), c.kept);
        EXPECT_EQ(height(2), c.rest);
        tool.OnKeyDown(VK_ESCAPE, 1);
        ASSERT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), before);
        presenter->set_row_height(position(1), 1350);
    }
}

// A bar that notes where it is put across the rows, in a chart that notes the places it keeps.
class Placed_bar : public CShape {
public:
    using CShape::CShape;
    bool OnEvent(long code, long a, long b) override {
        if (code == gantt_event::set_row_extent)
            places.emplace_back(a, b);
        return true;
    }
    std::vector<std::pair<long, long>> places;
};
class Placing_chart : public CShapeManager, public Gantt_row_chart, public Quiet_lane_host {
public:
    using CShapeManager::CShapeManager;
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
        return item && !refuse ? std::make_unique<Placed_bar>(this) : nullptr;
    }
    bool refuse = false; // makes no bars
    void show_selected(std::uint32_t) override {}
    void keep_row_places(std::uint32_t, std::int32_t y, std::int32_t height,
                         const std::vector<CShape*>&) override {
        kept.emplace_back(y, height);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> kept;
};

class Gantt_insert_placing : public Gantt_insert_in_sheet {
public:
    void SetUp() override {
        RegisterDOManagerCreator([](CGraphicsManager* g) -> CShapeManager* { return new Placing_chart(g); },
                                 "InsertToolPlacingChart");
        chart_name = "InsertToolPlacingChart";
        Gantt_insert_in_sheet::SetUp();
    }
    // The new item's bar and its chart.
    Placed_bar* new_bar() const {
        const Tree_activity_graphics_info* info =
            tool.made_item() ? knob->graphics_info_of_item(tool.made_item()->get_handle()) : nullptr;
        return info ? dynamic_cast<Placed_bar*>(info->shape) : nullptr;
    }
};

// The new bar, the one the press hands the drag, goes on the bar line under the pointer: in the new
// row by its row (a pointer outside it counts as its first line), or, past the last row, in the row the
// pointer lies in then; the chart keeps it where the tool put it in that row. All in sheet units: a
// bar line is 100 + 450 + 100. A chart that cannot make the bar leaves nothing made.
TEST_F(Gantt_insert_placing, TheNewBarLiesOnTheBarLineUnderThePointerAndTheChartKeepsIt) {
    const struct {
        const char* name;
        int y;
        std::pair<long, long> place;
        std::pair<std::int32_t, std::int32_t> kept; // the row's edge and span
    } cases[] = {
        {"on B's bars: the new row after B, on its first line", 50, {900 + 100, 450}, {900, 450}},
        {"past the last row: the new row under the pointer", 260, {1350 + 1150 + 100, 450}, {2500, 450}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool.OnLButtonDown(20, c.y, 0);
        Placed_bar* bar = new_bar();
        ASSERT_NE(bar, nullptr);
        ASSERT_FALSE(bar->places.empty());
        EXPECT_EQ(bar->places.back(), c.place);
        auto* chart = dynamic_cast<Placing_chart*>(bar->GetShapeManager());
        ASSERT_NE(chart, nullptr);
        ASSERT_FALSE(chart->kept.empty());
        EXPECT_EQ(chart->kept.back(), c.kept);
        EXPECT_EQ(tool.GetCreatedShape(), bar) << "the press hands its bar to the insert tool's drag";
        tool.OnKeyDown(VK_ESCAPE, 1);
        EXPECT_EQ(tool.GetCreatedShape(), nullptr);
    }
    // A chart that makes no bar for it: nothing to track, and the new item is taken back.
    auto* chart = dynamic_cast<Placing_chart*>(knob->current_container()->get_shape_manager());
    ASSERT_NE(chart, nullptr);
    chart->refuse = true;
    const int before = activity->GetQAllItemCollection()->GetElementsNo();
    tool.OnLButtonDown(20, 50, 0);
    EXPECT_EQ(tool.made_item(), nullptr);
    EXPECT_FALSE(tool.is_drawing());
    EXPECT_EQ(tool.GetCreatedShape(), nullptr);
    EXPECT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), before);
}

TEST_F(Gantt_insert_in_sheet, APressPastTheLastRowReachesItDownToThePointerAndAddsTheRowAfterIt) {
    tool.OnLButtonDown(20, 260, 0); // D lies from 135 to 180: 1250 below its edge
    ASSERT_NE(tool.made_item(), nullptr);
    EXPECT_EQ(names(), "A B C D new");
    EXPECT_EQ(height(3), 1150) << "the last row reaches the pointer, less the gap above a bar";
    tool.OnKeyDown(VK_ESCAPE, 1);
}

// A press past the last row when that row is no activity's: the walk back finds the row the new
// figure goes with, a row taking its figures inside on the last row's level; without one nothing is
// made.
TEST_F(Gantt_insert_in_sheet, APressPastARowOfNoActivityGoesBackToTheRowTakingItsFigures) {
    const struct {
        const char* name;
        std::uint16_t c_flags;
        const char* rows;
    } cases[] = {
        {"no row takes the figure", 0, "A B C D"},
        {"C takes its figures inside", 0x0002, "A B C new D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const_cast<Tree_data_item*>(entry(3))->flags |= 0x0001; // D: no activity's row
        const_cast<Tree_data_item*>(entry(2))->flags |= c.c_flags;
        tool.OnLButtonDown(20, 260, 0);
        EXPECT_EQ(tool.made_item() != nullptr, c.c_flags != 0);
        EXPECT_EQ(names(), c.rows);
        tool.OnKeyDown(VK_ESCAPE, 1);
        const_cast<Tree_data_item*>(entry(2))->flags &= static_cast<std::uint16_t>(~c.c_flags);
    }
}

// Only a whole number other than 0 makes a row a summary row; a boolean never does, and rows flagged
// 0x0020 or 0x0100 are never asked.
TEST_F(Gantt_insert_in_sheet, ARowSumsOthersUpOnlyWhenTheScriptGivesAWholeNumber) {
    const struct {
        const char* script;
        std::uint16_t flags;
        bool summary;
    } cases[] = {
        {"1", 0, true},       {"2 * 3", 0, true},   {"0", 0, false},
        {"true", 0, false},   {"1 = 1", 0, false},  {"\"1\"", 0, false},
        {"1", 0x0020, false}, {"1", 0x0100, false}, {"self.NoSuch", 0, false},
    };
    for (const auto& c : cases) {
        General_spreadsheet_presentation_settings settings;
        settings.add_expression_def(vq_string(c.script), 0, Tool::setting_summary);
        tool.load_expressions(&settings);
        Tree_data_item row = *entry(0);
        row.flags = c.flags;
        EXPECT_EQ(tool.is_summary_row(row), c.summary) << c.script << " " << c.flags;
    }
}

TEST_F(Gantt_insert_in_sheet, AScriptThatGivesNoItemMakesNothingToTrack) {
    make_next = [] { return nullptr; };
    tool.OnLButtonDown(20, 50, 0);
    EXPECT_FALSE(tool.is_drawing());
    EXPECT_EQ(tool.made_item(), nullptr);
    EXPECT_EQ(names(), "A B C D");
}

// A sheet of activities under group rows: a press on an activity's row makes the next activity after
// it; the activity pressed keeps its dates.
class Gantt_insert_in_groups : public Gantt_insert_in_sheet {
public:
    void SetUp() override {
        group_by = "self.Duration";
        Gantt_insert_in_sheet::SetUp();
    }
};

TEST_F(Gantt_insert_in_groups, APressOnAnActivityUnderAGroupMakesTheNextActivityAfterIt) {
    ASSERT_GE(presenter->row_count(), 2);
    ASSERT_TRUE(entry(0)->is_group());
    const std::string before = names();
    qItem* pressed = qItem::from_handle(entry(1)->item);
    ASSERT_NE(pressed, nullptr);
    tool.OnLButtonDown(20, 50, 0); // the first activity, under the group
    qItem* made = tool.made_item();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, pressed);
    EXPECT_EQ(qItem::from_handle(entry(2)->item), made) << names();
    tool.OnLButtonUp(60, 50, 0);
    EXPECT_TRUE(pressed->get_property(start).GetDate().IsNull()) << "the activity pressed keeps its dates";
    EXPECT_EQ(made->get_property(start).GetDate(), vq_date(2027, 1, 3));
    EXPECT_EQ(height(1), 450) << "the row pressed stays as high";
}

// A press on a group's row, which is no activity's: the group's figure is made after its first row.
TEST_F(Gantt_insert_in_groups, APressOnAGroupRowMakesItsFigureAfterTheGroupsFirstRow) {
    ASSERT_TRUE(entry(0)->is_group());
    const int before = activity->GetQAllItemCollection()->GetElementsNo();
    tool.OnLButtonDown(20, 20, 0);
    qItem* made = tool.made_item();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(qItem::from_handle(entry(2)->item), made) << names();
    EXPECT_EQ(entry(2)->level, entry(1)->level) << "beside the group's first row";
    tool.OnKeyDown(VK_ESCAPE, 1);
    EXPECT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), before);
}

// A row without sub-rows whose figures go inside it takes its figure as the first entry of its first
// sub-collection, of the kind that collection's rows have under a row like it. A row whose like rows
// have none makes nothing.
TEST_F(Gantt_insert_in_groups, ARowWithoutSubRowsTakesItsFigureInItsFirstSubcollection) {
    kernel::binding::register_item_operation(
        "Step", "Add4TaskInsertTool", 0, [](qItem*, kernel::script::Args) {
            return kernel::script::Value::from_object(kernel::binding::item_object(make_next()));
        });
    qItem* owner = qItem::from_handle(entry(1)->item);
    qItem* parts[3] = {};
    for (qItem*& part : parts)
        part = owner->get_collection(steps)->CreateNewElement(thread);
    thread->commit_transaction(0, 0, 0);
    // Two rows of kind 2 that take their figures inside, the first with an item's row under it.
    Tree_data_index_set& index = *presenter->active_set();
    const auto append = [&](qItem* item, std::uint16_t level, std::uint8_t kind, std::uint16_t flags) {
        Tree_data_item e;
        e.item = item->get_handle();
        e.level = level;
        e.row_kind = kind;
        e.flags = flags;
        index.insert_row(index.size(), e);
    };
    const auto inside = static_cast<std::uint16_t>(Gantt_insert_activity_tool::entry_figure_inside);
    const auto press_last = [&] {
        presenter->refresh();
        const std::int32_t last = presenter->row_count() - 1;
        tool.OnLButtonDown(20, last * 45 + 20, 0);
        qItem* made = tool.made_item();
        tool.OnKeyDown(VK_ESCAPE, 1);
        return made;
    };
    append(parts[0], 1, 2, inside);
    EXPECT_EQ(press_last(), nullptr) << "no row like it has rows under it: " << names();
    append(parts[1], 2, 0, 0);
    append(parts[2], 1, 2, inside);
    presenter->refresh();
    const std::int32_t last = presenter->row_count() - 1;
    tool.OnLButtonDown(20, last * 45 + 20, 0);
    ASSERT_NE(tool.made_item(), nullptr) << names();
    const int row = data_set_rows::find_item_row(index, tool.made_item()->get_handle());
    ASSERT_EQ(row, index.size() - 1);
    EXPECT_EQ(index.at_row(row)->level, 2) << "under the row pressed";
    EXPECT_EQ(index.at_row(row)->row_kind, Tree_data_item::row_kind_item) << "of the sub-collection's kind";
    EXPECT_EQ(index.at_row(row)->flags & Gantt_insert_activity_tool::entry_new, 0);
    tool.OnKeyDown(VK_ESCAPE, 1);
}

// The description tools in a data sheet's Gantt column: a press on a row gives its activity a
// description through the template's "Create" script (self: the row's activity), a sub-entry of kind 4
// under the row's entry that the sheet shows no row for: the first of a new description
// sub-collection, the next right after the row's first description. Each is one undo step with its
// graphics records naming the row's.
class Gantt_descriptions_in_sheet : public Gantt_insert_in_sheet {
public:
    // The chart's ground for the description tools: the rows and days of the insert tool's ground.
    class Ground : public Gantt_description_ground {
    public:
        explicit Ground(Sheet_ground& rows) : m_rows(rows) {}
        Graphics_container_holder* host() const noexcept override { return m_rows.host(); }
        bool row_at(POINT p, Gantt_ground_row& out) const override { return m_rows.row_at(p, out); }
        bool has_rows() const override { return m_rows.presenter->row_count() > 0; }
        std::uint32_t row_activity(POINT p) const override {
            Gantt_ground_row r;
            return row_at(p, r) && !r.beyond_last ? r.item : 0;
        }
        bool day_at(POINT p, vq_date& day) const override { return m_rows.day_at(p, day); }
        std::uint32_t task_at(POINT, long& hit) const override {
            hit = task ? 1 : 0;
            return task;
        }
        std::uint32_t description_at(POINT) const override { return description; }
        std::uint32_t task = 0, description = 0; // under every point
        void show_dragged(std::uint32_t, const POINT*) override {}
        void show_range(const POINT*, const POINT*) override {}
        // The chart's description shapes: each keeps the events it was sent.
        struct Shape : CShape {
            std::vector<std::array<long, 3>> events;
            bool OnEvent(long code, long a, long b) override {
                events.push_back({code, a, b});
                return true;
            }
        };
        CShape* description_shape(std::uint32_t d) override {
            auto& made = shapes[d];
            if (!made)
                made = std::make_unique<Shape>();
            return made.get();
        }
        void move_description_shape(std::uint32_t from, std::uint32_t to) override {
            shapes[to] = std::move(shapes[from]);
            shapes.erase(from);
        }
        CShape* task_shape(std::uint32_t t) const override { return t ? const_cast<CShape*>(&bar) : nullptr; }
        // The events of a description's shape (none: no shape).
        std::vector<std::array<long, 3>> events_of(qItem* d) const {
            const auto it = shapes.find(d->get_handle());
            return it == shapes.end() || !it->second ? std::vector<std::array<long, 3>>{}
                                                     : it->second->events;
        }
        std::map<std::uint32_t, std::unique_ptr<Shape>> shapes;
        CShape bar;

    private:
        Sheet_ground& m_rows;
    };
    void SetUp() override {
        plain_source = !typed_source;
        Gantt_insert_in_sheet::SetUp();
        auto& engine = qEngine_resources::instance();
        qType* description = engine.create_type(0x40400230, "Description");
        text = description->add_property("Text", variant::vt_string);
        description->add_property("Date", variant::vt_date);
        description->add_property("Pin", variant::vt_long);
        activity->add_collection(gantt_descriptions::collection, 0x40400230);
        qType* field = engine.create_type(0x40400231, "TemplateField");
        field->add_property("Key", variant::vt_string);
        field->add_property("Expression", variant::vt_string);
        qType* templates = engine.create_type(0x40400232, "SensorTemplate");
        templates->add_property("Name", variant::vt_string);
        templates->add_collection("Fields", 0x40400231);
        qItem* t = engine.create_item(thread, templates);
        t->SetProperty(thread, "Name", variant(gantt_descriptions::template_name));
        create = t->get_collection("Fields")->CreateNewElement(thread);
        create->SetProperty(thread, "Key", variant("Create"));
        create->SetProperty(thread, "Expression",
                            variant("self.Descriptions.CreateNewElement(\"element.Text = \"\"note\"\"\")"));
        thread->commit_transaction(0, 0, 0);
        description_ground = std::make_unique<Ground>(*ground);
        SToolInitInfo context;
        context.tracker = description_ground.get();
        insert.InitContext(context);
        delayed.InitContext(context);
        link.InitContext(context);
    }
    void TearDown() override {
        insert.InitContext(SToolInitInfo{});
        delayed.InitContext(SToolInitInfo{});
        link.InitContext(SToolInitInfo{});
        description_ground.reset();
        Gantt_insert_in_sheet::TearDown();
    }
    // The rows of the index from the activity's: level, kind and the text or name of each, while they
    // are deeper than the activity's.
    std::string entries_under(qItem* owner) const {
        const Tree_data_index_set& index = *presenter->active_set();
        const int at = data_set_rows::find_item_row(index, owner->get_handle());
        std::string out;
        for (int r = at + 1; r < index.size() && index.at_row(r)->level > index.at_row(at)->level; ++r) {
            const Tree_data_item& e = *index.at_row(r);
            const qItem* item = qItem::from_handle(e.item);
            out += (out.empty() ? "" : " ") + std::to_string(e.level - index.at_row(at)->level) + ":" +
                   std::to_string(e.row_kind) + ":" +
                   (item ? item->get_property(text).ToString().str() : std::string("?"));
        }
        return out;
    }

    // A press and a range on the row at `y` (the activity's) leave it without a description and the
    // thread without a step.
    void refuses_new_descriptions(qItem* a, std::int32_t y) {
        const auto count = [&] {
            const qCollection* c = a->find_collection(gantt_descriptions::collection);
            return c ? c->GetElementsNo() : 0;
        };
        const std::size_t steps = thread->undo_steps();
        insert.OnLButtonDown(30, y, 0);
        EXPECT_EQ(count(), 0) << "a press made one";
        delayed.OnLButtonDown(80, y - 10, 0);
        delayed.OnMouseMove(60, y - 5, 0);
        delayed.OnLButtonUp(50, y, 0);
        EXPECT_EQ(count(), 0) << "a range made one";
        EXPECT_EQ(thread->undo_steps(), steps) << "nothing kept";
    }

    // The link tool carries description d from (60, 60) to `to`, where the ground finds task `task`
    // (0: none, the point lies on a row).
    void carry(qItem* d, std::uint32_t task, POINT to) {
        description_ground->description = d->get_handle();
        description_ground->task = task;
        link.OnLButtonDown(60, 60, 0);
        link.OnMouseMove(to.x, to.y, 0);
        link.OnLButtonUp(to.x, to.y, 0);
        description_ground->description = description_ground->task = 0;
    }

    bool typed_source = false; // the rows' source is not a plain collection
    int text = -1;
    qItem* create = nullptr;
    std::unique_ptr<Ground> description_ground;
    Gantt_description_insert_tool insert;
    Gantt_description_delayed_insert_tool delayed;
    Gantt_description_link_tool link;
};

TEST_F(Gantt_descriptions_in_sheet, ADescriptionIsASubEntryOfItsRowAfterTheRowsFirstDescription) {
    qItem* b = qItem::from_handle(entry(1)->item);
    ASSERT_NE(b, nullptr);
    const std::string rows = names();
    std::size_t steps = thread->undo_steps();
    insert.OnLButtonDown(30, 60, 0); // on B's row, day 3
    ASSERT_EQ(b->get_collection(gantt_descriptions::collection)->GetElementsNo(), 1);
    qItem* first = b->get_collection(gantt_descriptions::collection)->GetAt(0);
    EXPECT_EQ(first->get_property(text).ToString(), vq_string("note"));
    variant day;
    first->GetProperty(thread, "Date", day);
    EXPECT_EQ(day.GetDate(), vq_date(2027, 1, 4));
    EXPECT_EQ(entries_under(b), "1:4:note");
    // The chart's shape of it stands in the middle of B's row, where the press was along it.
    Gantt_ground_row row_b;
    ASSERT_TRUE(description_ground->row_at(POINT{30, 60}, row_b));
    const long middle_b = (row_b.start + row_b.end) / 2;
    using Events = std::vector<std::array<long, 3>>;
    EXPECT_EQ(description_ground->events_of(first),
              (Events{{gantt_event::description_move_to, 30, middle_b}}));
    EXPECT_EQ(thread->undo_steps(), steps + 1);
    presenter->refresh();
    EXPECT_EQ(names(), rows) << "the sheet shows no row for a description";
    EXPECT_EQ(entry(1)->flags & Tree_data_item::flag_has_children, 0) << "B keeps the look of a row alone";

    const Tree_data_index_set& index = *presenter->active_set();
    const int d = data_set_rows::find_item_row(index, first->get_handle());
    ASSERT_GT(d, 0);
    EXPECT_EQ(index.at_row(d)->flags & Tree_data_item::flag_new, 0) << "no new row to expand";
    tIndex_entry at(false), row(false);
    presenter->active_set()->attach_position_at_row(d, at);
    presenter->active_set()->attach_position_at_row(d - 1, row);
    const Tree_activity_graphics_info* own = knob->graphics_info(at);
    const Tree_activity_graphics_info* owner = knob->graphics_info(row);
    ASSERT_TRUE(own && owner);
    EXPECT_NE(own->stamp, owner->stamp);
    EXPECT_EQ(own->row_stamp, owner->stamp) << "the description's records name its row's";

    // A second one, by a range ending on B's row: right after B's first description.
    first->SetProperty(thread, "Text", variant("first"));
    thread->commit_transaction(0, 0, 0);
    delayed.OnLButtonDown(80, 50, 0);
    delayed.OnMouseMove(60, 55, 0);
    EXPECT_EQ(delayed.OnLButtonUp(50, 60, 0), tool_result::tracking_ended);
    EXPECT_EQ(entries_under(b), "1:4:first 1:4:note");
    EXPECT_EQ(names(), rows);
    // Its shape takes the range, its corners in order, after standing in the middle of the row.
    qItem* second = b->get_collection(gantt_descriptions::collection)->GetAt(1);
    EXPECT_EQ(description_ground->events_of(second),
              (Events{{gantt_event::description_move_to, 50, middle_b}}));
    const RECT range = description_ground->shapes[second->get_handle()]->GetRect();
    EXPECT_TRUE(range.left == 50 && range.top == 50 && range.right == 80 && range.bottom == 60);

    // Carried by the link tool onto C's row, C takes it as its own description; onto B's bar, B takes
    // it as one linked to the bar (kind 5).
    qItem* c = qItem::from_handle(entry(2)->item);
    const std::uint32_t first_handle = first->get_handle();
    carry(first, 0, POINT{40, 110});
    ASSERT_EQ(c->get_collection(gantt_descriptions::collection)->GetElementsNo(), 1);
    qItem* moved = c->get_collection(gantt_descriptions::collection)->GetAt(0);
    // The carried shape, detached at the press, stands for C's description now: bound again to no
    // figure, in the middle of C's row.
    Gantt_ground_row row_c;
    ASSERT_TRUE(description_ground->row_at(POINT{40, 110}, row_c));
    EXPECT_EQ(description_ground->shapes.count(first_handle), 0u);
    EXPECT_EQ(description_ground->events_of(moved),
              (Events{{gantt_event::description_move_to, 30, middle_b},
                      {gantt_event::description_owner, 0, 0},
                      {gantt_event::description_owner, -1, 1},
                      {gantt_event::description_move_to, 40, (row_c.start + row_c.end) / 2}}));
    EXPECT_EQ(moved->get_property(text).ToString(), vq_string("first"));
    EXPECT_EQ(entries_under(c), "1:4:first");
    moved->SetProperty(thread, "Text", variant("pinned"));
    thread->commit_transaction(0, 0, 0);
    carry(moved, b->get_handle(), POINT{40, 60});
    EXPECT_EQ(c->get_collection(gantt_descriptions::collection)->GetElementsNo(), 0);
    // Pinned to B's bar: bound to the bar's shape.
    qItem* on_bar = nullptr;
    for (int i = 0; i < b->get_collection(gantt_descriptions::collection)->GetElementsNo(); ++i)
        if (qItem* d = b->get_collection(gantt_descriptions::collection)->GetAt(i);
            d->get_property(text).ToString() == vq_string("pinned"))
            on_bar = d;
    ASSERT_NE(on_bar, nullptr);
    const Events bound = description_ground->events_of(on_bar);
    ASSERT_EQ(bound.size(), 6u);
    EXPECT_EQ(bound[4], (std::array<long, 3>{gantt_event::description_owner, 0, 0}));
    EXPECT_EQ(bound[5], (std::array<long, 3>{gantt_event::description_owner,
                                             reinterpret_cast<long>(&description_ground->bar), 1}));
    const std::string under_b = entries_under(b);
    EXPECT_NE(under_b.find("1:5:pinned"), std::string::npos) << under_b;
    EXPECT_EQ(under_b.find("1:4:pinned"), std::string::npos) << under_b;
    presenter->refresh();
    EXPECT_EQ(names(), rows);

    // Past the rows, or with a script that gives no description, nothing.
    steps = thread->undo_steps();
    insert.OnLButtonDown(30, 4 * 45 + 20, 0);
    EXPECT_EQ(thread->undo_steps(), steps);
    create->SetProperty(thread, "Expression", variant("self.Name"));
    thread->commit_transaction(0, 0, 0);
    steps = thread->undo_steps();
    insert.OnLButtonDown(30, 60, 0);
    EXPECT_EQ(entries_under(b), under_b);
    EXPECT_EQ(thread->undo_steps(), steps) << "nothing kept";
}

// A move that fails takes back the step whole: the entry it made for the description where it was
// let go leaves the rows with the item, before any scan of the sheet's changes.
TEST_F(Gantt_descriptions_in_sheet, AFailedMoveLeavesNoEntryOfItsOwnInTheRows) {
    qItem* b = qItem::from_handle(entry(1)->item);
    ASSERT_NE(b, nullptr);
    insert.OnLButtonDown(30, 60, 0); // on B's row
    ASSERT_EQ(b->get_collection(gantt_descriptions::collection)->GetElementsNo(), 1);
    qItem* d = b->get_collection(gantt_descriptions::collection)->GetAt(0);
    const std::string under_b = entries_under(b);
    ASSERT_EQ(under_b, "1:4:note");
    const int rows = presenter->active_set()->size();
    // The descriptions' pin statement fails: the move onto C's bar is taken back.
    qItem* c = qItem::from_handle(entry(2)->item);
    ASSERT_NE(c, nullptr);
    {
        tIndex_entry row_c(false);
        presenter->active_set()->attach_position_at_row(
            data_set_rows::find_item_row(*presenter->active_set(), c->get_handle()), row_c);
        ASSERT_NE(knob->ensure_graphics_records(row_c), nullptr) << "C's bar shown";
    }
    qItem* pin = create->get_owner_collection()->CreateNewElement(thread);
    pin->SetProperty(thread, "Key", variant("25"));
    pin->SetProperty(thread, "Expression", variant("self.NoSuchThing "));
    thread->commit_transaction(0, 0, 0);
    const std::size_t steps = thread->undo_steps();
    carry(d, c->get_handle(), POINT{40, 110});
    EXPECT_EQ(thread->undo_steps(), steps) << "nothing kept";
    ASSERT_EQ(b->get_collection(gantt_descriptions::collection)->GetElementsNo(), 1);
    EXPECT_EQ(b->get_collection(gantt_descriptions::collection)->GetAt(0), d);
    EXPECT_EQ(presenter->active_set()->size(), rows) << "no entry of the move's left";
    EXPECT_EQ(entries_under(b), under_b);
    EXPECT_EQ(entries_under(c), "");
    const qCollection* on_c = c->find_collection(gantt_descriptions::collection);
    EXPECT_EQ(on_c ? on_c->GetElementsNo() : 0, 0);
}

// The insert tools make descriptions only in a data set of plain rows, and the link tool asks that only
// when a description is let go on a row's ground: a sheet whose first collection is typed items or a
// grouping level takes no new description from a press, a range or a drop on a row, while a drop on a
// bar still pins one there.
class Gantt_descriptions_in_typed_sheet : public Gantt_descriptions_in_sheet {
public:
    void SetUp() override {
        typed_source = true;
        Gantt_descriptions_in_sheet::SetUp();
    }
};

class Gantt_descriptions_in_groups : public Gantt_descriptions_in_sheet {
public:
    void SetUp() override {
        group_by = "self.Duration";
        Gantt_descriptions_in_sheet::SetUp();
    }
};

TEST_F(Gantt_descriptions_in_typed_sheet, ATypedSheetTakesNoNewDescriptionAndNoneDroppedOnARow) {
    qItem* b = qItem::from_handle(entry(1)->item);
    qItem* c = qItem::from_handle(entry(2)->item);
    ASSERT_TRUE(b && c);
    {
        Subcollection_info info;
        ASSERT_TRUE(Data_set_manipulator::get_first_subcollection_info(
            *presenter->active_set(), Gantt_placement::rows_source(*presenter), info));
        EXPECT_EQ(info.flags, Subcollection_info::flag_items);
    }
    refuses_new_descriptions(b, 60);
    // One made by a script stands in B's row; let go on C's row it stays with B, on C's bar it is pinned.
    qItem* d = b->get_collection(gantt_descriptions::collection)->CreateNewElement(thread);
    d->SetProperty(thread, "Text", variant("note"));
    thread->commit_transaction(0, 0, 0);
    carry(d, 0, POINT{40, 110});
    EXPECT_EQ(b->get_collection(gantt_descriptions::collection)->GetElementsNo(), 1) << "dropped on C's row";
    const qCollection* on_c = c->find_collection(gantt_descriptions::collection);
    EXPECT_EQ(on_c ? on_c->GetElementsNo() : 0, 0);
    {
        tIndex_entry row_c(false);
        presenter->active_set()->attach_position_at_row(
            data_set_rows::find_item_row(*presenter->active_set(), c->get_handle()), row_c);
        ASSERT_NE(knob->ensure_graphics_records(row_c), nullptr) << "C's bar shown";
    }
    carry(d, c->get_handle(), POINT{40, 110});
    on_c = c->find_collection(gantt_descriptions::collection);
    const int pinned_on_c = on_c ? on_c->GetElementsNo() : 0;
    const int left_on_b = b->get_collection(gantt_descriptions::collection)->GetElementsNo();
    EXPECT_EQ(pinned_on_c + left_on_b, 1);
    EXPECT_EQ(pinned_on_c, 1) << "a drop on a bar asks nothing of the rows";
}

TEST_F(Gantt_descriptions_in_groups, ASheetOfGroupsTakesNoNewDescription) {
    ASSERT_TRUE(entry(0)->is_group());
    {
        Subcollection_info info;
        ASSERT_TRUE(Data_set_manipulator::get_first_subcollection_info(
            *presenter->active_set(), Gantt_placement::rows_source(*presenter), info));
        EXPECT_EQ(info.flags, Subcollection_info::flag_groups) << "a plain source's grouping level";
    }
    qItem* a = qItem::from_handle(entry(1)->item);
    ASSERT_NE(a, nullptr);
    refuses_new_descriptions(a, 60);
}

} // namespace insert_tool_test
