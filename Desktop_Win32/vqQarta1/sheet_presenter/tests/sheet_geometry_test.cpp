#include "sheet_presenter/Sheet_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

Sheet_layout_words layout_of(std::int16_t kind) {
    Sheet_layout_words l;
    l.kind = kind;
    l.column_origin = 10;
    l.first_row_offset = 20;
    l.column_header = 500;
    l.row_header = 300;
    l.client_x = 3900;
    l.client_y = 2300;
    l.room_x = 3000;
    l.room_y = 2000;
    l.footer = 400;
    l.frozen = 100;
    return l;
}

TEST(Sheet_device_mapping, ConstructedMappingScalesByTheRatiosAndInvertsUpToRounding) {
    const Sheet_device_mapping m(26458, 26458);
    for (const Sheet_point p : {Sheet_point{0, 0}, {2646, 5292}, {-1000, 777}, {123456, -98765}}) {
        const Sheet_point d = m.logical_to_device_point(p);
        EXPECT_EQ(d.x, static_cast<std::int32_t>(static_cast<std::int64_t>(p.x) * 10000 / 26458));
        EXPECT_EQ(d.y, static_cast<std::int32_t>(static_cast<std::int64_t>(p.y) * 10000 / 26458));
        const Sheet_point back = m.device_to_logical_point(d);
        EXPECT_LE(std::abs(back.x - p.x), 3);
        EXPECT_LE(std::abs(back.y - p.y), 3);
    }
}

TEST(Sheet_geometry, OrientationsMirrorZoneAndOrientTheirAxes) {
    struct Case {
        std::int16_t kind;
        std::int32_t flags;
        Sheet_point origin;
        Sheet_rect client, scroll;
        std::int32_t stretch_end;
        Sheet_point column_vector, row_vector;
    };
    const Case cases[] = {
        {2, 0, {10, 20}, {-510, -320, 3390, 1980}, {-10, -20, 2990, 1980}, 2990, {1, 0}, {0, 1}},
        {3, 3, {10, 20}, {3390, 1980, -510, -320}, {2990, 1880, -10, -120}, 2990, {-1, 0}, {0, -1}},
        {4, 1, {20, 10}, {3580, -510, -320, 1790}, {3480, -10, 480, 1990}, 1990, {0, 1}, {-1, 0}},
        {5, 2, {20, 10}, {-320, 1790, 3580, -510}, {-20, 1390, 2980, -610}, 1390, {0, -1}, {1, 0}},
        {7, 0, {10, 20}, {}, {}, 0, {1, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Sheet_geometry g(layout_of(c.kind), {}, {});
        EXPECT_EQ(g.flags, c.flags);
        EXPECT_EQ((Sheet_point{g.origin_x, g.origin_y}), c.origin);
        EXPECT_EQ(g.client_zone(), c.client);
        EXPECT_EQ(g.scroll_zone(), c.scroll);
        EXPECT_EQ(g.stretch_end(), c.stretch_end);
        EXPECT_EQ(g.column_vector(), c.column_vector);
        EXPECT_EQ(g.row_vector(), c.row_vector);
        for (const Sheet_point p : {Sheet_point{0, 0}, {-300, 1500}, {2990, -20}}) {
            EXPECT_EQ(g.device_to_logical_point(g.logical_to_device_point(p)), p) << p.x << "," << p.y;
        }
    }
}

TEST(Sheet_geometry, ZoomBelowOneIsFullSizeAndTheStretchColumnFillsItsRoom) {
    Sheet_layout_words l = layout_of(2);
    l.zoom = 0;
    Sheet_geometry g(l, {{0, 500}, {0, 1000}, {0, 700}, {0, 900, 1, false}}, {});
    EXPECT_EQ(g.zoom, 10000);
    g.stretch_column = 2;
    EXPECT_EQ(g.get_column_width(2, 1000), 1990) << "from its start to the stretch end";
    EXPECT_EQ(g.get_column_width(2, 2800), 700) << "never below its own width";
    EXPECT_EQ(g.get_column_width(3, 0), 0) << "hidden";
    EXPECT_EQ(g.get_column_width(9, 0), 0);
}

// Kind 2 at full size, one device unit per logical unit: logical (0, 0) is device (500, 300). A leading
// column 0 (500), scrolled columns 1-3 (1000 each), no trailing column; four rows of 450.
class Hit_test : public ::testing::Test {
public:
    Sheet_geometry make(int date_column = -1, bool lock = false, int stretch = -1) {
        Sheet_layout_words l;
        l.kind = 2;
        l.column_header = 500;
        l.row_header = 300;
        l.room_x = 3000;
        l.room_y = 2000;
        l.client_x = 3500;
        l.client_y = 2300;
        l.active_row = 1;
        l.active_column = 2;
        std::vector<Sheet_column> columns{{0, 500}, {0, 1000}, {0, 1000}, {0, 1000}};
        if (date_column >= 0)
            columns[static_cast<std::size_t>(date_column)].cell_type = Sheet_geometry::type_date;
        columns[2].resizing_locked = lock;
        Sheet_geometry g(l, columns, std::vector<Sheet_geometry_row>(4, Sheet_geometry_row{450}));
        g.first_scrolled_column = 1;
        g.first_trailing_column = -1;
        g.stretch_column = stretch;
        return g;
    }
};

TEST_F(Hit_test, ZonesCellsAndActions) {
    struct Case {
        const char* name;
        Sheet_point logical;
        int date_column;
        bool lock;
        int stretch;
        std::uint32_t zone;
        Sheet_point cell;
        std::uint32_t action;
        std::uint32_t extra;
    };
    const Case cases[] = {
        {"outside every zone", {-600, -400}, -1, false, -1, 0, {-1, -1}, 0, 0},
        {"a data cell", {1500, 200}, -1, false, -1, 0x1100, {2, 0}, 1, 0},
        {"the current text cell edits", {1500, 700}, -1, false, -1, 0x1100, {2, 1}, 0x400000, 0},
        {"the current date cell", {1500, 700}, 2, false, -1, 0x1100, {2, 1}, 0x2000, 0},
        {"near a column end and a row end", {1995, 899}, -1, false, -1, 0x1100, {2, 1}, 48, 0},
        {"3 to 10 before the row end is inside the row",
         {1995, 895},
         -1,
         false,
         -1,
         0x1100,
         {2, 1},
         0x400000,
         0},
        {"beyond the last row", {500, 1900}, -1, false, -1, 0x1100, {1, 3}, 1, 1},
        {"a header border", {1995, -100}, -1, false, -1, 0x101000, {2, 0}, 32, 0},
        {"a locked header border", {1995, -100}, -1, true, -1, 0x101000, {2, 0}, 2, 0},
        {"the stretch column's end without a trailing column",
         {2995, -100},
         -1,
         false,
         3,
         0x101000,
         {3, 0},
         2,
         0},
        {"the leading band", {-250, 700}, -1, false, -1, 0x10100, {0, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet_geometry g = make(c.date_column, c.lock, c.stretch);
        std::uint32_t zone = 99, extra = 0;
        Sheet_point cell{7, 7};
        Sheet_rect rect;
        const Sheet_point device = g.logical_to_device_point(c.logical);
        EXPECT_EQ(g.hit_test(device, zone, cell, rect, 0, extra), c.action);
        EXPECT_EQ(zone, c.zone);
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(extra, c.extra);
    }
}

} // namespace
