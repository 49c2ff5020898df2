// The grid control of run-time forms: an entity grid whose rows are a collection of the item its data
// server shows, found by the control's data expression ("self.Activities"), with the columns of the
// elements' type.
#pragma once

#include "entity_grids/CFitDlgControl.h"
#include "entity_grids/CVQGridControl.h"
#include "forms/Collection_rows_control.h"

#include <string>

class CFitEntityGrid;
class qCollection;

class CFormGridControl : public CEntityGridControl, public Collection_rows_control {
public:
    CFormGridControl(qType* elementType, long id);
    ~CFormGridControl() override;

    void SetDataExpression(const std::string& expression);
    const std::string& GetDataExpression() const noexcept { return m_dataExpression; }
    // Finds the collection for the item the control's server shows now; false (with the reason) when
    // the expression names no collection of it.
    bool Rebind(std::string* error = nullptr);
    qCollection* GetBoundCollection() const override { return m_collection; }
    HWND GetControlHwnd() const override { return m_hWnd; }
    // Controls linked to the grid show its focused row; without one they are disabled (or hidden).
    CFitServer* GetLinkServer() override;
    // Hidden: the grid inside lets the mouse go too, and its data entries are logged out.
    void ReleaseMouseCapture() override;
    // The form's drop handler ("_ppOnDropFiles"): with one, files dropped on the grid from other
    // programs run it once per file, with the row under the drop as "choice" and the form's item as self.
    void SetDropFilesAction(const std::string& handler);
    const std::string& GetDropFilesAction() const noexcept { return m_dropFilesAction; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;

private:
    // The focused row server shows the grid's focused row, and the controls following it know.
    void SyncFocusedRow();

    void OnDropFiles(HDROP drop);

    std::string m_dataExpression;
    std::string m_dropFilesAction;
    qCollection* m_collection = nullptr;
    CFitServer m_portServer; // the owner of the rows, for the grid's port
};
