#include "display/native_window.h"
#include "display/paint.h"
#include "display/surface.h"
#include "win32/gdi_detail.h"
#include "win32/gdi_internal.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <cstring>

namespace win32::detail {
namespace {

// DCs handed out by GetDC/BeginPaint: the top-level window whose surface they draw on and the part
// of that surface they can reach, which is all that needs showing again when they are released.
struct DcTarget {
    HWND top = nullptr;
    Region reach;
};
std::mutex g_dc_lock;
std::map<HDC, DcTarget> g_dcs;
HWND g_locked = nullptr; // LockWindowUpdate
std::unique_ptr<display::Surface> g_screen;

RECT client_size(const Window& w) {
    return RECT{0, 0, w.client_rect.right - w.client_rect.left, w.client_rect.bottom - w.client_rect.top};
}

// What of a window can be seen, in screen coordinates (user lock held): its rectangle cut by every
// ancestor's client area, by siblings above it where clipping siblings is asked for, and by its
// own children where clipping children is asked for.
Region visible_screen(const Window& w, bool client, bool clip_children) {
    if (!visible_chain(w))
        return Region();
    Region vis(client ? screen_client_rect(w) : screen_window_rect(w));
    const HWND desktop = desktop_handle();
    const Window* cur = &w;
    std::shared_ptr<Window> hold;
    for (;;) {
        if (cur->has_shape) {
            const RECT wr = screen_window_rect(*cur);
            Region shape = cur->shape;
            shape.offset(wr.left, wr.top);
            vis &= shape;
        }
        if (!cur->parent || cur->parent == desktop)
            break;
        auto p = find_window(cur->parent);
        if (!p)
            break;
        vis &= Region(screen_client_rect(*p));
        if (cur->style & WS_CLIPSIBLINGS) {
            for (HWND s : p->children) {
                if (s == cur->handle)
                    break;
                auto sw = find_window(s);
                if (sw && (sw->style & WS_VISIBLE))
                    vis -= Region(screen_window_rect(*sw));
            }
        }
        hold = p;
        cur = hold.get();
    }
    if (clip_children) {
        for (HWND c : w.children) {
            auto cw = find_window(c);
            if (cw && (cw->style & WS_VISIBLE))
                vis -= Region(screen_window_rect(*cw));
        }
    }
    return vis;
}

struct DcPlan {
    display::Surface* surface = nullptr;
    POINT origin{};
    Region clip; // device coordinates of the DC
    HWND top = nullptr;
};

DcPlan plan_dc(const std::shared_ptr<Window>& w, bool window_dc, bool clip_children) {
    DcPlan plan;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    auto top = top_level_of(w);
    if (!top)
        return plan;
    if (!top->surface && !(top->style & WS_VISIBLE)) {
        // Nothing of a hidden window can be seen, so its DC draws nowhere: it measures text and keeps
        // state without a window-sized image made for it.
        static display::Surface* const nowhere = new display::Surface(1, 1);
        plan.surface = nowhere;
        plan.top = top->handle;
        return plan;
    }
    ensure_surface(*top);
    plan.surface = top->surface.get();
    plan.top = top->handle;
    const RECT top_rect = screen_window_rect(*top);
    const RECT area = window_dc ? screen_window_rect(*w) : screen_client_rect(*w);
    plan.origin = POINT{area.left - top_rect.left, area.top - top_rect.top};
    plan.clip = visible_screen(*w, !window_dc, clip_children);
    if (window_dc && (w->style & WS_CLIPCHILDREN)) {
        for (HWND c : w->children) {
            auto cw = find_window(c);
            if (cw && (cw->style & WS_VISIBLE))
                plan.clip -= Region(screen_window_rect(*cw));
        }
    }
    plan.clip.offset(-area.left, -area.top);
    return plan;
}

HDC make_dc(const DcPlan& plan, HWND hwnd) {
    if (!plan.surface)
        return nullptr;
    HDC hdc = create_surface_dc(plan.surface, plan.origin, plan.clip, hwnd);
    if (hdc) {
        Region reach = plan.clip;
        reach.offset(plan.origin.x, plan.origin.y);
        std::lock_guard<std::mutex> lk(g_dc_lock);
        g_dcs[hdc] = DcTarget{plan.top, std::move(reach)};
    }
    return hdc;
}

bool needs_paint(const Window& w) {
    return !w.update.empty() || w.internal_paint || w.frame_pending;
}

bool is_locked_locked(const Window& w) {
    if (!g_locked)
        return false;
    return w.handle == g_locked || IsChild(g_locked, w.handle);
}

HWND find_paint(const std::shared_ptr<Window>& w, DWORD tid) {
    if (!(w->style & WS_VISIBLE))
        return nullptr;
    if (w->queue && w->thread_id == tid && w->redraw && needs_paint(*w) && !is_locked_locked(*w))
        return w->handle;
    for (HWND c : w->children) {
        auto cw = find_window(c);
        if (!cw)
            continue;
        if (HWND h = find_paint(cw, tid))
            return h;
    }
    return nullptr;
}

Region* region_of(HRGN rgn) {
    auto obj = find_object(rgn, GdiKind::region);
    return obj ? &obj->region : nullptr;
}

int region_kind(const Region& r) {
    return r.empty() ? NULLREGION : r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void paint_now(HWND hwnd, bool children) {
    auto w = find_window(hwnd);
    if (!w)
        return;
    bool frame_only = false, paint = false;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (visible_chain(*w) && w->redraw) {
            paint = !w->update.empty() || w->internal_paint;
            frame_only = !paint && w->frame_pending;
            if (frame_only)
                w->frame_pending = false;
        }
        if (children)
            kids = w->children;
    }
    if (frame_only)
        send(hwnd, WM_NCPAINT, 1, 0);
    if (paint)
        send(hwnd, WM_PAINT, 0, 0);
    for (HWND k : kids)
        paint_now(k, true);
}

} // namespace

void ensure_surface(Window& top) {
    const int w = top.window_rect.right - top.window_rect.left;
    const int h = top.window_rect.bottom - top.window_rect.top;
    if (!top.surface)
        top.surface = std::make_unique<display::Surface>(std::max(w, 1), std::max(h, 1));
    else if (top.surface->width() != std::max(w, 1) || top.surface->height() != std::max(h, 1))
        top.surface->resize(std::max(w, 1), std::max(h, 1));
    if (!(top.style & WS_CHILD))
        ensure_native(top);
}

void place_surface(Window& top) {
    if (top.surface || (top.style & WS_VISIBLE))
        ensure_surface(top);
    else if (!(top.style & WS_CHILD))
        ensure_native(top);
}

void update_native(const std::shared_ptr<Window>& top, const RECT* area) {
    if (!top)
        return;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (!top->native || !top->surface)
        return;
    const RECT r = area ? *area : RECT{0, 0, top->surface->width(), top->surface->height()};
    top->native->present(*top->surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

HWND next_paint_window(DWORD thread_id, HWND filter) {
    for (int guard = 0; guard < 10000; ++guard) {
        HWND found = nullptr;
        bool frame_only = false;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            if (filter) {
                if (auto f = find_window(filter); f && visible_chain(*f))
                    found = find_paint(f, thread_id);
            } else {
                for (HWND t : desktop_window()->children) {
                    auto tw = find_window(t);
                    if (tw && (found = find_paint(tw, thread_id)))
                        break;
                }
            }
            if (!found)
                return nullptr;
            auto w = find_window(found);
            if (w->update.empty() && !w->internal_paint) {
                frame_only = true;
                w->frame_pending = false;
            }
        }
        if (!frame_only)
            return found;
        // Only the frame is stale: draw it and look again.
        send(found, WM_NCPAINT, 1, 0);
    }
    return nullptr;
}

void invalidate_window(const std::shared_ptr<Window>& w, const Region* area, UINT flags) {
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (!w || w->foreign || !w->queue)
            return;
        const RECT cs = client_size(*w);
        Region r = area ? area->intersected(Region(cs)) : Region(cs);
        if (flags & RDW_INVALIDATE) {
            w->update |= r;
            if ((flags & RDW_ERASE) && !r.empty())
                w->erase_pending = true;
            if (flags & RDW_FRAME)
                w->frame_pending = true;
            if (flags & RDW_INTERNALPAINT)
                w->internal_paint = true;
            q = w->queue;
        }
        if (flags & RDW_VALIDATE) {
            w->update -= r;
            if (w->update.empty() || (flags & RDW_NOERASE))
                w->erase_pending = false;
            if (flags & RDW_NOFRAME)
                w->frame_pending = false;
            if (flags & RDW_NOINTERNALPAINT)
                w->internal_paint = false;
        }
        const bool children =
            (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
        if (children) {
            // Children's rectangles are in this window's client coordinates already.
            for (HWND c : w->children) {
                auto cw = find_window(c);
                if (!cw || !(cw->style & WS_VISIBLE))
                    continue;
                Region part = r.intersected(Region(cw->window_rect));
                if (part.empty())
                    continue;
                const bool touches_frame = !part.subtracted(Region(cw->client_rect)).empty();
                // A child without a frame takes a frame invalidation as it comes: its non-client phase
                // is empty but for what it draws there itself, as windows that paint their whole look
                // in that phase do.
                const bool frameless = EqualRect(&cw->window_rect, &cw->client_rect) != FALSE;
                part.offset(-cw->client_rect.left, -cw->client_rect.top);
                UINT child_flags = flags;
                if (touches_frame) {
                    if (flags & RDW_INVALIDATE)
                        child_flags |= RDW_FRAME;
                } else if (!frameless) {
                    child_flags &= ~static_cast<UINT>(RDW_FRAME);
                }
                invalidate_window(cw, &part, child_flags);
            }
        }
    }
    if (q)
        hint_paint(q);
}

LRESULT default_erase_background(HWND hwnd, HDC hdc) {
    auto w = find_window(hwnd);
    if (!w || !hdc)
        return 0;
    HBRUSH brush;
    RECT rc;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        brush = w->cls ? w->cls->background : nullptr;
        rc = client_size(*w);
    }
    if (!brush)
        return 0;
    FillRect(hdc, &rc, brush);
    return 1;
}

void default_paint(HWND hwnd) {
    PAINTSTRUCT ps;
    if (BeginPaint(hwnd, &ps))
        EndPaint(hwnd, &ps);
}

} // namespace win32::detail

