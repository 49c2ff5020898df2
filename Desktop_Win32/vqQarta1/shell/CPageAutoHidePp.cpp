#include "shell/CPageAutoHidePp.h"

#include "desktop/CPageAutohideOptionsDlg.h"
#include "document/CRureVevDoc.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_resource.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/operations/SToolbarStatistics.h"
#include "vqkernel/script_interpreter.h"

using CGridComboBox = CPageAutoHidePp::CGridComboBox;
using CAutoHideListBox = CPageAutoHidePp::CAutoHideListBox;

IMPLEMENT_DYNAMIC(CPageAutoHidePp, CVQPage)

BEGIN_MESSAGE_MAP(CAutoHideListBox, CListBox)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {
constexpr UINT combo_id = 0x3120;
} // namespace

// ---- CGridComboBox ---------------------------------------------------------------------------------------

BOOL CGridComboBox::Create(const CRect& rect, DWORD dwExtraStyle) {
    // Room below the row for the dropped list.
    CRect r = rect;
    r.bottom += 100;
    if (!CComboBox::Create(dwExtraStyle | WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST |
                               CBS_AUTOHSCROLL,
                           r, m_pOwner, combo_id))
        return FALSE;
    SendMessage(WM_SETFONT, m_pOwner->SendMessage(WM_GETFONT, 0, 0), 0);
    for (const DWORD state : {CExtTabCtrl::STATE_SHOWN, CExtTabCtrl::STATE_AUTO, CExtTabCtrl::STATE_HIDDEN})
        SetItemData(AddString(m_pOwner->StateText(state)), state);
    return TRUE;
}

void CGridComboBox::Commit() {
    if (m_bDone)
        return;
    m_bDone = TRUE;
    const int sel = GetCurSel();
    if (sel >= 0)
        m_pOwner->SetRowState(m_nRow, static_cast<DWORD>(GetItemData(sel)));
    m_pOwner->SetFocus();
    PostMessage(WM_END_COMBO, 0, 0);
}

void CGridComboBox::Cancel() {
    if (m_bDone)
        return;
    m_bDone = TRUE;
    m_pOwner->SetFocus();
    PostMessage(WM_END_COMBO, 0, 0);
}

