#include "script_ide/CBasicInfoEditBar.h"

#include "mfc/afx_gdi.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CEditViewer.h"

#include <algorithm>

CBasicInfoEditBar::~CBasicInfoEditBar() {
    if (m_hWnd && IsWindow(m_hWnd)) {
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
}

bool CBasicInfoEditBar::register_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = window_proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = class_name;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

BOOL CBasicInfoEditBar::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
    if (!register_class())
        return FALSE;
    m_hWnd = CreateWindowExA(0, class_name, "", style | 0x52010100, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (!m_hWnd)
        return FALSE;
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return TRUE;
}

void CBasicInfoEditBar::Refresh() {
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CBasicInfoEditBar::Draw(HDC dc, const RECT& client) const {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &client, white);
    DeleteObject(white);
    Ascii_editor* editor = m_pViewer ? m_pViewer->GetEditor() : nullptr;
    if (!editor || editor->get_workspace_name().IsEmpty() || editor->get_execution_line() < 0)
        return;
    const int first = m_pViewer->GetFirstVisibleLine(), last = m_pViewer->GetLastVisibleLine();
    const int row = editor->get_execution_line() - first;
    if (row < 0 || row > last - first)
        return;
    const int lh = editor->get_line_height(nullptr, 0);
    const int y = row * lh + lh - 10;
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT triangle[] = {{2, y}, {2, y + 8}, {9, y + 4}, {2, y}};
    Polyline(dc, triangle, 4);
    SelectObject(dc, old);
    DeleteObject(pen);
}

LRESULT CALLBACK CBasicInfoEditBar::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* bar = reinterpret_cast<CBasicInfoEditBar*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Drawn off-screen, then copied in one piece.
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bm = CreateCompatibleBitmap(dc, std::max(1, static_cast<int>(rc.right)),
                                            std::max(1, static_cast<int>(rc.bottom)));
        HGDIOBJ old = SelectObject(mem, bm);
        if (bar)
            bar->Draw(mem, rc);
        BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}
