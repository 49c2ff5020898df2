#include "histograms/Histogram_engines.h"
#include "histograms/Resource_histogram_painter.h"

#include "mfc/afx_gdi.h"

#include "histograms/tests/paint_surface.h"
#include "histograms/tests/series_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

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
        d.font_name = "Arial";
        d.font_size = 8;
        d.font_bold = c.bold;
        d.font_italic = c.italic;
        d.font_underline = c.underline;
        d.geometry.set_orientation(c.orientation);
        const Engine_holder holder({0, 0, 10, 10}, c.zoom);
        Resource_histogram_paint_context context;
        context.dc = &s.dc;
        context.record = &d;
        context.holder = &holder;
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
