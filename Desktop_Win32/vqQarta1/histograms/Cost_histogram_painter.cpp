#include "histograms/Cost_histogram_painter.h"

#include "histograms/Cost_histogram_values.h"
#include "histograms/Histogram_tool_ext.h"
#include "histograms/Resource_histogram_painter.h"

#include "figura/gdi_objects.h"
#include "mfc/afx_gdi.h"
#include "qvm_os/process_point.h"

#include "histograms/Histogram_bands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace histograms {

namespace {

// Where the painter draws. It lays every picture out with time to the right and values up. Where time
// runs the other way (orientations 4 and 2) the canvas mirrors the picture along time, about the line
// whose coordinate is half `mirror_sum`; with time along y (orientations 1 and 2) it then swaps x and y
// of everything it draws.
class Canvas {
public:
    Canvas(CDC& dc, bool transposed, bool mirrored = false, std::int32_t mirror_sum = 0)
        : dc_(dc), transposed_(transposed), mirrored_(mirrored), sum_(mirror_sum) {}
    CDC& dc() const noexcept { return dc_; }
    bool transposed() const noexcept { return transposed_; }
    POINT point(std::int32_t x, std::int32_t y) const noexcept {
        const std::int32_t t = mirrored_ ? sum_ - x : x;
        return transposed_ ? POINT{y, t} : POINT{t, y};
    }
    RECT rect(const RECT& r) const noexcept {
        const std::int32_t left = mirrored_ ? sum_ - r.right : r.left,
                           right = mirrored_ ? sum_ - r.left : r.right;
        return transposed_ ? RECT{r.top, left, r.bottom, right} : RECT{left, r.top, right, r.bottom};
    }
    void move(std::int32_t x, std::int32_t y) const {
        const POINT p = point(x, y);
        dc_.MoveTo(p.x, p.y);
    }
    void line(std::int32_t x, std::int32_t y) const {
        const POINT p = point(x, y);
        dc_.LineTo(p.x, p.y);
    }
    void fill(const RECT& r, std::uint32_t colour) const {
        const RECT d = rect(r);
        dc_.FillSolidRect(&d, colour);
    }
    std::vector<POINT> points(const std::vector<POINT>& ps) const {
        std::vector<POINT> out;
        out.reserve(ps.size());
        for (const POINT& p : ps)
            out.push_back(point(p.x, p.y));
        return out;
    }
    void clip_to(const RECT& r) const {
        const RECT d = rect(r);
        IntersectClipRect(dc_.GetSafeHdc(), d.left, d.top, d.right, d.bottom);
    }

private:
    CDC& dc_;
    bool transposed_;
    bool mirrored_;
    std::int32_t sum_;
};

Histogram_rect transposed(const Histogram_rect& r) noexcept {
    return Histogram_rect{r.top, r.left, r.bottom, r.right};
}

// The geometry of time downwards seen as time to the right: every rectangle with x and y swapped.
Histogram_geometry transposed(const Histogram_geometry& g) {
    Histogram_geometry t = g;
    t.set_orientation(0);
    for (Histogram_rect Histogram_geometry::*r :
         {&Histogram_geometry::area, &Histogram_geometry::plot, &Histogram_geometry::plot_span,
          &Histogram_geometry::inner_plot, &Histogram_geometry::first_legend_band,
          &Histogram_geometry::second_legend_band, &Histogram_geometry::summary_band,
          &Histogram_geometry::summary_span, &Histogram_geometry::inner_summary_band})
        t.*r = transposed(g.*r);
    std::swap(t.origin_x, t.origin_y);
    return t;
}

std::int32_t length_at(const Histogram_series& s, int i) noexcept {
    return i < s.lengths.get_count() ? s.lengths[i] : 0;
}

// The bar and line layers of a cost histogram along a horizontal time axis with values upwards.
struct Layers {
    const Canvas& c;
    const Cost_histogram_data& data;
    const Histogram_geometry& geometry;
    std::int32_t zero_y; // the zero line
    std::int32_t x0;     // the start of the first interval
    CDrawArea* area;     // the draw area the histogram is drawn in (null for a grid cell)

    // The last interval any series is drawn in when one stops at the report date: the first such
    // series decides for all in stacks and balances.
    int report_limit() const noexcept {
        for (const Histogram_series& s : data.series)
            if (s.flags & stops_at_last)
                return s.last_interval;
        return INT32_MAX;
    }

    // A bar from `base` up by `length` (down for a negative one), with its hatch over its colour.
    void bar(const Histogram_series& s, std::int32_t x, std::int32_t width, std::int32_t base,
             std::int32_t length) const {
        if (width <= 0 || length == 0)
            return;
        const RECT r{x, std::min(base, base - length), x + width, std::max(base, base - length)};
        if (!is_transparent(s.color) && !(s.pattern != 0 && is_transparent(s.pattern_color)))
            c.fill(r, s.color);
        // A pattern in no colour paints nothing.
        if (s.pattern != 0 && !is_transparent(s.pattern_color))
            active_histogram_tool().draw_pattern_in_rect(c.dc().GetSafeHdc(), area, c.rect(r), s.pattern,
                                                         s.pattern_color, s.color);
    }

