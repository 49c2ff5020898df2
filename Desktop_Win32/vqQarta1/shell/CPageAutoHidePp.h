// The set-up page of the main property sheet where the user decides, page by page, whether its tab is
// always shown, always hidden or shown by use; a drop-down list over a row changes one page's choice.
#pragma once

#include "mfc/afx_controls.h"
#include "shell/CExtTabCtrl.h"
#include "vqframe/CVQPage.h"

#include <memory>
#include <vector>

class CRureVevDoc;

class CPageAutoHidePp : public CVQPage {
    DECLARE_DYNAMIC(CPageAutoHidePp)
public:
    class CAutoHideListBox;

    // The drop-down list over one row of the list: it ends on the first of Enter, the list closing, a
    // click elsewhere or the focus going away (the choice kept), or Escape (the row left as it was).
    class CGridComboBox : public CComboBox {
    public:
        CGridComboBox(CAutoHideListBox* pOwner, int nRow) : m_pOwner(pOwner), m_nRow(nRow) {}
        BOOL Create(const CRect& rect, DWORD dwExtraStyle);
        int GetRow() const noexcept { return m_nRow; }
        void Commit();
        void Cancel();
        BOOL IsDone() const noexcept { return m_bDone; }
        BOOL PreTranslateMessage(MSG* pMsg) override;

    private:
        CAutoHideListBox* m_pOwner;
        int m_nRow;
        BOOL m_bDone = FALSE;
    };

    // Rows of a page's icon, name and state; 22 pixels each, the state from x = 200.
    class CAutoHideListBox : public CWnd {
    public:
        static constexpr int ROW_HEIGHT = 22;
        static constexpr int STATE_X = 200;
        // Posted to the list to put the drop-down list away once it has ended.
        static constexpr UINT WM_END_COMBO = 0x8011;

        explicit CAutoHideListBox(CPageAutoHidePp* pOwner);
        ~CAutoHideListBox() override;
        BOOL Create(CWnd* pParent, const CRect& rect, UINT nID);

        void SetRecords(std::vector<Page_visibility_record>* pRecords, int nSelect);
        int GetCurSel() const noexcept { return m_nSel; }
        int GetTopIndex() const noexcept { return m_nTop; }
        void SetRowState(int nRow, DWORD dwState);
        // The text of a state, as a row shows it.
        static const char* StateText(DWORD dwState);
        CGridComboBox* GetCombo() const noexcept { return m_pCombo.get(); }
        // The drop-down list over the selected row.
        void OpenCombo();
        void EndCombo();

    protected:
        void DrawItem(CDC* pDC, int nRow, const CRect& rcRow, BOOL bSelected);
        afx_msg void OnPaint();
        afx_msg BOOL OnEraseBkgnd(CDC* pDC);
        afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
        afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
        afx_msg LRESULT OnEndCombo(WPARAM wParam, LPARAM lParam);
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

        CPageAutoHidePp* m_pOwner;
        std::vector<Page_visibility_record>* m_pRecords = nullptr;
        int m_nSel = -1;
        int m_nTop = 0;
        std::unique_ptr<CGridComboBox> m_pCombo;

        DECLARE_MESSAGE_MAP()
    };

    enum : UINT {
        IDD = 363,
        IDC_PERSONALIZE = 1290,
        IDC_LIST = 1038,
        IDC_OPTIONS = 1291,
        IDC_RESET = 1172,
        IDC_SAVE_DEFAULT = 1293
    };

    CPageAutoHidePp(CExtTabCtrl* pTabCtrl, CRureVevDoc* pDocument);
    ~CPageAutoHidePp() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    CAutoHideListBox& GetList() noexcept { return m_list; }
    std::vector<Page_visibility_record>& GetRecords() noexcept { return m_records; }

    // The list again from the tab control, the row at nSelect chosen.
    void FillList(int nSelect);
    // The options dialog over the tab control's statistics, which take its values after OK.
    void OnOptions();
    void OnResetToDefault();
    void OnSaveAsDefault();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Runs one of the document's preset actions.
    void RunAction(const std::string& text);

    CExtTabCtrl* m_pTabCtrl;
    CRureVevDoc* m_pDocument;
    CAutoHideListBox m_list;
    int m_nPersonalize = 0;
    std::vector<Page_visibility_record> m_records;
    std::string m_saveAction;
    std::string m_resetAction;
};
