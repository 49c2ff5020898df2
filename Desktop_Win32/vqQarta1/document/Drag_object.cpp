#include "document/Drag_object.h"

#include "mfc/afx_app.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

namespace {

using Set_layered_attributes = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

// Looked up once; a system without layered windows shows an opaque picture.
Set_layered_attributes layered_attributes() {
    static Set_layered_attributes found = nullptr;
    if (found == nullptr)
        if (HMODULE user = ::GetModuleHandleA("USER32.DLL"))
            if (FARPROC proc = ::GetProcAddress(user, "SetLayeredWindowAttributes"))
                found = reinterpret_cast<Set_layered_attributes>(reinterpret_cast<void (*)()>(proc));
    return found;
}

} // namespace

bool Drag_object::RegisterWindowClass() {
    WNDCLASSA existing{};
    if (::GetClassInfoA(nullptr, Drag_object::window_class, &existing))
        return true;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = Drag_object::window_class;
    return ::RegisterClassA(&wc) != 0;
}

BEGIN_MESSAGE_MAP(Drag_object, CFrameWnd)
ON_MESSAGE(WM_PAINT, OnPaintImage)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
ON_MESSAGE(WM_NCPAINT, OnNcPaintNothing)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTestTransparent)
ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSizeWhole)
END_MESSAGE_MAP()

Drag_object::~Drag_object() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

bool Drag_object::create_window() {
    if (!RegisterWindowClass())
        return false;
    if (!Create(window_class, "Drag_object", WS_POPUP, CRect(0, 0, 0, 0),
                CWnd::FromHandle(::GetDesktopWindow()), nullptr, WS_EX_TOOLWINDOW, nullptr))
        return false;
    m_bCreated = true;
    ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0);
    if (Set_layered_attributes set = layered_attributes()) {
        ModifyStyleEx(0, WS_EX_LAYERED);
        set(m_hWnd, 0, alpha, LWA_ALPHA);
    }
    return true;
}

bool Drag_object::CaptureImage(HDC source, const RECT& rect) {
    if (source == nullptr)
        return false;
    if (!m_bCreated && !create_window())
        return false;
    m_image.reset();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    m_image.reset(::CreateCompatibleBitmap(source, width, height));
    {
        const win32::Memory_dc memory(source);
        const win32::Selection selected(memory.get(), m_image.get());
        ::BitBlt(memory.get(), 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
    }
    m_size = {width, height};
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return true;
}

void Drag_object::MoveTo(POINT screen) {
    if (m_bCreated)
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, screen.x, screen.y, 0, 0,
                       SWP_ASYNCWINDOWPOS | SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
}

void Drag_object::ShowAt(POINT screen) {
    if (!m_bCreated)
        return;
    MoveTo(screen);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void Drag_object::Hide() {
    if (m_bCreated)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_ASYNCWINDOWPOS | SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

LRESULT Drag_object::OnPaintImage(WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_image) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const win32::Memory_dc memory(dc);
        const win32::Selection selected(memory.get(), m_image.get());
        ::BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT Drag_object::OnEraseBackground(WPARAM, LPARAM) {
    return 1;
}

LRESULT Drag_object::OnNcPaintNothing(WPARAM, LPARAM) {
    // No frame is painted.
    ::ReleaseDC(m_hWnd, ::GetWindowDC(m_hWnd));
    return 0;
}

LRESULT Drag_object::OnNcHitTestTransparent(WPARAM, LPARAM) {
    return HTTRANSPARENT;
}

LRESULT Drag_object::OnNcCalcSizeWhole(WPARAM, LPARAM) {
    // The client area is the whole window.
    return 0;
}