    // One stack per interval at offset (g) of a bar of width (b), of the series the filter takes, in
    // the order given; each stands on the one before it.
    template <class Series_order>
    void stack(std::int32_t (*slot)(std::int32_t, double, std::int32_t&), Series_order order,
               int limit) const {
        std::int32_t x = x0;
        for (int i = 0; i < data.interval_count(); ++i) {
            const std::int32_t length = data.interval_length(i);
            std::int32_t g = 0;
            const std::int32_t b = slot(length, data.bar_width_ratio, g);
            std::int32_t e = zero_y;
            order([&](const Histogram_series& s) {
                const std::int32_t h = length_at(s, i);
                if (i <= limit)
                    bar(s, x + g, b, e, h);
                e -= h;
            });
            x += length;
        }
    }

    template <class Take> auto last_to_first(Take take) const {
        return [this, take](auto&& paint) {
            for (int k = data.series.get_count(); k-- > 0;)
                if (take(data.series[k]))
                    paint(data.series[k]);
        };
    }
    template <class Take> auto first_to_last(Take take) const {
        return [this, take](auto&& paint) {
            for (const Histogram_series& s : data.series)
                if (take(s))
                    paint(s);
        };
    }
    static bool shown_bars(const Histogram_series& s) {
        return s.value_kind == 1 && (s.flags & shown_in_chart);
    }

    static std::int32_t whole_slot(std::int32_t length, double ratio, std::int32_t& gap) noexcept {
        const auto b = static_cast<std::int32_t>(ratio * length);
        gap = (length - b) / 2;
        return b;
    }

    // Stacking off: the slots are cut for every bar series, shown or not, and the shown ones take them
    // in order, so hidden ones leave the last slots empty.
    void bars_side_by_side() const {
        side_by_side(
            data.count_bar_series(), [](const Histogram_series& s) { return shown_bars(s); }, false);
    }
    // Grouping 1: two half bars per interval, the add group stacked last to first in the first, the
    // subtract group first to last in the second.
    void group_bars_side_by_side() const {
        const auto left = [](std::int32_t length, double ratio, std::int32_t& gap) {
            const std::int32_t half = length / 2;
            const auto b = static_cast<std::int32_t>(ratio * half);
            gap = (half - b) / 2;
            return b;
        };
        const auto right = [](std::int32_t length, double ratio, std::int32_t& gap) {
            const std::int32_t half = length / 2;
            const auto b = static_cast<std::int32_t>(ratio * half);
            gap = b + 3 * ((half - b) / 2);
            return b;
        };
        const int limit = report_limit();
        stack(+left, last_to_first([](const Histogram_series& s) { return shown_bars(s) && s.group == 1; }),
              limit);
        stack(+right, first_to_last([](const Histogram_series& s) { return shown_bars(s) && s.group == 2; }),
              limit);
    }
    // Grouping 2: both stacks in the interval's bar, the subtract group over the add group.
    void group_bars_overlaid() const {
        const int limit = report_limit();
        stack(&whole_slot,
              last_to_first([](const Histogram_series& s) { return shown_bars(s) && s.group == 1; }), limit);
        stack(&whole_slot,
              first_to_last([](const Histogram_series& s) { return shown_bars(s) && s.group == 2; }), limit);
    }
    // Grouping 3: the balance series side by side.
    void balance_bars() const {
        side_by_side(
            data.balance_series_count,
            [](const Histogram_series& s) { return shown_bars(s) && (s.flags & balance); }, true);
    }
    // Stacking without grouping: every bar series, the last on the base.
    void stacked_bars() const {
        stack(&whole_slot, last_to_first([](const Histogram_series& s) { return shown_bars(s); }),
              report_limit());
    }

    template <class Take> void side_by_side(int n, Take take, bool global_limit) const {
        if (n <= 0)
            return;
        const int limit = report_limit();
        std::int32_t x = x0;
        for (int i = 0; i < data.interval_count(); ++i) {
            const std::int32_t length = data.interval_length(i);
            const auto [b, g] = side_by_side_slot(length, n, data.bar_width_ratio);
            std::int32_t at = x + g;
            for (const Histogram_series& s : data.series) {
                if (!take(s))
                    continue;
                const bool stopped =
                    global_limit ? i > limit : (s.flags & stops_at_last) && i > s.last_interval;
                if (!stopped)
                    bar(s, at, b, zero_y, length_at(s, i));
                at += 2 * g + b;
            }
            x += length;
        }
    }

