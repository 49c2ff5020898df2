// The sheet's geometry in each orientation and the refresh planner's choice of steps and commands.
#include "sheet_view/Sheet_refresh_planner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ten sheet units per pixel, so that lengths read easily.
constexpr std::int32_t ratio = 100000;

Spreadsheet_layout small_layout(std::uint16_t kind = 2) {
    Spreadsheet_layout l = blank_view_layout();
    l[Spreadsheet_layout::layout_kind] = kind;
    // 6000 along the column direction, 3000 along the row direction.
    const bool t = (kind & 4) != 0;
    l[t ? Spreadsheet_layout::client_y : Spreadsheet_layout::client_x] = 6000;
    l[t ? Spreadsheet_layout::client_x : Spreadsheet_layout::client_y] = 3000;
    l[Spreadsheet_layout::header_size] = 500;
    l[Spreadsheet_layout::footer_size] = 300;
    return l;
}

std::vector<Sheet_view_column> three_columns() {
    return {{1000, true, 1}, {2000, true, 1}, {1500, true, 1}};
}

std::vector<Sheet_view_row> rows(int n, std::int32_t height = 450) {
    return std::vector<Sheet_view_row>(static_cast<std::size_t>(n), Sheet_view_row{height});
}

std::string str(const Sheet_rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(SheetViewGeometry, CellRectangleInEachOrientation) {
    struct Case {
        const char* name;
        std::uint16_t kind;
        const char* cell; // column 1, row 2
        Sheet_point corner, inner;
    };
    const Case cases[] = {
        {"plain", 2, "100,140,300,185", {100, 140}, {100, 140}},
        {"reversed: both axes mirrored", 3, "300,115,500,160", {500, 160}, {499, 159}},
        {"transposed: rows run right to left", 4, "115,100,160,300", {160, 100}, {159, 100}},
        {"transposed and reversed: columns run upwards", 5, "140,300,185,500", {140, 500}, {140, 499}},
    };
    for (const Case& c : cases) {
        Sheet_geometry g(small_layout(c.kind), three_columns(), rows(4), ratio, ratio);
        Sheet_rect r;
        EXPECT_EQ(g.get_range_rect(1, 2, 1, 2, r), Sheet_geometry::zone_scrolling) << c.name;
        Sheet_rect d = r;
        ASSERT_TRUE(g.zone_rect_to_device(d, Sheet_geometry::zone_scrolling)) << c.name;
        EXPECT_EQ(str(d), c.cell) << c.name;
        EXPECT_EQ(g.get_origin_corner(d), c.corner) << c.name;
        EXPECT_EQ(g.get_inner_origin_corner(d), c.inner) << c.name;
        EXPECT_EQ(g.get_row_axis_length(d), 45) << c.name;
        // A device point inside the cell comes back inside the cell's sheet rectangle.
        const Sheet_point back = g.from_device({(d.left + d.right) / 2, (d.top + d.bottom) / 2});
        EXPECT_GE(back.x, r.left) << c.name;
        EXPECT_LT(back.x, r.right) << c.name;
        EXPECT_GE(back.y, r.top) << c.name;
        EXPECT_LT(back.y, r.bottom) << c.name;
    }
}

// The set-up of each orientation: mirroring, client and scroll zones (a mirrored axis starts at its
// far end), the stretch end, the unit and direction vectors, the row origin and the device origin.
TEST(SheetViewGeometry, EachKindSetsUpItsZonesVectorsAndRowOrigin) {
    using G = Sheet_geometry;
    struct Case {
        const char* name;
        std::uint16_t kind;
        std::int32_t flags;
        G::Zone client, scroll;
        G::Axis_vector column_unit, column_vector, row_vector;
        Sheet_point row_origin;
        Sheet_rect device;
        Sheet_point device_origin; // the mapping's device offsets (band and window) in sheet units
    };
    const Case cases[] = {
        {"plain",
         2,
         0,
         {0, 6000, 0, 3000},
         {1000, 4500, 500, 2700},
         {1, 0},
         {1, 0},
         {0, 1},
         {1000, 300},
         {20, 10, 620, 310},
         {1200, 600}},
        {"reversed mirrors both",
         3,
         3,
         {6000, 0, 3000, 0},
         {4500, 1000, 2700, 500},
         {1, 0},
         {-1, 0},
         {0, -1},
         {1000, 300},
         {20, 10, 620, 310},
         {1700, 400}},
        {"transposed mirrors x",
         4,
         1,
         {3000, 0, 0, 6000},
         {2700, 500, 1000, 4500},
         {0, 1},
         {0, 1},
         {-1, 0},
         {300, 1000},
         {20, 10, 320, 610},
         {500, 1100}},
        {"transposed and reversed mirrors y",
         5,
         2,
         {0, 3000, 6000, 0},
         {500, 2700, 4500, 1000},
         {0, 1},
         {0, -1},
         {1, 0},
         {300, 1000},
         {20, 10, 320, 610},
         {700, 1600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spreadsheet_layout l = small_layout(c.kind);
        l[Spreadsheet_layout::zoom] = 0;                  // taken as 10000
        l[Spreadsheet_layout::first_scrolled_column] = 1; // a leading band of 1000
        l[Spreadsheet_layout::first_trailing_column] = 2; // a trailing band of 1500
        l[Spreadsheet_layout::scroll_origin] = 200;
        l[Spreadsheet_layout::device_offset_x] = 20;
        l[Spreadsheet_layout::device_offset_y] = 10;
        const G g(l, three_columns(), rows(4), ratio, ratio);
        EXPECT_EQ(g.zoom, 10000);
        EXPECT_EQ(g.flags, c.flags);
        EXPECT_EQ(g.client_zone(), c.client);
        EXPECT_EQ(g.scroll_zone(), c.scroll);
        EXPECT_EQ(g.stretch_end(), 4500) << "the end of the scrolled columns";
        EXPECT_EQ(g.column_unit_vector(), c.column_unit);
        EXPECT_EQ(g.column_vector(), c.column_vector);
        EXPECT_EQ(g.row_vector(), c.row_vector);
        EXPECT_EQ(g.row_origin(), c.row_origin);
        EXPECT_EQ(g.row_start(0), 300) << "the rows start at the row origin";
        EXPECT_EQ(g.device_origin(), c.device_origin) << "the device offsets in sheet units";
        EXPECT_EQ(g.sheet_device_rect(), c.device) << "the client zone on the screen";
        EXPECT_EQ(G::dot(G::Axis_vector::scaled(g.row_vector(), 7), g.row_unit_vector()),
                  c.kind == 2 || c.kind == 5 ? 7 : -7);
    }
}

// The device mapping of each kind: the origin pair (swapped when transposed), the band before the
// scrolled part plus the window's offset, the rooms as the extents the mirrored axes measure from; the
// column scroll rides in the column axis's origin offset and moves the scrolled columns but never the
// leading band.
TEST(SheetViewGeometry, EachKindMapsFromItsBandsAndTheColumnScrollMovesOnlyTheScrolledColumns) {
    using G = Sheet_geometry;
    struct Case {
        const char* name;
        std::uint16_t kind;
        Sheet_point origin, origin_offset, device_offset, mirror_extent;
        std::int32_t frozen_x, scrolled_x; // device start of column 0 and of column 1 along the column axis
    };
    // Bands: Hc 1000 (column 0), F 1500 (column 2), Hr 500, Z 300; rooms 3500 and 2200; scroll 300.
    const Case cases[] = {
        {"plain", 2, {-1000, -500}, {-130, -50}, {120, 60}, {350, 220}, 20, 90},
        {"reversed", 3, {-1000, -500}, {-130, -50}, {170, 40}, {350, 220}, 620, 550},
        {"transposed", 4, {-500, -1000}, {-50, -130}, {50, 110}, {220, 350}, 10, 80},
        {"transposed and reversed", 5, {-500, -1000}, {-50, -130}, {70, 160}, {220, 350}, 610, 540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spreadsheet_layout l = small_layout(c.kind);
        l[Spreadsheet_layout::first_scrolled_column] = 1;
        l[Spreadsheet_layout::first_trailing_column] = 2;
        l[Spreadsheet_layout::column_offset] = -300;
        l[Spreadsheet_layout::device_offset_x] = 20;
        l[Spreadsheet_layout::device_offset_y] = 10;
        const G g(l, three_columns(), rows(4), ratio, ratio);
        EXPECT_EQ((Sheet_point{g.origin_x, g.origin_y}), c.origin);
        EXPECT_EQ((Sheet_point{g.origin_offset_x, g.origin_offset_y}), c.origin_offset);
        EXPECT_EQ((Sheet_point{g.device_offset_x, g.device_offset_y}), c.device_offset);
        EXPECT_EQ((Sheet_point{g.mirror_extent_x, g.mirror_extent_y}), c.mirror_extent);
        EXPECT_EQ(g.column_origin_offset(), -30);
        const auto along = [&](const Sheet_rect& d) {
            const Sheet_point p = g.get_origin_corner(d);
            return g.is_transposed() ? p.y : p.x;
        };
        EXPECT_EQ(along(g.range_device_rect(0, 0, 0, 0)), c.frozen_x) << "the leading band stays";
        EXPECT_EQ(along(g.range_device_rect(1, 0, 1, 0)), c.scrolled_x) << "scrolled by 30 pixels";
        // The mapping alone converts as the window shows the scrolled part.
        const Sheet_point mapped =
            g.logical_to_device_point(g.is_transposed() ? Sheet_point{0, 1000} : Sheet_point{1000, 0});
        EXPECT_EQ(g.is_transposed() ? mapped.y : mapped.x, c.scrolled_x);
        const Sheet_point back = g.device_to_logical_point(mapped);
        EXPECT_EQ(g.is_transposed() ? back.y : back.x, 1000);
    }
}

TEST(SheetViewGeometry, MarkerColumnsAreTheFirstAndLastVisibleAndTheStretchingOne) {
    auto columns = three_columns();
    columns.push_back({800, true, 1});
    columns[0].visible = false;
    columns[3].visible = false;
    Spreadsheet_layout l = small_layout();
    l[Spreadsheet_layout::first_scrolled_column] = 1;
    l[Spreadsheet_layout::first_trailing_column] = 3;
    const Sheet_geometry g(l, columns, rows(2), ratio, ratio);
    EXPECT_EQ(g.first_scrolling_column(), 1);
    EXPECT_EQ(g.first_trailing_column(), 3);
    EXPECT_EQ(g.lower_column_bound(), 1);
    EXPECT_EQ(g.upper_column_bound(), 2);
    EXPECT_EQ(g.stretch_column(), 2);
    const Sheet_geometry none(small_layout(), {}, rows(2), ratio, ratio);
    EXPECT_EQ(none.lower_column_bound(), -1);
    EXPECT_EQ(none.upper_column_bound(), -1);
}

TEST(SheetViewGeometry, LastVisibleColumnStretchesAndHiddenColumnsTakeNoRoom) {
    auto columns = three_columns();
    columns[1].visible = false;
    Sheet_geometry g(small_layout(), columns, rows(2), ratio, ratio);
    EXPECT_EQ(g.column_width(1), 0);
    EXPECT_EQ(g.column_start(2), 1000);
    EXPECT_EQ(g.column_width(2), 5000); // to the sheet's end
    EXPECT_EQ(g.last_visible_column(), 2);
    columns[1].visible = true;
    columns[1].dragged_width = 2500; // being resized: the larger width counts
    Sheet_geometry h(small_layout(), columns, rows(2), ratio, ratio);
    EXPECT_EQ(h.column_start(2), 3500);
}

TEST(SheetViewGeometry, ZonesOfColumnRanges) {
    Spreadsheet_layout l = small_layout();
    l[Spreadsheet_layout::first_scrolled_column] = 1;
    l[Spreadsheet_layout::first_trailing_column] = 3;
    l[Spreadsheet_layout::column_offset] = -200;
    std::vector<Sheet_view_column> c = {{1000}, {1000}, {1000}, {800}};
    Sheet_geometry g(l, c, rows(2), ratio, ratio);
    struct Case {
        std::int32_t first, last;
        std::uint32_t zones;
    };
    const Case cases[] = {
        {0, 0, Sheet_geometry::zone_frozen},
        {0, 1, Sheet_geometry::zone_frozen | Sheet_geometry::zone_scrolling},
        {1, 3, Sheet_geometry::zone_scrolling | Sheet_geometry::zone_margin},
        {3, -1, Sheet_geometry::zone_margin},
        {0, 3, 0}, // all three zones: no rectangle
        {0, -1, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(g.get_column_range_zones(k.first, k.last), k.zones) << k.first << ".." << k.last;
    // A range's part in one zone, with a column of interest; a zone the range misses gives nothing.
    struct Zone_part {
        const char* what;
        std::uint32_t (Sheet_geometry::*span)(std::uint32_t, std::int32_t, std::int32_t, std::int32_t&,
                                              std::int32_t&, std::int32_t, std::int32_t&,
                                              std::int32_t&) const noexcept;
        std::int32_t first, last, column;
        std::uint32_t zone;
        std::int32_t start, end, column_start, column_end;
    };
    using G = Sheet_geometry;
    // Each zone in its own frame: the scrolled columns as if nothing were scrolled, the margin against
    // the mapping's origin (the 200 of the scroll come back off in device units).
    const Zone_part parts[] = {
        {"frozen of all", &G::get_frozen_column_span, 0, -1, 0, G::zone_frozen, 0, 1000, 0, 1000},
        {"scrolled of all", &G::get_scrolled_column_span, 0, -1, 2, G::zone_scrolling, 1000, 5400, 2000,
         5400},
        {"margin of all", &G::get_margin_column_span, 0, -1, 3, G::zone_margin, 5400, 6200, 5400, 6200},
        {"margin of the scrolled columns", &G::get_margin_column_span, 1, 2, 1, 0, 0, 0, -1, -1},
        {"frozen of the margin", &G::get_frozen_column_span, 3, 3, 9, 0, 0, 0, -1, -1},
    };
    for (const Zone_part& p : parts) {
        std::int32_t s = -1, e = -1, cs = -1, ce = -1;
        EXPECT_EQ((g.*p.span)(0, p.first, p.last, s, e, p.column, cs, ce), p.zone) << p.what;
        EXPECT_EQ(s, p.start) << p.what;
        EXPECT_EQ(e, p.end) << p.what;
        EXPECT_EQ(cs, p.column_start) << p.what;
        EXPECT_EQ(ce, p.column_end) << p.what;
    }
    std::int32_t rs = -1, re = -1, row_s = -1, row_e = -1;
    g.get_row_span(0, 0, 1, rs, re, 1, row_s, row_e);
    EXPECT_EQ(rs, 500);
    EXPECT_EQ(re, 1400);
    EXPECT_EQ(row_s, 950);
    EXPECT_EQ(row_e, 1400);
    // The frozen column stays put, scrolled columns move back by the scroll, the margin sits at the end.
    EXPECT_EQ(g.column_start(0), 0);
    EXPECT_EQ(g.column_start(1), 1000 - 200);
    EXPECT_EQ(g.column_start(3), 6000 - 800);
    EXPECT_EQ(g.column_width(2), 6000 - 800 - (2000 - 200)); // stretched to the margin
}

TEST(SheetViewGeometry, ZoneRectToDeviceTakesTheColumnScrollFromTheMapping) {
    // Frozen column 0 (0..1000), scrolling columns 1-2, margin column 3 (800 wide), scrolled by 200.
    std::vector<Sheet_view_column> c = {{1000}, {1000}, {1000}, {800}};
    struct Case {
        const char* name;
        std::uint16_t kind;
        std::int32_t first, last; // columns of the block, over row 0
        std::uint32_t zone;
        const char* device;
    };
    using G = Sheet_geometry;
    const Case cases[] = {
        {"frozen: scaled only", 2, 0, 0, G::zone_frozen, "0,50,100,95"},
        {"scrolling: moved back by the scroll", 2, 1, 1, G::zone_scrolling, "80,50,180,95"},
        {"margin: stays at the end", 2, 3, 3, G::zone_margin, "520,50,600,95"},
        {"frozen to scrolling: only the end moves", 2, 0, 1, G::zone_frozen | G::zone_scrolling,
         "0,50,180,95"},
        {"scrolling to margin", 2, 2, 3, G::zone_scrolling | G::zone_margin, "180,50,600,95"},
        {"reversed: scrolled and mirrored", 3, 1, 1, G::zone_scrolling, "420,205,520,250"},
        {"transposed: the scroll runs down the screen", 4, 1, 1, G::zone_scrolling, "205,80,250,180"},
    };
    for (const Case& k : cases) {
        Spreadsheet_layout l = small_layout(k.kind);
        l[Spreadsheet_layout::first_scrolled_column] = 1;
        l[Spreadsheet_layout::first_trailing_column] = 3;
        l[Spreadsheet_layout::column_offset] = -200;
        const Sheet_geometry g(l, c, rows(2), ratio, ratio);
        Sheet_rect r;
        EXPECT_EQ(g.get_range_rect(k.first, 0, k.last, 0, r), k.zone) << k.name;
        ASSERT_TRUE(g.zone_rect_to_device(r, k.zone)) << k.name;
        EXPECT_EQ(str(r), k.device) << k.name;
        // What the window shows: the view frame lands on the same pixels.
        const Sheet_rect view{g.column_start(k.first), g.row_start(0),
                              g.column_start(k.last) + g.column_width(k.last),
                              g.row_start(0) + g.row_height(0)};
        EXPECT_EQ(str(g.view_rect_to_device(view)), k.device) << k.name;
    }
    const Sheet_geometry g(small_layout(), c, rows(2), ratio, ratio);
    Sheet_rect untouched{1, 2, 3, 4};
    EXPECT_FALSE(g.zone_rect_to_device(untouched, 0)) << "a block over all three zones has no rectangle";
    EXPECT_EQ(str(untouched), "1,2,3,4");
}

TEST(SheetViewGeometry, BandsAlongTheRowAxis) {
    Sheet_geometry g(small_layout(), three_columns(), rows(4), ratio, ratio);
    struct Case {
        std::uint32_t bands;
        std::int32_t start, end;
    };
    const Case cases[] = {
        {0, 0, 3000},
        {Sheet_geometry::band_header, 0, 500},
        {Sheet_geometry::band_rows, 500, 2700},
        {Sheet_geometry::band_summary, 2700, 3000},
        {Sheet_geometry::band_header | Sheet_geometry::band_summary, 0, 3000},
        {Sheet_geometry::band_rows | Sheet_geometry::band_summary, 500, 3000},
    };
    for (const Case& c : cases) {
        std::int32_t s = -1, e = -1;
        g.get_band_span(s, e, c.bands);
        EXPECT_EQ(s, c.start) << c.bands;
        EXPECT_EQ(e, c.end) << c.bands;
    }
}

// The one pass over the rows gives each row the start and end that asking for that row alone does: rows
// of no height, a scrolled first row and rows far past what device arithmetic takes.
TEST(SheetViewGeometry, RowSpansInOnePassAreTheRowsOwn) {
    Spreadsheet_layout l = small_layout();
    l[Spreadsheet_layout::scroll_origin] = 120;
    std::vector<Sheet_view_row> r = rows(3);
    r.push_back(Sheet_view_row{0});
    r.push_back(Sheet_view_row{0x30000000});
    r.push_back(Sheet_view_row{0x30000000});
    r.push_back(Sheet_view_row{450});
    const Sheet_geometry g(l, three_columns(), r, ratio, ratio);
    std::int32_t seen = 0;
    g.for_each_row_span([&](std::int32_t row, std::int32_t start, std::int32_t end) {
        EXPECT_EQ(row, seen++);
        EXPECT_EQ(start, g.row_start(row)) << row;
        EXPECT_EQ(end, g.row_start(row) + g.row_height(row)) << row;
    });
    EXPECT_EQ(seen, g.row_count());
}

TEST(SheetViewGeometry, ZoomAndLineWidths) {
    Spreadsheet_layout l = small_layout();
    l[Spreadsheet_layout::zoom] = 0; // would divide by zero on the way back to sheet units
    Sheet_geometry g(l, three_columns(), rows(1), ratio, ratio);
    EXPECT_EQ(g.zoom, 10000);
    EXPECT_EQ(g.from_device({50, 50}), (Sheet_point{500, 500}));
    l[Spreadsheet_layout::zoom] = 20000;
    Sheet_geometry z(l, three_columns(), rows(1), ratio, ratio);
    EXPECT_EQ(z.thin_line(), 2);
    EXPECT_EQ(z.thick_line(), 6);
    EXPECT_EQ(z.to_device_length(Sheet_geometry::tree_step), 89); // 89.8 truncated
    // A ratio of 0 and a sheet of no extent divide by nothing.
    Spreadsheet_layout none = blank_view_layout();
    Sheet_geometry e(none, {}, {}, 0, 0);
    EXPECT_EQ(e.ratio_x, 10000);
    EXPECT_EQ(e.from_device({3, 4}), (Sheet_point{3, 4}));
    EXPECT_EQ(e.get_column_range_zones(0, -1), 0u);
    none[Spreadsheet_layout::row_scroll_delta] = 450;
    Sheet_refresh_planner p(nullptr, 0, none, {}, {}, 0, 0);
    p.run_steps(p.get_refresh_steps());
}

// The margins' device rectangles in each orientation, over the row-axis part the flags choose. Bands:
// leading 1000 (column 0), trailing 1500 (column 2), header 500, summary 300; ten units a pixel.
TEST(SheetViewGeometry, MarginRectanglesInEachOrientation) {
    struct Case {
        const char* name;
        std::uint16_t kind;
        bool left;
        std::uint32_t flags;
        Sheet_rect expected;
    };
    const Case cases[] = {
        {"plain left margin", 2, true, 0, {0, 0, 100, 300}},
        {"plain left margin's header", 2, true, 0x100000, {0, 0, 100, 50}},
        {"plain right margin", 2, false, 0, {450, 0, 600, 300}},
        {"plain right margin's rows", 2, false, 0x100, {450, 50, 600, 270}},
        {"plain right margin's summary", 2, false, 1, {450, 270, 600, 300}},
        {"plain right margin from the header's end", 2, false, 0x101, {450, 50, 600, 300}},
        {"reversed left margin", 3, true, 0, {500, 0, 600, 300}},
        {"reversed left margin's header", 3, true, 0x100000, {500, 250, 600, 300}},
        {"reversed right margin's rows", 3, false, 0x100, {0, 30, 150, 250}},
        {"transposed left margin", 4, true, 0, {0, 0, 300, 100}},
        {"transposed left margin's header", 4, true, 0x100000, {250, 0, 300, 100}},
        {"transposed right margin's rows", 4, false, 0x100, {30, 450, 250, 600}},
        {"transposed right margin's summary", 4, false, 1, {0, 450, 30, 600}},
        {"transposed and reversed left margin", 5, true, 0, {0, 500, 300, 600}},
        {"transposed and reversed left margin's header", 5, true, 0x100000, {0, 500, 50, 600}},
        {"transposed and reversed right margin", 5, false, 0, {0, 0, 300, 150}},
        {"transposed and reversed right margin's summary", 5, false, 1, {270, 0, 300, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spreadsheet_layout l = small_layout(c.kind);
        l[Spreadsheet_layout::first_scrolled_column] = 1;
        l[Spreadsheet_layout::first_trailing_column] = 2;
        const Sheet_geometry g(l, three_columns(), rows(4), ratio, ratio);
        const Sheet_rect r = c.left ? g.get_left_margin_rect(c.flags) : g.get_right_margin_rect(c.flags);
        EXPECT_EQ(r, c.expected) << str(r);
    }
    // A trailing band that would leave less than the leading band before it starts the leading band's
    // width before the end.
    Spreadsheet_layout l = small_layout();
    l[Spreadsheet_layout::first_scrolled_column] = 1;
    l[Spreadsheet_layout::first_trailing_column] = 2;
    const Sheet_geometry wide(l, {{4000, true, 1}, {500, true, 1}, {3000, true, 1}}, rows(4), ratio, ratio);
    EXPECT_EQ(wide.get_right_margin_rect(0), (Sheet_rect{200, 0, 500, 300}))
        << str(wide.get_right_margin_rect(0));
    // Without margins both are empty.
    const Sheet_geometry none(small_layout(), three_columns(), rows(4), ratio, ratio);
    EXPECT_TRUE(sheet_paint::rect_empty(none.get_left_margin_rect(0)));
    EXPECT_TRUE(sheet_paint::rect_empty(none.get_right_margin_rect(0)));
}

// The start and end corners a rectangle takes in each orientation, and the axis steps as points.
TEST(SheetViewGeometry, RectangleCornersAndZonePointsFollowTheOrientation) {
    struct Case {
        const char* name;
        std::uint16_t kind;
        Sheet_rect after; // start (7, 8), then end (1, 2)
        Sheet_point column_step, row_step;
    };
    const Case cases[] = {
        {"plain", 2, {7, 8, 1, 2}, {1, 0}, {0, 1}},
        {"reversed", 3, {1, 2, 7, 8}, {-1, 0}, {0, -1}},
        {"transposed", 4, {1, 8, 7, 2}, {0, 1}, {-1, 0}},
        {"transposed and reversed: the start into left and bottom", 5, {7, 2, 1, 8}, {0, -1}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet_geometry g(small_layout(c.kind), three_columns(), rows(2), ratio, ratio);
        Sheet_rect r{};
        g.set_rect_start(r, {7, 8});
        g.set_rect_end(r, {1, 2});
        EXPECT_EQ(r, c.after) << str(r);
        Sheet_point points[4];
        g.get_zone_points(points);
        EXPECT_EQ(points[0], c.column_step);
        EXPECT_EQ(points[1], c.row_step);
        const bool t = (c.kind & 4) != 0;
        EXPECT_EQ(points[2], (t ? Sheet_point{0, 1} : Sheet_point{1, 0}));
        EXPECT_EQ(points[3], (t ? Sheet_point{1, 0} : Sheet_point{0, 1}));
    }
}

// The mapping's own conversions: a size in place, the logical extent beside its device one, and an
// origin that replaces the flips but keeps the other flag bits.
TEST(SheetViewGeometry, MappingConvertsSizesAndExtentsAndReplacesTheFlips) {
    Sheet_device_mapping m(ratio, ratio / 2);
    m.zoom = 20000;
    Sheet_point size{1000, 500};
    m.logical_to_device_size(size);
    EXPECT_EQ(size, (Sheet_point{200, 200}));
    EXPECT_EQ(m.logical_to_device_x(1000), 200);
    EXPECT_EQ(m.logical_to_device_y(1000), 400);
    m.set_logical_extent({1000, 3000});
    EXPECT_EQ((Sheet_point{m.logical_extent_x, m.logical_extent_y}), (Sheet_point{1000, 3000}));
    EXPECT_EQ((Sheet_point{m.mirror_extent_x, m.mirror_extent_y}), (Sheet_point{200, 1200}));
    m.flags = 0x10 | Sheet_device_mapping::mirror_x | Sheet_device_mapping::mirror_y;
    m.set_origin(5, 6, Sheet_device_mapping::mirror_x);
    EXPECT_EQ(m.flags, 0x10 | Sheet_device_mapping::mirror_x);
    EXPECT_EQ((Sheet_point{m.origin_x, m.origin_y}), (Sheet_point{5, 6}));
    m.set_origin(0, 0, 0);
    EXPECT_EQ(m.flags, 0x10) << "a plain kind mirrors nothing";
}

// ---- planner ---------------------------------------------------------------------------------------------

struct Recording_target : User_assistance_interface {
    std::vector<std::string> log;
    long update_content(long code, Update_content_commands* commands) override {
        std::string s = "update " + std::to_string(code) + ":";
        for (const Update_content_command* c = commands ? commands->first_command() : nullptr; c; c = c->next)
            s += " " + describe(c);
        log.push_back(s);
        return 1;
    }
    using User_assistance_interface::update_content;

    static std::string describe(const Update_content_command* c) {
        if (c->code() == Sheet_repaint_command::code_value) {
            auto* r = static_cast<const Sheet_repaint_command*>(c);
            return "repaint(" + str(r->rect) + ")";
        }
        if (c->code() == Sheet_scroll_command::code_value) {
            auto* s = static_cast<const Sheet_scroll_command*>(c);
            return "scroll(" + std::to_string(s->dx) + "," + std::to_string(s->dy) + " " +
                   str(s->scroll_rect) + " clip " + str(s->clip_rect) + ")";
        }
        return "code" + std::to_string(c->code());
    }
};

// Every command queued for the target, in order; the queue is emptied.
std::vector<std::string> take_commands(Recording_target& t) {
    std::vector<std::string> out;
    auto entry = thread_update_requests()->take(&t);
    for (const Update_content_command* c = entry ? entry->first_command() : nullptr; c; c = c->next)
        out.push_back(Recording_target::describe(c));
    return out;
}

TEST(SheetRefreshPlanner, StepTable) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint16_t kind;
        std::int32_t row_scroll, column_scroll;
        bool layout_changed, rows_changed, cursor;
        std::uint32_t steps;
        bool immediate;
    };
    using P = Sheet_refresh_planner;
    const Case cases[] = {
        {"nothing wins over repaint all", P::change_nothing | P::change_repaint_all, 2, 0, 0, false, false,
         false, 0, false},
        {"nothing with at once: no step, nothing immediate", P::change_nothing | P::change_at_once, 2, 0, 0,
         false, false, false, 0, false},
        {"repaint all", P::change_repaint_all, 2, 450, 0, false, true, true, 64, false},
        {"at once with repaint all", P::change_at_once | P::change_repaint_all, 2, 0, 0, false, false, false,
         64, true},
        {"row scroll", 0, 2, 450, 0, false, false, false, 1, true},
        {"column scroll", 0, 2, 0, 300, false, false, false, 2, true},
        {"transposed row scroll moves the screen sideways", 0, 4, 450, 0, false, false, false, 2, true},
        {"transposed column scroll moves it up", 0, 5, 0, 300, false, false, false, 1, true},
        {"scroll and layout change: whole sheet, still at once", 0, 2, 450, 0, true, false, false, 64, true},
        {"repaint unless scrolled, not scrolled", P::change_repaint_all_unless_scrolled, 2, 0, 0, false, true,
         false, 64, false},
        {"repaint unless scrolled, scrolled", P::change_repaint_all_unless_scrolled, 2, 450, 0, false, true,
         false, 1 | 4, true},
        {"changed rows and cursor", 0, 2, 0, 0, false, true, true, 4 | 8, false},
        {"no change", 0, 2, 0, 0, false, false, false, 0, false},
    };
    for (const Case& c : cases) {
        Spreadsheet_layout l = small_layout(c.kind);
        l[Spreadsheet_layout::row_scroll_delta] = c.row_scroll;
        l[Spreadsheet_layout::column_scroll_delta] = c.column_scroll;
        Spreadsheet_layout::Layout_band band = l.get_band();
        band.words[4] = c.layout_changed ? 0x100 : 0; // the second request byte
        l.set_band(band);
        l[Spreadsheet_layout::selection_changed] = c.rows_changed;
        l.set_band_2({c.cursor ? Spreadsheet_layout::Layout_band_2::flag_set : 0, -1, -1, -1, -1});
        Sheet_refresh_planner p(nullptr, c.flags, l, three_columns(), rows(4), ratio, ratio);
        EXPECT_EQ(p.get_refresh_steps(), c.steps) << c.name;
        EXPECT_EQ(p.immediate(), c.immediate) << c.name;
    }
}

TEST(SheetRefreshPlanner, ScrollBecomesOneScrollAndTheUncoveredStrip) {
    Recording_target t;
    struct Case {
        const char* name;
        std::uint16_t kind;
        std::int32_t row_delta, column_delta;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"one row down the data: pixels move up",
         2,
         450,
         0,
         {"scroll(0,-45 0,95,600,269 clip 0,50,600,270)", "repaint(0,224,600,271)"}},
        {"one row up: pixels move down",
         2,
         -450,
         0,
         {"scroll(0,45 0,51,600,225 clip 0,50,600,270)", "repaint(0,49,600,96)"}},
        {"more rows than the zone shows: one repaint", 2, 3000, 0, {"repaint(0,50,600,270)"}},
        {"columns to the right: pixels move left",
         2,
         0,
         500,
         {"scroll(-50,0 50,0,600,300 clip 0,0,600,300)", "repaint(548,0,602,300)"}},
        {"transposed: a row scroll moves sideways",
         4,
         450,
         0,
         {"scroll(45,0 30,0,205,600 clip 30,0,250,600)", "repaint(28,0,77,600)"}},
    };
    for (const Case& c : cases) {
        Spreadsheet_layout l = small_layout(c.kind);
        l[Spreadsheet_layout::row_scroll_delta] = c.row_delta;
        l[Spreadsheet_layout::column_scroll_delta] = c.column_delta;
        Sheet_refresh_planner p(&t, 0, l, three_columns(), rows(4), ratio, ratio);
        p.run_steps(p.get_refresh_steps());
        EXPECT_EQ(take_commands(t), c.commands) << c.name;
    }
}

// A scroll by any amount leaves the screen as a fresh picture would be: a column of pixels, each the
// row it shows, is painted at the old scroll, moved and repainted as the commands say, and compared with
// one painted at the new scroll. Rows 45.5 pixels high and scrolls by fractions of a pixel round the two
// edges of a row apart from where its moved pixels land.
TEST(SheetRefreshPlanner, ScrolledPixelsAndRepaintsMakeTheFreshPicture) {
    const std::int32_t height = 455;
    const auto picture = [&](std::int32_t origin) {
        Spreadsheet_layout l = small_layout();
        l[Spreadsheet_layout::scroll_origin] = origin;
        return Sheet_geometry(l, three_columns(), rows(8, height), ratio, ratio);
    };
    // Pixel y shows the row the geometry puts there, where the rect reaches; -1 past the last row.
    const auto paint = [](const Sheet_geometry& g, std::vector<int>& screen, std::int32_t from,
                          std::int32_t to) {
        for (std::int32_t y = std::max(from, 0); y < std::min<std::int32_t>(to, screen.size()); ++y) {
            int shown = -1;
            g.for_each_row_span([&](std::int32_t row, std::int32_t, std::int32_t) {
                const Sheet_rect r = g.range_device_rect(0, row, 0, row);
                if (y >= r.top && y < r.bottom)
                    shown = row;
            });
            screen[static_cast<std::size_t>(y)] = shown;
        }
    };
    constexpr std::int32_t top = 50, bottom = 270; // below the header, above the summary
    for (const std::int32_t delta : {7, 13, 3, -3, -8, 455, -455, 918, -913}) {
        const std::int32_t before = 1000, after = before + delta;
        std::vector<int> screen(300, -2);
        paint(picture(before), screen, top, bottom);
        Spreadsheet_layout l = small_layout();
        l[Spreadsheet_layout::scroll_origin] = after;
        l[Spreadsheet_layout::row_scroll_delta] = delta;
        Recording_target t;
        Sheet_refresh_planner p(&t, 0, l, three_columns(), rows(8, height), ratio, ratio);
        p.run_steps(p.get_refresh_steps());
        const auto entry = thread_update_requests()->take(&t);
        for (const Update_content_command* c = entry ? entry->first_command() : nullptr; c; c = c->next) {
            if (c->code() == Sheet_scroll_command::code_value) {
                const auto& s = static_cast<const Sheet_scroll_command&>(*c);
                const std::vector<int> was = screen;
                for (std::int32_t y = s.scroll_rect.top; y < s.scroll_rect.bottom; ++y) {
                    const std::int32_t to = y + s.dy;
                    if (to >= s.clip_rect.top && to < s.clip_rect.bottom)
                        screen[static_cast<std::size_t>(to)] = was[static_cast<std::size_t>(y)];
                }
            } else if (c->code() == Sheet_repaint_command::code_value) {
                const auto& r = static_cast<const Sheet_repaint_command&>(*c).rect;
                paint(p, screen, std::max(r.top, top), std::min(r.bottom, bottom));
            }
        }
        std::vector<int> fresh(300, -2);
        paint(p, fresh, top, bottom);
        EXPECT_EQ(screen, fresh) << "scrolled by " << delta;
    }
}

TEST(SheetRefreshPlanner, RibbonCutByTheStripIsRepaintedWhole) {
    Recording_target t;
    Spreadsheet_layout l = small_layout();
    l[Spreadsheet_layout::row_scroll_delta] = 450;
    auto columns = three_columns();
    columns[0].cell_type = Sheet_geometry::type_ribbon;
    Sheet_refresh_planner p(&t, 0, l, columns, rows(4), ratio, ratio);
    p.run_steps(p.get_refresh_steps());
    const auto commands = take_commands(t);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[2], "repaint(0,0,100,300)");
}

TEST(SheetRefreshPlanner, ChangedRowsRepaintTheirRowsAndClearTheMarks) {
    Recording_target t;
    Spreadsheet_layout l = small_layout();
    l[Spreadsheet_layout::selection_changed] = 1;
    l[Spreadsheet_layout::active_row] = 2;
    auto r = rows(5);
    r[0].entry_flags |= Sheet_view_row::entry_repaint;
    r[1].entry_flags |= Sheet_view_row::entry_changed; // changed mark only, unmarked: repainted
    r[3].entry_flags |= Sheet_view_row::entry_changed; // changed mark only and marked: left alone
    r[3].marked = true;
    r[4].entry_flags = 0; // no row
    r[4].marked = true;
    Sheet_refresh_planner p(&t, 0, l, three_columns(), r, ratio, ratio);
    p.refresh_changed_rows();
    EXPECT_EQ(take_commands(t), (std::vector<std::string>{"repaint(-2,48,602,97)", "repaint(-2,93,602,142)",
                                                          "repaint(-2,138,602,187)"}));
    for (const Sheet_view_row& row : p.rows())
        EXPECT_EQ(row.entry_flags & (Sheet_view_row::entry_changed | Sheet_view_row::entry_repaint), 0);

    l[Spreadsheet_layout::repaint_marked_rows] = 1;
    Sheet_refresh_planner q(&t, 0, l, three_columns(), r, ratio, ratio);
    q.refresh_changed_rows();
    EXPECT_EQ(take_commands(t).size(), 4u);

    Sheet_refresh_planner empty(&t, 0, l, three_columns(), {}, ratio, ratio);
    empty.refresh_changed_rows();
    EXPECT_TRUE(take_commands(t).empty());

    // A sheet with frozen, scrolled and margin columns, scrolled across: a changed row runs over all
    // three zones, which have no zone code together; it is still repainted from the sheet's start to
    // the margin's end.
    Spreadsheet_layout zones = small_layout();
    zones[Spreadsheet_layout::selection_changed] = 1;
    zones[Spreadsheet_layout::first_scrolled_column] = 1;
    zones[Spreadsheet_layout::first_trailing_column] = 3;
    zones[Spreadsheet_layout::column_offset] = -200;
    std::vector<Sheet_view_column> four = {{1000}, {1000}, {1000}, {800}};
    Sheet_refresh_planner z(&t, 0, zones, four, {r[0]}, ratio, ratio);
    z.refresh_changed_rows();
    EXPECT_EQ(take_commands(t), std::vector<std::string>{"repaint(-2,48,602,97)"});
}

TEST(SheetRefreshPlanner, CursorCellsAndWholeSheet) {
    Recording_target t;
    Spreadsheet_layout l = small_layout();
    l.set_band_2({Spreadsheet_layout::Layout_band_2::flag_set, 1, 2, 1, 2});
    Sheet_refresh_planner p(&t, 0, l, three_columns(), rows(4), ratio, ratio);
    p.refresh_cursor_cells();
    // Rows both -1: the columns' whole height, header and summary included.
    l.set_band_2({Spreadsheet_layout::Layout_band_2::flag_set, 1, -1, 1, -1});
    Sheet_refresh_planner q(&t, 0, l, three_columns(), rows(4), ratio, ratio);
    q.refresh_cursor_cells();
    q.refresh_whole_sheet();
    EXPECT_EQ(take_commands(t), (std::vector<std::string>{"repaint(98,138,302,187)", "repaint(98,-2,302,302)",
                                                          "repaint(0,0,600,300)"}));
}

TEST(SheetRefreshPlanner, PostRefreshHandsScrollsOverAtOnceElseLeavesThemQueued) {
    Recording_target t;
    Spreadsheet_layout l = small_layout();
    l[Spreadsheet_layout::row_scroll_delta] = 450;
    Spreadsheet_layout::Layout_band band = l.get_band();
    band.words[4] = 0x1; // the first request byte
    l.set_band(band);
    Sheet_refresh_planner p(&t, 0, l, three_columns(), rows(4), ratio, ratio);
    p.run_steps(p.get_refresh_steps());
    p.post_refresh();
    ASSERT_EQ(t.log.size(), 1u);
    EXPECT_EQ(t.log[0], "update 0: repaint(0,0,600,300) code4097");
    EXPECT_TRUE(take_commands(t).empty());

    Spreadsheet_layout quiet = small_layout();
    quiet[Spreadsheet_layout::selection_changed] = 1;
    quiet[Spreadsheet_layout::active_row] = 0;
    Sheet_refresh_planner q(&t, 0, quiet, three_columns(), rows(4), ratio, ratio);
    q.run_steps(q.get_refresh_steps());
    q.post_refresh();
    EXPECT_EQ(t.log.size(), 1u);
    EXPECT_EQ(take_commands(t), (std::vector<std::string>{"repaint(-2,48,602,97)", "code4097"}));

    // Without a target nothing is queued.
    Sheet_refresh_planner none(nullptr, 0, quiet, three_columns(), rows(4), ratio, ratio);
    none.run_steps(none.get_refresh_steps());
    none.post_refresh();
    EXPECT_TRUE(take_commands(t).empty());
}

} // namespace
