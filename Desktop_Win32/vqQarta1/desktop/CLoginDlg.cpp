#include "desktop/CLoginDlg.h"

#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <utility>

namespace {

std::string field_text(HWND dialog, int id) {
    char text[CLoginDlg::max_field + 2] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    std::string taken = text;
    if (taken.size() > CLoginDlg::max_field)
        taken.resize(CLoginDlg::max_field);
    return taken;
}

void forget(std::string& secret) {
    secret.assign(secret.size(), '\0');
    secret.clear();
}

} // namespace

CLoginDlg::CLoginDlg() : Qarta_dialog(IDD) {}

CLoginDlg::~CLoginDlg() {
    forget(m_strPassword);
}

bool CLoginDlg::ask(std::string& user, std::string& password) {
    bool confirmed = false;
    std::string takenUser, takenPassword;
    const int answer = run_prepared([&] {
        std::lock_guard lock(m_fieldsMutex);
        m_strUserName = user.substr(0, max_field);
    });
    {
        std::lock_guard lock(m_fieldsMutex);
        confirmed = answer == IDOK;
        if (confirmed) {
            takenUser = m_strUserName;
            takenPassword = m_strPassword;
        }
        forget(m_strPassword);
    }
    if (!confirmed)
        return false;
    user = std::move(takenUser);
    password = std::move(takenPassword);
    return true;
}

BOOL CLoginDlg::OnInitDialog() {
    Qarta_dialog::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, user_id, EM_LIMITTEXT, max_field, 0);
    ::SendDlgItemMessageA(m_hWnd, password_id, EM_LIMITTEXT, max_field, 0);
    return TRUE;
}

// The title names the product; the user field shows the name asked for.
void CLoginDlg::before_show() {
    SetWindowText("Vorel 11.1 MR2");
    std::string user;
    {
        std::lock_guard lock(m_fieldsMutex);
        user = m_strUserName;
    }
    ::SetDlgItemTextA(m_hWnd, user_id, user.c_str());
}

// With a user named, only the password is left to type: its edit is emptied and takes the caret.
void CLoginDlg::after_show() {
    bool named = false;
    {
        std::lock_guard lock(m_fieldsMutex);
        named = !m_strUserName.empty();
    }
    HWND password = ::GetDlgItem(m_hWnd, password_id);
    if (named && password != nullptr) {
        ::SetWindowTextA(password, "");
        ::SetFocus(password);
    } else if (HWND user = ::GetDlgItem(m_hWnd, user_id)) {
        ::SetFocus(user);
    }
}

void CLoginDlg::OnOK() {
    {
        std::lock_guard lock(m_fieldsMutex);
        m_strUserName = field_text(m_hWnd, user_id);
        forget(m_strPassword);
        m_strPassword = field_text(m_hWnd, password_id);
    }
    ::SetDlgItemTextA(m_hWnd, password_id, "");
    Qarta_dialog::OnOK();
}

// The typed password goes with the prompt, whatever the answer: the next prompt never shows it.
void CLoginDlg::OnCancel() {
    ::SetDlgItemTextA(m_hWnd, password_id, "");
    Qarta_dialog::OnCancel();
}
