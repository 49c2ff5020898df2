// The standard file and print dialogs behind the framework's dialog objects.
#pragma once

#include "mfc/afx_dialog.h"
#include "win32/win32_dialogs.h"

#include <string>
#include <vector>

// A dialog the window layer runs itself; the object only carries its settings and results.
class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* pParentWnd);

protected:
    // The parent's window, else the main window's.
    HWND owner_window() const;
};

class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter pairs "Text|pattern|...", ending in "||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK with the chosen file, IDCANCEL when cancelled or refused (CommDlgExtendedError tells which).
    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

    OPENFILENAME m_ofn{};

protected:
    BOOL m_bOpenFileDialog;

private:
    std::string m_filter;
    std::string m_defExt;
    std::vector<char> m_file;
};

class CPrintDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags = PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);

    INT_PTR DoModal() override;
    // The current set-up without asking.
    BOOL GetDefaults();
    int GetCopies() const { return m_pd.nCopies; }
    BOOL PrintAll() const { return (m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)) == 0; }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
    int GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }
    HDC GetPrinterDC() const { return m_pd.hDC; }
    // Pages go to a PDF file: its name stands for the printer's port.
    CString GetDeviceName() const { return "PDF file"; }
    CString GetPortName() const;

    PRINTDLG m_pd{};
};