    // A line from the zero line at the first boundary through each interval's height at its end, over
    // the heights below it (`under`); with a fill, the polygon down to the zero line is filled in the
    // series colour, or split at the zero line into its colour above and its second colour below.
    // A series limited by its own report date (`own_limit`) closes its fill under its last drawn
    // point; under the limit of the first series ending at the report date (stacks, balances) the fill
    // goes on following the values. Otherwise the fill closes on the zero line where the last interval
    // ends: a plot wider than the intervals gets no fill under no value.
    void line(const Histogram_series& s, const std::vector<std::int32_t>& under, int limit, bool split,
              bool own_limit) const {
        CDC& dc = c.dc();
        CPen pen(s.line_style, std::max(1, s.line_width), s.color);
        CPen* before = dc.SelectObject(&pen);
        // The fill's points are kept only for a series that fills.
        const bool filled = (s.flags & fill_under_line) != 0;
        std::vector<POINT> polygon;
        if (filled) {
            polygon.reserve(static_cast<std::size_t>(std::max(0, data.interval_count())) + 2);
            polygon.push_back(POINT{x0, zero_y});
        }
        std::int32_t x = x0;
        POINT last{x0, zero_y};
        for (int i = 0; i < data.interval_count(); ++i) {
            x += data.interval_length(i);
            const POINT q{x, zero_y - under[static_cast<std::size_t>(i)] - length_at(s, i)};
            if (i > limit) {
                if (filled)
                    polygon.push_back(own_limit ? polygon.back() : q);
                continue;
            }
            if (filled)
                polygon.push_back(q);
            c.move(last.x, last.y);
            c.line(q.x, q.y);
            last = q;
        }
        if (filled) {
            const bool stopped = own_limit && (s.flags & stops_at_last);
            polygon.push_back(POINT{stopped ? polygon.back().x : x, zero_y});
            const std::vector<POINT> drawn = c.points(polygon);
            const auto fill = [&](std::uint32_t colour, const RECT* part) {
                if (is_transparent(colour))
                    return;
                const int saved = dc.SaveDC();
                if (part != nullptr)
                    c.clip_to(*part);
                CBrush brush(colour);
                CBrush* old = dc.SelectObject(&brush);
                Polygon(dc.GetSafeHdc(), drawn.data(), static_cast<int>(drawn.size()));
                dc.SelectObject(old);
                dc.RestoreDC(saved);
            };
            if (split) {
                const Histogram_rect& p = geometry.inner_plot;
                const RECT above{p.left, p.top, p.right, zero_y}, below{p.left, zero_y, p.right, p.bottom};
                fill(s.color, &above);
                fill(s.second_color, &below);
            } else if (!(s.pattern != 0 && is_transparent(s.pattern_color))) {
                fill(s.color, nullptr);
            }
            // Over a balance's two fills the hatch leaves its gaps as they are: an under-colour would
            // paint the falling half in the rising half's colour.
            if (s.pattern != 0 && !is_transparent(s.pattern_color)) {
                const RECT plot = c.rect(
                    RECT{geometry.plot.left, geometry.plot.top, geometry.plot.right, geometry.plot.bottom});
                active_histogram_tool().draw_pattern_in_polygon(
                    dc.GetSafeHdc(), area, drawn.data(), static_cast<int>(drawn.size()), plot, s.pattern,
                    s.pattern_color, split ? transparent_colour : s.color);
            }
        }
        dc.SelectObject(before);
    }

    static bool shown_lines(const Histogram_series& s) {
        return s.value_kind == 2 && (s.flags & shown_in_chart);
    }

    template <class Order> void stacked_lines(Order order, int limit) const {
        std::vector<std::int32_t> under(static_cast<std::size_t>(std::max(0, data.interval_count())), 0);
        order([&](const Histogram_series& s) {
            line(s, under, limit, false, false);
            for (int i = 0; i < data.interval_count(); ++i)
                under[static_cast<std::size_t>(i)] += length_at(s, i);
        });
    }

    std::vector<std::int32_t> flat() const {
        return std::vector<std::int32_t>(static_cast<std::size_t>(std::max(0, data.interval_count())), 0);
    }
    // One series' line over the zero line, up to its own report date.
    void single_line(const Histogram_series& s) const {
        line(s, flat(), (s.flags & stops_at_last) ? s.last_interval : INT32_MAX, false, true);
    }
    // Stacking off, and opposed groups: each line on its own.
    void lines_one_by_one() const {
        for (const Histogram_series& s : data.series)
            if (shown_lines(s))
                single_line(s);
    }
    // Grouping 1: the subtract group stacked, then the add group stacked from the zero line again.
    void group_stacked_lines() const {
        const int limit = report_limit();
        stacked_lines(last_to_first([](const Histogram_series& s) { return shown_lines(s) && s.group == 2; }),
                      limit);
        stacked_lines(last_to_first([](const Histogram_series& s) { return shown_lines(s) && s.group == 1; }),
                      limit);
    }
    // Grouping 3: each balance line, its fill split at the zero line.
    void balance_lines() const {
        const int limit = report_limit();
        for (const Histogram_series& s : data.series)
            if (shown_lines(s) && (s.flags & balance))
                line(s, flat(), limit, true, false);
    }
    // Stacking without grouping: every line over those after it.
    void all_stacked_lines() const {
        stacked_lines(last_to_first([](const Histogram_series& s) { return shown_lines(s); }),
                      report_limit());
    }
};

} // namespace

