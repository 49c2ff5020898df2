#include "forms/type_folder_prompts.h"

#include "forms/CTypeSelectingDlg.h"

#include "desktop/CAddModifyDlg.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQDialog.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CTypePromptDlg, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

LRESULT CTypePromptDlg::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}

namespace type_folders {

Prompts dialog_prompts(CVQSuperDoc* document) {
    Prompts prompts;
    prompts.ask_text = [](const std::string& label, std::string& text) {
        CAddModifyDlg dialog(CWnd::GetSafeOwner());
        dialog.m_strLabel = label.c_str();
        dialog.m_strText = text.c_str();
        if (dialog.DoModal() != IDOK || dialog.m_strText.IsEmpty())
            return false;
        text = static_cast<const char*>(dialog.m_strText);
        return true;
    };
    prompts.choose_type = [document](std::uint32_t& type_code) {
        // Over the window the folder is worked in, which waits meanwhile.
        CTypeSelectingDlg dialog(CWnd::GetSafeOwner());
        dialog.m_pDocument = document;
        dialog.m_bShowPath = 0;
        if (dialog.DoModal() != IDOK || dialog.m_nSelectedType == CTypeSelectingDlg::no_type)
            return false;
        type_code = static_cast<std::uint32_t>(dialog.m_nSelectedType);
        return true;
    };
    return prompts;
}

} // namespace type_folders
