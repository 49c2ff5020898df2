#include "charts/CMouseZoomer.h"

#include "figura/CDrawArea.h"
#include "mfc/afx_menu.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>

CMouseZoomer::Magnified_view CMouseZoomer::PlanMagnifiedView(const RECT& client, int factor, POINT mouse) {
    if (factor < 1)
        factor = 1;
    Magnified_view view;
    view.target = client;
    view.target.right = client.right / factor * factor;
    view.target.bottom = client.bottom / factor * factor;
    view.source_size.cx = (view.target.right - view.target.left) / factor;
    view.source_size.cy = (view.target.bottom - view.target.top) / factor;
    view.source_origin.x = mouse.x - view.source_size.cx / 2;
    view.source_origin.y = mouse.y - view.source_size.cy / 2;
    view.mark.x = mouse.x - view.source_origin.x;
    view.mark.y = mouse.y - view.source_origin.y;
    return view;
}

namespace {

bool register_mouse_zoomer_class() {
    WNDCLASSA existing{};
    if (::GetClassInfoA(nullptr, CMouseZoomer::window_class, &existing))
        return true;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_CROSS);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = CMouseZoomer::window_class;
    return ::RegisterClassA(&wc) != 0;
}

const bool g_mouseZoomerClassRegistered = register_mouse_zoomer_class();

} // namespace

CMouseZoomer::CMouseZoomer() {
    if (!g_mouseZoomerClassRegistered)
        register_mouse_zoomer_class();
}

CMouseZoomer::~CMouseZoomer() {
    m_factor = 1;
    SetGraphMan(nullptr);
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CMouseZoomer::BuildContextMenu(CMenu* menu, CWnd*) {
    if (menu == nullptr)
        return;
    static constexpr struct {
        UINT id;
        int factor;
        const char* text;
    } entries[] = {
        {command_x1, 1, "x&1"}, {command_x2, 2, "x&2"}, {command_x4, 4, "x&4"}, {command_x8, 8, "x&8"}};
    for (const auto& e : entries)
        menu->AppendMenu(MF_STRING | (e.factor == m_factor ? MF_CHECKED : MF_UNCHECKED), e.id, e.text);
}

bool CMouseZoomer::CreateZoomerWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(window_class, nullptr, style | 0x52010100, rect, parent, id) != FALSE;
}

void CMouseZoomer::SetFactor(int factor) {
    if (factor != 1 && factor != 2 && factor != 4 && factor != 8)
        return;
    m_factor = factor;
    // Chosen again, the same factor still repaints.
    if (m_hWnd != nullptr) {
        InvalidateWhole();
        Common_wnd::UpdateWindow();
    }
}

void CMouseZoomer::OnMouseMove(int x, int y, CDrawArea* pArea) {
    CMouseObserver::OnMouseMove(x, y, pArea);
    InvalidateWhole();
}

void CMouseZoomer::OnReset() {
    InvalidateWhole();
}

void CMouseZoomer::InvalidateWhole() {
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    InvalidateRect(&client, TRUE);
}

BOOL CMouseZoomer::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case command_x1:
        SetFactor(1);
        return TRUE;
    case command_x2:
        SetFactor(2);
        return TRUE;
    case command_x4:
        SetFactor(4);
        return TRUE;
    case command_x8:
        SetFactor(8);
        return TRUE;
    default:
        return Common_wnd::OnCommand(wParam, lParam);
    }
}

void CMouseZoomer::DrawMagnified(HDC dc, const RECT& client, COLORREF background) {
    CDrawArea* area = GetObservedArea();
    HWND source_window = area != nullptr ? area->GetWindowHandle() : nullptr;
    // The mouse position is in the area window's client pixels, so the pixels come from its client DC.
    HDC source = source_window != nullptr ? ::GetDC(source_window) : nullptr;
    if (source == nullptr) {
        win32::fill_solid(dc, client, background);
        return;
    }
    const Magnified_view view = PlanMagnifiedView(client, m_factor, GetLastPosition());
    const RECT& t = view.target;
    ::StretchBlt(dc, 0, 0, t.right - t.left, t.bottom - t.top, source, view.source_origin.x,
                 view.source_origin.y, view.source_size.cx, view.source_size.cy, SRCCOPY);
    const int old_rop = ::SetROP2(dc, R2_NOTXORPEN);
    const int z = m_factor;
    const int dx = view.mark.x;
    const int dy = view.mark.y;
    const auto line = [dc](int x1, int y1, int x2, int y2) {
        ::MoveToEx(dc, x1, y1, nullptr);
        ::LineTo(dc, x2, y2);
    };
    if (z >= 2) {
        line(dx * z + t.left, t.top, dx * z + t.left, t.bottom);
        line((dx + 1) * z + t.left, t.top, (dx + 1) * z + t.left, t.bottom);
        line(t.left, dy * z, t.right, dy * z);
        line(t.left, (dy + 1) * z, t.right, (dy + 1) * z);
    } else {
        line(dx + t.left, t.top, dx + t.left, t.bottom);
        line(t.left, dy, t.right, dy);
    }
    ::SetROP2(dc, old_rop);
    ::ReleaseDC(source_window, source);
}

void CMouseZoomer::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const RECT whole{0, 0, client.right - client.left, client.bottom - client.top};
    RECT reduced = client;
    reduced.right = client.right / m_factor * m_factor;
    reduced.bottom = client.bottom / m_factor * m_factor;
    const COLORREF background = ::GetSysColor(COLOR_BTNFACE);
    if (::GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) {
        win32::fill_solid(dc, whole, background);
        DrawMagnified(dc, reduced, background);
    } else {
        const win32::Memory_bitmap buffer(dc, std::max(1L, static_cast<long>(whole.right)),
                                          std::max(1L, static_cast<long>(whole.bottom)));
        win32::fill_solid(buffer.dc(), whole, background);
        DrawMagnified(buffer.dc(), reduced, background);
        ::BitBlt(dc, client.left, client.top, whole.right, whole.bottom, buffer.dc(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CMouseZoomer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_CONTEXTMENU: {
        CMenu menu;
        if (!menu.CreatePopupMenu())
            return 0;
        BuildContextMenu(&menu, this);
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (at.x == -1 && at.y == -1)
            ::GetCursorPos(&at);
        menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
        menu.DestroyMenu();
        return 0;
    }
    default:
        return Common_wnd::WindowProc(message, wParam, lParam);
    }
}