namespace {

Sheet_rect to_sheet(const Histogram_rect& r) noexcept {
    return Sheet_rect{r.left, r.top, r.right, r.bottom};
}

HDC attribute_dc(const CDC& dc) noexcept {
    return dc.m_hAttribDC != nullptr ? dc.m_hAttribDC : dc.m_hDC;
}

void line(CDC& dc, Histogram_point a, Histogram_point b) {
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
}

// The geometry of time leftwards seen as time to the right: every rectangle mirrored about the line
// halfway across the area (coordinates x become `sum` - x), the origin offset reversed.
Histogram_geometry mirrored(const Histogram_geometry& g, std::int32_t sum) {
    Histogram_geometry m = g;
    m.set_orientation(0);
    for (Histogram_rect Histogram_geometry::*r :
         {&Histogram_geometry::area, &Histogram_geometry::plot, &Histogram_geometry::plot_span,
          &Histogram_geometry::inner_plot, &Histogram_geometry::first_legend_band,
          &Histogram_geometry::second_legend_band, &Histogram_geometry::summary_band,
          &Histogram_geometry::summary_span, &Histogram_geometry::inner_summary_band})
        m.*r = Histogram_rect{sum - (g.*r).right, (g.*r).top, sum - (g.*r).left, (g.*r).bottom};
    m.origin_x = -g.origin_x;
    return m;
}

// The picture's own geometry and canvas: time downwards is painted as time to the right with x and y
// swapped, time leftwards (or upwards) as time to the right mirrored.
struct Turned_view {
    explicit Turned_view(const Cost_histogram_paint_context& c)
        : turned(c.record->geometry.orientation == 1 || c.record->geometry.orientation == 2),
          reversed(c.record->geometry.orientation == 4 || c.record->geometry.orientation == 2),
          g(view_of(c.record->geometry, turned, reversed)),
          canvas(*c.dc, turned, reversed, sum_of(c, turned)) {}
    bool turned, reversed;
    Histogram_geometry g;
    Canvas canvas;

private:
    static std::int32_t sum_of(const Cost_histogram_paint_context& c, bool turned) noexcept {
        const Histogram_rect& a = c.record->geometry.area;
        return turned ? a.top + a.bottom : a.left + a.right;
    }
    static Histogram_geometry view_of(const Histogram_geometry& g, bool turned, bool reversed) {
        Histogram_geometry v = turned ? transposed(g) : g;
        if (reversed)
            v = mirrored(v, v.area.left + v.area.right);
        return v;
    }
};

// The profiling point of a histogram's paint.
constexpr int paint_point = 23;

} // namespace

void paint_cost_histogram(CDC& dc, const Cost_histogram_data& data) {
    Cost_histogram_paint_context c;
    c.mapping = Histogram_device_mapping::of(dc);
    c.clip.dc = dc.GetSafeHdc();
    c.clip.metafile = GetDeviceCaps(c.clip.dc, TECHNOLOGY) == DT_METAFILE;
    c.dc = &dc;
    c.record = &data;
    c.paint();
}

LOGFONTA Cost_histogram_paint_context::make_font(bool rotated) const {
    const Cost_histogram_data& data = *record;
    LOGFONTA lf{};
    lf.lfHeight = histogram_font_height(data.font_size, GetDeviceCaps(attribute_dc(*dc), LOGPIXELSY), zoom());
    const bool time_down = data.geometry.orientation == 1 || data.geometry.orientation == 2;
    lf.lfEscapement = lf.lfOrientation = time_down != rotated ? 900 : 0;
    lf.lfWeight = data.font_bold > 0 ? 700 : 400;
    lf.lfItalic = static_cast<BYTE>(data.font_italic & 0xFF);
    lf.lfUnderline = static_cast<BYTE>(data.font_underline & 0xFF);
    lf.lfCharSet = 1;
    // The face comes from settings: at most what the field holds, always terminated.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", data.font_name.c_str());
    return lf;
}

long Cost_histogram_paint_context::paint() {
    if (dc == nullptr || record == nullptr)
        return 0;
    const Cost_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    if (g.area.empty())
        return 1;
    const Process_point section(paint_point);
    // The pass draws within the rectangle to repaint.
    Sheet_clip_guard pass(clip, clip.clip);
    const std::int32_t n = g.value_axis_length(g.plot);
    paint_background();
    // The grid pen stays selected for the frame and both grids.
    gdi.SetPen(clip.dc, PS_SOLID, 1, data.grid_line_color);
    paint_frame();
    paint_grid();
    paint_summary_grid();
    // The layers are laid out along the time axis of any known orientation (another has no value axis).
    if (n > 0 && Histogram_geometry::is_known(g.orientation)) {
        // The layer drawn second covers the first.
        if (data.display_flags & bars_on_top) {
            paint_lines();
            paint_bars();
        } else {
            paint_bars();
            paint_lines();
        }
    }
    if (data.display_flags & show_first_legend)
        paint_first_legend();
    if (data.display_flags & show_second_legend)
        paint_second_legend();
    paint_summary_values();
    return 1;
}

void Cost_histogram_paint_context::paint_background() {
    const Cost_histogram_data& data = *record;
    if (is_transparent(data.background_color))
        return;
    const RECT r{data.geometry.area.left, data.geometry.area.top, data.geometry.area.right,
                 data.geometry.area.bottom};
    dc->FillSolidRect(&r, data.background_color);
}

void Cost_histogram_paint_context::paint_frame() {
    const Histogram_geometry& g = record->geometry;
    Sheet_clip_guard scope(clip, to_sheet(g.area));
    const Histogram_rect& a = g.area;
    line(*dc, {a.left, a.top}, {a.right, a.top});
    line(*dc, {a.right, a.top}, {a.right, a.bottom});
    line(*dc, {a.right, a.bottom}, {a.left, a.bottom});
    line(*dc, {a.left, a.bottom}, {a.left, a.top});
    line(*dc, g.far_start_corner(g.inner_plot), g.base_start_corner(g.inner_plot));
    line(*dc, g.far_end_corner(g.inner_plot), g.base_end_corner(g.inner_plot));
    line(*dc, g.far_start_corner(g.inner_summary_band), g.far_end_corner(g.inner_summary_band));
}

