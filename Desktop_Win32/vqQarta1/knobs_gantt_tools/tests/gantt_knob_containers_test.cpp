// The Gantt knob and the drawings of its sheet: it works on the sheet's first column drawing (else its
// first drawing), tells that drawing's chart when a change scan ends and when the rows were refreshed,
// and moves the bars of a refreshed row and of the rows below it while the drawing is held.
#include "knobs_gantt_tools/Between_rows_shape.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "presented_sheet_fixture.h"
#include "quiet_lane_host.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/Gantt_lanes.h"
#include "figura/gantt_codes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace knob_containers_test {

// A bar that notes the shifts it is told and whether its drawing was held then.
class Shift_bar : public CShape {
public:
    Shift_bar(CShapeManager* m, std::uint32_t item) : CShape(m), item(item) {}
    bool OnEvent(long code, long a, long b) override {
        if (code == gantt_event::shift_across_rows)
            shifts.push_back({a, held && held->is_refresh_locked()});
        if (code == gantt_event::set_row_extent)
            places.emplace_back(a, b);
        return true;
    }
    struct Shift {
        long delta;
        bool held;
    };
    std::uint32_t item;
    const CGraphItemArea* held = nullptr;
    std::vector<Shift> shifts;
    std::vector<std::pair<long, long>> places; // where it was told to lie across its row (y, height)
};

// The chart of a drawing: makes bars for every item and counts what the knob tells it.
class Scan_chart : public CShapeManager, public Gantt_row_chart {
public:
    using CShapeManager::CShapeManager;
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
        return item ? std::make_unique<Shift_bar>(this, item) : nullptr;
    }
    void show_selected(std::uint32_t) override {}
    void end_change_scan() override { ++scans_ended; }
    void rows_refreshed() override { ++refreshes; }
    int scans_ended = 0, refreshes = 0;
};

// A chart whose bars lie in lanes: it notes the places across the rows it is asked to keep.
class Lane_chart : public Scan_chart, public Quiet_lane_host {
public:
    using Scan_chart::Scan_chart;
    void keep_row_places(std::uint32_t row_item, std::int32_t y, std::int32_t height,
                         const std::vector<CShape*>& bars) override {
        for (CShape* bar : bars)
            kept.push_back("row " + std::to_string(row_item) + " y" + std::to_string(y) + " h" +
                           std::to_string(height) + " bar " +
                           std::to_string(static_cast<Shift_bar*>(bar)->item));
    }
    // The bar sizes its settings give, in the sheet's units (none: the lane of each row).
    bool sheet_bar_layout(Gantt_bar_layout& out) const override {
        if (!sizes)
            return false;
        out = *sizes;
        return true;
    }
    std::vector<std::string> kept;
    std::optional<Gantt_bar_layout> sizes;
};

// A row band that notes what it is told: the code, and for a row that came where it stands.
class Recording_band : public CShape {
public:
    explicit Recording_band(CShapeManager* m) : CShape(m) { ++alive; }
    ~Recording_band() override { --alive; }
    Recording_band(const Recording_band&) = delete;
    Recording_band& operator=(const Recording_band&) = delete;
    struct Heard {
        long code, a, b;
        std::int32_t y = 0, height = 0, reserved = 0;
        Gantt_separator_style style{};
    };
    bool OnEvent(long code, long a, long b) override {
        Heard h{code, a, b};
        if (carries_record(code)) {
            // The event carries the record's address, after the row's index when it names one.
            const auto* r =
                reinterpret_cast<const Gantt_row_band_record*>( // NOLINT(performance-no-int-to-ptr)
                    indexed(code) ? b : a);
            h.y = r->y;
            h.height = r->height;
            h.reserved = r->reserved;
        }
        if (code == gantt_event::row_separator_style) {
            const auto* r =
                reinterpret_cast<const Gantt_separator_style*>(a); // NOLINT(performance-no-int-to-ptr)
            h.style = r ? *r : Gantt_separator_style{};
        }
        heard.push_back(h);
        return code == gantt_event::row_separator_style;
    }
    std::vector<std::string> said() const {
        std::vector<std::string> out;
        for (const Heard& h : heard) {
            std::string s = std::to_string(h.code);
            if (carries_record(h.code)) {
                s += " y" + std::to_string(h.y) + " h" + std::to_string(h.height) + " " +
                     std::to_string(h.reserved);
                if (indexed(h.code))
                    s += " @" + std::to_string(h.a);
            } else if (h.code == gantt_event::row_separator_style) {
                s += " f" + std::to_string(h.style.flags) + " c" + std::to_string(h.style.colour) + " w" +
                     std::to_string(h.style.width) + " s" + std::to_string(h.style.style) + " h" +
                     std::to_string(h.style.hidden);
            } else {
                s += " " + std::to_string(h.a) + " " + std::to_string(h.b);
            }
            out.push_back(s);
        }
        return out;
    }
    std::vector<Heard> heard;
    static inline int alive = 0;

private:
    static bool indexed(long code) {
        return code == gantt_event::row_inserted || code == gantt_event::row_refilled;
    }
    static bool carries_record(long code) {
        return code == gantt_event::row_added_on_top || code == gantt_event::row_added_at_bottom ||
               indexed(code);
    }
};