using namespace win32::detail;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd)
        return RedrawWindow(nullptr, rect, nullptr,
                            RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    const UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0);
    if (rect) {
        Region r(*rect);
        invalidate_window(w, &r, flags);
    } else {
        invalidate_window(w, nullptr, flags);
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    const UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0);
    if (!rgn) {
        invalidate_window(w, nullptr, flags);
        return TRUE;
    }
    Region* r = region_of(rgn);
    if (!r)
        return FALSE;
    const Region copy = *r;
    invalidate_window(w, &copy, flags);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    if (rect) {
        Region r(*rect);
        invalidate_window(w, &r, RDW_VALIDATE | RDW_NOCHILDREN);
    } else {
        invalidate_window(w, nullptr, RDW_VALIDATE | RDW_NOCHILDREN | RDW_NOINTERNALPAINT);
    }
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
    if (!rgn)
        return ValidateRect(hwnd, nullptr);
    auto w = get_window(hwnd);
    Region* r = region_of(rgn);
    if (!w || !r)
        return FALSE;
    const Region copy = *r;
    invalidate_window(w, &copy, RDW_VALIDATE | RDW_NOCHILDREN);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!get_window(hwnd))
        return FALSE;
    paint_now(hwnd, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    std::vector<HWND> targets;
    if (!hwnd) {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        targets = desktop_window()->children;
    } else {
        if (!get_window(hwnd))
            return FALSE;
        targets.push_back(hwnd);
    }
    Region area;
    bool whole = true;
    if (rgn) {
        Region* r = region_of(rgn);
        if (!r)
            return FALSE;
        area = *r;
        whole = false;
    } else if (rect) {
        area = Region(*rect);
        whole = false;
    }
    for (HWND h : targets) {
        auto w = find_window(h);
        if (!w)
            continue;
        if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT))
            invalidate_window(w, whole || !hwnd ? nullptr : &area, flags);
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
            paint_now(h, !(flags & RDW_NOCHILDREN) &&
                             ((flags & RDW_ALLCHILDREN) || !(w->style & WS_CLIPCHILDREN)));
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    RECT b;
    bool do_erase;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        b = w->update.bounds();
        do_erase = erase && w->erase_pending && !w->update.empty();
        if (do_erase)
            w->erase_pending = false;
    }
    if (rect)
        *rect = b;
    if (do_erase) {
        HDC hdc = GetDC(hwnd);
        send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        ReleaseDC(hwnd, hdc);
    }
    return rect_empty(b) ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    auto w = get_window(hwnd);
    Region* out = region_of(rgn);
    if (!w || !out)
        return ERROR;
    Region copy;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        copy = w->update;
    }
    *out = copy;
    if (erase) {
        RECT dummy;
        GetUpdateRect(hwnd, &dummy, TRUE);
    }
    return region_kind(copy);
}

