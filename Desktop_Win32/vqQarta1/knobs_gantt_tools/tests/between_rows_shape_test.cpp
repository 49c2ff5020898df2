#include "knobs_gantt_tools/Between_rows_shape.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/gantt_codes.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr COLORREF white = RGB(255, 255, 255), red = RGB(220, 0, 0), blue = RGB(0, 0, 200);
constexpr COLORREF shadow = RGB(160, 160, 160), green = RGB(0, 150, 0);

struct Surface {
    const win32_test::Offscreen surface{200, 100};
    HDC dc = surface.dc();
    Surface() {
        const RECT all{0, 0, 200, 100};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

Graphics_row row(std::int32_t start, std::int32_t end, COLORREF ground = Graphics_row::transparent,
                 const Graphics_pen* own = nullptr) {
    Graphics_row r;
    r.start = start;
    r.end = end;
    r.ground = ground;
    r.own_line = own != nullptr;
    if (own)
        r.line = *own;
    return r;
}

// Rows at 10-30 (red ground), 30-50 (its own blue line), 50-50 (no height) and 50-70.
Graphics_rows four_rows() {
    const Graphics_pen own{blue, 1, PS_SOLID};
    Graphics_rows rows;
    rows.header_end = 10;
    rows.rows = {row(10, 30, red), row(30, 50, Graphics_row::transparent, &own), row(50, 50), row(50, 70)};
    return rows;
}

TEST(Between_rows_shape, PaintsTheRowsGroundsAndTheLinesBetweenThemInTheirOwnOrTheBandsPen) {
    const RECT visible{0, 0, 200, 100};
    struct Case {
        const char* what;
        bool sent;                   // event 10607 carries a record
        Gantt_separator_style style; // the record
        COLORREF plain;              // the colour of a line without its own pen, white for none
    } cases[] = {
        {"no record: the defaults", false, {}, shadow},
        {"a record without its valid bit: the defaults", true, {0, green, 1, PS_SOLID, 0}, shadow},
        {"a green record", true, {1, green, 1, PS_SOLID, 0}, green},
        {"hidden lines", true, {1, green, 1, PS_SOLID, 1}, white},
    };
    for (const Case& k : cases) {
        Between_rows_shape band(nullptr);
        band.SetRect(visible);
        // A record before that the one under test replaces, or that none puts back to the defaults.
        const Gantt_separator_style before{1, red, 3, PS_DASH, 1};
        ASSERT_TRUE(send_row_separator_style(band, &before));
        ASSERT_TRUE(send_row_separator_style(band, k.sent ? &k.style : nullptr));
        EXPECT_EQ(band.separators_hidden(), k.plain == white) << k.what;
        EXPECT_EQ(band.separator_pen().width, 1) << k.what;
        Surface s;
        band.paint_rows(s.dc, four_rows(), visible);
        EXPECT_EQ(s.at(100, 20), red) << k.what << ": the first row's ground";
        EXPECT_EQ(s.at(100, 40), white) << k.what << ": a transparent ground is not filled";
        EXPECT_EQ(s.at(100, 10), k.plain == white ? red : k.plain) << k.what << ": the first row's edge";
        EXPECT_EQ(s.at(100, 30), blue) << k.what << ": a row's own line";
        EXPECT_EQ(s.at(100, 50), k.plain) << k.what << ": the band's pen again after it";
        EXPECT_EQ(s.at(100, 70), k.plain) << k.what << ": the closing line under the last row";
        EXPECT_EQ(s.at(100, 80), white) << k.what;
    }
}

// A repaint of a strip paints there what the whole paint would, and nothing beside it, whichever rows
// and pens lie before the strip.
TEST(Between_rows_shape, AStripRepaintedPaintsWhatTheWholePaintDoesThere) {
    const RECT visible{0, 0, 200, 100};
    Between_rows_shape band(nullptr);
    band.SetRect(visible);
    Surface whole;
    band.paint_rows(whole.dc, four_rows(), visible);
    for (const RECT strip :
         {RECT{0, 30, 200, 31}, RECT{0, 31, 200, 50}, RECT{0, 50, 200, 71}, RECT{0, 0, 200, 10}}) {
        Surface part;
        IntersectClipRect(part.dc, strip.left, strip.top, strip.right, strip.bottom);
        band.paint_rows(part.dc, four_rows(), visible);
        SelectClipRgn(part.dc, nullptr);
        for (int y = 0; y < 100; ++y) {
            const bool inside = y >= strip.top && y < strip.bottom;
            ASSERT_EQ(part.at(100, y), inside ? whole.at(100, y) : white)
                << "strip from " << strip.top << ", y " << y;
        }
    }
}

TEST(Between_rows_shape, WithoutRowsDrawsTheOriginLineAndAcrossItDrawsUpright) {
    const RECT visible{0, 0, 200, 100};
    Between_rows_shape band(nullptr);
    band.SetRect(visible);
    {
        Surface s;
        Graphics_rows none;
        none.header_end = 12;
        band.paint_rows(s.dc, none, visible);
        EXPECT_EQ(s.at(50, 12), shadow);
        EXPECT_EQ(s.at(50, 13), white);
    }
    {
        Surface s;
        Graphics_rows across;
        across.across = true;
        across.rows = {row(20, 60, red)};
        band.paint_rows(s.dc, across, visible);
        EXPECT_EQ(s.at(40, 50), red);
        EXPECT_EQ(s.at(20, 50), shadow);
        EXPECT_EQ(s.at(60, 50), shadow);
        EXPECT_EQ(s.at(80, 50), white);
    }
    {
        // Only the visible chart is painted.
        Surface s;
        band.SetRect(RECT{0, 0, 100, 100});
        Graphics_rows rows;
        rows.rows = {row(10, 30, red)};
        band.paint_rows(s.dc, rows, visible);
        EXPECT_EQ(s.at(50, 20), red);
        EXPECT_EQ(s.at(150, 20), white);
    }
}

TEST(Between_rows_shape, IsDrawObject63BehindEverythingAndTakesNoPress) {
    Between_rows_shape::register_creator();
    std::unique_ptr<CShape> made = CreateRegisteredDrawObject(gantt_draw_object::between_rows, nullptr);
    auto* band = dynamic_cast<Between_rows_shape*>(made.get());
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetZOrder(), 1950);
    band->SetRect(RECT{0, 0, 200, 100});
    EXPECT_EQ(band->HitTest(50, 50, 0, 2, nullptr, nullptr), 0);
    EXPECT_FALSE(band->CanBeSelected(nullptr));
    EXPECT_EQ(band->GetRect().right, 200);
    // Another event goes to the base.
    EXPECT_FALSE(band->OnEvent(gantt_event::rebuild_descriptions, 0, 0));
}

// A calendar whose pattern covers x 100 and beyond: a ground is filled left of it only.
class Half_calendar : public CShape, public Calendar_shape {
public:
    explicit Half_calendar(CShapeManager* manager) : CShape(manager) { set_shape_kind(shape_kind); }
    void fill_with_color_where_pattern_is_transparent(HDC dc, const RECT& rect, COLORREF colour, int,
                                                      CDrawArea* drawn_in) override {
        RECT clear = rect;
        clear.right = std::min<LONG>(clear.right, 100);
        win32::fill_solid(dc, clear, colour);
        ++fills;
        area = drawn_in;
    }
    int fills = 0;
    CDrawArea* area = nullptr; // the area the last fill was given
};

TEST(Between_rows_shape, PaintsTheGroundsThroughTheChartsCalendarWhenItsSecondValueAsks) {
    const RECT visible{0, 0, 200, 100};
    struct Case {
        const char* what;
        const char* second; // the expression of bound value 2
        bool calendar;      // the chart has a calendar shape
        COLORREF right;     // a ground's colour past the calendar's pattern
    } cases[] = {
        {"value 2 off: plain grounds", "0", true, red},
        {"value 2 on: the days off stay clear", "1", true, white},
        {"value 2 on without a calendar: plain grounds", "1", false, red},
    };
    for (const Case& k : cases) {
        CShapeManager manager;
        Half_calendar* calendar =
            k.calendar
                ? static_cast<Half_calendar*>(manager.AddShape(std::make_unique<Half_calendar>(&manager), 0))
                : nullptr;
        auto* band = static_cast<Between_rows_shape*>(
            manager.AddShape(std::make_unique<Between_rows_shape>(&manager), 0));
        ASSERT_NE(band, nullptr);
        band->SetRect(visible);
        ASSERT_TRUE(band->SensorSetExpression(2, k.second)) << k.what;
        Surface s;
        band->paint_rows(s.dc, four_rows(), visible);
        EXPECT_EQ(s.at(50, 20), red) << k.what;
        EXPECT_EQ(s.at(150, 20), k.right) << k.what;
        EXPECT_EQ(s.at(150, 30), blue) << k.what << ": the lines are drawn over it all";
        if (calendar) {
            const bool asked = k.second[0] == '1';
            EXPECT_EQ(calendar->observers().size(), asked ? 1u : 0u) << k.what;
        }
    }
}

// A half calendar and a band, added in that order to one manager.
struct Band_and_calendar {
    // Binds the band to the calendar (its sensor 2) and paints the rows once, which asks the calendar.
    void bind_and_paint(const RECT& visible) {
        band->SetRect(visible);
        ASSERT_TRUE(band->SensorSetExpression(2, "1"));
        Surface s;
        band->paint_rows(s.dc, four_rows(), visible);
    }

