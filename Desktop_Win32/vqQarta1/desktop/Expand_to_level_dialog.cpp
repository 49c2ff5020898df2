#include "desktop/Expand_to_level_dialog.h"

#include "mfc/afx_app.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <cctype>
#include <string>

Expand_to_level_dialog::Expand_to_level_dialog(CWnd* pParent) : CDialog(IDD, pParent) {}

Expand_to_level_dialog::~Expand_to_level_dialog() {
    if (m_hWnd)
        DestroyWindow();
}

bool Expand_to_level_dialog::ParseLevel(const CString& text, int& level) {
    std::string s = text.str();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.erase(s.begin());
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    if (s.empty() || s.size() > static_cast<std::size_t>(max_chars))
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    level = std::stoi(s);
    return true;
}

BOOL Expand_to_level_dialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The user types the level over the one offered.
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_LEVEL)) {
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    }
    return FALSE;
}

void Expand_to_level_dialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    int level = 0;
    if (!ParseLevel(m_strLevel, level)) {
        AfxMessageBox("Enter a level from 0 to 99.", MB_ICONWARNING | MB_OK);
        if (HWND edit = ::GetDlgItem(m_hWnd, IDC_LEVEL)) {
            ::SetFocus(edit);
            ::SendMessageA(edit, EM_SETSEL, 0, -1);
        }
        return;
    }
    EndDialog(IDOK);
}

void Expand_to_level_dialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_LEVEL, m_strLevel);
    DDV_MaxChars(pDX, m_strLevel, max_chars);
}
