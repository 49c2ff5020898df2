// The histogram frame over the default repository's presentations: the presentation's setting
// "Histogram kind" chooses the engine, the cost presentation defines the series, and a frame computes
// again only when what it shows changed.
#include "histograms/Histogram_frame.h"
#include "histograms/Histogram_tool_ext.h"
#include "histograms/Histogram_xy_cell.h"
#include "histograms/tests/series_values.h"

#include "figura/CGraphicsManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "mfc/afx_gdi.h"

#include "presentation/Presentation_resolver.h"

#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include "qvm_os/thread_heap.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_build.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_parser.h"

#include "vqkernel/tests/default_repository_fixture.h"

#include "vqcore/update_request.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

using namespace histograms;

namespace {

// A plain window class for the parents of cells, registered once per name.
void register_parent_class(const char* name) {
    static std::set<std::string> registered;
    if (!registered.insert(name).second)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

class Holder : public Histogram_holder {
public:
    Histogram_rect get_rect() const override { return {0, 0, 800, 300}; }
    Histogram_rect get_area_rect() const override { return {100, 0, 700, 300}; }
    void redraw() override { ++redraws; }
    int redraws = 0;
};

class HistogramFrame : public Default_repository_fixture {
protected:
    void SetUp() override {
        Default_repository_fixture::SetUp();
        if (HasFatalFailure())
            return;
        // The repository's script modules, as a project's opening builds them: the cost expressions
        // call them.
        kernel::script::Script_machine& machine = kernel::script::Script_machine::current();
        ASSERT_TRUE(kernel::script::build_modules(machine.ns(), kernel::script::project_modules()).ok());
        // Their start-up code runs once, before the first expression; here it misses the desktop
        // the program has.
        try {
            (void)machine.run(
                *kernel::script::compile_cached(machine.ns(), "1", kernel::script::Parse_mode::expression),
                kernel::script::Value());
        } catch (...) {
        }
        project = new_project();
        ASSERT_NE(project, nullptr);
        qItem* crew = project->get_collection("Resources")->CreateNewElement(thread);
        crew->SetProperty(thread, "Name", variant(vq_string("Squadra movimento terra")));
        crew->SetProperty(thread, "Capacity", variant(vq_number(1.0)));
        crew->SetProperty(thread, "CostPerHour", variant(vq_number(10.0)));
        for (int i = 0; i < 2; ++i) {
            qItem* a = project->get_collection("Activities")->CreateNewElement(thread);
            a->SetProperty(thread, "Start", variant(vq_date(2027, 1, 4) + i * 7 * 1440));
            a->SetProperty(thread, "End", variant(vq_date(2027, 1, 4) + (i * 7 + 4) * 1440));
            qItem* x = a->get_collection("Assignments")->CreateNewElement(thread);
            x->SetProperty(thread, "Resource", variant(crew));
            x->SetProperty(thread, "Units", variant(vq_number(1.0)));
        }
    }
    // Three places of the project's site, 100 m apart from chainage 0.
    std::array<qItem*, 3> three_places() {
        qCollection* locations = project->get_collection("Locations");
        std::array<qItem*, 3> at{};
        for (int i = 0; i < 3; ++i) {
            at[i] = locations->CreateNewElement(thread);
            at[i]->SetProperty(thread, "Chainage", variant(vq_number(100.0 * i)));
        }
        return at;
    }
    // Three places (three_places); the first activity runs over the site from 0 to 200, the second
    // stays at 200.
    void spread_first_activity_over_the_site() {
        const std::array<qItem*, 3> at = three_places();
        qCollection* activities = project->get_collection("Activities");
        activities->GetAt(0)->SetProperty(thread, "StartLocation", variant(at[0]));
        activities->GetAt(0)->SetProperty(thread, "EndLocation", variant(at[2]));
        activities->GetAt(1)->SetProperty(thread, "StartLocation", variant(at[2]));
        activities->GetAt(1)->SetProperty(thread, "EndLocation", variant(at[2]));
    }
    Holder holder;
};

} // namespace

// A histogram is a view that shows a presentation: it answers the presentation query once it shows
// one, and any update request takes the presentation again, recomputes and repaints (answering 0).
TEST_F(HistogramFrame, ItAnswersThePresentationQueryAndAnyUpdateRefreshesIt) {
    Histogram_frame frame(&holder);
    Presentation_info_record record;
    EXPECT_EQ(frame.get_presentation_info(&record), 0) << "before it shows a presentation";
    EXPECT_EQ(record.contract, nullptr);
    frame.set_presentation("Resource load", project);
    ASSERT_EQ(frame.get_presentation_info(&record), 1);
    EXPECT_EQ(record.contract, frame.contract());
    EXPECT_NE(record.header, nullptr);

    for (const std::uint32_t code : {0x1001u, 0x101Fu}) {
        const int before = holder.redraws;
        Presentation_contract* shown = frame.contract();
        Update_content_commands commands(&frame);
        commands.add_command(code);
        EXPECT_EQ(frame.update_content(0, &commands), 0) << code;
        EXPECT_EQ(holder.redraws, before + 1) << code;
        EXPECT_NE(frame.contract(), shown) << "a new contract for the presentation: " << code;
        EXPECT_EQ(frame.kind(), Histogram_frame::loads_by_time) << code;
    }
}

// The kind is none until a presentation names one by its setting "Histogram kind"; a presentation
// without that setting leaves the kind as it was.
TEST_F(HistogramFrame, TheKindIsNoneUntilAPresentationNamesOne) {
    Histogram_frame frame(&holder);
    EXPECT_EQ(frame.kind(), Histogram_frame::no_kind);
    EXPECT_EQ(frame.change_flags(), 3u);
    frame.set_presentation("Activities", project);
    frame.compute(holder.get_rect());
    EXPECT_EQ(frame.kind(), Histogram_frame::no_kind) << "a sheet's presentation names no kind";
    EXPECT_EQ(frame.change_flags() & Histogram_frame::kind_changed, 0u);
    EXPECT_TRUE(frame.resource_engine().record.rows.get_count() == 0);
    EXPECT_TRUE(frame.cost_engine().record.series.get_count() == 0);

    frame.set_presentation("Costs", project);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::costs_by_time);
    const int series = frame.cost_engine().record.series.get_count();
    ASSERT_GT(series, 0u);
    frame.set_presentation("Activities", project);
    frame.compute(holder.get_rect());
    EXPECT_EQ(frame.kind(), Histogram_frame::costs_by_time) << "the kind stays as it was";
}

