// The geometry of the time-location drawings: where a chart's extent and margins put its drawing, how a
// date maps to a logical x and back, which date the view shows at its left edge, and how a time axis
// fills its window. Pure functions, so the controls that use them stay thin.
#pragma once

#include "vqcore/vq_date.h"
#include "win32/win32_types.h"

#include <functional>
#include <string>

namespace charts {

// Axis modes of a chart drawing: time-location charts run time against location, value charts a value
// against time, location or another value.
enum : int { axis_mode_location = 2, axis_mode_time = 4, axis_mode_value = 8 };

// One pixel at the logical 96 dots per inch, in centimetres.
inline constexpr double cm_per_pixel = 2.54 / 96;
// The time density of a drawing whose range sets none: a day per centimetre.
inline constexpr double default_minutes_per_himetric = 1.44;

// The time scale of a drawing: its date range, how many minutes one hundredth of a millimetre stands
// for, the zoom of the area, whether time runs right to left (or bottom to top), and how far from the
// logical origin the start date lies (in pixels along the time axis, before a reversal mirrors it).
struct Time_scale {
    vq_date start;
    vq_date end;
    double minutes_per_himetric = default_minutes_per_himetric;
    double zoom = 1.0;
    bool reversed = false;
    long origin = 0;

    // Logical pixels per minute; 0 when the density or zoom is unusable.
    double pixels_per_minute() const noexcept;
    // The logical x of a date (truncated toward zero, mirrored on a reversed axis).
    long date_to_x(vq_date date) const noexcept;
    // The date whose x is the given one: the earliest minute that lies at or right of the x, so that
    // date_to_x gives the x back (while a pixel spans at least a minute).
    vq_date x_to_date(long x) const noexcept;
};

// Minutes per hundredth of a millimetre that make the whole date range fill a sheet of the given width;
// the fallback density when the range or the width is empty.
double density_for_sheet(vq_date start, vq_date end, double sheet_width_cm, double fallback) noexcept;

// The axes of a time-location drawing, as its shape manager answers them.
struct Time_location_axes {
    int horz_mode = axis_mode_time;
    int vert_mode = axis_mode_location;
    bool time_reversed = false;
    bool location_reversed = false;

    bool horizontal_reversed() const noexcept { return reversed_for(horz_mode); }
    bool vertical_reversed() const noexcept { return reversed_for(vert_mode); }

private:
    bool reversed_for(int mode) const noexcept {
        return (location_reversed && mode == axis_mode_location) || (time_reversed && mode == axis_mode_time);
    }
};

// The axes a chart's template names, horizontal first: "time location", "location time", "time value",
// "value time", "location value", "value location" or "value value". False, the axes left as they are,
// for anything else.
bool parse_chart_axes(const std::string& text, Time_location_axes& axes);
// The unit a chart's template gives an axis: a positive factor (the axis' own units in one of the unit)
// and the unit's name after one space, shown right after the number ("1000 km": metres told in km;
// "1" alone: no name). False, the unit left as it is, for anything else.
struct Chart_axis_unit {
    double factor = 1.0;
    std::string name;
};
bool parse_chart_axis_unit(const std::string& text, Chart_axis_unit& unit);
bool has_value_axis(const Time_location_axes& axes) noexcept;
// The collection tool of the chart kind the axes make: 1000 time-location, 1001 value-value, 1002
// time-value, 1003 location-value.
long chart_tool_id(const Time_location_axes& axes) noexcept;

// The logical drawing of a value chart: the range of each axis (in its own units: a time as its raw
// minutes) spread over `size` hundredths of a millimetre at `zoom`, values rising upwards, widened by
// the margins (in pixels). Densities come out in units per hundredth of a millimetre, 1 for an empty
// range.
struct Value_axis_range {
    double from = 0, to = 0;
};
struct Value_chart_layout {
    double horz_density = 1, vert_density = 1;
    RECT drawing{0, 0, 0, 0};
};
Value_chart_layout layout_value_chart(const Value_axis_range& horz, const Value_axis_range& vert, SIZE size,
                                      double zoom, const RECT& margins);

// The chart's extent and its margins, in hundredths of a millimetre (the chart's logical layer).
struct Chart_extent {
    LONG start_x = 0, start_y = 0, size_x = 0, size_y = 0;
    LONG margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
};

// Converts a point of the chart's logical layer to device pixels in place.
using Layer_conversion = std::function<void(LONG& x, LONG& y)>;

struct Chart_rects {
    RECT drawing;   // logical drawing rectangle, mirrored on a reversed axis
    RECT physical;  // the same size from the origin
    POINT top_left; // the drawing's own top-left
};

// The extent grown across the time axis so that, with its margins, it fills `room` hundredths of a
// millimetre (the window's height when time runs along x, its width otherwise); an extent that takes
// more keeps its size.
void fill_across_time(Chart_extent& extent, long room, bool time_along_x) noexcept;

// The drawing of a time-location chart: the extent widened by its margins and converted to pixels; on a
// reversed axis the drawing runs from minus its size to 0.
Chart_rects layout_time_location(const Chart_extent& extent, const Layer_conversion& to_device,
                                 const Time_location_axes& axes);

// The view date the chart's date range allows: the end date when the date is later, then the start date
// when that is later still (a range whose start is after its end gives the start).
vq_date clamp_view_date(vq_date date, vq_date start, vq_date end) noexcept;

// The left edge of a view that shows x at its left: never so far right that the window runs past the
// drawing's right edge, and never left of the drawing (which wins for a drawing narrower than the window).
long left_edge_for(long x, const RECT& drawing, long client_width) noexcept;

// The height of a time axis: the bound height when it is greater than the window's, else the window's.
long axis_height(long bound_height, long client_height) noexcept;

// A time axis in the user-sheet-size mode: the sheet is the window, in centimetres.
struct Sheet_size_cm {
    double width = 0, height = 0;
};
Sheet_size_cm user_sheet_size(const RECT& client) noexcept;

} // namespace charts
