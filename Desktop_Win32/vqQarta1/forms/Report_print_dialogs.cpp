#include "forms/Report_print_dialogs.h"

#include "mfc/afx_app.h"
#include "mfc/afx_stddlg.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <cstdlib>

// ---- Printing to a file

CFilePrintingDlg::CFilePrintingDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CFilePrintingDlg::~CFilePrintingDlg() {
    if (m_hWnd)
        DestroyWindow();
}

void CFilePrintingDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_FILE, m_file);
    DDX_Text(pDX, IDC_END_LINE, m_endLine);
    DDX_Text(pDX, IDC_END_PAGE, m_endPage);
}

BOOL CFilePrintingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        CFileDialog files(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
        if (files.DoModal() == IDOK)
            ::SetDlgItemTextA(m_hWnd, IDC_FILE, files.GetPathName());
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CFilePrintingDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, endings_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) == ERROR_SUCCESS) {
        const auto put = [key](const char* name, const CString& text) {
            ::RegSetValueExA(key, name, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(static_cast<const char*>(text)),
                             static_cast<DWORD>(text.GetLength()));
        };
        put("EndLine", m_endLine);
        put("EndPage", m_endPage);
        ::RegCloseKey(key);
    }
    EndDialog(IDOK);
}

// ---- Report properties

CSetPropertiesDlg::CSetPropertiesDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CSetPropertiesDlg::~CSetPropertiesDlg() {
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSetPropertiesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyEnabling();
    return TRUE;
}

void CSetPropertiesDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_TEXT_PRINTING, m_textPrinting);
    DDX_Check(pDX, IDC_PRINTING_TO_FILE, m_printingToFile);
    DDX_Text(pDX, IDC_FIRST_PAGE, m_firstPage);
    DDX_Text(pDX, IDC_LAST_PAGE, m_lastPage);
    if (pDX->m_bSaveAndValidate) {
        m_rangeEnd =
            ::IsDlgButtonChecked(m_hWnd, IDC_TO_PAGE) == BST_CHECKED ? range_to_page : range_end_of_report;
    } else {
        ::CheckDlgButton(m_hWnd, IDC_END_OF_REPORT,
                         m_rangeEnd == range_end_of_report ? BST_CHECKED : BST_UNCHECKED);
        ::CheckDlgButton(m_hWnd, IDC_TO_PAGE, m_rangeEnd == range_to_page ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CSetPropertiesDlg::ApplyEnabling() {
    const bool text = ::IsDlgButtonChecked(m_hWnd, IDC_TEXT_PRINTING) == BST_CHECKED;
    const bool to_page = ::IsDlgButtonChecked(m_hWnd, IDC_TO_PAGE) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRINTING_TO_FILE), text);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAST_PAGE), to_page);
}

BOOL CSetPropertiesDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED &&
        (id == IDC_TEXT_PRINTING || id == IDC_END_OF_REPORT || id == IDC_TO_PAGE)) {
        // The two radios are one group: a click on one clears the other.
        if (id == IDC_END_OF_REPORT || id == IDC_TO_PAGE) {
            ::CheckDlgButton(m_hWnd, IDC_END_OF_REPORT,
                             id == IDC_END_OF_REPORT ? BST_CHECKED : BST_UNCHECKED);
            ::CheckDlgButton(m_hWnd, IDC_TO_PAGE, id == IDC_TO_PAGE ? BST_CHECKED : BST_UNCHECKED);
        }
        ApplyEnabling();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSetPropertiesDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    const int first = std::atoi(m_firstPage);
    if (first < 1) {
        AfxMessageBox("First preview page must be >= 1");
        return;
    }
    if (m_rangeEnd == range_to_page && first > std::atoi(m_lastPage)) {
        AfxMessageBox("Last preview page must be greater than or equal first");
        return;
    }
    EndDialog(IDOK);
}

// ---- Page number

CPageNoSelectDlg::CPageNoSelectDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CPageNoSelectDlg::~CPageNoSelectDlg() {
    if (m_hWnd)
        DestroyWindow();
}

void CPageNoSelectDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_PAGE_NUMBER, m_pageNumber);
}
