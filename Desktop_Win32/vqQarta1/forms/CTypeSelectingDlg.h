// "Select type ": the user types of a project's model in a sorted list, with an optional path under it.
// The caller sets the document and, when it likes, the type to preselect, whether the path row shows and
// whether several lines may be selected; after OK it reads the chosen type's code (and the path).
#pragma once

#include "forms/type_folder_prompts.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CVQSuperDoc;

class CTypeSelectingDlg : public CTypePromptDlg {
public:
    enum : UINT { template_id = 225, list_id = 1002, path_id = 1189, path_label_id = 1190 };
    // How much shorter the dialog is without its path row, in pixels.
    static constexpr int path_row_height = 50;
    static constexpr long no_type = -1;

    explicit CTypeSelectingDlg(CWnd* parent);

    // The model's own types as the list offers them, in the model's order: name and type code. Not
    // collections, not the kernel's, not the storage of dialogs and pages.
    static std::vector<std::pair<std::string, std::uint32_t>> UserTypes();

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The project whose user types are listed; without one the list stays empty.
    CVQSuperDoc* m_pDocument = nullptr;
    // In: the type to preselect; out: the chosen type's code, no_type when none is chosen.
    long m_nSelectedType = no_type;
    CString m_strPath;
    BYTE m_bShowPath = 1;
    // Lets the list select several lines; the first selected one is the answer.
    BYTE m_bMultiple = 0;

protected:
    afx_msg void OnListDblClk();
    DECLARE_MESSAGE_MAP()
};
