#include "forms/CFormGridControl.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "forms/Dropped_files_handler.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "win32/win32_user.h"

#include <vector>

CFormGridControl::CFormGridControl(qType* elementType, long id)
    : CEntityGridControl(nullptr, elementType, id, 1) {
    if (elementType != nullptr)
        GetFactory()->AddPropertyColumns(elementType, -1, "");
    GetFactory()->SetDocPortServer(&m_portServer);
    GetFactory()->SetFocusedRowListener([this] {
        const std::vector<CFitClient*> followers = GetFactory()->GetFocusedRowServer().get_clients();
        for (CFitClient* client : followers)
            if (auto* control = dynamic_cast<CFitDlgControl*>(client))
                control->UpdateState(true);
    });
}

void CFormGridControl::ReleaseMouseCapture() {
    CFitDlgControl::ReleaseMouseCapture();
    if (CFitEntityGrid* grid = GetGrid();
        grid != nullptr && grid->GetSafeHwnd() != nullptr && ::GetCapture() == grid->GetSafeHwnd())
        ::ReleaseCapture();
    LogoutDataEntry();
}

void CFormGridControl::SetDropFilesAction(const std::string& handler) {
    m_dropFilesAction = handler;
    if (GetSafeHwnd() != nullptr)
        ::DragAcceptFiles(GetSafeHwnd(), m_dropFilesAction.empty() ? FALSE : TRUE);
}

LRESULT CFormGridControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return CEntityGridControl::WindowProc(message, wParam, lParam);
}

void CFormGridControl::OnDropFiles(HDROP drop) {
    POINT at{};
    const std::vector<std::string> paths = Dropped_files_handler::take_paths(drop, at);
    if (paths.empty() || m_dropFilesAction.empty() || GetControlState() > state_normal)
        return;
    // The row under the drop, when it lands on one.
    qItem* row = nullptr;
    if (CFitEntityGrid* grid = GetGrid(); grid != nullptr && grid->GetSafeHwnd() != nullptr) {
        POINT in_grid = at;
        ::MapWindowPoints(GetSafeHwnd(), grid->GetSafeHwnd(), &in_grid, 1);
        int col = -1, grid_row = -1;
        if (grid->PosToItem(in_grid, col, grid_row) && grid_row >= 0)
            if (Doc_item* doc = GetFactory()->GetRowDocItem(grid->GridRowToDataRow(grid_row)))
                row = doc->GetQItem();
    }
    const Dropped_files_handler::Result r =
        Dropped_files_handler::run(m_dropFilesAction, paths, row, GetEvaluatorItem());
    // The handler's own error is the user's to see; the other files of the drop ran nonetheless.
    if (!r.error.empty())
        ::MessageBoxA(GetSafeHwnd(), r.error.c_str(), "Dropped files", MB_OK | MB_ICONEXCLAMATION);
}

CFitServer* CFormGridControl::GetLinkServer() {
    return &GetFactory()->GetFocusedRowServer();
}

CFormGridControl::~CFormGridControl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    // The factory outlives this part of the object: it must not keep the port server.
    GetFactory()->SetDocPortServer(nullptr);
    GetFactory()->SetFocusedRowListener({});
    m_portServer.SetServerItem(nullptr);
}

void CFormGridControl::SetDataExpression(const std::string& expression) {
    m_dataExpression = expression;
}

bool CFormGridControl::Rebind(std::string* error) {
    qItem* owner = GetEvaluatorItem();
    m_portServer.SetServerItem(owner);
    qCollection* collection = FindCollection(owner, m_dataExpression, error);
    if (collection == nullptr) {
        m_collection = nullptr;
        SyncFocusedRow();
        return false;
    }
    if (collection != m_collection) {
        m_collection = collection;
        if (GetSafeHwnd() != nullptr)
            SetCollection(collection);
    }
    SyncFocusedRow();
    return true;
}

void CFormGridControl::SyncFocusedRow() {
    // The grid may put its focus on a row of the new rows without reporting a move.
    Doc_item* focused =
        m_collection != nullptr && GetGrid() != nullptr ? GetGrid()->GetFocusedItem() : nullptr;
    qItem* item = focused != nullptr ? focused->GetQItem() : nullptr;
    CFitServer& rows = GetFactory()->GetFocusedRowServer();
    if (rows.GetServerItem() == item)
        return;
    rows.SetServerItem(item);
    for (CFitClient* client : std::vector<CFitClient*>(rows.get_clients()))
        if (auto* control = dynamic_cast<CFitDlgControl*>(client))
            control->UpdateState(true);
}

void CFormGridControl::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    Rebind();
}
