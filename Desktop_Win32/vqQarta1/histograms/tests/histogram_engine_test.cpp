#include "histograms/Cost_histogram_painter.h"
#include "histograms/Histogram_engines.h"
#include "histograms/Resource_histogram_painter.h"

#include "mfc/afx_gdi.h"

#include "histograms/tests/paint_surface.h"
#include "histograms/tests/series_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

using namespace histograms;
using histograms::test_support::Paint_surface;

namespace {

class Engine_holder : public Histogram_holder {
public:
    explicit Engine_holder(Histogram_rect whole, double zoom = 1.0) : whole_(whole), zoom_(zoom) {}
    Histogram_rect get_rect() const override { return whole_; }
    Histogram_rect get_area_rect() const override { return whole_; }
    double zoom() const override { return zoom_; }

private:
    Histogram_rect whole_;
    double zoom_;
};

Resource_histogram_bar engine_bar(std::int32_t from, std::int32_t to, std::uint32_t colour,
                                  std::int32_t level, vq_string text = {}) {
    Resource_histogram_bar b;
    b.colour = colour;
    b.level = level;
    b.start_position = from;
    b.end_position = to;
    b.text = std::move(text);
    return b;
}

// One row over a 200 x 60 area, time to the right, no legends.
void one_row(Resource_histogram_data& d, std::vector<Resource_histogram_bar> bars) {
    d.display_flags = 0;
    d.geometry.set_orientation(0);
    d.geometry.layout(Engine_holder({0, 0, 200, 60}), 0, 0, 0, 0, 0);
    Resource_histogram_row row;
    row.bands = make_histogram_interval_set();
    row.bands->add_element({0, 0x00C000, 2});
    row.bars = histograms::testing::array_of(bars);
    d.rows.insert_at(row);
}

} // namespace

// The engine paints only the rectangle it is given, puts the device's clip back, and an engine never
// computed paints its defaults without failing.
TEST(HistogramEngines, PaintClipsToTheRectangleAndLeavesTheDeviceAsItWas) {
    Resource_histogram engine(Histogram_rect{0, 0, 200, 60});
    one_row(engine.record, {engine_bar(10, 190, 0x00C000, 2)});
    const Engine_holder holder({0, 0, 200, 60});
    Paint_surface s(200, 60);
    EXPECT_EQ(engine.paint(s.dc, &holder, nullptr, {0, 0, 100, 60}), 1);
    EXPECT_EQ(s.at(50, 30), 0x00C000u) << "the bar inside the rectangle";
    EXPECT_EQ(s.at(150, 30), Paint_surface::untouched) << "nothing beyond the rectangle";
    RECT box{};
    GetClipBox(s.dc.GetSafeHdc(), &box);
    EXPECT_EQ(box.right, 200) << "the device's clip is back";

    const Resource_histogram fresh;
    const Cost_histogram costs;
    Paint_surface t(50, 50);
    EXPECT_EQ(fresh.paint(t.dc, nullptr, nullptr, {0, 0, 50, 50}), 1);
    costs.paint(t.dc, nullptr, nullptr, {0, 0, 50, 50});
    EXPECT_EQ(fresh.record.row_count(), 0);
}

// Engines are the platform's reference-counted objects: a handle to one answers null once it went.
TEST(HistogramEngines, HandlesToAnEngineAnswerNullOnceItWent) {
    auto engine = std::make_unique<Cost_histogram>();
    const h_ptr handle(engine.get());
    EXPECT_EQ(handle.get(), engine.get());
    engine.reset();
    EXPECT_EQ(handle.get(), nullptr);
}

namespace {

// A painter's context over `d`, an 8-point Arial record in the case's style and orientation, painting
// on `s` at the holder's zoom.
template <class Context, class Data, class Case>
void paint_font_case(Context& context, Data& d, const Case& c, Paint_surface& s,
                     const Engine_holder& holder) {
    d.font_name = "Arial";
    d.font_size = 8;
    d.font_bold = c.bold;
    d.font_italic = c.italic;
    d.font_underline = c.underline;
    d.geometry.set_orientation(c.orientation);
    context.dc = &s.dc;
    context.record = &d;
    context.holder = &holder;
}

} // namespace

TEST(ResourceHistogramPainter, TheFontFollowsTheRecordAndTheDrawAreasZoom) {
    struct Case {
        std::int32_t bold, italic, underline, orientation;
        double zoom;
        LONG height, weight, escapement;
        BYTE italic_byte, underline_byte;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1.0, -11, 400, 0, 0, 0},
        {1, 0x101, 0, 0, 2.0, -22, 700, 0, 1, 0},
        {0, 0, 1, 1, 1.5, -16, 400, 900, 0, 1},
    };
    Paint_surface s(10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        Resource_histogram_data d;
        const Engine_holder holder({0, 0, 10, 10}, c.zoom);
        Resource_histogram_paint_context context;
        paint_font_case(context, d, c, s, holder);
        LOGFONTA lf;
        context.make_font(lf);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfEscapement, c.escapement);
        EXPECT_EQ(lf.lfOrientation, c.escapement);
        EXPECT_EQ(lf.lfItalic, c.italic_byte);
        EXPECT_EQ(lf.lfUnderline, c.underline_byte);
        EXPECT_EQ(lf.lfCharSet, 1);
        EXPECT_STREQ(lf.lfFaceName, "Arial");
    }
}