BOOL CGridComboBox::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        Cancel();
        return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        Commit();
        return TRUE;
    }
    if (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) {
        Commit(); // a click outside the list keeps the choice
        return FALSE;
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

LRESULT CGridComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_END_COMBO) {
        DestroyWindow();
        return 0;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

void CGridComboBox::PostNcDestroy() {
    m_pOwner->ComboGone(this);
    delete this;
}

// ---- CAutoHideListBox ------------------------------------------------------------------------------------

CAutoHideListBox::CAutoHideListBox(CPageAutoHidePp* pOwner)
    : m_pOwner(pOwner), m_strVisible(resource_text_or(62842, "Always visible")),
      m_strAuto(resource_text_or(62843, "Auto")), m_strHidden(resource_text_or(62844, "Always hidden")) {}

CAutoHideListBox::~CAutoHideListBox() {
    if (m_pCombo != nullptr && m_pCombo->GetSafeHwnd() != nullptr)
        m_pCombo->DestroyWindow(); // deletes it
}

const CString& CAutoHideListBox::StateText(DWORD dwState) const {
    if ((dwState & CExtTabCtrl::STATE_AUTO) != 0)
        return m_strAuto;
    return (dwState & CExtTabCtrl::STATE_SHOWN) != 0 ? m_strVisible : m_strHidden;
}

void CAutoHideListBox::SetRowState(int nRow, DWORD dwState) {
    if (m_pRecords == nullptr || nRow < 0 || nRow >= GetCount())
        return;
    const auto record = static_cast<std::size_t>(GetItemData(nRow));
    if (record >= m_pRecords->size())
        return;
    (*m_pRecords)[record].flags = dwState;
    if (m_hWnd != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CAutoHideListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    lpMeasureItemStruct->itemHeight = ROW_HEIGHT;
}

int CAutoHideListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}

void CAutoHideListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (dis == nullptr || m_pRecords == nullptr || static_cast<int>(dis->itemID) < 0)
        return;
    const auto index = static_cast<std::size_t>(dis->itemData);
    if (index >= m_pRecords->size())
        return;
    const Page_list_record& record = (*m_pRecords)[index];
    CDC dc;
    dc.Attach(dis->hDC);
    const COLORREF oldText = ::GetTextColor(dis->hDC);
    const COLORREF oldBack = ::GetBkColor(dis->hDC);
    const CRect row(dis->rcItem);
    if ((dis->itemState & ODS_SELECTED) != 0) {
        dc.SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
        dc.SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
        dc.FillSolidRect(&row, ::GetSysColor(COLOR_HIGHLIGHT));
    } else {
        dc.FillSolidRect(&row, oldBack);
    }
    if (record.icon != nullptr)
        ::DrawState(dc.GetSafeHdc(), nullptr, nullptr, reinterpret_cast<LPARAM>(record.icon), 0, row.left + 3,
                    row.top + (row.Height() - 16) / 2, 16, 16, DST_ICON | DSS_NORMAL);
    CRect name(row.left + 24, row.top, STATE_X, row.bottom);
    dc.DrawText(record.caption, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    CRect state(STATE_X, row.top, row.right, row.bottom);
    dc.DrawText(StateText(record.flags), &state, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBack);
    dc.Detach();
}

void CAutoHideListBox::OnLButtonDown(UINT, CPoint point) {
    Default(); // the list box selects the row
    if (GetCurSel() >= 0 && point.x >= STATE_X)
        OpenCombo();
}

void CAutoHideListBox::OpenCombo() {
    const int sel = GetCurSel();
    if (m_pRecords == nullptr || sel < 0 || m_pCombo != nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int top = (sel - GetTopIndex()) * ROW_HEIGHT;
    auto* combo = new CGridComboBox(this, sel);
    if (!combo->Create(CRect(STATE_X, top, client.right, top + 20), 0)) {
        delete combo;
        return;
    }
    m_pCombo = combo;
    const auto record = static_cast<std::size_t>(GetItemData(sel));
    const DWORD state = record < m_pRecords->size() ? (*m_pRecords)[record].flags : 0;
    const DWORD shown = (state & CExtTabCtrl::STATE_SHOWN) != 0  ? CExtTabCtrl::STATE_SHOWN
                        : (state & CExtTabCtrl::STATE_AUTO) != 0 ? CExtTabCtrl::STATE_AUTO
                                                                 : CExtTabCtrl::STATE_HIDDEN;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (combo->GetItemData(i) == shown)
            combo->SetCurSel(i);
    combo->SetFocus();
    combo->SetCapture();
    combo->ShowDropDown(TRUE);
}

void CAutoHideListBox::ComboGone(CGridComboBox* pCombo) noexcept {
    if (m_pCombo == pCombo)
        m_pCombo = nullptr;
}

BOOL CAutoHideListBox::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (m_pCombo != nullptr && LOWORD(wParam) == combo_id) {
        const UINT code = HIWORD(wParam);
        if (code == CBN_CLOSEUP)
            m_pCombo->Commit();
        else if (code == CBN_KILLFOCUS) {
            // Focus gone to a window outside the drop-down list keeps the choice.
            HWND focus = ::GetFocus();
            if (focus == nullptr ||
                (focus != m_pCombo->GetSafeHwnd() && !::IsChild(m_pCombo->GetSafeHwnd(), focus)))
                m_pCombo->Commit();
        }
        return TRUE;
    }
    return CListBox::OnCommand(wParam, lParam);
}

// ---- CPageAutoHidePp -------------------------------------------------------------------------------------

CPageAutoHidePp::CPageAutoHidePp(CExtTabCtrl* pTabCtrl, CRureVevDoc* pDocument)
    : CVQPage(IDD), m_pTabCtrl(pTabCtrl), m_pDocument(pDocument), m_list(this) {
    // The page places its list itself.
    EnableControlMan(FALSE);
}

CPageAutoHidePp::~CPageAutoHidePp() = default;

BOOL CPageAutoHidePp::OnInitDialog() {
    CVQPage::OnInitDialog();
    // The template marks the list's place; the list box is made there, so that it measures its rows
    // itself as it is made.
    CRect place(7, 24, 300, 150);
    if (CWnd* mark = GetDlgItem(IDC_LIST)) {
        mark->GetWindowRect(&place);
        ScreenToClient(&place);
        mark->DestroyWindow();
    }
    m_list.Create(CAutoHideListBox::LIST_STYLE, place, this, IDC_LIST);
    m_list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*vqGetDefaultDialogFont())),
                       0);
    FillList(0);
    int tab_stop = 100;
    m_list.SetTabStops(1, &tab_stop);
    if (SToolbarStatistics* stats = m_pTabCtrl != nullptr ? m_pTabCtrl->GetStatistics() : nullptr)
        m_nPersonalize = stats->personalize;
    if (m_pDocument != nullptr)
        m_pDocument->GetPagesVisibilityPresetActions(m_saveAction, m_resetAction);
    const BOOL presets = !m_saveAction.empty() && !m_resetAction.empty();
    if (CWnd* reset = GetDlgItem(IDC_RESET))
        reset->EnableWindow(presets);
    if (CWnd* save = GetDlgItem(IDC_SAVE_DEFAULT))
        save->EnableWindow(presets);
    // The options are the tab control's statistics: without them there is nothing to set.
    if (CWnd* options = GetDlgItem(IDC_OPTIONS))
        options->EnableWindow(m_pTabCtrl != nullptr && m_pTabCtrl->GetStatistics() != nullptr);
    ::CheckDlgButton(m_hWnd, IDC_PERSONALIZE, m_nPersonalize != 0 ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CPageAutoHidePp::FillList(int nSelect) {
    m_records.clear();
    if (m_pTabCtrl != nullptr)
        m_pTabCtrl->FillPageList(m_records);
    m_list.SetRecords(&m_records);
    if (m_list.GetSafeHwnd() == nullptr)
        return;
    m_list.ResetContent();
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const Page_list_record& record = m_records[i];
        const int row = m_list.AddString(record.caption + ":   \t" + m_list.StateText(record.flags));
        m_list.SetItemData(row, i);
    }
    m_list.SetCurSel(nSelect);
}