// Draw object 63 is the recording band while one of these lives, and the program's band again after.
struct Band_maker {
    static CShape* make(CShapeManager* m) { return new Recording_band(m); }
    Band_maker() { RegisterDrawObjectCreator(&make, gantt_draw_object::between_rows); }
    ~Band_maker() { Between_rows_shape::register_creator(); }
    Band_maker(const Band_maker&) = delete;
    Band_maker& operator=(const Band_maker&) = delete;
};

// The entries of two rows: `a` of item 1, and `hidden` of item 2, which is hidden.
struct Shown_and_hidden_rows {
    Shown_and_hidden_rows() {
        a_record.item = 1;
        hidden_record.item = 2;
        hidden_record.flags = Tree_data_item::flag_hidden;
        a.set_entry(&a_record);
        hidden.set_entry(&hidden_record);
    }
    Shown_and_hidden_rows(const Shown_and_hidden_rows&) = delete;
    Shown_and_hidden_rows& operator=(const Shown_and_hidden_rows&) = delete;

    Tree_data_item a_record, hidden_record;
    tIndex_position a{false}, hidden{false};
};

constexpr const char* chart_name = "KnobContainersTestChart";
constexpr const char* lane_chart_name = "KnobContainersLaneChart";

CShapeManager* make_chart(CGraphicsManager* graphics) {
    return new Scan_chart(graphics);
}
CShapeManager* make_lane_chart(CGraphicsManager* graphics) {
    return new Lane_chart(graphics);
}

class Knob_containers : public Presented_sheet_fixture {
protected:
    void SetUp() override {
        Presented_sheet_fixture::SetUp();
        RegisterDOManagerCreator(&make_chart, chart_name);
        RegisterDOManagerCreator(&make_lane_chart, lane_chart_name);
    }
    static Scan_chart* chart_of(const Graphics_cell_record* record) {
        return record ? dynamic_cast<Scan_chart*>(record->container->get_shape_manager()) : nullptr;
    }
    // A column drawing (id 20) and a footer drawing (id 10, so first in the list).
    void make_drawings() {
        column = cells.find_or_create_column(1, 20, nullptr, chart_name, "", false, false, 0, 10000);
        ASSERT_NE(column, nullptr);
        footer = cells.find_or_create_footer(10, nullptr, chart_name, "", 300, *column, 0, 10000);
        ASSERT_NE(footer, nullptr);
        column = cells.find(20);
        ASSERT_EQ(&cells.at(0), footer) << "the footer comes first";
        ASSERT_TRUE(chart_of(column) && chart_of(footer));
    }

    // The lane drawing of column 1 (id 20, kept in `lanes`) and its chart; null when either is missing.
    Lane_chart* make_lane_drawing() {
        lanes = cells.find_or_create_column(1, 20, nullptr, lane_chart_name, "", false, false, 0, 10000);
        return lanes ? dynamic_cast<Lane_chart*>(lanes->container->get_shape_manager()) : nullptr;
    }

    Sheet_graphics_cells cells;
    Graphics_cell_record* column = nullptr;
    Graphics_cell_record* footer = nullptr;
    Graphics_cell_record* lanes = nullptr;
};

