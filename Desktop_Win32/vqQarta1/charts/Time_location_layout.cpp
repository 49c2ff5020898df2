#include "charts/Time_location_layout.h"

#include "vqcore/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace charts {

namespace {

constexpr double tl_pixels_per_himetric = 96.0 / 2540.0;

long tl_truncate(double v) noexcept {
    if (!std::isfinite(v))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<long>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<long>::max());
    return static_cast<long>(std::clamp(std::trunc(v), lo, hi));
}

vq_date tl_date_plus(vq_date start, double minutes) noexcept {
    const double raw = static_cast<double>(start.GetData()) + minutes;
    const double lo = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    const double hi = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return vq_date::FromData(static_cast<std::int32_t>(std::clamp(raw, lo, hi)));
}

} // namespace

double Time_scale::pixels_per_minute() const noexcept {
    if (!(minutes_per_himetric > 0) || !std::isfinite(minutes_per_himetric) || !(zoom > 0) ||
        !std::isfinite(zoom))
        return 0;
    return tl_pixels_per_himetric * zoom / minutes_per_himetric;
}

long Time_scale::date_to_x(vq_date date) const noexcept {
    const double ppm = pixels_per_minute();
    const long x = origin + tl_truncate(static_cast<double>(date - start) * ppm);
    return reversed ? -x : x;
}

vq_date Time_scale::x_to_date(long x) const noexcept {
    const double ppm = pixels_per_minute();
    if (ppm == 0)
        return start;
    const double along = static_cast<double>((reversed ? -x : x) - origin);
    // The least minute count whose truncated x reaches this one; a hair below the quotient keeps an
    // exact multiple from stepping to the next minute.
    const double minutes = std::ceil(std::fabs(along) / ppm - 1e-9);
    return tl_date_plus(start, along < 0 ? -minutes : minutes);
}

double density_for_sheet(vq_date start, vq_date end, double sheet_width_cm, double fallback) noexcept {
    const double minutes = static_cast<double>(end - start);
    if (!(minutes > 0) || !(sheet_width_cm > 0))
        return fallback;
    return minutes / (sheet_width_cm * 1000.0);
}

void fill_across_time(Chart_extent& e, long room, bool time_along_x) noexcept {
    LONG& size = time_along_x ? e.size_y : e.size_x;
    const long margins = time_along_x ? e.margin_top + e.margin_bottom : e.margin_left + e.margin_right;
    size = static_cast<LONG>(std::max<long>(size, room - margins));
}

Chart_rects layout_time_location(const Chart_extent& e, const Layer_conversion& to_device,
                                 const Time_location_axes& axes) {
    // The extent widened by the margins, in the chart's layer.
    const RECT m{e.start_x - e.margin_left, e.start_y - e.margin_top, e.start_x + e.size_x + e.margin_right,
                 e.start_y + e.size_y + e.margin_bottom};
    const auto convert = [&](RECT r) {
        if (to_device) {
            to_device(r.left, r.top);
            to_device(r.right, r.bottom);
        }
        return r;
    };
    const RECT d = convert(m);
    const RECT p = convert(RECT{0, 0, m.right - m.left, m.bottom - m.top});

    RECT drawing = d;
    if (axes.horizontal_reversed()) {
        drawing.left = d.left - d.right;
        drawing.right = 0;
    }
    if (axes.vertical_reversed()) {
        drawing.top = d.top - d.bottom;
        drawing.bottom = 0;
    }
    return Chart_rects{drawing, p, POINT{drawing.left, drawing.top}};
}

bool parse_chart_axes(const std::string& text, Time_location_axes& axes) {
    const auto mode = [](const std::string& word) {
        if (word == "time")
            return static_cast<int>(axis_mode_time);
        if (word == "location")
            return static_cast<int>(axis_mode_location);
        if (word == "value")
            return static_cast<int>(axis_mode_value);
        return 0;
    };
    const std::size_t space = text.find(' ');
    if (space == std::string::npos)
        return false;
    const int h = mode(text.substr(0, space)), v = mode(text.substr(space + 1));
    // Time and location each go on one axis at most; two values make a value-value chart.
    if (h == 0 || v == 0 || (h == v && h != axis_mode_value))
        return false;
    axes.horz_mode = h;
    axes.vert_mode = v;
    return true;
}

bool parse_chart_axis_unit(const std::string& text, Chart_axis_unit& unit) {
    const std::size_t space = text.find(' ');
    double factor = 0.0;
    if (!number_text::parse_double(std::string_view(text).substr(0, space), factor) ||
        !std::isfinite(factor) || factor <= 0.0)
        return false;
    unit.factor = factor;
    unit.name = space == std::string::npos ? std::string() : text.substr(space + 1);
    return true;
}

bool has_value_axis(const Time_location_axes& axes) noexcept {
    return axes.horz_mode == axis_mode_value || axes.vert_mode == axis_mode_value;
}

long chart_tool_id(const Time_location_axes& axes) noexcept {
    const int modes = axes.horz_mode | axes.vert_mode;
    if (!has_value_axis(axes))
        return 1000;
    if (modes == axis_mode_value)
        return 1001;
    return (modes & axis_mode_time) ? 1002 : 1003;
}

Value_chart_layout layout_value_chart(const Value_axis_range& horz, const Value_axis_range& vert, SIZE size,
                                      double zoom, const RECT& margins) {
    Value_chart_layout out;
    const auto density = [](const Value_axis_range& r, LONG himetric) {
        const double d = himetric > 0 ? (r.to - r.from) / himetric : 0.0;
        return std::isfinite(d) && d > 0 ? d : 1.0;
    };
    out.horz_density = density(horz, size.cx);
    out.vert_density = density(vert, size.cy);
    const double scale = 96.0 / 2540.0 * (zoom > 0 ? zoom : 1.0);
    const auto px = [scale](double himetric) {
        return static_cast<LONG>(std::clamp(std::trunc(himetric * scale), -2147483648.0, 2147483647.0));
    };
    // Values rise upwards: the top of the drawing is the range's end, mirrored.
    out.drawing = RECT{
        px(horz.from / out.horz_density) - margins.left, -px(vert.to / out.vert_density) - margins.top,
        px(horz.to / out.horz_density) + margins.right, -px(vert.from / out.vert_density) + margins.bottom};
    return out;
}

vq_date clamp_view_date(vq_date date, vq_date start, vq_date end) noexcept {
    if (end < date)
        date = end;
    if (start > date)
        date = start;
    return date;
}

long left_edge_for(long x, const RECT& drawing, long client_width) noexcept {
    const long left = std::min(x, drawing.right - client_width);
    return drawing.left > left ? drawing.left : left;
}

long axis_height(long bound_height, long client_height) noexcept {
    return bound_height > client_height ? bound_height : client_height;
}

Sheet_size_cm user_sheet_size(const RECT& client) noexcept {
    return Sheet_size_cm{static_cast<double>(client.right - client.left) * cm_per_pixel,
                         static_cast<double>(client.bottom - client.top) * cm_per_pixel};
}

} // namespace charts