    CShapeManager manager;
    Half_calendar* calendar =
        static_cast<Half_calendar*>(manager.AddShape(std::make_unique<Half_calendar>(&manager), 0));
    Between_rows_shape* band =
        static_cast<Between_rows_shape*>(manager.AddShape(std::make_unique<Between_rows_shape>(&manager), 0));
};

TEST(Between_rows_shape, ForgetsACalendarThatGoesAndLeavesOneItOutlives) {
    const RECT visible{0, 0, 200, 100};
    {
        // The calendar goes first: the band paints plainly afterwards and leaves nothing behind.
        Band_and_calendar shapes;
        ASSERT_NO_FATAL_FAILURE(shapes.bind_and_paint(visible));
        ASSERT_NE(shapes.band->calendar_shape(), nullptr);
        ASSERT_TRUE(shapes.manager.DeleteShape(shapes.calendar));
        EXPECT_EQ(shapes.band->calendar_shape(), nullptr);
        Surface after;
        shapes.band->paint_rows(after.dc, four_rows(), visible);
        EXPECT_EQ(after.at(150, 20), red);
    }
    {
        // The band goes first: the calendar no longer holds it.
        Band_and_calendar shapes;
        ASSERT_NO_FATAL_FAILURE(shapes.bind_and_paint(visible));
        ASSERT_EQ(shapes.calendar->observers().size(), 1u);
        ASSERT_TRUE(shapes.manager.DeleteShape(shapes.band));
        EXPECT_TRUE(shapes.calendar->observers().empty());
    }
}

// Given its item through the library's CShape, the band hands its third bound value (a whole number,
// 0 for none) to the draw object and goes back behind the rest.
TEST(Between_rows_shape, GivenItsItemHandsItsThirdValueOnAndStandsBehindEverythingAgain) {
    struct Case {
        const char* third;
        std::int32_t handed;
    } cases[] = {{"7", 7}, {"\"12\"", 12}, {"\"none\"", 0}, {"", 0}};
    for (const Case& k : cases) {
        Between_rows_shape band(nullptr);
        if (*k.third)
            ASSERT_TRUE(band.SensorSetExpression(3, k.third)) << k.third;
        band.SetItemValue(-1);
        band.SetZOrder(5);
        CShape& shape = band;
        shape.SetDocumentItem(nullptr);
        EXPECT_EQ(band.GetItemValue(), k.handed) << k.third;
        EXPECT_EQ(band.GetZOrder(), Between_rows_shape::z_order) << k.third;
    }
}

// Drawn in an area, the band covers the area's visible part and paints the rows the holder of its
// chart's graphics container shows; the calendar fills in that area.
class Rows_host : public Graphics_container_holder {
public:
    void invalidate_container_scroll_bar(Graphics_container&) override {}
    const Graphics_rows* get_container_rows() const noexcept override { return shown ? &rows : nullptr; }
    Graphics_rows rows = four_rows();
    bool shown = true;
};

CShapeManager* make_plain_chart(CGraphicsManager*) {
    return new CShapeManager();
}

TEST(Between_rows_shape, DrawnInAnAreaPaintsTheRowsOfItsContainersHostOverTheAreasVisiblePart) {
    RegisterDOManagerCreator(&make_plain_chart, "BetweenRowsTestChart");
    Rows_host host;
    Graphics_container container(&host);
    ASSERT_TRUE(container.init(1, nullptr, nullptr, "BetweenRowsTestChart", "", nullptr, false));
    CShapeManager& manager = *container.get_shape_manager();
    auto* calendar =
        static_cast<Half_calendar*>(manager.AddShape(std::make_unique<Half_calendar>(&manager), 0));
    auto* band =
        static_cast<Between_rows_shape*>(manager.AddShape(std::make_unique<Between_rows_shape>(&manager), 0));
    ASSERT_TRUE(band->SensorSetExpression(2, "1"));
    CDrawArea area;
    area.SetPhysicalRect(RECT{0, 0, 150, 100}, false);
    EXPECT_EQ(band->GetRect(&area).right, 150) << "the area's visible part";
    Surface s;
    band->Draw(s.dc, 0, &area);
    EXPECT_EQ(s.at(50, 20), red);
    EXPECT_EQ(s.at(120, 20), white) << "the calendar's pattern";
    EXPECT_EQ(s.at(140, 30), blue);
    EXPECT_EQ(s.at(170, 30), white) << "beyond the area's visible part";
    EXPECT_EQ(calendar->area, &area);
    // A host that shows no rows: nothing is painted.
    host.shown = false;
    Surface none;
    band->Draw(none.dc, 0, &area);
    EXPECT_EQ(none.at(50, 20), white);
}

} // namespace
