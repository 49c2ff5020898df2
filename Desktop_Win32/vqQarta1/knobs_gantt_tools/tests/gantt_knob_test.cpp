#include "knob_drawing.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_graphics_records.h"
#include "knobs_gantt_tools/Knob_refresh_locks.h"

#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "figura/Shape_adapter.h"
#include "figura/gantt_codes.h"
#include "vqcore/counted_ptr.h"
#include "vqcore/update_request.h"
#include "vqkernel/dataset/tree_data_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace knob_test {

// A bar that notes what it is told; `alive` counts the bars in existence.
int alive = 0; // the bars in existence
class Kept_bar : public CShape {
public:
    explicit Kept_bar(CShapeManager* m, std::uint32_t item) : CShape(m), item(item) { ++alive; }
    ~Kept_bar() override { --alive; }
    bool OnEvent(long code, long, long) override {
        events.push_back(code);
        return true;
    }
    std::uint32_t item;
    std::vector<long> events;
};

// A chart that makes bars for every item but 0 and notes the bar the sheet marked.
class Row_chart : public CShapeManager, public Gantt_row_chart {
public:
    void show_link_selected(std::uint32_t item) override { link = item; }
    std::uint32_t link = 0;
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
        ++made;
        return item ? std::make_unique<Kept_bar>(this, item) : nullptr;
    }
    void show_selected(std::uint32_t item) override { marked = item; }
    bool mark_placed_selected(std::uint32_t item) override {
        placed_marked = item;
        return true;
    }
    std::uint32_t placed_marked = 0;
    void show_group_selected(std::uint64_t key) override { group = key; }
    int made = 0;
    std::uint64_t group = 0;
    std::uint32_t marked = 0xFFFFFFFF;
};

class Row_holder : public Graphics_container_holder {
public:
    void invalidate_container_scroll_bar(Graphics_container&) override {}
};

struct Sheet_row {
    Tree_data_item record;
    tIndex_position at{false};
    explicit Sheet_row(std::uint32_t item, std::uint16_t flags = 0) {
        record.item = item;
        record.flags = flags;
        at.set_entry(&record);
    }
};

class GanttKnob : public ::testing::Test {
protected:
    Row_holder holder;
    Graphics_container container{&holder};
    Row_chart chart;
    Data_spreadsheet_vorel_gantt_knob knob{nullptr, vq_string("Activities"), vq_string()};
    Knob_drawing drawing{knob};

    CShape* place(std::uint32_t item, std::uint32_t row_item = 0) {
        return knob.place_row_shape(container, chart, item, row_item ? row_item : item);
    }
    // Page p of a sheet of pages of `size` rows shows: its rows come and get their bars.
    std::vector<std::unique_ptr<Sheet_row>> show_page(std::uint32_t p, std::uint32_t size) {
        std::vector<std::unique_ptr<Sheet_row>> rows;
        for (std::uint32_t i = 0; i < size; ++i) {
            rows.push_back(std::make_unique<Sheet_row>(p * size + i + 1));
            knob.row_added_at_bottom(rows.back()->at, static_cast<std::int32_t>(i) * 450, 450);
            EXPECT_NE(place(p * size + i + 1), nullptr);
        }
        return rows;
    }
    void leave_page(const std::vector<std::unique_ptr<Sheet_row>>& rows) {
        for (const auto& r : rows)
            knob.top_row_removed(r->at);
    }
};

} // namespace knob_test

using namespace knob_test;