TEST_F(Knob_containers, TheKnobWorksOnTheFirstColumnDrawingAndTellsItsChartOfScansAndRefreshes) {
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Gantt"), vq_string());
    // No drawings, or an empty list: nothing to work on, and nothing breaks.
    EXPECT_EQ(knob.current_container(), nullptr);
    knob.end_change_scan();
    knob.rows_refreshed();
    knob.set_graphics_cells(&cells);
    EXPECT_EQ(knob.current_container(), nullptr);
    knob.end_change_scan();

    make_drawings();
    EXPECT_EQ(knob.current_container(), column->container.get());
    knob.begin_change_scan();
    knob.end_change_scan();
    knob.rows_refreshed();
    knob.rows_refreshed();
    EXPECT_EQ(chart_of(column)->scans_ended, 1);
    EXPECT_EQ(chart_of(column)->refreshes, 2);
    EXPECT_EQ(chart_of(footer)->scans_ended + chart_of(footer)->refreshes, 0) << "not the footer's";

    // Without a column drawing the first drawing is the one.
    Sheet_graphics_cells footer_only;
    ASSERT_NE(footer_only.find_or_create_footer(10, nullptr, chart_name, "", 300, *column, 0, 10000),
              nullptr);
    knob.set_graphics_cells(&footer_only);
    EXPECT_EQ(knob.current_container(), footer_only.at(0).container.get());
    knob.set_graphics_cells(nullptr);
    EXPECT_EQ(knob.current_container(), nullptr);
}

TEST_F(Knob_containers, ARefreshedRowMovesItsBarsAndThoseOfItsSubRowsWithGraphicsWhileTheDrawingIsHeld) {
    // Three activities in one group: the group's row holds them as its sub-entries.
    for (long days = 2; days <= 6; days += 2)
        new_activity("A", days);
    present_grouped_by_duration_parity();
    ASSERT_NE(entry(0), nullptr);
    ASSERT_TRUE(entry(0)->flags & Tree_data_item::flag_group_own_value);

    make_drawings();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    knob.set_graphics_cells(&cells);
    Graphics_container& container = *column->container;
    std::vector<Shift_bar*> bars;
    for (std::int32_t row = 1; row <= 3; ++row) {
        ASSERT_NE(entry(row), nullptr);
        auto* bar = static_cast<Shift_bar*>(
            knob.place_row_shape(container, *chart_of(column), entry(row)->item, entry(row)->item));
        ASSERT_NE(bar, nullptr);
        bar->held = &container.get_area();
        bars.push_back(bar);
    }
    // The last activity is skipped: it carries no graphics.
    auto* skipped = const_cast<Tree_data_item*>(entry(3));
    skipped->display_flags |= 0x10;

    EXPECT_EQ(knob.row_refreshed(position(0), 0, -450), 0);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(bars[i]->shifts.size(), 1u) << i;
        EXPECT_EQ(bars[i]->shifts[0].delta, -450) << i;
        EXPECT_TRUE(bars[i]->shifts[0].held) << "the drawing is held while the bars move";
    }
    EXPECT_TRUE(bars[2]->shifts.empty()) << "a skipped sub-entry's bar stays";
    EXPECT_FALSE(container.get_area().is_refresh_locked()) << "and let go after";

    // An activity's own row moves its bar only.
    EXPECT_EQ(knob.row_refreshed(position(1), 1, 900), 0);
    EXPECT_EQ(bars[0]->shifts.size(), 2u);
    EXPECT_EQ(bars[0]->shifts.back().delta, 900);
    EXPECT_EQ(bars[1]->shifts.size(), 1u);
}

// A row inserted stands below the rows before it in the window, each as high as its entry says, a
// hidden one not at all; the row band learns where.
TEST_F(Knob_containers, AnInsertedRowStandsBelowTheHeightsOfTheEntriesBeforeIt) {
    for (long days = 1; days <= 3; ++days)
        new_activity("A", days);
    Auto_data_collector& c = new_collector();
    c.set_auto_code(
        *build_auto_collector_instructions(activity, source_kind_unowned_collection, Source_descriptor()));
    c.set_source_collection(activity->GetQAllItemCollection());
    present();
    ASSERT_TRUE(entry(0) && entry(1) && entry(2));
    auto* first = const_cast<Tree_data_item*>(entry(0));
    auto* second = const_cast<Tree_data_item*>(entry(1));
    first->height = 60; // 600 units
    second->height = 90;

    const Band_maker maker;
    make_drawings();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    knob.set_graphics_cells(&cells);

    tIndex_data_window* window = presenter->window();
    knob.row_inserted(position(2), 2, window, 100, 450);
    second->flags |= Tree_data_item::flag_hidden;
    knob.row_inserted(position(2), 2, window, 100, 450);
    knob.row_inserted(position(2), 0, window, 100, 450);
    auto* band = dynamic_cast<Recording_band*>(knob.row_band());
    ASSERT_NE(band, nullptr);
    std::vector<std::int32_t> ys;
    for (const Recording_band::Heard& h : band->heard)
        if (h.code == gantt_event::row_inserted)
            ys.push_back(h.y);
    EXPECT_EQ(ys, (std::vector<std::int32_t>{100 + 600 + 900, 100 + 600, 100}));
    second->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_hidden);
}

