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
    // Once ended it posts itself WM_END_COMBO, destroys its window on it and deletes itself with it.
    class CGridComboBox : public CComboBox {
    public:
        static constexpr UINT WM_END_COMBO = 0x8011;

        CGridComboBox(CAutoHideListBox* pOwner, int nRow) : m_pOwner(pOwner), m_nRow(nRow) {}
        BOOL Create(const CRect& rect, DWORD dwExtraStyle);
        int GetRow() const noexcept { return m_nRow; }
        void Commit();
        void Cancel();
        BOOL IsDone() const noexcept { return m_bDone; }
        BOOL PreTranslateMessage(MSG* pMsg) override;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
        void PostNcDestroy() override;

    private:
        CAutoHideListBox* m_pOwner;
        int m_nRow;
        BOOL m_bDone = FALSE;
    };

    // An owner-drawn list box of fixed rows 22 pixels high: a page's icon, its name and, from x = 200,
    // its state. A row's item data is the index of its page's record.
    class CAutoHideListBox : public CListBox {
    public:
        static constexpr int ROW_HEIGHT = 22;
        static constexpr int STATE_X = 200;
        static constexpr DWORD LIST_STYLE = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_BORDER |
                                            LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY |
                                            LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT;

        explicit CAutoHideListBox(CPageAutoHidePp* pOwner);
        ~CAutoHideListBox() override;

        void SetRecords(std::vector<Page_list_record>* pRecords) noexcept { m_pRecords = pRecords; }
        // The record of the row takes the state and the list is drawn again.
        void SetRowState(int nRow, DWORD dwState);
        // The text of a state as a row shows it: "Auto" when 0x4 is set, else "Always visible" for 0x1,
        // else "Always hidden".
        const CString& StateText(DWORD dwState) const;
        CGridComboBox* GetCombo() const noexcept { return m_pCombo; }
        // The drop-down list over the selected row.
        void OpenCombo();
        // Told by the drop-down list as it goes.
        void ComboGone(CGridComboBox* pCombo) noexcept;

        void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
        int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
        void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    protected:
        afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

        CPageAutoHidePp* m_pOwner;
        std::vector<Page_list_record>* m_pRecords = nullptr;
        CString m_strVisible;
        CString m_strAuto;
        CString m_strHidden;
        CGridComboBox* m_pCombo = nullptr; // deletes itself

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
    std::vector<Page_list_record>& GetRecords() noexcept { return m_records; }

    // The list again from the tab control, the row at nSelect chosen.
    void FillList(int nSelect);
    // The selected row's state goes round: visible, hidden, auto (a row without a state starts at
    // visible).
    void CycleSelectedState();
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
    std::vector<Page_list_record> m_records;
    std::string m_saveAction;
    std::string m_resetAction;
};
