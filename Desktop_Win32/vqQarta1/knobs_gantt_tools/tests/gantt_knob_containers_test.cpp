// The Gantt knob and the drawings of its sheet: it works on the sheet's first column drawing (else its
// first drawing), tells that drawing's chart when a change scan ends and when the rows were refreshed,
// and moves the bars of a refreshed row and of the rows below it while the drawing is held.
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "presented_sheet_fixture.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/gantt_codes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace knob_containers_test {

// A bar that notes the shifts it is told and whether its drawing was held then.
class Shift_bar : public CShape {
public:
    Shift_bar(CShapeManager* m, std::uint32_t item) : CShape(m), item(item) {}
    bool OnEvent(long code, long a, long) override {
        if (code == gantt_event::shift_across_rows)
            shifts.push_back({a, held && held->is_refresh_locked()});
        return true;
    }
    struct Shift {
        long delta;
        bool held;
    };
    std::uint32_t item;
    const CGraphItemArea* held = nullptr;
    std::vector<Shift> shifts;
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

constexpr const char* chart_name = "KnobContainersTestChart";

CShapeManager* make_chart(CGraphicsManager* graphics) {
    return new Scan_chart(graphics);
}

class Knob_containers : public Presented_sheet_fixture {
protected:
    void SetUp() override {
        Presented_sheet_fixture::SetUp();
        RegisterDOManagerCreator(&make_chart, chart_name);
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

    Sheet_graphics_cells cells;
    Graphics_cell_record* column = nullptr;
    Graphics_cell_record* footer = nullptr;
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
    Auto_data_collector& c = new_collector();
    auto code =
        build_auto_collector_instructions(activity, source_kind_unowned_collection, Source_descriptor());
    code->group_levels().push_back({"self.Duration mod 2", Collector_sort_direction::ascending, ""});
    c.set_auto_code(*code);
    c.set_auto_expand_level(3);
    c.set_source_collection(activity->GetQAllItemCollection());
    present();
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

    struct Band : CShape {
        using CShape::CShape;
        bool OnEvent(long code, long a, long b) override {
            // The event carries the record's address.
            const auto* record =
                reinterpret_cast<const Gantt_row_band_record*>(b); // NOLINT(performance-no-int-to-ptr)
            if (code == gantt_event::row_inserted)
                ys.push_back(record->y);
            (void)a;
            return true;
        }
        std::vector<std::int32_t> ys;
    };
    struct Band_chart : CShapeManager, Gantt_row_chart {
        std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
            return item ? std::make_unique<Shift_bar>(this, item) : nullptr;
        }
        void show_selected(std::uint32_t) override {}
        CShape* chart_row_band() const noexcept override { return band; }
        CShape* band = nullptr;
    } chart;
    Band band(&chart);
    chart.band = &band;
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    Graphics_container container;
    ASSERT_NE(knob.place_row_shape(container, chart, entry(2)->item, entry(2)->item), nullptr);

    tIndex_data_window* window = presenter->window();
    knob.row_inserted(position(2), 2, window, 100, 450);
    second->flags |= Tree_data_item::flag_hidden;
    knob.row_inserted(position(2), 2, window, 100, 450);
    knob.row_inserted(position(2), 0, window, 100, 450);
    EXPECT_EQ(band.ys, (std::vector<std::int32_t>{100 + 600 + 900, 100 + 600, 100}));
    second->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_hidden);
}

} // namespace knob_containers_test
