#include "display/paint.h"
#include "display/surface.h"
#include "win32/gdi_internal.h"

#include <algorithm>
#include <cmath>

namespace win32::detail {

Region union_of_rows(std::vector<RECT> rows) {
    // Pairwise merging keeps the cost near n log n for shapes made of many one-pixel rows.
    std::vector<Region> parts;
    parts.reserve(rows.size());
    for (const RECT& r : rows)
        if (r.right > r.left && r.bottom > r.top)
            parts.emplace_back(r);
    if (parts.empty())
        return Region();
    while (parts.size() > 1) {
        std::vector<Region> next;
        next.reserve(parts.size() / 2 + 1);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            next.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2)
            next.push_back(std::move(parts.back()));
        parts = std::move(next);
    }
    return std::move(parts.front());
}

namespace {
// Puts a box's corners in order; false for a box too thin to hold a pixel or too tall to lay out
// row by row.
bool order_box(LONG& l, LONG& t, LONG& r, LONG& b) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return r - l >= 1 && b - t >= 1 && static_cast<long long>(b) - t <= 100000;
}
} // namespace

Region ellipse_region(LONG l, LONG t, LONG r, LONG b) {
    if (!order_box(l, t, r, b))
        return Region();
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    const double rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    std::vector<RECT> rows;
    for (LONG y = t; y < b; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        if (std::abs(dy) >= 1)
            continue;
        const double half = rx * std::sqrt(1 - dy * dy);
        const auto x0 = static_cast<LONG>(std::lround(cx - half));
        const auto x1 = static_cast<LONG>(std::lround(cx + half));
        rows.push_back(RECT{x0, y, x1, y + 1});
    }
    return union_of_rows(std::move(rows));
}

Region round_rect_region(LONG l, LONG t, LONG r, LONG b, LONG w, LONG h) {
    if (!order_box(l, t, r, b))
        return Region();
    const double rx = std::min<double>(std::abs(w), r - l) / 2.0;
    const double ry = std::min<double>(std::abs(h), b - t) / 2.0;
    if (rx < 1 || ry < 1)
        return Region(l, t, r, b);
    std::vector<RECT> rows;
    for (LONG y = t; y < b; ++y) {
        const double yc = y + 0.5;
        double inset = 0;
        double d = 0;
        if (yc < t + ry)
            d = (t + ry - yc) / ry;
        else if (yc > b - ry)
            d = (yc - (b - ry)) / ry;
        if (d > 0)
            inset = rx - rx * std::sqrt(std::max(0.0, 1 - d * d));
        const auto in = static_cast<LONG>(std::lround(inset));
        rows.push_back(RECT{l + in, y, r - in, y + 1});
    }
    return union_of_rows(std::move(rows));
}

Region polygon_region(const std::vector<POINT>& pts, const std::vector<int>& counts, bool winding) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    LONG top = 0x7FFFFFFF, bottom = -0x7FFFFFFF;
    size_t at = 0;
    for (int n : counts) {
        if (n < 2 || at + static_cast<size_t>(n) > pts.size())
            return Region();
        for (int i = 0; i < n; ++i) {
            const POINT& a = pts[at + static_cast<size_t>(i)];
            const POINT& b = pts[at + static_cast<size_t>((i + 1) % n)];
            top = std::min({top, a.y});
            bottom = std::max({bottom, a.y});
            if (a.y == b.y)
                continue;
            edges.push_back(a.y < b.y ? Edge{double(a.x), double(a.y), double(b.x), double(b.y), 1}
                                      : Edge{double(b.x), double(b.y), double(a.x), double(a.y), -1});
        }
        at += static_cast<size_t>(n);
    }
    if (edges.empty() || static_cast<long long>(bottom) - top > 100000)
        return Region();
    std::vector<RECT> rows;
    std::vector<std::pair<double, int>> xs;
    for (LONG y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        xs.clear();
        for (const Edge& e : edges)
            if (yc >= e.y0 && yc < e.y1)
                xs.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            wind = winding ? wind + xs[i].second : (wind ^ 1);
            if (wind != 0) {
                // A pixel belongs to the region when its centre is inside.
                const auto x0 = static_cast<LONG>(std::ceil(xs[i].first - 0.5));
                const auto x1 = static_cast<LONG>(std::ceil(xs[i + 1].first - 0.5));
                if (x1 > x0)
                    rows.push_back(RECT{x0, y, x1, y + 1});
            }
        }
    }
    return union_of_rows(std::move(rows));
}

} // namespace win32::detail

using namespace win32::detail;

