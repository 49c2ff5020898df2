#include "win32/ctl_imagelist.h"
#include "win32/ctl_common.h"
#include "win32/imagelist_drag.h"

#include <map>
#include <mutex>
#include <vector>

namespace win32::detail {
namespace {

struct Image {
    std::vector<COLORREF> pixels;
    std::vector<bool> transparent;
};

struct ImageList {
    int cx = 16, cy = 16;
    UINT flags = 0;
    COLORREF bk = CLR_NONE;
    std::vector<Image> images;
};

std::mutex g_il_m;
std::map<HIMAGELIST, ImageList> g_lists;
ULONG_PTR g_next_list = 0x30000;

ImageList* find_locked(HIMAGELIST h) {
    auto it = g_lists.find(h);
    return it == g_lists.end() ? nullptr : &it->second;
}

// Reads the pixels of a bitmap (and optionally whether each is transparent).
bool read_bitmap(HBITMAP bm, int& w, int& h, std::vector<COLORREF>& px) {
    BITMAP info{};
    if (!bm || !GetObject(bm, sizeof info, &info))
        return false;
    w = info.bmWidth;
    h = info.bmHeight;
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > 16 * 1024 * 1024)
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    px.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return true;
}

int add_images(HIMAGELIST list, HBITMAP image, const std::vector<COLORREF>* mask_px, int mask_w,
               COLORREF mask_color, bool use_color) {
    int w = 0, h = 0;
    std::vector<COLORREF> px;
    if (!read_bitmap(image, w, h, px))
        return -1;
    std::lock_guard<std::mutex> lk(g_il_m);
    ImageList* l = find_locked(list);
    if (!l || l->cx <= 0)
        return -1;
    const int first = static_cast<int>(l->images.size());
    const int count = std::max(1, w / l->cx);
    for (int k = 0; k < count; ++k) {
        Image img;
        img.pixels.resize(static_cast<std::size_t>(l->cx) * static_cast<std::size_t>(l->cy), 0);
        img.transparent.resize(img.pixels.size(), false);
        for (int y = 0; y < l->cy && y < h; ++y)
            for (int x = 0; x < l->cx && k * l->cx + x < w; ++x) {
                const std::size_t src = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(k * l->cx + x);
                const std::size_t dst = static_cast<std::size_t>(y) * static_cast<std::size_t>(l->cx) +
                                        static_cast<std::size_t>(x);
                img.pixels[dst] = px[src];
                if (use_color && (l->flags & ILC_MASK))
                    img.transparent[dst] = px[src] == mask_color;
                else if (mask_px && static_cast<std::size_t>(y) * static_cast<std::size_t>(mask_w) +
                                            static_cast<std::size_t>(k * l->cx + x) <
                                        mask_px->size())
                    img.transparent[dst] =
                        (*mask_px)[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask_w) +
                                   static_cast<std::size_t>(k * l->cx + x)] == RGB(255, 255, 255);
            }
        l->images.push_back(std::move(img));
    }
    return first;
}

} // namespace

bool draw_image(HIMAGELIST list, int index, HDC hdc, int x, int y, bool disabled) {
    Image img;
    int cx, cy;
    COLORREF bk;
    {
        std::lock_guard<std::mutex> lk(g_il_m);
        ImageList* l = find_locked(list);
        if (!l || index < 0 || index >= static_cast<int>(l->images.size()))
            return false;
        img = l->images[static_cast<std::size_t>(index)];
        cx = l->cx;
        cy = l->cy;
        bk = l->bk;
    }
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            const std::size_t k =
                static_cast<std::size_t>(j) * static_cast<std::size_t>(cx) + static_cast<std::size_t>(i);
            if (img.transparent[k]) {
                if (bk != CLR_NONE)
                    SetPixelV(hdc, x + i, y + j, bk);
                continue;
            }
            if (disabled) {
                const COLORREF c = img.pixels[k];
                const int lum = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
                if (lum < 192) {
                    SetPixelV(hdc, x + i + 1, y + j + 1, light);
                    SetPixelV(hdc, x + i, y + j, shadow);
                }
                continue;
            }
            SetPixelV(hdc, x + i, y + j, img.pixels[k]);
        }
    return true;
}

} // namespace win32::detail

