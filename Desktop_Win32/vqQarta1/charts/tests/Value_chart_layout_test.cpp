// The axes a value chart's template names, the collection tool they choose, and where a value chart's
// ranges put its drawing.
#include "charts/Time_location_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace charts;

TEST(ValueChartAxes, AnAxisUnitIsAPositiveFactorAndTheNameAfterOneSpace) {
    struct Case {
        const char* text;
        bool accepted;
        double factor;
        const char* name;
    };
    const Case cases[] = {
        {"1000 km", true, 1000, "km"},
        {"0.5 t", true, 0.5, "t"},
        {"1", true, 1, ""},
        {"1 m3 of earth", true, 1, "m3 of earth"},
        // Refused: the unit stays as it was.
        {"", false, 7, "was"},
        {"km", false, 7, "was"},
        {"0 km", false, 7, "was"},
        {"-10 km", false, 7, "was"},
        {"1,5 km", false, 7, "was"},
        {"inf km", false, 7, "was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        Chart_axis_unit unit{7, "was"};
        EXPECT_EQ(parse_chart_axis_unit(c.text, unit), c.accepted);
        EXPECT_EQ(unit.factor, c.factor);
        EXPECT_EQ(unit.name, c.name);
    }
}

TEST(ValueChartAxes, TheTemplatesWordsChooseTheAxesAndTheCollectionTool) {
    struct Case {
        const char* text;
        bool accepted;
        int horz, vert;
        long tool;
    };
    const Case cases[] = {
        {"time location", true, axis_mode_time, axis_mode_location, 1000},
        {"location time", true, axis_mode_location, axis_mode_time, 1000},
        {"value value", true, axis_mode_value, axis_mode_value, 1001},
        {"time value", true, axis_mode_time, axis_mode_value, 1002},
        {"value time", true, axis_mode_value, axis_mode_time, 1002},
        {"location value", true, axis_mode_location, axis_mode_value, 1003},
        {"value location", true, axis_mode_value, axis_mode_location, 1003},
        // Refused: the axes stay time against location.
        {"", false, axis_mode_time, axis_mode_location, 1000},
        {"time time", false, axis_mode_time, axis_mode_location, 1000},
        {"location", false, axis_mode_time, axis_mode_location, 1000},
        {"time  value", false, axis_mode_time, axis_mode_location, 1000},
        {"Time value", false, axis_mode_time, axis_mode_location, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        Time_location_axes axes;
        EXPECT_EQ(parse_chart_axes(c.text, axes), c.accepted);
        EXPECT_EQ(axes.horz_mode, c.horz);
        EXPECT_EQ(axes.vert_mode, c.vert);
        EXPECT_EQ(chart_tool_id(axes), c.tool);
        EXPECT_EQ(has_value_axis(axes), c.tool != 1000);
    }
}

TEST(ValueChartLayout, TheRangesSpreadOverTheExtentWithValuesRisingUpwards) {
    // 0 to 6000 across 12000 hundredths of a millimetre, 0 to 200 over 6400: at zoom 1 a hundredth of a
    // millimetre is 96 / 2540 of a pixel, truncated.
    const RECT margins{10, 20, 30, 40};
    Value_chart_layout l = layout_value_chart({0, 6000}, {0, 200}, SIZE{12000, 6400}, 1.0, margins);
    EXPECT_DOUBLE_EQ(l.horz_density, 0.5);
    EXPECT_DOUBLE_EQ(l.vert_density, 1.0 / 32);
    EXPECT_EQ(l.drawing.left, -10);
    EXPECT_EQ(l.drawing.right, 453 + 30);
    EXPECT_EQ(l.drawing.top, -241 - 20); // the top is the range's end, mirrored
    EXPECT_EQ(l.drawing.bottom, 40);

    // A range away from 0 (a time's raw minutes) starts the drawing there; zoom 2 doubles it.
    l = layout_value_chart({60000000, 60001000}, {64, 192}, SIZE{1000, 1024}, 2.0, RECT{0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(l.horz_density, 1.0);
    EXPECT_DOUBLE_EQ(l.vert_density, 0.125);
    EXPECT_EQ(l.drawing.left, 4535433);
    EXPECT_EQ(l.drawing.right, 4535508);
    EXPECT_EQ(l.drawing.top, -116);
    EXPECT_EQ(l.drawing.bottom, -38);

    // An empty or reversed range, or no extent, keeps a density of 1.
    for (const Value_axis_range r : {Value_axis_range{5, 5}, Value_axis_range{9, 1}}) {
        l = layout_value_chart(r, r, SIZE{100, 0}, 1.0, RECT{0, 0, 0, 0});
        EXPECT_DOUBLE_EQ(l.horz_density, 1.0);
        EXPECT_DOUBLE_EQ(l.vert_density, 1.0);
    }
}

} // namespace
