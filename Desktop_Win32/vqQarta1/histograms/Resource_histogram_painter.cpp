#include "histograms/Resource_histogram_painter.h"

#include "mfc/afx_gdi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace histograms {

namespace {

Histogram_point operator+(Histogram_point a, Histogram_point b) noexcept {
    return {a.x + b.x, a.y + b.y};
}
Histogram_point operator-(Histogram_point a, Histogram_point b) noexcept {
    return {a.x - b.x, a.y - b.y};
}
Histogram_point times(Histogram_point a, Histogram_point v) noexcept {
    return {a.x * v.x, a.y * v.y};
}

RECT to_rect(const Histogram_rect& r) noexcept {
    return RECT{r.left, r.top, r.right, r.bottom};
}

RECT normalised(Histogram_point a, Histogram_point b) noexcept {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Draws inside `r` only, and puts the device's clip back afterwards.
class Clip_scope {
public:
    Clip_scope(CDC& dc, const Histogram_rect& r) : dc_(dc), saved_(dc.SaveDC()) {
        if (!r.empty()) {
            CRgn region;
            region.CreateRectRgn(r.left, r.top, r.right, r.bottom);
            dc_.SelectClipRgn(&region);
        }
    }
    ~Clip_scope() { dc_.RestoreDC(saved_); }
    Clip_scope(const Clip_scope&) = delete;
    Clip_scope& operator=(const Clip_scope&) = delete;

private:
    CDC& dc_;
    int saved_;
};

void line(CDC& dc, Histogram_point a, Histogram_point b) {
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
}

// No digit fits a bar narrower or lower than this: such bars are not measured.
constexpr int smallest_text_box = 4;

void centred_text(CDC& dc, const RECT& r, const std::string& text) {
    if (r.right - r.left < smallest_text_box || r.bottom - r.top < smallest_text_box || text.empty())
        return;
    const CString s(text.c_str());
    const CSize size = dc.GetTextExtent(s);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w < size.cx || h < size.cy)
        return;
    dc.TextOut(r.left + (w - size.cx) / 2, r.top + h / 2 - size.cy / 2, s);
}

} // namespace

std::int32_t histogram_font_height(std::int32_t points, int pixels_per_inch, double zoom) noexcept {
    return static_cast<std::int32_t>(-MulDiv(points, pixels_per_inch, 72) * zoom);
}

void paint_resource_histogram(CDC& dc, const Resource_histogram_data& data,
                              const std::vector<double>& capacities) {
    const Histogram_geometry& g = data.geometry;
    if (g.area.empty() || !Histogram_geometry::is_known(g.orientation))
        return;
    const Histogram_point time{g.time_dx, g.time_dy}, fall{g.fall_dx, g.fall_dy};

    LOGFONTA lf{};
    lf.lfHeight = histogram_font_height(data.font_size, 96, 1.0);
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    lf.lfEscapement = lf.lfOrientation = g.orientation == 1 ? 900 : 0;
    // The face comes from settings: at most what the field holds, always terminated.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", data.font_name.c_str());
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old_font = dc.SelectObject(&font);
    dc.SetTextColor(0x000000);
    dc.SetBkMode(TRANSPARENT);

    if (!is_transparent(data.background_color)) {
        const RECT r = to_rect(g.area);
        dc.FillSolidRect(&r, data.background_color);
    }
    CPen grid_pen(PS_SOLID, data.grid_line_width, data.grid_line_color);
    CPen* old_pen = dc.SelectObject(&grid_pen);
    {
        Clip_scope clip(dc, g.area);
        const Histogram_rect& a = g.area;
        dc.MoveTo(a.left, a.top);
        dc.LineTo(a.right - 1, a.top);
        dc.LineTo(a.right - 1, a.bottom - 1);
        dc.LineTo(a.left, a.bottom - 1);
        dc.LineTo(a.left, a.top);
        line(dc, g.far_start_corner(g.plot), g.base_start_corner(g.plot));
        line(dc, g.far_end_corner(g.plot), g.base_end_corner(g.plot));
    }
    const std::int32_t t = data.row_thickness();
    if (!(data.display_flags & 0x400)) {
        Clip_scope clip(dc, g.area);
        Histogram_point a = g.far_start_corner(g.area), b = g.far_end_corner(g.area);
        const Histogram_point step = scaled(fall.x, fall.y, t);
        for (int k = 0; k <= data.row_count(); ++k, a = a + step, b = b + step)
            line(dc, a, b);
    }
    dc.SelectObject(old_pen);

    {
        Clip_scope clip(dc, g.inner_plot);
        const auto w = static_cast<std::int32_t>(t * data.bar_width_ratio);
        const std::int32_t m = (t - w) / 2;
        Histogram_point f = times(g.far_start_corner(g.plot), fall);
        for (const Resource_histogram_row& row : data.rows) {
            const Histogram_point next = f + scaled(fall.x, fall.y, t);
            if (row.bands) {
                const Histogram_point s = f + scaled(fall.x, fall.y, m), e = next - scaled(fall.x, fall.y, m);
                for (const Resource_histogram_bar& bar : row.bars) {
                    const RECT r = normalised(s + scaled(time.x, time.y, bar.start_position),
                                              e + scaled(time.x, time.y, bar.end_position));
                    if (is_transparent(bar.colour))
                        continue;
                    dc.FillSolidRect(&r, bar.colour);
                    if (!(data.display_flags & 0x20) && bar.level != 0)
                        centred_text(dc, r, bar.text);
                }
            }
            f = next;
        }
    }

    const auto legend = [&](const Histogram_rect& band, bool first) {
        Clip_scope clip(dc, band);
        Histogram_point a = g.far_start_corner(band);
        for (std::size_t k = 0; k < data.rows.size(); ++k) {
            std::string text = data.rows[k].label;
            COLORREF colour = 0x000000;
            if (!first) {
                std::int32_t peak = 0;
                for (const Resource_histogram_bar& bar : data.rows[k].bars)
                    peak = std::max(peak, bar.value);
                const double capacity = k < capacities.size() ? capacities[k] : 0.0;
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%d / %g", peak, capacity);
                text = buffer;
                colour = capacity > 0 && peak > capacity ? 0x0000C0 : 0x000000;
            }
            const CString s(text.c_str());
            const CSize size = dc.GetTextExtent(s);
            const std::int32_t y = a.y + t / 2 - size.cy / 2;
            const std::int32_t x = first ? band.right - 4 - size.cx : band.left + 4;
            dc.SetTextColor(colour);
            dc.TextOut(x, y, s);
            a = a + scaled(fall.x, fall.y, t);
        }
        dc.SetTextColor(0x000000);
    };
    if ((data.display_flags & show_first_legend) && g.time_is_horizontal())
        legend(g.first_legend_band, true);
    if ((data.display_flags & show_second_legend) && g.time_is_horizontal())
        legend(g.second_legend_band, false);
    dc.SelectObject(old_font);
}

} // namespace histograms
