#include "display/native_window.h"
#include "display/surface.h"
#include "win32/gdi_detail.h"
#include "win32/gdi_internal.h"
#include "win32/gdi_smoothing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace win32::detail {

namespace {

ObjectPtr new_dc(bool memory) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiKind::dc;
    o->dc = std::make_unique<Dc>();
    o->dc->memory = memory;
    DcState& st = o->dc->st;
    st.pen = stock_object(BLACK_PEN);
    st.brush = stock_object(WHITE_BRUSH);
    st.font = stock_object(SYSTEM_FONT);
    st.palette = stock_object(DEFAULT_PALETTE);
    if (memory) {
        st.bitmap = stock_object(-1);
    }
    return o;
}

void release_bitmap(GdiObject* dc_obj) {
    if (!dc_obj->dc)
        return;
    auto clear = [&](DcState& s) {
        if (s.bitmap && s.bitmap->selected_in == dc_obj)
            s.bitmap->selected_in = nullptr;
    };
    clear(dc_obj->dc->st);
    for (DcState& s : dc_obj->dc->saved)
        clear(s);
}

// Rounds like MulDiv but on 64-bit values, saturating instead of failing.
long long scale(long long v, long long num, long long den) {
    if (den == 0)
        return 0;
    const long long p = v * num;
    long long q = p / den;
    const long long r = std::llabs(p % den);
    if (2 * r >= std::llabs(den))
        q += ((p < 0) != (den < 0)) ? -1 : 1;
    return q;
}