BOOL LockWindowUpdate(HWND hwnd) {
    HWND previous;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (hwnd && g_locked && find_window(g_locked))
            return FALSE; // one window at a time
        previous = g_locked;
        g_locked = hwnd;
    }
    if (!hwnd && previous)
        RedrawWindow(previous, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    auto w = get_window(hwnd);
    if (!w || !ps || w->foreign)
        return nullptr;
    std::memset(ps, 0, sizeof *ps);
    Region update;
    bool erase, frame;
    bool clip_children;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        update = w->update.intersected(Region(client_size(*w)));
        w->update.clear();
        w->internal_paint = false;
        erase = w->erase_pending;
        w->erase_pending = false;
        frame = w->frame_pending;
        w->frame_pending = false;
        clip_children = (w->style & WS_CLIPCHILDREN) != 0;
    }
    if (frame)
        send(hwnd, WM_NCPAINT, 1, 0);
    DcPlan plan = plan_dc(w, false, clip_children);
    plan.clip &= update;
    HDC hdc = make_dc(plan, hwnd);
    if (!hdc)
        return nullptr;
    ps->hdc = hdc;
    ps->rcPaint = update.bounds();
    ps->fErase = FALSE;
    if (erase)
        ps->fErase = send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps)
        return FALSE;
    ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    if (!hwnd) {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        // Nobody sees the screen's surface: a screen DC mostly measures, and only what is drawn on it
        // takes memory.
        if (!g_screen) {
            g_screen = std::make_unique<display::Surface>();
            g_screen->create_on_demand(display::screen_width(), display::screen_height());
        }
        Region all(0, 0, g_screen->width(), g_screen->height());
        HDC hdc = create_surface_dc(g_screen.get(), POINT{0, 0}, all, nullptr);
        if (hdc) {
            std::lock_guard<std::mutex> lk2(g_dc_lock);
            g_dcs[hdc] = DcTarget{};
        }
        return hdc;
    }
    auto w = get_window(hwnd);
    if (!w || w->foreign)
        return nullptr;
    bool clip_children;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        clip_children = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
    }
    DcPlan plan = plan_dc(w, (flags & DCX_WINDOW) != 0, clip_children);
    if (clip && (flags & (DCX_EXCLUDERGN | DCX_INTERSECTRGN))) {
        if (Region* r = region_of(clip)) {
            if (flags & DCX_INTERSECTRGN)
                plan.clip &= *r;
            else
                plan.clip -= *r;
        }
    }
    return make_dc(plan, hwnd);
}

