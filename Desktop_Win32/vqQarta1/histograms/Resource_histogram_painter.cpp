#include "histograms/Resource_histogram_painter.h"

#include "histograms/Point_pair.h"

#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"
#include "qvm_os/process_point.h"

#include "mfc/afx_gdi.h"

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

RECT to_rect(const Histogram_rect& r) noexcept {
    return RECT{r.left, r.top, r.right, r.bottom};
}

RECT normalised(Histogram_point a, Histogram_point b) noexcept {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void line(CDC& dc, Histogram_point a, Histogram_point b) {
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
}

// No digit fits a bar narrower or lower than this: such bars are not measured.
constexpr int smallest_text_box = 4;

Sheet_rect to_sheet(const Histogram_rect& r) noexcept {
    return Sheet_rect{r.left, r.top, r.right, r.bottom};
}

HDC attribute_dc(const CDC& dc) noexcept {
    return dc.m_hAttribDC != nullptr ? dc.m_hAttribDC : dc.m_hDC;
}

// Printers and metafiles show no filter icon.
bool is_non_screen_dc(HDC dc) {
    const int kind = GetDeviceCaps(dc, TECHNOLOGY);
    return kind == DT_RASPRINTER || kind == DT_METAFILE;
}

SIZE text_size(const CDC& dc, std::string_view text) {
    SIZE size{0, 0};
    ::GetTextExtentPoint32(attribute_dc(dc), text.data(), static_cast<int>(text.size()), &size);
    return size;
}

// A pixel of a 32-bit DIB from a colour value.
std::uint32_t dib_pixel(COLORREF c) noexcept {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Fills each bar's rectangle with its colour. Over years by day most bars are a pixel or two wide, so
// one fill per bar would cost far more than its pixels: each row is laid out as one line of pixels
// along the time axis, all rows in one bitmap, and each row's line is copied across its bar strip.
// Gaps between bars take the background colour the area was just filled with, or are left out when
// the background is transparent, so the pixels are those of one fill per bar.
void fill_bars(CDC& dc, const Resource_histogram_data& data, std::int32_t t) {
    const Histogram_geometry& g = data.geometry;
    const Histogram_point fall{g.fall_dx, g.fall_dy};
    const bool along_x = g.time_dx != 0;
    const std::int32_t dir = along_x ? g.time_dx : g.time_dy;
    const auto w = static_cast<std::int32_t>(t * data.bar_width_ratio);
    const std::int32_t m = (t - w) / 2;
    const Histogram_point first_row = Point_pair::multiply(g.far_start_corner(g.plot), fall);
    const std::int32_t rows = data.rows.get_count();
    // Each row's bar slot across the time axis, and where position 0 of the time axis lies.
    std::vector<RECT> slots(static_cast<std::size_t>(rows));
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
        const Resource_histogram_row& row = data.rows[k];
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
        if (!data.rows[k].bands)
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
}

} // namespace

std::int32_t histogram_font_height(std::int32_t points, int pixels_per_inch, double zoom) noexcept {
    return static_cast<std::int32_t>(-MulDiv(points, pixels_per_inch, 72) * zoom);
}

void Resource_histogram_paint_context::make_font(LOGFONTA& lf) const {
    const Resource_histogram_data& data = *record;
    lf = LOGFONTA{};
    lf.lfHeight = histogram_font_height(data.font_size, GetDeviceCaps(attribute_dc(*dc), LOGPIXELSY), zoom());
    lf.lfWeight = data.font_bold != 0 ? 700 : 400;
    lf.lfItalic = static_cast<BYTE>(data.font_italic & 0xFF);
    lf.lfUnderline = static_cast<BYTE>(data.font_underline & 0xFF);
    lf.lfCharSet = 1;
    lf.lfEscapement = lf.lfOrientation = data.geometry.orientation == 1 ? 900 : 0;
    // The face comes from settings: at most what the field holds, always terminated.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", data.font_name.c_str());
}

namespace {

void select_text_font(const Resource_histogram_paint_context& c) {
    LOGFONTA lf;
    c.make_font(lf);
    gdi.SetFont(c.clip.dc, lf, 0x000000, 0xFFFFFF);
    SetBkMode(c.clip.dc, TRANSPARENT);
}

} // namespace

long Resource_histogram_paint_context::paint() {
    if (dc == nullptr || record == nullptr)
        return 0;
    const Resource_histogram_data& data = *record;
    select_text_font(*this);
    paint_background();
    paint_frame();
    if (!(data.display_flags & hide_grid_lines))
        paint_row_lines();
    paint_bars();
    if (data.display_flags & show_first_legend)
        paint_first_legend();
    if (data.display_flags & show_second_legend)
        paint_second_legend();
    return 1;
}

void Resource_histogram_paint_context::paint_background() {
    const Resource_histogram_data& data = *record;
    Sheet_clip_guard guard(clip, to_sheet(data.geometry.area));
    if (is_transparent(data.background_color))
        return;
    // Bar texts are drawn on the colour of the last fill.
    SetBkMode(clip.dc, OPAQUE);
    const RECT r = to_rect(data.geometry.area);
    dc->FillSolidRect(&r, data.background_color);
}

void Resource_histogram_paint_context::paint_frame() {
    const Resource_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    Sheet_clip_guard guard(clip, to_sheet(g.area));
    gdi.SetPen(clip.dc, data.grid_line_style, data.grid_line_width, data.grid_line_color);
    const Histogram_rect& a = g.area;
    dc->MoveTo(a.left, a.top);
    dc->LineTo(a.right - 1, a.top);
    dc->LineTo(a.right - 1, a.bottom - 1);
    dc->LineTo(a.left, a.bottom - 1);
    dc->LineTo(a.left, a.top);
    line(*dc, g.far_start_corner(g.plot), g.base_start_corner(g.plot));
    line(*dc, g.far_end_corner(g.plot), g.base_end_corner(g.plot));
    // The strip's edges along time are the chart area's: back in the holder's coordinates.
    const Histogram_rect summary = g.in_area(g.summary_span);
    line(*dc, g.far_start_corner(summary), g.far_end_corner(summary));
}

void Resource_histogram_paint_context::paint_row_lines() {
    const Resource_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    Sheet_clip_guard guard(clip, to_sheet(g.area));
    gdi.SetPen(clip.dc, data.grid_line_style, data.grid_line_width, data.grid_line_color);
    const std::int32_t t = data.row_thickness();
    Histogram_point a = g.far_start_corner(g.area), b = g.far_end_corner(g.area);
    const Histogram_point step = scaled(g.fall_dx, g.fall_dy, t);
    for (int k = 0; k <= data.row_count(); ++k, a = a + step, b = b + step)
        line(*dc, a, b);
}

void Resource_histogram_paint_context::paint_bars() {
    const Resource_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    Sheet_clip_guard guard(clip, to_sheet(g.inner_plot));
    const std::int32_t t = data.row_thickness();
    fill_bars(*dc, data, t);
    const Histogram_point fall{g.fall_dx, g.fall_dy};
    const Histogram_point time{g.time_dx, g.time_dy};
    const auto w = static_cast<std::int32_t>(t * data.bar_width_ratio);
    const std::int32_t m = (t - w) / 2;
    Histogram_point f = Point_pair::multiply(g.far_start_corner(g.plot), fall);
    const bool texts = !(data.display_flags & suppress_zero_values);
    COLORREF last_fill = is_transparent(data.background_color) ? GetBkColor(clip.dc) : data.background_color;
    for (const Resource_histogram_row& row : data.rows) {
        const Histogram_point next = f + scaled(fall.x, fall.y, t);
        if (row.bands) {
            const Histogram_point s = f + scaled(fall.x, fall.y, m), e = next - scaled(fall.x, fall.y, m);
            const auto bar_rect = [&](const Resource_histogram_bar& bar) {
                return normalised(s + scaled(time.x, time.y, bar.start_position),
                                  e + scaled(time.x, time.y, bar.end_position));
            };
            for (const Resource_histogram_bar& bar : row.bars) {
                if (!is_transparent(bar.colour))
                    last_fill = bar.colour;
                if (!texts || bar.level == 0)
                    continue;
                SetBkColor(clip.dc, last_fill);
                draw_centred_text(bar_rect(bar), bar.text.view());
            }
            if (data.display_flags & bar_text_start_end)
                for (const Resource_histogram_bar& bar : row.bars) {
                    const RECT r = bar_rect(bar);
                    if (bar.level != 0 && r.bottom - r.top > 0)
                        draw_bar_dates(bar, r);
                }
        }
        f = next;
    }
}

void Resource_histogram_paint_context::draw_centred_text(const RECT& r, std::string_view text) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // No text fits a box this small: it is not measured.
    if (w < smallest_text_box || h < smallest_text_box || text.empty())
        return;
    Process_point point(23);
    const SIZE size = text_size(*dc, text);
    if (w < size.cx || h < size.cy)
        return;
    ::TextOut(clip.dc, r.left + (w - size.cx) / 2, r.top + h / 2 - size.cy / 2, text.data(),
              static_cast<int>(text.size()));
}