// The knob makes one row band, in the chart of its current drawing, bound and told the sheet's line
// between rows once; the rows that come and go reach it there.
TEST_F(Knob_containers, TheKnobsRowBandIsMadeInTheCurrentChartAndHearsTheRowsComeAndGo) {
    const Band_maker maker;
    Shown_and_hidden_rows rows;

    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Gantt"), vq_string());
    knob.row_added_at_bottom(rows.a, 0, 450); // no drawings: no band, nobody told
    EXPECT_EQ(Recording_band::alive, 0);

    make_drawings();
    cells.set_row_looks(nullptr, Graphics_pen{RGB(10, 20, 30), 2, PS_DASH}, true);
    knob.set_graphics_cells(&cells);
    knob.row_added_on_top(rows.a, 100, 300);
    knob.row_added_at_bottom(rows.a, 900, 600);
    knob.row_added_at_bottom(rows.hidden, 1500, 450); // a hidden row: no height, not told
    knob.row_inserted(rows.a, 0, nullptr, 200, 450);
    knob.row_refreshed(rows.a, 3, -450);
    knob.row_shifted(2, 450);
    knob.row_removed(rows.a, 4, 1);
    knob.top_row_removed(rows.a);
    knob.bottom_row_removed(rows.a);
    // A refilled row is as high as its entry keeps (the height its lanes took when the chart last
    // laid it out); the band hears of it only when bars came or went in the scan.
    rows.a_record.height = 60;
    knob.begin_change_scan();
    EXPECT_EQ(knob.row_refilled(rows.a, 5, 700), 600);
    ASSERT_NE(knob.place_row_shape(*column->container, *chart_of(column), 1, 1), nullptr);
    knob.begin_change_scan();
    knob.sub_rows_changed(rows.a, 1); // its bar goes, to be made anew
    EXPECT_EQ(knob.row_refilled(rows.a, 5, 700), 600);
    EXPECT_EQ(knob.row_refilled(rows.hidden, 6, 1300), 0);

    ASSERT_EQ(Recording_band::alive, 1) << "one band";
    Scan_chart* chart = chart_of(column);
    auto* band = dynamic_cast<Recording_band*>(knob.row_band_in(*chart));
    ASSERT_NE(band, nullptr) << "in the column drawing's chart";
    EXPECT_EQ(knob.row_band_in(*chart_of(footer)), nullptr);
    EXPECT_TRUE(chart->HoldsShape(band));
    EXPECT_EQ(band->GetShapeManager(), chart);
    EXPECT_EQ(band->GetDrawLayerId(), CShapeManager::BottomLayerId);
    EXPECT_EQ(band->GetTemplateKey(), 0x196F0000u);
    EXPECT_FALSE(band->GetShapeFlags() & shape_flags::unbound);
    const std::vector<std::string> want = {
        "10607 f1 c" + std::to_string(RGB(10, 20, 30)) + " w2 s" + std::to_string(PS_DASH) + " h0",
        "10600 y100 h450 -1",
        "10601 y900 h600 -1",
        "10605 y200 h450 -1 @0",
        "10604 3 -450",
        "10608 2 450",
        "10606 4 1",
        "10602 0 0",
        "10603 0 0",
        "10610 y700 h600 -1 @5",
    };
    EXPECT_EQ(band->said(), want);
}

