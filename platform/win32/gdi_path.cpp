#include "display/paint.h"
#include "display/surface.h"
#include "win32/gdi_internal.h"

namespace win32::detail {

bool path_recording(const Dc& dc) {
    return dc.path == Dc::PathState::open;
}

void path_move_to(Dc& dc, POINT p) {
    const display::Point d = to_device(dc.st, p);
    dc.figures.push_back(Dc::Figure{{POINT{d.x, d.y}}, false});
}

void path_line_to(Dc& dc, const POINT* pts, int n) {
    if (dc.figures.empty() || dc.figures.back().closed) {
        // No figure to continue: the first point starts one.
        const display::Point d = to_device(dc.st, pts[0]);
        dc.figures.push_back(Dc::Figure{{POINT{d.x, d.y}}, false});
        ++pts;
        --n;
    }
    for (int i = 0; i < n; ++i) {
        const display::Point d = to_device(dc.st, pts[i]);
        dc.figures.back().points.push_back(POINT{d.x, d.y});
    }
}

void path_figure(Dc& dc, const POINT* pts, int n, bool closed) {
    Dc::Figure f;
    f.closed = closed;
    for (int i = 0; i < n; ++i) {
        const display::Point d = to_device(dc.st, pts[i]);
        f.points.push_back(POINT{d.x, d.y});
    }
    dc.figures.push_back(std::move(f));
}

} // namespace win32::detail

using namespace win32::detail;

namespace {

// The finished path of a DC; fails while it is still being recorded or when there is none.
Dc* finished_path(HDC hdc, ObjectPtr& holder) {
    holder = find_dc(hdc);
    if (!holder || holder->dc->path != Dc::PathState::closed)
        return nullptr;
    return holder->dc.get();
}

void discard(Dc& dc) {
    dc.path = Dc::PathState::none;
    dc.figures.clear();
}

Region path_region(const Dc& dc) {
    std::vector<POINT> pts;
    std::vector<int> counts;
    for (const Dc::Figure& f : dc.figures) {
        if (f.points.size() < 3)
            continue; // a figure without area adds nothing to a fill
        pts.insert(pts.end(), f.points.begin(), f.points.end());
        counts.push_back(static_cast<int>(f.points.size()));
    }
    if (counts.empty())
        return Region();
    return polygon_region(pts, counts, dc.st.poly_fill == WINDING);
}

void paint_path(Dc& dc, bool fill, bool stroke) {
    display::Surface* s = dc_draw_target(dc);
    if (!s || s->empty())
        return;
    display::PaintState ps = paint_state(dc);
    std::vector<display::Point> pts;
    std::vector<int> counts;
    for (const Dc::Figure& f : dc.figures) {
        for (const POINT& p : f.points)
            pts.push_back({p.x + dc.origin.x, p.y + dc.origin.y});
        counts.push_back(static_cast<int>(f.points.size()));
    }
    if (fill) {
        display::PaintState fs = ps;
        fs.pen.style = display::PenStyle::null;
        std::vector<display::Point> area;
        std::vector<int> area_counts;
        size_t at = 0;
        for (int n : counts) {
            if (n >= 3) {
                area.insert(area.end(), pts.begin() + static_cast<std::ptrdiff_t>(at),
                            pts.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(n)));
                area_counts.push_back(n);
            }
            at += static_cast<size_t>(n);
        }
        if (!area_counts.empty())
            display::draw_poly_polygon(*s, fs, area.data(), area_counts.data(),
                                       static_cast<int>(area_counts.size()));
    }
    if (stroke) {
        size_t at = 0;
        for (size_t i = 0; i < dc.figures.size(); ++i) {
            std::vector<display::Point> line(pts.begin() + static_cast<std::ptrdiff_t>(at),
                                             pts.begin() + static_cast<std::ptrdiff_t>(at) + counts[i]);
            if (dc.figures[i].closed && !line.empty())
                line.push_back(line.front());
            display::draw_polyline(*s, ps, line.data(), static_cast<int>(line.size()));
            at += static_cast<size_t>(counts[i]);
        }
    }
}

} // namespace

BOOL BeginPath(HDC hdc) {
    ObjectPtr d = find_dc(hdc);
    if (!d)
        return FALSE;
    d->dc->figures.clear();
    d->dc->path = Dc::PathState::open;
    return TRUE;
}

BOOL EndPath(HDC hdc) {
    ObjectPtr d = find_dc(hdc);
    if (!d || d->dc->path != Dc::PathState::open)
        return FALSE;
    d->dc->path = Dc::PathState::closed;
    return TRUE;
}

BOOL AbortPath(HDC hdc) {
    ObjectPtr d = find_dc(hdc);
    if (!d)
        return FALSE;
    discard(*d->dc);
    return TRUE;
}

BOOL CloseFigure(HDC hdc) {
    ObjectPtr d = find_dc(hdc);
    if (!d || d->dc->path != Dc::PathState::open || d->dc->figures.empty())
        return FALSE;
    d->dc->figures.back().closed = true;
    return TRUE;
}

BOOL FillPath(HDC hdc) {
    ObjectPtr h;
    Dc* dc = finished_path(hdc, h);
    if (!dc)
        return FALSE;
    paint_path(*dc, true, false);
    discard(*dc);
    return TRUE;
}

BOOL StrokePath(HDC hdc) {
    ObjectPtr h;
    Dc* dc = finished_path(hdc, h);
    if (!dc)
        return FALSE;
    paint_path(*dc, false, true);
    discard(*dc);
    return TRUE;
}

BOOL StrokeAndFillPath(HDC hdc) {
    ObjectPtr h;
    Dc* dc = finished_path(hdc, h);
    if (!dc)
        return FALSE;
    paint_path(*dc, true, true);
    discard(*dc);
    return TRUE;
}

HRGN PathToRegion(HDC hdc) {
    ObjectPtr h;
    Dc* dc = finished_path(hdc, h);
    if (!dc)
        return nullptr;
    Region r = path_region(*dc);
    discard(*dc);
    return static_cast<HRGN>(add_object(make_region(std::move(r))));
}

BOOL SelectClipPath(HDC hdc, int mode) {
    ObjectPtr h;
    Dc* dc = finished_path(hdc, h);
    if (!dc)
        return FALSE;
    HRGN rgn = static_cast<HRGN>(add_object(make_region(path_region(*dc))));
    discard(*dc);
    const int result = ExtSelectClipRgn(hdc, rgn, mode);
    DeleteObject(rgn);
    return result != ERROR ? TRUE : FALSE;
}
