// A histogram takes its look from its presentation's settings: for loads the colours, the grid lines'
// pen, the bar width, the font, the legends and their widths, the bars' dates and the filter mark; for
// costs also the labels, formats, axis bounds, grouping and a series per expression set of the
// histogram column. The frame's calendar mode goes the other way, into the presentation.
#include "histograms/Cost_histogram.h"
#include "histograms/Histogram_frame.h"
#include "histograms/Resource_histogram_painter.h"

#include "mfc/afx_gdi.h"

#include "presentation/Presentation_resolver.h"

#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/tests/default_repository_fixture.h"

#include "histograms/tests/paint_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace histograms;
using histograms::test_support::Paint_surface;

namespace {

class Page_holder : public Histogram_holder {
public:
    Histogram_rect get_rect() const override { return {0, 0, 400, 200}; }
    Histogram_rect get_area_rect() const override { return {0, 0, 400, 200}; }
    void redraw() override {}
};

class HistogramSettings : public Default_repository_fixture {
protected:
    void SetUp() override {
        set_up_with_project();
        if (HasFatalFailure())
            return;
        for (const char* name : {"Crew", "Pump"}) {
            qItem* r = project->get_collection("Resources")->CreateNewElement(thread);
            r->SetProperty(thread, "Name", variant(vq_string(name)));
            r->SetProperty(thread, "Capacity", variant(vq_number(2.0)));
        }
        qItem* a = project->get_collection("Activities")->CreateNewElement(thread);
        a->SetProperty(thread, "Start", variant(vq_date(2027, 1, 4)));
        a->SetProperty(thread, "End", variant(vq_date(2027, 1, 8)));
    }
    General_spreadsheet_presentation_settings& settings(Histogram_frame& frame) {
        Presentation_resolver resolver(frame.contract());
        General_spreadsheet_presentation_settings* s = resolver.get_general_settings();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    Page_holder holder;
};

} // namespace

TEST_F(HistogramSettings, TheSettingsFillTheRecordAndAbsentOnesKeepOrFallBack) {
    Histogram_frame frame(&holder);
    frame.set_presentation("Resource load", project);
    frame.set_calendar_mode(1);
    General_spreadsheet_presentation_settings& s = settings(frame);
    ASSERT_FALSE(s.has_expression_def(0, Histogram_frame::calendar_mode_setting));
    const std::pair<int, std::int32_t> numbers[] = {
        {26, 0x00FFFF}, {28, 0x0000FF}, {49, PS_DOT}, {50, 3},    {24, 150}, {60, 11}, {61, 1},
        {62, 1},        {63, 1},        {68, 900},    {69, 1200}, {91, 1},   {93, 1},  {94, 2},
        {114, 7},       {19, 1},        {22, 1},      {46, 1},    {55, 1}};
    for (const auto& [id, value] : numbers)
        s.add_expression_def_long(value, 0, id);
    s.add_expression_def(vq_string("Courier"), 0, 59);
    s.add_expression_def(vq_string("dd/MM"), 0, 92);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::loads_by_time);
    const Resource_histogram_data& d = frame.resource_engine().record;
    EXPECT_EQ(d.owner, &holder);
    EXPECT_EQ(d.background_color, 0x00FFFFu);
    EXPECT_EQ(d.grid_line_color, 0x0000FFu);
    EXPECT_EQ(d.grid_line_style, PS_DOT);
    EXPECT_EQ(d.grid_line_width, 3);
    EXPECT_DOUBLE_EQ(d.bar_width_ratio, 1.0) << "a bar never fills more than its row";
    EXPECT_EQ(d.font_name, "Courier");
    EXPECT_EQ(d.font_size, 11);
    EXPECT_EQ(d.font_bold + d.font_italic + d.font_underline, 3);
    EXPECT_EQ(d.first_legend_width, 900);
    EXPECT_EQ(d.second_legend_width, 1200);
    EXPECT_EQ(d.bar_text_format, "dd/MM");
    // The record holds the settings' own texts, not copies of them.
    for (const auto& [id, field] : {std::pair{59, &d.font_name}, std::pair{92, &d.bar_text_format}}) {
        Expression_definition def;
        ASSERT_TRUE(s.get_expression_def(0, id, def));
        EXPECT_EQ(field->GetData(), def.text.GetData()) << "setting " << id;
    }
    EXPECT_EQ(d.bar_text_placement, 1);
    EXPECT_EQ(d.bar_text_alignment, 2);
    EXPECT_TRUE(d.has_filter);
    // The repository's presentation shows both legends.
    EXPECT_EQ(d.display_flags, 0x2u | 0x4u | 0x10u | 0x20u | 0x80u | 0x400u | 0x8000u);
    EXPECT_EQ(s.get_expression_long(0, Histogram_frame::calendar_mode_setting), 1)
        << "the frame's calendar mode is written into the presentation";

