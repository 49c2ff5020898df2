// The dialogs of the database commands: the driver choice, the database the driver opens, the login, the
// password change and the database settings; and the set of answers the commands ask through them.
#pragma once

#include "document/database_commands.h"

#include "mfc/afx_controls.h"
#include "vqframe/CVQDialog.h"

#include <cstdint>
#include <string>
#include <vector>

// "Select database engine": the data sources the environment configuration registers in its set
// "DataSources" (each a name and the driver it stands for); OK or a double click takes the chosen one.
class CDbSelectDialog : public CVQDialog {
public:
    enum { IDD = 286, IDC_SOURCES = 1207 };
    static constexpr const char* sources_set = "DataSources";

    explicit CDbSelectDialog(CWnd* parent = nullptr);
    // Runs the dialog modally: the driver registered for the chosen data source; empty when cancelled,
    // when the source has no driver, or without a configuration.
    std::string select();
    // The line chosen when the dialog ended.
    const std::string& chosen() const noexcept { return m_strChosen; }
    // The driver the configuration registers for the data source `name`; empty for none.
    static std::string driver_of(const std::string& name);

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnSourceDblClk();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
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
    enum { IDD = 354, IDC_OLD = 1170, IDC_NEW = 1296, IDC_REPEATED = 1297 };
    explicit CModifyPassDlg(CWnd* parent = nullptr);
    ~CModifyPassDlg() override;
    const std::string& old_password() const noexcept { return m_strOld; }
    const std::string& new_password() const noexcept { return m_strNew; }
    const std::string& repeated() const noexcept { return m_strRepeated; }

    // Shown again after a refused entry, the dialog still holds what the user typed.
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_strOld, m_strNew, m_strRepeated;
};

// "Database options" of a database project: how the project works with its database (connected
// without locks, connected with a lock on edit, or a local file brought in step on demand), the
// computer and user its work is done in the name of, the cache size and whether check-in is refused.
class CDbSettingDialog : public CVQDialog {
public:
    enum {
        IDD = 321,
        IDC_MODE_NO_LOCKING = 1004,
        IDC_MODE_LOCK_ON_EDIT = 1005,
        IDC_MODE_LOCAL_FILE = 1006,
        IDC_MODE_3 = 1007,
        IDC_STATUS = 1242,
        IDC_COMPUTER_NAME = 1029,
        IDC_USER_NAME = 1252,
        IDC_USE_CURRENT_NAMES = 1251,
        IDC_CACHE_SIZE = 1253,
        IDC_CHECK_IN_DISABLED = 1259,
        IDC_LEAVE_MASTER = 1260,
    };
    // Bits of the archive's database word and of its document-type word that the dialog reads.
    enum : std::uint32_t {
        db_forces_local_file = 1u << 25,
        type_named_user = 0x1000,
        type_check_in_disabled = 0x2000,
    };
    static constexpr int mode_local_file = 2;

    explicit CDbSettingDialog(vqdoc::Database_session& session, CWnd* parent = nullptr);

    int m_nAccessMode = -1;
    CString m_strStatus;
    int m_nRefreshRate = 0; // seconds
    CString m_strComputerName;
    CString m_strUserName;
    int m_nUseCurrentNames = 1;
    int m_nCacheSize = 50000;
    int m_nCheckInDisabled = 0;
    int m_nLeaveMasterVersion = 0;
    int m_nModeAtOpen = -1;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnMode();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyModeRule();
    vqdoc::Database_session& m_session;
};

// "Database options" of a user: the connection, how often other users' commits are taken, the item
// cache and the read buffer. OK applies them, keeps them in the registry and saves the project.
class CUserDbSettingDialog : public CVQDialog {
public:
    enum { IDD = 24588, IDC_STATUS = 1242, IDC_REFRESH = 1247, IDC_CACHE = 1253, IDC_BUFFER = 1254 };

    explicit CUserDbSettingDialog(vqdoc::Database_session& session, CWnd* parent = nullptr);

    CString m_strStatus;
    int m_nRefreshRate = 0; // seconds
    int m_nCacheSize = 0;
    int m_nReadBuffer = 500;

    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    vqdoc::Database_session& m_session;
};

namespace vqdoc {

// The database commands' questions answered through the dialogs above (and the system's message box and
// save prompt), owned by `parent`.
Database_ui make_database_ui(CWnd* parent);

// The status line of the database options: the engine and the connection of a database project (a
// password in the connection shows as marks), or that the project is a local file.
std::string database_status_text(const Database_session& session, bool user_options);
// The database options of the project (its command), then of the user, each run modally for the
// session; true on OK.
bool EditDatabaseSettings(Database_session& session, CWnd* parent);
bool EditUserDatabaseSettings(Database_session& session, CWnd* parent);

} // namespace vqdoc