// What the bars show besides their colour: the value text (not with flag 0x20, not for level 0, not
// when it does not fit) and, with flag 0x8000, the start and end dates inside or outside the bar.
TEST(ResourceHistogramPainter, BarTextsAndDatesFollowTheFlagsAndTheRoom) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::int32_t level;
        std::int32_t to; // the bar's end: 190 leaves room for the text, 14 not
        std::int32_t placement;
        bool text_in_bar, dates_outside;
    };
    const Case cases[] = {
        {"shown", 0, 2, 190, 0, true, false},
        {"zero values suppressed", 0x20, 2, 190, 0, false, false},
        {"level 0", 0, 0, 190, 0, false, false},
        {"no room", 0, 2, 14, 0, false, false},
        {"dates outside", 0x20 | 0x8000, 2, 190, 1, false, true},
        {"dates inside", 0x20 | 0x8000, 2, 190, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resource_histogram engine;
        one_row(engine.record, {engine_bar(10, c.to, 0x00C000, c.level, "12345")});
        Resource_histogram_data& d = engine.record;
        d.display_flags = c.flags | hide_grid_lines;
        d.background_color = 0xFFFFFF;
        d.bar_text_placement = c.placement;
        d.rows[0].bars[0].start_date = vq_date(2027, 3, 1);
        d.rows[0].bars[0].end_date = vq_date(2027, 3, 9);
        // Room above and below the bar for dates drawn outside it.
        d.geometry.inner_plot = {0, 0, 200, 60};
        const Engine_holder holder({0, 0, 200, 60});
        Paint_surface s(200, 60);
        engine.paint(s.dc, &holder, nullptr, {0, 0, 200, 60});
        const RECT bar = {10, 0, c.to, 0};
        const std::int32_t t = d.row_thickness();
        const auto m = (t - static_cast<std::int32_t>(t * d.bar_width_ratio)) / 2;
        const std::int32_t top = d.geometry.plot.top + m, bottom = d.geometry.plot.top + t - m;
        ASSERT_EQ(s.at(12, top + 1), 0x00C000u);
        EXPECT_EQ(s.any_dark(bar.left, top, bar.right, bottom), c.text_in_bar);
        EXPECT_EQ(s.any_dark(bar.left, 0, bar.right, top) || s.any_dark(bar.left, bottom, bar.right, 60),
                  c.dates_outside);
    }
}

// A transparent background leaves the area as it was; a record without rows still draws its frame and
// the one row line at the far edge.
TEST(ResourceHistogramPainter, TransparentBackgroundAndARecordWithoutRows) {
    Resource_histogram engine;
    Resource_histogram_data& d = engine.record;
    d.display_flags = 0;
    d.background_color = transparent_colour;
    d.grid_line_color = 0x0000FF;
    d.geometry.set_orientation(0);
    d.geometry.layout(Engine_holder({0, 0, 100, 50}), 0, 0, 0, 0, 0);
    Paint_surface s(100, 50);
    engine.paint(s.dc, nullptr, nullptr, {0, 0, 100, 50});
    EXPECT_EQ(s.at(50, 25), Paint_surface::untouched);
    EXPECT_EQ(s.at(50, 0), 0x0000FFu) << "the frame";
    d.background_color = 0xFFFFFF;
    engine.paint(s.dc, nullptr, nullptr, {0, 0, 100, 50});
    EXPECT_EQ(s.at(50, 25), 0xFFFFFFu);
}

namespace {

// A cost record over a 200 x 100 area, time to the right, no legends and no summary strip: three
// intervals of 50 from the plot's start, white background, red grid.
Cost_histogram_data grid_record(std::int32_t step, std::int32_t zero_offset) {
    Cost_histogram_data d;
    d.display_flags = 0;
    d.geometry.set_orientation(0);
    d.geometry.layout(Engine_holder({0, 0, 200, 100}), 0, 0, 0, 0, 0);
    d.background_color = 0xFFFFFF;
    d.grid_line_color = 0x0000FF;
    d.interval_lengths = histograms::testing::array_of<std::int32_t>({50, 50, 50});
    d.value_step_length = step;
    d.zero_line_offset = zero_offset;
    return d;
}

} // namespace

