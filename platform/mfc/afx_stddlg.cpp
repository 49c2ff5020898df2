#include "mfc/afx_stddlg.h"

#include "mfc/afx_app.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog(0, pParentWnd) {}

HWND CCommonDialog::owner_window() const {
    if (m_pParentWnd != nullptr && m_pParentWnd->m_hWnd != nullptr)
        return m_pParentWnd->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->m_hWnd : nullptr;
}

// ---- CFileDialog
// --------------------------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog), m_file(MAX_PATH * 4, '\0') {
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = dwFlags;
    if (lpszDefExt != nullptr && *lpszDefExt != '\0') {
        m_defExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_defExt.c_str();
    }
    if (lpszFileName != nullptr) {
        const std::size_t n = std::min(std::strlen(lpszFileName), m_file.size() - 1);
        std::memcpy(m_file.data(), lpszFileName, n);
    }
    if (lpszFilter != nullptr && *lpszFilter != '\0') {
        m_filter = lpszFilter;
        for (char& c : m_filter)
            if (c == '|')
                c = '\0';
        // The list ends in an empty text even when the caller left out the final "||".
        m_filter.append(2, '\0');
        m_ofn.lpstrFilter = m_filter.c_str();
        m_ofn.nFilterIndex = 1;
    }
    m_ofn.lpstrFile = m_file.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_file.size());
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = owner_window();
    const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
    const CString path = GetPathName();
    const int cut = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return path.Mid(cut + 1);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

// ---- CPrintDialog
// -------------------------------------------------------------------------------------------

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
    m_pd.lStructSize = sizeof m_pd;
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : 0);
    m_pd.nCopies = 1;
    m_pd.nFromPage = m_pd.nMinPage = 1;
    m_pd.nToPage = m_pd.nMaxPage = 0xFFFF;
}

INT_PTR CPrintDialog::DoModal() {
    m_pd.hwndOwner = owner_window();
    return ::PrintDlgA(&m_pd) ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults() {
    const DWORD flags = m_pd.Flags;
    m_pd.Flags |= PD_RETURNDEFAULT;
    const BOOL ok = ::PrintDlgA(&m_pd);
    m_pd.Flags = flags;
    return ok;
}

CString CPrintDialog::GetPortName() const {
    return CString(win32::last_print_setup().pdf_path.c_str());
}