TEST_F(GanttKnob, StampsCountFromTwoOnTheRowsMemosAndABarLiesInItsHostsRow) {
    Sheet_row own(10), host(12), guest(11);
    EXPECT_EQ(knob.stamp_of_entry(own.at), 0u) << "no memo yet";
    knob.row_added_at_bottom(own.at, 0, 450);
    const Tree_activity_graphics_info* info = knob.graphics_info(own.at);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(own.record.memo, 0u) << "the entry names its memo";
    EXPECT_EQ(info->stamp, 2u);
    EXPECT_EQ(info->row_stamp, 2u);
    EXPECT_EQ(info->item, 10u);
    ASSERT_NE(info->memo, nullptr);
    EXPECT_EQ(info->memo->graphics.get(), info) << "the memo owns it";
    EXPECT_EQ(knob.stamp_of_entry(own.at), 2u);
    // A bar drawn in another row lies in that row's.
    knob.row_added_at_bottom(host.at, 450, 450);
    knob.row_added_at_bottom(guest.at, 900, 450);
    CShape* bar = place(11, 12);
    ASSERT_NE(bar, nullptr);
    const Tree_activity_graphics_info* hosted = knob.graphics_info(guest.at);
    EXPECT_EQ(hosted->row_stamp, knob.stamp_of_entry(host.at));
    EXPECT_EQ(bar->get_owner_record(), hosted) << "the bar names its record";
    EXPECT_EQ(knob.row_item_of_shape(*bar), 12u);
    EXPECT_EQ(knob.item_of_stamp(knob.stamp_of_entry(host.at)), 12u);
    EXPECT_EQ(knob.item_of_stamp(999), 0u);
    // The same row keeps its stamp; a stamp is never given again.
    knob.row_added_at_bottom(own.at, 0, 450);
    EXPECT_EQ(knob.stamp_of_entry(own.at), 2u);
    EXPECT_EQ(knob.next_stamp(), 5u);
}

TEST_F(GanttKnob, AnItemsRowCollectedAgainTakesItsRecordAndBarAlong) {
    auto before = std::make_unique<Sheet_row>(1);
    knob.row_added_at_bottom(before->at, 0, 450);
    CShape* bar = place(1);
    const std::uint32_t stamp = knob.stamp_of_entry(before->at);
    knob.top_row_removed(before->at);
    // The rows were collected again: a new entry for the same item, the old one gone.
    before.reset();
    Sheet_row after(1);
    knob.row_added_at_bottom(after.at, 0, 450);
    EXPECT_EQ(knob.stamp_of_entry(after.at), stamp);
    EXPECT_EQ(place(1), bar) << "the bar kept is placed again";
    EXPECT_EQ(chart.made, 1);
    EXPECT_EQ(knob.graphics_info(after.at)->memo->graphics.get(), knob.graphics_info(after.at));
    EXPECT_EQ(knob.memo_count(), 1u) << "the memo left behind went";
}

TEST_F(GanttKnob, ARowThatLeavesRetiresItsBarsAndTheSameBarsComeBackWithIt) {
    Sheet_row a(1), b(2), h(3);
    knob.row_added_at_bottom(a.at, 0, 450);
    knob.row_added_at_bottom(b.at, 450, 450);
    knob.row_added_at_bottom(h.at, 900, 450);
    auto* bar_a = static_cast<Kept_bar*>(place(1));
    auto* hosted = static_cast<Kept_bar*>(place(3, 1)); // drawn in a's row
    auto* bar_b = static_cast<Kept_bar*>(place(2));
    ASSERT_TRUE(bar_a && hosted && bar_b);
    EXPECT_EQ(chart.made, 3);
    EXPECT_EQ(chart.GetShapeCount(), 3);
    // Placing again while the row shows changes nothing.
    EXPECT_EQ(place(1), bar_a);
    EXPECT_EQ(chart.made, 3);

    // a scrolls out at the top: its bar and the bar in its row are put to sleep and taken out.
    knob.begin_change_scan();
    knob.top_row_removed(a.at);
    EXPECT_TRUE(knob.shapes_changed());
    EXPECT_FALSE(chart.HoldsShape(bar_a));
    EXPECT_FALSE(chart.HoldsShape(hosted));
    EXPECT_TRUE(chart.HoldsShape(bar_b));
    EXPECT_EQ(bar_a->events.back(), gantt_event::sleep);
    EXPECT_EQ(alive, 3) << "retired bars are kept";

    // It comes back: the same bars, woken, none made.
    knob.row_added_on_top(a.at, 0, 450);
    EXPECT_EQ(place(1), bar_a);
    EXPECT_EQ(place(3, 1), hosted);
    EXPECT_EQ(chart.made, 3);
    EXPECT_EQ(bar_a->events.back(), gantt_event::wake);
    EXPECT_EQ(knob.reused_count(), 2u);
}

