#include "forms/CTypeSelectingDlg.h"

#include "vqkernel/ports/CVQTypeDocPort.h"
#include "vqkernel/qType.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CTypeSelectingDlg, CTypePromptDlg)
ON_CONTROL(LBN_DBLCLK, CTypeSelectingDlg::list_id, OnListDblClk)
END_MESSAGE_MAP()

CTypeSelectingDlg::CTypeSelectingDlg(CWnd* parent) : CTypePromptDlg(template_id, parent) {}

std::vector<std::pair<std::string, std::uint32_t>> CTypeSelectingDlg::UserTypes() {
    // The types the document's type port lists, in its order.
    std::vector<std::pair<std::string, std::uint32_t>> types;
    for (qType* type : CVQTypeDocPort::UserTypes())
        types.emplace_back(type->GetName(), type->get_type_code());
    return types;
}

BOOL CTypeSelectingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, list_id);
    if (m_bMultiple) {
        ::SetWindowLongA(list, GWL_STYLE, ::GetWindowLongA(list, GWL_STYLE) | LBS_EXTENDEDSEL);
        ::SetWindowPos(list, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    if (!m_bShowPath) {
        ::ShowWindow(::GetDlgItem(m_hWnd, path_label_id), SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, path_id), SW_HIDE);
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - path_row_height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SetDlgItemTextA(m_hWnd, path_id, m_strPath);

    if (m_pDocument != nullptr) {
        // The list sorts itself; the preselected line is found by its code once every line is in.
        for (const auto& [name, code] : UserTypes()) {
            const auto at = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            if (at >= 0)
                ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(code));
        }
        const auto count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count && m_nSelectedType != no_type; ++i)
            if (::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == m_nSelectedType) {
                if (m_bMultiple)
                    ::SendMessageA(list, LB_SETSEL, TRUE, i);
                else
                    ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                break;
            }
    }
    ::SetFocus(list);
    return FALSE;
}

void CTypeSelectingDlg::OnOK() {
    HWND list = ::GetDlgItem(m_hWnd, list_id);
    LRESULT line = LB_ERR;
    if (m_bMultiple) {
        int first = 0;
        if (::SendMessageA(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first)) == 1)
            line = first;
    } else {
        line = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    }
    m_nSelectedType =
        line >= 0 ? static_cast<long>(::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0))
                  : no_type;
    HWND path = ::GetDlgItem(m_hWnd, path_id);
    std::string text(static_cast<std::size_t>(std::max(0, ::GetWindowTextLengthA(path))) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        std::max(0, ::GetWindowTextA(path, text.data(), static_cast<int>(text.size())))));
    m_strPath = text.c_str();
    EndDialog(IDOK);
}

void CTypeSelectingDlg::OnListDblClk() {
    OnOK();
}
