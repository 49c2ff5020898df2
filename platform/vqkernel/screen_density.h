#pragma once
// The screen's density the program lays its sheets out by: HIMETRIC (hundredths of a millimetre) per
// 10000 screen pixels, along each axis. It is measured once, on a device context of the screen, by the
// first view that needs it; until then both ratios read unmeasured_screen_ratio.
#include <cstdint>

namespace kernel {

inline constexpr std::int32_t unmeasured_screen_ratio = 30;

std::int32_t screen_dc_pixels_to_himetric_ratio_x() noexcept;
std::int32_t screen_dc_pixels_to_himetric_ratio_y() noexcept;
// The HIMETRIC size of 10000 x 10000 screen pixels becomes the two ratios. A size below 1 along an axis
// leaves that axis as it is.
void setup_screen_density(long cx, long cy) noexcept;

} // namespace kernel
