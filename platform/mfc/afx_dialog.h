// Dialogs built from a DIALOG resource and data exchange between their controls and members.
//
// The resource text: a first line "x, y, cx, cy" in dialog units, then one statement a line:
//   CAPTION "text"        STYLE <number>
//   CONTROL "text", id, "class", style, x, y, cx, cy
//   PUSHBUTTON|DEFPUSHBUTTON|LTEXT|CTEXT|RTEXT|GROUPBOX|CHECKBOX|AUTOCHECKBOX|RADIOBUTTON "text", id, x, y,
//   cx, cy EDITTEXT|LISTBOX|COMBOBOX id, x, y, cx, cy [, style]
#pragma once

#include "mfc/afx_wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);

    // Modeless: the dialog stays open until DestroyWindow (OnOK and OnCancel hide and end it).
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Runs the dialog over its disabled owner; IDOK, IDCANCEL or EndDialog's value, -1 when the
    // template is missing or malformed.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    virtual BOOL OnInitDialog();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDHelp = 0;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    afx_msg void OnOKCommand() { OnOK(); }
    afx_msg void OnCancelCommand() { OnCancel(); }
    afx_msg void OnClose();
    BOOL CreateFromTemplate(CWnd* pParentWnd);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_bModal = false;
    UINT m_nDefID = IDOK;

    DECLARE_MESSAGE_MAP()
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A value that is not a whole number is refused with a message and the focus back on the field.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// A group of radio buttons that starts at nIDC and runs through the following sibling radio buttons up
// to the next one marked WS_GROUP: the checked one's place in it (-1 for none).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);

namespace mfc::detail {
// Creates the controls of the DIALOG resource nIDTemplate inside `parent` and gives the template's size in
// pixels (and its caption); FALSE when the template is absent or malformed.
BOOL create_template_controls(HWND parent, UINT nIDTemplate, SIZE& size, CString* caption = nullptr);
// The CAPTION of the DIALOG resource nIDTemplate; empty when it has none or the template is missing.
CString dialog_template_caption(UINT nIDTemplate);
} // namespace mfc::detail
