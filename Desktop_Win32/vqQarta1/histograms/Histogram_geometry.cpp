#include "histograms/Histogram_geometry.h"

#include "figura/CDrawArea.h"

#include <algorithm>
#include <utility>

namespace histograms {

double Histogram_holder::zoom() const {
    const CDrawArea* area = get_draw_area();
    return area != nullptr ? static_cast<double>(area->GetZoom()) : 1.0;
}

namespace {

Histogram_rect normalised(Histogram_rect r) noexcept {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Hundredths of a millimetre to device units: 2540 of them to the inch.
std::int32_t legend_pixels(std::int32_t width, const Histogram_holder& holder) noexcept {
    return static_cast<std::int32_t>(static_cast<double>(width) * holder.pixels_per_inch() / 2540.0 *
                                     holder.zoom());
}

} // namespace

void Histogram_geometry::set_orientation(std::int32_t o) noexcept {
    orientation = o;
    switch (o) {
    case 0:
        time_dx = 1, time_dy = 0, fall_dx = 0, fall_dy = 1;
        break;
    case 4:
        time_dx = -1, time_dy = 0, fall_dx = 0, fall_dy = 1;
        break;
    case 1:
        time_dx = 0, time_dy = 1, fall_dx = 1, fall_dy = 0;
        break;
    case 2:
        time_dx = 0, time_dy = -1, fall_dx = 1, fall_dy = 0;
        break;
    default:
        break;
    }
}

Histogram_point Histogram_geometry::far_start_corner(const Histogram_rect& r) const noexcept {
    switch (orientation) {
    case 0:
        return {r.left, r.top};
    case 1:
        return {r.left, r.top};
    case 4:
        return {r.right, r.top};
    case 2:
        return {r.left, r.bottom};
    default:
        return {};
    }
}

Histogram_point Histogram_geometry::far_end_corner(const Histogram_rect& r) const noexcept {
    switch (orientation) {
    case 0:
        return {r.right, r.top};
    case 1:
        return {r.left, r.bottom};
    case 4:
        return {r.left, r.top};
    case 2:
        return {r.left, r.top};
    default:
        return {};
    }
}

Histogram_point Histogram_geometry::base_start_corner(const Histogram_rect& r) const noexcept {
    switch (orientation) {
    case 0:
        return {r.left, r.bottom};
    case 1:
        return {r.right, r.top};
    case 4:
        return {r.right, r.bottom};
    case 2:
        return {r.right, r.bottom};
    default:
        return {};
    }
}

Histogram_point Histogram_geometry::base_end_corner(const Histogram_rect& r) const noexcept {
    switch (orientation) {
    case 0:
        return {r.right, r.bottom};
    case 1:
        return {r.right, r.bottom};
    case 4:
        return {r.left, r.bottom};
    case 2:
        return {r.right, r.top};
    default:
        return {};
    }
}

std::int32_t Histogram_geometry::time_axis_length(const Histogram_rect& r) const noexcept {
    if (!is_known(orientation))
        return 0;
    return time_is_horizontal() ? r.width() : r.height();
}

std::int32_t Histogram_geometry::value_axis_length(const Histogram_rect& r) const noexcept {
    if (!is_known(orientation))
        return 0;
    return time_is_horizontal() ? r.height() : r.width();
}

std::int32_t Histogram_geometry::time_position(const Histogram_point& p) const noexcept {
    if (!is_known(orientation))
        return 0;
    return time_is_horizontal() ? p.x : p.y;
}

std::int32_t Histogram_geometry::value_position(const Histogram_point& p) const noexcept {
    if (!is_known(orientation))
        return 0;
    return time_is_horizontal() ? p.y : p.x;
}

void Histogram_geometry::set_time_position(Histogram_point& p, std::int32_t v) const noexcept {
    if (is_known(orientation))
        (time_is_horizontal() ? p.x : p.y) = v;
}

void Histogram_geometry::set_value_position(Histogram_point& p, std::int32_t v) const noexcept {
    if (is_known(orientation))
        (time_is_horizontal() ? p.y : p.x) = v;
}

Histogram_point Histogram_geometry::interval_start(const Histogram_rect& r,
                                                   std::int32_t first_offset) const noexcept {
    Histogram_point p = far_start_corner(r);
    const Histogram_point o{origin_x, origin_y};
    set_time_position(p, time_position(p) - time_position(o));
    const Histogram_point step = scaled(time_dx, time_dy, first_offset);
    return Histogram_point{p.x + step.x, p.y + step.y};
}

Histogram_rect Histogram_geometry::in_area(const Histogram_rect& span) const noexcept {
    if (!time_is_horizontal())
        return span;
    return Histogram_rect{span.left + origin_x, span.top, span.right + origin_x, span.bottom};
}

void Histogram_geometry::layout(const Histogram_holder& holder, int rows, std::uint32_t flags,
                                double row_size, std::int32_t first_width, std::int32_t second_width) {
    Histogram_rect a = holder.get_rect(), b = holder.get_area_rect();
    // A holder in no draw area (a grid cell) follows no chart area: without a rectangle of one, the
    // histogram takes the holder's whole rectangle, where it would otherwise have no plot at all.
    if (holder.get_draw_area() == nullptr && b.empty())
        b = a;
    // In a draw area the chart area has its origin at its far start corner (taken as the holder gives
    // the rectangle), and the spans along time are measured from it; a holder without a draw area has
    // its chart area where it is.
    Histogram_rect c = b;
    origin_x = origin_y = 0;
    if (holder.get_draw_area() != nullptr) {
        const Histogram_point o = far_start_corner(b);
        c = Histogram_rect{c.left - o.x, c.top - o.y, c.right - o.x, c.bottom - o.y};
        origin_x = o.x;
        origin_y = o.y;
    }
    a = normalised(a);
    b = normalised(b);
    if (a.width() == 0 || a.height() == 0) {
        area = plot = plot_span = first_legend_band = second_legend_band = summary_band = summary_span = {};
        return;
    }
    set_orientation(orientation);
    if (!is_known(orientation))
        return;
    const std::int32_t p1 = legend_pixels(first_width, holder), p2 = legend_pixels(second_width, holder);
    const auto d = static_cast<std::int32_t>(rows * row_size + 0.5);
    area = a;
    if (!time_is_horizontal()) {
        plot = {a.left, std::max(b.top, a.top), a.right, std::min(b.bottom, a.bottom)};
        plot_span = {a.left, b.top, a.right, b.bottom};
        plot.right -= d;
        summary_span = {plot.right, plot_span.top, a.right, plot_span.bottom};
        plot.right = std::max(plot.right, plot.left);
        plot_span.right = plot.right;
        inner_plot = plot;
        if (flags & show_first_legend) {
            first_legend_band = {a.left, a.top, a.right, plot.top};
            if (first_legend_band.height() == 0 && !(flags & legend_outside)) {
                inner_plot.top += p1;
                first_legend_band.bottom = inner_plot.top;
            }
        }
        if (flags & show_second_legend) {
            second_legend_band = {a.left, plot.bottom, a.right, a.bottom};
            if (second_legend_band.height() == 0 && !(flags & legend_outside)) {
                inner_plot.bottom -= p2;
                second_legend_band.top = inner_plot.bottom;
            }
        }
        summary_band = {plot.right, plot.top, a.right, plot.bottom};
        inner_summary_band = {summary_band.left, inner_plot.top, summary_band.right, inner_plot.bottom + 1};
        return;
    }
    plot = {std::max(b.left, a.left), a.top, std::min(b.right, a.right), a.bottom};
    plot_span = {c.left, a.top, c.right, a.bottom};
    plot.bottom -= d;
    summary_span = {plot_span.left, plot.bottom, plot_span.right, a.bottom};
    plot.bottom = std::max(plot.bottom, plot.top);
    plot_span.bottom = plot.bottom;
    inner_plot = plot;
    if (flags & show_first_legend) {
        first_legend_band = {a.left, a.top, plot.left, a.bottom};
        if (first_legend_band.width() == 0 && !(flags & legend_outside)) {
            inner_plot.left += p1;
            first_legend_band.right = inner_plot.left;
        }
    }
    if (flags & show_second_legend) {
        second_legend_band = {plot.right, a.top, a.right, a.bottom};
        if (second_legend_band.width() == 0 && !(flags & legend_outside)) {
            inner_plot.right -= p2;
            second_legend_band.left = inner_plot.right;
        }
    }
    summary_band = {plot.left, plot.bottom, plot.right, a.bottom};
    inner_summary_band = {inner_plot.left, summary_band.top, inner_plot.right + 1, summary_band.bottom};
}

} // namespace histograms
