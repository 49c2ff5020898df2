#include "document/app_settings_dialog.h"

#include "mfc/afx_app.h"
#include "vqcore/bug_info.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"

#include <filesystem>

namespace {

constexpr const char* settings_section = "Settings";

// The item data of the combo's selected line; false when no line is selected.
bool selected_data(HWND combo, long& data) {
    const LRESULT at = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return false;
    data = static_cast<long>(::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    return true;
}

void add_line(HWND combo, const std::string& text, long data, bool select) {
    const LRESULT at = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at < 0)
        return;
    ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
    if (select)
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

} // namespace

BEGIN_MESSAGE_MAP(CAppSettingsDlg, CVQDialog)
ON_CONTROL(BN_CLICKED, CAppSettingsDlg::IDC_AS_IN_REPOSITORY, OnTypeChoice)
ON_CONTROL(BN_CLICKED, CAppSettingsDlg::IDC_LOCAL_TYPE, OnTypeChoice)
ON_CONTROL(BN_CLICKED, CAppSettingsDlg::IDC_SAVE_BACKUP, OnSaveBackup)
ON_CONTROL(BN_CLICKED, CAppSettingsDlg::IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CAppSettingsDlg::CAppSettingsDlg(CWnd* parent) : CVQDialog(IDD, parent) {}

std::vector<std::pair<long, std::string>> CAppSettingsDlg::local_types() {
    std::vector<std::pair<long, std::string>> out;
    for (qType* type : qEngine_resources::instance().get_types()) {
        const long id = static_cast<long>(type->get_type_code());
        if (id != 1 && id != 2 && !type->is_script_class() && !type->is_collection_type())
            out.emplace_back(id, type->GetName());
    }
    return out;
}

std::vector<CAppSettingsDlg::Repository_entry> CAppSettingsDlg::repositories_list() {
    std::vector<Repository_entry> out;
    long id = 0;
    for (const std::string& path : qarta_archive::instance().repositories())
        out.push_back({std::filesystem::path(path).filename().string(), ++id});
    return out;
}

void CAppSettingsDlg::DoDataExchange(CDataExchange* pDX) {
    CVQDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_AS_IN_REPOSITORY, m_nTypeChoice);
    DDX_CBIndex(pDX, IDC_WARNING_LEVEL, m_nWarningLevel);
    DDX_Text(pDX, IDC_BACKUP_FOLDER, m_strBackupFolder);
    DDX_Check(pDX, IDC_SAVE_BACKUP, m_nSaveBackup);
    DDX_Check(pDX, IDC_QUIET_OUTPUT, m_nQuietOutput);
}

BOOL CAppSettingsDlg::OnInitDialog() {
    m_types = local_types();
    m_nWarningLevel = CBugInfo::m_nSystemWarningLevel;
    m_nWarningAtOpen = m_nWarningLevel;
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        m_nSaveBackup = static_cast<int>(app->GetProfileInt(settings_section, "SaveInvBackup", 1));
        m_strBackupFolder = app->GetProfileString(settings_section, "InvBackupPath", "");
        m_nQuietOutput = static_cast<int>(app->GetProfileInt(settings_section, "DontActivateEmptyOutput", 0));
    }
    m_nTypeChoice = m_nDataType > 0 ? choice_local_type : choice_as_in_repository;
    m_editBackupFolder.SubclassDlgItem(IDC_BACKUP_FOLDER, this);
    HWND repositories = ::GetDlgItem(m_hWnd, IDC_REPOSITORIES);
    for (const Repository_entry& r : m_repositories)
        add_line(repositories, r.name, r.id, m_nDataType < 0 && r.id == -m_nDataType);
    HWND types = ::GetDlgItem(m_hWnd, IDC_LOCAL_TYPES);
    for (const auto& [id, name] : m_types)
        add_line(types, name, id, m_nDataType > 0 && id == m_nDataType);
    HWND levels = ::GetDlgItem(m_hWnd, IDC_WARNING_LEVEL);
    for (const char* level : {"none", "1", "2", "3", "all"})
        ::SendMessageA(levels, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(level));
    CVQDialog::OnInitDialog();
    EnableChoice();
    EnableBackup();
    return TRUE;
}

void CAppSettingsDlg::EnableChoice() {
    const bool local = m_nTypeChoice == choice_local_type;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LOCAL_TYPES), local ? TRUE : FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REPOSITORIES), local ? FALSE : TRUE);
}

void CAppSettingsDlg::EnableBackup() {
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_SAVE_BACKUP) == BST_CHECKED ? TRUE : FALSE;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BACKUP_FOLDER), on);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BROWSE), on);
}

void CAppSettingsDlg::OnTypeChoice() {
    UpdateData(TRUE);
    EnableChoice();
}

void CAppSettingsDlg::OnSaveBackup() {
    EnableBackup();
}

void CAppSettingsDlg::OnBrowse() {
    BROWSEINFOA info{};
    info.hwndOwner = m_hWnd;
    info.lpszTitle = "Select invariants backup folder";
    LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
    if (chosen == nullptr)
        return;
    char path[MAX_PATH] = {};
    if (::SHGetPathFromIDListA(chosen, path))
        ::SetDlgItemTextA(m_hWnd, IDC_BACKUP_FOLDER, path);
    ::ILFree(chosen);
}

void CAppSettingsDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // Nothing selected in the chosen list keeps the data type as it was.
    long data = 0;
    if (m_nTypeChoice == choice_local_type) {
        if (selected_data(::GetDlgItem(m_hWnd, IDC_LOCAL_TYPES), data))
            m_nDataType = data;
    } else if (selected_data(::GetDlgItem(m_hWnd, IDC_REPOSITORIES), data)) {
        m_nDataType = -data;
    }
    if (m_nWarningLevel >= 0)
        CBugInfo::m_nSystemWarningLevel = m_nWarningLevel;
    if (CWinApp* app = AfxGetApp()) {
        if (m_nWarningLevel >= 0 && m_nWarningLevel != m_nWarningAtOpen)
            app->WriteProfileInt(settings_section, "WarningLevel", m_nWarningLevel);
        app->WriteProfileInt(settings_section, "SaveInvBackup", m_nSaveBackup);
        app->WriteProfileString(settings_section, "InvBackupPath", m_strBackupFolder);
        app->WriteProfileInt(settings_section, "DontActivateEmptyOutput", m_nQuietOutput);
    }
    EndDialog(IDOK);
}
