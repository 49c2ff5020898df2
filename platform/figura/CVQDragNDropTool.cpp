#include "figura/CVQDragNDropTool.h"

#include "figura/Drag_loop.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

Drag_window_table<Item_drop_site>& sites() {
    static Drag_window_table<Item_drop_site> table;
    return table;
}

constexpr const char* image_class = "VQDragImageWnd";

LRESULT CALLBACK image_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(hwnd, &ps);
        auto bitmap = reinterpret_cast<HBITMAP>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        RECT client{};
        ::GetClientRect(hwnd, &client);
        {
            const win32::Memory_dc mem(dc);
            const win32::Selection selected(mem.get(), bitmap);
            ::BitBlt(dc, 0, 0, client.right, client.bottom, mem.get(), 0, 0, SRCCOPY);
        }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void register_image_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = image_proc;
        wc.lpszClassName = image_class;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        ::RegisterClassA(&wc);
    });
}

POINT cursor_position() {
    POINT p{};
    ::GetCursorPos(&p);
    return p;
}

// Where a mouse message happened on the screen: queued input is taken where it was, not where the
// cursor is by the time it is read.
POINT message_point(const MSG& msg) {
    if (msg.hwnd == nullptr)
        return cursor_position();
    POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ::ClientToScreen(msg.hwnd, &p);
    return p;
}

} // namespace

// ---- CDragItemSet

void CDragItemSet::Add(qItem* item) {
    if (item != nullptr && !Contains(item))
        m_items.emplace_back(item);
}

qItem* CDragItemSet::GetAt(int i) const {
    return i >= 0 && i < GetCount() ? m_items[static_cast<std::size_t>(i)].get() : nullptr;
}

bool CDragItemSet::Contains(const qItem* item) const {
    return std::any_of(m_items.begin(), m_items.end(), [item](const qItemPtr& p) { return p.get() == item; });
}

// ---- Item_drop_site

void Item_drop_site::Register(HWND hwnd, Item_drop_site* site) {
    sites().add(hwnd, site);
}

void Item_drop_site::Unregister(HWND hwnd) {
    sites().remove(hwnd);
}

Item_drop_site* Item_drop_site::FromWindow(HWND hwnd) {
    return sites().find(hwnd);
}

// ---- CVQDragNDropTool

CVQDragNDropTool::CVQDragNDropTool(CDocument* document) : m_pDocument(document) {}

CVQDragNDropTool::~CVQDragNDropTool() {
    HideImage();
}

bool CVQDragNDropTool::detect_vertical_drag(HWND window, POINT start) {
    if (window == nullptr || !::IsWindow(window))
        return false;
    ::SetCapture(window);
    // A move past the radius stops the loop with the mouse still captured: a drag starts.
    const Drag_loop_end end = run_drag_message_loop(window, [&](const MSG& msg) {
        POINT p = message_point(msg);
        ::ScreenToClient(window, &p);
        return std::abs(p.x - start.x) <= m_nRadius && std::abs(p.y - start.y) <= m_nRadius;
    });
    // The release stays queued for the window: the press was a click after all.
    if (end.dropped)
        ::PostMessageA(end.release.hwnd, end.release.message, end.release.wParam, end.release.lParam);
    m_hCapture = end.stopped ? window : nullptr;
    return end.stopped;
}

