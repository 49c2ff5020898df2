#include "histograms/Cost_histogram_painter.h"

#include "histograms/Resource_histogram_painter.h"

#include "mfc/afx_gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace histograms {

namespace {

class Cost_clip {
public:
    Cost_clip(CDC& dc, const Histogram_rect& r) : dc_(dc), saved_(dc.SaveDC()) {
        if (!r.empty()) {
            CRgn region;
            region.CreateRectRgn(r.left, r.top, r.right, r.bottom);
            dc_.SelectClipRgn(&region);
        }
    }
    ~Cost_clip() { dc_.RestoreDC(saved_); }
    Cost_clip(const Cost_clip&) = delete;
    Cost_clip& operator=(const Cost_clip&) = delete;

private:
    CDC& dc_;
    int saved_;
};

std::string value_text(double v) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.0f", v);
    return buffer;
}

} // namespace

void paint_cost_histogram(CDC& dc, const Cost_histogram_data& data) {
    const Histogram_geometry& g = data.geometry;
    if (g.area.empty() || g.orientation != 0)
        return;
    const Histogram_rect& plot = g.plot;
    LOGFONTA lf{};
    lf.lfHeight = histogram_font_height(8, 96, 1.0);
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    CFont font;
    font.CreateFontIndirect(&lf);
    lf.lfItalic = 1;
    CFont italic;
    italic.CreateFontIndirect(&lf);
    CFont* old_font = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0x000000);
    {
        const RECT r{g.area.left, g.area.top, g.area.right, g.area.bottom};
        dc.FillSolidRect(&r, data.background_color);
    }
    const std::int32_t zero_y = plot.bottom - data.zero_line_offset;
    const std::int32_t step = data.value_step_length;
    CPen grid(PS_SOLID, 1, data.grid_line_color), axis(PS_SOLID, 1, 0x606060);
    CPen* old_pen = dc.SelectObject(&grid);
    // Grid lines and their values, from the zero line both ways as far as the plot reaches.
    if (step > 0) {
        const int up = (zero_y - plot.top) / step, down = (plot.bottom - zero_y) / step;
        for (int k = -down; k <= up; ++k) {
            const std::int32_t y = zero_y - k * step;
            if (!(data.display_flags & hide_grid_lines) && k != 0) {
                Cost_clip clip(dc, plot);
                dc.MoveTo(plot.left, y);
                dc.LineTo(plot.right, y);
            }
            const CString left(value_text(k * data.value_step).c_str());
            const CSize size = dc.GetTextExtent(left);
            if (!g.first_legend_band.empty())
                dc.TextOut(g.first_legend_band.right - 4 - size.cx, y - size.cy / 2, left);
            if (!g.second_legend_band.empty()) {
                const bool scaled_axis = data.summary_scale != 1.0;
                dc.SelectObject(scaled_axis ? &italic : &font);
                dc.TextOut(g.second_legend_band.left + 4, y - size.cy / 2,
                           CString(value_text(k * data.value_step * data.summary_scale).c_str()));
                dc.SelectObject(&font);
            }
        }
    }
    dc.SelectObject(&axis);
    dc.MoveTo(plot.left, plot.top);
    dc.LineTo(plot.left, plot.bottom);
    dc.MoveTo(plot.right - 1, plot.top);
    dc.LineTo(plot.right - 1, plot.bottom);

    const int m = data.interval_count();
    int bar_series = 0;
    for (const Histogram_series& s : data.series)
        if (s.value_kind == 1 && (s.flags & shown_in_chart))
            ++bar_series;
    {
        Cost_clip clip(dc, plot);
        std::int32_t x = plot.left + data.first_interval_offset;
        for (int i = 0; i < m; ++i) {
            const std::int32_t length = data.interval_length(i);
            const auto [b, gap] = side_by_side_slot(length, bar_series, data.bar_width_ratio);
            std::int32_t at = x + gap;
            for (const Histogram_series& s : data.series) {
                if (s.value_kind != 1 || !(s.flags & shown_in_chart))
                    continue;
                const bool stopped = (s.flags & stops_at_last) && i > s.last_interval;
                const std::int32_t h =
                    i < static_cast<int>(s.lengths.size()) ? s.lengths[static_cast<std::size_t>(i)] : 0;
                if (!stopped && h != 0 && b > 0) {
                    const RECT r{at, std::min(zero_y, zero_y - h), at + b, std::max(zero_y, zero_y - h)};
                    dc.FillSolidRect(&r, s.color);
                }
                at += 2 * gap + b;
            }
            x += length;
        }
        for (const Histogram_series& s : data.series) {
            if (s.value_kind != 2 || !(s.flags & shown_in_chart))
                continue;
            CPen pen(PS_SOLID, std::max(1, s.line_width) + 1, s.color);
            CPen* before = dc.SelectObject(&pen);
            // From the zero line at the start of the first interval, through each interval's value at
            // its end: a running sum has reached its value only when its interval is over.
            std::int32_t x = plot.left + data.first_interval_offset;
            dc.MoveTo(x, zero_y);
            for (int i = 0; i < m; ++i) {
                x += data.interval_length(i);
                const std::int32_t h =
                    i < static_cast<int>(s.lengths.size()) ? s.lengths[static_cast<std::size_t>(i)] : 0;
                if ((s.flags & stops_at_last) && i > s.last_interval)
                    break;
                dc.LineTo(x, zero_y - h);
            }
            dc.SelectObject(before);
        }
        dc.SelectObject(&axis);
        dc.MoveTo(plot.left, zero_y);
        dc.LineTo(plot.right, zero_y);
    }
    dc.SelectObject(old_pen);
    dc.SelectObject(old_font);
}

} // namespace histograms
