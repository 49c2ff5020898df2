// The "Application settings" dialog: the project's data type (one of its own types, or the type as one
// of its repositories defines it), the warning level of system messages, and the backup of the
// invariants taken on save.
#pragma once

#include "controls/CFitTextEdit.h"
#include "vqframe/CVQDialog.h"

#include <string>
#include <utility>
#include <vector>

class CVQSuperDoc;

class CAppSettingsDlg : public CVQDialog {
public:
    enum {
        IDD = 332,
        IDC_AS_IN_REPOSITORY = 1264,
        IDC_LOCAL_TYPE = 1005,
        IDC_REPOSITORIES = 1013,
        IDC_LOCAL_TYPES = 1014,
        IDC_WARNING_LEVEL = 1001,
        IDC_SAVE_BACKUP = 1284,
        IDC_BACKUP_FOLDER = 1285,
        IDC_BROWSE = 1286,
        IDC_QUIET_OUTPUT = 1295,
    };
    enum { choice_as_in_repository = 0, choice_local_type = 1 };
    struct Repository_entry {
        std::string name;
        long id = 0;
    };

    explicit CAppSettingsDlg(CWnd* parent = nullptr);

    // The types offered as local: the project's types in the kernel's order, without the two built-in
    // ones (ids 1 and 2): (type id, name).
    static std::vector<std::pair<long, std::string>> local_types();
    // The project's repositories by file name, each with its id (its place in the load order, from 1).
    static std::vector<Repository_entry> repositories_list();

    // In before DoModal, the data type back after IDOK: 0 none; > 0 one of the local types; < 0 minus
    // the id of the repository whose definition is taken.
    long m_nDataType = 0;
    CVQSuperDoc* m_pDocument = nullptr;
    std::vector<Repository_entry> m_repositories;

    int m_nTypeChoice = choice_as_in_repository;
    int m_nWarningLevel = 0;
    CString m_strBackupFolder;
    int m_nSaveBackup = 1;
    int m_nQuietOutput = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnTypeChoice();
    afx_msg void OnSaveBackup();
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()

private:
    void EnableChoice();
    void EnableBackup();

    int m_nWarningAtOpen = 0;
    std::vector<std::pair<long, std::string>> m_types;
    CFitTextEdit m_editBackupFolder;
};
