#include "forms/type_folder_prompts.h"

#include "forms/CTypeSelectingDlg.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQDialog.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CTypePromptDlg, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

LRESULT CTypePromptDlg::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}

CTypeNameDlg::CTypeNameDlg(CWnd* parent, const std::string& label, const std::string& name)
    : CTypePromptDlg(template_id, parent), m_label(label.c_str()), m_name(name.c_str()) {}

BOOL CTypeNameDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, label_id, m_label + ":");
    ::SetFocus(::GetDlgItem(m_hWnd, name_id));
    return FALSE;
}

void CTypeNameDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, name_id, m_name);
}

namespace type_folders {

Prompts dialog_prompts(CVQSuperDoc* document) {
    Prompts prompts;
    prompts.ask_text = [](const std::string& label, std::string& text) {
        CTypeNameDlg dialog(AfxGetMainWnd(), label, text);
        if (dialog.DoModal() != IDOK || dialog.m_name.IsEmpty())
            return false;
        text = static_cast<const char*>(dialog.m_name);
        return true;
    };
    prompts.choose_type = [document](std::uint32_t& type_code) {
        CTypeSelectingDlg dialog(AfxGetMainWnd());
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