void Resource_histogram_paint_context::draw_bar_dates(const Resource_histogram_bar& bar, const RECT& r) {
    const Resource_histogram_data& data = *record;
    const char* format = data.bar_text_format.IsEmpty() ? nullptr : data.bar_text_format.c_str();
    const vq_string s1 = bar.start_date.GetFormattedDate(format, false);
    const vq_string s2 = bar.end_date.GetFormattedDate(format, false);
    const SIZE z1 = text_size(*dc, s1.view()), z2 = text_size(*dc, s2.view());
    const int width = r.right - r.left;
    const auto x_of = [&](const SIZE& z) {
        switch (data.bar_text_alignment) {
        case 1:
            return r.left;
        case 2:
            return r.right - z.cx;
        default:
            return r.left + (width - z.cx) / 2;
        }
    };
    // Inside the bar (0) or outside it (1); other placements are drawn inside.
    const bool outside = data.bar_text_placement == 1;
    const int y1 = outside ? r.top - z1.cy : r.top;
    const int y2 = outside ? r.bottom : r.bottom - z2.cy;
    ::TextOut(clip.dc, x_of(z1), y1, s1.c_str(), s1.GetLength());
    ::TextOut(clip.dc, x_of(z2), y2, s2.c_str(), s2.GetLength());
}

