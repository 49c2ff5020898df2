#include "desktop/CReportGrid.h"

#include "desktop/CReportPointerTool.h"
#include "desktop/CReportTrackTool.h"

#include "figura/CDrawArea.h"
#include "figura/CEntityGraphicClipboadUtil.h"
#include "figura/CShape.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_resource.h"
#include "vqgrid/Graphic_item_area.h"
#include "vqgrid/grid_items.h"
#include "win32/win32_user.h"

namespace {

CDrawArea* report_area_of(CVQGridItem* item) {
    auto* graphic = dynamic_cast<CGraphicItem*>(item);
    return graphic != nullptr ? graphic->GetDrawArea() : nullptr;
}

bool report_key_down(int key) {
    return ::GetKeyState(key) < 0;
}

// Tab walks the shapes that are drawn and may be selected.
constexpr long report_tab_filter = shape_filter::selectable | shape_filter::drawn;

} // namespace

CReportGrid::CReportGrid(CDocument* document) : m_pDocument(document) {}

CReportGrid::~CReportGrid() {
    CReportTrackTool::Instance().Forget(*this);
    link(nullptr, 0, 0);
    m_selectionServer.reset();
    m_currentItem.release();
}

CVQGridItem* CReportGrid::GetCurrentItem() const noexcept {
    return static_cast<CVQGridItem*>(m_currentItem.get());
}

void CReportGrid::SetCurrentItem(CVQGridItem* item) {
    m_currentItem = item;
}

// ---- The areas

std::vector<CDrawArea*> CReportGrid::GetAreas() const {
    std::vector<CDrawArea*> areas;
    const int rows = GetRowNo();
    const int cols = GetColNo();
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            if (CDrawArea* area = report_area_of(GetGridItem(col, row)))
                areas.push_back(area);
    return areas;
}

CDrawArea* CReportGrid::area_at(int x, int y) const {
    const POINT point{x, y};
    if (CDrawArea* area = report_area_of(PointToItem(point)))
        return area;
    // A cell spanning several raster cells is found only at its first one; the others lie in its span.
    for (CDrawArea* area : GetAreas())
        if (::PtInRect(&area->GetPhysicalRect(), point))
            return area;
    return nullptr;
}

CDrawArea* CReportGrid::current_area() const {
    return report_area_of(GetCurrentItem());
}

CDrawArea* CReportGrid::neighbour_area(const CDrawArea* area, bool next) const {
    const auto* own = dynamic_cast<const Graphic_item_area*>(area);
    int col = -1;
    int row = -1;
    if (own == nullptr || !ItemToPos(&own->GetGraphItem(), col, row))
        return nullptr;
    row += next ? 1 : -1;
    if (col < 1 || row < 1 || row >= GetRowNo())
        return nullptr;
    return report_area_of(GetGridItem(col, row));
}

int CReportGrid::selection_count() const {
    int count = 0;
    for (const CDrawArea* area : GetAreas())
        count += area->GetSelectionCount();
    return count;
}

int CReportGrid::selected_area_count() const {
    int count = 0;
    for (const CDrawArea* area : GetAreas())
        if (area->GetSelectionCount() > 0)
            ++count;
    return count;
}

CDrawArea* CReportGrid::single_selected_area() const {
    CDrawArea* found = nullptr;
    for (CDrawArea* area : GetAreas()) {
        if (area->GetSelectionCount() == 0)
            continue;
        if (found != nullptr)
            return nullptr;
        found = area;
    }
    return found;
}

void CReportGrid::refresh_selection() {
    const std::vector<CDrawArea*> areas = GetAreas();
    for (CDrawArea* area : areas)
        area->SetLinks();
    if (selection_count() > 0) {
        auto server = std::make_unique<CFitServer>(1, -1, 0, 0, 0);
        server->SetDataRoutingMode(1);
        server->SetMultiDataServers(0, static_cast<long>(GetRowNo()) * GetColNo() - 1);
        long slot = 0;
        for (CDrawArea* area : areas)
            if (area->GetSelectionCount() > 0)
                server->link(area, 0, slot++);
        // The grid moves to the new server before the old one goes.
        link(server.get(), 0, 0);
        m_selectionServer = std::move(server);
    } else if (CVQGridItem* item = GetCurrentItem()) {
        link(item, 0, 0);
    }
}

bool CReportGrid::OnContextMenuBuild() {
    CString caption;
    SetPropertiesCaption(AfxLoadString(properties_string, caption) && !caption.IsEmpty()
                             ? std::string(static_cast<const char*>(caption))
                             : std::string("Proprietà"));
    return true;
}

// ---- Painting

void CReportGrid::BringUpToDate() {
    if (m_hWnd != nullptr)
        UpdateWindow();
}

void CReportGrid::RepaintGrid() {
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&client);
    InvalidateRgn(&rgn, FALSE);
    BringUpToDate();
}

// ---- Tool message source

