#include "display/surface.h"
#include "win32/gdi_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace win32::detail {

namespace {

struct Slot {
    ObjectPtr obj;
    std::uint32_t generation = 1;
};

struct Table {
    std::mutex mutex;
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;
};

Table& table() {
    static Table* t = new Table; // never destroyed: handles may be released during static destruction
    return *t;
}

// A handle packs slot, generation and kind; every real handle is above 2^32, so small integers
// (system colour brushes, casts of counts) are never mistaken for one.
std::uintptr_t encode(std::uint32_t index, std::uint32_t generation, GdiKind kind) {
    return (static_cast<std::uintptr_t>(generation) << 32) | (static_cast<std::uintptr_t>(index + 1) << 8) |
           static_cast<std::uintptr_t>(kind);
}

bool decode(const void* handle, std::uint32_t* index, std::uint32_t* generation) {
    const auto v = reinterpret_cast<std::uintptr_t>(handle);
    if ((v >> 32) == 0)
        return false;
    const auto idx = static_cast<std::uint32_t>((v >> 8) & 0xFFFFFF);
    if (idx == 0)
        return false;
    *index = idx - 1;
    *generation = static_cast<std::uint32_t>(v >> 32);
    return true;
}

} // namespace

void* add_object(ObjectPtr obj) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        if (t.slots.size() >= 0xFFFFFF)
            return nullptr; // table full: creation fails like an out-of-resources GDI
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[index];
    void* h = reinterpret_cast<void*>(encode(index, s.generation, obj->kind));
    obj->handle = h;
    s.obj = std::move(obj);
    return h;
}

ObjectPtr find_object(const void* handle) {
    std::uint32_t index, generation;
    if (!decode(handle, &index, &generation))
        return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (index >= t.slots.size())
        return nullptr;
    const Slot& s = t.slots[index];
    if (!s.obj || s.generation != generation || s.obj->handle != handle)
        return nullptr;
    return s.obj;
}

ObjectPtr find_object(const void* handle, GdiKind kind) {
    ObjectPtr o = find_object(handle);
    return o && o->kind == kind ? o : nullptr;
}

bool remove_object(const void* handle) {
    std::uint32_t index, generation;
    if (!decode(handle, &index, &generation))
        return false;
    ObjectPtr doomed; // released outside the lock
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (index >= t.slots.size())
        return false;
    Slot& s = t.slots[index];
    if (!s.obj || s.generation != generation || s.obj->handle != handle)
        return false;
    doomed = std::move(s.obj);
    s.generation = s.generation == 0xFFFFFFFFu ? 1 : s.generation + 1;
    t.free.push_back(index);
    return true;
}

void* handle_of(const GdiObject* obj) {
    return obj ? obj->handle : nullptr;
}

void for_each_object(const std::function<void(GdiObject&)>& fn) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (Slot& s : t.slots)
        if (s.obj)
            fn(*s.obj);
}

ObjectPtr make_region(Region r) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiKind::region;
    o->region = std::move(r);
    return o;
}

namespace {

ObjectPtr make_stock(GdiKind kind) {
    auto o = std::make_shared<GdiObject>();
    o->kind = kind;
    o->stock = true;
    return o;
}

ObjectPtr stock_font(const char* face, LONG height, LONG weight) {
    ObjectPtr o = make_stock(GdiKind::font);
    o->font.lfHeight = height;
    o->font.lfWeight = weight;
    std::strncpy(o->font.lfFaceName, face, LF_FACESIZE - 1);
    return o;
}

struct Stock {
    ObjectPtr objects[20];
    ObjectPtr sys_brushes[31];
    ObjectPtr default_bitmap;
};

Stock& stock() {
    static Stock* s = [] {
        auto* st = new Stock;
        const COLORREF brush_colors[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        for (int i = 0; i <= BLACK_BRUSH; ++i) {
            ObjectPtr b = make_stock(GdiKind::brush);
            b->color = brush_colors[i];
            st->objects[i] = b;
        }
        ObjectPtr null_brush = make_stock(GdiKind::brush);
        null_brush->brush_style = BS_NULL;
        st->objects[NULL_BRUSH] = null_brush;
        const COLORREF pen_colors[2] = {0xFFFFFF, 0x000000};
        for (int i = 0; i < 2; ++i) {
            ObjectPtr p = make_stock(GdiKind::pen);
            p->color = pen_colors[i];
            st->objects[WHITE_PEN + i] = p;
        }
        ObjectPtr null_pen = make_stock(GdiKind::pen);
        null_pen->pen_style = PS_NULL;
        st->objects[NULL_PEN] = null_pen;
        st->objects[OEM_FIXED_FONT] = stock_font("Courier New", -13, FW_NORMAL);
        st->objects[ANSI_FIXED_FONT] = stock_font("Courier New", -13, FW_NORMAL);
        st->objects[ANSI_VAR_FONT] = stock_font("MS Sans Serif", -13, FW_NORMAL);
        st->objects[SYSTEM_FONT] = stock_font("System", 16, FW_BOLD);
        st->objects[DEVICE_DEFAULT_FONT] = stock_font("System", 16, FW_BOLD);
        st->objects[DEFAULT_PALETTE] = make_stock(GdiKind::palette);
        st->objects[SYSTEM_FIXED_FONT] = stock_font("Courier New", -13, FW_NORMAL);
        st->objects[DEFAULT_GUI_FONT] = stock_font("MS Shell Dlg", -11, FW_NORMAL);
        ObjectPtr dc_brush = make_stock(GdiKind::brush);
        dc_brush->dc_brush = true;
        st->objects[DC_BRUSH] = dc_brush;
        ObjectPtr dc_pen = make_stock(GdiKind::pen);
        dc_pen->dc_brush = true;
        st->objects[DC_PEN] = dc_pen;
        for (auto& o : st->objects)
            if (o)
                add_object(o);
        st->default_bitmap = make_stock(GdiKind::bitmap);
        st->default_bitmap->surface = std::make_shared<display::Surface>(1, 1);
        st->default_bitmap->bits_pixel = 1;
        add_object(st->default_bitmap);
        return st;
    }();
    return *s;
}

// Windows' default scheme; index 25 is unused.
constexpr COLORREF kSysColors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240),
};

} // namespace