TEST_F(HistogramFrame, TheCostPresentationDefinesTheSeriesAndTheKindSettingSwitchesTheEngine) {
    Histogram_frame frame(&holder);
    frame.set_presentation("Costs", project);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::costs_by_time) << "the setting names the kind";
    const Cost_histogram_data& costs = frame.cost_engine().record;
    // The presentation's four series, then the add-group and the subtract-group totals.
    ASSERT_EQ(costs.series.get_count(), 6);
    EXPECT_EQ(costs.series[4].flags & group_total, group_total);
    EXPECT_EQ(costs.series[5].flags & group_total, group_total);
    EXPECT_EQ(costs.series[0].label, "Planned");
    EXPECT_EQ(costs.series[0].color, 0xC08040u);
    EXPECT_EQ(costs.series[2].value_kind, 2);
    EXPECT_TRUE(costs.series[2].flags & summary_value);
    EXPECT_TRUE(costs.series[1].flags & stops_at_last);
    EXPECT_EQ(costs.currency_symbol, "EUR");
    // Two weeks of five eight-hour days at 10 an hour: the running sum ends at the whole cost.
    ASSERT_EQ(costs.series[2].values.get_count(), 2);
    EXPECT_DOUBLE_EQ(costs.series[0].value(0), 400);
    EXPECT_DOUBLE_EQ(costs.series[0].value(0), costs.series[0].value(1));
    EXPECT_DOUBLE_EQ(costs.series[2].value(1), costs.series[0].value(0) + costs.series[0].value(1));
    EXPECT_EQ(frame.change_flags(), 0u);
    // Its text: the captions, then a line a week from its Monday, values with at most two decimals.
    const std::string text = frame.text();
    EXPECT_EQ(text.rfind("Date\tPlanned\tEarned\tPlanned, cumulated\tAttività critiche\t\n04/01/2027\t", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\n11/01/2027\t"), std::string::npos) << text;

    // Time turned downwards by the setting: the intervals run down the plot.
    Presentation_resolver(frame.contract())
        .get_general_settings()
        ->add_expression_def_long(1, 0, Histogram_frame::orientation_setting);
    frame.refresh(false);
    ASSERT_EQ(costs.geometry.orientation, 1);
    const Histogram_rect& plot = costs.geometry.plot;
    std::int32_t down = costs.first_interval_offset;
    for (const std::int32_t length : costs.interval_lengths)
        down += length;
    // The legends above and below the plot take the widths of its settings out of it.
    const Histogram_rect& inner = costs.geometry.inner_plot;
    EXPECT_GT(inner.top, plot.top);
    EXPECT_EQ(costs.first_interval_offset, inner.top - plot.top);
    EXPECT_EQ(down, inner.bottom - plot.top) << "the weeks fill the inner plot from its top to its bottom";
    EXPECT_LT(plot.width(), holder.get_rect().width()) << "the summary strip stands at the right";
    // Time upwards and leftwards as the setting gives them; an unknown orientation is time to the right.
    for (const auto& [given, taken] : {std::pair{2, 2}, std::pair{4, 4}, std::pair{3, 0}}) {
        Presentation_resolver(frame.contract())
            .get_general_settings()
            ->add_expression_def_long(given, 0, Histogram_frame::orientation_setting);
        frame.refresh(false);
        EXPECT_EQ(costs.geometry.orientation, taken) << given;
    }

    // The setting turned to resource loads: the next computation uses the resource engine and leaves
    // the cost record as it was.
    Presentation_resolver resolver(frame.contract());
    resolver.get_general_settings()->add_expression_def_long(Histogram_frame::loads_by_time, 0,
                                                             Histogram_frame::kind_setting);
    frame.compute(holder.get_rect());
    EXPECT_EQ(frame.kind(), Histogram_frame::loads_by_time);
    ASSERT_EQ(frame.resource_engine().record.rows.get_count(), 4) << "a row per accumulated set";
    EXPECT_EQ(frame.cost_engine().record.series.get_count(), 6);
    // A kind outside 1, 2, 4 and 8 shows nothing.
    resolver.get_general_settings()->add_expression_def_long(3, 0, Histogram_frame::kind_setting);
    frame.compute(holder.get_rect());
    EXPECT_EQ(frame.kind(), Histogram_frame::no_kind);
}

TEST_F(HistogramFrame, AFrameWithoutHolderComputesTheValuesForAnExport) {
    Histogram_frame frame(nullptr);
    frame.set_presentation("Resource load", project);
    frame.compute({});
    ASSERT_EQ(frame.kind(), Histogram_frame::loads_by_time);
    const std::string text = frame.text();
    // A column per resource the presentation names. Monday 4 January: the crew's first activity;
    // Saturday 9 January: no work.
    EXPECT_EQ(
        text.rfind("Date\tSquadra movimento terra\tRullo\tVibrofinitrice\t\n04/01/2027\t1\t0\t0\t\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\n09/01/2027\t0\t0\t0\t\n"), std::string::npos) << text;

    // The first activity runs on to Sunday: the crew's load is held on working days only, so the
    // weekend stays empty, until the crew gets a calendar of its own that works every day.
    project->get_collection("Activities")
        ->GetAt(0)
        ->SetProperty(thread, "End", variant(vq_date(2027, 1, 10)));
    frame.compute({});
    EXPECT_NE(frame.text().find("\n09/01/2027\t0\t0\t0\t\n"), std::string::npos) << frame.text();
    qItem* every_day = project->get_collection("Calendars")->CreateNewElement(thread);
    every_day->SetProperty(thread, "WorkdayStart", variant(0L));
    every_day->SetProperty(thread, "WorkdayEnd", variant(1440L));
    every_day->SetProperty(thread, "WorkingDays", variant(127L));
    project->get_collection("Resources")->GetAt(0)->SetProperty(thread, "Calendar", variant(every_day));
    frame.compute({});
    const std::string again = frame.text();
    EXPECT_NE(again.find("\n09/01/2027\t1\t0\t0\t\n"), std::string::npos) << again;
}

TEST_F(HistogramFrame, ComputesAgainOnlyWhenTheDataOrTheRectangleChanged) {
    Histogram_frame frame(&holder);
    frame.set_presentation("Resource load", project);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::loads_by_time);
    ASSERT_EQ(frame.resource_engine().record.rows.get_count(), 3)
        << "a row per resource the presentation names";
    const auto crew_bars = [&]() -> dynamic_array<Resource_histogram_bar>& {
        return const_cast<Resource_histogram_data&>(frame.resource_engine().record).rows[0].bars;
    };
    const int bars = crew_bars().get_count();
    ASSERT_GT(bars, 0);
    // The kept record stands while nothing changed: emptied by hand, it stays empty.
    crew_bars().remove_all();
    frame.compute(holder.get_rect());
    EXPECT_EQ(crew_bars().get_count(), 0) << "computed again without a change";
    // A changed item makes it stale.
    project->get_collection("Resources")->CreateNewElement(thread);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.resource_engine().record.rows.get_count(), 3);
    EXPECT_EQ(crew_bars().get_count(), bars);
    // So does another rectangle, and a refresh, which redraws the holder.
    crew_bars().remove_all();
    frame.compute({0, 0, 600, 300});
    EXPECT_EQ(crew_bars().get_count(), bars);
    crew_bars().remove_all();
    frame.refresh(true);
    EXPECT_EQ(crew_bars().get_count(), bars);
    EXPECT_EQ(holder.redraws, 1);
}