TEST_F(GanttKnob, ARowWhoseSubRowsChangedHasItsBarMadeAnew) {
    const int before = alive;
    Sheet_row a(1), b(2);
    knob.row_added_at_bottom(a.at, 0, 450);
    knob.row_added_at_bottom(b.at, 450, 450);
    CShape* bar_a = place(1);
    CShape* bar_b = place(2);
    ASSERT_TRUE(bar_a && bar_b);
    const std::uint32_t stamp = knob.stamp_of_entry(a.at);
    knob.begin_change_scan();
    EXPECT_EQ(knob.sub_rows_changed(a.at, 1), 0);
    EXPECT_TRUE(knob.shapes_changed());
    EXPECT_EQ(a.record.memo, 0u) << "the entry's memo went";
    EXPECT_EQ(knob.stamp_of_entry(a.at), 0u);
    EXPECT_NE(knob.stamp_of_entry(b.at), 0u);
    EXPECT_FALSE(chart.HoldsShape(bar_a)) << "the row's bar leaves the chart";
    EXPECT_TRUE(chart.HoldsShape(bar_b)) << "another row keeps its bar";
    EXPECT_EQ(place(1), nullptr) << "no record until the row shows again";
    // The row shows again: a new record with a new stamp, a new bar, the old one gone.
    knob.row_refilled(a.at, 0, 0);
    EXPECT_GT(knob.stamp_of_entry(a.at), stamp);
    CShape* again = place(1);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(chart.HoldsShape(again));
    EXPECT_EQ(chart.made, 3);
    EXPECT_EQ(alive - before, 2);
    // A retired bar goes at once, with its memo; a row without one changes nothing.
    knob.top_row_removed(a.at);
    EXPECT_EQ(alive - before, 2);
    knob.begin_change_scan();
    knob.sub_rows_changed(a.at, 1);
    EXPECT_EQ(alive - before, 1);
    EXPECT_TRUE(knob.shapes_changed());
    knob.begin_change_scan();
    knob.sub_rows_changed(a.at, 1);
    EXPECT_FALSE(knob.shapes_changed());
    knob.row_refilled(a.at, 0, 0);
    EXPECT_NE(place(1), nullptr);
    EXPECT_EQ(chart.made, 4);
}

TEST_F(GanttKnob, PagingThroughManyRowsKeepsEveryBarForReuseAndRowsKeepTheirStamps) {
    // 10k rows, 40 to a page, paged down to the end: each page's rows show, get their bars, and go.
    constexpr std::uint32_t page = 40, pages = 250;
    const auto show = [&](std::uint32_t p) { return show_page(p, page); };
    const auto leave = [&](const std::vector<std::unique_ptr<Sheet_row>>& rows) { leave_page(rows); };
    const int before = alive;
    std::vector<std::uint32_t> first_stamps;
    std::vector<CShape*> first_bars;
    for (std::uint32_t p = 0; p < pages; ++p) {
        auto rows = show(p);
        if (p == 0)
            for (std::uint32_t i = 0; i < page; ++i) {
                first_stamps.push_back(knob.stamp_of_entry(rows[i]->at));
                first_bars.push_back(place(i + 1));
            }
        leave(rows);
    }
    EXPECT_EQ(alive - before, static_cast<int>(page * pages)) << "every retired bar is kept";
    EXPECT_EQ(knob.retired_count(), page * pages);
    EXPECT_EQ(chart.made, static_cast<int>(page * pages));
    EXPECT_EQ(knob.record_count(), page * pages);
    EXPECT_EQ(knob.bar_count(), page * pages);

    // The page before comes back: its bars are the ones kept, woken.
    const std::size_t reused = knob.reused_count();
    auto back = show(pages - 2);
    EXPECT_EQ(chart.made, static_cast<int>(page * pages));
    EXPECT_EQ(knob.reused_count(), reused + page);
    leave(back);

    // So does the first page, 250 pages later: the same bars under the stamps they had.
    auto top = show(0);
    EXPECT_EQ(chart.made, static_cast<int>(page * pages));
    EXPECT_EQ(knob.reused_count(), reused + 2 * page);
    for (std::uint32_t i = 0; i < page; ++i) {
        EXPECT_EQ(place(i + 1), first_bars[i]) << i;
        EXPECT_EQ(knob.stamp_of_entry(top[i]->at), first_stamps[i]) << i;
        EXPECT_EQ(knob.item_of_stamp(first_stamps[i]), i + 1) << i;
    }
    leave(top);
}