// A row whose bar is made as it shows has the bar laid from the row's y, in the middle half of the row's
// one lane, and the chart keeps that place; a row whose bar stands already keeps where it is, and a
// refill in which bars came or went lays the row again. A chart without lanes is told nothing.
TEST_F(Knob_containers, ARowsNewBarIsLaidFromItsYAndItsChartKeepsThePlace) {
    const Shown_and_hidden_rows rows;
    Lane_chart* chart = make_lane_drawing();
    ASSERT_NE(chart, nullptr);
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Gantt"), vq_string());
    knob.set_graphics_cells(&cells);

    EXPECT_EQ(knob.row_added_at_bottom(rows.a, 900, 600), 600);
    auto* bar = static_cast<Shift_bar*>(knob.place_row_shape(*lanes->container, *chart, 1, 1));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->places, (std::vector<std::pair<long, long>>{{900 + 150, 300}}));
    EXPECT_EQ(chart->kept, std::vector<std::string>{"row 1 y900 h600 bar 1"});

    // Shown again at the top with its bar standing: nothing laid, nothing to keep.
    EXPECT_EQ(knob.row_added_on_top(rows.a, 100, 450), 450);
    EXPECT_EQ(knob.row_added_at_bottom(rows.hidden, 1500, 450), 0);
    EXPECT_EQ(bar->places.size(), 1u);
    EXPECT_EQ(chart->kept.size(), 1u);

    // A refill that changed nothing leaves the bar; one whose bars went lays the new bar from y.
    knob.begin_change_scan();
    EXPECT_EQ(knob.row_refilled(rows.a, 5, 700), 450);
    EXPECT_EQ(chart->kept.size(), 1u);
    knob.begin_change_scan();
    knob.sub_rows_changed(rows.a, 1);
    EXPECT_EQ(knob.row_refilled(rows.a, 5, 2000), 450);
    auto* made = static_cast<Shift_bar*>(knob.place_row_shape(*lanes->container, *chart, 1, 1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->places, (std::vector<std::pair<long, long>>{{2000 + 112, 226}}));
    EXPECT_EQ(chart->kept.back(), "row 1 y2000 h450 bar 1");

    // A marker's row has it at mid height, no thicker than a line; a row of a kind the row lists
    // take no shape of has its shape left to the chart.
    Tree_data_item marker_record, other_record;
    marker_record.item = 3;
    marker_record.row_kind = gantt_entry::row_kind_marker;
    other_record.item = 4;
    other_record.row_kind = 5;
    tIndex_position marker(false), other(false);
    marker.set_entry(&marker_record);
    other.set_entry(&other_record);
    EXPECT_EQ(knob.row_added_at_bottom(marker, 3000, 600), 600);
    const auto* mark = static_cast<Shift_bar*>(knob.place_row_shape(*lanes->container, *chart, 3, 3));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->places, (std::vector<std::pair<long, long>>{{3000 + 300, 0}}));
    EXPECT_EQ(chart->kept.back(), "row 3 y3000 h600 bar 3");
    const std::size_t kept = chart->kept.size();
    EXPECT_EQ(knob.row_added_at_bottom(other, 3600, 600), 600);
    const auto* unlaid = static_cast<Shift_bar*>(knob.place_row_shape(*lanes->container, *chart, 4, 4));
    ASSERT_NE(unlaid, nullptr);
    EXPECT_TRUE(unlaid->places.empty());
    EXPECT_EQ(chart->kept.size(), kept);
}

