#include "shell/CPageAutoHidePp.h"

#include "desktop/CPageAutohideOptionsDlg.h"
#include "document/CRureVevDoc.h"
#include "mfc/afx_gdi.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/operations/SToolbarStatistics.h"
#include "vqkernel/script_interpreter.h"

using CGridComboBox = CPageAutoHidePp::CGridComboBox;
using CAutoHideListBox = CPageAutoHidePp::CAutoHideListBox;

IMPLEMENT_DYNAMIC(CPageAutoHidePp, CVQPage)

BEGIN_MESSAGE_MAP(CAutoHideListBox, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(CAutoHideListBox::WM_END_COMBO, OnEndCombo)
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
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*vqGetDefaultDialogFont())), 0);
    const struct {
        DWORD state;
    } entries[] = {{CExtTabCtrl::STATE_SHOWN}, {CExtTabCtrl::STATE_AUTO}, {CExtTabCtrl::STATE_HIDDEN}};
    for (const auto& e : entries)
        SetItemData(AddString(CAutoHideListBox::StateText(e.state)), e.state);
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
    m_pOwner->PostMessage(CAutoHideListBox::WM_END_COMBO, 0, 0);
}

void CGridComboBox::Cancel() {
    if (m_bDone)
        return;
    m_bDone = TRUE;
    m_pOwner->SetFocus();
    m_pOwner->PostMessage(CAutoHideListBox::WM_END_COMBO, 0, 0);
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

// ---- CAutoHideListBox ------------------------------------------------------------------------------------

CAutoHideListBox::CAutoHideListBox(CPageAutoHidePp* pOwner) : m_pOwner(pOwner) {}

CAutoHideListBox::~CAutoHideListBox() {
    if (m_pCombo != nullptr && m_pCombo->GetSafeHwnd() != nullptr)
        m_pCombo->DestroyWindow();
}

BOOL CAutoHideListBox::Create(CWnd* pParent, const CRect& rect, UINT nID) {
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
    return CreateEx(WS_EX_CLIENTEDGE, cls, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN,
                    rect.left, rect.top, rect.Width(), rect.Height(), pParent->GetSafeHwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

const char* CAutoHideListBox::StateText(DWORD dwState) {
    if ((dwState & CExtTabCtrl::STATE_AUTO) != 0)
        return "Auto";
    return (dwState & CExtTabCtrl::STATE_SHOWN) != 0 ? "Always visible" : "Always hidden";
}

void CAutoHideListBox::SetRecords(std::vector<Page_visibility_record>* pRecords, int nSelect) {
    m_pRecords = pRecords;
    const int count = pRecords != nullptr ? static_cast<int>(pRecords->size()) : 0;
    m_nSel = nSelect >= 0 && nSelect < count ? nSelect : (count > 0 ? 0 : -1);
    m_nTop = 0;
    if (m_hWnd != nullptr)
        Invalidate();
}

void CAutoHideListBox::SetRowState(int nRow, DWORD dwState) {
    if (m_pRecords == nullptr || nRow < 0 || nRow >= static_cast<int>(m_pRecords->size()))
        return;
    (*m_pRecords)[static_cast<std::size_t>(nRow)].state = dwState;
    if (m_hWnd != nullptr)
        Invalidate();
}

void CAutoHideListBox::DrawItem(CDC* pDC, int nRow, const CRect& rcRow, BOOL bSelected) {
    const Page_visibility_record& record = (*m_pRecords)[static_cast<std::size_t>(nRow)];
    const COLORREF oldText = ::GetTextColor(pDC->GetSafeHdc());
    const COLORREF oldBack = ::GetBkColor(pDC->GetSafeHdc());
    if (bSelected) {
        pDC->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
        pDC->SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
        pDC->FillSolidRect(&rcRow, ::GetSysColor(COLOR_HIGHLIGHT));
    } else {
        pDC->FillSolidRect(&rcRow, oldBack);
    }
    if (record.icon != nullptr)
        ::DrawIconEx(pDC->GetSafeHdc(), rcRow.left + 3, rcRow.top + (rcRow.Height() - 16) / 2, record.icon,
                     16, 16, 0, nullptr, DI_NORMAL);
    CRect name(rcRow.left + 24, rcRow.top, STATE_X, rcRow.bottom);
    pDC->DrawText(record.name, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    CRect state(STATE_X, rcRow.top, rcRow.right, rcRow.bottom);
    pDC->DrawText(StateText(record.state), &state, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetTextColor(oldText);
    pDC->SetBkColor(oldBack);
}

void CAutoHideListBox::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
    dc.SetBkColor(::GetSysColor(COLOR_WINDOW));
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    CFont* old = dc.SelectObject(vqGetDefaultDialogFont());
    const int count = m_pRecords != nullptr ? static_cast<int>(m_pRecords->size()) : 0;
    for (int row = m_nTop; row < count; ++row) {
        const int top = (row - m_nTop) * ROW_HEIGHT;
        if (top >= client.bottom)
            break;
        DrawItem(&dc, row, CRect(client.left, top, client.right, top + ROW_HEIGHT), row == m_nSel);
    }
    dc.SelectObject(old);
}

BOOL CAutoHideListBox::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CAutoHideListBox::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    const int count = m_pRecords != nullptr ? static_cast<int>(m_pRecords->size()) : 0;
    const int row = m_nTop + point.y / ROW_HEIGHT;
    if (point.y < 0 || row >= count)
        return;
    m_nSel = row;
    Invalidate();
    if (point.x >= STATE_X)
        OpenCombo();
}

void CAutoHideListBox::OnLButtonDblClk(UINT, CPoint point) {
    const int count = m_pRecords != nullptr ? static_cast<int>(m_pRecords->size()) : 0;
    const int row = m_nTop + point.y / ROW_HEIGHT;
    if (row < 0 || row >= count)
        return;
    m_nSel = row;
    // Visible, hidden, auto and round again; a row without a state starts at visible.
    const DWORD low = (*m_pRecords)[static_cast<std::size_t>(row)].state & 0x3;
    SetRowState(row, low != 0 ? low * 2 : CExtTabCtrl::STATE_SHOWN);
}

void CAutoHideListBox::OpenCombo() {
    if (m_pRecords == nullptr || m_nSel < 0 || m_pCombo != nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int top = (m_nSel - m_nTop) * ROW_HEIGHT;
    m_pCombo = std::make_unique<CGridComboBox>(this, m_nSel);
    if (!m_pCombo->Create(CRect(STATE_X, top, client.right, top + 20), 0)) {
        m_pCombo.reset();
        return;
    }
    const DWORD state = (*m_pRecords)[static_cast<std::size_t>(m_nSel)].state;
    const DWORD shown = (state & CExtTabCtrl::STATE_SHOWN) != 0  ? CExtTabCtrl::STATE_SHOWN
                        : (state & CExtTabCtrl::STATE_AUTO) != 0 ? CExtTabCtrl::STATE_AUTO
                                                                 : CExtTabCtrl::STATE_HIDDEN;
    for (int i = 0; i < m_pCombo->GetCount(); ++i)
        if (m_pCombo->GetItemData(i) == shown)
            m_pCombo->SetCurSel(i);
    m_pCombo->SetFocus();
    m_pCombo->ShowDropDown(TRUE);
}

void CAutoHideListBox::EndCombo() {
    if (m_pCombo == nullptr)
        return;
    std::unique_ptr<CGridComboBox> combo = std::move(m_pCombo);
    if (combo->GetSafeHwnd() != nullptr)
        combo->DestroyWindow();
}

LRESULT CAutoHideListBox::OnEndCombo(WPARAM, LPARAM) {
    EndCombo();
    return 0;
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
    return CWnd::OnCommand(wParam, lParam);
}

// ---- CPageAutoHidePp -------------------------------------------------------------------------------------

CPageAutoHidePp::CPageAutoHidePp(CExtTabCtrl* pTabCtrl, CRureVevDoc* pDocument)
    : CVQPage(IDD), m_pTabCtrl(pTabCtrl), m_pDocument(pDocument), m_list(this) {}

CPageAutoHidePp::~CPageAutoHidePp() = default;

BOOL CPageAutoHidePp::OnInitDialog() {
    CVQPage::OnInitDialog();
    // The template marks the list's place; the list draws its rows itself.
    CRect place(7, 24, 300, 150);
    if (CWnd* mark = GetDlgItem(IDC_LIST)) {
        mark->GetWindowRect(&place);
        ScreenToClient(&place);
        mark->DestroyWindow();
    }
    m_list.Create(this, place, IDC_LIST);
    FillList(0);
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
        m_pTabCtrl->GetPageVisibilityRecords(m_records);
    m_list.SetRecords(&m_records, nSelect);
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
}

void CPageAutoHidePp::OnOK() {
    if (m_hWnd != nullptr)
        m_nPersonalize = ::IsDlgButtonChecked(m_hWnd, IDC_PERSONALIZE) == BST_CHECKED ? 1 : 0;
    if (m_pTabCtrl != nullptr) {
        m_pTabCtrl->ApplyPageVisibilityFlags(m_records);
        if (SToolbarStatistics* stats = m_pTabCtrl->GetStatistics())
            stats->personalize = m_nPersonalize;
    }
    CVQPage::OnOK();
}

BOOL CPageAutoHidePp::OnCommand(WPARAM wParam, LPARAM lParam) {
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
