#include "figura/CSuperLineInfo.h"

#include "figura/gdi_objects.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

float line_width_factor = 1.0f; // the UI thread's, as all drawing

LONG L(double v) {
    return static_cast<LONG>(std::lround(v));
}

// An arrowhead `length` pixels long whose tip is at `tip`, pointing away from `from`.
void draw_arrow(HDC dc, POINT from, POINT tip, double length, bool square, HBRUSH brush, COLORREF colour,
                CGDIState& state) {
    const double dx = tip.x - from.x, dy = tip.y - from.y, len = std::hypot(dx, dy);
    if (len <= 0)
        return;
    const double ux = dx / len, uy = dy / len;
    if (square) {
        // Along an axis the head is a stack of bands, each a pixel deep and narrowing to the tip.
        const int depth = static_cast<int>(length);
        for (int k = 0; k < depth; ++k) {
            const auto half = static_cast<LONG>(k * 0.4);
            const LONG x = tip.x - static_cast<LONG>(ux) * k, y = tip.y - static_cast<LONG>(uy) * k;
            const RECT band =
                ux != 0 ? RECT{x, y - half, x + 1, y + half + 1} : RECT{x - half, y, x + half + 1, y + 1};
            ::FillRect(dc, &band, brush);
        }
        return;
    }
    const POINT head[3] = {
        tip,
        POINT{L(tip.x - length * ux + length * 0.4 * uy), L(tip.y - length * uy - length * 0.4 * ux)},
        POINT{L(tip.x - length * ux - length * 0.4 * uy), L(tip.y - length * uy + length * 0.4 * ux)},
    };
    gdi.SetPen(dc, PS_SOLID, 1, colour, &state);
    gdi.SetBrush(dc, colour, 0, 3, &state);
    ::Polygon(dc, head, 3);
}

} // namespace

void CSuperLineInfo::SetLineWidthFactor(float factor) noexcept {
    line_width_factor = std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
}

float CSuperLineInfo::GetLineWidthFactor() noexcept {
    return line_width_factor;
}

void CSuperLineInfo::DrawPolyLineLP(HDC dc, const POINT* points, int count, long begin_size, long width,
                                    long end_size, int open, long flags, long) const {
    if (dc == nullptr || points == nullptr || count < 2)
        return;
    std::vector<POINT> all(points, points + count);
    if (open == 0 && (all.front().x != all.back().x || all.front().y != all.back().y))
        all.push_back(all.front());
    bool square = true;
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i].x != all[i - 1].x && all[i].y != all[i - 1].y)
            square = false;
    const int line = static_cast<int>(std::max(1L, width));
    // The program's shared pens and brushes: a diagram of thousands of links creates none.
    CGDIState state;
    const LOGBRUSH lb{BS_SOLID, m_colour, 0};
    HBRUSH brush = gdi.GetBrush(lb);
    if ((flags & draw_line) != 0) {
        if (square) {
            // Links mostly run across and down: their segments are bands of the line's width, filled.
            const int before = (line - 1) / 2, after = line - before;
            for (std::size_t i = 1; i < all.size(); ++i) {
                const POINT a = all[i - 1], b = all[i];
                const RECT band{std::min(a.x, b.x) - before, std::min(a.y, b.y) - before,
                                std::max(a.x, b.x) + after, std::max(a.y, b.y) + after};
                ::FillRect(dc, &band, brush);
            }
        } else {
            gdi.SetPen(dc, PS_SOLID, line, m_colour, &state);
            ::Polyline(dc, all.data(), static_cast<int>(all.size()));
        }
    }
    if ((flags & arrow_end) != 0)
        draw_arrow(dc, all[all.size() - 2], all.back(), static_cast<double>(std::max(4L, end_size)), square,
                   brush, m_colour, state);
    if ((flags & arrow_begin) != 0)
        draw_arrow(dc, all[1], all.front(), static_cast<double>(std::max(4L, begin_size)), square, brush,
                   m_colour, state);
}

CSuperLineInfo::CSuperLineInfo(long start_id, long line_id, long end_id, long, long, long, long start_length,
                               long start_width, long line_length, long line_width, long end_length,
                               long end_width, long visible, long length_percent, long)
    : m_parts{start_id, line_id, end_id}, m_scales{start_length, start_width, line_length,
                                                   line_width,   end_length,  end_width},
      m_visible(visible), m_length_percent(length_percent) {}

void CSuperLineInfo::SetLinePatterns(const Pattern_group& start, const Pattern_group& line,
                                     const Pattern_group& end) noexcept {
    const Pattern_group* groups[3] = {&start, &line, &end};
    for (int k = 0; k < 3; ++k) {
        m_patterns[k] = groups[k]->pattern;
        m_parts[k] = groups[k]->id;
        m_scales[2 * k] = groups[k]->scale1;
        m_scales[2 * k + 1] = groups[k]->scale2;
    }
    m_begin = start.pattern != nullptr;
    m_end = end.pattern != nullptr;
}

void CSuperLineInfo::SetParts(long start_id, long line_id, long end_id, bool start_known, bool,
                              bool end_known) noexcept {
    m_parts[0] = start_id;
    m_parts[1] = line_id;
    m_parts[2] = end_id;
    m_begin = start_known;
    m_end = end_known;
}

void CSuperLineInfo::DrawSuperLine(HDC dc, POINT from, POINT to, long begin_size, long, long end_size,
                                   long flags, long, long) const {
    if (dc == nullptr)
        return;
    if ((flags & draw_line) != 0 && m_visible != 0) {
        ::MoveToEx(dc, from.x, from.y, nullptr);
        ::LineTo(dc, to.x, to.y);
    }
    LOGPEN pen{};
    ::GetObject(::GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen);
    const auto head = [&](long size, long scale) {
        const double length = 8.0 * static_cast<double>(size) / 1000.0 * static_cast<double>(scale) / 1000.0 *
                              static_cast<double>(m_length_percent) / 100.0;
        return std::max(3.0, length);
    };
    const bool square = from.x == to.x || from.y == to.y;
    CGDIState state;
    const LOGBRUSH lb{BS_SOLID, pen.lopnColor, 0};
    HBRUSH brush = gdi.GetBrush(lb);
    if ((flags & arrow_end) != 0 && m_end)
        draw_arrow(dc, from, to, head(end_size, m_scales[4]), square, brush, pen.lopnColor, state);
    if ((flags & arrow_begin) != 0 && m_begin)
        draw_arrow(dc, to, from, head(begin_size, m_scales[0]), square, brush, pen.lopnColor, state);
}
