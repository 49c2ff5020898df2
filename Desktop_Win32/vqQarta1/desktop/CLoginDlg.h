// The system's own login: "This program is password protected", the user and the password (marks
// only), each at most 30 characters. It lives on the dialog thread, so any thread may ask it.
#pragma once

#include "desktop/Qarta_dialog.h"

#include <mutex>
#include <string>

class CLoginDlg : public Qarta_dialog {
public:
    enum : UINT { IDD = 327, user_id = 1245, password_id = 1246 };
    static constexpr std::size_t max_field = 30;

    CLoginDlg();
    ~CLoginDlg() override;

    // Shows the prompt with `user` filled in and waits: true on OK, with both fields handed back. The
    // password leaves the dialog with the answer: nothing of it stays behind for the next prompt.
    bool ask(std::string& user, std::string& password);

protected:
    BOOL OnInitDialog() override;
    void before_show() override;
    void after_show() override;
    void OnOK() override;
    void OnCancel() override;

private:
    std::mutex m_fieldsMutex;
    std::string m_strUserName;
    std::string m_strPassword;
};