TEST_F(GanttKnob, PagingBackTwoPagesOfAFullHeightSheetReusesEveryBar) {
    // A sheet 1080 pixels high shows about 60 rows. Paging, the rows shown leave before the next
    // page's come, so the bars kept must hold those of the page leaving and two more pages.
    constexpr std::uint32_t page = 60, pages = 10;
    auto rows = show_page(0, page);
    for (std::uint32_t p = 1; p < pages; ++p) {
        leave_page(rows);
        rows = show_page(p, page);
    }
    const int made = chart.made;
    const std::size_t reused = knob.reused_count();
    for (const std::uint32_t p : {pages - 2, pages - 3}) {
        leave_page(rows);
        rows = show_page(p, page);
    }
    EXPECT_EQ(chart.made, made);
    EXPECT_EQ(knob.reused_count(), reused + 2 * page);
}

// Without a drawing to host bars every row is as high as any, whatever it asks, and the knob keeps
// nothing of it; a row going takes nothing with it.
TEST(GanttKnobWithoutDrawing, EveryRowIsTheLeastHeightAndGetsNoRecords) {
    Data_spreadsheet_vorel_gantt_knob knob{nullptr, vq_string("Activities"), vq_string()};
    Sheet_row row(5), hidden(6, Tree_data_item::flag_hidden);
    for (const Sheet_row* r : {&row, &hidden}) {
        EXPECT_EQ(knob.row_added_at_bottom(r->at, 0, 900), 450);
        EXPECT_EQ(knob.row_added_on_top(r->at, 0, 900), 450);
        EXPECT_EQ(knob.row_inserted(r->at, 0, nullptr, 0, 900), 450);
        EXPECT_EQ(knob.row_refilled(r->at, 0, 0), 450);
    }
    EXPECT_EQ(row.record.memo, 0u);
    EXPECT_EQ(knob.memo_count(), 0u);
    EXPECT_EQ(knob.record_count(), 0u);
    EXPECT_EQ(knob.row_removed(row.at, 0, 0), 0);
    EXPECT_EQ(knob.top_row_removed(row.at), 0);
    // An empty list of drawings is no drawing either.
    Sheet_graphics_cells none;
    knob.set_graphics_cells(&none);
    EXPECT_EQ(knob.row_added_at_bottom(row.at, 0, 900), 450);
    EXPECT_EQ(knob.memo_count(), 0u);
    knob.set_graphics_cells(nullptr);
}

TEST_F(GanttKnob, HeightsAndTheRowsLaidAndTheChartGoing) {
    struct Case {
        const char* what;
        std::uint16_t flags, tenths; // the entry's own height, in tenths
        std::int32_t proposed, expected;
    } const cases[] = {
        {"a plain row is at least 450 high", 0, 0, 200, 450},
        {"a taller proposal stands", 0, 0, 900, 900},
        {"a row keeps the height its entry holds", 0, 120, 450, 1200},
        {"a taller proposal than the entry's stands", 0, 60, 900, 900},
        {"a hidden row has no height", Tree_data_item::flag_hidden, 120, 900, 0},
    };
    for (const Case& c : cases) {
        Sheet_row r(5, c.flags);
        r.record.height = c.tenths;
        EXPECT_EQ(knob.row_added_at_bottom(r.at, 0, c.proposed), c.expected) << c.what;
        EXPECT_EQ(knob.row_added_on_top(r.at, 0, c.proposed), c.expected) << c.what;
        EXPECT_EQ(knob.row_inserted(r.at, 0, nullptr, 0, c.proposed), c.expected) << c.what;
    }
    // Bars of rows the chart no longer lays out are retired when it says which it showed.
    Sheet_row one(1), two(2);
    knob.row_added_at_bottom(one.at, 0, 450);
    knob.row_added_at_bottom(two.at, 450, 450);
    place(1);
    place(2);
    knob.rows_laid(chart, {2});
    EXPECT_EQ(chart.GetShapeCount(), 1);
    EXPECT_EQ(knob.graphics_info(one.at)->manager, nullptr);
    EXPECT_EQ(knob.placed_count(), 1u);
    // An item that can have no bar gets none.
    EXPECT_EQ(place(0), nullptr);
    // The chart goes: the bars it holds are its own, the retired one made for it goes now.
    knob.manager_going(chart);
    EXPECT_EQ(knob.placed_count(), 0u);
    EXPECT_EQ(alive, 1) << "only the bar the chart holds";
}

