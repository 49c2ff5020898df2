// The document's script commands as the menus and keys reach them.
#include "document/CRureVevDoc.h"
#include "document/script_commands.h"

#include "mfc/afx_cmdtarget.h"

void CRureVevDoc::OnShowDebugger() {
    vqdoc::ShowDebugger(*this);
}

void CRureVevDoc::OnFindInBasicFiles() {
    vqdoc::FindInBasicFiles(*this, [](std::string& text, vqdoc::Search_options& options) {
        CFindInFilesDlg dialog;
        dialog.m_strText = text;
        dialog.m_options = options;
        if (dialog.DoModal() != IDOK)
            return false;
        text = dialog.m_strText;
        options = dialog.m_options;
        return true;
    });
}

void CRureVevDoc::OnToggleExceptionDebugging() {
    vqdoc::ToggleExceptionDebugging(*this);
}

void CRureVevDoc::OnUpdateExceptionDebugging(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(vqdoc::IsExceptionDebuggingOn(*this) ? 1 : 0);
}

void CRureVevDoc::OnEditScriptModule() {
    vqdoc::EditScriptModule(*this, [](const std::vector<std::string>& names) {
        Module_choice_dialog dialog(names);
        return dialog.DoModal() == IDOK ? dialog.chosen() : std::string();
    });
}