namespace {

HRGN new_region(Region r) {
    return static_cast<HRGN>(add_object(make_region(std::move(r))));
}

int kind_of(const Region& r) {
    if (r.empty())
        return NULLREGION;
    return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region rect_region(int x1, int y1, int x2, int y2) {
    return Region(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

} // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
    return new_region(rect_region(x1, y1, x2, y2));
}

HRGN CreateRectRgnIndirect(const RECT* lprect) {
    return lprect ? CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return new_region(round_rect_region(x1, y1, x2, y2, w, h));
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return new_region(ellipse_region(x1, y1, x2, y2));
}

HRGN CreateEllipticRgnIndirect(const RECT* lprect) {
    return lprect ? CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom) : nullptr;
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
    if (!pptl || cPoint < 2 || cPoint > 0x7FFFFFF || (iMode != ALTERNATE && iMode != WINDING))
        return nullptr;
    return new_region(polygon_region(std::vector<POINT>(pptl, pptl + cPoint), {cPoint}, iMode == WINDING));
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    if (!r)
        return FALSE;
    r->region = rect_region(left, top, right, bottom);
    return TRUE;
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    ObjectPtr dst = find_object(hrgnDst, GdiKind::region);
    ObjectPtr a = find_object(hrgnSrc1, GdiKind::region);
    if (!dst || !a)
        return ERROR;
    if (iMode == RGN_COPY) {
        dst->region = a->region;
        return kind_of(dst->region);
    }
    ObjectPtr b = find_object(hrgnSrc2, GdiKind::region);
    if (!b)
        return ERROR;
    Region out;
    switch (iMode) {
    case RGN_AND:
        out = a->region.intersected(b->region);
        break;
    case RGN_OR:
        out = a->region.united(b->region);
        break;
    case RGN_XOR:
        out = a->region.xored(b->region);
        break;
    case RGN_DIFF:
        out = a->region.subtracted(b->region);
        break;
    default:
        return ERROR;
    }
    dst->region = std::move(out);
    return kind_of(dst->region);
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2) {
    ObjectPtr a = find_object(hrgn1, GdiKind::region);
    ObjectPtr b = find_object(hrgn2, GdiKind::region);
    if (!a || !b)
        return ERROR;
    return a->region == b->region ? TRUE : FALSE;
}

int OffsetRgn(HRGN hrgn, int x, int y) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    if (!r)
        return ERROR;
    r->region.offset(x, y);
    return kind_of(r->region);
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    if (!r || !lprc)
        return ERROR;
    *lprc = r->region.bounds();
    return kind_of(r->region);
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    return r && r->region.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    if (!r || !lprect)
        return FALSE;
    const Region q = rect_region(lprect->left, lprect->top, lprect->right, lprect->bottom);
    return !q.empty() && r->region.intersects(q.bounds()) ? TRUE : FALSE;
}

namespace {

// Region rectangles are logical coordinates of the DC; each goes through the mapping.
BOOL paint_region(HDC hdc, const Region& region, const GdiObject* brush, bool invert) {
    ObjectPtr d = find_dc(hdc);
    if (!d)
        return FALSE;
    Dc& dc = *d->dc;
    display::Surface* s = dc_draw_target(dc);
    if (!s || s->empty())
        return TRUE;
    std::vector<display::Rect> rects;
    rects.reserve(region.rects().size());
    for (const RECT& r : region.rects())
        rects.push_back(rect_to_surface(dc, r));
    display::PaintState ps = paint_state(dc);
    if (invert) {
        for (const display::Rect& r : rects)
            display::blit(*s, ps, r, nullptr, r, 0x55);
        return TRUE;
    }
    ps.brush = brush_of(dc, brush);
    display::fill_rects(*s, ps, rects);
    return TRUE;
}

} // namespace

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    ObjectPtr b = find_object(hbr, GdiKind::brush);
    if (!r || !b)
        return FALSE;
    return paint_region(hdc, r->region, b.get(), false);
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    ObjectPtr d = find_dc(hdc);
    if (!r || !d)
        return FALSE;
    return paint_region(hdc, r->region, d->dc->st.brush.get(), false);
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    if (!r)
        return FALSE;
    return paint_region(hdc, r->region, nullptr, true);
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    ObjectPtr b = find_object(hbr, GdiKind::brush);
    if (!r || !b || w < 0 || h < 0)
        return FALSE;
    // The frame is the region less the region shrunk by w and h on every side.
    Region inner = r->region;
    for (const auto& [dx, dy] : {std::pair{w, 0}, std::pair{-w, 0}, std::pair{0, h}, std::pair{0, -h}}) {
        Region moved = r->region;
        moved.offset(dx, dy);
        inner = inner.intersected(moved);
    }
    return paint_region(hdc, r->region.subtracted(inner), b.get(), false);
}
