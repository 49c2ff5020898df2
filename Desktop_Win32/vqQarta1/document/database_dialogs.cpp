#include "document/database_dialogs.h"

#include "controls/Save_file_dialog.h"

#include "document/CRureVevDoc.h"
#include "document/Document_host.h"

#include "mfc/afx_app.h"
#include "vqcore/informer.h"
#include "vqcore/ini_settings.h"
#include "vqcore/vq_string.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <utility>

namespace {

std::string item_text(const CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return std::string(static_cast<const char*>(text));
}

// Secrets are overwritten before their memory goes back.
void wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

} // namespace

// ---- Database engine choice

namespace {

// The entries of the configuration's data sources: (name, driver).
std::vector<std::pair<std::string, std::string>> data_sources() {
    std::vector<std::pair<std::string, std::string>> out;
    CAbstractIniSettings* ini = IsIniFileParsed() ? GetIniSettings() : nullptr;
    if (ini == nullptr)
        return out;
    string_array keys, values;
    ini->GetSetEntries(vq_string(""), vq_string(CDbSelectDialog::sources_set), keys, values);
    for (int i = 0; i < keys.GetSize(); ++i)
        out.emplace_back(keys[i].str(), i < values.GetSize() ? values[i].str() : std::string());
    return out;
}

} // namespace

BEGIN_MESSAGE_MAP(CDbSelectDialog, CVQDialog)
ON_CONTROL(LBN_DBLCLK, CDbSelectDialog::IDC_SOURCES, OnSourceDblClk)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDbSelectDialog::CDbSelectDialog(CWnd* parent) : CVQDialog(IDD, parent) {}

BOOL CDbSelectDialog::OnInitDialog() {
    CVQDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_SOURCES);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const auto& [name, driver] : data_sources()) {
        const std::string line = driver.empty() ? name + " (disabled)" : name;
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    if (::SendMessageA(list, LB_GETCOUNT, 0, 0) == 0)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(" (data sources not registered)"));
    else
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    return TRUE;
}

void CDbSelectDialog::OnSourceDblClk() {
    OnOK();
}

// The chosen line is read while the list still exists, whichever way the dialog ends.
void CDbSelectDialog::OnDestroy() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_SOURCES);
    const LRESULT at = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    m_strChosen.clear();
    if (at >= 0) {
        const LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
        if (length > 0) {
            std::string text(static_cast<std::size_t>(length) + 1, '\0');
            ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
            text.resize(std::strlen(text.c_str()));
            m_strChosen = text;
        }
    }
    CVQDialog::OnDestroy();
}

std::string CDbSelectDialog::driver_of(const std::string& name) {
    if (name.empty())
        return {};
    for (const auto& [source, driver] : data_sources())
        if (source == name)
            return driver;
    return {};
}

std::string CDbSelectDialog::select() {
    if (DoModal() != IDOK)
        return {};
    return driver_of(m_strChosen);
}

// ---- Database

Database_name_dialog::Database_name_dialog(const std::string& driver, std::string proposal, CWnd* parent)
    : CVQDialog(IDD, parent), m_strDriver(driver), m_strName(std::move(proposal)) {}

BOOL Database_name_dialog::OnInitDialog() {
    CVQDialog::OnInitDialog();
    SetDlgItemText(IDC_PROMPT, m_strDriver == "sqlite" ? "File del database:"
                                                       : "Connessione (parole chiave, senza password):");
    SetDlgItemText(IDC_NAME, m_strName.c_str());
    return TRUE;
}

void Database_name_dialog::OnOK() {
    m_strName = item_text(*this, IDC_NAME);
    if (m_strName.find_first_not_of(" \t") == std::string::npos) {
        ::MessageBoxA(m_hWnd,
                      m_strDriver == "sqlite"
                          ? "Scrivere il nome del file del database."
                          : "Scrivere la connessione al database (per esempio dbname=vorel).",
                      "Database", MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_NAME));
        return;
    }
    EndDialog(IDOK);
}

// ---- Login

CDbLoginDialog::CDbLoginDialog(CWnd* parent) : CVQDialog(IDD, parent) {}

CDbLoginDialog::~CDbLoginDialog() {
    wipe(m_strPassword);
}

