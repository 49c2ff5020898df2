// The main frame's docking panels: where the project's sheet bars dock, float and reappear.
#include "shell/CEntityPropertySheet.h"
#include "shell/CMainFrame.h"
#include "shell/panel_placement.h"

#include "figura/ui_settings.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_miniframe.h"
#include "vqframe/CVQBar.h"

#include <algorithm>

namespace {

// The least height a panel keeps beside another on a side edge.
constexpr int min_neighbour_extent = 40;

bool panel_mode() {
    return (GetUIMode() & 2) != 0;
}

bool horizontal(DWORD style) {
    return (style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
}

bool side_edge(DWORD style) {
    return (style & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) != 0;
}

// The frame library's place on the edge for a dock area; -1 for no place.
int place_of(DWORD style, int area) {
    if (side_edge(style))
        return (area & 2) != 0 ? 1 : (area & 1) != 0 ? 0 : -1;
    if (horizontal(style))
        return (area & 1) != 0 ? 0 : (area & 2) != 0 ? 1 : -1;
    return -1;
}

} // namespace

CVQBar* CMainFrame::as_panel(CControlBar* pBar) const {
    auto* bar = DYNAMIC_DOWNCAST(CVQBar, pBar);
    if (bar == nullptr || !panel_mode() || bar->GetSafeHwnd() == nullptr)
        return nullptr;
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(bar->GetSafeHwnd()));
    return id >= first_sheet_bar_id && id <= last_sheet_bar_id ? bar : nullptr;
}

CControlBar* CMainFrame::GetPanel(DWORD dwStyle, int nArea) {
    return GetPanelToReplace(nullptr, dwStyle, nArea);
}

CControlBar* CMainFrame::GetPanelToReplace(CControlBar* pBar, DWORD dwStyle, int nArea) {
    if (!panel_mode())
        return nullptr;
    const int id = GetDockBarID(dwStyle);
    auto* dock = id < 0 ? nullptr : DYNAMIC_DOWNCAST(CDockBar, GetControlBar(static_cast<UINT>(id)));
    if (dock == nullptr)
        return nullptr;
    for (INT_PTR i = 0; i < dock->m_arrBars.GetSize(); ++i) {
        auto* bar = static_cast<CControlBar*>(dock->m_arrBars[i]);
        CVQBar* panel = as_panel(bar);
        if (panel != nullptr && bar != pBar && panel->IsVisible() && panel->GetDockArea() == nArea)
            return panel;
    }
    return nullptr;
}

BOOL CMainFrame::HasNeighbourPanel(CControlBar* pBar) {
    CVQBar* panel = as_panel(pBar);
    if (panel == nullptr)
        return FALSE;
    const int neighbour = GetNeighbourDockingArea(panel->GetDockingStyle(), panel->GetDockArea());
    return neighbour != 0 && GetPanelToReplace(pBar, panel->GetDockingStyle(), neighbour) != nullptr;
}

CSize CMainFrame::GetDockingAreaSize(CWnd* pDockBar) {
    if (pDockBar == nullptr || pDockBar->GetSafeHwnd() == nullptr)
        return CSize(0, 0);
    CRect r;
    pDockBar->GetWindowRect(&r);
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(pDockBar->GetSafeHwnd()));
    const bool side = id == AFX_IDW_DOCKBAR_LEFT || id == AFX_IDW_DOCKBAR_RIGHT;
    return CSize(r.Width() - 2, r.Height() - (side ? 2 : 4));
}

void CMainFrame::set_neighbour_docked_sizes(CVQBar* pBar, DWORD dwStyle, int nArea, CSize area, int cx,
                                            int cy) {
    const BOOL horz = horizontal(dwStyle);
    if ((nArea & 1) != 0) {
        pBar->SetDockedSize(horz, CSize(cx, cy), TRUE);
        return;
    }
    CVQBar* neighbour = as_panel(GetPanelToReplace(pBar, dwStyle, GetNeighbourDockingArea(dwStyle, nArea)));
    if (neighbour == nullptr) {
        pBar->SetDockedSize(horz, horz ? CSize(0, cy) : CSize(cx, 0), TRUE);
        return;
    }
    const CSize theirs = neighbour->GetDockedSize(horz);
    if (!CVQBar::IsBarsLoading() && (neighbour->GetBarStyleEx() & VQBS_KEEP_SIZE) != 0) {
        neighbour->SetDockedSize(horz, theirs, TRUE);
        pBar->SetDockedSize(horz, horz ? CSize(area.cx - theirs.cx, cy) : CSize(cx, area.cy - theirs.cy),
                            TRUE);
        return;
    }
    pBar->SetDockedSize(horz, CSize(cx, cy), TRUE);
    neighbour->SetDockedSize(horz, horz ? CSize(area.cx - cx, theirs.cy) : CSize(theirs.cx, area.cy - cy),
                             TRUE);
}

