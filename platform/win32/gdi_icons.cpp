#include "win32/gdi_internal.h"
#include "win32/win32_user.h"

#include "display/native_window.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

using namespace win32::detail;

namespace {

constexpr ULONG_PTR first_system_icon = 32512;
constexpr ULONG_PTR last_system_icon = 32517;
constexpr int resource_icon_type = 3;

std::atomic<win32::ResourceFinder> g_finder{nullptr};

struct SharedIcons {
    std::mutex m;
    std::map<std::pair<HINSTANCE, ULONG_PTR>, HICON> loaded;
};
SharedIcons& shared_icons() {
    static SharedIcons s;
    return s;
}

// Icons handed out by LoadIcon live as long as the process: DestroyIcon leaves them alone.
HICON make_shared(HICON icon) {
    if (ObjectPtr o = find_object(icon, GdiKind::icon))
        o->stock = true;
    return icon;
}

void fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void ellipse(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    HPEN p = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(p);
}

void triangle(HDC dc, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    HPEN p = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
    const POINT pts[3] = {{16, 1}, {31, 30}, {0, 30}};
    Polygon(dc, pts, 3);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(p);
}

// Draws the shape of icon `id` in `ink` colours (or all in one colour for the mask when mono is set).
void draw_system_icon(HDC dc, ULONG_PTR id, bool mono) {
    const auto pick = [mono](COLORREF c) { return mono ? RGB(0, 0, 0) : c; };
    switch (id) {
    case 32513: // a stop sign: white cross on red
        ellipse(dc, RECT{1, 1, 31, 31}, pick(RGB(200, 0, 0)));
        if (!mono)
            for (int i = 0; i < 14; ++i) {
                fill(dc, RECT{9 + i, 9 + i, 11 + i, 11 + i}, RGB(255, 255, 255));
                fill(dc, RECT{21 - i, 9 + i, 23 - i, 11 + i}, RGB(255, 255, 255));
            }
        break;
    case 32514: // question: a white question mark on blue
        ellipse(dc, RECT{1, 1, 31, 31}, pick(RGB(0, 80, 200)));
        if (!mono) {
            const COLORREF w = RGB(255, 255, 255);
            fill(dc, RECT{11, 7, 21, 10}, w);
            fill(dc, RECT{19, 9, 22, 15}, w);
            fill(dc, RECT{15, 14, 21, 17}, w);
            fill(dc, RECT{15, 16, 18, 20}, w);
            fill(dc, RECT{15, 22, 18, 25}, w);
        }
        break;
    case 32515: // warning: a black exclamation mark on a yellow triangle
        triangle(dc, pick(RGB(255, 200, 0)));
        if (!mono) {
            fill(dc, RECT{15, 10, 18, 22}, RGB(0, 0, 0));
            fill(dc, RECT{15, 24, 18, 27}, RGB(0, 0, 0));
        }
        break;
    case 32516: // information: a white "i" on blue
        ellipse(dc, RECT{1, 1, 31, 31}, pick(RGB(0, 80, 200)));
        if (!mono) {
            fill(dc, RECT{15, 7, 18, 10}, RGB(255, 255, 255));
            fill(dc, RECT{15, 12, 18, 25}, RGB(255, 255, 255));
        }
        break;
    case 32517: // four coloured panes
        fill(dc, RECT{2, 2, 15, 15}, pick(RGB(220, 60, 0)));
        fill(dc, RECT{17, 2, 30, 15}, pick(RGB(0, 160, 0)));
        fill(dc, RECT{2, 17, 15, 30}, pick(RGB(0, 100, 220)));
        fill(dc, RECT{17, 17, 30, 30}, pick(RGB(240, 190, 0)));
        break;
    default: // application: a plain window with a title bar
        fill(dc, RECT{1, 3, 31, 29}, pick(RGB(0, 0, 0)));
        if (!mono) {
            fill(dc, RECT{2, 4, 30, 10}, RGB(0, 60, 160));
            fill(dc, RECT{2, 10, 30, 28}, RGB(255, 255, 255));
        }
        break;
    }
}

HICON build_system_icon(ULONG_PTR id) {
    const int size = GetSystemMetrics(SM_CXICON);
    HBITMAP color = CreateBitmap(size, size, 1, 32, nullptr);
    HBITMAP mask = CreateBitmap(size, size, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HICON icon = nullptr;
    if (color && mask && dc) {
        HGDIOBJ old = SelectObject(dc, color);
        fill(dc, RECT{0, 0, size, size}, RGB(0, 0, 0)); // neutral where transparent
        draw_system_icon(dc, id, false);
        SelectObject(dc, mask);
        fill(dc, RECT{0, 0, size, size}, RGB(255, 255, 255));
        draw_system_icon(dc, id, true);
        SelectObject(dc, old);
        ICONINFO info{TRUE, 0, 0, mask, color};
        icon = CreateIconIndirect(&info);
    }
    if (dc)
        DeleteDC(dc);
    if (color)
        DeleteObject(color);
    if (mask)
        DeleteObject(mask);
    return icon;
}

constexpr int resource_cursor_type = 1;

struct ResourceCursor {
    std::shared_ptr<const std::string> png;
    int hot_x = 0, hot_y = 0;
};
struct SharedCursors {
    std::mutex m;
    std::map<std::pair<HINSTANCE, UINT>, HCURSOR> loaded;
    std::map<HCURSOR, ResourceCursor> looks;
};
SharedCursors& shared_cursors() {
    static SharedCursors s;
    return s;
}

} // namespace

namespace win32::detail {

HCURSOR load_resource_cursor(HINSTANCE instance, UINT id) {
    const win32::ResourceFinder finder = g_finder.load();
    if (instance == nullptr || finder == nullptr)
        return nullptr;
    SharedCursors& s = shared_cursors();
    std::lock_guard<std::mutex> lk(s.m);
    const auto key = std::make_pair(instance, id);
    if (auto it = s.loaded.find(key); it != s.loaded.end() && find_object(it->second, GdiKind::icon))
        return it->second;
    std::size_t size = 0;
    const unsigned char* data = finder(instance, resource_cursor_type, id, &size);
    // The hot spot (two 16-bit numbers) and then the picture.
    if (data == nullptr || size <= 4)
        return nullptr;
    HICON icon = icon_from_png(data + 4, size - 4);
    if (icon == nullptr)
        return nullptr;
    make_shared(icon);
    s.looks[icon] = ResourceCursor{std::make_shared<const std::string>(reinterpret_cast<const char*>(data + 4), size - 4),
                                   data[0] | (data[1] << 8), data[2] | (data[3] << 8)};
    s.loaded[key] = icon;
    return icon;
}

display::PointerLook pointer_look_of(HCURSOR cursor) {
    using display::PointerShape;
    static const std::map<ULONG_PTR, PointerShape> standard = {
        {32512, PointerShape::arrow},     {32513, PointerShape::ibeam},     {32514, PointerShape::wait},
        {32515, PointerShape::cross},     {32516, PointerShape::up_arrow},  {32642, PointerShape::size_nwse},
        {32643, PointerShape::size_nesw}, {32644, PointerShape::size_we},   {32645, PointerShape::size_ns},
        {32646, PointerShape::size_all},  {32648, PointerShape::forbidden}, {32649, PointerShape::hand},
        {32650, PointerShape::busy},      {32651, PointerShape::help}};
    display::PointerLook look;
    if (auto it = standard.find(reinterpret_cast<ULONG_PTR>(cursor)); it != standard.end()) {
        look.shape = it->second;
        return look;
    }
    SharedCursors& s = shared_cursors();
    std::lock_guard<std::mutex> lk(s.m);
    if (auto it = s.looks.find(cursor); it != s.looks.end() && find_object(cursor, GdiKind::icon)) {
        look.shape = PointerShape::picture;
        look.png = it->second.png;
        look.hot_x = it->second.hot_x;
        look.hot_y = it->second.hot_y;
    }
    return look;
}

} // namespace win32::detail

namespace win32 {
void set_resource_finder(ResourceFinder finder) {
    g_finder.store(finder);
}
} // namespace win32

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    constexpr DWORD not_found = 1814; // ERROR_RESOURCE_NAME_NOT_FOUND
    if (!name || !IS_INTRESOURCE(name)) {
        SetLastError(not_found); // icons are named by number only
        return nullptr;
    }
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    if (!instance && (id < first_system_icon || id > last_system_icon)) {
        SetLastError(not_found);
        return nullptr;
    }
    SharedIcons& s = shared_icons();
    std::lock_guard<std::mutex> lk(s.m);
    const auto key = std::make_pair(instance, id);
    if (auto it = s.loaded.find(key); it != s.loaded.end() && find_object(it->second, GdiKind::icon))
        return it->second;
    HICON icon = nullptr;
    if (!instance) {
        icon = build_system_icon(id);
    } else if (win32::ResourceFinder finder = g_finder.load()) {
        std::size_t size = 0;
        const unsigned char* data = finder(instance, resource_icon_type, static_cast<UINT>(id), &size);
        if (data && size > 0)
            icon = win32::detail::icon_from_png(data, size);
    }
    if (!icon) {
        SetLastError(not_found);
        return nullptr;
    }
    s.loaded[key] = make_shared(icon);
    return icon;
}