// Where the chart's settings give the bars' sizes, a row's new bar is laid by them: a bar, a baseline
// below the bars' line, a row grown to hold them; a row lower than the sizes' line keeps its height
// where the sizes fit.
TEST_F(Knob_containers, ARowsNewBarTakesTheBarSizesOfItsChartsSettings) {
    Lane_chart* chart = make_lane_drawing();
    ASSERT_NE(chart, nullptr);
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Gantt"), vq_string());
    knob.set_graphics_cells(&cells);
    Gantt_bar_layout sizes;
    sizes.bars = Gantt_bar_triple{100, 250, 50};
    sizes.baselines = Gantt_bar_triple{20, 60, 20};
    sizes.groups = Gantt_bar_triple{0, 0, 0};
    chart->sizes = sizes;
    const struct {
        const char* what;
        std::uint8_t kind;
        Gantt_bar_triple bars;
        std::int32_t proposed;
        std::pair<long, long> place; // from the row's y
        std::int32_t height;
    } cases[] = {
        {"a bar in a higher row", gantt_entry::row_kind_task, {100, 250, 50}, 600, {100, 250}, 600},
        {"a bar thicker than its row", gantt_entry::row_kind_task, {200, 500, 100}, 600, {200, 500}, 800},
        {"a baseline by the baselines' sizes",
         gantt_entry::row_kind_baseline,
         {100, 250, 50},
         600,
         {20, 60},
         600},
        {"sizes summing to less than the least row",
         gantt_entry::row_kind_task,
         {10, 20, 10},
         0,
         {10, 20},
         450},
    };
    std::uint32_t item = 1;
    for (const auto& c : cases) {
        chart->sizes->bars = c.bars;
        Tree_data_item record;
        record.item = item;
        record.row_kind = c.kind;
        tIndex_position at(false);
        at.set_entry(&record);
        const std::int32_t y = 1000 * static_cast<std::int32_t>(item);
        EXPECT_EQ(knob.row_added_at_bottom(at, y, c.proposed), c.height) << c.what;
        auto* bar = static_cast<Shift_bar*>(knob.place_row_shape(*lanes->container, *chart, item, item));
        ASSERT_NE(bar, nullptr) << c.what;
        EXPECT_EQ(bar->places, (std::vector<std::pair<long, long>>{{y + c.place.first, c.place.second}}))
            << c.what;
        EXPECT_EQ(chart->kept.back(), "row " + std::to_string(item) + " y" + std::to_string(y) + " h" +
                                          std::to_string(c.height) + " bar " + std::to_string(item))
            << c.what;
        ++item;
    }
}

// The band outlives a chart that goes or clears its shapes (it is placed again, as it was) but not
// the drawings it was made for: a new list of drawings, or the knob going, deletes it.
TEST_F(Knob_containers, TheRowBandIsPlacedAgainAfterItsChartWentAndGoesWithItsDrawings) {
    const Band_maker maker;
    make_drawings();
    {
        Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("Gantt"), vq_string());
        knob.set_graphics_cells(&cells);
        CShape* band = knob.row_band();
        ASSERT_NE(band, nullptr);
        Scan_chart* chart = chart_of(column);
        const int shapes = chart->GetShapeCount();

        // The drawings' charts are about to go: the band leaves the one it is in, kept.
        cells.set_row_keeper(&knob);
        cells.set_row_keeper(nullptr);
        EXPECT_FALSE(chart->HoldsShape(band));
        EXPECT_EQ(knob.row_band_in(*chart), nullptr);
        EXPECT_EQ(Recording_band::alive, 1);
        EXPECT_EQ(knob.row_band(), band) << "placed again, not made anew";
        EXPECT_TRUE(chart->HoldsShape(band));
        EXPECT_EQ(chart->GetShapeCount(), shapes);
        EXPECT_EQ(static_cast<Recording_band*>(band)->said().size(), 1u) << "told the line once";
        // A chart made anew clears its shapes: the band is taken back first, and placed again.
        knob.shapes_clearing(*chart);
        chart->RemoveAllShapes();
        EXPECT_EQ(Recording_band::alive, 1);
        EXPECT_EQ(knob.row_band(), band);
        EXPECT_TRUE(chart->HoldsShape(band));

        // Another list of drawings: the band goes with the old one.
        Sheet_graphics_cells footer_only;
        ASSERT_NE(footer_only.find_or_create_footer(10, nullptr, chart_name, "", 300, *column, 0, 10000),
                  nullptr);
        knob.set_graphics_cells(&footer_only);
        EXPECT_EQ(Recording_band::alive, 0);
        EXPECT_EQ(chart->GetShapeCount(), shapes - 1);
        Scan_chart* other = chart_of(&footer_only.at(0));
        ASSERT_NE(knob.row_band(), nullptr);
        EXPECT_EQ(knob.row_band_in(*other), knob.row_band());
        knob.set_graphics_cells(nullptr);
        EXPECT_EQ(Recording_band::alive, 0);
        EXPECT_EQ(other->GetShapeCount(), 0);

        knob.set_graphics_cells(&cells);
        ASSERT_NE(knob.row_band(), nullptr);
    }
    EXPECT_EQ(Recording_band::alive, 0) << "the knob going deletes it";
    EXPECT_EQ(chart_of(column)->GetShapeCount(), 0);
}

} // namespace knob_containers_test