    // Without the settings the colours, the pen and the bar width stay as they were; the font,
    // legends, texts and filter mark fall back; the flags are built anew; the mode is written again.
    for (const auto& [id, value] : numbers)
        s.remove_expression_def(0, id);
    s.remove_expression_def(0, 44);
    s.remove_expression_def(0, 59);
    s.remove_expression_def(0, 92);
    frame.set_calendar_mode(0);
    frame.refresh(false);
    const Resource_histogram_data& e = frame.resource_engine().record;
    EXPECT_EQ(e.background_color, 0x00FFFFu);
    EXPECT_EQ(e.grid_line_color, 0x0000FFu);
    EXPECT_EQ(e.grid_line_style, PS_DOT);
    EXPECT_EQ(e.grid_line_width, 3);
    EXPECT_DOUBLE_EQ(e.bar_width_ratio, 1.0);
    EXPECT_EQ(e.font_name, "Arial");
    EXPECT_EQ(e.font_size, 8);
    EXPECT_EQ(e.font_bold + e.font_italic + e.font_underline, 0);
    EXPECT_EQ(e.first_legend_width + e.second_legend_width, 0);
    EXPECT_EQ(e.bar_text_format, vq_date::GetCurrentFormat());
    EXPECT_EQ(e.bar_text_placement + e.bar_text_alignment, 0);
    EXPECT_FALSE(e.has_filter);
    EXPECT_EQ(e.display_flags, 0x4u);
    Presentation_resolver again(frame.contract());
    EXPECT_EQ(again.get_general_settings()->get_expression_long(0, Histogram_frame::calendar_mode_setting),
              0);
}

// What the settings choose is what the painter draws: the background, the line between the rows in
// the grid colour, and no such line once the grid lines are hidden.
TEST_F(HistogramSettings, ThePainterDrawsTheBackgroundAndTheGridLinesTheSettingsChoose) {
    Histogram_frame frame(&holder);
    frame.set_presentation("Resource load", project);
    General_spreadsheet_presentation_settings& s = settings(frame);
    s.add_expression_def_long(0x00FFFF, 0, 26); // yellow
    s.add_expression_def_long(0x0000FF, 0, 28); // red
    s.add_expression_def_long(1, 0, 50);
    frame.compute(holder.get_rect());
    const Resource_histogram_data& d = frame.resource_engine().record;
    ASSERT_EQ(d.row_count(), 3) << "a row per resource the presentation names";
    const Histogram_rect& plot = d.geometry.inner_plot;
    const int x = (plot.left + plot.right) / 2;
    const int between = d.geometry.area.top + d.row_thickness();
    {
        Paint_surface surface(400, 200);
        ASSERT_EQ(frame.paint(surface.dc, holder.get_rect()), 1);
        EXPECT_EQ(surface.at(x, between), RGB(255, 0, 0)) << "the line between the rows";
        EXPECT_EQ(surface.at(plot.left + 4, d.geometry.area.top + 4), RGB(255, 255, 0)) << "the background";
    }
    s.add_expression_def_long(1, 0, 55);
    frame.refresh(false);
    Paint_surface surface(400, 200);
    ASSERT_EQ(frame.paint(surface.dc, holder.get_rect()), 1);
    EXPECT_EQ(surface.at(x, between), RGB(255, 255, 0)) << "hidden grid lines";
}