// A load histogram on a chart puts each bar where the chart's calculation object puts its dates: their
// x on a chart whose time runs across, their y where the presentation turns the histogram's time down
// (a chart whose time runs down).
TEST_F(HistogramFrame, TheLoadBarsStandWhereTheChartPutsTheirDates) {
    struct Case {
        long horizontal, vertical;
        std::int32_t orientation;
    };
    for (const Case c : {Case{CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location, 0},
                         Case{CTimeLocShapeManager::axis_location, CTimeLocShapeManager::axis_time, 1}}) {
        CTimeLocShapeManager chart;
        chart.SetAxeModes(c.horizontal, c.vertical);
        chart.SetDateRange(vq_date(2027, 1, 1), vq_date(2027, 2, 1));
        chart.SetDensities(1.0, 1.0, 7.0 * 1440 / 4445, 1.0);
        CMultiLayerCalcObject calc(0, &chart);
        Histogram_frame frame(&holder);
        frame.set_calc_object(&calc);
        frame.set_presentation("Resource load", project);
        if (c.orientation != 0)
            Presentation_resolver(frame.contract())
                .get_general_settings()
                ->add_expression_def_long(c.orientation, 0, Histogram_frame::orientation_setting);
        frame.compute(holder.get_rect());
        const Resource_histogram_data& data = frame.resource_engine().record;
        ASSERT_EQ(data.geometry.orientation, c.orientation);
        ASSERT_EQ(data.rows.get_count(), 3);
        ASSERT_GT(data.rows[0].bars.get_count(), 0);
        for (const Resource_histogram_bar& bar : data.rows[0].bars) {
            const POINT start = chart.TimeLoc2Draw(bar.start_date, 0.0),
                        end = chart.TimeLoc2Draw(bar.end_date, 0.0);
            EXPECT_EQ(bar.start_position, c.orientation == 0 ? start.x : start.y) << c.orientation;
            EXPECT_EQ(bar.end_position, c.orientation == 0 ? end.x : end.y) << c.orientation;
        }
        // Monday 4 January stands three days into the chart: 72 units of a 168-unit week.
        EXPECT_EQ(std::abs(data.rows[0].bars[0].start_position), 72) << c.orientation;
    }
}

// A cost histogram on a chart measures its weeks where the chart's calculation object puts their
// boundaries; a new rectangle alone measures again and keeps the values, a change of the items sums
// them anew and places the boundaries again.
TEST_F(HistogramFrame, TheCostIntervalsAreTheChartsWeeksAndANewRectangleKeepsTheValues) {
    CTimeLocShapeManager chart;
    chart.SetAxeModes(CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location);
    // The chart starts three days before the first week.
    chart.SetDateRange(vq_date(2027, 1, 1), vq_date(2027, 2, 1));
    // A week is 4445 hundredths of a millimetre: 168 logical units at 96 per inch.
    chart.SetDensities(1.0, 1.0, 7.0 * 1440 / 4445, 1.0);
    CMultiLayerCalcObject calc(calc_layer::time_location, &chart);
    Histogram_frame frame(&holder);
    frame.set_calc_object(&calc);
    frame.set_presentation("Costs", project);
    frame.compute(holder.get_rect());
    const Cost_histogram_data& costs = frame.cost_engine().record;
    ASSERT_EQ(costs.interval_count(), 2);
    EXPECT_EQ(calc.GetPointCount(), 3) << "one more boundary than weeks";
    EXPECT_EQ(histograms::testing::elements(costs.interval_lengths), (std::vector<std::int32_t>{168, 168}));
    // The first boundary where the chart puts it (Monday 4 January, three days in), not counted from
    // the plot's start.
    ASSERT_FALSE(frame.cost_boundaries().empty());
    EXPECT_EQ(frame.cost_boundaries().front(), vq_date(2027, 1, 4));
    EXPECT_EQ(costs.first_interval_offset, chart.TimeLoc2Draw(vq_date(2027, 1, 4), 0.0).x);
    EXPECT_EQ(costs.first_interval_offset, 72);

    // Another rectangle: the values stay as they were (marked here), only the measures are new.
    auto& kept = const_cast<Cost_histogram_data&>(costs);
    kept.series[0].values[0] = variant(12345);
    chart.SetDensities(1.0, 1.0, 14.0 * 1440 / 4445, 1.0);
    frame.compute({0, 0, 700, 300});
    EXPECT_EQ(costs.series[0].value(0), 12345.0);
    EXPECT_EQ(histograms::testing::elements(costs.interval_lengths), (std::vector<std::int32_t>{84, 84}))
        << "the chart zoomed out";
    // A changed item sums the values anew.
    project->get_collection("Resources")->CreateNewElement(thread);
    frame.compute({0, 0, 700, 300});
    EXPECT_NE(costs.series[0].value(0), 12345.0);
    EXPECT_EQ(calc.GetPointCount(), 3);
}