TEST_F(GanttKnob, ARowSelectedInTheSheetMarksItsBar) {
    Sheet_row a(1), group(0, Tree_data_item::flag_group_own_value), c(3);
    knob.row_added_at_bottom(a.at, 0, 450);
    knob.row_added_at_bottom(c.at, 450, 450);
    place(1);
    place(3);
    EXPECT_TRUE(knob.entry_marked(a.at, 0));
    EXPECT_EQ(chart.marked, 1u);
    // A further row of a range without a bar leaves the mark; a row of its own without one clears it.
    EXPECT_FALSE(knob.entry_marked(group.at, 1));
    EXPECT_EQ(chart.marked, 1u);
    EXPECT_FALSE(knob.entry_marked(group.at, 0));
    EXPECT_EQ(chart.marked, 0u);
    EXPECT_EQ(chart.group, Data_spreadsheet_vorel_gantt_knob::group_key(group.record)) << "its summary bar";
    EXPECT_TRUE(knob.entry_marked(c.at, 1));
    EXPECT_EQ(chart.marked, 3u);
    // The row a bar lies in, by its stamp.
    EXPECT_EQ(knob.row_item_of_shape(*knob.graphics_info(c.at)->shape), 3u);
}

// A row selected before its bar is placed has the bar marked as it is placed (the chart repaints it
// with the new bar); one selected and let go again before that does not.
TEST_F(GanttKnob, ARowSelectedBeforeItsBarIsPlacedMarksTheBarAtItsPlacing) {
    Sheet_row a(1, Tree_data_item::flag_selected), b(2), c(3);
    knob.row_added_at_bottom(a.at, 0, 450);
    EXPECT_EQ(chart.placed_marked, 0u) << "no bar yet";
    place(1);
    EXPECT_EQ(chart.placed_marked, 1u) << "the row came selected";
    chart.placed_marked = 0;
    knob.top_row_removed(a.at);
    knob.row_added_at_bottom(a.at, 0, 450);
    place(1);
    EXPECT_EQ(chart.placed_marked, 0u) << "the marked bar back: the chart keeps its own mark";

    knob.row_added_at_bottom(b.at, 450, 450);
    EXPECT_FALSE(knob.entry_marked(b.at, 0)) << "no bar to mark yet";
    place(2);
    EXPECT_EQ(chart.placed_marked, 2u) << "selected in the sheet before its bar came";

    knob.row_added_at_bottom(c.at, 900, 450);
    EXPECT_FALSE(knob.entry_marked(c.at, 0));
    knob.unmark_row_bar(c.at);
    place(3);
    EXPECT_EQ(chart.placed_marked, 2u) << "let go before its bar came";
}

// A link's row is no bar's: it carries no graphics records, and selected it marks its link.
TEST_F(GanttKnob, ALinksRowSelectedMarksTheLinkAndHasNoBar) {
    place(1);
    for (const std::uint8_t kind : {Tree_data_item::row_kind_link, Tree_data_item::row_kind_200}) {
        Sheet_row link(77);
        link.record.row_kind = kind;
        EXPECT_TRUE(Data_spreadsheet_vorel_gantt_knob::is_link_row(link.record));
        knob.row_added_at_bottom(link.at, 0, 450);
        EXPECT_EQ(knob.graphics_info_of_item(77), nullptr) << int(kind);
        EXPECT_EQ(link.record.memo, 0u) << int(kind);
        chart.link = 0;
        EXPECT_FALSE(knob.entry_marked(link.at, 0));
        EXPECT_EQ(chart.link, 77u) << int(kind);
    }
}