HDC GetDC(HWND hwnd) {
    return GetDCEx(hwnd, nullptr, 0);
}
HDC GetWindowDC(HWND hwnd) {
    return GetDCEx(hwnd, nullptr, DCX_WINDOW);
}

int ReleaseDC(HWND, HDC hdc) {
    DcTarget target;
    {
        std::lock_guard<std::mutex> lk(g_dc_lock);
        auto it = g_dcs.find(hdc);
        if (it == g_dcs.end())
            return 0;
        target = it->second;
        g_dcs.erase(it);
    }
    // A DC taken only to measure or to read leaves the picture as it was: nothing new to show.
    bool written = false;
    release_surface_dc(hdc, &written);
    if (!written || !target.top || target.reach.empty())
        return 1;
    // Only what the DC could reach shows again: a frame's strips, not the whole window they surround.
    const auto top = find_window(target.top);
    constexpr std::size_t few = 16;
    if (target.reach.rects().size() <= few) {
        for (const RECT& r : target.reach.rects())
            update_native(top, &r);
    } else {
        const RECT bounds = target.reach.bounds();
        update_native(top, &bounds);
    }
    return 1;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   LPRECT updateRect, UINT flags) {
    auto w = get_window(hwnd);
    if (!w || w->foreign)
        return ERROR;
    Region uncovered;
    std::vector<HWND> moved_children, covered_children;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        const RECT cs = client_size(*w);
        const RECT area = scroll ? rect_intersect(*scroll, cs) : cs;
        const RECT limit = clip ? rect_intersect(*clip, cs) : cs;
        // The scroll rectangle is what moves; the clip rectangle is where moved pixels may land, inside
        // the scroll rectangle or not (as a device context's scroll does).
        const Region source = Region(area).intersected(Region(limit));
        Region moved = source;
        moved.offset(dx, dy);
        moved &= Region(limit);
        const Region target = source.united(moved);
        // Only what is visible on the surface now can be moved; the rest is repainted.
        Region visible = visible_screen(*w, true, false);
        const RECT sc = screen_client_rect(*w);
        visible.offset(-sc.left, -sc.top);
        Region source_ok = visible;
        source_ok.offset(dx, dy);
        Region copied = moved.intersected(source_ok).intersected(visible);

        auto top = top_level_of(w);
        if (top && top->surface && !copied.empty()) {
            const RECT tr = screen_window_rect(*top);
            const int ox = sc.left - tr.left, oy = sc.top - tr.top;
            display::Surface& s = *top->surface;
            // Copy in an order that never reads a pixel already overwritten.
            for (const RECT& r : copied.rects()) {
                const int width = r.right - r.left;
                const int y0 = dy > 0 ? r.bottom - 1 : r.top;
                const int y1 = dy > 0 ? r.top - 1 : r.bottom;
                const int step = dy > 0 ? -1 : 1;
                for (int y = y0; y != y1; y += step) {
                    const int sy = y - dy + oy, ty = y + oy;
                    if (sy < 0 || ty < 0 || sy >= s.height() || ty >= s.height())
                        continue;
                    const int sx = r.left - dx + ox, tx = r.left + ox;
                    if (sx < 0 || tx < 0 || sx + width > s.width() || tx + width > s.width())
                        continue;
                    std::uint32_t* row_src =
                        s.bits() + static_cast<std::ptrdiff_t>(sy) * s.stride_words() + sx;
                    std::uint32_t* row_dst =
                        s.bits() + static_cast<std::ptrdiff_t>(ty) * s.stride_words() + tx;
                    std::memmove(row_dst, row_src, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
                }
            }
            RECT moved_to = copied.bounds();
            OffsetRect(&moved_to, ox, oy);
            update_native(top, &moved_to);
        }
        uncovered = target.subtracted(copied);
        // Pending invalid parts travel with the content.
        Region inside = w->update.intersected(Region(area));
        if (!inside.empty()) {
            w->update -= inside;
            inside.offset(dx, dy);
            w->update |= inside.intersected(Region(limit));
        }
        for (HWND c : w->children) {
            auto cw = find_window(c);
            if (!cw)
                continue;
            const bool in_area = Region(cw->window_rect).intersects(area);
            if ((flags & SW_SCROLLCHILDREN) && (!scroll || in_area))
                moved_children.push_back(c);
            else if (in_area && (cw->style & WS_VISIBLE))
                covered_children.push_back(c);
        }
    }
    for (HWND c : moved_children) {
        RECT r;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            auto cw = find_window(c);
            if (!cw)
                continue;
            r = cw->window_rect;
        }
        SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    // Children that stayed put had their pixels moved under them: they repaint.
    for (HWND c : covered_children)
        RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    if (flags & SW_INVALIDATE)
        invalidate_window(w, &uncovered, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0));
    if (update) {
        if (Region* r = region_of(update))
            *r = uncovered;
    }
    if (updateRect)
        *updateRect = uncovered.bounds();
    return region_kind(uncovered);
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                          SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