LONG clamp_long(long long v) {
    return static_cast<LONG>(std::clamp<long long>(v, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

// Fixed modes: logical units per inch, with y growing upwards; 96 device pixels per inch.
bool fixed_mode_units(int mode, int* per_inch) {
    switch (mode) {
    case MM_LOMETRIC:
        *per_inch = 254;
        return true;
    case MM_HIMETRIC:
        *per_inch = 2540;
        return true;
    case MM_LOENGLISH:
        *per_inch = 100;
        return true;
    case MM_HIENGLISH:
        *per_inch = 1000;
        return true;
    case MM_TWIPS:
        *per_inch = 1440;
        return true;
    default:
        return false;
    }
}

// Isotropic mode keeps one scale for both axes: the viewport extent shrinks to the smaller one.
void fix_isotropic(DcState& st) {
    if (st.map_mode != MM_ISOTROPIC || st.window_ext.cx == 0 || st.window_ext.cy == 0)
        return;
    const long long wx = std::llabs(st.window_ext.cx), wy = std::llabs(st.window_ext.cy);
    const long long vx = std::llabs(st.viewport_ext.cx), vy = std::llabs(st.viewport_ext.cy);
    // Compare vx/wx with vy/wy.
    if (vx * wy < vy * wx) {
        const LONG ny = clamp_long(scale(vx, wy, wx));
        st.viewport_ext.cy = st.viewport_ext.cy < 0 ? -ny : ny;
    } else if (vx * wy > vy * wx) {
        const LONG nx = clamp_long(scale(vy, wx, wy));
        st.viewport_ext.cx = st.viewport_ext.cx < 0 ? -nx : nx;
    }
}

} // namespace

ObjectPtr find_dc(HDC hdc) {
    ObjectPtr o = find_object(hdc, GdiKind::dc);
    return o && o->dc ? o : nullptr;
}

display::Surface* dc_target(const Dc& dc) {
    if (dc.memory)
        return dc.st.bitmap ? dc.st.bitmap->surface.get() : nullptr;
    return dc.window_surface;
}

display::Surface* dc_draw_target(Dc& dc) {
    display::Surface* s = dc_target(dc);
    if (s != nullptr)
        dc.written = true;
    return s;
}

display::Point to_device(const DcState& st, POINT p) {
    if (st.map_mode == MM_TEXT)
        return {clamp_long(static_cast<long long>(p.x) - st.window_org.x + st.viewport_org.x),
                clamp_long(static_cast<long long>(p.y) - st.window_org.y + st.viewport_org.y)};
    const long long x =
        scale(static_cast<long long>(p.x) - st.window_org.x, st.viewport_ext.cx, st.window_ext.cx);
    const long long y =
        scale(static_cast<long long>(p.y) - st.window_org.y, st.viewport_ext.cy, st.window_ext.cy);
    return {clamp_long(x + st.viewport_org.x), clamp_long(y + st.viewport_org.y)};
}

POINT to_logical(const DcState& st, POINT d) {
    if (st.map_mode == MM_TEXT)
        return {clamp_long(static_cast<long long>(d.x) - st.viewport_org.x + st.window_org.x),
                clamp_long(static_cast<long long>(d.y) - st.viewport_org.y + st.window_org.y)};
    const long long x =
        scale(static_cast<long long>(d.x) - st.viewport_org.x, st.window_ext.cx, st.viewport_ext.cx);
    const long long y =
        scale(static_cast<long long>(d.y) - st.viewport_org.y, st.window_ext.cy, st.viewport_ext.cy);
    return {clamp_long(x + st.window_org.x), clamp_long(y + st.window_org.y)};
}

display::Point to_surface(const Dc& dc, POINT logical) {
    display::Point p = to_device(dc.st, logical);
    p.x = clamp_long(static_cast<long long>(p.x) + dc.origin.x);
    p.y = clamp_long(static_cast<long long>(p.y) + dc.origin.y);
    return p;
}

display::Rect rect_to_surface(const Dc& dc, const RECT& r) {
    const display::Point a = to_surface(dc, POINT{r.left, r.top});
    const display::Point b = to_surface(dc, POINT{r.right, r.bottom});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int length_to_device_x(const DcState& st, int len) {
    if (st.map_mode == MM_TEXT)
        return len;
    return clamp_long(scale(len, std::llabs(st.viewport_ext.cx), std::llabs(st.window_ext.cx)));
}

int length_to_device_y(const DcState& st, int len) {
    if (st.map_mode == MM_TEXT)
        return len;
    return clamp_long(scale(len, std::llabs(st.viewport_ext.cy), std::llabs(st.window_ext.cy)));
}

int length_to_logical_x(const DcState& st, int len) {
    if (st.map_mode == MM_TEXT)
        return len;
    return clamp_long(scale(len, std::llabs(st.window_ext.cx), std::llabs(st.viewport_ext.cx)));
}

int length_to_logical_y(const DcState& st, int len) {
    if (st.map_mode == MM_TEXT)
        return len;
    return clamp_long(scale(len, std::llabs(st.window_ext.cy), std::llabs(st.viewport_ext.cy)));
}

Region effective_clip(const Dc& dc, bool* limited) {
    *limited = dc.has_visible || dc.st.has_clip;
    if (dc.has_visible && dc.st.has_clip)
        return dc.visible.intersected(dc.st.clip);
    if (dc.has_visible)
        return dc.visible;
    if (dc.st.has_clip)
        return dc.st.clip;
    return Region();
}

std::vector<display::Rect> to_rects(const Region& r, POINT offset) {
    std::vector<display::Rect> out;
    out.reserve(r.rects().size());
    for (const RECT& q : r.rects())
        out.push_back({q.left + offset.x, q.top + offset.y, q.right + offset.x, q.bottom + offset.y});
    return out;
}

display::Brush brush_of(const Dc& dc, const GdiObject* b) {
    display::Brush out;
    if (!b) {
        out.kind = display::BrushKind::null;
        return out;
    }
    const COLORREF c = b->dc_brush ? dc.st.dc_brush_color : b->color;
    out.rgb = (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
              (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    switch (b->brush_style) {
    case BS_NULL:
        out.kind = display::BrushKind::null;
        break;
    case BS_HATCHED:
        out.kind = display::BrushKind::hatch;
        out.hatch = b->hatch;
        break;
    case BS_PATTERN:
        out.kind = display::BrushKind::pattern;
        out.pattern = b->pattern;
        break;
    default:
        out.kind = display::BrushKind::solid;
        break;
    }
    return out;
}

display::PaintState paint_state(const Dc& dc) {
    display::PaintState ps;
    bool limited = false;
    Region clip = effective_clip(dc, &limited);
    ps.clipped = limited;
    if (limited)
        ps.clip = to_rects(clip, dc.origin);
    ps.rop = static_cast<display::Rop2>(std::clamp(dc.st.rop2, 1, 16));
    const GdiObject* pen = dc.st.pen.get();
    if (pen) {
        static constexpr display::PenStyle styles[] = {
            display::PenStyle::solid,        display::PenStyle::dash,         display::PenStyle::dot,
            display::PenStyle::dash_dot,     display::PenStyle::dash_dot_dot, display::PenStyle::null,
            display::PenStyle::inside_frame,
        };
        ps.pen.style = styles[std::clamp(pen->pen_style, 0, 6)];
        ps.pen.width = std::max(1, length_to_device_x(dc.st, pen->pen_width));
        ps.pen.rgb = rgb_of(pen->dc_brush ? dc.st.dc_pen_color : pen->color);
    } else {
        ps.pen.style = display::PenStyle::null;
    }
    ps.brush = brush_of(dc, dc.st.brush.get());
    ps.opaque_background = dc.st.bk_mode == OPAQUE;
    ps.background = rgb_of(dc.st.bk_color);
    ps.text_color = rgb_of(dc.st.text_color);
    ps.winding_fill = dc.st.poly_fill == WINDING;
    ps.brush_origin = {dc.st.brush_org.x + dc.origin.x, dc.st.brush_org.y + dc.origin.y};
    ps.antialias = win32::smoothing_antialiases(dc.st.smoothing_mode);
    return ps;
}

display::Font font_of(const Dc& dc) {
    display::Font f;
    const GdiObject* fo = dc.st.font.get();
    if (!fo)
        return f;
    const LOGFONTA& lf = fo->font;
    f.face = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    if (lf.lfHeight == 0)
        f.height = -13;
    else {
        const int h = length_to_device_y(dc.st, std::abs(lf.lfHeight));
        f.height = lf.lfHeight < 0 ? -std::max(h, 1) : std::max(h, 1);
    }
    f.width = lf.lfWidth ? std::max(1, length_to_device_x(dc.st, std::abs(lf.lfWidth))) : 0;
    f.weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strike_out = lf.lfStrikeOut != 0;
    // With y growing upwards the escapement still turns counter-clockwise on screen.
    f.escapement = lf.lfEscapement % 3600;
    return f;
}

HDC create_surface_dc(display::Surface* surface, POINT origin, const Region& clip, HWND hwnd) {
    if (!surface)
        return nullptr;
    ObjectPtr o = new_dc(false);
    o->dc->window_surface = surface;
    o->dc->origin = origin;
    o->dc->has_visible = true;
    o->dc->visible = clip;
    o->dc->hwnd = hwnd;
    return static_cast<HDC>(add_object(o));
}

BOOL release_surface_dc(HDC hdc, bool* written) {
    ObjectPtr o = find_dc(hdc);
    if (!o || o->dc->memory)
        return FALSE;
    if (written)
        *written = o->dc->written;
    return remove_object(hdc) ? TRUE : FALSE;
}

BOOL set_surface_dc_visible(HDC hdc, const Region& clip) {
    ObjectPtr o = find_dc(hdc);
    if (!o || o->dc->memory)
        return FALSE;
    o->dc->visible = clip;
    o->dc->has_visible = true;
    return TRUE;
}

void forget_surface(display::Surface* surface) {
    if (!surface)
        return;
    for_each_object([surface](GdiObject& o) {
        if (o.kind == GdiKind::dc && o.dc && o.dc->window_surface == surface)
            o.dc->window_surface = nullptr;
    });
}

display::Surface* dc_surface(HDC hdc, POINT* origin) {
    ObjectPtr o = find_dc(hdc);
    if (!o)
        return nullptr;
    if (origin)
        *origin = o->dc->origin;
    return dc_draw_target(*o->dc);
}

HWND dc_window(HDC hdc) {
    ObjectPtr o = find_dc(hdc);
    return o ? o->dc->hwnd : nullptr;
}

bool save_dc_png(HDC hdc, const char* path) {
    ObjectPtr o = find_dc(hdc);
    if (!o || !path)
        return false;
    display::Surface* s = dc_target(*o->dc);
    return s && s->save_png(path);
}

bool set_dc_device(HDC hdc, int technology, int dpi_x, int dpi_y) {
    ObjectPtr o = find_dc(hdc);
    if (!o || !o->dc->memory || dpi_x < 1 || dpi_y < 1)
        return false;
    o->dc->technology = technology;
    o->dc->dpi_x = dpi_x;
    o->dc->dpi_y = dpi_y;
    return true;
}

} // namespace win32::detail

using namespace win32::detail;

HWND WindowFromDC(HDC hdc) {
    return dc_window(hdc);
}

namespace {

// Runs `fn` on the DC's state; `fail` when the handle is not a live DC.
template <class T, class Fn> T with_dc(HDC hdc, T fail, Fn fn) {
    ObjectPtr o = find_dc(hdc);
    if (!o)
        return fail;
    return fn(*o->dc);
}

} // namespace

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !find_dc(hdc))
        return nullptr;
    return static_cast<HDC>(add_object(new_dc(true)));
}

BOOL DeleteDC(HDC hdc) {
    ObjectPtr o = find_dc(hdc);
    if (!o)
        return FALSE;
    release_bitmap(o.get());
    return remove_object(hdc) ? TRUE : FALSE;
}

int SaveDC(HDC hdc) {
    return with_dc(hdc, 0, [](Dc& dc) {
        dc.saved.push_back(dc.st);
        return static_cast<int>(dc.saved.size());
    });
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
    ObjectPtr o = find_dc(hdc);
    if (!o)
        return FALSE;
    Dc& dc = *o->dc;
    const int depth = static_cast<int>(dc.saved.size());
    const int target = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
    if (target < 1 || target > depth)
        return FALSE;
    DcState restored = dc.saved[static_cast<size_t>(target - 1)];
    dc.saved.resize(static_cast<size_t>(target - 1));
    // The bitmap being dropped is free for other DCs unless a remaining state still holds it.
    if (dc.st.bitmap != restored.bitmap && dc.st.bitmap && dc.st.bitmap->selected_in == o.get()) {
        bool still = false;
        for (const DcState& s : dc.saved)
            still = still || s.bitmap == dc.st.bitmap;
        if (!still)
            dc.st.bitmap->selected_in = nullptr;
    }
    dc.st = std::move(restored);
    if (dc.st.bitmap && !dc.st.bitmap->stock)
        dc.st.bitmap->selected_in = o.get();
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    ObjectPtr o = find_dc(hdc);
    if (!o)
        return 0;
    display::Surface* s = dc_target(*o->dc);
    const int w = o->dc->memory ? (s ? s->width() : 0) : display::screen_width();
    const int h = o->dc->memory ? (s ? s->height() : 0) : display::screen_height();
    const Dc& dc = *o->dc;
    switch (index) {
    case TECHNOLOGY:
        return dc.technology;
    case HORZRES:
        return w;
    case VERTRES:
        return h;
    case HORZSIZE:
        return MulDiv(w, 254, dc.dpi_x * 10);
    case VERTSIZE:
        return MulDiv(h, 254, dc.dpi_y * 10);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX:
        return dc.dpi_x;
    case LOGPIXELSY:
        return dc.dpi_y;
    case SIZEPALETTE:
        return 0;
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
        return 0;
    default:
        return 0;
    }
}

BOOL GdiFlush() {
    display::paint_presented_now();
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    ObjectPtr d = find_dc(hdc);
    ObjectPtr o = find_object(h);
    if (!d || !o)
        return nullptr;
    DcState& st = d->dc->st;
    auto swap_in = [&](ObjectPtr& slot) -> HGDIOBJ {
        ObjectPtr old = std::move(slot);
        slot = o;
        return old ? old->handle : nullptr;
    };
    switch (o->kind) {
    case GdiKind::pen:
        return swap_in(st.pen);
    case GdiKind::brush:
        return swap_in(st.brush);
    case GdiKind::font:
        return swap_in(st.font);
    case GdiKind::palette:
        return swap_in(st.palette);
    case GdiKind::bitmap: {
        // Bitmaps go into memory DCs only, and into one DC at a time.
        if (!d->dc->memory)
            return nullptr;
        if (o->selected_in && o->selected_in != d.get())
            return nullptr;
        if (st.bitmap == o)
            return o->handle;
        ObjectPtr old = st.bitmap;
        bool old_still_used = false;
        for (const DcState& s : d->dc->saved)
            old_still_used = old_still_used || s.bitmap == old;
        if (old && old->selected_in == d.get() && !old_still_used)
            old->selected_in = nullptr;
        st.bitmap = o;
        if (!o->stock)
            o->selected_in = d.get();
        return old ? old->handle : nullptr;
    }
    case GdiKind::region: {
        const int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
        return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(r));
    }
    default:
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    return with_dc(hdc, static_cast<HGDIOBJ>(nullptr), [&](Dc& dc) -> HGDIOBJ {
        const ObjectPtr* slot = nullptr;
        switch (type) {
        case OBJ_PEN:
            slot = &dc.st.pen;
            break;
        case OBJ_BRUSH:
            slot = &dc.st.brush;
            break;
        case OBJ_FONT:
            slot = &dc.st.font;
            break;
        case OBJ_BITMAP:
            slot = &dc.st.bitmap;
            break;
        case OBJ_PAL:
            slot = &dc.st.palette;
            break;
        default:
            return nullptr;
        }
        return *slot ? (*slot)->handle : nullptr;
    });
}

// ---- Attributes ----

#define VQ_DC_ATTRIBUTE(Type, Set, Get, field, fail, check)                                                  \
    Type Set(HDC hdc, Type value) {                                                                          \
        return with_dc(hdc, static_cast<Type>(fail), [&](Dc& dc) {                                           \
            if (!(check))                                                                                    \
                return static_cast<Type>(fail);                                                              \
            Type old = static_cast<Type>(dc.st.field);                                                       \
            dc.st.field = value;                                                                             \
            return old;                                                                                      \
        });                                                                                                  \
    }                                                                                                        \
    Type Get(HDC hdc) {                                                                                      \
        return with_dc(hdc, static_cast<Type>(fail),                                                         \
                       [&](Dc& dc) { return static_cast<Type>(dc.st.field); });                              \
    }

VQ_DC_ATTRIBUTE(COLORREF, SetTextColor, GetTextColor, text_color, CLR_INVALID, true)
VQ_DC_ATTRIBUTE(COLORREF, SetBkColor, GetBkColor, bk_color, CLR_INVALID, true)
VQ_DC_ATTRIBUTE(int, SetBkMode, GetBkMode, bk_mode, 0, value == TRANSPARENT || value == OPAQUE)
VQ_DC_ATTRIBUTE(UINT, SetTextAlign, GetTextAlign, text_align, GDI_ERROR, true)
VQ_DC_ATTRIBUTE(int, SetROP2, GetROP2, rop2, 0, value >= R2_BLACK && value <= R2_WHITE)
VQ_DC_ATTRIBUTE(int, SetPolyFillMode, GetPolyFillMode, poly_fill, 0, value == ALTERNATE || value == WINDING)
VQ_DC_ATTRIBUTE(int, SetStretchBltMode, GetStretchBltMode, stretch_mode, 0, value >= 1 && value <= 4)

#undef VQ_DC_ATTRIBUTE

namespace win32 {

int set_smoothing_mode(HDC hdc, int mode) {
    return with_dc(hdc, -1, [&](Dc& dc) {
        if (mode < 0 || mode > smoothing_anti_alias_8x8)
            return -1;
        return std::exchange(dc.st.smoothing_mode, mode);
    });
}

int get_smoothing_mode(HDC hdc) {
    return with_dc(hdc, -1, [](Dc& dc) { return dc.st.smoothing_mode; });
}

} // namespace win32

COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
    return with_dc(hdc, static_cast<COLORREF>(CLR_INVALID),
                   [&](Dc& dc) { return std::exchange(dc.st.dc_brush_color, color & 0xFFFFFF); });
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
    return with_dc(hdc, static_cast<COLORREF>(CLR_INVALID),
                   [&](Dc& dc) { return std::exchange(dc.st.dc_pen_color, color & 0xFFFFFF); });
}

int SetTextCharacterExtra(HDC hdc, int extra) {
    return with_dc(hdc, static_cast<int>(0x80000000),
                   [&](Dc& dc) { return std::exchange(dc.st.char_extra, extra); });
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (lppt)
            *lppt = dc.st.brush_org;
        dc.st.brush_org = POINT{x, y};
        return TRUE;
    });
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (!lppt)
            return FALSE;
        *lppt = dc.st.brush_org;
        return TRUE;
    });
}