// A selection asked back for after a refresh: the sheet's next update queues the reselection behind
// it, and the reselection runs (once) when its own command comes; alone, the knob carries it out.
// The knob never answers that it handled the update: the sheet always goes on with its own.
TEST(GanttKnobReselection, TheKeptSelectionComesBackAfterTheSheetsNextUpdate) {
    struct Sheet_frame : User_assistance_interface {};
    Sheet_frame frame;
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Activities"), vq_string());
    const auto queued_reselection = [&] {
        std::unique_ptr<Update_content_commands> queued = thread_update_requests()->take(&frame);
        return queued && queued->has_command(Data_spreadsheet_vorel_gantt_knob::reselect_command);
    };
    const auto update = [&](std::vector<std::uint32_t> codes) {
        Update_content_commands commands(&frame);
        for (std::uint32_t code : codes)
            commands.add_command(code);
        const std::int32_t done = knob.update_content(0, &commands, &frame, 0);
        return std::pair(done, commands.command_count());
    };
    (void)queued_reselection();

    EXPECT_EQ(update({0x101F}), std::pair(0, 1)) << "nothing kept: the update runs as it is";
    EXPECT_FALSE(queued_reselection());

    knob.reselect_after_refresh({1, 2});
    EXPECT_EQ(update({0x101F}), std::pair(0, 1)) << "the refresh itself runs";
    EXPECT_TRUE(queued_reselection()) << "the reselection waits behind it";
    EXPECT_TRUE(knob.reselect_pending());
    EXPECT_EQ(update({Data_spreadsheet_vorel_gantt_knob::reselect_command}), std::pair(0, 0))
        << "alone, the knob carries its command out and leaves the sheet nothing to do";
    EXPECT_FALSE(knob.reselect_pending());
    EXPECT_EQ(update({0x101F}), std::pair(0, 1));
    EXPECT_FALSE(queued_reselection()) << "once only";

    knob.reselect_after_refresh({3});
    EXPECT_EQ(update({0x1001, Data_spreadsheet_vorel_gantt_knob::reselect_command}), std::pair(0, 2))
        << "beside other commands the sheet carries those out";
    EXPECT_FALSE(knob.reselect_pending());
    EXPECT_EQ(knob.update_content(0, nullptr, &frame, 0), 0);
}

TEST(KnobRefreshLocks, TheAreaDrawsAgainOnlyWhenTheLastLockGoes) {
    Row_holder holder;
    Graphics_container container(&holder);
    CGraphItemArea& area = container.get_area();
    {
        Auto_lock_container_refreshing outer(&container);
        {
            Auto_lock_area_refreshing inner(&area);
            EXPECT_TRUE(area.is_refresh_locked());
        }
        EXPECT_TRUE(area.is_refresh_locked());
    }
    EXPECT_FALSE(area.is_refresh_locked());
    Auto_lock_container_refreshing none(nullptr); // no container: nothing to hold
}

TEST(GanttKnobFactory, TheExtensionClassMakesTheGanttKnob) {
    Data_spreadsheet_vorel_gantt_knob::register_maker();
    EXPECT_EQ(find_knob_maker(vq_string("VorelGantt")), &Data_spreadsheet_vorel_gantt_knob::make);
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Gantt"), vq_string());
    EXPECT_STREQ(knob.get_text().c_str(), "Gantt");
    EXPECT_EQ(knob.presenter(), nullptr);
}

// A row's graphics information owns its shape and its shape adapter: deleting the information deletes
// both, once; an entry's stamp is 0 while it has no memo.
TEST(Gantt_graphics_records, DeletingTheGraphicsInformationDeletesItsShapeAndItsAdapter) {
    struct Counted_shape : CShape {
        explicit Counted_shape(int& gone) : gone(gone) {}
        ~Counted_shape() override { ++gone; }
        int& gone;
    };
    struct Counted_adapter : Shape_adapter {
        explicit Counted_adapter(int& gone) : Shape_adapter(nullptr, nullptr, kind_activity), gone(gone) {}
        ~Counted_adapter() override { ++gone; }
        int& gone;
    };
    int shapes = 0, adapters = 0;
    auto info = std::make_unique<Tree_activity_graphics_info>();
    info->adopt(std::make_unique<Counted_shape>(shapes));
    info->extra = std::make_unique<Counted_adapter>(adapters);
    ASSERT_NE(info->shape, nullptr);
    EXPECT_EQ(info->shape->get_owner_record(), info.get()) << "the shape names its record back";
    info.reset();
    EXPECT_EQ(shapes, 1);
    EXPECT_EQ(adapters, 1);

    Tree_data_memos memos;
    Tree_data_item entry;
    EXPECT_EQ(stamp_of_entry(memos, entry), 0u) << "no memo";
}