TEST_F(HistogramFrame, LoadsAndCostsAlongTheSiteSpreadEachActivityOverTheLocationsItCovers) {
    // Three places; the first activity runs 0 to 200, the second stays at 200.
    spread_first_activity_over_the_site();

    Histogram_frame frame(&holder);
    frame.set_presentation("Resource load", project);
    {
        Presentation_resolver loads(frame.contract());
        loads.get_general_settings()->add_expression_def_long(Histogram_frame::loads_by_location, 0,
                                                              Histogram_frame::kind_setting);
        loads.get_general_settings()->add_expression_def_long(100, 0, 42); // the period along the site
    }
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::loads_by_location);
    EXPECT_EQ(frame.location_periods().start, 0);
    EXPECT_EQ(frame.location_periods().count, 2);
    // The first period carries the first activity, the second both.
    ASSERT_EQ(frame.resource_engine().record.rows.get_count(), 3);
    const dynamic_array<Resource_histogram_bar>& bars = frame.resource_engine().record.rows[0].bars;
    ASSERT_EQ(bars.get_count(), 2);
    EXPECT_EQ(bars[0].value, 1);
    EXPECT_EQ(bars[1].value, 2);
    EXPECT_EQ(bars[0].start_position, holder.get_area_rect().left);
    EXPECT_EQ(bars[1].end_position, frame.resource_engine().record.geometry.plot.right);
    EXPECT_EQ(frame.text(),
              "Location\tSquadra movimento terra\tRullo\tVibrofinitrice\t\n0\t1\t0\t0\t\n100\t2\t0\t0\t\n");

    // Costs: each activity costs what the presentation's expression gives it (1 unit at 10 an hour,
    // eight hours a day for its five days); the first is split half and half, the second is all in
    // the period that holds its place.
    const double week = 1 * 10 * 8 * 5;
    Histogram_frame costs(&holder);
    costs.set_presentation("Costs", project);
    Presentation_resolver resolver(costs.contract());
    resolver.get_general_settings()->add_expression_def_long(Histogram_frame::costs_by_location, 0,
                                                             Histogram_frame::kind_setting);
    resolver.get_general_settings()->add_expression_def_long(100, 0, 42);
    costs.compute(holder.get_rect());
    ASSERT_EQ(costs.kind(), Histogram_frame::costs_by_location);
    const dynamic_array<Histogram_series>& series = costs.cost_engine().record.series;
    ASSERT_EQ(series.get_count(), 6);
    ASSERT_EQ(series[0].values.get_count(), 2);
    EXPECT_DOUBLE_EQ(series[0].value(0), week / 2);
    EXPECT_DOUBLE_EQ(series[0].value(1), week * 1.5);
    EXPECT_DOUBLE_EQ(series[1].value(1), 0) << "nothing done yet";
    EXPECT_EQ(series[1].last_interval, 1) << "along the site no date cuts the earned costs";
    EXPECT_DOUBLE_EQ(series[2].value(1), week * 2) << "the running sum";
    EXPECT_EQ(costs.cost_engine().record.interval_lengths.get_count(), 2);
    EXPECT_EQ(
        costs.text().rfind("Location\tPlanned\tEarned\tPlanned, cumulated\tAttività critiche\t\n0\t", 0), 0u)
        << costs.text();
    EXPECT_NE(costs.text().find("\n100\t"), std::string::npos) << costs.text();
}

// A load histogram over a presentation that accumulates loads: a row per accumulated expression set of
// its histogram column, labelled by its value label ("BŁĄD" without one), its loads divided by its
// resource factor and coloured by the bands it lists; a set that lists none shows no bars. The bars
// follow the accumulator's days and the export lists each row's load per day.
TEST_F(HistogramFrame, TheLoadRowsAreTheColumnsAccumulatedExpressionSets) {
    Histogram_frame frame(&holder);
    frame.set_presentation("Costs", project);
    {
        Presentation_resolver r(frame.contract());
        r.get_general_settings()->add_expression_def_long(Histogram_frame::loads_by_time, 0,
                                                          Histogram_frame::kind_setting);
        Column_definition* column = r.get_column_preset()->get_column(1);
        ASSERT_NE(column, nullptr);
        column->add_expression_set(vq_string("0 16777216; 1 255; 2 65280; 1000 16711680"), 0, 45);
        column->add_expression_set_long(50, 0, 48);
        column->remove_expression_def(2, 43);
        column->add_expression_set(vq_string("0 16777216; 1000 255"), 2, 45);
    }
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::loads_by_time);
    const Resource_histogram_data& data = frame.resource_engine().record;
    ASSERT_EQ(data.rows.get_count(), 4);
    EXPECT_EQ(data.rows[0].label, "Planned");
    EXPECT_EQ(data.rows[0].resource_factor, 50);
    EXPECT_EQ(data.rows[1].resource_factor, 1);
    EXPECT_EQ(data.rows[2].label, "BŁĄD");
    EXPECT_EQ(data.rows[2].expression_set, 2);
    EXPECT_EQ(data.rows[1].bars.get_count(), 0) << "a set without bands";
    EXPECT_EQ(data.rows[3].bars.get_count(), 0) << "a set without bands";
    // A load histogram holds each activity's 400 on every one of its days, Monday to Friday both
    // counted: 8 by the factor of 50; nothing between.
    struct Expected {
        vq_date from, to;
        std::int32_t value, level;
        std::uint32_t colour;
    };
    const Expected planned[] = {{vq_date(2027, 1, 4), vq_date(2027, 1, 9), 8, 1000, 16711680},
                                {vq_date(2027, 1, 9), vq_date(2027, 1, 11), 0, 0, transparent_colour},
                                {vq_date(2027, 1, 11), vq_date(2027, 1, 16), 8, 1000, 16711680}};
    const dynamic_array<Resource_histogram_bar>& bars = data.rows[0].bars;
    ASSERT_EQ(bars.get_count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i].start_date, planned[i].from) << i;
        EXPECT_EQ(bars[i].end_date, planned[i].to) << i;
        EXPECT_EQ(bars[i].value, planned[i].value) << i;
        EXPECT_EQ(bars[i].level, planned[i].level) << i;
        EXPECT_EQ(bars[i].colour, planned[i].colour) << i;
        EXPECT_EQ(bars[i].text, std::to_string(planned[i].value)) << i;
    }
    EXPECT_EQ(bars[0].start_position, holder.get_area_rect().left);
    EXPECT_EQ(bars[2].end_position, data.geometry.plot.right);
    ASSERT_EQ(data.rows[2].bars.get_count(), 3);
    EXPECT_EQ(data.rows[2].bars[0].value, 400) << "no factor";
    EXPECT_EQ(data.rows[2].bars[0].colour, 255u);
    const std::string text = frame.text();
    EXPECT_EQ(text.rfind("Date\tPlanned\tEarned\tBŁĄD\tAttività critiche\t\n04/01/2027\t8\t0\t400\t0\t\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\n09/01/2027\t0\t0\t0\t0\t\n10/01/2027\t"), std::string::npos) << text;

    // Along the site (periods of 100 m): the first activity's 400 in both periods from 0 to 200, the
    // second's at 200 in the last; the factor takes no part there, and each period's whole value
    // starts a bar of its own.
    spread_first_activity_over_the_site();
    {
        Presentation_resolver r(frame.contract());
        r.get_general_settings()->add_expression_def_long(Histogram_frame::loads_by_location, 0,
                                                          Histogram_frame::kind_setting);
        r.get_general_settings()->add_expression_def_long(100, 0, 42);
    }
    frame.refresh(false);
    ASSERT_EQ(frame.kind(), Histogram_frame::loads_by_location);
    ASSERT_EQ(data.rows.get_count(), 4);
    const dynamic_array<Resource_histogram_bar>& site = data.rows[0].bars;
    ASSERT_EQ(site.get_count(), 2);
    EXPECT_EQ(site[0].value, 400);
    EXPECT_EQ(site[1].value, 800);
    EXPECT_EQ(site[0].colour, 16711680u);
    EXPECT_EQ(site[0].start_location, 0);
    EXPECT_EQ(site[0].end_location, 100);
    EXPECT_EQ(site[1].end_location, 200) << "the last bar ends with the last period";
    EXPECT_EQ(site[0].start_position, holder.get_area_rect().left);
    EXPECT_EQ(site[1].end_position, data.geometry.plot.right);
    EXPECT_EQ(frame.text().rfind(
                  "Location\tPlanned\tEarned\tBŁĄD\tAttività critiche\t\n0\t400\t0\t400\t0\t\n100\t800\t", 0),
              0u)
        << frame.text();
}