ObjectPtr stock_object(int index) {
    if (index == -1)
        return stock().default_bitmap;
    if (index < 0 || index >= 20)
        return nullptr;
    return stock().objects[index];
}

} // namespace win32::detail

using namespace win32::detail;

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0)
        return -1;
    const long long product = static_cast<long long>(nNumber) * nNumerator;
    long long q = product / nDenominator;
    const long long r = product % nDenominator;
    const long long abs_r = r < 0 ? -r : r;
    const long long abs_d = nDenominator < 0 ? -static_cast<long long>(nDenominator) : nDenominator;
    if (2 * abs_r >= abs_d)
        q += ((product < 0) != (nDenominator < 0)) ? -1 : 1;
    if (q > 0x7FFFFFFFLL || q < -0x80000000LL)
        return -1;
    return static_cast<int>(q);
}

DWORD GetSysColor(int nIndex) {
    if (nIndex < 0 || nIndex > COLOR_MENUBAR)
        return 0;
    return kSysColors[nIndex];
}

HBRUSH GetSysColorBrush(int nIndex) {
    if (nIndex < 0 || nIndex > COLOR_MENUBAR)
        return nullptr;
    static std::mutex m;
    std::lock_guard lock(m);
    ObjectPtr& b = stock().sys_brushes[nIndex];
    if (!b) {
        b = std::make_shared<GdiObject>();
        b->kind = GdiKind::brush;
        b->stock = true;
        b->color = kSysColors[nIndex];
        add_object(b);
    }
    return static_cast<HBRUSH>(b->handle);
}

HGDIOBJ GetStockObject(int i) {
    ObjectPtr o = stock_object(i);
    return o ? o->handle : nullptr;
}