void CDbLoginDialog::OnOK() {
    m_strUser = item_text(*this, IDC_USER);
    wipe(m_strPassword);
    m_strPassword = item_text(*this, IDC_PASSWORD);
    SetDlgItemText(IDC_PASSWORD, "");
    EndDialog(IDOK);
}

// ---- Password change

CModifyPassDlg::CModifyPassDlg(CWnd* parent) : CVQDialog(IDD, parent) {}

CModifyPassDlg::~CModifyPassDlg() {
    wipe(m_strOld);
    wipe(m_strNew);
    wipe(m_strRepeated);
}

BOOL CModifyPassDlg::OnInitDialog() {
    const BOOL focus = CVQDialog::OnInitDialog();
    SetDlgItemText(IDC_OLD, m_strOld.c_str());
    SetDlgItemText(IDC_NEW, m_strNew.c_str());
    SetDlgItemText(IDC_REPEATED, m_strRepeated.c_str());
    return focus;
}

void CModifyPassDlg::OnOK() {
    m_strOld = item_text(*this, IDC_OLD);
    m_strNew = item_text(*this, IDC_NEW);
    m_strRepeated = item_text(*this, IDC_REPEATED);
    for (int id : {IDC_OLD, IDC_NEW, IDC_REPEATED})
        SetDlgItemText(id, "");
    EndDialog(IDOK);
}

// ---- Database options

namespace {

// The engine kinds the options name, by the driver that serves them; 0 for the others.
int db_engine_kind(const std::string& driver) {
    static const char* const kinds[] = {"mysql", "mssql", "oracle", "db2"};
    for (int i = 0; i < 4; ++i)
        if (driver == kinds[i])
            return i + 1;
    return 0;
}

std::string engine_name(const std::string& driver) {
    switch (db_engine_kind(driver)) {
    case 1:
        return "MySQL Server";
    case 2:
        return "MS SQL Server";
    case 3:
        return "Oracle";
    case 4:
        return "DB2";
    default:
        return driver; // the engine the project's driver serves, by the driver's name
    }
}

// The connection keywords with the value of any password keyword shown as marks.
std::string masked_connection(const std::string& connection) {
    std::string out;
    std::size_t at = 0;
    while (at <= connection.size()) {
        std::size_t end = connection.find_first_of("; ", at);
        if (end == std::string::npos)
            end = connection.size();
        std::string word = connection.substr(at, end - at);
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) {
            std::string key = word.substr(0, equals);
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (key == "password" || key == "pwd" || key == "passwd")
                word = word.substr(0, equals + 1) + "****";
        }
        out += word;
        if (end < connection.size())
            out += connection[end];
        at = end + 1;
    }
    return out;
}

constexpr std::uint32_t db_data_bit = 0x2;
constexpr std::uint32_t db_developer_bit = 0x4;

int refresh_seconds(const vqdoc::Database_session& session) {
    return static_cast<int>(static_cast<std::uint32_t>(session.document().GetItemRefreshRate()) / 1000);
}

} // namespace

namespace vqdoc {

std::string database_status_text(const Database_session& session, bool user_options) {
    const std::uint32_t flags = qarta_archive::instance().m_nDatabaseMode;
    const bool database = user_options ? session.is_bound() : (flags & (db_data_bit | db_developer_bit)) != 0;
    if (!database)
        return "Status: local project in binary file";
    const std::string connection = masked_connection(session.database_name());
    if (!user_options)
        return "Database engine: " + engine_name(session.driver_name()) + "\nDatabase path: " + connection;
    // Spaced after each ";" so that a long connection wraps.
    std::string spaced;
    for (char c : connection) {
        spaced += c;
        if (c == ';')
            spaced += ' ';
    }
    return spaced;
}

} // namespace vqdoc

BEGIN_MESSAGE_MAP(CDbSettingDialog, CVQDialog)
ON_CONTROL(BN_CLICKED, CDbSettingDialog::IDC_MODE_NO_LOCKING, OnMode)
ON_CONTROL(BN_CLICKED, CDbSettingDialog::IDC_MODE_LOCK_ON_EDIT, OnMode)
ON_CONTROL(BN_CLICKED, CDbSettingDialog::IDC_MODE_LOCAL_FILE, OnMode)
END_MESSAGE_MAP()

