#include "column_editor/Preset_editor__name.h"

#include "vqkernel/presentation/presentation_names.h"

Preset_editor__name::Preset_editor__name(CWnd* parent) : CVQDialog(IDD, parent) {}

void Preset_editor__name::DoDataExchange(CDataExchange* pDX) {
    CVQDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAME, m_edit);
}

void Preset_editor__name::set_name(const vq_string& name) {
    m_strName = name;
    if (m_edit.GetSafeHwnd())
        m_edit.SetWindowText(name.c_str());
}

// The whole name is selected, so typing replaces it.
BOOL Preset_editor__name::OnInitDialog() {
    CVQDialog::OnInitDialog();
    if (m_strName.IsEmpty())
        set_name(vq_string(presentation_names::default_preset_name));
    else
        m_edit.SetWindowText(m_strName.c_str());
    const int length = m_edit.GetWindowTextLength();
    m_edit.SendMessage(EM_SETSEL, 0, length);
    m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
    m_edit.SetFocus();
    return TRUE;
}

void Preset_editor__name::OnOK() {
    CString text;
    m_edit.GetWindowText(text);
    m_strName = vq_string(static_cast<const char*>(text));
    EndDialog(IDOK);
}

void Preset_editor__name::OnCancel() {
    EndDialog(IDCANCEL);
}