void CReportGrid::OnToolPressBegin(CTool&) {
    if (m_hWnd != nullptr)
        ::SetCapture(m_hWnd);
}

void CReportGrid::OnToolPressEnd(CTool&) {
    if (m_hWnd != nullptr && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

// ---- Mouse

void CReportGrid::OnLButtonDown(POINT point) {
    ::SetFocus(m_hWnd);
    CDrawArea* area = current_area();
    if (area == nullptr)
        return;
    if (area->GetSelectedToolId() == CDrawArea::pointer_tool_id) {
        if (m_pointerTool)
            m_pointerTool->OnLButtonDown(point.x, point.y, 0);
        return;
    }
    // A drawing tool chosen for the current cell places its shapes there.
    if (CTool* tool = area->GetSelectedTool()) {
        SToolInitInfo context;
        context.window = m_hWnd;
        context.area = area;
        tool->InitContext(context);
        tool->OnLButtonDown(point.x, point.y, 1);
    }
}

void CReportGrid::OnMouseMove(POINT point) {
    if (m_pointerTool)
        m_pointerTool->OnMouseMove(point.x, point.y, 0);
}

bool CReportGrid::OnLButtonUp(POINT point) {
    if (m_pointerTool)
        m_pointerTool->OnLButtonUp(point.x, point.y, 0);
    if (InDragging())
        return false;
    SetCurrentItem(PointToItem(point));
    refresh_selection();
    return true;
}

// ---- Keys

void CReportGrid::OnKeyDown(UINT key) {
    const bool ctrl = report_key_down(VK_CONTROL);
    const bool shift = report_key_down(VK_SHIFT);
    if ((ctrl && key == 'C') || (ctrl && key == VK_INSERT)) {
        // A copy takes the shapes of one drawing only.
        if (CDrawArea* area = single_selected_area())
            CEntityGraphicClipboadUtil(area).CopySelection();
        return;
    }
    if ((ctrl && key == 'X') || (shift && key == VK_DELETE)) {
        if (CDrawArea* area = single_selected_area())
            CEntityGraphicClipboadUtil(area).CutSelection();
        return;
    }
    if ((ctrl && key == 'V') || (shift && key == VK_INSERT)) {
        if (CDrawArea* area = current_area())
            CEntityGraphicClipboadUtil(area).Paste(nullptr);
        return;
    }
    switch (key) {
    case VK_ESCAPE:
        for (CDrawArea* area : GetAreas())
            area->OnKeyDown(VK_ESCAPE, 1);
        refresh_selection();
        break;
    case VK_DELETE:
        for (CDrawArea* area : GetAreas())
            area->OnKeyDown(VK_DELETE, 1);
        break;
    case 'A':
        // Ctrl as it was when A went down: by the time a busy program reads the key, Ctrl may be up.
        if (ctrl)
            for (CDrawArea* area : GetAreas())
                area->SelectAll();
        refresh_selection();
        break;
    default:
        break;
    }
}

bool CReportGrid::OnTab(bool back) {
    CDrawArea* area = single_selected_area();
    if (area == nullptr)
        area = current_area();
    if (area == nullptr || area->GetSelectionCount() == 0 || area->GetShapeManager() == nullptr)
        return false;
    CShape* const first = area->GetSelectedAt(0);
    CShape* found = area->GetShapeManager()->GetNextDrawObject(first, !back, report_tab_filter);
    while (found == nullptr) {
        area->UnselectAll();
        area = neighbour_area(area, !back);
        if (area == nullptr) {
            RepaintGrid();
            return true;
        }
        if (const CShapeManager* manager = area->GetShapeManager())
            found = manager->GetNextDrawObject(nullptr, !back, report_tab_filter);
    }
    if (found != first) {
        area->SelectShape(found, true);
        RepaintGrid();
        refresh_selection();
    }
    return true;
}

BOOL CReportGrid::PreTranslateMessage(MSG* pMsg) {
    if (pMsg != nullptr && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && pMsg->hwnd == m_hWnd &&
        OnTab(report_key_down(VK_SHIFT)))
        return TRUE;
    return CBaseGrid::PreTranslateMessage(pMsg);
}

// ---- Messages

LRESULT CReportGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_CREATE: {
        const LRESULT created = CBaseGrid::WindowProc(message, wParam, lParam);
        if (created != -1)
            m_pointerTool = std::make_unique<CReportPointerTool>(*this);
        return created;
    }
    case WM_LBUTTONDOWN:
        if (IsInResizeZone(point))
            break;
        OnLButtonDown(point);
        return 0;
    case WM_MOUSEMOVE:
        if (IsInResizeZone(point) || InDragging())
            break;
        OnMouseMove(point);
        return 0;
    case WM_LBUTTONUP:
        if (OnLButtonUp(point))
            return 0;
        // The base grid ends its column resize.
        break;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_DESTROY:
        m_pointerTool.reset();
        break;
    default:
        break;
    }
    return CBaseGrid::WindowProc(message, wParam, lParam);
}