void CMainFrame::PanelDock(CControlBar* pBar, DWORD dwStyle, int nArea) {
    CVQBar* bar = as_panel(pBar);
    if (bar == nullptr)
        return;
    const int neighbour_area = GetNeighbourDockingArea(dwStyle, nArea);
    CVQBar* beside = as_panel(
        GetPanelToReplace(pBar, dwStyle, neighbour_area != 0 ? neighbour_area : static_cast<int>(dwStyle)));
    CVQBar* same = as_panel(GetPanelToReplace(pBar, dwStyle, nArea));
    if (same != nullptr)
        same->DisableFloatingBarFocusTrace();
    const double px = bar->GetDefPercentDockingSize(TRUE) * 0.01;
    const double py = bar->GetDefPercentDockingSize(FALSE) * 0.01;
    CRect frame;
    GetWindowRect(&frame);
    const BOOL horz = horizontal(dwStyle);

    if (same != nullptr) {
        // The bar takes the place, and the size, of the sheet there.
        ShowControlBar(same, FALSE, FALSE);
        const BOOL same_horz = horizontal(same->GetDockingStyle());
        bar->SetDockedSize(same_horz, same->GetDockedSize(same_horz), TRUE);
    } else if (beside == nullptr) {
        if (side_edge(dwStyle)) {
            const int w = shell::lone_panel_extent(bar->GetLastDockedSize(FALSE).cx, bar->WasDocked(FALSE),
                                                   bar->GetDefaultDockedSize().cx, frame.Width());
            bar->SetDockedSize(FALSE, CSize(w, 0), TRUE);
        } else if (horz) {
            const int h = shell::lone_panel_extent(bar->GetLastDockedSize(TRUE).cy, bar->WasDocked(TRUE),
                                                   bar->GetDefaultDockedSize().cy, frame.Height());
            bar->SetDockedSize(TRUE, CSize(0, h), TRUE);
        }
    } else {
        const int id = GetDockBarID(dwStyle);
        CControlBar* dock = id < 0 ? nullptr : GetControlBar(static_cast<UINT>(id));
        CSize area = GetDockingAreaSize(dock);
        if (dock == nullptr) {
            CRect r;
            beside->GetWindowRect(&r);
            area = r.Size();
        }
        if (side_edge(dwStyle)) {
            const int h = shell::neighbour_panel_extent(bar->GetLastDockingSizeWithNeighbour(FALSE).cy,
                                                        bar->WasDockedWithNeighbour(FALSE), area.cy, py);
            set_neighbour_docked_sizes(bar, dwStyle, nArea, area, area.cx, h);
        } else {
            const int w = shell::neighbour_panel_extent(bar->GetLastDockingSizeWithNeighbour(TRUE).cx,
                                                        bar->WasDockedWithNeighbour(TRUE), area.cx, px);
            set_neighbour_docked_sizes(bar, dwStyle, nArea, area, w, area.cy);
        }
    }

    bar->DisableFloatingBarFocusTrace();
    if (dwStyle != 0)
        bar->SetBarStyleEx(VQBS_FLOATED_BY_USER, FALSE, 0);
    bar->SetDockingStyle(dwStyle);
    bar->SetDockArea(nArea);
    if (const int place = place_of(dwStyle, nArea); place >= 0)
        DockControlBar(dwStyle, bar, 0, place);
    bar->SetDocked(horz, TRUE);
    if (beside != nullptr)
        bar->SetDockedWithNeighbour(horz, TRUE);
    ShowControlBar(bar, TRUE, FALSE);
}

void CMainFrame::PanelFloat(CControlBar* pBar, int nOptions) {
    CVQBar* bar = as_panel(pBar);
    if (bar == nullptr)
        return;
    CVQBar* occupant = (nOptions & 2) != 0
                           ? as_panel(GetPanelToReplace(pBar, bar->GetDockingStyle(), bar->GetDockArea()))
                           : nullptr;
    if (occupant != nullptr) {
        const DWORD style = occupant->GetDockingStyle();
        const BOOL horz = horizontal(style);
        bar->SetDockedSize(horz, occupant->GetDockedSize(horz), TRUE);
        if (const int place = place_of(style, occupant->GetDockArea()); place >= 0)
            DockControlBar(style, bar, 0, place);
        ShowControlBar(occupant, FALSE, FALSE);
        ShowControlBar(bar, TRUE, FALSE);
        return;
    }
    FloatControlBar(bar, AdjustBarPosition(bar), CBRS_ALIGN_TOP, TRUE);
    bar->SetHasFloated(TRUE);
    ShowControlBar(bar, TRUE, FALSE);
    if ((nOptions & 1) != 0)
        bar->EnableFloatingBarFocusTrace();
    else if ((nOptions & 4) != 0)
        bar->DisableFloatingBarFocusTrace();
}

