// The bars of a histogram draw object as bar points of a primitive container: each run of values that
// falls into one value interval of its bar becomes one point, over the run's part of the axis, showing
// the interval's value.
#pragma once

class CGPContainer;
class CHistogramDo;
class CXHistogram;

namespace histograms {

// Where the bar points begin in the container; the places before are the object's other primitives.
inline constexpr int first_bar_point_position = 10;

// Every bar's points from position 10 on, at the calendar mode of the object's chart; points left over
// from an earlier fill past the last one made are removed.
void fill_histogram_bar_points(CGPContainer& container, CHistogramDo& object);
// The points of one bar from `position` on (a point already there is reused); answers the next free
// position. Without a histogram or values for the calendar mode nothing is made.
int build_bar_points(CGPContainer& container, CHistogramDo& object, CXHistogram* histogram, int bar,
                     int position, long point_kind, int calendar_mode);
// The same for a bar whose values are its own table of dated values.
int build_bar_points_from_table(CGPContainer& container, CHistogramDo& object, CXHistogram* histogram,
                                int bar, int position, long point_kind, int calendar_mode);

} // namespace histograms