// ---- Mapping ----

int SetMapMode(HDC hdc, int mode) {
    return with_dc(hdc, 0, [&](Dc& dc) {
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
            return 0;
        DcState& st = dc.st;
        const int old = st.map_mode;
        st.map_mode = mode;
        int per_inch = 0;
        if (mode == MM_TEXT) {
            st.window_ext = SIZE{1, 1};
            st.viewport_ext = SIZE{1, 1};
        } else if (fixed_mode_units(mode, &per_inch)) {
            st.window_ext = SIZE{per_inch, per_inch};
            st.viewport_ext = SIZE{96, -96};
        } else if (mode == MM_ISOTROPIC) {
            // Entering from a fixed mode keeps its scale, which is already isotropic.
            if (old == MM_TEXT || old == MM_ANISOTROPIC)
                fix_isotropic(st);
        }
        return old;
    });
}

int GetMapMode(HDC hdc) {
    return with_dc(hdc, 0, [](Dc& dc) { return dc.st.map_mode; });
}

namespace {

template <class Fn> BOOL set_point(HDC hdc, POINT DcState::*field, LPPOINT old, Fn next) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (old)
            *old = dc.st.*field;
        dc.st.*field = next(dc.st.*field);
        return TRUE;
    });
}

BOOL get_point(HDC hdc, POINT DcState::*field, LPPOINT out) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (!out)
            return FALSE;
        *out = dc.st.*field;
        return TRUE;
    });
}

