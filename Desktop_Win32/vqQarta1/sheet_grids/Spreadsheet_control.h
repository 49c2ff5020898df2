// The spreadsheet control of run-time forms: a sheet frame over a collection of the item its page shows,
// found by the control's data expression ("self.Activities"), in the presentation the preset expression
// names (the collection's own name when it names none). It follows the page's item, and files dropped
// on it from other programs run the form's drop handler once per file, the row under the drop being
// "choice".
#pragma once

#include "sheet_view/Spreadsheet_frame.h"

#include "controls/CFitDlgControl.h"
#include "forms/CDynControlsBuilder.h"
#include "forms/Collection_rows_control.h"

#include <string>

class Spreadsheet_control : public Spreadsheet_frame, public CFitDlgControl, public Collection_rows_control {
public:
    using Create_info = CDynControlsBuilder::Sheet_create_info;

    Spreadsheet_control();
    ~Spreadsheet_control() override;

    // The settings the form builder gathered, copied before the window exists.
    void SetCreateInfo(const Create_info& info) { m_info = info; }
    const Create_info& GetCreateInfo() const noexcept { return m_info; }
    void SetDataExpression(const std::string& expression) { m_dataExpression = expression; }
    const std::string& GetDataExpression() const noexcept { return m_dataExpression; }
    // The presentation shown over the collection.
    std::string PresentationName() const;
    // Opens the sheet over the collection of the item the page shows now; false (with the reason)
    // when the expression names no collection of it or the repository has no such presentation.
    bool Rebind(std::string* error = nullptr);
    qCollection* GetBoundCollection() const override { return m_collection; }
    HWND GetControlHwnd() const override { return m_hWnd; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;

private:
    void OnDropFiles(HDROP drop);

    Create_info m_info;
    std::string m_dataExpression;
    qCollection* m_collection = nullptr;
};

// Gives the forms builder its maker of spreadsheet controls (at start-up, with the other grids).
void install_spreadsheet_control_maker();
