#include "forms/CGridToolForGridItem.h"

#include "forms/Modal_counter_guard.h"
#include "forms/cell_on_screen.h"

#include "entity_grids/entity_cells.h"

#include "vqframe/CVQMDIFrame.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/grid_items.h"
#include "win32/win32_user.h"

namespace {
// One cell tool is open at a time: its EndTool must not run again while it tells its cell, and the
// opener keeps the modeless one to find it again.
bool ending_tool = false;
CGridToolForGridItem* current_tool = nullptr;
} // namespace

BEGIN_MESSAGE_MAP(CGridToolForGridItem, CVQGridTool)
ON_MESSAGE(WM_ACTIVATEAPP, OnActivateApp)
END_MESSAGE_MAP()

CGridToolForGridItem::CGridToolForGridItem(CVQGraphObject* object, CWnd* parent)
    : CVQGridTool(parent), m_object(object) {
    ending_tool = false;
}

CGridToolForGridItem::~CGridToolForGridItem() {
    LockFocusPropagation(false);
    if (current_tool == this)
        current_tool = nullptr;
}

CGridToolForGridItem* CGridToolForGridItem::GetCurrentTool() {
    return current_tool;
}

CListGridItem* CGridToolForGridItem::GetCell() const {
    return m_object != nullptr ? dynamic_cast<CListGridItem*>(m_object->GetParent()) : nullptr;
}

void CGridToolForGridItem::LockFocusPropagation(bool lock) {
    if (lock) {
        if (!m_lockTaken)
            m_savedLock = CVQMDIFrame::s_bLockFocusPropagating;
        CVQMDIFrame::s_bLockFocusPropagating = true;
        m_lockTaken = true;
    } else if (m_lockTaken) {
        CVQMDIFrame::s_bLockFocusPropagating = m_savedLock;
        m_lockTaken = false;
    }
}

BOOL CGridToolForGridItem::OnInitDialog() {
    CVQGridTool::OnInitDialog();
    if ((GetToolFlags() & start_search) != 0 && !GetToolText().IsEmpty())
        if (auto* grid = dynamic_cast<CFitGrid*>(GetGrid()))
            grid->StartISearch(static_cast<const char*>(GetToolText()), 1);
    return TRUE;
}

void CGridToolForGridItem::RefreshCell() {
    CListGridItem* cell = GetCell();
    if (cell == nullptr)
        return;
    cell->InvalidateItem();
    if (HWND grid = vqgrid::grid_window(*cell); grid != nullptr && ::IsWindow(grid))
        ::SetFocus(grid);
}

bool CGridToolForGridItem::EndTool(bool ok, bool byMouse) {
    if (GetSafeHwnd() != nullptr && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (ending_tool || GetSafeHwnd() == nullptr)
        return false;
    ending_tool = true;
    if (IsModeless()) {
        const HWND self = m_hWnd;
        if (CListGridItem* cell = GetCell()) {
            if (ok)
                cell->OnDropDownAccepted(byMouse);
            else
                cell->OnDropDownCancelled(byMouse);
        }
        // The cell's handlers may have closed the tool themselves.
        if (!::IsWindow(self)) {
            ending_tool = false;
            return false;
        }
        if (CListGridItem* cell = GetCell())
            cell->OnDropDownClosed();
        RefreshCell();
        LockFocusPropagation(false);
        DestroyWindow(); // PostNcDestroy deletes the tool: nothing of it is touched after this
        ending_tool = false;
        return true;
    }
    CListGridItem* cell = GetCell();
    if (cell != nullptr && !cell->CanCloseDropDown(ok)) {
        ending_tool = false;
        return false;
    }
    ending_tool = false;
    return CVQGridTool::EndTool(ok, byMouse);
}

void CGridToolForGridItem::PostNcDestroy() {
    CVQGridTool::PostNcDestroy();
    if (IsModeless())
        delete this;
}

LRESULT CGridToolForGridItem::OnActivateApp(WPARAM wParam, LPARAM) {
    if (wParam == 0)
        EndTool(false, false);
    return 0;
}

int CGridToolForGridItem::OpenForCell(CListGridItem& cell, CVQGrid* grid, std::uint32_t flags,
                                      const CString& text, SIZE requested) {
    HWND gridWnd = nullptr;
    const RECT r = cell_on_screen(cell, gridWnd);
    CWnd* parent = gridWnd != nullptr ? CWnd::FromHandle(gridWnd) : nullptr;
    auto* tool = new CGridToolForGridItem(&cell.GetDropDownButton(), parent);
    tool->SetToolInfo(0, flags, text);
    tool->SetCellRect(r);
    tool->SetRequestedSize(requested);
    tool->SetGrid(grid);
    Modal_counter_guard guard;
    if ((flags & modeless_cell_tool) != 0) {
        tool->LockFocusPropagation(true);
        if (!tool->Create(parent)) {
            delete tool;
            return -1;
        }
        current_tool = tool;
        tool->ShowWindow(SW_SHOW);
        return 0;
    }
    const bool saved = CVQMDIFrame::s_bLockFocusPropagating;
    CVQMDIFrame::s_bLockFocusPropagating = true;
    const int result = static_cast<int>(tool->DoModal());
    CVQMDIFrame::s_bLockFocusPropagating = saved;
    delete tool;
    if (result == -1)
        return -1;
    if (result == IDOK)
        cell.OnDropDownAccepted(true);
    else
        cell.OnDropDownCancelled(false);
    cell.OnDropDownClosed();
    cell.InvalidateItem();
    if (gridWnd != nullptr && ::IsWindow(gridWnd))
        ::SetFocus(gridWnd);
    return result;
}