void Cost_histogram_paint_context::paint_grid() {
    const Cost_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    Sheet_clip_guard scope(clip, to_sheet(g.inner_plot));
    const Histogram_point origin{g.origin_x, g.origin_y};
    const Histogram_point across = scaled(g.fall_dx, g.fall_dy, g.value_axis_length(g.plot_span));
    // "Hide grid lines" hides the interval boundaries and the value lines off the zero line.
    const bool hidden = (data.display_flags & hide_grid_lines) != 0;
    Histogram_point p =
        g.far_start_corner(g.plot) - origin + scaled(g.time_dx, g.time_dy, data.first_interval_offset);
    for (const std::int32_t w : data.interval_lengths) {
        p = p + scaled(g.time_dx, g.time_dy, w);
        if (!hidden)
            line(*dc, p, p + across);
    }
    const std::int32_t s = data.value_step_length;
    if (s <= 0)
        return;
    const Histogram_point q0 = data.zero_line_start();
    const Histogram_point along = scaled(g.time_dx, g.time_dy, g.time_axis_length(g.plot));
    const Histogram_point step = scaled(g.fall_dx, g.fall_dy, s);
    // Upwards from the zero line, which is the first line drawn.
    Histogram_point q = q0;
    for (std::int32_t r = g.value_axis_length(g.plot_span) - data.zero_line_offset; r > 0; r -= s) {
        if (!hidden || (q.x == q0.x && q.y == q0.y))
            line(*dc, q, q + along);
        q = q - step;
    }
    // Downwards, the zero line once more.
    if (data.zero_line_offset != 0) {
        q = q0;
        for (std::int32_t r = data.zero_line_offset; r > 0; r -= s) {
            if (!hidden || (q.x == q0.x && q.y == q0.y))
                line(*dc, q, q + along);
            q = q + step;
        }
    }
}

void Cost_histogram_paint_context::paint_summary_grid() {
    const Cost_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    Sheet_clip_guard scope(clip, to_sheet(g.inner_summary_band));
    const Histogram_point origin{g.origin_x, g.origin_y};
    const Histogram_point across = scaled(g.fall_dx, g.fall_dy, g.value_axis_length(g.summary_span));
    Histogram_point p = g.far_start_corner(g.summary_band) - origin +
                        scaled(g.time_dx, g.time_dy, data.first_interval_offset);
    for (const std::int32_t w : data.interval_lengths) {
        p = p + scaled(g.time_dx, g.time_dy, w);
        line(*dc, p, p + across);
    }
    const int n = data.count_summary_series();
    const double h = data.summary_row_thickness();
    const Histogram_point p0 = g.far_start_corner(g.summary_band);
    const Histogram_point along = scaled(g.time_dx, g.time_dy, g.time_axis_length(g.summary_span));
    for (int k = 1; k <= n; ++k) {
        const Histogram_point q = p0 + scaled(g.fall_dx, g.fall_dy, k * h);
        line(*dc, q, q + along);
    }
    line(*dc, g.far_start_corner(g.summary_band), g.base_start_corner(g.summary_band));
    line(*dc, g.far_end_corner(g.summary_band), g.base_end_corner(g.summary_band));
}

namespace {

// The layers of one routine, in the picture's own geometry.
template <class Draw> void with_layers(const Cost_histogram_paint_context& c, Draw draw) {
    const Turned_view v(c);
    const Cost_histogram_data& d = *c.record;
    const Layers layers{v.canvas,
                        d,
                        v.g,
                        v.g.plot.bottom - d.zero_line_offset,
                        v.g.time_position(v.g.interval_start(v.g.plot, d.first_interval_offset)),
                        c.draw_area};
    draw(layers);
}

} // namespace

void Cost_histogram_paint_context::paint_bars() {
    Sheet_clip_guard scope(clip, to_sheet(record->geometry.inner_plot));
    const std::uint32_t g = record->grouping_flags;
    if (!(g & 0x1))
        paint_bars_side_by_side();
    else if (g & 0x2)
        paint_group_bars_side_by_side();
    else if (g & 0x4)
        paint_group_bars_overlaid();
    else if (g & 0x8)
        paint_balance_bars();
    else
        paint_stacked_bars();
}

void Cost_histogram_paint_context::paint_bars_side_by_side() {
    with_layers(*this, [](const Layers& l) { l.bars_side_by_side(); });
}

void Cost_histogram_paint_context::paint_group_bars_side_by_side() {
    with_layers(*this, [](const Layers& l) { l.group_bars_side_by_side(); });
}

void Cost_histogram_paint_context::paint_group_bars_overlaid() {
    with_layers(*this, [](const Layers& l) { l.group_bars_overlaid(); });
}

void Cost_histogram_paint_context::paint_balance_bars() {
    with_layers(*this, [](const Layers& l) { l.balance_bars(); });
}