namespace win32 {

bool save_window_png(HWND hwnd, const char* path) {
    auto w = get_window(hwnd);
    if (!w || !path || w->foreign)
        return false;
    display::Surface copy;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        auto top = top_level_of(w);
        if (!top)
            return false;
        ensure_surface(*top);
        if (top == w)
            return top->surface->save_png(path, display::Surface::Save_sync::unsynced);
        const RECT tr = screen_window_rect(*top);
        const RECT wr = screen_window_rect(*w);
        copy.create(wr.right - wr.left, wr.bottom - wr.top);
        for (int y = 0; y < copy.height(); ++y) {
            for (int x = 0; x < copy.width(); ++x)
                copy.set_pixel(x, y, top->surface->pixel(wr.left - tr.left + x, wr.top - tr.top + y));
        }
    }
    return copy.save_png(path, display::Surface::Save_sync::unsynced);
}

bool save_screen_png(const char* path, HWND around) {
    using namespace win32::detail;
    if (!path)
        return false;
    if (around) {
        auto a = get_window(around);
        if (!a || a->foreign)
            return false;
    }
    // Pending paints of this thread's windows first, so that the picture is what the screen would show.
    std::vector<HWND> tops;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (auto desk = desktop_window())
            tops = desk->children;
    }
    const DWORD me = GetCurrentThreadId();
    for (HWND h : tops) {
        auto w = find_window(h);
        if (w && !w->foreign && w->thread_id == me && IsWindowVisible(h))
            RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }

    std::lock_guard<std::recursive_mutex> lk(user_lock());
    auto desk = desktop_window();
    if (!desk)
        return false;
    tops = desk->children; // topmost first
    auto shown = [](const std::shared_ptr<Window>& w) {
        return w && !w->foreign && !w->destroying && !w->minimized && (w->style & WS_VISIBLE);
    };
    RECT area{};
    std::size_t bottom = tops.size(); // one past the lowest window drawn
    if (around) {
        auto a = find_window(around);
        if (!a)
            return false;
        a = top_level_of(a);
        if (!shown(a))
            return false;
        const auto at = std::find(tops.begin(), tops.end(), a->handle);
        if (at == tops.end())
            return false;
        const RECT base = screen_window_rect(*a);
        area = base;
        for (auto it = tops.begin(); it != at; ++it) {
            auto w = find_window(*it);
            if (!shown(w))
                continue;
            const RECT r = screen_window_rect(*w);
            if (rect_empty(rect_intersect(r, base)))
                continue;
            area = RECT{std::min(area.left, r.left), std::min(area.top, r.top), std::max(area.right, r.right),
                        std::max(area.bottom, r.bottom)};
        }
        bottom = static_cast<std::size_t>(at - tops.begin()) + 1;
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    if (rect_empty(area))
        return false;

    // One window alone over the whole picture, unshaped: the picture is its own surface, saved as it
    // is, without a copy of the screen's size beside it.
    {
        std::shared_ptr<Window> alone;
        bool others = false;
        for (std::size_t i = bottom; i-- > 0 && !others;) {
            auto w = find_window(tops[i]);
            if (!shown(w) || rect_empty(rect_intersect(screen_window_rect(*w), area)))
                continue;
            others = alone != nullptr;
            alone = w;
        }
        if (alone && !others && !alone->has_shape) {
            const RECT r = screen_window_rect(*alone);
            ensure_surface(*alone);
            if (r.left == area.left && r.top == area.top && r.right == area.right &&
                r.bottom == area.bottom && alone->surface &&
                alone->surface->width() == area.right - area.left &&
                alone->surface->height() == area.bottom - area.top)
                return alone->surface->save_png(path, display::Surface::Save_sync::unsynced);
        }
    }
    display::Surface shot(area.right - area.left, area.bottom - area.top);
    const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
    shot.fill((GetRValue(desktop) << 16) | (GetGValue(desktop) << 8) | GetBValue(desktop));
    for (std::size_t i = bottom; i-- > 0;) {
        auto w = find_window(tops[i]);
        if (!shown(w))
            continue;
        const RECT r = screen_window_rect(*w);
        const RECT part = rect_intersect(r, area);
        if (rect_empty(part))
            continue;
        ensure_surface(*w);
        // Copied a rectangle at a time; a shaped window only where its shape lets it be seen.
        display::PaintState copy;
        if (w->has_shape) {
            copy.clipped = true;
            for (const RECT& s : w->shape.rects())
                copy.clip.push_back(display::Rect{s.left + r.left - area.left, s.top + r.top - area.top,
                                                  s.right + r.left - area.left, s.bottom + r.top - area.top});
        }
        display::blit(
            shot, copy,
            display::Rect{part.left - area.left, part.top - area.top, part.right - area.left,
                          part.bottom - area.top},
            w->surface.get(),
            display::Rect{part.left - r.left, part.top - r.top, part.right - r.left, part.bottom - r.top},
            0xCC);
    }
    return shot.save_png(path, display::Surface::Save_sync::unsynced);
}

} // namespace win32