using namespace win32::detail;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024)
        return nullptr;
    std::lock_guard<std::mutex> lk(g_il_m);
    auto h = reinterpret_cast<HIMAGELIST>(g_next_list += 4);
    ImageList& l = g_lists[h];
    l.cx = cx;
    l.cy = cy;
    l.flags = flags;
    return h;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    std::lock_guard<std::mutex> lk(g_il_m);
    return g_lists.erase(list) ? TRUE : FALSE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    std::vector<COLORREF> mpx;
    int mw = 0, mh = 0;
    const bool has_mask = mask && read_bitmap(mask, mw, mh, mpx);
    return add_images(list, image, has_mask ? &mpx : nullptr, mw, 0, false);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
    return add_images(list, image, nullptr, 0, mask, true);
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    if (!icon)
        return -1;
    int cx = 0, cy = 0;
    if (!ImageList_GetIconSize(list, &cx, &cy))
        return -1;
    // Drawn onto a magenta field, which then stands for transparency.
    const COLORREF key = RGB(255, 0, 255);
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(cx, cy, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(screen, bm);
    HBRUSH b = CreateSolidBrush(key);
    RECT r{0, 0, cx, cy};
    FillRect(screen, &r, b);
    DeleteObject(b);
    DrawIconEx(screen, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
    SelectObject(screen, old);
    DeleteDC(screen);
    int at;
    {
        std::lock_guard<std::mutex> lk(g_il_m);
        ImageList* l = find_locked(list);
        if (!l) {
            DeleteObject(bm);
            return -1;
        }
        l->flags |= ILC_MASK;
    }
    at = add_images(list, bm, nullptr, 0, key, true);
    DeleteObject(bm);
    if (at < 0 || index < 0)
        return at;
    std::lock_guard<std::mutex> lk(g_il_m);
    ImageList* l = find_locked(list);
    if (!l || index >= at)
        return at;
    l->images[static_cast<std::size_t>(index)] = l->images.back();
    l->images.pop_back();
    return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    std::lock_guard<std::mutex> lk(g_il_m);
    ImageList* l = find_locked(list);
    if (!l)
        return FALSE;
    if (index == -1) {
        l->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(l->images.size()))
        return FALSE;
    l->images.erase(l->images.begin() + index);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    std::lock_guard<std::mutex> lk(g_il_m);
    ImageList* l = find_locked(list);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    std::lock_guard<std::mutex> lk(g_il_m);
    ImageList* l = find_locked(list);
    if (!l || !cx || !cy)
        return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT) {
    return draw_image(list, index, hdc, x, y, false) ? TRUE : FALSE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
    std::lock_guard<std::mutex> lk(g_il_m);
    ImageList* l = find_locked(list);
    if (!l)
        return CLR_NONE;
    const COLORREF old = l->bk;
    l->bk = color;
    return old;
}

// ---- Dragging a picture -----------------------------------------------------------------------------

namespace win32::detail {
namespace {

struct Drag_state {
    bool begun = false;
    Image image;
    int cx = 0, cy = 0;
    POINT hotspot{0, 0};
    Image cursor;
    int cursor_cx = 0, cursor_cy = 0;
    POINT cursor_hotspot{0, 0};
    bool has_cursor = false;
    HWND lock = nullptr;
    POINT at{0, 0}; // the hot spot, in the locked window's coordinates
    HWND window = nullptr;
};

Drag_state& drag() {
    thread_local Drag_state state;
    return state;
}

bool copy_image(HIMAGELIST list, int index, Image& out, int& cx, int& cy) {
    std::lock_guard<std::mutex> lk(g_il_m);
    ImageList* l = find_locked(list);
    if (!l || index < 0 || index >= static_cast<int>(l->images.size()))
        return false;
    out = l->images[static_cast<std::size_t>(index)];
    cx = l->cx;
    cy = l->cy;
    return true;
}

void paint_picture(HDC dc, const Image& img, int cx, int cy, int ox, int oy) {
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            const std::size_t k =
                static_cast<std::size_t>(j) * static_cast<std::size_t>(cx) + static_cast<std::size_t>(i);
            if (!img.transparent[k])
                SetPixelV(dc, ox + i, oy + j, img.pixels[k]);
        }
}

LRESULT CALLBACK drag_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCHITTEST)
        return HTTRANSPARENT; // the pointer's messages go to the window below
    if (msg != WM_PAINT)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const Drag_state& d = drag();
    RECT r{};
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    paint_picture(dc, d.image, d.cx, d.cy, 0, 0);
    if (d.has_cursor)
        paint_picture(dc, d.cursor, d.cursor_cx, d.cursor_cy, d.hotspot.x - d.cursor_hotspot.x,
                      d.hotspot.y - d.cursor_hotspot.y);
    EndPaint(hwnd, &ps);
    return 0;
}

