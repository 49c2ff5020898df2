// The dialogs of the database commands: the driver choice, the database the driver opens, the login, the
// password change and the database settings; and the set of answers the commands ask through them.
#pragma once

#include "document/database_commands.h"

#include "mfc/afx_controls.h"
#include "vqframe/CVQDialog.h"

#include <string>
#include <vector>

// The drivers the program has, by name; OK gives the chosen one.
class CDbSelectDialog : public CVQDialog {
public:
    enum { IDD = 520, IDC_DRIVERS = 1001 };
    explicit CDbSelectDialog(std::vector<std::string> drivers, CWnd* parent = nullptr);
    // Runs the dialog modally: the chosen driver, empty when cancelled or when none was chosen.
    std::string select();
    const std::string& chosen() const noexcept { return m_strChosen; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<std::string> m_drivers;
    std::string m_strChosen;
};

// The database a driver opens: a file for the embedded driver, connection keywords for a server.
class Database_name_dialog : public CVQDialog {
public:
    enum { IDD = 521, IDC_PROMPT = 1011, IDC_NAME = 1002 };
    Database_name_dialog(const std::string& driver, std::string proposal, CWnd* parent = nullptr);
    const std::string& name() const noexcept { return m_strName; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_strDriver;
    std::string m_strName;
};

// User and password; the password box shows marks only and the text is dropped with the dialog.
class CDbLoginDialog : public CVQDialog {
public:
    enum { IDD = 522, IDC_USER = 1003, IDC_PASSWORD = 1004 };
    explicit CDbLoginDialog(CWnd* parent = nullptr);
    ~CDbLoginDialog() override;
    const std::string& user() const noexcept { return m_strUser; }
    const std::string& password() const noexcept { return m_strPassword; }

    void OnOK() override;

private:
    std::string m_strUser;
    std::string m_strPassword;
};

// The old password, the new one and its repetition.
class CModifyPassDlg : public CVQDialog {
public:
    enum { IDD = 523, IDC_OLD = 1005, IDC_NEW = 1006, IDC_REPEATED = 1007 };
    explicit CModifyPassDlg(CWnd* parent = nullptr);
    ~CModifyPassDlg() override;
    const std::string& old_password() const noexcept { return m_strOld; }
    const std::string& new_password() const noexcept { return m_strNew; }
    const std::string& repeated() const noexcept { return m_strRepeated; }

    void OnOK() override;

private:
    std::string m_strOld, m_strNew, m_strRepeated;
};

// The database settings of the session: cache size, read buffer and the interval at which other users'
// commits are taken. OK takes them only when each is a whole number; the options' own lower bounds then
// apply as when they are loaded.
class CDbSettingDialog : public CVQDialog {
public:
    enum { IDD = 524, IDC_CACHE = 1008, IDC_BUFFER = 1009, IDC_REFRESH = 1010, IDC_ERROR = 1012 };
    CDbSettingDialog(vqdoc::Database_options options, CWnd* parent = nullptr);
    const vqdoc::Database_options& options() const noexcept { return m_options; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    vqdoc::Database_options m_options;
};

namespace vqdoc {

// The database commands' questions answered through the dialogs above (and the system's message box and
// save prompt), owned by `parent`.
Database_ui make_database_ui(CWnd* parent);

// Runs the settings dialog over the session's options; on OK they are taken, bounded as loaded ones
// are, and saved under `registry` (may be null). True when taken.
bool EditDatabaseSettings(Database_session& session, HKEY__* registry, CWnd* parent);

} // namespace vqdoc