namespace {

void* new_object(GdiObject&& proto) {
    return add_object(std::make_shared<GdiObject>(std::move(proto)));
}

} // namespace

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    const int style = iStyle & PS_STYLE_MASK;
    if (style > PS_INSIDEFRAME)
        return nullptr;
    GdiObject o;
    o.kind = GdiKind::pen;
    o.pen_style = style;
    o.pen_width = std::max(cWidth, 0);
    o.color = color & 0xFFFFFF;
    return static_cast<HPEN>(new_object(std::move(o)));
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
    if (!plpen)
        return nullptr;
    return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD, const DWORD*) {
    if (!plbrush)
        return nullptr;
    const int width = (iPenStyle & PS_GEOMETRIC) ? static_cast<int>(std::min<DWORD>(cWidth, 0x7FFF)) : 1;
    return CreatePen(static_cast<int>(iPenStyle & PS_STYLE_MASK), width, plbrush->lbColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject o;
    o.kind = GdiKind::brush;
    o.color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(new_object(std::move(o)));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS)
        return nullptr;
    GdiObject o;
    o.kind = GdiKind::brush;
    o.brush_style = BS_HATCHED;
    o.hatch = iHatch;
    o.color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(new_object(std::move(o)));
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
    ObjectPtr bm = find_object(hbm, GdiKind::bitmap);
    if (!bm || !bm->surface || bm->surface->empty())
        return nullptr;
    GdiObject o;
    o.kind = GdiKind::brush;
    o.brush_style = BS_PATTERN;
    // The brush keeps its own copy: the bitmap may be changed or deleted afterwards.
    o.pattern = std::make_shared<display::Surface>(*bm->surface);
    return static_cast<HBRUSH>(new_object(std::move(o)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (!plbrush)
        return nullptr;
    switch (plbrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL:
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    default:
        return nullptr;
    }
}

HFONT CreateFontIndirect(const LOGFONTA* lplf) {
    if (!lplf)
        return nullptr;
    GdiObject o;
    o.kind = GdiKind::font;
    o.font = *lplf;
    // The face may come unterminated from a file: never read past the field.
    o.font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(new_object(std::move(o)));
}

HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                 DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                 DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = static_cast<BYTE>(bItalic != 0);
    lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    if (pszFaceName)
        std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    if (nWidth <= 0 || nHeight <= 0 || nPlanes != 1 || static_cast<long long>(nWidth) * nHeight > (1LL << 28))
        return nullptr;
    if (nBitCount != 1 && nBitCount != 24 && nBitCount != 32)
        return nullptr;
    GdiObject o;
    o.kind = GdiKind::bitmap;
    o.bits_pixel = static_cast<int>(nBitCount);
    o.surface = std::make_shared<display::Surface>(nWidth, nHeight);
    if (nBitCount == 1)
        o.surface->fill(0);
    if (lpBits) {
        const auto* bytes = static_cast<const BYTE*>(lpBits);
        // Rows are padded to 16 bits, as device-dependent bitmaps are.
        const int row_bytes = ((nWidth * static_cast<int>(nBitCount) + 15) / 16) * 2;
        for (int y = 0; y < nHeight; ++y) {
            const BYTE* row = bytes + static_cast<std::ptrdiff_t>(y) * row_bytes;
            for (int x = 0; x < nWidth; ++x) {
                std::uint32_t rgb;
                if (nBitCount == 1)
                    rgb = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0xFFFFFF : 0;
                else {
                    const BYTE* px = row + x * (static_cast<int>(nBitCount) / 8);
                    rgb = (static_cast<std::uint32_t>(px[2]) << 16) |
                          (static_cast<std::uint32_t>(px[1]) << 8) | px[0];
                }
                o.surface->set_pixel(x, y, rgb);
            }
        }
    }
    return static_cast<HBITMAP>(new_object(std::move(o)));
}

BOOL DeleteObject(HGDIOBJ h) {
    ObjectPtr o = find_object(h);
    if (!o || o->kind == GdiKind::dc)
        return FALSE;
    if (o->stock)
        return TRUE;
    // A DC still holding the object keeps drawing with it; only the handle dies here.
    return remove_object(h) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ h) {
    ObjectPtr o = find_object(h);
    if (!o)
        return 0;
    switch (o->kind) {
    case GdiKind::pen:
        return OBJ_PEN;
    case GdiKind::brush:
        return OBJ_BRUSH;
    case GdiKind::font:
        return OBJ_FONT;
    case GdiKind::bitmap:
        return OBJ_BITMAP;
    case GdiKind::region:
        return OBJ_REGION;
    case GdiKind::palette:
        return OBJ_PAL;
    case GdiKind::dc:
        return o->dc && o->dc->memory ? OBJ_MEMDC : OBJ_DC;
    case GdiKind::icon:
        return 0;
    }
    return 0;
}

int GetObject(HGDIOBJ h, int c, LPVOID pv) {
    ObjectPtr o = find_object(h);
    if (!o || c < 0)
        return 0;
    auto give = [&](const auto& value) {
        const int size = static_cast<int>(sizeof(value));
        if (!pv)
            return size;
        const int n = std::min(c, size);
        std::memcpy(pv, &value, static_cast<size_t>(n));
        return n;
    };
    switch (o->kind) {
    case GdiKind::pen: {
        LOGPEN lp{static_cast<UINT>(o->pen_style), POINT{o->pen_width, 0}, o->color};
        return give(lp);
    }
    case GdiKind::brush: {
        LOGBRUSH lb{static_cast<UINT>(o->brush_style), o->color, static_cast<ULONG_PTR>(o->hatch)};
        return give(lb);
    }
    case GdiKind::font:
        return give(o->font);
    case GdiKind::bitmap: {
        const int w = o->surface ? o->surface->width() : 0;
        BITMAP bm{0,
                  w,
                  o->surface ? o->surface->height() : 0,
                  ((w * o->bits_pixel + 15) / 16) * 2,
                  1,
                  static_cast<WORD>(o->bits_pixel),
                  nullptr};
        return give(bm);
    }
    default:
        return 0;
    }
}

BOOL UnrealizeObject(HGDIOBJ h) {
    return find_object(h) ? TRUE : FALSE;
}
