#include "histograms/Resource_histogram_painter.h"

#include "mfc/afx_gdi.h"
#include "vqcore/number_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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

// A pixel of a 32-bit DIB from a colour value.
std::uint32_t dib_pixel(COLORREF c) noexcept {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The bars of every row. Over years by day most bars are a pixel or two wide, so one fill per bar
// would cost far more than its pixels: each row is laid out as one line of pixels along the time
// axis, all rows in one bitmap, and each row's line is copied across its bar slot. Gaps between
// bars take the background colour, or are left out when the background is transparent.
void paint_bars(CDC& dc, const Resource_histogram_data& data, std::int32_t t) {
    const Histogram_geometry& g = data.geometry;
    const Histogram_point fall{g.fall_dx, g.fall_dy};
    const bool along_x = g.time_dx != 0;
    const std::int32_t dir = along_x ? g.time_dx : g.time_dy;
    const auto w = static_cast<std::int32_t>(t * data.bar_width_ratio);
    const std::int32_t m = (t - w) / 2;
    const Histogram_point first_row = times(g.far_start_corner(g.plot), fall);
    const auto rows = static_cast<std::int32_t>(data.rows.size());
    // Each row's bar slot across the time axis, and where position 0 of the time axis lies.
    std::vector<RECT> slots(data.rows.size());
    std::int32_t origin = 0;
    for (std::int32_t k = 0; k < rows; ++k) {
        const Histogram_point f = first_row + scaled(fall.x, fall.y, static_cast<double>(t) * k);
        const Histogram_point next = f + scaled(fall.x, fall.y, t);
        const Histogram_point s = f + scaled(fall.x, fall.y, m), e = next - scaled(fall.x, fall.y, m);
        slots[static_cast<std::size_t>(k)] = normalised(s, e);
        origin = along_x ? s.x : s.y;
    }
    // A bar's pixels along the time axis, [from, to).
    const auto span = [&](const Resource_histogram_bar& bar) {
        const std::int32_t a = origin + dir * bar.start_position, b = origin + dir * bar.end_position;
        return std::pair{std::min(a, b), std::max(a, b)};
    };
    std::int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const Resource_histogram_row& row : data.rows) {
        if (!row.bands)
            continue;
        for (const Resource_histogram_bar& bar : row.bars)
            if (!is_transparent(bar.colour)) {
                const auto [a, b] = span(bar);
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
    }
    // Only the part the DC can show is laid out: over a long project the rest would be most of the
    // work of each repaint.
    if (RECT clip{}; ::GetClipBox(dc.GetSafeHdc(), &clip) > NULLREGION && clip.right > clip.left &&
                     clip.bottom > clip.top) {
        lo = std::max(lo, (along_x ? clip.left : clip.top) - 1);
        hi = std::min(hi, (along_x ? clip.right : clip.bottom) + 1);
    }
    if (lo >= hi)
        return;
    const std::int32_t length = hi - lo;
    constexpr std::uint32_t gap = 0xFF000000; // no DIB colour has alpha bits
    const bool gaps_shown = !is_transparent(data.background_color);
    std::vector<std::uint32_t> lines(static_cast<std::size_t>(length) * static_cast<std::size_t>(rows), gap);
    for (std::int32_t k = 0; k < rows; ++k) {
        const Resource_histogram_row& row = data.rows[static_cast<std::size_t>(k)];
        if (!row.bands)
            continue;
        std::uint32_t* line = lines.data() + static_cast<std::size_t>(k) * length;
        for (const Resource_histogram_bar& bar : row.bars)
            if (!is_transparent(bar.colour)) {
                const auto [a, b] = span(bar);
                if (b <= lo || a >= hi)
                    continue;
                std::fill(line + (std::max(a, lo) - lo), line + (std::min(b, hi) - lo),
                          dib_pixel(bar.colour));
            }
    }
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(&dc) ||
        !bitmap.CreateCompatibleBitmap(&dc, along_x ? length : rows, along_x ? rows : length))
        return;
    std::vector<std::uint32_t> pixels;
    if (along_x) {
        pixels = lines;
    } else {
        pixels.resize(lines.size());
        for (std::int32_t k = 0; k < rows; ++k)
            for (std::int32_t i = 0; i < length; ++i)
                pixels[static_cast<std::size_t>(i) * rows + k] =
                    lines[static_cast<std::size_t>(k) * length + i];
    }
    const std::uint32_t background = dib_pixel(data.background_color);
    for (std::uint32_t& p : pixels)
        if (p == gap)
            p = background;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = along_x ? length : rows;
    info.bmiHeader.biHeight = -(along_x ? rows : length);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBits(memory.GetSafeHdc(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0,
              static_cast<UINT>(along_x ? rows : length), pixels.data(), &info, DIB_RGB_COLORS);
    CBitmap* old = memory.SelectObject(&bitmap);
    const HDC to = dc.GetSafeHdc(), from = memory.GetSafeHdc();
    for (std::int32_t k = 0; k < rows; ++k) {
        if (!data.rows[static_cast<std::size_t>(k)].bands)
            continue;
        const RECT& across = slots[static_cast<std::size_t>(k)];
        const std::uint32_t* line = lines.data() + static_cast<std::size_t>(k) * length;
        // Runs of shown pixels (the whole line when gaps show the background), line by line, each a
        // plain copy: the display copies unstretched lines fastest.
        for (std::int32_t a = 0; a < length;) {
            if (!gaps_shown && line[a] == gap) {
                ++a;
                continue;
            }
            std::int32_t b = a + 1;
            while (b < length && (gaps_shown || line[b] != gap))
                ++b;
            if (along_x)
                for (std::int32_t y = across.top; y < across.bottom; ++y)
                    ::BitBlt(to, lo + a, y, b - a, 1, from, a, k, SRCCOPY);
            else
                for (std::int32_t x = across.left; x < across.right; ++x)
                    ::BitBlt(to, x, lo + a, 1, b - a, from, k, a, SRCCOPY);
            a = b;
        }
    }
    memory.SelectObject(old);
    if (data.display_flags & 0x20)
        return;
    for (std::int32_t k = 0; k < rows; ++k) {
        const Resource_histogram_row& row = data.rows[static_cast<std::size_t>(k)];
        if (!row.bands)
            continue;
        const RECT& across = slots[static_cast<std::size_t>(k)];
        for (const Resource_histogram_bar& bar : row.bars) {
            if (bar.level == 0 || is_transparent(bar.colour) ||
                std::abs(bar.end_position - bar.start_position) < smallest_text_box)
                continue;
            const auto [a, b] = span(bar);
            centred_text(
                dc, along_x ? RECT{a, across.top, b, across.bottom} : RECT{across.left, a, across.right, b},
                bar.text);
        }
    }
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
    const Histogram_point fall{g.fall_dx, g.fall_dy};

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
        paint_bars(dc, data, t);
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
                text = std::to_string(peak) + " / " + number_text::format_general(capacity, 6);
                colour = capacity > 0 && peak > capacity ? over_capacity_text_colour : 0x000000;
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