BOOL get_size(HDC hdc, SIZE DcState::*field, LPSIZE out) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (!out)
            return FALSE;
        *out = dc.st.*field;
        return TRUE;
    });
}

bool extents_settable(int mode) {
    return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
}

} // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return set_point(hdc, &DcState::window_org, lppt, [&](POINT) { return POINT{x, y}; });
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt) {
    return get_point(hdc, &DcState::window_org, lppt);
}
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return set_point(hdc, &DcState::window_org, lppt, [&](POINT p) { return POINT{p.x + x, p.y + y}; });
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return set_point(hdc, &DcState::viewport_org, lppt, [&](POINT) { return POINT{x, y}; });
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
    return get_point(hdc, &DcState::viewport_org, lppt);
}
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return set_point(hdc, &DcState::viewport_org, lppt, [&](POINT p) { return POINT{p.x + x, p.y + y}; });
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsz) {
    return get_size(hdc, &DcState::window_ext, lpsz);
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsz) {
    return get_size(hdc, &DcState::viewport_ext, lpsz);
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (lpsz)
            *lpsz = dc.st.window_ext;
        if (!extents_settable(dc.st.map_mode))
            return TRUE; // ignored in the other modes, as documented
        if (x == 0 || y == 0)
            return FALSE;
        dc.st.window_ext = SIZE{x, y};
        fix_isotropic(dc.st);
        return TRUE;
    });
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (lpsz)
            *lpsz = dc.st.viewport_ext;
        if (!extents_settable(dc.st.map_mode))
            return TRUE;
        if (x == 0 || y == 0)
            return FALSE;
        dc.st.viewport_ext = SIZE{x, y};
        fix_isotropic(dc.st);
        return TRUE;
    });
}