// The tool loads a series per time-phased sum of the focused histogram's presentation, its values
// those of the presentation's last row, and adds them again on every call; it prepares a contract for
// the graphics library's histograms, a failing expression reaching the caller with the collector
// switch put back.
TEST_F(HistogramFrame, TheHistogramToolLoadsTheFocusedHistogramsSeriesAndPreparesContracts) {
    Histogram_tool_ext& tool = histogram_tool();
    tool.series().remove_all();
    tool.load_series();
    EXPECT_TRUE(tool.series().get_count() == 0) << "no histogram has the focus";
    Histogram_frame frame(&holder);
    frame.set_presentation("Costs", project);
    frame.compute(holder.get_rect());
    tool.load_series();
    // The presentation's four expression sets, each accumulated per week.
    ASSERT_EQ(tool.series().get_count(), 4);
    for (const Histogram_series& s : tool.series()) {
        EXPECT_EQ(s.value_kind, 1);
        EXPECT_EQ(s.group, 0);
        ASSERT_EQ(s.values.get_count(), 2);
    }
    EXPECT_DOUBLE_EQ(tool.series()[0].value(0), 400);
    EXPECT_DOUBLE_EQ(tool.series()[1].value(1), 0) << "nothing done";
    tool.load_series();
    EXPECT_EQ(tool.series().get_count(), 8) << "each call appends";
    tool.series().remove_all();

    Presentation_contract contract;
    const bool was = get_tree_data_collector;
    EXPECT_ANY_THROW(tool.prepare_contract(&contract)) << "the model has no GetActivitiesList4Grid";
    EXPECT_EQ(get_tree_data_collector, was);
    EXPECT_STREQ(contract.get_signature_text().c_str(), "Histogram_presentation");
    EXPECT_EQ(contract.get_knob_parameter(), 0) << "no project has the id";
    tool.prepare_contract(nullptr);
}

TEST_F(HistogramFrame, TheHistogramToolIsFoundOnceActiveAndSetsUpThroughTheColumnEditor) {
    CGraphicsManager* gm = Graph_resources::get_instance()->m_pGraphicsManager;
    Histogram_tool_ext& tool = histogram_tool();
    EXPECT_EQ(tool.tool_kind(), 3);
    EXPECT_EQ(tool.m_nValid, 1);
    qvm_service.activate_plugins(0);
    ASSERT_EQ(gm->get_histogram_tool(), &tool);
    EXPECT_EQ(&active_histogram_tool(), &tool);

    // Setup opens the column editor on the contract's presentation; the frame's "Setup" goes the
    // same way and takes the edited presentation anew.
    static Presentation_header* edited = nullptr;
    static Presentation_contract* through = nullptr;
    set_histogram_column_editor(
        [](Presentation_contract* contract, Presentation_header* header, const Source_descriptor*, int) {
            edited = header;
            through = contract;
            return true;
        });
    EXPECT_EQ(tool.setup(nullptr), 0);
    EXPECT_EQ(edited, nullptr);
    Histogram_frame frame(&holder);
    frame.set_presentation("Resource load", project);
    EXPECT_EQ(tool.setup(frame.contract()), 1);
    EXPECT_NE(edited, nullptr);
    EXPECT_EQ(through, frame.contract()) << "the editor reads the histogram's contract";
    edited = nullptr;
    frame.open_column_editor();
    EXPECT_NE(edited, nullptr);
    EXPECT_EQ(holder.redraws, 1);
    set_histogram_column_editor(nullptr);

    // Hatches: pattern 1 to 6 draw in the pattern colour, their gaps in the under-colour or, without
    // one, as they were; any other pattern, or a pattern in no colour, draws nothing. The polygon's
    // hatch stays inside the rectangle it is given (here its left half).
    constexpr COLORREF none = 0xFFFFFFFF, white = 0xFFFFFF;
    const struct {
        int pattern;
        COLORREF colour, under;
        bool draws;
    } cases[] = {{1, 0x0000FF, none, true},      {6, 0x00FF00, 0x1000000, true},
                 {3, 0x0000FF, 0x00FF00, true},  {0, 0x0000FF, 0x00FF00, false},
                 {7, 0x0000FF, none, false},     {2, none, 0x00FF00, false},
                 {2, 0x1000000, 0x00FF00, false}};
    for (const auto& c : cases) {
        const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 20, 20};
        HDC dc = page.dc();
        const RECT all{0, 0, 20, 20};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        tool.draw_pattern_in_rect(dc, nullptr, RECT{0, 0, 10, 20}, c.pattern, c.colour, c.under);
        const POINT square[] = {{10, 0}, {20, 0}, {20, 20}, {10, 20}};
        tool.draw_pattern_in_polygon(dc, nullptr, square, 4, RECT{10, 0, 15, 20}, c.pattern, c.colour,
                                     c.under);
        int patterned = 0, left = 0, ground = 0, outside = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const COLORREF px = GetPixel(dc, x, y);
                patterned += px == c.colour;
                left += x < 10 && px == c.colour;
                ground += px == c.under;
                outside += x > 15 && px != white;
            }
        EXPECT_EQ(patterned > 0, c.draws) << c.pattern;
        EXPECT_EQ(left > 0, c.draws) << c.pattern;
        EXPECT_LT(patterned, 300) << "a hatch leaves gaps";
        EXPECT_EQ(ground > 0, c.draws && c.under == 0x00FF00)
            << "the gaps take the under-colour: " << c.pattern;
        EXPECT_EQ(outside, 0) << "the polygon's hatch went past its rectangle: " << c.pattern;
    }
    tool.deactivate();
    EXPECT_EQ(gm->get_histogram_tool(), nullptr);
}

