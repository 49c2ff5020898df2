#include "display/paint.h"
#include "display/surface.h"
#include "win32/gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace win32::detail;

namespace {

struct Target {
    ObjectPtr obj;
    Dc* dc = nullptr;
    display::Surface* surface = nullptr;
    explicit operator bool() const { return surface != nullptr; }
};

// The DC and the surface it paints on; empty for a stale handle or a DC with nothing to paint.
// The DC's surface to draw on; `reading` only looks at it, which leaves the DC unwritten.
Target target(HDC hdc, bool reading = false) {
    Target t;
    t.obj = find_dc(hdc);
    if (!t.obj)
        return t;
    t.dc = t.obj->dc.get();
    t.surface = reading ? dc_target(*t.dc) : dc_draw_target(*t.dc);
    if (t.surface && t.surface->empty())
        t.surface = nullptr;
    return t;
}

// The surface pixel of the logical point (x, y); false for no target, or one outside the clip or the
// surface.
bool pixel_of(const Target& t, int x, int y, display::Point& p) {
    if (!t)
        return false;
    p = to_surface(*t.dc, POINT{x, y});
    bool limited = false;
    const Region clip = effective_clip(*t.dc, &limited);
    if (limited && !clip.contains(p.x - t.dc->origin.x, p.y - t.dc->origin.y))
        return false;
    return p.x >= 0 && p.y >= 0 && p.x < t.surface->width() && p.y < t.surface->height();
}

std::vector<display::Point> to_surface_points(const Dc& dc, const POINT* pts, int n) {
    std::vector<display::Point> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(to_surface(dc, pts[i]));
    return out;
}

// Coordinates plus extents from callers may overflow; the far edge saturates instead.
LONG add(long long a, long long b) {
    return static_cast<LONG>(std::clamp(a + b, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

COLORREF colorref_of(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A brush handle, or a system colour index + 1 as window classes give them.
ObjectPtr brush_from(HBRUSH hbr) {
    const auto v = reinterpret_cast<std::uintptr_t>(hbr);
    if (v >= 1 && v <= static_cast<std::uintptr_t>(COLOR_MENUBAR) + 1) {
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiKind::brush;
        o->color = GetSysColor(static_cast<int>(v - 1));
        return o;
    }
    return find_object(hbr, GdiKind::brush);
}

BOOL rect_blit(const Target& t, const RECT& logical, const GdiObject* brush, std::uint8_t rop3) {
    display::PaintState ps = paint_state(*t.dc);
    ps.brush = brush_of(*t.dc, brush);
    const display::Rect r = rect_to_surface(*t.dc, logical);
    display::blit(*t.surface, ps, r, nullptr, r, rop3);
    return TRUE;
}

} // namespace

// ---- Lines ----

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    ObjectPtr d = find_dc(hdc);
    if (!d)
        return FALSE;
    if (lppt)
        *lppt = d->dc->st.position;
    d->dc->st.position = POINT{x, y};
    if (path_recording(*d->dc))
        path_move_to(*d->dc, POINT{x, y});
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    ObjectPtr d = find_dc(hdc);
    if (!d || !lppt)
        return FALSE;
    *lppt = d->dc->st.position;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    ObjectPtr d = find_dc(hdc);
    if (!d)
        return FALSE;
    const POINT pts[2] = {d->dc->st.position, POINT{x, y}};
    d->dc->st.position = pts[1];
    if (path_recording(*d->dc)) {
        if (d->dc->figures.empty() || d->dc->figures.back().closed)
            path_move_to(*d->dc, pts[0]);
        path_line_to(*d->dc, &pts[1], 1);
        return TRUE;
    }
    return Polyline(hdc, pts, 2);
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
    if (!apt || cpt < 2)
        return FALSE;
    Target t = target(hdc);
    if (t.obj && path_recording(*t.dc)) {
        path_figure(*t.dc, apt, cpt, false);
        return TRUE;
    }
    if (!t)
        return t.obj ? TRUE : FALSE;
    const auto pts = to_surface_points(*t.dc, apt, cpt);
    display::draw_polyline(*t.surface, paint_state(*t.dc), pts.data(), cpt);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    ObjectPtr d = find_dc(hdc);
    if (!d || !apt || cpt == 0 || cpt > 0x7FFFFFF)
        return FALSE;
    std::vector<POINT> pts;
    pts.reserve(cpt + 1);
    pts.push_back(d->dc->st.position);
    pts.insert(pts.end(), apt, apt + cpt);
    d->dc->st.position = apt[cpt - 1];
    return Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
    if (!apt || cpt < 2)
        return FALSE;
    const INT counts[1] = {cpt};
    return PolyPolygon(hdc, apt, counts, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    if (!apt || !asz || csz <= 0)
        return FALSE;
    long long total = 0;
    for (int i = 0; i < csz; ++i) {
        if (asz[i] < 2)
            return FALSE;
        total += asz[i];
    }
    if (total > 0x7FFFFFF)
        return FALSE;
    Target t = target(hdc);
    if (t.obj && path_recording(*t.dc)) {
        for (int i = 0, at = 0; i < csz; at += asz[i++])
            path_figure(*t.dc, apt + at, asz[i], true);
        return TRUE;
    }
    if (!t)
        return t.obj ? TRUE : FALSE;
    const auto pts = to_surface_points(*t.dc, apt, static_cast<int>(total));
    display::draw_poly_polygon(*t.surface, paint_state(*t.dc), pts.data(), asz, csz);
    return TRUE;
}

// ---- Shapes ----

namespace {

// An ellipse as a closed polygon, for paths.
std::vector<POINT> ellipse_points(int l, int t, int r, int b) {
    std::vector<POINT> pts;
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * M_PI * i / steps;
        pts.push_back(POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                            static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
    }
    return pts;
}

template <class Draw> BOOL shape(HDC hdc, int l, int t_, int r, int b, Draw draw) {
    Target t = target(hdc);
    if (!t)
        return t.obj ? TRUE : FALSE;
    const display::Rect rect = rect_to_surface(*t.dc, RECT{l, t_, r, b});
    draw(t, rect);
    return TRUE;
}

BOOL arc_shape(HDC hdc, int l, int t_, int r, int b, int x3, int y3, int x4, int y4, display::ArcKind kind) {
    return shape(hdc, l, t_, r, b, [&](Target& t, const display::Rect& rect) {
        display::Point s = to_surface(*t.dc, POINT{x3, y3});
        display::Point e = to_surface(*t.dc, POINT{x4, y4});
        // With y growing upwards the logical counter-clockwise turn is clockwise on the device.
        const bool flipped = (t.dc->st.map_mode != MM_TEXT) &&
                             ((t.dc->st.viewport_ext.cy < 0) != (t.dc->st.window_ext.cy < 0)) !=
                                 ((t.dc->st.viewport_ext.cx < 0) != (t.dc->st.window_ext.cx < 0));
        if (flipped)
            std::swap(s, e);
        display::draw_arc(*t.surface, paint_state(*t.dc), rect, s, e, kind);
    });
}

} // namespace

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    if (ObjectPtr d = find_dc(hdc); d && path_recording(*d->dc)) {
        const POINT pts[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        path_figure(*d->dc, pts, 4, true);
        return TRUE;
    }
    return shape(hdc, left, top, right, bottom, [](Target& t, const display::Rect& r) {
        display::draw_rectangle(*t.surface, paint_state(*t.dc), r);
    });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return shape(hdc, left, top, right, bottom, [&](Target& t, const display::Rect& r) {
        display::draw_round_rect(*t.surface, paint_state(*t.dc), r,
                                 length_to_device_x(t.dc->st, std::abs(width)),
                                 length_to_device_y(t.dc->st, std::abs(height)));
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    if (ObjectPtr d = find_dc(hdc); d && path_recording(*d->dc)) {
        const std::vector<POINT> pts = ellipse_points(left, top, right, bottom);
        path_figure(*d->dc, pts.data(), static_cast<int>(pts.size()), true);
        return TRUE;
    }
    return shape(hdc, left, top, right, bottom, [](Target& t, const display::Rect& r) {
        display::draw_ellipse(*t.surface, paint_state(*t.dc), r);
    });
}

BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return arc_shape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, display::ArcKind::arc);
}

BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return arc_shape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, display::ArcKind::chord);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
    return arc_shape(hdc, left, top, right, bottom, xr1, yr1, xr2, yr2, display::ArcKind::pie);
}

BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
    ObjectPtr d = find_dc(hdc);
    if (!d)
        return FALSE;
    // A line from the current position to the arc's start, the arc, and the position left at its end.
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double a = std::abs(right - left) / 2.0, b = std::abs(bottom - top) / 2.0;
    auto on_ellipse = [&](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        const double len =
            std::sqrt((dx * dx) / (a * a > 0 ? a * a : 1) + (dy * dy) / (b * b > 0 ? b * b : 1));
        if (len == 0)
            return POINT{static_cast<LONG>(std::lround(cx)), static_cast<LONG>(std::lround(cy))};
        return POINT{static_cast<LONG>(std::lround(cx + dx / len)),
                     static_cast<LONG>(std::lround(cy + dy / len))};
    };
    const POINT start = on_ellipse(xr1, yr1);
    const POINT end = on_ellipse(xr2, yr2);
    LineTo(hdc, start.x, start.y);
    if (path_recording(*d->dc)) {
        // Recorded as a run of lines along the arc, counter-clockwise as on the screen.
        const double ra = a > 0 ? a : 1, rb = b > 0 ? b : 1;
        const double t0 = std::atan2(-(yr1 - cy) / rb, (xr1 - cx) / ra);
        double t1 = std::atan2(-(yr2 - cy) / rb, (xr2 - cx) / ra);
        if (t1 <= t0)
            t1 += 2 * M_PI;
        const int steps = std::max(2, static_cast<int>(std::ceil((t1 - t0) / (2 * M_PI) * 64)));
        std::vector<POINT> pts;
        for (int i = 1; i <= steps; ++i) {
            const double t = t0 + (t1 - t0) * i / steps;
            pts.push_back(POINT{static_cast<LONG>(std::lround(cx + a * std::cos(t))),
                                static_cast<LONG>(std::lround(cy - b * std::sin(t)))});
        }
        pts.back() = end;
        path_line_to(*d->dc, pts.data(), static_cast<int>(pts.size()));
        d->dc->st.position = end;
        return TRUE;
    }
    Arc(hdc, left, top, right, bottom, xr1, yr1, xr2, yr2);
    d->dc->st.position = end;
    return TRUE;
}

// ---- Pixels ----

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Target t = target(hdc);
    display::Point p;
    if (!pixel_of(t, x, y, p))
        return CLR_INVALID;
    t.surface->set_pixel(p.x, p.y, rgb_of(color));
    return color & 0xFFFFFF;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Target t = target(hdc, true);
    display::Point p;
    if (!pixel_of(t, x, y, p))
        return CLR_INVALID;
    return colorref_of(t.surface->pixel(p.x, p.y));
}