namespace {
// Scales one of the DC's extents (viewport or window) by two fractions, answering the old one.
BOOL scale_extent(HDC hdc, SIZE DcState::*extent, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        SIZE& e = dc.st.*extent;
        if (lpsz)
            *lpsz = e;
        if (!extents_settable(dc.st.map_mode))
            return TRUE;
        if (xd == 0 || yd == 0 || xn == 0 || yn == 0)
            return FALSE;
        e = SIZE{MulDiv(e.cx, xn, xd), MulDiv(e.cy, yn, yd)};
        fix_isotropic(dc.st);
        return TRUE;
    });
}
} // namespace

BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
    return scale_extent(hdc, &DcState::viewport_ext, xn, xd, yn, yd, lpsz);
}

BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
    return scale_extent(hdc, &DcState::window_ext, xn, xd, yn, yd, lpsz);
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (c < 0 || (c > 0 && !lppt))
            return FALSE;
        for (int i = 0; i < c; ++i) {
            const display::Point p = to_device(dc.st, lppt[i]);
            lppt[i] = POINT{p.x, p.y};
        }
        return TRUE;
    });
}

BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (c < 0 || (c > 0 && !lppt))
            return FALSE;
        for (int i = 0; i < c; ++i)
            lppt[i] = to_logical(dc.st, lppt[i]);
        return TRUE;
    });
}