void Resource_histogram_paint_context::draw_filter_icon() {
    const Resource_histogram_data& data = *record;
    if (!data.has_filter || is_non_screen_dc(clip.dc))
        return;
    SIZE size{32, 32};
    HICON icon = icon_manager.GetIconHandleById(filter_icon_id, 32, 32, 32, &size);
    if (icon == nullptr)
        return;
    const double z = zoom();
    const Histogram_rect& band = data.geometry.first_legend_band;
    const auto side = [z](long reported) {
        return static_cast<int>(
            std::min(static_cast<double>(reported) * z, 2.0 * static_cast<double>(reported)));
    };
    DrawIconEx(clip.dc, band.left + static_cast<int>(8 * z), band.top + static_cast<int>(8 * z), icon,
               side(size.cx), side(size.cy), 0, nullptr, DI_NORMAL);
}

namespace {

// The row labels of a legend band: each drawn at `corner` of its row's rectangle, moved across to the
// middle of the row.
void paint_labels(Resource_histogram_paint_context& c, Histogram_point a, Histogram_point b,
                  bool at_far_end) {
    const Resource_histogram_data& data = *c.record;
    const Histogram_geometry& g = data.geometry;
    const std::int32_t t = data.row_thickness();
    const Histogram_point step = scaled(g.fall_dx, g.fall_dy, t);
    for (const Resource_histogram_row& row : data.rows) {
        const RECT r = normalised(a, b);
        const Histogram_rect rr{r.left, r.top, r.right, r.bottom};
        const SIZE size = text_size(*c.dc, row.label.view());
        // Both halves are whole units, truncated toward zero.
        const std::int32_t half_row = t / 2, half_text = static_cast<std::int32_t>(size.cy / 2);
        const Histogram_point at = (at_far_end ? g.far_end_corner(rr) : g.far_start_corner(rr)) +
                                   scaled(g.fall_dx, g.fall_dy, half_row) +
                                   scaled(g.fall_dx, g.fall_dy, half_text);
        ::TextOut(c.clip.dc, at.x, at.y, row.label.c_str(), row.label.GetLength());
        a = a + step;
        b = b + step;
    }
}

void legend_text_state(Resource_histogram_paint_context& c, UINT align_across, UINT align_along) {
    const std::int32_t o = c.record->geometry.orientation;
    if (o == 0)
        SetTextAlign(c.clip.dc, align_across);
    else if (o == 1)
        SetTextAlign(c.clip.dc, align_along);
    SetBkColor(c.clip.dc, c.record->background_color);
    select_text_font(c);
}

} // namespace

void Resource_histogram_paint_context::paint_first_legend() {
    const Resource_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    const Histogram_rect& band = g.first_legend_band;
    Sheet_clip_guard guard(clip, to_sheet(band));
    draw_filter_icon();
    legend_text_state(*this, TA_RIGHT | TA_BOTTOM, TA_BOTTOM);
    const std::int32_t t = data.row_thickness();
    const Histogram_point a = g.far_start_corner(band);
    const Histogram_point b = a + scaled(g.time_dx, g.time_dy, g.time_axis_length(band)) +
                              scaled(g.fall_dx, g.fall_dy, t) - scaled(g.time_dx, g.time_dy, 3.0);
    paint_labels(*this, a, b, true);
}

void Resource_histogram_paint_context::paint_second_legend() {
    const Resource_histogram_data& data = *record;
    const Histogram_geometry& g = data.geometry;
    const Histogram_rect& band = g.second_legend_band;
    Sheet_clip_guard guard(clip, to_sheet(band));
    legend_text_state(*this, TA_BOTTOM, TA_RIGHT | TA_BOTTOM);
    const std::int32_t t = data.row_thickness();
    const Histogram_point a = g.far_start_corner(band) + scaled(g.time_dx, g.time_dy, 3.0);
    const Histogram_point b = g.far_start_corner(band) +
                              scaled(g.time_dx, g.time_dy, g.time_axis_length(band)) +
                              scaled(g.fall_dx, g.fall_dy, t);
    paint_labels(*this, a, b, false);
}

} // namespace histograms
