#include "forms/CVQGridTool.h"

#include "entity_grids/CVQGridControl.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQDialog.h"
#include "vqgrid/CVQGrid.h"
#include "win32/win32_user.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CVQGridTool, CDialog)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()    // NOLINT(performance-no-int-to-ptr): the message carries a window handle
ON_WM_CAPTURECHANGED() // NOLINT(performance-no-int-to-ptr): the message carries a window handle
ON_MESSAGE(WM_NCACTIVATE, OnNcActivate)
ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
ON_MESSAGE(CVQGridTool::end_tool_message, OnEndToolMessage)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

namespace {
// Set while an arrow key goes on to the grid, so that the key coming back through the message loop is not
// forwarded again. One grid tool is open at a time.
bool forwarding_key = false;
} // namespace

CVQGridTool::CVQGridTool(CWnd* parent) : CDialog(template_id, parent), CFitServer(1, -1, 0, 0, 0) {
    // The tool and the application serve each other: the application reads the tool at level -10, the
    // tool reads the application at 1.
    if (auto* app = dynamic_cast<CFitServer*>(AfxGetApp())) {
        app->link(this, 0, -10);
        link(app, 0, 1);
        SetDataServer(1);
    }
    // The grid control serves the tool the same way: the tool reads it at -10, and it reads the tool at 1
    // as its own data server, so the grid's requests reach the application through the tool.
    m_gridControl = new CVQGridControl;
    link(m_gridControl, 0, -10);
    m_gridControl->link(this, 0, 1);
    m_gridControl->SetDataServer(1);
    m_gridControl->SetGridStyle(WS_VSCROLL);
    m_gridControl->SetFocusOnCreate(true);
}

CVQGridTool::~CVQGridTool() {
    if (m_gridControl != nullptr) {
        m_gridControl->ReleaseGrid();
        if (m_gridControl->GetSafeHwnd() != nullptr)
            m_gridControl->DestroyWindow();
    }
    if (GetSafeHwnd() != nullptr)
        CDialog::DestroyWindow();
    delete m_gridControl;
}

void CVQGridTool::SetToolInfo(std::uint32_t word, std::uint32_t flags, const CString& text) {
    m_toolWord = word;
    m_toolFlags = flags;
    m_toolText = text;
}

void CVQGridTool::SetGrid(CVQGrid* grid) {
    m_grid = grid;
    if (grid != nullptr)
        grid->SetMessageTarget(this);
    if (grid != nullptr && m_gridControl != nullptr && m_gridControl->GetSafeHwnd() != nullptr)
        m_gridControl->AttachGrid(grid);
}

BOOL CVQGridTool::Create(CWnd* parent) {
    m_modeless = true;
    return CDialog::Create(template_id, parent);
}

RECT CVQGridTool::ComputePlacement(const RECT& window, const RECT& cell, SIZE requested, const RECT& work,
                                   std::uint32_t& placement) {
    RECT r{cell.left, cell.bottom, cell.left + (window.right - window.left),
           cell.bottom + (window.bottom - window.top)};
    const int cellWidth = cell.right - cell.left;
    if (requested.cx > 0)
        r.right = r.left + requested.cx;
    else if (cellWidth > r.right - r.left)
        r.right = r.left + cellWidth;
    if (requested.cy > 0)
        r.bottom = r.top + requested.cy;
    placement &= ~static_cast<std::uint32_t>(align_left | align_right | below | above);
    if (r.right > work.right) {
        const int width = r.right - r.left;
        if (cell.right - width > work.left) {
            r.left = cell.right - width;
            r.right = cell.right;
            placement |= align_right;
        } else {
            r.right = work.right;
        }
    }
    if ((placement & align_right) == 0)
        placement |= align_left;
    if (r.bottom > work.bottom) {
        const int height = r.bottom - r.top;
        if (cell.top - height > work.top) {
            r.top = cell.top - height;
            r.bottom = cell.top;
            placement |= above;
        } else {
            r.bottom = work.bottom;
        }
    }
    if ((placement & above) == 0)
        placement |= below;
    return r;
}