// ---- Clipping ----

namespace {

// The clip region of the DC in device coordinates, as seen by region operations.
Region device_rect(const Dc& dc, int left, int top, int right, int bottom) {
    const display::Point a = to_device(dc.st, POINT{left, top});
    const display::Point b = to_device(dc.st, POINT{right, bottom});
    return Region(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

int region_kind(const Region& r) {
    if (r.empty())
        return NULLREGION;
    return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int clip_kind(const Dc& dc) {
    bool limited = false;
    const Region r = effective_clip(dc, &limited);
    if (!limited) {
        display::Surface* s = dc_target(dc);
        return s && !s->empty() ? SIMPLEREGION : NULLREGION;
    }
    return region_kind(r);
}

// The whole drawable area in device coordinates, used where an operation needs a starting clip.
Region whole_area(const Dc& dc) {
    if (dc.has_visible)
        return dc.visible;
    display::Surface* s = dc_target(dc);
    const LONG w = s ? s->width() : 0, h = s ? s->height() : 0;
    return Region(-dc.origin.x, -dc.origin.y, w - dc.origin.x, h - dc.origin.y);
}

} // namespace

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    ObjectPtr d = find_dc(hdc);
    if (!d)
        return ERROR;
    Dc& dc = *d->dc;
    if (!hrgn) {
        if (mode != RGN_COPY)
            return ERROR;
        dc.st.has_clip = false;
        dc.st.clip.clear();
        return clip_kind(dc);
    }
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    if (!r)
        return ERROR;
    // Regions given to a DC are in device units, relative to the device origin.
    const Region& given = r->region;
    const Region current = dc.st.has_clip ? dc.st.clip : whole_area(dc);
    Region next;
    switch (mode) {
    case RGN_COPY:
        next = given;
        break;
    case RGN_AND:
        next = current.intersected(given);
        break;
    case RGN_OR:
        next = current.united(given);
        break;
    case RGN_XOR:
        next = current.xored(given);
        break;
    case RGN_DIFF:
        next = current.subtracted(given);
        break;
    default:
        return ERROR;
    }
    dc.st.clip = std::move(next);
    dc.st.has_clip = true;
    return clip_kind(dc);
}

int SelectClipRgn(HDC hdc, HRGN hrgn) {
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return with_dc(hdc, static_cast<int>(ERROR), [&](Dc& dc) {
        const Region r = device_rect(dc, left, top, right, bottom);
        dc.st.clip = dc.st.has_clip ? dc.st.clip.intersected(r) : whole_area(dc).intersected(r);
        dc.st.has_clip = true;
        return clip_kind(dc);
    });
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return with_dc(hdc, static_cast<int>(ERROR), [&](Dc& dc) {
        const Region r = device_rect(dc, left, top, right, bottom);
        dc.st.clip = (dc.st.has_clip ? dc.st.clip : whole_area(dc)).subtracted(r);
        dc.st.has_clip = true;
        return clip_kind(dc);
    });
}

int OffsetClipRgn(HDC hdc, int x, int y) {
    return with_dc(hdc, static_cast<int>(ERROR), [&](Dc& dc) {
        if (dc.st.has_clip)
            dc.st.clip.offset(length_to_device_x(dc.st, x), length_to_device_y(dc.st, y));
        return clip_kind(dc);
    });
}

int GetClipBox(HDC hdc, LPRECT lprect) {
    return with_dc(hdc, static_cast<int>(ERROR), [&](Dc& dc) {
        if (!lprect)
            return static_cast<int>(ERROR);
        bool limited = false;
        Region r = effective_clip(dc, &limited);
        if (!limited)
            r = whole_area(dc);
        const RECT b = r.bounds();
        const POINT a = to_logical(dc.st, POINT{b.left, b.top});
        const POINT c = to_logical(dc.st, POINT{b.right, b.bottom});
        *lprect = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
        return r.empty() ? static_cast<int>(NULLREGION) : clip_kind(dc);
    });
}

int GetClipRgn(HDC hdc, HRGN hrgn) {
    ObjectPtr d = find_dc(hdc);
    ObjectPtr r = find_object(hrgn, GdiKind::region);
    if (!d || !r)
        return -1;
    if (!d->dc->st.has_clip)
        return 0;
    r->region = d->dc->st.clip;
    return 1;
}

BOOL RectVisible(HDC hdc, const RECT* lprect) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        if (!lprect)
            return FALSE;
        bool limited = false;
        Region r = effective_clip(dc, &limited);
        if (!limited)
            r = whole_area(dc);
        const Region q = device_rect(dc, lprect->left, lprect->top, lprect->right, lprect->bottom);
        return q.empty() ? FALSE : (r.intersects(q.bounds()) ? TRUE : FALSE);
    });
}

BOOL PtVisible(HDC hdc, int x, int y) {
    return with_dc(hdc, FALSE, [&](Dc& dc) {
        bool limited = false;
        Region r = effective_clip(dc, &limited);
        if (!limited)
            r = whole_area(dc);
        const display::Point p = to_device(dc.st, POINT{x, y});
        return r.contains(p.x, p.y) ? TRUE : FALSE;
    });
}
