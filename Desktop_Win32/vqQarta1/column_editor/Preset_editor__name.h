// The small dialog that asks for the name a column preset is saved under.
#pragma once

#include "vqframe/CVQDialog.h"

#include "mfc/afx_controls.h"
#include "vqcore/vq_string.h"

class Preset_editor__name : public CVQDialog {
public:
    enum { IDD = 422, IDC_NAME = 1005 };

    explicit Preset_editor__name(CWnd* parent = nullptr);

    // Shows the name in the edit box (when it exists) and keeps it.
    void set_name(const vq_string& name);
    vq_string get_name() const { return m_strName; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    vq_string m_strName;
    CEdit m_edit;
};
