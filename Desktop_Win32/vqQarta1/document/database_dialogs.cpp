#include "document/database_dialogs.h"

#include "controls/Save_file_dialog.h"

#include "mfc/afx_app.h"
#include "vqkernel/database/driver_loader.h"

#include <charconv>
#include <cstring>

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

bool whole_number(const std::string& text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end && !text.empty();
}

} // namespace

// ---- Driver choice

CDbSelectDialog::CDbSelectDialog(std::vector<std::string> drivers, CWnd* parent)
    : CVQDialog(IDD, parent), m_drivers(std::move(drivers)) {}

BOOL CDbSelectDialog::OnInitDialog() {
    CVQDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_DRIVERS);
    for (const std::string& d : m_drivers)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.c_str()));
    // The embedded driver is the default.
    int first = 0;
    for (std::size_t i = 0; i < m_drivers.size(); ++i)
        if (m_drivers[i] == "sqlite")
            first = static_cast<int>(i);
    ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(first), 0);
    return TRUE;
}

void CDbSelectDialog::OnOK() {
    const auto at = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_DRIVERS), LB_GETCURSEL, 0, 0);
    m_strChosen = at >= 0 && static_cast<std::size_t>(at) < m_drivers.size()
                      ? m_drivers[static_cast<std::size_t>(at)]
                      : std::string();
    // Nothing chosen is no answer: the dialog stays and says what is missing.
    if (m_strChosen.empty()) {
        ::MessageBoxA(m_hWnd,
                      m_drivers.empty() ? "Nessun driver di database è installato accanto al programma."
                                        : "Scegliere un driver dall'elenco.",
                      "Scegli il driver del database", MB_OK | MB_ICONEXCLAMATION);
        if (m_drivers.empty())
            EndDialog(IDCANCEL);
        return;
    }
    EndDialog(IDOK);
}

std::string CDbSelectDialog::select() {
    if (DoModal() != IDOK)
        return {};
    return m_strChosen;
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

void CModifyPassDlg::OnOK() {
    m_strOld = item_text(*this, IDC_OLD);
    m_strNew = item_text(*this, IDC_NEW);
    m_strRepeated = item_text(*this, IDC_REPEATED);
    for (int id : {IDC_OLD, IDC_NEW, IDC_REPEATED})
        SetDlgItemText(id, "");
    EndDialog(IDOK);
}

// ---- Settings

CDbSettingDialog::CDbSettingDialog(vqdoc::Database_options options, CWnd* parent)
    : CVQDialog(IDD, parent), m_options(options) {}

BOOL CDbSettingDialog::OnInitDialog() {
    CVQDialog::OnInitDialog();
    SetDlgItemText(IDC_CACHE, std::to_string(m_options.cache_size).c_str());
    SetDlgItemText(IDC_BUFFER, std::to_string(m_options.read_buffer).c_str());
    SetDlgItemText(IDC_REFRESH, std::to_string(m_options.item_refresh_ms / 1000).c_str());
    return TRUE;
}

void CDbSettingDialog::OnOK() {
    std::uint32_t cache = 0, buffer = 0, refresh = 0;
    if (!whole_number(item_text(*this, IDC_CACHE), cache) ||
        !whole_number(item_text(*this, IDC_BUFFER), buffer) ||
        !whole_number(item_text(*this, IDC_REFRESH), refresh) || refresh > 0xFFFFFFFFu / 1000) {
        // The dialog stays open with what was typed.
        SetDlgItemText(IDC_ERROR, "Scrivere numeri interi.");
        return;
    }
    m_options.cache_size = cache;
    m_options.read_buffer = buffer;
    m_options.item_refresh_ms = refresh * 1000;
    vqdoc::apply_option_bounds(m_options);
    EndDialog(IDOK);
}

namespace vqdoc {

Database_ui make_database_ui(CWnd* parent) {
    Database_ui ui;
    ui.message_box = [](const std::string& text, unsigned type) { return AfxMessageBox(text.c_str(), type); };
    ui.choose_driver = [parent] {
        CDbSelectDialog dialog(kernel::database::available_database_drivers(), parent);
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
        return dialog.run() == 1 ? dialog.get_file_name() : std::string();
    };
    return ui;
}

bool EditDatabaseSettings(Database_session& session, HKEY__* registry, CWnd* parent) {
    CDbSettingDialog dialog(session.options(), parent);
    if (dialog.DoModal() != IDOK)
        return false;
    session.options() = dialog.options();
    SaveDatabaseOptions(session, registry);
    return true;
}

} // namespace vqdoc