// A frame is what the thread's scripts ask for the focused presentation once it is made; it lets the
// contract's data set go with it unless told otherwise; without a presentation it computes nothing
// and keeps what it showed; a refresh empties the data set it showed once the new contract shows
// another one.
// A presentation no view prepared yet goes to the repository's tools once: the second operation of
// the type in "vorelTools" ("OnStartingNewPresentation" in the repository's GuiTool) hears of it with
// the bound item, a presentation object over the frame's contract, the context item and the name; the
// mark on the presentation's settings keeps the next frames from asking again. A failing handler
// leaves its message and the histogram computes all the same.
TEST_F(HistogramFrame, ANewPresentationGoesToTheRepositoryToolsOnce) {
    using namespace kernel::script;
    std::vector<std::string> heard;
    bool fail = false;
    Qarta_vm_commander vm;
    Name_space_builder b(vm.machine().ns());
    Script_type* type = b.define_internal_type("HistogramToolsForTest");
    b.ioperation("First", 0, 0x40001ul, [](Script_machine&, Script_item&, Args) { return Value(); });
    b.ioperation("Second", 4, 0x40001ul, [&](Script_machine&, Script_item&, Args a) {
        if (fail)
            throw_basic_exeption(err_type, "the tools failed");
        const auto who = [&](std::size_t at) {
            return kernel::binding::argument_item(a, at) == project ? std::string("project")
                                                                    : std::string("-");
        };
        heard.push_back(who(0) + "/" + (a[1].object() ? "presentation" : "none") + "/" + who(2) + "/" +
                        to_text(a[3]));
        return Value();
    });
    for (const char* arg : {"RootItem", "presentation", "ContextItem", "presentationName"})
        b.arg(arg, "variant", true);
    *vm.machine().global_slot("vorelTools") =
        Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
    std::vector<Presentation_contract*> made_for;
    set_histogram_presentation_maker([&](Presentation_contract* contract, User_assistance_interface* view,
                                         const std::weak_ptr<char>& alive) {
        made_for.push_back(contract);
        EXPECT_NE(view, nullptr);
        EXPECT_FALSE(alive.expired());
        return Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
    });

    std::weak_ptr<char> gone;
    {
        Histogram_frame frame(&holder);
        frame.set_presentation("Costs", project);
        ASSERT_EQ(heard, (std::vector<std::string>{"project/presentation/project/Costs"}));
        ASSERT_EQ(made_for, (std::vector<Presentation_contract*>{frame.contract()}));
        General_spreadsheet_presentation_settings* settings =
            Presentation_resolver(frame.contract()).get_general_settings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->get_expression_long(0, Histogram_frame::initialisation_mark_field), 1);
        Histogram_frame other(&holder);
        other.set_presentation("Costs", project);
        EXPECT_EQ(heard.size(), 1u) << "the presentation was prepared already";

        // Not prepared again until the mark goes; then a failing handler stops nothing.
        settings->remove_expression_def(0, Histogram_frame::initialisation_mark_field);
        fail = true;
        other.set_presentation("Costs", project);
        EXPECT_NE(other.hook_error().find("the tools failed"), std::string::npos) << other.hook_error();
        other.compute(holder.get_rect());
        EXPECT_EQ(other.cost_engine().record.series.get_count(), 6);
        settings->remove_expression_def(0, Histogram_frame::initialisation_mark_field);
    }
    // Without the global nothing is asked.
    *vm.machine().global_slot("vorelTools") = Value();
    fail = false;
    Histogram_frame frame(&holder);
    frame.set_presentation("Costs", project);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(frame.hook_error().empty());
    set_histogram_presentation_maker({});
}

// A presentation whose settings name a root item shows the tree over it: the item becomes the
// contract's source of kind 5. The model's types carry the class bits 0x80000; an id of another
// class, or an item that does not exist, leaves the source as it was.
TEST_F(HistogramFrame, APresentationRootedAtAnItemSumsTheTreeOverIt) {
    General_spreadsheet_presentation_settings* settings = nullptr;
    {
        Histogram_frame probe(&holder);
        probe.set_presentation("Costs", project);
        settings = Presentation_resolver(probe.contract()).get_general_settings();
    }
    ASSERT_NE(settings, nullptr);
    using S = General_spreadsheet_presentation_settings;
    const auto type = static_cast<std::int32_t>(project->get_type_code());
    const auto id = static_cast<std::int32_t>(project->get_id_lo());
    const struct {
        std::int32_t type_id, item_id;
        bool rooted;
    } cases[] = {{type, id, true}, {type | 0x40000, id, false}, {type, id + 100000, false}, {0, id, false}};
    for (const auto& c : cases) {
        settings->set_long(S::setting_root_item_type_id, c.type_id);
        settings->set_long(S::setting_root_item_id, c.item_id);
        Histogram_frame frame(&holder);
        frame.set_presentation("Costs", project);
        Presentation_resolver resolver(frame.contract());
        EXPECT_EQ(frame.contract()->get_source().GetItem() == project, c.rooted) << c.type_id;
        EXPECT_EQ(resolver.get_source_kind() == Histogram_frame::tree_source_kind, c.rooted) << c.type_id;
    }
    settings->remove_expression_def(0, S::setting_root_item_type_id);
    settings->remove_expression_def(0, S::setting_root_item_id);
}

TEST_F(HistogramFrame, ItTakesTheFocusAndLooksAfterItsContractsDataSet) {
    ipointer<Presentation_contract> kept;
    for (const bool release : {true, false}) {
        {
            Histogram_frame frame(&holder);
            EXPECT_EQ(thread_heap()->focused_interface_element, &frame);
            frame.set_presentation("Resource load", project);
            frame.set_release_data_set(release);
            kept = frame.contract();
            ASSERT_NE(Presentation_resolver(kept.get()).get_data_set(), nullptr);
        }
        EXPECT_EQ(kept->peek_cached_data_set() == nullptr, release) << release;
        EXPECT_EQ(thread_heap()->focused_interface_element, nullptr);
    }

    Histogram_frame frame(&holder);
    frame.compute(holder.get_rect());
    EXPECT_TRUE(frame.resource_engine().record.rows.get_count() == 0) << "no presentation, nothing computed";
    frame.set_presentation("Resource load", project);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.resource_engine().record.rows.get_count(), 3);
    frame.set_presentation("Nessuna presentazione", project);
    frame.compute(holder.get_rect());
    EXPECT_EQ(frame.resource_engine().record.rows.get_count(), 0)
        << "a presentation without a column of accumulated loads gives no rows";

    frame.set_presentation("Resource load", project);
    ipointer<iData_set> shown(Presentation_resolver(frame.contract()).get_data_set());
    shown->set_master_set(nullptr);
    shown->set_master_set(nullptr);
    ASSERT_GT(shown->get_inactive_count(), 0u);
    frame.refresh(false);
    EXPECT_NE(frame.contract()->peek_cached_data_set(), shown.get());
    EXPECT_EQ(shown->get_inactive_count(), 0u) << "the rows shown before are gone";
}