TEST_F(HistogramSettings, TheCostSettingsFillTheRecordAndTheHistogramColumnTheSeries) {
    Histogram_frame frame(&holder);
    frame.set_presentation("Costs", project);
    frame.set_calendar_mode(1);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::costs_by_time);
    const Cost_histogram_data& d = frame.cost_engine().record;
    // The repository's presentation: a divisor of 100000 hundredths, bars of 80 %, five grid lines, both
    // side bands; nothing else set, so the defaults stand.
    EXPECT_EQ(d.divisor, vq_number(1000));
    EXPECT_DOUBLE_EQ(d.bar_width_ratio, 0.8);
    EXPECT_EQ(d.grid_lines_number, 5);
    EXPECT_EQ(d.currency_symbol, "EUR");
    EXPECT_EQ(d.display_flags, 0x2u | 0x4u);
    EXPECT_EQ(d.grouping_flags, 0u);
    EXPECT_EQ(d.legend_format_string, d.format_string);
    EXPECT_EQ(d.font_name, "Arial");
    EXPECT_EQ(d.font_size, 8);
    EXPECT_EQ(d.font_bold + d.font_italic + d.font_underline, 0);
    EXPECT_EQ(d.left_legend_width, 2900);
    EXPECT_EQ(d.right_legend_width, 1850);
    EXPECT_EQ(settings(frame).get_expression_long(0, Histogram_frame::calendar_mode_setting), 1);
    ASSERT_EQ(d.series.get_count(), 6) << "four series and the two group totals";
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(d.series[k].column, 1);
        EXPECT_EQ(d.series[k].expression_set, static_cast<std::int32_t>(k));
    }

    // Settings read as numbers, texts and decimal texts, each with its rule.
    General_spreadsheet_presentation_settings& s = settings(frame);
    s.add_expression_def_long(-3, 0, 25);       // fewer than one grid line: one
    s.add_expression_def_long(2, 0, 18);        // opposed groups
    s.add_expression_def_long(0x123456, 0, 34); // the balance colour, and the second one without 95
    s.add_expression_def(vq_string("12.346"), 0, 31);
    s.add_expression_def(vq_string("#,##0"), 0, 20);
    s.add_expression_def_long(1, 0, 61);
    s.add_expression_def_long(1500, 0, 68);
    Presentation_resolver resolver(frame.contract());
    Column_definition* column = resolver.get_column_preset()->get_column(1);
    ASSERT_NE(column, nullptr);
    column->add_expression_set_long(2, 1, 42); // the earned costs subtract
    column->add_expression_set_long(3, 2, 42); // a group that is neither
    column->add_expression_set_long(0x00FF00, 0, 37);
    column->add_expression_set_long(1, 3, 73);
    column->add_expression_set(vq_string("Solo etichetta"), 5, 43); // no accumulator: no series
    frame.refresh(false);
    EXPECT_EQ(d.grid_lines_number, 1);
    EXPECT_EQ(d.grouping_flags, 0x4u);
    EXPECT_EQ(d.balance_value_color, 0x123456u);
    EXPECT_EQ(d.balance_second_color, 0x123456u);
    EXPECT_DOUBLE_EQ(d.custom_max.ToDouble(), 12.35);
    EXPECT_EQ(d.legend_format_string, "#,##0") << "the legends take the format string";
    EXPECT_EQ(d.legend_format_string.GetData(), d.format_string.GetData()) << "one text, not a copy";
    {
        Expression_definition def;
        ASSERT_TRUE(s.get_expression_def(0, 20, def));
        EXPECT_EQ(d.format_string.GetData(), def.text.GetData()) << "the setting's own text";
    }
    EXPECT_EQ(d.font_bold, 1);
    EXPECT_EQ(d.left_legend_width, 1500);
    ASSERT_EQ(d.series.get_count(), 6);
    EXPECT_FALSE(d.is_group_marked(1));
    EXPECT_TRUE(d.is_group_marked(2));
    EXPECT_EQ(d.series[2].group, 3);
    EXPECT_EQ(d.series[0].summary_color, 0x00FF00u);
    EXPECT_TRUE(d.series[3].extra_flag);

    // Grouping 5 sets nothing; a second colour of its own; the custom bound stays when its setting goes,
    // the font falls back.
    s.add_expression_def_long(5, 0, 18);
    s.add_expression_def_long(0x654321, 0, 95);
    s.remove_expression_def(0, 31);
    s.remove_expression_def(0, 61);
    frame.refresh(false);
    EXPECT_EQ(d.grouping_flags, 0u);
    EXPECT_EQ(d.balance_second_color, 0x654321u);
    EXPECT_DOUBLE_EQ(d.custom_max.ToDouble(), 12.35);
    EXPECT_EQ(d.font_bold, 0);
}

// The summary strip of a cost histogram has a row per series in the summary, each as thick as the
// value labels in the presentation's font measure on the device, plus a twelfth of an inch; without
// a device a row is 16 units.
TEST_F(HistogramSettings, TheCostSummaryRowsAreAsThickAsTheLabelsInTheFont) {
    Histogram_frame frame(&holder);
    frame.set_presentation("Costs", project);
    frame.compute(holder.get_rect());
    const Cost_histogram_data& d = frame.cost_engine().record;
    ASSERT_EQ(frame.kind(), Histogram_frame::costs_by_time);
    const int rows = d.count_summary_series();
    ASSERT_GT(rows, 0);
    EXPECT_DOUBLE_EQ(d.label_size, 16.0);
    const auto strip = [&] { return d.geometry.area.bottom - d.geometry.plot.bottom; };
    EXPECT_EQ(strip(), static_cast<int>(std::lround(rows * 16.0)));

    double small = 0;
    for (const int points : {8, 20}) {
        settings(frame).add_expression_def_long(points, 0, 60);
        frame.refresh(false);
        Paint_surface surface(400, 200);
        frame.compute({0, 0, 401, 200}, &surface.dc); // another rectangle: laid out again
        const int ppi = surface.dc.GetDeviceCaps(LOGPIXELSY);
        EXPECT_GE(d.label_size, 9.0 + ppi / 12.0) << points;
        EXPECT_EQ(strip(), static_cast<int>(std::lround(rows * d.label_size))) << points;
        if (points == 8)
            small = d.label_size;
        else
            EXPECT_GT(d.label_size, small + 10) << "a larger font, thicker rows";
    }
}
