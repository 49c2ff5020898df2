#include "VorelGantt/gantt_zoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorel_gantt {

namespace {
constexpr std::array<long, 13> ladder = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 100};
} // namespace

long zoom_day_pixels(long day_pixels, int steps, long lowest) {
    lowest = std::clamp(lowest, min_day_pixels, max_day_pixels);
    long px = std::clamp(day_pixels, lowest, max_day_pixels);
    for (; steps > 0; --steps) {
        const auto* next = std::upper_bound(ladder.begin(), ladder.end(), px);
        px = next == ladder.end() ? max_day_pixels : *next;
    }
    for (; steps < 0; ++steps) {
        const auto* at = std::lower_bound(ladder.begin(), ladder.end(), px);
        px = at == ladder.begin() ? min_day_pixels : *(at - 1);
    }
    return std::clamp(px, lowest, max_day_pixels);
}

Scale_unit scale_unit(double day_pixels) {
    // A day's two digits want about 20 pixels with the room before them, a week's date ("28 feb")
    // about 40, a month's name 8 at the least (a year's then stands alone).
    if (day_pixels >= 20)
        return Scale_unit::days;
    if (day_pixels >= 6)
        return Scale_unit::weeks;
    if (day_pixels * 30 >= 8)
        return Scale_unit::months;
    return Scale_unit::years;
}

long clamp_view_start(long start, long content, long view) {
    return std::clamp(start, 0L, std::max(0L, content - view));
}

long anchored_view_start(long start, long anchor, double from, double to, long content, long view) {
    if (!(from > 0) || !(to > 0))
        return clamp_view_start(start, content, view);
    const double at = (static_cast<double>(start) + static_cast<double>(anchor)) * to / from;
    return clamp_view_start(std::lround(at) - anchor, content, view);
}

int wheel_zoom_steps(short delta) {
    const int notches = delta / 120;
    // A fine wheel that turns less than a notch still zooms one step.
    return notches != 0 ? notches : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
}

} // namespace vorel_gantt
