#include "script_ide/CBasicInfoEditBar.h"

#include "mfc/afx_gdi.h"
#include "qvm_os/thread_heap.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CEditViewer.h"
#include "win32/gdi_scoped.h"

#include <algorithm>

CBasicInfoEditBar::~CBasicInfoEditBar() {
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// NOLINTBEGIN(performance-no-int-to-ptr): the message map names its handlers by number
BEGIN_MESSAGE_MAP(CBasicInfoEditBar, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()
// NOLINTEND(performance-no-int-to-ptr)

namespace {
// Registered when the program starts; the flag keeps whether it worked.
[[maybe_unused]] const bool info_edit_bar_class_registered = CBasicInfoEditBar::register_class();
} // namespace

void CBasicInfoEditBar::ResetPens() {
    m_linePen = LOGPEN{PS_SOLID, POINT{1, 0}, RGB(255, 0, 0)};
    m_brush = LOGBRUSH{BS_SOLID, RGB(255, 0, 0), 0};
    m_markerPen = LOGPEN{PS_SOLID, POINT{2, 0}, RGB(0, 0, 255)};
}

bool CBasicInfoEditBar::register_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = ::DefWindowProcA;
        // NOLINTBEGIN(performance-no-int-to-ptr): system cursors and colours are named by number
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        // NOLINTEND(performance-no-int-to-ptr)
        wc.lpszClassName = class_name;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

BOOL CBasicInfoEditBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!register_class())
        return FALSE;
    return CreateEx(0, class_name, "", style | 0x52010100, rect, parent, id);
}

void CBasicInfoEditBar::Refresh() {
    if (!m_hWnd)
        return;
    if (!thread_heap()) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return;
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    Common_wnd::InvalidateRect(&client, TRUE);
}

void CBasicInfoEditBar::Draw(HDC dc, const RECT& client) const {
    win32::fill_solid(dc, client, RGB(255, 255, 255));
    // The line pen is the bar's pen while it paints; the marker pen draws only the triangle.
    const win32::Pen line{CreatePenIndirect(&m_linePen)};
    const win32::Selection pen(dc, line.get());
    Ascii_editor* editor = m_pViewer ? m_pViewer->GetEditor() : nullptr;
    if (editor && !editor->get_workspace_name().IsEmpty() && editor->get_execution_line() >= 0) {
        const int first = m_pViewer->GetFirstVisibleLine(), last = m_pViewer->GetLastVisibleLine();
        const int row = editor->get_execution_line() - first;
        if (row >= 0 && row <= last - first) {
            const int lh = editor->get_line_height(nullptr, 0);
            const int y = row * lh + lh - 10;
            const win32::Pen marker{CreatePenIndirect(&m_markerPen)};
            pen.select(marker.get());
            const POINT triangle[] = {{2, y}, {2, y + 8}, {9, y + 4}, {2, y}};
            Polyline(dc, triangle, 4);
            pen.select(line.get());
        }
    }
}

void CBasicInfoEditBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    // Drawn off-screen, then copied in one piece.
    {
        const win32::Memory_bitmap buffer(dc, std::max(1, static_cast<int>(rc.right)),
                                          std::max(1, static_cast<int>(rc.bottom)));
        Draw(buffer.dc(), rc);
        ::BitBlt(dc, 0, 0, rc.right, rc.bottom, buffer.dc(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

BOOL CBasicInfoEditBar::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CBasicInfoEditBar::OnLButtonDown(UINT, CPoint) {}

void CBasicInfoEditBar::OnLButtonDblClk(UINT, CPoint) {}
