// The zoom of a Gantt time axis: how many pixels a day takes (whole pixels, from a ladder of steps, so
// that every day of the scale is as wide as the next), which unit the scale marks at that width, and
// where the view stands after a zoom that keeps the date under the mouse where it was.
#pragma once

#include <cstdint>

namespace vorel_gantt {

inline constexpr long min_day_pixels = 1;
inline constexpr long max_day_pixels = 100;

// The width `steps` steps of the ladder in from `day_pixels` (out when negative), within [lowest, 100]
// and never below 1. A width between two steps counts as the step below it for a zoom in and the step
// above it for a zoom out, so a first step always changes the width unless a limit is reached.
long zoom_day_pixels(long day_pixels, int steps, long lowest = min_day_pixels);

// What the time scale's header marks at a width of a day.
enum class Scale_unit { days, weeks, months, years };
Scale_unit scale_unit(double day_pixels);

// The view's start (pixels from the start of the whole scale) after the day's width went from `from`
// to `to`, keeping the date at `anchor` pixels into the view under it; clamped to the content's room
// (`content` pixels long at the new width, `view` pixels shown).
long anchored_view_start(long start, long anchor, double from, double to, long content, long view);

// A view start brought back within the content.
long clamp_view_start(long start, long content, long view);

// The zoom steps of a wheel turn with Ctrl: each notch (120) one step, forward in.
int wheel_zoom_steps(short delta);

} // namespace vorel_gantt