void CMainFrame::PanelHide(CControlBar* pBar) {
    // A sheet bar is hidden in either mode of the interface (a project that closes hides them all).
    auto* bar = DYNAMIC_DOWNCAST(CVQBar, pBar);
    if (bar == nullptr || bar->GetSafeHwnd() == nullptr)
        return;
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(bar->GetSafeHwnd()));
    if (id >= first_sheet_bar_id && id <= last_sheet_bar_id)
        ShowControlBar(bar, FALSE, FALSE);
}

void CMainFrame::PanelPin(CControlBar* pBar, BOOL bPin) {
    if (CVQBar* bar = as_panel(pBar)) {
        bar->DisableFloatingBarFocusTrace();
        bar->SetPinned(bPin);
    }
}

void CMainFrame::PanelRedock(CControlBar* pBar) {
    CVQBar* bar = as_panel(pBar);
    if (bar == nullptr)
        return;
    const DWORD style = bar->GetDockingStyle();
    if (const int place = place_of(style, bar->GetDockArea()); place >= 0)
        DockControlBar(style, bar, 0, place);
}

void CMainFrame::PanelShow(CControlBar* pBar) {
    CVQBar* bar = as_panel(pBar);
    if (bar == nullptr)
        return;
    if (!bar->IsVisible())
        ToggleDockBar(bar, 1);
    if (HWND child = ::GetWindow(bar->GetSafeHwnd(), GW_CHILD))
        ::SetFocus(child);
}

void CMainFrame::restore_main_view_focus() {
    CFrameWnd* child = GetActiveFrame();
    if (child == nullptr || child == this || child->GetSafeHwnd() == nullptr)
        return;
    if (CView* view = child->GetActiveView(); view != nullptr && view->GetSafeHwnd() != nullptr)
        view->SetFocus();
    else
        child->SetFocus();
}

CVQBar* CMainFrame::panel_of_key(long nKey) {
    if (!panel_mode())
        return nullptr;
    return as_panel(FindEntityPropertySheet(nKey));
}

void CMainFrame::PanelDock(long nKey, DWORD dwStyle, int nArea) {
    if (CVQBar* bar = panel_of_key(nKey))
        PanelDock(bar, dwStyle, nArea);
}

void CMainFrame::PanelFloat(long nKey, int nOptions) {
    if (CVQBar* bar = panel_of_key(nKey))
        PanelFloat(bar, nOptions);
}

void CMainFrame::PanelHide(long nKey) {
    if (CVQBar* bar = panel_of_key(nKey))
        PanelHide(bar);
}

void CMainFrame::PanelPin(long nKey, BOOL bPin) {
    if (CVQBar* bar = panel_of_key(nKey))
        PanelPin(bar, bPin);
}

void CMainFrame::PanelShow(long nKey) {
    if (CVQBar* bar = panel_of_key(nKey))
        PanelShow(bar);
}

BOOL CMainFrame::ToggleDockBar(long nKey, int nStyle) {
    if (nKey == 0)
        return FALSE;
    return ToggleDockBar(panel_of_key(nKey), nStyle);
}

void CMainFrame::AdjustVerticalBarsSizes(int nActivity, BOOL bFlag) {
    CControlBar* bottom = GetControlBar(AFX_IDW_DOCKBAR_BOTTOM);
    if (bottom == nullptr || !panel_mode())
        return;
    const int bottom_height = GetDockingAreaSize(bottom).cy;
    for (const DWORD style : {DWORD{CBRS_ALIGN_LEFT}, DWORD{CBRS_ALIGN_RIGHT}}) {
        CVQBar* first = as_panel(GetPanel(style, 1));
        CVQBar* second = as_panel(GetPanel(style, 2));
        if (first == nullptr || second == nullptr)
            continue;
        const int id = GetDockBarID(style);
        const CSize area = GetDockingAreaSize(id < 0 ? nullptr : GetControlBar(static_cast<UINT>(id)));
        // An edge not laid out yet has no height to share.
        if (area.cy <= 0)
            continue;
        CRect r;
        first->GetWindowRect(&r);
        int w = r.Width();
        int h = first->GetDockedSize(FALSE).cy;
        if (h < min_neighbour_extent) {
            w = r.Width();
            h = r.Height();
        }
        if (nActivity == 1)
            h -= bottom_height + 4;
        // The first keeps its height and the second takes the rest of the edge, so that a second
        // round leaves both as they are.
        set_neighbour_docked_sizes(second, style, 2, area, w, area.cy - h);
        if (area.cy - second->GetDockedSize(FALSE).cy < min_neighbour_extent)
            set_neighbour_docked_sizes(first, style, 1, area, w, min_neighbour_extent);
        if (bFlag)
            PanelRedock(second);
    }
}