void CPageAutoHidePp::CycleSelectedState() {
    const int row = m_list.GetCurSel();
    if (row < 0)
        return;
    const auto record = static_cast<std::size_t>(m_list.GetItemData(row));
    if (record >= m_records.size())
        return;
    const DWORD low = m_records[record].flags & 0x3;
    m_list.SetRowState(row, low != 0 ? low * 2 : CExtTabCtrl::STATE_SHOWN);
}

void CPageAutoHidePp::RunAction(const std::string& text) {
    Qvm_interpreter* interpreter = m_pDocument != nullptr ? m_pDocument->GetBasicInterpreter() : nullptr;
    if (interpreter == nullptr || text.empty())
        return;
    kernel::script::Value result;
    interpreter->Evaluate(result, text, 0, 1);
}

void CPageAutoHidePp::OnResetToDefault() {
    RunAction(m_resetAction);
    FillList(m_list.GetCurSel());
}

void CPageAutoHidePp::OnSaveAsDefault() {
    if (m_pTabCtrl != nullptr)
        m_pTabCtrl->ApplyPageVisibilityFlags(m_records);
    RunAction(m_saveAction);
}

void CPageAutoHidePp::OnOptions() {
    SToolbarStatistics* stats = m_pTabCtrl != nullptr ? m_pTabCtrl->GetStatistics() : nullptr;
    if (stats == nullptr)
        return;
    CPageAutohideOptionsDlg dialog(this);
    dialog.m_nAutodetect = stats->autodetect;
    dialog.m_nHideAfter = stats->hide_after;
    dialog.m_nShowAfter = stats->show_after;
    if (dialog.DoModal() != IDOK)
        return;
    stats->autodetect = dialog.m_nAutodetect;
    stats->hide_after = dialog.m_nHideAfter;
    stats->show_after = dialog.m_nShowAfter;
    // Counting switched on or off, or another limit: the automatic marks follow at once.
    stats->ApplyAutomaticRules();
}

void CPageAutoHidePp::OnOK() {
    if (m_hWnd != nullptr)
        m_nPersonalize = ::IsDlgButtonChecked(m_hWnd, IDC_PERSONALIZE) == BST_CHECKED ? 1 : 0;
    if (m_pTabCtrl != nullptr) {
        m_pTabCtrl->ApplyPageVisibilityFlags(m_records);
        if (SToolbarStatistics* stats = m_pTabCtrl->GetStatistics(); stats != nullptr) {
            const bool changed = stats->personalize != m_nPersonalize;
            stats->personalize = m_nPersonalize;
            // The switch turns the whole feature on or off: the tabs follow it now.
            if (changed && m_pTabCtrl->GetSetSize() != 0)
                m_pTabCtrl->PutPages(m_pTabCtrl->GetActivePageId(), TRUE);
        }
    }
    CVQPage::OnOK();
}

BOOL CPageAutoHidePp::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_LIST && HIWORD(wParam) == LBN_DBLCLK) {
        CycleSelectedState();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_OPTIONS:
            OnOptions();
            return TRUE;
        case IDC_RESET:
            OnResetToDefault();
            return TRUE;
        case IDC_SAVE_DEFAULT:
            OnSaveAsDefault();
            return TRUE;
        default:
            break;
        }
    }
    return CVQPage::OnCommand(wParam, lParam);
}