// A histogram cell computes its histogram when a grid takes it in and at every click on it; a copy of
// the cell is a new empty cell of its kind.
TEST_F(HistogramFrame, AGridCellComputesWhenTakenInAndAtEachClickAndCopiesEmpty) {
    register_parent_class("HistogramCellFrameTestParent");
    HWND parent = CreateWindowExA(0, "HistogramCellFrameTestParent", "cell", WS_POPUP | WS_VISIBLE, 0, 0, 700,
                                  300, nullptr, nullptr, nullptr, nullptr);
    {
        CVQClassicGrid grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 700, 300}, CWnd::FromHandle(parent), 1));
        grid.SetHeaderRowsNo(0);
        CVQXYItemFactory f;
        f.SetRaster({600}, {250, 40});
        // The grid places the cell by its kind, as a layout's cell of kind 29; the document's cell
        // has no kind and stays empty in the same grid.
        install_histogram_cells();
        const Grid_item_creator make =
            Grid_item_creators::instance().find_for_making(Histogram_xy_cell::resource_load_kind);
        ASSERT_NE(make, nullptr);
        auto owned = std::unique_ptr<CVQGridItem>(make(nullptr, nullptr));
        auto* cell = dynamic_cast<Histogram_xy_cell*>(owned.get());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(make(nullptr, cell), cell) << "a cell of the kind is kept";
        ASSERT_TRUE(f.AddItem(std::move(owned), 0, 0));
        auto unplaced_owned = std::unique_ptr<CVQGridItem>(Histogram_xy_cell::create());
        auto* unplaced = static_cast<Histogram_xy_cell*>(unplaced_owned.get());
        ASSERT_TRUE(f.AddItem(std::move(unplaced_owned), 0, 1));
        CFitServer server;
        server.SetServerItem(project);
        cell->link(&server, 0, 0);
        unplaced->link(&server, 0, 0);
        EXPECT_EQ(cell->frame().contract(), nullptr) << "a new cell shows nothing";
        grid.Init(&f);
        ASSERT_NE(cell->frame().contract(), nullptr) << "taken in, the cell shows its presentation";
        EXPECT_EQ(unplaced->frame().contract(), nullptr) << "a cell placed as no kind shows nothing";
        EXPECT_EQ(unplaced->presentation(), nullptr);
        EXPECT_EQ(cell->frame().kind(), Histogram_frame::loads_by_time);
        ASSERT_EQ(cell->frame().resource_engine().record.rows.get_count(), 3);
        const auto crew_load = [&] {
            const dynamic_array<Resource_histogram_bar>& bars =
                cell->frame().resource_engine().record.rows[0].bars;
            return bars.get_count() > 0 ? bars[0].value : -1;
        };
        ASSERT_EQ(crew_load(), 1);

        // A changed load shows at the next click on the cell, not before.
        qItem* assignment =
            project->get_collection("Activities")->GetAt(0)->get_collection("Assignments")->GetAt(0);
        assignment->SetProperty(thread, "Units", variant(vq_number(2.0)));
        EXPECT_EQ(crew_load(), 1);
        ::SendMessageA(grid.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 120));
        EXPECT_EQ(crew_load(), 2);
        // Moving over it changes nothing.
        assignment->SetProperty(thread, "Units", variant(vq_number(3.0)));
        ::SendMessageA(grid.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(310, 130));
        EXPECT_EQ(crew_load(), 2);

        // A paint shows what was computed; the change of the data reaches the cell as one update
        // request, whose refresh computes the cell again and repaints it.
        HDC screen = ::GetDC(grid.GetSafeHwnd());
        {
            CDC dc;
            dc.Attach(screen);
            cell->Draw(&dc);
            dc.Detach();
        }
        ::ReleaseDC(grid.GetSafeHwnd(), screen);
        EXPECT_EQ(crew_load(), 2) << "a paint computes nothing";
        // Without a chart area the histogram takes the whole cell.
        {
            const RECT item = cell->GetItemRect();
            const Histogram_geometry& g = cell->frame().resource_engine().record.geometry;
            EXPECT_EQ(g.area, (Histogram_rect{item.left, item.top, item.right, item.bottom}));
            EXPECT_EQ(g.plot, g.area);
            EXPECT_GT(g.inner_plot.left, g.plot.left) << "the resources' names have a band of their own";
            EXPECT_EQ(cell->frame().time_axis().from, g.inner_plot.left)
                << "the days run along the inner plot";
            EXPECT_EQ(cell->frame().time_axis().to, g.inner_plot.right);
        }
        EXPECT_EQ(request_histogram_cell_updates(), 1);
        EXPECT_EQ(request_histogram_cell_updates(), 0) << "one request for the changes so far";
        while (std::unique_ptr<Update_content_commands> due =
                   thread_update_requests()->take_due(GetTickCount()))
            if (User_assistance_interface* target = due->target())
                target->update_content(0, due.get());
        EXPECT_EQ(crew_load(), 3) << "the refresh computed the last change";
        EXPECT_EQ(request_histogram_cell_updates(), 0) << "the refresh's own work asks for no other";

        // A cell given another size lays its bars out again at its next paint.
        const RECT before = cell->GetItemRect();
        const int plot_right = cell->frame().resource_engine().record.geometry.plot.right;
        cell->SetRect(
            RECT{before.left, before.top, before.left + (before.right - before.left) / 2, before.bottom});
        ASSERT_LT(cell->GetItemRect().right, before.right);
        screen = ::GetDC(grid.GetSafeHwnd());
        {
            CDC dc;
            dc.Attach(screen);
            cell->Draw(&dc);
            dc.Detach();
        }
        ::ReleaseDC(grid.GetSafeHwnd(), screen);
        EXPECT_LT(cell->frame().resource_engine().record.geometry.plot.right, plot_right);

        std::unique_ptr<CVQGridItem> copy(cell->Clone());
        ASSERT_NE(copy, nullptr);
        auto* empty = dynamic_cast<Histogram_xy_cell*>(copy.get());
        ASSERT_NE(empty, nullptr);
        EXPECT_STREQ(copy->GetClassName(), "Histogram_xy_cell");
        EXPECT_EQ(empty->kind(), 0);
        EXPECT_EQ(empty->presentation(), nullptr) << "a copy shows nothing until it is placed";
        EXPECT_EQ(empty->GetGrid(), nullptr);
        EXPECT_EQ(empty->GetItemRect().right, 0);
        EXPECT_EQ(empty->GetFirstWord(), 1);
        EXPECT_EQ(empty->GetSecondWord(), 2);
        EXPECT_EQ(empty->frame().contract(), nullptr) << "nothing of the histogram is copied";
        EXPECT_EQ(empty->frame().resource_engine().record.rows.get_count(), 0);
        cell->link(nullptr, 0, 0);
        server.SetServerItem(nullptr);
    }
    DestroyWindow(parent);
}