// The chart's grid: a line at each interval's end (not at the first one's start) across the plot, and
// value lines every step from the zero line, upwards while the plot reaches, downwards too when the
// zero line stands above the base; no value line at all without a step. The grid pen draws them
// before any layer.
TEST(CostHistogramGrid, ValueLinesFromTheZeroLineAndALineAtEachIntervalsEnd) {
    struct Case {
        const char* what;
        std::int32_t step, zero_offset;
    };
    const Case cases[] = {
        {"zero line at the base: upwards only", 20, 0},
        {"zero line above the base: lines below it too", 20, 30},
        {"no step: no value line, not even the zero line", 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cost_histogram engine;
        engine.record = grid_record(c.step, c.zero_offset);
        const Cost_histogram_data& d = engine.record;
        const Histogram_rect& inner = d.geometry.inner_plot;
        ASSERT_GT(inner.height(), 60);
        const Engine_holder holder({0, 0, 200, 100});
        Paint_surface s(200, 100);
        ASSERT_EQ(engine.paint(s.dc, &holder, nullptr, {0, 0, 200, 100}), 1);
        const std::int32_t zero_y = d.zero_line_start().y;
        const std::int32_t mid_x = d.geometry.plot.left + 25; // inside the first interval
        // Inside the frame's outline.
        for (std::int32_t y = inner.top + 1; y < inner.bottom - 1; ++y) {
            const std::int32_t from_zero = zero_y - y;
            bool expected = false;
            if (c.step > 0 && from_zero >= 0 && from_zero % c.step == 0)
                expected = from_zero < d.geometry.value_axis_length(d.geometry.plot_span) - c.zero_offset ||
                           from_zero == 0;
            if (c.step > 0 && from_zero < 0 && (-from_zero) % c.step == 0)
                expected = -from_zero < c.zero_offset;
            EXPECT_EQ(s.at(mid_x, y) == 0x0000FFu, expected) << "row " << y;
        }
        const std::int32_t off_lines = zero_y - c.step / 2 - 1;
        for (const std::int32_t end : {50, 100, 150})
            EXPECT_EQ(s.at(d.geometry.plot.left + end, off_lines), 0x0000FFu)
                << "the end of an interval at " << end;
        EXPECT_EQ(s.at(d.geometry.plot.left + 25, off_lines), 0xFFFFFFu) << "inside an interval";
    }
}

// The layer drawn second covers the first: lines over bars, or bars over lines with "show bars on top";
// a plot without room for values draws neither, the background and the grid still.
TEST(CostHistogramPainter, BarsAndLinesInTheOrderTheFlagAsksAndNoneWithoutAPlot) {
    for (const bool bars_last : {false, true}) {
        SCOPED_TRACE(bars_last);
        Cost_histogram engine;
        Cost_histogram_data& d = engine.record = grid_record(20, 0);
        if (bars_last)
            d.display_flags |= bars_on_top;
        Histogram_series bars;
        bars.value_kind = 1;
        bars.color = 0x00C000;
        bars.values = histograms::testing::numbers({1, 1, 1});
        bars.lengths = histograms::testing::array_of<std::int32_t>({40, 40, 40});
        Histogram_series line = bars;
        line.value_kind = 2;
        line.color = 0xC00000;
        line.flags |= fill_under_line;
        d.series = histograms::testing::array_of({bars, line});
        const Engine_holder holder({0, 0, 200, 100});
        Paint_surface s(200, 100);
        engine.paint(s.dc, &holder, nullptr, {0, 0, 200, 100});
        const std::int32_t zero_y = d.zero_line_start().y;
        EXPECT_EQ(s.at(d.geometry.plot.left + 75, zero_y - 15), bars_last ? 0x00C000u : 0xC00000u);
    }
    Cost_histogram engine;
    engine.record = grid_record(20, 0);
    Histogram_series bars;
    bars.value_kind = 1;
    bars.flags = shown_in_chart;
    bars.color = 0x00C000;
    bars.values = histograms::testing::numbers({1});
    bars.lengths = histograms::testing::array_of<std::int32_t>({40});
    engine.record.series = histograms::testing::array_of({bars});
    // A summary strip that leaves the plot no height.
    engine.record.geometry.layout(Engine_holder({0, 0, 200, 100}), 1, 0, 100, 0, 0);
    ASSERT_LE(engine.record.geometry.value_axis_length(engine.record.geometry.plot), 0);
    const Engine_holder holder({0, 0, 200, 100});
    Paint_surface s(200, 100);
    engine.paint(s.dc, &holder, nullptr, {0, 0, 200, 100});
    bool green = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            green = green || s.at(x, y) == 0x00C000u;
    EXPECT_FALSE(green) << "no bar";
    EXPECT_EQ(s.at(75, 50), 0xFFFFFFu) << "the background";
}

// The cost painter's font: the record's face, size (at the device's pixels per inch, times the draw
// area's zoom) and style; turned a quarter when exactly one holds: time runs downwards, rotated.
TEST(CostHistogramPainter, TheFontFollowsTheRecordTheZoomAndTheTurn) {
    struct Case {
        std::int32_t bold, italic, underline, orientation;
        bool rotated;
        double zoom;
        LONG height, weight, escapement;
        BYTE italic_byte, underline_byte;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false, 1.0, -11, 400, 0, 0, 0},   {1, 0x101, 0, 4, false, 2.0, -22, 700, 0, 1, 0},
        {0, 0, 1, 1, false, 1.5, -16, 400, 900, 0, 1}, {0, 0, 0, 2, false, 1.0, -11, 400, 900, 0, 0},
        {0, 0, 0, 0, true, 1.0, -11, 400, 900, 0, 0},  {0, 0, 0, 4, true, 1.0, -11, 400, 900, 0, 0},
        {0, 0, 0, 1, true, 1.0, -11, 400, 0, 0, 0},    {0, 0, 0, 2, true, 1.0, -11, 400, 0, 0, 0},
    };
    Paint_surface s(10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << " rotated " << c.rotated);
        Cost_histogram_data d;
        const Engine_holder holder({0, 0, 10, 10}, c.zoom);
        Cost_histogram_paint_context context;
        paint_font_case(context, d, c, s, holder);
        const LOGFONTA lf = context.make_font(c.rotated);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfEscapement, c.escapement);
        EXPECT_EQ(lf.lfOrientation, c.escapement);
        EXPECT_EQ(lf.lfItalic, c.italic_byte);
        EXPECT_EQ(lf.lfUnderline, c.underline_byte);
        EXPECT_EQ(lf.lfStrikeOut, 0);
        EXPECT_EQ(lf.lfCharSet, 1);
        EXPECT_STREQ(lf.lfFaceName, "Arial");
    }
}