CDbSettingDialog::CDbSettingDialog(vqdoc::Database_session& session, CWnd* parent)
    : CVQDialog(IDD, parent), m_session(session) {
    const qarta_archive& archive = qarta_archive::instance();
    const std::uint32_t flags = archive.m_nDatabaseMode;
    if ((flags & (db_data_bit | db_developer_bit)) != 0)
        m_nAccessMode = (flags & db_developer_bit) != 0 ? mode_local_file : 0;
    m_strStatus = vqdoc::database_status_text(session, false).c_str();
    m_nRefreshRate = refresh_seconds(session);
    m_strComputerName = session.current_computer_name().c_str();
    m_strUserName = session.current_user_name().c_str();
    m_nUseCurrentNames = archive.IsDocTypeSet(type_named_user) ? 0 : 1;
    // The cache the project works with, not a fixed figure.
    m_nCacheSize = static_cast<int>(std::min<std::uint32_t>(session.options().cache_size, 100000));
    m_nCheckInDisabled = archive.IsDocTypeSet(type_check_in_disabled) ? 1 : 0;
    m_nModeAtOpen = m_nAccessMode;
}

void CDbSettingDialog::DoDataExchange(CDataExchange* pDX) {
    CVQDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_MODE_NO_LOCKING, m_nAccessMode);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
    DDX_Text(pDX, IDC_COMPUTER_NAME, m_strComputerName);
    DDX_Text(pDX, IDC_USER_NAME, m_strUserName);
    DDX_Check(pDX, IDC_USE_CURRENT_NAMES, m_nUseCurrentNames);
    DDX_Text(pDX, IDC_CACHE_SIZE, m_nCacheSize);
    DDX_Check(pDX, IDC_CHECK_IN_DISABLED, m_nCheckInDisabled);
    DDX_Check(pDX, IDC_LEAVE_MASTER, m_nLeaveMasterVersion);
}

BOOL CDbSettingDialog::OnInitDialog() {
    CVQDialog::OnInitDialog();
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_MODE_3), SW_HIDE);
    if ((qarta_archive::instance().m_nDatabaseMode & db_forces_local_file) != 0) {
        m_nAccessMode = mode_local_file;
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MODE_NO_LOCKING), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MODE_LOCK_ON_EDIT), FALSE);
        UpdateData(FALSE);
    }
    ApplyModeRule();
    return TRUE;
}

void CDbSettingDialog::OnMode() {
    ApplyModeRule();
}

// Check-in is a matter of the local file only: any other mode refuses it, and the master version is
// never left.
void CDbSettingDialog::ApplyModeRule() {
    UpdateData(TRUE);
    if (m_nAccessMode != mode_local_file) {
        m_nCheckInDisabled = 1;
        m_nLeaveMasterVersion = 0;
    } else {
        m_nCheckInDisabled = 0;
        m_nLeaveMasterVersion = 0;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CHECK_IN_DISABLED),
                   m_nAccessMode == mode_local_file ? TRUE : FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LEAVE_MASTER), FALSE);
    UpdateData(FALSE);
}

void CDbSettingDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    if (Document_host* host = Document_host::get()) {
        const long long rate = std::max(0, m_nRefreshRate);
        host->kill_database_timers(0, static_cast<int>(std::min<long long>(rate * 1000, INT_MAX)),
                                   static_cast<int>(std::min<long long>(rate * 2000, INT_MAX)));
    }
    m_nCacheSize = std::clamp(m_nCacheSize, 100, 100000);
    m_session.options().cache_size = static_cast<std::uint32_t>(m_nCacheSize);
    vqdoc::apply_option_bounds(m_session.options());
    qarta_archive& archive = qarta_archive::instance();
    auto set_type_bit = [&archive](std::uint32_t bit, bool on) {
        archive.m_nDocumentType = on ? (archive.m_nDocumentType | bit) : (archive.m_nDocumentType & ~bit);
    };
    set_type_bit(type_named_user, m_nUseCurrentNames == 0);
    set_type_bit(type_check_in_disabled, m_nCheckInDisabled != 0);
    if (m_nUseCurrentNames == 0) {
        m_session.SetCurrentComputerName(static_cast<const char*>(m_strComputerName));
        m_session.SetCurrentUserName(static_cast<const char*>(m_strUserName));
    }
    EndDialog(IDOK);
}