// ---- Rectangle fills ----

// The target of a rectangle call: false, with the call's answer, for bad arguments or a stale DC (0) and
// for a DC with nothing to paint on (1); true to paint.
bool rect_target(HDC hdc, bool arguments_valid, Target& t, int& answer) {
    t = target(hdc);
    answer = arguments_valid && t.obj ? 1 : 0;
    return answer == 1 && t;
}

int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    ObjectPtr brush = brush_from(hbr);
    Target t;
    if (int answer = 0; !rect_target(hdc, lprc && brush, t, answer))
        return answer;
    // FillRect paints the brush as it is, whatever the DC's raster operation.
    return rect_blit(t, *lprc, brush.get(), 0xF0);
}

int FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    ObjectPtr brush = brush_from(hbr);
    Target t;
    if (int answer = 0; !rect_target(hdc, lprc && brush, t, answer))
        return answer;
    const RECT r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    const RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                           {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
    for (const RECT& s : sides)
        rect_blit(t, s, brush.get(), 0xF0);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* lprc) {
    Target t;
    if (int answer = 0; !rect_target(hdc, lprc != nullptr, t, answer))
        return answer;
    return rect_blit(t, *lprc, nullptr, 0x55);
}

BOOL DrawFocusRect(HDC hdc, const RECT* lprc) {
    Target t;
    if (int answer = 0; !rect_target(hdc, lprc != nullptr, t, answer))
        return answer;
    // Dotted by inverting every other pixel, so a second call restores the picture.
    static const std::shared_ptr<display::Surface> dots = [] {
        auto s = std::make_shared<display::Surface>(2, 2);
        s->set_pixel(0, 0, 0xFFFFFF);
        s->set_pixel(1, 0, 0);
        s->set_pixel(0, 1, 0);
        s->set_pixel(1, 1, 0xFFFFFF);
        return s;
    }();
    display::PaintState ps = paint_state(*t.dc);
    ps.brush.kind = display::BrushKind::pattern;
    ps.brush.pattern = dots;
    ps.brush_origin = {0, 0};
    const display::Rect r = rect_to_surface(*t.dc, *lprc);
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    const display::Rect sides[4] = {{r.left, r.top, r.right, r.top + 1},
                                    {r.left, r.bottom - 1, r.right, r.bottom},
                                    {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                                    {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
    for (const display::Rect& s : sides)
        if (s.right > s.left && s.bottom > s.top)
            display::blit(*t.surface, ps, s, nullptr, s, 0x5A);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    Target t = target(hdc);
    if (!qrc || !t.obj)
        return FALSE;
    if (grfFlags & BF_DIAGONAL)
        return FALSE; // diagonal edges are not drawn by this GDI
    RECT r = *qrc;
    const bool mono = grfFlags & BF_MONO, flat = grfFlags & BF_FLAT;
    // Outer then inner ring: top-left colour and bottom-right colour of each.
    struct Ring {
        int tl, br;
    };
    Ring rings[2] = {{-1, -1}, {-1, -1}};
    if (mono) {
        rings[0] = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
        rings[1] = {COLOR_WINDOW, COLOR_WINDOW};
    } else if (flat) {
        rings[0] = {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
        rings[1] = {COLOR_BTNFACE, COLOR_BTNFACE};
    } else {
        if (edge & BDR_RAISEDOUTER)
            rings[0] = {(grfFlags & BF_SOFT) ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
        else if (edge & BDR_SUNKENOUTER)
            rings[0] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
        if (edge & BDR_RAISEDINNER)
            rings[1] = {(grfFlags & BF_SOFT) ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
        else if (edge & BDR_SUNKENINNER)
            rings[1] = {COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    }
    if ((mono || flat) && !(edge & BDR_OUTER))
        rings[0] = {-1, -1};
    if ((mono || flat) && !(edge & BDR_INNER))
        rings[1] = {-1, -1};
    auto solid = [](int index) {
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiKind::brush;
        o->color = GetSysColor(index);
        return o;
    };
    for (const Ring& ring : rings) {
        if (ring.tl < 0 || r.right - r.left <= 0 || r.bottom - r.top <= 0)
            continue;
        if (t) {
            const ObjectPtr tl = solid(ring.tl), br = solid(ring.br);
            if (grfFlags & BF_TOP)
                rect_blit(t, RECT{r.left, r.top, r.right, r.top + 1}, tl.get(), 0xF0);
            if (grfFlags & BF_LEFT)
                rect_blit(t, RECT{r.left, r.top, r.left + 1, r.bottom}, tl.get(), 0xF0);
            if (grfFlags & BF_BOTTOM)
                rect_blit(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br.get(), 0xF0);
            if (grfFlags & BF_RIGHT)
                rect_blit(t, RECT{r.right - 1, r.top, r.right, r.bottom}, br.get(), 0xF0);
        }
        if (grfFlags & BF_LEFT)
            ++r.left;
        if (grfFlags & BF_TOP)
            ++r.top;
        if (grfFlags & BF_RIGHT)
            --r.right;
        if (grfFlags & BF_BOTTOM)
            --r.bottom;
    }
    if ((grfFlags & BF_MIDDLE) && t && r.right > r.left && r.bottom > r.top) {
        const ObjectPtr face = solid((mono || flat) ? COLOR_WINDOW : COLOR_BTNFACE);
        rect_blit(t, r, face.get(), 0xF0);
    }
    if (grfFlags & BF_ADJUST)
        *qrc = r;
    return TRUE;
}

// ---- Bitmaps and blits ----

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (!find_dc(hdc) || cx < 0 || cy < 0)
        return nullptr;
    // Every surface here is 32-bit colour, also for a DC still holding its 1x1 default bitmap
    // (where a monochrome bitmap would silently turn a double buffer black and white).
    return CreateBitmap(std::max(cx, 1), std::max(cy, 1), 1, 32, nullptr);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    Target t = target(hdc);
    if (!t.obj)
        return FALSE;
    const auto rop3 = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    // Pattern blits never read a source.
    if (((rop3 >> 2) & 0x33) != (rop3 & 0x33))
        return FALSE;
    if (!t)
        return TRUE;
    return rect_blit(t, RECT{x, y, add(x, w), add(y, h)}, t.dc->st.brush.get(), rop3);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop) {
    Target d = target(hdcDest);
    if (!d.obj)
        return FALSE;
    const auto rop3 = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    const bool uses_source = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    Target s;
    if (uses_source) {
        s = target(hdcSrc, true);
        if (!s.obj)
            return FALSE;
        if (!s)
            return TRUE;
    }
    if (!d)
        return TRUE;
    // Both rectangles through their own DC's mapping. A negative extent starts at the given pixel
    // and runs backwards over it; when the two directions differ the picture is mirrored.
    struct Span {
        int lo, hi;
        bool backwards;
    };
    auto span = [](int a, int b) { return b >= a ? Span{a, b, false} : Span{b + 1, a + 1, true}; };
    const display::Point d0 = to_surface(*d.dc, POINT{xDest, yDest});
    const display::Point d1 = to_surface(*d.dc, POINT{add(xDest, wDest), add(yDest, hDest)});
    const Span dx = span(d0.x, d1.x), dy = span(d0.y, d1.y);
    const display::Rect dr{dx.lo, dy.lo, dx.hi, dy.hi};
    display::Rect sr{};
    if (uses_source) {
        const display::Point s0 = to_surface(*s.dc, POINT{xSrc, ySrc});
        const display::Point s1 = to_surface(*s.dc, POINT{add(xSrc, wSrc), add(ySrc, hSrc)});
        const Span sx = span(s0.x, s1.x), sy = span(s0.y, s1.y);
        // The display layer reads a source whose right is left of its left from right to left.
        sr = display::Rect{sx.lo, sy.lo, sx.hi, sy.hi};
        if (sx.backwards != dx.backwards)
            std::swap(sr.left, sr.right);
        if (sy.backwards != dy.backwards)
            std::swap(sr.top, sr.bottom);
    }
    display::blit(*d.surface, paint_state(*d.dc), dr, uses_source ? s.surface : nullptr, sr, rop3);
    return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    ObjectPtr d = find_dc(hdc);
    if (!d)
        return FALSE;
    // The source extent is the destination's in device pixels: BitBlt never stretches.
    ObjectPtr s = find_dc(hdcSrc);
    if (!s)
        return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
    const display::Point a = to_device(d->dc->st, POINT{x, y});
    const display::Point b = to_device(d->dc->st, POINT{add(x, cx), add(y, cy)});
    const display::Point src_start = to_device(s->dc->st, POINT{x1, y1});
    const POINT s0 = to_logical(s->dc->st, POINT{add(src_start.x, static_cast<long long>(b.x) - a.x),
                                                 add(src_start.y, static_cast<long long>(b.y) - a.y)});
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, add(s0.x, -static_cast<long long>(x1)),
                      add(s0.y, -static_cast<long long>(y1)), rop);
}

namespace {
// The bitmap row that scan line start + i of a DIB stands for (a positive height is bottom-up), or -1
// past the DIB's last line.
int dib_line_row(const BITMAPINFOHEADER& h, UINT start, UINT i) {
    const int height = std::abs(h.biHeight);
    const long long line = static_cast<long long>(start) + i;
    if (line >= height)
        return -1;
    return h.biHeight > 0 ? height - 1 - static_cast<int>(line) : static_cast<int>(line);
}
} // namespace

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT) {
    ObjectPtr bm = find_object(hbm, GdiKind::bitmap);
    if (!find_dc(hdc) || !bm || !lpbmi || !bm->surface)
        return 0;
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    const display::Surface& s = *bm->surface;
    if (!lpvBits) {
        // Asked for the format: report the bitmap as a bottom-up 32-bit DIB.
        h.biWidth = s.width();
        h.biHeight = s.height();
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(s.width()) * static_cast<DWORD>(s.height()) * 4;
        return s.height();
    }
    if ((h.biBitCount != 32 && h.biBitCount != 24) || h.biCompression != BI_RGB || h.biWidth != s.width())
        return 0;
    const int bpp = h.biBitCount / 8;
    const int stride = ((s.width() * bpp + 3) / 4) * 4;
    auto* out = static_cast<BYTE*>(lpvBits);
    int copied = 0;
    for (UINT i = 0; i < cLines; ++i) {
        const int y = dib_line_row(h, start, i);
        if (y < 0 || y >= s.height())
            break;
        BYTE* row = out + static_cast<std::ptrdiff_t>(i) * stride;
        for (int x = 0; x < s.width(); ++x) {
            const std::uint32_t p = s.pixel(x, y);
            BYTE* px = row + x * bpp;
            px[0] = static_cast<BYTE>(p & 0xFF);
            px[1] = static_cast<BYTE>((p >> 8) & 0xFF);
            px[2] = static_cast<BYTE>((p >> 16) & 0xFF);
            if (bpp == 4)
                px[3] = 0;
        }
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT) {
    ObjectPtr bm = find_object(hbm, GdiKind::bitmap);
    if (!bm || !lpbmi || !lpBits || !bm->surface)
        return 0;
    const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    display::Surface& s = *bm->surface;
    if ((h.biBitCount != 32 && h.biBitCount != 24) || h.biCompression != BI_RGB || h.biWidth <= 0)
        return 0;
    const int bpp = h.biBitCount / 8;
    const int stride = ((h.biWidth * bpp + 3) / 4) * 4;
    const auto* in = static_cast<const BYTE*>(lpBits);
    int copied = 0;
    for (UINT i = 0; i < cLines; ++i) {
        const int y = dib_line_row(h, start, i);
        if (y < 0)
            break;
        const BYTE* row = in + static_cast<std::ptrdiff_t>(i) * stride;
        for (int x = 0; x < std::min<int>(h.biWidth, s.width()); ++x) {
            const BYTE* px = row + x * bpp;
            s.set_pixel(x, y,
                        (static_cast<std::uint32_t>(px[2]) << 16) | (static_cast<std::uint32_t>(px[1]) << 8) |
                            px[0]);
        }
        ++copied;
    }
    return copied;
}

// ---- Icons and PNG files ----

BOOL DrawIconEx(HDC hdc, int x, int y, HICON hicon, int cx, int cy, UINT, HBRUSH, UINT flags) {
    ObjectPtr icon = find_object(hicon, GdiKind::icon);
    Target t = target(hdc);
    if (!icon || !t.obj || !icon->surface || !icon->mask)
        return FALSE;
    if (!t)
        return TRUE;
    const int w = cx > 0 ? cx : icon->surface->width();
    const int h = cy > 0 ? cy : icon->surface->height();
    const display::Point a = to_surface(*t.dc, POINT{x, y});
    const display::Rect dr{a.x, a.y, a.x + length_to_device_x(t.dc->st, w),
                           a.y + length_to_device_y(t.dc->st, h)};
    const display::Rect sr{0, 0, icon->surface->width(), icon->surface->height()};
    const display::PaintState ps = paint_state(*t.dc);
    if (flags == 0)
        flags = DI_NORMAL;
    // The mask punches the shape (AND), the image is then laid in (XOR); black where transparent.
    if (flags & DI_MASK)
        display::blit(*t.surface, ps, dr, icon->mask.get(), sr, (flags & DI_IMAGE) ? 0x88 : 0xCC);
    if (flags & DI_IMAGE)
        display::blit(*t.surface, ps, dr, icon->surface.get(), sr, (flags & DI_MASK) ? 0x66 : 0xCC);
    return TRUE;
}

BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
    ObjectPtr icon = find_object(hIcon, GdiKind::icon);
    if (!icon || !piconinfo || !icon->surface || !icon->mask)
        return FALSE;
    auto copy_of = [](const display::Surface& s) {
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiKind::bitmap;
        o->surface = std::make_shared<display::Surface>(s);
        return static_cast<HBITMAP>(add_object(std::move(o)));
    };
    piconinfo->fIcon = TRUE;
    piconinfo->xHotspot = static_cast<DWORD>(icon->surface->width() / 2);
    piconinfo->yHotspot = static_cast<DWORD>(icon->surface->height() / 2);
    piconinfo->hbmMask = copy_of(*icon->mask);
    piconinfo->hbmColor = copy_of(*icon->surface);
    return TRUE;
}

HICON CreateIconIndirect(PICONINFO piconinfo) {
    if (!piconinfo)
        return nullptr;
    ObjectPtr mask = find_object(piconinfo->hbmMask, GdiKind::bitmap);
    ObjectPtr color = find_object(piconinfo->hbmColor, GdiKind::bitmap);
    if (!mask || !mask->surface || mask->surface->empty())
        return nullptr;
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiKind::icon;
    o->mask = std::make_shared<display::Surface>(*mask->surface);
    if (color && color->surface && !color->surface->empty()) {
        o->surface = std::make_shared<display::Surface>(*color->surface);
        // Mask and image must match; a smaller image is padded with black (transparent-neutral).
        o->surface->resize(o->mask->width(), o->mask->height());
    } else {
        o->surface = std::make_shared<display::Surface>(o->mask->width(), o->mask->height());
        o->surface->fill(0);
    }
    return static_cast<HICON>(add_object(std::move(o)));
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                       const BITMAPINFO* pbmi, UINT iUsage) {
    if (!pbmih || pbmih->biWidth <= 0 || pbmih->biHeight == 0)
        return nullptr;
    HBITMAP bm = CreateBitmap(pbmih->biWidth, std::abs(pbmih->biHeight), 1, 32, nullptr);
    if (!bm)
        return nullptr;
    if ((flInit & CBM_INIT) && pjBits && pbmi &&
        SetDIBits(hdc, bm, 0, static_cast<UINT>(std::abs(pbmi->bmiHeader.biHeight)), pjBits, pbmi, iUsage) ==
            0) {
        DeleteObject(bm);
        return nullptr;
    }
    return bm;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON hicon) {
    return DrawIconEx(hdc, x, y, hicon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DestroyIcon(HICON hicon) {
    ObjectPtr icon = find_object(hicon, GdiKind::icon);
    if (!icon)
        return FALSE;
    if (icon->stock)
        return TRUE; // shared icons (LoadIcon) outlive their users
    return remove_object(hicon) ? TRUE : FALSE;
}

namespace win32::detail {

namespace {

template <class Load> HBITMAP make_bitmap(Load load) {
    auto s = std::make_shared<display::Surface>();
    if (!load(*s, nullptr))
        return nullptr;
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiKind::bitmap;
    o->surface = std::move(s);
    return static_cast<HBITMAP>(add_object(std::move(o)));
}

template <class Load> HICON make_icon(Load load) {
    auto color = std::make_shared<display::Surface>();
    auto mask = std::make_shared<display::Surface>();
    if (!load(*color, mask.get()))
        return nullptr;
    // Transparent pixels of the image become black, so the XOR step leaves the background alone.
    for (int y = 0; y < color->height(); ++y)
        for (int x = 0; x < color->width(); ++x)
            if (mask->pixel(x, y) != 0)
                color->set_pixel(x, y, 0);
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiKind::icon;
    o->surface = std::move(color);
    o->mask = std::move(mask);
    return static_cast<HICON>(add_object(std::move(o)));
}

} // namespace

HBITMAP bitmap_from_png(const char* path) {
    if (!path)
        return nullptr;
    return make_bitmap([&](display::Surface& s, display::Surface* m) { return s.load_png(path, m); });
}

HICON icon_from_png(const char* path) {
    if (!path)
        return nullptr;
    return make_icon([&](display::Surface& s, display::Surface* m) { return s.load_png(path, m); });
}

HBITMAP bitmap_from_png(const unsigned char* data, std::size_t size) {
    return make_bitmap([&](display::Surface& s, display::Surface* m) { return s.load_png(data, size, m); });
}

HICON icon_from_png(const unsigned char* data, std::size_t size) {
    return make_icon([&](display::Surface& s, display::Surface* m) { return s.load_png(data, size, m); });
}

bool save_bitmap_png(HBITMAP hbm, const char* path) {
    ObjectPtr bm = find_object(hbm, GdiKind::bitmap);
    return bm && path && bm->surface && bm->surface->save_png(path);
}

} // namespace win32::detail

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip, HRGN hrgnUpdate,
              LPRECT lprcUpdate) {
    ObjectPtr d = find_dc(hdc);
    ObjectPtr update = hrgnUpdate ? find_object(hrgnUpdate, GdiKind::region) : nullptr;
    if (!d || (hrgnUpdate && !update))
        return FALSE;
    Dc& dc = *d->dc;
    RECT box{};
    GetClipBox(hdc, &box);
    const RECT scroll = lprcScroll ? *lprcScroll : box;
    const RECT clip = lprcClip ? *lprcClip : box;
    // Work in device pixels: the source area, where it lands, and what is left uncovered.
    const display::Rect s = rect_to_surface(dc, scroll);
    const display::Rect c = rect_to_surface(dc, clip);
    const int ddx = length_to_device_x(dc.st, std::abs(dx)) * (dx < 0 ? -1 : 1);
    const int ddy = length_to_device_y(dc.st, std::abs(dy)) * (dy < 0 ? -1 : 1);
    Region source(s.left, s.top, s.right, s.bottom);
    Region limit(c.left, c.top, c.right, c.bottom);
    Region moved = source.intersected(limit);
    moved.offset(ddx, ddy);
    moved = moved.intersected(limit);
    const Region uncovered = source.intersected(limit).subtracted(moved);
    if (display::Surface* surface = dc_draw_target(dc); surface && !moved.empty()) {
        display::PaintState ps = paint_state(dc);
        // Only the pixels that land inside the clip rectangle change.
        const std::vector<display::Rect> dest = to_rects(moved, POINT{0, 0});
        display::PaintState limited = ps;
        limited.clipped = true;
        limited.clip.clear();
        for (const display::Rect& r : dest) {
            if (!ps.clipped) {
                limited.clip.push_back(r);
                continue;
            }
            for (const display::Rect& q : ps.clip) {
                const display::Rect i{std::max(r.left, q.left), std::max(r.top, q.top),
                                      std::min(r.right, q.right), std::min(r.bottom, q.bottom)};
                if (i.right > i.left && i.bottom > i.top)
                    limited.clip.push_back(i);
            }
        }
        const display::Rect to{s.left + ddx, s.top + ddy, s.right + ddx, s.bottom + ddy};
        display::blit(*surface, limited, to, surface, s, 0xCC);
    }
    // The uncovered area, back in logical coordinates of the DC (relative to its device origin).
    Region logical;
    for (const RECT& r : uncovered.rects()) {
        const POINT a = to_logical(dc.st, POINT{r.left - dc.origin.x, r.top - dc.origin.y});
        const POINT b = to_logical(dc.st, POINT{r.right - dc.origin.x, r.bottom - dc.origin.y});
        logical |= Region(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
    if (update)
        update->region = logical;
    if (lprcUpdate)
        *lprcUpdate = logical.bounds();
    return TRUE;
}