void Cost_histogram_paint_context::paint_stacked_bars() {
    with_layers(*this, [](const Layers& l) { l.stacked_bars(); });
}

void Cost_histogram_paint_context::paint_lines() {
    Sheet_clip_guard scope(clip, to_sheet(record->geometry.inner_plot));
    const std::uint32_t g = record->grouping_flags;
    // Opposed groups do not stack their lines.
    if (!(g & 0x1) || (!(g & 0x2) && (g & 0x4)))
        paint_lines_one_by_one();
    else if (g & 0x2)
        paint_group_stacked_lines();
    else if (g & 0x8)
        paint_balance_lines();
    else
        paint_stacked_lines();
}

void Cost_histogram_paint_context::paint_line(const Histogram_series& s) {
    with_layers(*this, [&s](const Layers& l) { l.single_line(s); });
}

void Cost_histogram_paint_context::paint_lines_one_by_one() {
    with_layers(*this, [](const Layers& l) { l.lines_one_by_one(); });
}

void Cost_histogram_paint_context::paint_group_stacked_lines() {
    with_layers(*this, [](const Layers& l) { l.group_stacked_lines(); });
}

void Cost_histogram_paint_context::paint_balance_lines() {
    with_layers(*this, [](const Layers& l) { l.balance_lines(); });
}

void Cost_histogram_paint_context::paint_stacked_lines() {
    with_layers(*this, [](const Layers& l) { l.all_stacked_lines(); });
}

void Cost_histogram_paint_context::split_inner_plot(std::int32_t x, std::int32_t y, Histogram_rect& first,
                                                    Histogram_rect& second) const noexcept {
    const Histogram_geometry& g = record->geometry;
    first = second = g.inner_plot;
    if (g.orientation == 1 || g.orientation == 2) {
        first.right = x;
        second.left = x;
    } else {
        first.bottom = y;
        second.top = y;
    }
}

int Cost_histogram_paint_context::count_report_date_series() const noexcept {
    int n = 0;
    for (const Histogram_series& s : record->series)
        n += (s.flags & stops_at_last) ? 1 : 0;
    return n;
}

std::int32_t Cost_histogram_paint_context::report_date_limit() const noexcept {
    for (const Histogram_series& s : record->series)
        if (s.flags & stops_at_last)
            return s.last_interval;
    return -1;
}

bool Cost_histogram_paint_context::is_time_reversed() const noexcept {
    return record->geometry.orientation == 2 || record->geometry.orientation == 4;
}

std::pair<std::int32_t, std::int32_t> Cost_histogram_paint_context::bar_series_slot(int i) const noexcept {
    return side_by_side_slot(record->interval_length(i), record->count_bar_series(), record->bar_width_ratio);
}

std::pair<std::int32_t, std::int32_t>
Cost_histogram_paint_context::balance_series_slot(int i) const noexcept {
    return side_by_side_slot(record->interval_length(i), record->balance_series_count,
                             record->bar_width_ratio);
}

std::pair<std::int32_t, std::int32_t>
Cost_histogram_paint_context::whole_interval_slot(int i) const noexcept {
    return side_by_side_slot(record->interval_length(i), 1, record->bar_width_ratio);
}

std::pair<std::int32_t, std::int32_t> Cost_histogram_paint_context::half_interval_slot(int i) const noexcept {
    const std::int32_t half = record->interval_length(i) / 2;
    const auto b = static_cast<std::int32_t>(record->bar_width_ratio * half);
    return {b, (half - b) / 2};
}

vq_string Cost_histogram_paint_context::format_value_label(const variant& v) const {
    const Cost_histogram_data& data = *record;
    const variant m = data.max_stacked_value(true);
    const variant shown = data.divisor.IsZero() ? v : divided(v, data.divisor);
    const UI_formats ui = UI_formats::get_ui_formats();
    const vq_number n(std::clamp(shown.ToDouble(), -9.0e15, 9.0e15));
    vq_string text = n.GetFormattedNumber(
        data.legend_format_string.IsEmpty() ? nullptr : data.legend_format_string.c_str(),
        ui.decimal_symbol.c_str(), -2, true);
    if (data.display_flags & show_currency) {
        text += " ";
        text += data.currency_symbol;
    }
    if (data.display_flags & relative_s_curve) {
        // The share of the histogram's maximum is the value's own, before the divisor; no maximum, no
        // share.
        const double most = m.IsFlagOn(variant::flag_invalid) ? 0.0 : m.ToDouble();
        const long share = most == 0 ? 0L : static_cast<long>(v.ToDouble() * 100 / most);
        vq_string part;
        part.Format(" (%ld %%)", share);
        text += part;
    }
    return text;
}

void Cost_histogram_paint_context::paint_summary_scale_label(const variant& v, const vq_string& first_text,
                                                             Histogram_point p, const LOGFONTA& font,
                                                             const LOGFONTA& italic_font) {
    const Cost_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    const variant w = v * variant(data.summary_scale_or_one());
    const vq_string text = format_value_label(w);
    SIZE size{0, 0};
    GetTextExtentPoint32(attribute_dc(*dc), first_text.c_str(), first_text.GetLength(), &size);
    const Histogram_point q = p + scaled(g.fall_dx, g.fall_dy, size.cy);
    gdi.SetFont(clip.dc, italic_font, 0x000000, 0xFFFFFF);
    ::TextOut(clip.dc, q.x, q.y, text.c_str(), text.GetLength());
    gdi.SetFont(clip.dc, font, 0x000000, 0xFFFFFF);
    SetBkMode(clip.dc, TRANSPARENT);
}