int CVQGridTool::ResizeCorner(std::uint32_t placement) {
    const bool right = (placement & align_right) != 0, up = (placement & above) != 0;
    if (!right)
        return up ? HTTOPRIGHT : HTBOTTOMRIGHT;
    return up ? HTTOPLEFT : HTBOTTOMLEFT;
}

RECT CVQGridTool::ResizeTo(const RECT& window, POINT pt, std::uint32_t placement) {
    RECT r = window;
    if (placement & align_right) {
        if (pt.x < r.right - 20)
            r.left = pt.x;
    } else if (pt.x > r.left + 20) {
        r.right = pt.x;
    }
    if (placement & above) {
        if (pt.y < r.bottom - 20)
            r.top = pt.y;
    } else if (pt.y > r.top + 20) {
        r.bottom = pt.y;
    }
    return r;
}

BOOL CVQGridTool::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template's placeholder gives way to the grid control, at its place.
    RECT place{1, 1, 125, 92};
    if (HWND holder = ::GetDlgItem(m_hWnd, grid_control_id)) {
        ::GetWindowRect(holder, &place);
        POINT tl{place.left, place.top}, br{place.right, place.bottom};
        ::ScreenToClient(m_hWnd, &tl);
        ::ScreenToClient(m_hWnd, &br);
        place = RECT{tl.x, tl.y, br.x, br.y};
        ::DestroyWindow(holder);
    }
    m_gridControl->Create("", WS_CHILD | WS_VISIBLE, place, this, grid_control_id);
    if (m_grid != nullptr)
        m_gridControl->AttachGrid(m_grid);
    if (m_gridGrowth.cx != 0 || m_gridGrowth.cy != 0)
        ::SetWindowPos(
            m_gridControl->GetSafeHwnd(), nullptr, 0, 0, (place.right - place.left) + m_gridGrowth.cx,
            (place.bottom - place.top) + m_gridGrowth.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Each tool measures its own resizing from here, so its first WM_SIZE keeps the grid's margins.
    ::GetClientRect(m_hWnd, &m_previousClient);
    ::SetCapture(m_hWnd);
    return TRUE;
}

void CVQGridTool::OnShowWindow(BOOL, UINT) {
    // Placed whether shown or hidden, so a tool shown again opens under its cell.
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = ComputePlacement(window, m_cell, m_requested, work, m_placement);
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    const int dx = (r.right - r.left) - (window.right - window.left);
    const int dy = (r.bottom - r.top) - (window.bottom - window.top);
    if (dx != 0 || dy != 0)
        m_gridGrowth = SIZE{dx, dy};
    Default();
}

void CVQGridTool::OnRButtonDown(UINT, CPoint) {}

void CVQGridTool::OnContextMenu(CWnd*, CPoint) {}

void CVQGridTool::OnCaptureChanged(CWnd*) {}

LRESULT CVQGridTool::OnNcActivate(WPARAM, LPARAM) {
    // Activation moving about takes no press from the tool: it keeps the mouse.
    ::SetCapture(m_hWnd);
    return Default();
}

LRESULT CVQGridTool::OnWindowPosChanging(WPARAM, LPARAM lParam) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the new position
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (pos != nullptr && (pos->flags & SWP_HIDEWINDOW) != 0)
        m_hidden = 1;
    return Default();
}

void CVQGridTool::OnSize(UINT, int cx, int cy) {
    if (m_gridControl != nullptr && m_gridControl->GetSafeHwnd() != nullptr) {
        RECT c{};
        ::GetWindowRect(m_gridControl->GetSafeHwnd(), &c);
        POINT tl{c.left, c.top}, br{c.right, c.bottom};
        ::ScreenToClient(m_hWnd, &tl);
        ::ScreenToClient(m_hWnd, &br);
        const int width = cx - (m_previousClient.right - br.x) - tl.x;
        const int height = cy - (m_previousClient.bottom - br.y) - tl.y;
        ::MoveWindow(m_gridControl->GetSafeHwnd(), tl.x, tl.y, std::max(0, width), std::max(0, height), TRUE);
    }
    m_previousClient = RECT{0, 0, cx, cy};
}

