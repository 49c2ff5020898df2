// The device mapping of a sheet: logical units scale to pixels by the ratios and come back up to
// rounding.
#include "sheet_presenter/Sheet_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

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

} // namespace