void Cost_histogram_paint_context::paint_value_legend(bool first) {
    const Cost_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    Sheet_clip_guard scope(clip, to_sheet(first ? g.first_legend_band : g.second_legend_band));
    const UINT saved_align = GetTextAlign(clip.dc);
    const bool across = g.orientation == 0 || g.orientation == 4;
    const bool down = g.orientation == 1 || g.orientation == 2;
    // No scale beside a time axis of another orientation.
    if (!across && !down)
        return;
    SetTextAlign(clip.dc, across == first ? TA_RIGHT : TA_LEFT);
    const LOGFONTA font = make_font(false);
    LOGFONTA italic_font = font;
    italic_font.lfItalic = 1;
    gdi.SetFont(clip.dc, font, 0x000000, 0xFFFFFF);
    SetBkMode(clip.dc, TRANSPARENT);
    const Histogram_rect& inner = g.inner_plot;
    const Histogram_point start = across ? Histogram_point{first ? inner.left : inner.right, inner.bottom}
                                         : Histogram_point{inner.right, first ? inner.top : inner.bottom};
    // Where the zero line meets the band.
    Histogram_point p0 = start - scaled(g.fall_dx, g.fall_dy, data.zero_line_offset);
    g.set_time_position(p0, g.time_position(p0) + (first ? -3 : 3));
    const bool second_labels = data.summary_scale_or_one() > vq_number(1);
    const std::int32_t step = data.value_step_length;
    const Histogram_point down_step = scaled(g.fall_dx, g.fall_dy, step);
    const auto write = [&](const variant& v, const vq_string& text, Histogram_point p) {
        ::TextOut(clip.dc, p.x, p.y, text.c_str(), text.GetLength());
        if (second_labels)
            paint_summary_scale_label(v, text, p, font, italic_font);
    };
    const auto colours = [&] {
        SetBkColor(clip.dc, data.background_color);
        dc->SetTextColor(data.legend_text_color);
    };
    if (step > 0) {
        // Upwards, from one step above the zero line while the plot reaches.
        colours();
        Histogram_point p = p0;
        variant v(vq_number(0));
        for (std::int32_t r = g.value_axis_length(inner) - data.zero_line_offset - step; r >= 0; r -= step) {
            p = p - down_step;
            v = v.IsEmpty() ? data.value_step : v + data.value_step;
            write(v, format_value_label(v), p);
        }
        // Downwards from the zero line, each label only where the plot leaves it room.
        colours();
        p = p0;
        v = zero_like(v);
        for (std::int32_t r = data.zero_line_offset; r >= 0; r -= step) {
            const vq_string text = format_value_label(v);
            SIZE size{0, 0};
            GetTextExtentPoint32(attribute_dc(*dc), text.c_str(), text.GetLength(), &size);
            if (r >= size.cy)
                write(v, text, p);
            p = p + down_step;
            v = v - data.value_step;
        }
    }
    paint_series_names(!first);
    SetTextAlign(clip.dc, saved_align);
}

void Cost_histogram_paint_context::paint_series_names(bool second) {
    const Cost_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    const bool across = g.orientation == 0 || g.orientation == 4;
    const bool down = g.orientation == 1 || g.orientation == 2;
    if (!across && !down)
        return;
    SetTextAlign(clip.dc, (across != second ? TA_RIGHT : TA_LEFT) | TA_BOTTOM);
    SetBkColor(clip.dc, data.background_color);
    const Histogram_rect& inner = g.inner_plot;
    const Histogram_point base = down
                                     ? Histogram_point{g.summary_span.left, second ? inner.bottom : inner.top}
                                     : Histogram_point{second ? inner.right : inner.left, g.summary_span.top};
    // The texts keep to the band, in the first one past the histogram's name.
    const Histogram_rect& band = second ? g.second_legend_band : g.first_legend_band;
    RECT box{band.left, band.top, band.right, band.bottom};
    if (!second && !data.name.IsEmpty()) {
        SIZE size{0, 0};
        GetTextExtentPoint32(attribute_dc(*dc), data.name.c_str(), data.name.GetLength(), &size);
        (down ? box.top : box.left) += size.cy;
    }
    const int technology = GetDeviceCaps(clip.dc, TECHNOLOGY);
    const bool on_screen = technology != DT_RASPRINTER && technology != DT_METAFILE;
    const double h = data.summary_row_thickness();
    int k = 0;
    for (const Histogram_series& s : data.series) {
        if (!(s.flags & shown_in_summary))
            continue;
        ++k;
        // At the far separator of the series' summary row, just beyond the plot's end.
        Histogram_point at = base + scaled(g.fall_dx, g.fall_dy, std::trunc(k * h));
        g.set_time_position(at, g.time_position(at) + (second ? 3 : -3));
        // A marked series is starred on the screen, not on paper.
        const vq_string text = s.extra_flag && on_screen ? s.label + "*" : s.label;
        dc->SetTextColor(s.summary_color);
        ExtTextOut(clip.dc, at.x, at.y, ETO_CLIPPED, &box, text.c_str(), static_cast<UINT>(text.GetLength()),
                   nullptr);
    }
}