BOOL CMainFrame::ToggleDockBar(CControlBar* pBar, int nStyle) {
    CVQBar* bar = as_panel(pBar);
    if (bar == nullptr)
        return FALSE;
    BOOL shown = FALSE;
    const bool user_floated = (bar->GetBarStyleEx() & VQBS_FLOATED_BY_USER) != 0;
    if (nStyle == 1) {
        if (!bar->IsVisible()) {
            PanelFloat(bar, 3);
            shown = TRUE;
        } else {
            PanelHide(bar);
            restore_main_view_focus();
        }
    } else if (nStyle == 0) {
        switch (bar->GetToggleBarState()) {
        case CVQBar::TOGGLE_HIDDEN:
            PanelFloat(bar, user_floated ? 1 : 3);
            shown = TRUE;
            break;
        case CVQBar::TOGGLE_FLOATING:
        case CVQBar::TOGGLE_FLOATING_FOCUSED:
            if (bar->IsPinned()) {
                PanelHide(bar);
            } else if (user_floated) {
                PanelPin(bar, !bar->IsPinned());
                bar->ActualizeBar(1);
            } else {
                PanelDock(bar, bar->GetDockingStyle(), bar->GetDockArea());
            }
            shown = TRUE;
            break;
        case CVQBar::TOGGLE_DOCKED:
            bar->SetFocus();
            shown = TRUE;
            break;
        case CVQBar::TOGGLE_DOCKED_FOCUSED:
            PanelHide(bar);
            restore_main_view_focus();
            break;
        default:
            break;
        }
    }
    if (bar->IsVisible())
        bar->SetChildPosition(1);
    return shown;
}

CPoint CMainFrame::AdjustBarPosition(CControlBar* pBar) {
    if (pBar != nullptr && pBar->IsFloating())
        if (CFrameWnd* mini = pBar->GetDockingFrame()) {
            mini->RecalcLayout();
            mini->UpdateWindow();
        }
    CVQBar* bar = as_panel(pBar);
    if (bar == nullptr)
        return CPoint(0, 0);
    const CPoint p = bar->GetAbsoluteFloatingPosition();
    const CSize s = bar->GetLastFloatingSize();
    const POINT placed =
        shell::place_floating_panel(p, s, shell::system_monitor_functions(),
                                    SIZE{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
    return CPoint(placed.x, placed.y);
}

void CMainFrame::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle, BOOL bFlag) {
    CVQBar* bar = as_panel(pBar);
    if (bar == nullptr) {
        CVQMDIFrame::FloatControlBar(pBar, point, dwStyle, bFlag);
        return;
    }
    bar->SetRelativePositionFromAbsolute(point);
    if (bar->HasFloated()) {
        bar->SetFloatSize(bar->GetLastFloatingSize());
    } else {
        const bool user_floated = (bar->GetBarStyleEx() & VQBS_FLOATED_BY_USER) != 0;
        CRect client;
        GetClientRect(&client);
        ClientToScreen(&client);
        const CSize size = shell::first_float_size(
            bar->GetLastFloatingSize(), bar->GetAbsoluteFloatingPosition(),
            !horizontal(bar->GetDockingStyle()), user_floated,
            SIZE{::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)}, client,
            SIZE{bar->GetDockedSize(FALSE).cx, bar->GetDockedSize(TRUE).cy});
        bar->SetFloatSize(size);
        bar->SetLastFloatingSize(size);
        bar->SetHasFloated(TRUE);
        // Kept clear of the status bar at the frame's bottom.
        CPoint q = AdjustBarPosition(bar);
        CRect status(0, 0, 0, 0);
        if (GetStatusBar().GetSafeHwnd() != nullptr)
            GetStatusBar().GetWindowRect(&status);
        const int margin = status.Height() + 3;
        CSize fitted = size;
        if (q.y + fitted.cy > client.bottom - margin) {
            if (q.y - margin <= client.top)
                fitted.cy = client.bottom - q.y - margin;
            else
                q.y = client.bottom - fitted.cy - margin;
        }
        if (fitted != size) {
            bar->SetFloatSize(fitted);
            bar->SetLastFloatingSize(fitted);
        }
        bar->SetRelativePositionFromAbsolute(q);
        point = q;
    }
    bar->SetLastFloatingSize(bar->GetFloatSize());
    CVQMDIFrame::FloatControlBar(pBar, point, dwStyle, TRUE);
}
