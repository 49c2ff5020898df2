#include "forms/type_folder_prompts.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_user.h"

#include <algorithm>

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

CTypeChoiceDlg::CTypeChoiceDlg(CWnd* parent)
    : CTypePromptDlg(template_id, parent), m_types(FileableTypes()) {}

std::vector<std::pair<std::string, std::uint32_t>> CTypeChoiceDlg::FileableTypes() {
    std::vector<std::pair<std::string, std::uint32_t>> types;
    // The model's own types: not collections, not the kernel's, not the storage of dialogs and pages.
    for (qType* type : qEngine_resources::instance().get_types())
        if (type != nullptr && !type->is_collection_type() && type->origin() > 0 &&
            type->get_type_code() != kernel::ui_source::dialog_type_code &&
            type->get_type_code() != kernel::ui_source::page_type_code)
            types.emplace_back(type->GetName(), type->get_type_code());
    std::sort(types.begin(), types.end());
    return types;
}

BOOL CTypeChoiceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, list_id);
    for (const auto& [name, code] : m_types)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (!m_types.empty())
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    ::SetFocus(list);
    return FALSE;
}

void CTypeChoiceDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_LBIndex(pDX, list_id, m_choice);
}

namespace type_folders {

Prompts dialog_prompts() {
    Prompts prompts;
    prompts.ask_text = [](const std::string& label, std::string& text) {
        CTypeNameDlg dialog(AfxGetMainWnd(), label, text);
        if (dialog.DoModal() != IDOK || dialog.m_name.IsEmpty())
            return false;
        text = static_cast<const char*>(dialog.m_name);
        return true;
    };
    prompts.choose_type = [](std::uint32_t& type_code) {
        CTypeChoiceDlg dialog(AfxGetMainWnd());
        if (dialog.DoModal() != IDOK || dialog.m_choice < 0 ||
            dialog.m_choice >= static_cast<int>(dialog.GetTypes().size()))
            return false;
        type_code = dialog.GetTypes()[static_cast<std::size_t>(dialog.m_choice)].second;
        return true;
    };
    return prompts;
}

} // namespace type_folders