// Each kind of histogram cell, placed by the grid, paints its presentation over the whole cell: the
// histogram's own legends beside its plot, the title or the series' key inside it, the dates along its
// base; the costs upwards with their bars across the cell, the site's costs leftwards from the cell's
// right edge.
TEST_F(HistogramFrame, EachCellKindPaintsItsHistogramOverTheWholeCell) {
    const std::array<qItem*, 3> at = three_places();
    qCollection* activities = project->get_collection("Activities");
    for (int i = 0; i < 2; ++i) {
        activities->GetAt(i)->SetProperty(thread, "StartLocation", variant(at[i]));
        activities->GetAt(i)->SetProperty(thread, "EndLocation", variant(at[i + 1]));
    }
    install_histogram_cells();
    register_parent_class("HistogramCellPictureParent");
    constexpr int width = 600, height = 300;
    // The planned costs' colour and their running sum's in the repository.
    constexpr COLORREF planned = 12615744, cumulated = 2121920;
    struct Case {
        long kind;
        std::int32_t histogram_kind, orientation;
    };
    const Case cases[] = {
        {Histogram_xy_cell::resource_load_kind, Histogram_frame::loads_by_time, 0},
        {Histogram_xy_cell::costs_kind, Histogram_frame::costs_by_time, 0},
        {Histogram_xy_cell::costs_upwards_kind, Histogram_frame::costs_by_time, 2},
        {Histogram_xy_cell::site_costs_leftwards_kind, Histogram_frame::costs_by_location, 4},
    };
    // The kinds are the grid's; a cell the document makes, or a copy, is placed as none and so paints
    // nothing where it stands, not even its ground.
    for (const long kind : {0L, Histogram_xy_cell::resource_load_kind}) {
        std::unique_ptr<CVQGridItem> made(Histogram_xy_cell::create());
        auto* cell = static_cast<Histogram_xy_cell*>(made.get());
        cell->show(kind);
        std::unique_ptr<CVQGridItem> copy(cell->Clone());
        auto* copied = static_cast<Histogram_xy_cell*>(copy.get());
        EXPECT_EQ(copied->kind(), 0);
        CFitServer server;
        server.SetServerItem(project);
        copied->link(&server, 0, 0);
        copied->SetRect(RECT{0, 0, 200, 100});
        const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 200, 100};
        CDC dc;
        dc.Attach(page.dc());
        const RECT all{0, 0, 200, 100};
        dc.FillSolidRect(&all, 0x123456);
        copied->Draw(&dc);
        int untouched = 0;
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 200; x += 7)
                untouched += GetPixel(dc.GetSafeHdc(), x, y) == 0x123456 ? 1 : 0;
        EXPECT_EQ(untouched, 15 * 29) << kind;
        EXPECT_EQ(copied->frame().contract(), nullptr);
        copied->link(nullptr, 0, 0);
        server.SetServerItem(nullptr);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HWND parent = CreateWindowExA(0, "HistogramCellPictureParent", "cell", WS_POPUP | WS_VISIBLE, 0, 0,
                                      width, height, nullptr, nullptr, nullptr, nullptr);
        {
            CVQClassicGrid grid;
            ASSERT_TRUE(
                grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, CWnd::FromHandle(parent), 1));
            grid.SetHeaderRowsNo(0);
            CVQXYItemFactory f;
            f.SetRaster({width}, {height});
            auto owned = std::unique_ptr<CVQGridItem>(
                Grid_item_creators::instance().find_for_making(c.kind)(nullptr, nullptr));
            auto* cell = dynamic_cast<Histogram_xy_cell*>(owned.get());
            ASSERT_NE(cell, nullptr);
            ASSERT_TRUE(f.AddItem(std::move(owned), 0, 0));
            CFitServer server;
            server.SetServerItem(project);
            cell->link(&server, 0, 0);
            grid.Init(&f);
            ASSERT_EQ(cell->frame().kind(), c.histogram_kind);
            const bool costs = cell->frame().is_cost_kind();
            const Histogram_geometry& g = costs ? cell->frame().cost_engine().record.geometry
                                                : cell->frame().resource_engine().record.geometry;
            const RECT item = cell->GetItemRect();

            const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), item.right, item.bottom};
            CDC dc;
            dc.Attach(page.dc());
            cell->Draw(&dc);
            const std::string path =
                ::testing::TempDir() + "histogram_cell_" + std::to_string(c.kind) + ".png";
            ASSERT_TRUE(win32::detail::save_dc_png(dc.GetSafeHdc(), path.c_str()));
            ctltest::Picture picture(path);
            ASSERT_TRUE(picture.ok());
            EXPECT_EQ(g.orientation, c.orientation);
            EXPECT_EQ(g.area, (Histogram_rect{item.left, item.top, item.right, item.bottom}));
            ASSERT_TRUE(cell->frame().has_axis());
            // The running sum of the planned costs rises along time: near its start it stands closer to
            // the base than near its end, whichever way time and the values run.
            const Histogram_rect& inner = g.inner_plot;
            const std::int32_t from = g.time_position(g.far_start_corner(inner));
            const std::int32_t base = g.value_position(g.base_start_corner(inner));
            int bars = 0, first_t = -1, first_height = 0, last_t = -1, last_height = 0;
            for (int x = inner.left; costs && x < inner.right; ++x)
                for (int y = inner.top; y < inner.bottom; ++y) {
                    const COLORREF p = picture.at(x, y);
                    bars += p == planned ? 1 : 0;
                    if (p != cumulated)
                        continue;
                    const Histogram_point at{x, y};
                    const int t = std::abs(g.time_position(at) - from);
                    const int h = std::abs(g.value_position(at) - base);
                    if (first_t < 0 || t < first_t)
                        first_t = t, first_height = h;
                    if (t > last_t)
                        last_t = t, last_height = h;
                }
            if (costs) {
                EXPECT_GT(bars, 0) << "the planned costs' bars show";
                ASSERT_GE(first_t, 0) << "the running sum shows";
                EXPECT_LT(first_t, last_t);
                EXPECT_LT(first_height + 5, last_height) << "the running sum rises from the start of time";
            }
            cell->link(nullptr, 0, 0);
            server.SetServerItem(nullptr);
        }
        DestroyWindow(parent);
    }
}
