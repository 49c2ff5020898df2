#include "document/app_settings_dialog.h"

#include "vqcore/string_collate.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"

#include <algorithm>

CAppSettingsDlg::CAppSettingsDlg(long document_type_id, CWnd* parent)
    : CVQDialog(IDD, parent), m_nDocumentTypeId(document_type_id), m_types(entity_types()) {}

std::vector<std::pair<long, std::string>> CAppSettingsDlg::entity_types() {
    std::vector<std::pair<long, std::string>> out;
    for (qType* type : qEngine_resources::instance().get_types())
        if (!type->is_script_class() && !type->is_collection_type())
            out.emplace_back(static_cast<long>(type->get_type_code()), type->GetName());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return string_collate_fun(a.second.c_str(), b.second.c_str()) < 0;
    });
    return out;
}

BOOL CAppSettingsDlg::OnInitDialog() {
    CVQDialog::OnInitDialog();
    HWND combo = ::GetDlgItem(m_hWnd, IDC_DOCUMENT_TYPE);
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("(none)"));
    int selected = 0;
    for (std::size_t i = 0; i < m_types.size(); ++i) {
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_types[i].second.c_str()));
        if (m_types[i].first == m_nDocumentTypeId)
            selected = static_cast<int>(i) + 1;
    }
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return TRUE;
}

void CAppSettingsDlg::OnOK() {
    const auto at = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_DOCUMENT_TYPE), CB_GETCURSEL, 0, 0);
    if (at == 0)
        m_nDocumentTypeId = 0;
    else if (at > 0 && static_cast<std::size_t>(at) <= m_types.size())
        m_nDocumentTypeId = m_types[static_cast<std::size_t>(at) - 1].first;
    EndDialog(IDOK);
}