void place_drag_window() {
    Drag_state& d = drag();
    if (!d.window || !d.lock)
        return;
    RECT w{};
    GetWindowRect(d.lock, &w);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the place above all others is named by number
    SetWindowPos(d.window, HWND_TOPMOST, w.left + d.at.x - d.hotspot.x, w.top + d.at.y - d.hotspot.y, d.cx,
                 d.cy, SWP_NOACTIVATE);
}

} // namespace
} // namespace win32::detail

BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot) {
    Drag_state& d = drag();
    if (d.begun)
        return FALSE;
    Image img;
    int cx = 0, cy = 0;
    if (!copy_image(himlTrack, iTrack, img, cx, cy))
        return FALSE;
    d.begun = true;
    d.image = std::move(img);
    d.cx = cx;
    d.cy = cy;
    d.hotspot = POINT{dxHotspot, dyHotspot};
    return TRUE;
}

BOOL ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot) {
    Drag_state& d = drag();
    Image img;
    int cx = 0, cy = 0;
    if (!copy_image(himlDrag, iDrag, img, cx, cy))
        return FALSE;
    d.cursor = std::move(img);
    d.cursor_cx = cx;
    d.cursor_cy = cy;
    d.cursor_hotspot = POINT{dxHotspot, dyHotspot};
    d.has_cursor = true;
    if (d.window)
        InvalidateRect(d.window, nullptr, FALSE);
    return TRUE;
}

BOOL ImageList_DragEnter(HWND hwndLock, int x, int y) {
    Drag_state& d = drag();
    if (!d.begun || !IsWindow(hwndLock))
        return FALSE;
    d.lock = hwndLock;
    d.at = POINT{x, y};
    if (!d.window) {
        WNDCLASSA existing{};
        if (!GetClassInfoA(nullptr, "VQImageListDrag", &existing)) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = drag_window_proc;
            wc.lpszClassName = "VQImageListDrag";
            RegisterClassA(&wc);
        }
        d.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "VQImageListDrag", "",
                                   WS_POPUP, 0, 0, d.cx, d.cy, nullptr, nullptr, nullptr, nullptr);
    }
    place_drag_window();
    ShowWindow(d.window, SW_SHOWNOACTIVATE);
    return d.window != nullptr;
}

BOOL ImageList_DragMove(int x, int y) {
    Drag_state& d = drag();
    if (!d.begun)
        return FALSE;
    d.at = POINT{x, y};
    place_drag_window();
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL fShow) {
    Drag_state& d = drag();
    if (!d.begun || !d.window)
        return FALSE;
    ShowWindow(d.window, fShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    return TRUE;
}

BOOL ImageList_DragLeave(HWND hwndLock) {
    Drag_state& d = drag();
    if (!d.begun || (hwndLock && hwndLock != d.lock))
        return FALSE;
    if (d.window)
        ShowWindow(d.window, SW_HIDE);
    d.lock = nullptr;
    return TRUE;
}

void ImageList_EndDrag() {
    Drag_state& d = drag();
    if (d.window)
        DestroyWindow(d.window);
    d = Drag_state{};
}

namespace win32 {
HWND image_list_drag_window() {
    return detail::drag().window;
}
} // namespace win32