void CVQDragNDropTool::PrepareDragImage(SIZE size, POINT hotSpot, const std::function<void(HDC)>& paint) {
    m_hBitmap.reset();
    m_imageSize = SIZE{std::max<LONG>(0, size.cx), std::max<LONG>(0, size.cy)};
    m_hotSpot = hotSpot;
    if (m_imageSize.cx == 0 || m_imageSize.cy == 0)
        return;
    const win32::Window_dc screen(nullptr);
    const win32::Memory_dc mem(screen.get());
    m_hBitmap.reset(::CreateCompatibleBitmap(screen.get(), m_imageSize.cx, m_imageSize.cy));
    const win32::Selection selected(mem.get(), m_hBitmap.get());
    const RECT all{0, 0, m_imageSize.cx, m_imageSize.cy};
    ::FillRect(mem.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    if (paint)
        paint(mem.get());
}

void CVQDragNDropTool::ShowImage(POINT screen) {
    if (!m_hBitmap)
        return;
    const int x = screen.x - m_hotSpot.x;
    const int y = screen.y - m_hotSpot.y;
    if (m_hImage == nullptr) {
        register_image_class();
        m_hImage =
            ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, image_class, "", WS_POPUP,
                              x, y, m_imageSize.cx, m_imageSize.cy, nullptr, nullptr, nullptr, nullptr);
        if (m_hImage == nullptr)
            return;
        ::SetWindowLongPtrA(m_hImage, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_hBitmap.get()));
        ::ShowWindow(m_hImage, SW_SHOWNOACTIVATE);
        ::UpdateWindow(m_hImage);
        return;
    }
    ::SetWindowPos(m_hImage, nullptr, x, y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CVQDragNDropTool::HideImage() {
    if (m_hImage != nullptr)
        ::DestroyWindow(m_hImage);
    m_hImage = nullptr;
}

Item_drop_site* CVQDragNDropTool::FindDropSite(POINT screen, HWND* window) {
    HWND under = ::WindowFromPoint(screen);
    if (under != nullptr && under == m_hImage) {
        // The picture sits under the cursor; what counts is the window below it.
        ::ShowWindow(m_hImage, SW_HIDE);
        under = ::WindowFromPoint(screen);
        ::ShowWindow(m_hImage, SW_SHOWNOACTIVATE);
    }
    // A site may be a parent of the deepest window (a grid's cell editor, say).
    Item_drop_site* site = nullptr;
    for (HWND h = under; h != nullptr && site == nullptr; h = ::GetParent(h)) {
        site = Item_drop_site::FromWindow(h);
        if (site != nullptr)
            under = h;
    }
    if (window != nullptr)
        *window = site != nullptr ? under : nullptr;
    return site;
}

bool CVQDragNDropTool::CanDropAt(const CDragItemSet& items, POINT screen) {
    HWND window = nullptr;
    Item_drop_site* site = FindDropSite(screen, &window);
    if (site == nullptr)
        return false;
    POINT client = screen;
    ::ScreenToClient(window, &client);
    return site->CanDrop(items, client);
}

bool CVQDragNDropTool::StartDragging(const CDragItemSet& items, POINT start, int mode) {
    (void)mode;
    m_outcome = Outcome::none;
    if (items.IsEmpty())
        return false;
    HWND capture = m_hCapture != nullptr ? m_hCapture : ::GetCapture();
    if (capture != nullptr && ::GetCapture() != capture)
        ::SetCapture(capture);
    ShowImage(start);
    HCURSOR yes = ::LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR no = ::LoadCursorA(nullptr, IDC_NO);
    const Drag_loop_end end = run_drag_message_loop(capture, [&](const MSG& msg) {
        const POINT at = message_point(msg);
        ShowImage(at);
        ::SetCursor(CanDropAt(items, at) ? yes : no);
        HWND window = nullptr;
        if (Item_drop_site* site = FindDropSite(at, &window)) {
            POINT client = at;
            ::ScreenToClient(window, &client);
            if (const int status = site->GetAutoScrollStatus(client))
                site->DoAutoScroll(status);
        }
        return true;
    });
    const bool dropped = end.dropped;
    const POINT released = dropped ? message_point(end.release) : start;
    m_hCapture = nullptr;
    const POINT at = released;
    m_outcome = Outcome::cancelled;
    if (dropped) {
        HWND window = nullptr;
        Item_drop_site* site = FindDropSite(at, &window);
        HideImage();
        POINT client = at;
        if (window != nullptr)
            ::ScreenToClient(window, &client);
        m_outcome = site != nullptr && site->CanDrop(items, client) && site->OnDrop(items, client)
                        ? Outcome::dropped
                        : Outcome::refused;
    }
    HideImage();
    return true;
}
