// "Invariants Wizard": a grid of invariant entries over the whole screen; "&Go to code" ends it with
// the chosen entry's three texts.
#pragma once

#include "entity_grids/CVQGridControl.h"
#include "vqframe/CVQDialog.h"

#include <memory>

class CVQItemFactory;

class CInvariantsWizardDlg : public CVQDialog {
public:
    enum : UINT { IDD = 316, frame_id = 1239, go_to_code_id = 1241, grid_id = 1242 };
    // The string data an entry answers for each of the three texts, in the order they are taken.
    enum : long { data_first = 170122, data_second = 170121, data_third = 170123 };

    // Takes the factory the grid's rows come from; the dialog deletes it.
    explicit CInvariantsWizardDlg(CVQItemFactory* factory = nullptr, CWnd* pParent = nullptr);
    ~CInvariantsWizardDlg() override;

    CString m_strFirst;
    CString m_strSecond;
    CString m_strThird;

    CVQGridControl& grid_control() noexcept { return m_grid; }

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnGoToCode();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void PlaceControls();

    std::unique_ptr<CVQItemFactory> m_pFactory;
    CVQGridControl m_grid;
};