void Cost_histogram_paint_context::paint_first_legend() {
    {
        // The legend puts the device's text alignment back.
        const UINT align = GetTextAlign(clip.dc);
        Sheet_clip_guard scope(clip, to_sheet(record->geometry.first_legend_band));
        paint_name();
        SetTextAlign(clip.dc, align);
    }
    paint_value_legend(true);
}

void Cost_histogram_paint_context::paint_name() {
    const Cost_histogram_data& data = *record;
    if (data.name.IsEmpty())
        return;
    gdi.SetFont(clip.dc, make_font(true), 0x000000, 0xFFFFFF);
    SetTextAlign(clip.dc, TA_LEFT | TA_TOP);
    dc->SetTextColor(data.legend_text_color);
    SetBkMode(clip.dc, TRANSPARENT);
    const Histogram_rect& band = data.geometry.first_legend_band;
    // Along a horizontal time axis the name reads upwards from the band's lower left corner; along a
    // vertical one it runs across the band's top.
    if (data.geometry.time_is_horizontal())
        ::TextOut(clip.dc, band.left, band.bottom - 3, data.name.c_str(), data.name.GetLength());
    else
        ::TextOut(clip.dc, band.left + 3, band.top, data.name.c_str(), data.name.GetLength());
}

void Cost_histogram_paint_context::paint_second_legend() {
    paint_value_legend(false);
}

void Cost_histogram_paint_context::paint_summary_values() {
    const Cost_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    if (!Histogram_geometry::is_known(g.orientation))
        return;
    Sheet_clip_guard scope(clip, to_sheet(g.inner_summary_band));
    const bool rotated = (data.display_flags & rotate_texts) != 0;
    SetTextAlign(dc->GetSafeHdc(), rotated ? (TA_RIGHT | TA_BASELINE) : (TA_RIGHT | TA_BOTTOM));
    dc->SetBkColor(data.background_color);
    gdi.SetFont(clip.dc, make_font(rotated), 0x000000, 0xFFFFFF);
    dc->SetBkMode(OPAQUE);
    const double h = data.summary_row_thickness();
    const Histogram_point p0 = g.interval_start(g.summary_band, data.first_interval_offset);
    // The anchor is the cell's right edge (time across) or its top edge (time down or up): the end of
    // the interval where time runs right or up, its start where it runs left or down.
    const bool anchored_at_end = g.orientation == 0 || g.orientation == 2;
    const bool across = g.time_is_horizontal();
    std::int32_t acc = 0;
    for (int i = 0; i < data.interval_count(); ++i) {
        const std::int32_t length = data.interval_length(i);
        if (anchored_at_end)
            acc += length;
        double y = 0.0;
        for (const Histogram_series& s : data.series) {
            if (length == 0)
                break;
            if (!(s.flags & shown_in_summary))
                continue;
            y += h;
            Histogram_point a{p0.x + g.time_dx * acc + static_cast<std::int32_t>(g.fall_dx * y),
                              p0.y + g.time_dy * acc + static_cast<std::int32_t>(g.fall_dy * y)};
            const std::int32_t tp = g.time_position(a), vp = g.value_position(a);
            if (across && !rotated) {
                g.set_time_position(a, tp - 3);
            } else if (across) {
                g.set_value_position(a, static_cast<std::int32_t>(vp - h + 3.0));
                g.set_time_position(a, tp + 3 - length / 2);
            } else if (!rotated) {
                g.set_time_position(a, tp + 3);
            } else {
                g.set_value_position(a, vp - 3);
                g.set_time_position(a, tp + length / 2 + 3);
            }
            if (i >= s.values.get_count() || ((s.flags & stops_at_last) && s.last_interval < i))
                continue;
            const variant& raw = s.values[i];
            if ((data.display_flags & suppress_zero_values) && !raw.IsFlagOn(variant::flag_invalid) &&
                raw.ToDouble() == 0)
                continue;
            variant v = data.cell_value(raw);
            if (s.group == 2 && (data.grouping_flags & 0x4))
                v = long_minus_value(0, v);
            std::string text = data.cell_text(v.ToDouble());
            const std::int32_t w = dc->GetTextExtent(CString(text.c_str())).cx;
            if ((rotated && static_cast<std::int32_t>(h) < w) || (!rotated && length < w))
                text = "#";
            if (s.summary_background_color != data.background_color &&
                !is_transparent(s.summary_background_color)) {
                dc->SetBkColor(s.summary_background_color);
                dc->SetBkMode(OPAQUE);
            } else {
                dc->SetBkMode(TRANSPARENT);
            }
            dc->SetTextColor((s.flags & (group_total | balance)) && v.ToDouble() < 0 ? 0x0000FF
                                                                                     : s.summary_color);
            if (data.display_flags & show_currency)
                text.append(" ").append(data.currency_symbol.view());
            dc->TextOut(a.x, a.y, CString(text.c_str()));
        }
        if (!anchored_at_end)
            acc += length;
    }
}

} // namespace histograms