// The first legend band carries the histogram's name, reading upwards from its lower left corner; a
// series marked by its column's yes/no expression is starred in the summary on the screen.
TEST(CostHistogramLegends, TheFirstBandCarriesTheNameAndMarkedSeriesAreStarred) {
    const auto painted = [](const char* name, bool marked) {
        auto engine = std::make_unique<Cost_histogram>();
        Cost_histogram_data& d = engine->record;
        d.display_flags = show_first_legend;
        d.geometry.set_orientation(0);
        d.font_name = "Arial";
        d.name = name;
        Histogram_series s;
        s.value_kind = 1;
        s.flags = shown_in_summary;
        s.label = "Opere";
        s.extra_flag = marked;
        s.values = histograms::testing::numbers({1, 1});
        s.lengths = histograms::testing::array_of<std::int32_t>({0, 0});
        d.series = histograms::testing::array_of({s});
        d.interval_lengths = histograms::testing::array_of<std::int32_t>({60, 60});
        d.geometry.layout(Engine_holder({0, 0, 300, 200}), 1, d.display_flags, 20, 3000, 0);
        return engine;
    };
    // The dark pixels' extent across a rectangle, [first, last + 1) along x; empty: {0, 0}.
    const auto dark_span = [](const Paint_surface& s, const Histogram_rect& r) {
        std::int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                if (s.any_dark(x, y, x + 1, y + 1)) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x + 1);
                }
        return lo < hi ? std::pair{lo, hi} : std::pair{0, 0};
    };
    const Engine_holder holder({0, 0, 300, 200});
    std::int32_t widths[2] = {0, 0};
    for (const bool marked : {false, true}) {
        for (const char* name : {"", "Costi"}) {
            SCOPED_TRACE(::testing::Message() << "name '" << name << "' marked " << marked);
            const auto engine = painted(name, marked);
            const Histogram_geometry& g = engine->record.geometry;
            ASSERT_GT(g.first_legend_band.width(), 20);
            Paint_surface s(300, 200);
            ASSERT_EQ(engine->paint(s.dc, &holder, nullptr, {0, 0, 300, 200}), 1);
            const Histogram_rect corner{g.first_legend_band.left, g.first_legend_band.bottom - 40,
                                        g.first_legend_band.left + 20, g.first_legend_band.bottom};
            EXPECT_EQ(dark_span(s, corner).second > 0, *name != '\0') << "the name at the lower left";
            const Histogram_rect row{g.first_legend_band.left, g.summary_span.top, g.first_legend_band.right,
                                     g.summary_span.bottom};
            const auto [from, to] = dark_span(s, row);
            ASSERT_GT(to, from) << "the series' name in its summary row";
            widths[marked ? 1 : 0] = to - from;
        }
    }
    EXPECT_GT(widths[1], widths[0]) << "the marked series' name ends in a star";
}
