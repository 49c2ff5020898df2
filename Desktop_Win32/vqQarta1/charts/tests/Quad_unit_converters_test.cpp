#include "charts/Quad_unit_converters.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/CTimeLocShapeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

// A chart manager at zoom 1 with chosen densities and axis modes.
std::unique_ptr<CTimeLocShapeManager> manager(long horz, long vert, double dx = 0.5, double dy = 2.0,
                                              double mph = 3.0, double lph = 0.25) {
    auto m = std::make_unique<CTimeLocShapeManager>();
    m->SetAxeModes(horz, vert);
    m->SetDensities(dx, dy, mph, lph);
    return m;
}

template <class C> C attached(CTimeLocShapeManager& m) {
    C c;
    c.attach_shape_manager(&m);
    return c;
}

constexpr long T = CTimeLocShapeManager::axis_time;
constexpr long L = CTimeLocShapeManager::axis_location;
constexpr long V = CTimeLocShapeManager::axis_value;

TEST(QuadConverters, SizesFollowTheOrientationAndComeBack) {
    struct Case {
        const char* name;
        long horz, vert;
        SIZE device;
    };
    const Case cases[] = {
        {"natural", T, L, {300, 120}},
        {"exchanged", L, T, {300, 120}},
        {"values only", V, V, {96, 48}},
        {"negative extents", T, L, {-200, 37}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = manager(c.horz, c.vert);
        auto check = [&](const Chart_converter_base& conv, const char* which) {
            SCOPED_TRACE(which);
            SIZE data{}, back{};
            conv.device_to_data_size(data, c.device);
            conv.data_to_device_size(back, data);
            // Up to truncation: within a pixel or two each way.
            EXPECT_NEAR(back.cx, c.device.cx, 2);
            EXPECT_NEAR(back.cy, c.device.cy, 2);
        };
        check(attached<Hi_hi_quad_unit_converter>(*m), "value-value");
        check(attached<Loc_hi_quad_unit_converter>(*m), "location-value");
        check(attached<Time_hi_quad_unit_converter>(*m), "time-value");
        check(attached<Time_loc_quad_unit_converter>(*m), "time-location");
    }
}

TEST(QuadConverters, SizeFormulasPerConverter) {
    // 96 px at zoom 1 are 2540 HIMETRIC.
    const SIZE device{96, 192};
    const double hw = 2540, hh = 5080;
    struct Case {
        const char* name;
        long horz, vert;
        int converter; // 0 vv, 1 lv, 2 tv, 3 tl
        long cx, cy;
    };
    const double dx = 0.5, dy = 2.0, mph = 3.0, lph = 0.25;
    const Case cases[] = {
        {"value-value", T, L, 0, long(hw * dx), long(hh * dy)},
        {"location-value, location upward", V, L, 1, long(hw * dx), long(hh * dy)},
        {"location-value, location across", L, V, 1, long(hh * dy), long(hw * dx)},
        {"time-value, time across", T, V, 2, long(hw * dx), long(hh * dy)},
        {"time-value, time down", V, T, 2, long(hh * dy), long(hw * dx)},
        {"time-location, time across", T, L, 3, long(hw * mph), long(hh * lph)},
        {"time-location, time down", L, T, 3, long(hh * mph), long(hw * lph)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = manager(c.horz, c.vert, dx, dy, mph, lph);
        SIZE out{};
        switch (c.converter) {
        case 0:
            attached<Hi_hi_quad_unit_converter>(*m).device_to_data_size(out, device);
            break;
        case 1:
            attached<Loc_hi_quad_unit_converter>(*m).device_to_data_size(out, device);
            break;
        case 2:
            attached<Time_hi_quad_unit_converter>(*m).device_to_data_size(out, device);
            break;
        default:
            attached<Time_loc_quad_unit_converter>(*m).device_to_data_size(out, device);
            break;
        }
        EXPECT_EQ(out.cx, c.cx);
        EXPECT_EQ(out.cy, c.cy);
    }
}

TEST(QuadConverters, PointsRoundTripAndRectsComeBackNormalised) {
    auto m = manager(T, L, 1.0, 1.0, 60.0, 10.0);
    vq_date start;
    start.SetData(60'000'000);
    m->SetDateRange(start, start + 100000);
    m->SetLocationRange(1000.0, 9000.0);
    const auto tl = attached<Time_loc_quad_unit_converter>(*m);
    const POINT data = Time_loc_quad_unit_converter::make_data_point(start + 6000, 2500.0);
    POINT device{}, back{};
    tl.data_to_device_point(device, data);
    tl.device_to_data_point(back, device);
    // One pixel is 26.46 HIMETRIC: within that many minutes and locations.
    EXPECT_NEAR(back.x, data.x, 60 * 27);
    EXPECT_NEAR(back.y, data.y, 10 * 27);

    Quad_rect r;
    tl.device_to_data_rect(r, RECT{400, 300, 10, 20}); // corners exchanged
    EXPECT_LE(r.left, r.right);
    EXPECT_LE(r.top, r.bottom);

    // A reversed vertical axis runs to negative device units and comes back the same.
    m->SetReversed(false, true);
    tl.data_to_device_point(device, data);
    EXPECT_LT(device.y, 0);
    tl.device_to_data_point(back, device);
    EXPECT_NEAR(back.y, data.y, 10 * 27);
}

TEST(QuadConverters, TimeBitAndDifferencesAndTruncation) {
    EXPECT_EQ(Time_loc_quad_unit_converter::make_data_point(
                  [] {
                      vq_date d;
                      d.SetData(static_cast<std::int32_t>(0x80000010u));
                      return d;
                  }(),
                  -0.7)
                  .x,
              0x10)
        << "bit 31 of the time is cleared";
    EXPECT_EQ(Time_loc_quad_unit_converter::make_data_point(vq_date(), -0.7).y, 0) << "toward zero";
    EXPECT_EQ(Time_loc_quad_unit_converter::make_data_point(vq_date(), 2.9).y, 2);
    auto m = manager(T, L);
    const auto tl = attached<Time_loc_quad_unit_converter>(*m);
    EXPECT_EQ(tl.first_coordinate_difference(1000, 400), -600);
    EXPECT_EQ(tl.second_coordinate_difference(7, 3), -4);
    const auto vv = attached<Hi_hi_quad_unit_converter>(*m);
    EXPECT_EQ(vv.first_coordinate_difference(-5, 5), 10);
}

TEST(QuadConverters, BadDensitiesGiveNoExtent) {
    // The manager never keeps a bad density; a converter given one anyway answers no extent.
    struct Bad_manager : CTimeLocShapeManager {
        double GetXDensity() const override { return 0.0; }
        double GetYDensity() const override { return std::nan(""); }
        double GetMinutesPerHimetric() const override { return -1.0; }
    } m;
    const auto vv = attached<Hi_hi_quad_unit_converter>(m);
    SIZE out{1, 1};
    vv.data_to_device_size(out, SIZE{100, 100});
    EXPECT_EQ(out.cx, 0);
    EXPECT_EQ(out.cy, 0);
    vv.device_to_data_size(out, SIZE{100, 100});
    EXPECT_EQ(out.cx, 0);
    EXPECT_EQ(out.cy, 0);
    const auto tl = attached<Time_loc_quad_unit_converter>(m);
    tl.data_to_device_size(out, SIZE{100, 100});
    EXPECT_EQ(out.cx, 0);

    CTimeLocShapeManager sound;
    sound.SetDensities(0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity());
    EXPECT_EQ(sound.GetXDensity(), 1.0);
    EXPECT_EQ(sound.GetYDensity(), 1.0);
    EXPECT_EQ(sound.GetMinutesPerHimetric(), 1.0);
    EXPECT_EQ(sound.GetLocPerHimetricDensity(), 1.0);
}

TEST(QuadConverters, UserSheetSetsTheTimeAndLocationDensities) {
    CTimeLocShapeManager m;
    vq_date start;
    start.SetData(1'000'000);
    m.SetDateRange(start, start + 21000);
    m.SetLocationRange(0.0, 500.0);
    m.SetUserSheetSize(21.0, 10.0); // 21 cm across for 21000 minutes: one minute per 0.01 mm
    EXPECT_DOUBLE_EQ(m.GetMinutesPerHimetric(), 1.0);
    EXPECT_DOUBLE_EQ(m.GetLocPerHimetricDensity(), 0.05);
    const POINT p = m.TimeLoc2Draw(start + 2540, 0.0);
    EXPECT_EQ(p.x, 96);
    const CTimeLocPoint back = m.Draw2TimeLoc(p);
    EXPECT_NEAR(back.GetTime() - start, 2540, 1);

    // Leaving the mode brings back the densities given; coming back, the sheet's.
    m.SetDensities(1.0, 1.0, 4.0, 2.0);
    EXPECT_FALSE(m.IsUserSheetMode());
    m.SetUserSheetSizeMode(true);
    EXPECT_DOUBLE_EQ(m.GetMinutesPerHimetric(), 1.0);
    EXPECT_DOUBLE_EQ(m.GetLocPerHimetricDensity(), 0.05);
    m.SetUserSheetSizeMode(false);
    EXPECT_DOUBLE_EQ(m.GetMinutesPerHimetric(), 4.0);
    EXPECT_DOUBLE_EQ(m.GetLocPerHimetricDensity(), 2.0);

    // A recalculation follows the sheet; without force an unchanged one leaves the mapping as it was.
    m.SetUserSheetSizeMode(true);
    m.SetDateRange(start, start + 42000);
    EXPECT_DOUBLE_EQ(m.GetMinutesPerHimetric(), 2.0);
    const std::uint64_t stamp = m.GetMappingStamp();
    m.RecalcTLDensities(false);
    EXPECT_EQ(m.GetMappingStamp(), stamp);
    m.RecalcTLDensities(true);
    EXPECT_NE(m.GetMappingStamp(), stamp);

    // Without the project's size the user's location density holds, in the sheet's mode and outside it;
    // a density that cannot be one is not kept.
    m.SetUserLocPerHimetricDensity(0.0);
    EXPECT_DOUBLE_EQ(m.GetUserLocPerHimetricDensity(), 1.0);
    m.SetUserLocPerHimetricDensity(3.0);
    EXPECT_TRUE(m.GetUseProjectSizeInLoc());
    EXPECT_DOUBLE_EQ(m.GetLocPerHimetricDensity(), 0.05) << "the project's locations over the sheet";
    m.SetUseProjectSizeInLoc(false);
    EXPECT_DOUBLE_EQ(m.GetLocPerHimetricDensity(), 3.0);
    EXPECT_DOUBLE_EQ(m.GetMinutesPerHimetric(), 2.0) << "time keeps the sheet's";
    m.SetUserSheetSizeMode(false);
    EXPECT_DOUBLE_EQ(m.GetLocPerHimetricDensity(), 3.0);
    m.SetUseProjectSizeInLoc(true);
    EXPECT_DOUBLE_EQ(m.GetLocPerHimetricDensity(), 2.0) << "the density given";
}

// Points of an area's time-location chart, at that area's zoom and mirrored on a reversed axis; an
// area of another drawing answers nothing and leaves what it was given.
TEST(QuadConverters, AreaPointsTakeTheAreasZoomAndTheManagersDirections) {
    CTimeLocShapeManager m;
    vq_date start;
    start.SetData(1'000'000);
    m.SetDateRange(start, start + 100000);
    m.SetLocationRange(0.0, 1000.0);
    m.SetDensities(1.0, 1.0, 1.0, 1.0); // a minute and a location per 0.01 mm
    CWinArea area;
    area.SetShapeManager(&m, true);
    area.SetZoom(2.0f);
    long x = 0, y = 0;
    ASSERT_TRUE(TimeLoc2Draw(&area, start + 2540, 1270.0, x, y));
    EXPECT_EQ(x, 192);
    EXPECT_EQ(y, 96);
    vq_date time;
    double location = 0.0;
    ASSERT_TRUE(Draw2TimeLoc(&area, 192, 96, time, location));
    EXPECT_NEAR(time - start, 2540, 1);
    EXPECT_NEAR(location, 1270.0, 10.0);

    m.SetReversed(true, false);
    ASSERT_TRUE(TimeLoc2Draw(&area, start + 2540, 0.0, x, y));
    EXPECT_EQ(x, -192);
    ASSERT_TRUE(Draw2TimeLoc(&area, -192, 0, time, location));
    EXPECT_NEAR(time - start, 2540, 1);

    CMLShapeManager plain;
    CWinArea other;
    other.SetShapeManager(&plain, true);
    x = y = 7;
    EXPECT_FALSE(TimeLoc2Draw(&other, start, 0.0, x, y));
    EXPECT_FALSE(TimeLoc2Draw(nullptr, start, 0.0, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_FALSE(Draw2TimeLoc(&other, 0, 0, time, location));
}

TEST(QuadConverters, DataPointsSplitIntoTheirOwnCoordinateTypes) {
    vq_date high;
    high.SetData(static_cast<std::int32_t>(0x80000123u));
    vq_date time;
    long value = 0;
    double location = 0;
    long first = 0;

    Hi_hi_quad_unit_converter::split_data_point(Hi_hi_quad_unit_converter::make_data_point(-7, 9), first,
                                                value);
    EXPECT_EQ(first, -7);
    EXPECT_EQ(value, 9);

    Loc_hi_quad_unit_converter::split_data_point(Loc_hi_quad_unit_converter::make_data_point(40, -12.9),
                                                 value, location);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(location, -12.0) << "the location went in truncated toward zero";

    const POINT tv = Time_hi_quad_unit_converter::make_data_point(high, 5);
    EXPECT_EQ(tv.x, 0x123) << "bit 31 of the time is cleared on the way in";
    Time_hi_quad_unit_converter::split_data_point(POINT{static_cast<LONG>(0x80000123u), 5}, time, value);
    EXPECT_EQ(time.GetData(), static_cast<std::int32_t>(0x80000123u)) << "and given back unchanged";
    EXPECT_EQ(value, 5);

    Time_loc_quad_unit_converter::split_data_point(Time_loc_quad_unit_converter::make_data_point(high, 7.5),
                                                   time, location);
    EXPECT_EQ(time.GetData(), 0x123);
    EXPECT_EQ(location, 7.0);
}

TEST(QuadConverters, TimeDownTheVerticalAxisTakesTheFirstCoordinateFromIt) {
    // A time-value chart with values across and time downwards: the exchanged orientation.
    auto m = manager(V, T, 1.0, 1.0);
    const auto tv = attached<Time_hi_quad_unit_converter>(*m);
    vq_date start;
    start.SetData(50'000);
    POINT early{}, late{}, back{};
    tv.data_to_device_point(early, Time_hi_quad_unit_converter::make_data_point(start, 400));
    tv.data_to_device_point(late, Time_hi_quad_unit_converter::make_data_point(start + 3000, 400));
    EXPECT_EQ(early.x, late.x) << "the same value stands at the same place across";
    EXPECT_NE(early.y, late.y) << "a later time moves along the vertical axis";
    tv.device_to_data_point(back, late);
    EXPECT_NEAR(back.x, (start + 3000).GetData(), 27) << "one pixel is 26.46 HIMETRIC";
    EXPECT_NEAR(back.y, 400, 27);

    // Its sizes exchange their coordinates the same way.
    SIZE data{};
    tv.device_to_data_size(data, SIZE{10, 100});
    SIZE natural{};
    auto across = manager(T, V, 1.0, 1.0);
    attached<Time_hi_quad_unit_converter>(*across).device_to_data_size(natural, SIZE{100, 10});
    EXPECT_EQ(data.cx, natural.cx);
    EXPECT_EQ(data.cy, natural.cy);
}

TEST(QuadConverters, AConverterWithoutAChartAnswersNothing) {
    const Time_loc_quad_unit_converter tl;
    const Hi_hi_quad_unit_converter vv;
    POINT p{5, 5};
    SIZE s{5, 5};
    Quad_rect r{1, 2, 3, 4};
    tl.device_to_data_point(p, POINT{100, 100});
    vv.device_to_data_size(s, SIZE{100, 100});
    vv.device_to_data_rect(r, RECT{0, 0, 50, 50});
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 0);
    EXPECT_EQ(r.left, r.right);
    EXPECT_EQ(tl.level_of(Quad_rect{0, 0, 10, 10}), -1) << "no index to place it in";
}

} // namespace
