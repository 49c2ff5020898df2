// Modal property sheets: pages from DIALOG resources behind a tab control, with OK, Cancel and Apply.
#pragma once

#include "mfc/afx_commctrl.h"
#include "mfc/afx_dialog.h"

#include <vector>

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    // The tab shows string nIDCaption, else the template's caption.
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

    // Called as the page comes forward (its controls filled the first time) and as it is left (its
    // data saved and checked: FALSE keeps the page).
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    // Applying the sheet's choices; FALSE stops the sheet from closing.
    virtual BOOL OnApply();
    void OnOK() override;
    void OnCancel() override;
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }

    CString m_strCaption;

private:
    friend class CPropertySheet;
    BOOL m_bModified = FALSE;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    // The pages stay the caller's.
    void AddPage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetActiveIndex() const { return m_nActive; }
    CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    // FALSE when the current page refuses to be left or the index is out of range.
    BOOL SetActivePage(int nPage);
    CTabCtrl* GetTabControl() { return &m_tab; }
    void SetTitle(LPCTSTR lpszText) { m_strCaption = lpszText; }

    // IDOK or IDCANCEL; -1 when there are no pages or a page's template is missing.
    virtual INT_PTR DoModal();

    CString m_strCaption;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    BOOL apply_all();
    // Brings page nPage forward; with bCheck the current page may refuse to be left.
    BOOL activate(int nPage, bool bCheck);
    void finish(int nResult);

    std::vector<CPropertyPage*> m_pages;
    std::vector<bool> m_created;
    CWnd* m_pParentWnd;
    int m_nActive;
    CTabCtrl m_tab;
    CRect m_pageRect;
};

#define ID_APPLY_NOW 0x3021