bool CVQGridTool::AtResizeCorner(POINT screen) const {
    const LRESULT hit = ::SendMessageA(m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    return hit == ResizeCorner(m_placement);
}

void CVQGridTool::OnLButtonDown(UINT nFlags, CPoint point) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    POINT screen{point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    if (::PtInRect(&client, POINT{point.x, point.y})) {
        if (m_grid == nullptr || m_grid->GetSafeHwnd() == nullptr)
            return;
        const HWND grid = m_grid->GetSafeHwnd();
        ::ReleaseCapture();
        const LRESULT hit = ::SendMessageA(grid, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (hit == HTCLIENT) {
            POINT in = screen;
            ::ScreenToClient(grid, &in);
            ::SendMessageA(grid, WM_LBUTTONDOWN, nFlags, MAKELPARAM(in.x, in.y));
        } else {
            ::SendMessageA(grid, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
        }
        if (::IsWindow(m_hWnd))
            ::SetCapture(m_hWnd);
        return;
    }
    if (AtResizeCorner(screen))
        m_placement |= resizing;
    else
        EndTool(false, true);
}

void CVQGridTool::OnLButtonUp(UINT, CPoint) {
    m_placement &= ~static_cast<std::uint32_t>(resizing);
}

void CVQGridTool::OnMouseMove(UINT nFlags, CPoint point) {
    POINT screen{point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    if (m_placement & resizing) {
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        const RECT r = ResizeTo(window, screen, m_placement);
        ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (AtResizeCorner(screen)) {
        const int corner = ResizeCorner(m_placement);
        ::SetCursor(::LoadCursorA(nullptr, corner == HTBOTTOMRIGHT || corner == HTTOPLEFT ? IDC_SIZENWSE
                                                                                          : IDC_SIZENESW));
        m_placement |= sizing_cursor;
        return;
    }
    m_placement &= ~static_cast<std::uint32_t>(sizing_cursor);
    if (m_grid != nullptr && m_grid->GetSafeHwnd() != nullptr) {
        const HWND grid = m_grid->GetSafeHwnd();
        const LRESULT hit = ::SendMessageA(grid, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (hit == HTCLIENT) {
            POINT in = screen;
            ::ScreenToClient(grid, &in);
            ::SendMessageA(grid, WM_MOUSEMOVE, nFlags, MAKELPARAM(in.x, in.y));
        } else {
            ::SendMessageA(grid, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
        }
    }
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

BOOL CVQGridTool::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && m_grid != nullptr && !forwarding_key) {
        switch (pMsg->wParam) {
        case VK_RETURN:
            EndTool(true, false);
            return TRUE;
        case VK_ESCAPE:
            EndTool(false, false);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (m_grid->GetSafeHwnd() != nullptr) {
                // While the key moves the grid, its notices go to the tool's parent.
                forwarding_key = true;
                m_grid->SetMessageTarget(GetParent());
                ::SendMessageA(m_grid->GetSafeHwnd(), WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
                m_grid->SetMessageTarget(this);
                forwarding_key = false;
                return TRUE;
            }
            break;
        default:
            break;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

bool CVQGridTool::EndTool(bool ok, bool) {
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_modeless) {
        if (GetSafeHwnd() != nullptr)
            DestroyWindow();
        return true;
    }
    EndDialog(ok ? IDOK : IDCANCEL);
    return true;
}

void CVQGridTool::OnOK() {
    EndTool(true, false);
}

void CVQGridTool::OnCancel() {
    EndTool(false, false);
}

LRESULT CVQGridTool::OnEndToolMessage(WPARAM wParam, LPARAM) {
    if (wParam & 0x10)
        EndTool(true, true);
    return 0;
}

LRESULT CVQGridTool::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