CUserDbSettingDialog::CUserDbSettingDialog(vqdoc::Database_session& session, CWnd* parent)
    : CVQDialog(IDD, parent), m_session(session) {
    m_strStatus = vqdoc::database_status_text(session, true).c_str();
    m_nRefreshRate = refresh_seconds(session);
    m_nCacheSize = static_cast<int>(std::min<std::uint32_t>(session.options().cache_size, INT_MAX));
    m_nReadBuffer = static_cast<int>(std::min<std::uint32_t>(session.options().read_buffer, INT_MAX));
}

void CUserDbSettingDialog::DoDataExchange(CDataExchange* pDX) {
    CVQDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
    DDX_Text(pDX, IDC_REFRESH, m_nRefreshRate);
    DDX_Text(pDX, IDC_CACHE, m_nCacheSize);
    DDX_Text(pDX, IDC_BUFFER, m_nReadBuffer);
}

void CUserDbSettingDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    if (m_nRefreshRate < 0)
        m_nRefreshRate = 20;
    // Seconds that would not fit in milliseconds are the longest interval there is.
    constexpr int longest_rate = static_cast<int>(0xFFFFFFFFu / 1000);
    m_nRefreshRate = std::min(m_nRefreshRate, longest_rate);
    if (m_nCacheSize < 0)
        m_nCacheSize = 0;
    vqdoc::Database_options& options = m_session.options();
    m_session.document().SetItemRefreshRate(static_cast<long>(m_nRefreshRate) * 1000);
    options.cache_size = static_cast<std::uint32_t>(m_nCacheSize);
    options.read_buffer = static_cast<std::uint32_t>(std::max(0, m_nReadBuffer));
    vqdoc::apply_option_bounds(options);
    if (informer != nullptr)
        informer->SetStatusLineText(vq_string("Saving project file"));
    // The document keeps its options where it chooses (the program's: the application's registry key).
    if (auto* project = dynamic_cast<CRureVevDoc*>(&m_session.document()))
        project->SaveDatabaseOptions();
    m_session.document().DoFileSave();
    EndDialog(IDOK);
}

namespace vqdoc {

Database_ui make_database_ui(CWnd* parent) {
    Database_ui ui;
    ui.message_box = [](const std::string& text, unsigned type) { return AfxMessageBox(text.c_str(), type); };
    ui.captioned_box = [](const std::string& text, const std::string& caption, unsigned type) {
        return ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
    };
    ui.choose_driver = [parent] {
        CDbSelectDialog dialog(parent);
        return dialog.select();
    };
    ui.choose_database = [parent](const std::string& driver) {
        Database_name_dialog dialog(driver, driver == "sqlite" ? "project.vqdb" : "dbname=vorel", parent);
        return dialog.DoModal() == IDOK ? dialog.name() : std::string();
    };
    ui.ask_login = [parent](std::string& user, std::string& password) {
        CDbLoginDialog dialog(parent);
        if (dialog.DoModal() != IDOK)
            return false;
        user = dialog.user();
        password = dialog.password();
        return true;
    };
    ui.choose_project_file = [parent](const std::string& proposal) {
        Save_file_dialog dialog("qvp", "Progetto Vorel (*.qvp)|*.qvp||", proposal.c_str(), nullptr,
                                parent ? parent->GetSafeHwnd() : nullptr);
        return dialog.run() == File_dialog::confirmed ? dialog.get_file_name().str() : std::string();
    };
    ui.choose_plain_file = [parent](const std::string& proposal, const std::string& extension,
                                    const std::string& filter) {
        Save_file_dialog dialog(extension.c_str(), filter.c_str(), proposal.c_str(), nullptr,
                                parent ? parent->GetSafeHwnd() : nullptr);
        return dialog.run() == File_dialog::confirmed ? dialog.get_file_name().str() : std::string();
    };
    return ui;
}

bool EditDatabaseSettings(Database_session& session, CWnd* parent) {
    CDbSettingDialog dialog(session, parent);
    return dialog.DoModal() == IDOK;
}

bool EditUserDatabaseSettings(Database_session& session, CWnd* parent) {
    CUserDbSettingDialog dialog(session, parent);
    return dialog.DoModal() == IDOK;
}

} // namespace vqdoc
