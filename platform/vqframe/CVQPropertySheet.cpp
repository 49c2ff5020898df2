#include "vqframe/CVQPropertySheet.h"

#include "mfc/afx_controls.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQDialog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVQMultiDlgBar, CVQBar)
IMPLEMENT_DYNAMIC(CVQPropertySheet, CVQMultiDlgBar)
IMPLEMENT_DYNAMIC(CBarPropPg, CVQPage)

BEGIN_MESSAGE_MAP(CVQPropertySheet, CVQMultiDlgBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_CONTEXTMENU()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(CFitDlgTabCtrl::WM_TAB_MOVED, OnTabMoved)
END_MESSAGE_MAP()

namespace {
// Modifier bits of a bar's activation key.
constexpr BYTE key_shift = 0x1;
constexpr BYTE key_control = 0x2;
} // namespace

// ---- CVQMultiDlgBar --------------------------------------------------------------------------------------

CVQMultiDlgBar::CVQMultiDlgBar(const Multi_tab_ctrl_info& info, CFitDlgTabCtrl* pTabCtrl)
    : m_pTabCtrl(pTabCtrl != nullptr ? pTabCtrl : new CFitDlgTabCtrl(info)) {}

CVQMultiDlgBar::~CVQMultiDlgBar() {
    // The tab control's window goes with ours; when the bar's window was never destroyed, it goes first.
    if (m_pTabCtrl != nullptr && m_pTabCtrl->GetSafeHwnd() != nullptr)
        m_pTabCtrl->DestroyWindow();
}

BOOL CVQMultiDlgBar::Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle) {
    if (!CVQBar::Create(pParentWnd, lpszTitle, nID, dwStyle))
        return FALSE;
    if (!m_pTabCtrl->Create(this, CRect(0, 0, 10, 10), IDC_BAR_TABS, WS_CHILD | WS_VISIBLE | WS_TABSTOP)) {
        DestroyWindow();
        return FALSE;
    }
    ActualizeTabs();
    return TRUE;
}

void CVQMultiDlgBar::SetTabOptions(DWORD nMask, DWORD dwValue) {
    m_dwTabOptions = nMask == 0 ? dwValue : ((m_dwTabOptions & ~nMask) | dwValue);
}

void CVQMultiDlgBar::ActualizeTabs() {
    if (m_hWnd == nullptr || m_pTabCtrl->GetSafeHwnd() == nullptr)
        return;
    const CRect inside = GetInsideRect();
    m_pTabCtrl->MoveWindow(inside.left, inside.top, inside.Width(), inside.Height(), TRUE);
}

void CVQMultiDlgBar::ActualizeBar(int nFlags) {
    CVQBar::ActualizeBar(nFlags);
    CVQMultiDlgBar::ActualizeTabs(); // a bar's own ActualizeTabs may actualise the bar again
}

// ---- CVQPropertySheet ------------------------------------------------------------------------------------

CVQPropertySheet::CVQPropertySheet(const Multi_tab_ctrl_info& info, BOOL bOwnPages, BOOL bSingleServer,
                                   CFitDlgTabCtrl* pTabCtrl)
    : CVQMultiDlgBar(info, pTabCtrl), m_bOwnPages(bOwnPages), m_bSingleServer(bSingleServer) {}

CVQPropertySheet::~CVQPropertySheet() = default;

BOOL CVQPropertySheet::Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle) {
    if (!CVQMultiDlgBar::Create(pParentWnd, lpszTitle, nID, dwStyle))
        return FALSE;
    EnableToolTips(TRUE);
    OnPrepareButtons();
    return TRUE;
}

int CVQPropertySheet::PutPages(std::uint64_t nActiveId, BOOL bKeep) {
    return m_pTabCtrl->PutPages(nActiveId, bKeep);
}

int CVQPropertySheet::AddPage(CVQPage* pPage, int nNumber, int nReserved, LPCTSTR lpszTitle) {
    if (pPage == nullptr)
        return -1;
    return m_pTabCtrl->AddPage(lpszTitle, nNumber, nReserved, pPage, m_bOwnPages);
}

int CVQPropertySheet::HitTestButton(CPoint point) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].rect.PtInRect(point))
            return static_cast<int>(i);
    return -1;
}

void CVQPropertySheet::OnPrepareButtons() {
    m_buttons.clear();
}

void CVQPropertySheet::get_button_icon_ids(UINT& nNormal, UINT& nPressed) const {
    nNormal = nPressed = 0;
}

void CVQPropertySheet::DrawButtons(CDC* pDC) {
    // A raised square, sunk while pressed; bars with icons draw those instead.
    for (const SCaptionButton& button : m_buttons) {
        CRect r = button.rect;
        const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
        pDC->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
        pDC->Draw3dRect(&r, m_bButtonPressed ? shadow : light, m_bButtonPressed ? light : shadow);
        r.DeflateRect(4, 4);
        pDC->FillSolidRect(&r, ::GetSysColor(COLOR_BTNTEXT));
    }
}

BOOL CVQPropertySheet::IsGripperVisible() const {
    return !m_bThinGripper && !IsFloating();
}

BOOL CVQPropertySheet::IsGripperHorz() const {
    return TRUE;
}

COLORREF CVQPropertySheet::GetBackgroudColor() const {
    return ::GetSysColor(COLOR_BTNFACE);
}

CRect CVQPropertySheet::GetBarClientRect() const {
    CRect r(0, 0, 0, 0);
    if (m_hWnd != nullptr)
        GetClientRect(&r);
    return r;
}

CRect CVQPropertySheet::GetCaptionRect() const {
    if (m_hWnd == nullptr || !IsGripperVisible())
        return CRect(0, 0, 0, 0);
    return caption_band(GetBarClientRect());
}

CRect CVQPropertySheet::GetInsideRect() const {
    CRect r = GetBarClientRect();
    if (m_hWnd == nullptr)
        return r;
    r = inside_border(r);
    return below_caption(r);
}

void CVQPropertySheet::DoPaint(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, GetBackgroudColor());
    pDC->Draw3dRect(&client, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    const CRect caption = GetCaptionRect();
    if (caption.IsRectEmpty())
        return;
    const bool active = HasFocusInside() != FALSE;
    pDC->FillSolidRect(&caption, ::GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    CFont* old = pDC->SelectObject(vqGetDefaultDialogFont());
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(::GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    CRect text = caption;
    text.left += 4;
    if (!m_buttons.empty())
        text.right = std::min(text.right, m_buttons.front().rect.left - 2);
    pDC->DrawText(m_strTitle, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    pDC->SelectObject(old);
    DrawButtons(pDC);
}

void CVQPropertySheet::OnPaint() {
    CPaintDC dc(this);
    DoPaint(&dc);
}

BOOL CVQPropertySheet::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CVQPropertySheet::OnSize(UINT nType, int cx, int cy) {
    CControlBar::OnSize(nType, cx, cy);
    OnPrepareButtons();
    ActualizeTabs();
    Invalidate();
}

void CVQPropertySheet::DoContextMenu(CMenu* pMenu, CPoint) {
    for (int i = 0; i < m_pTabCtrl->GetPageCount(); ++i) {
        UINT flags = MF_STRING;
        if (m_pTabCtrl->IsTabVisible(i))
            flags |= MF_CHECKED;
        pMenu->AppendMenu(flags, CFitDlgTabCtrl::FIRST_PAGE_COMMAND + static_cast<UINT>(i),
                          m_pTabCtrl->GetTabText(i));
    }
    if (m_pTabCtrl->GetPageCount() > 0) {
        pMenu->AppendMenu(MF_SEPARATOR);
        pMenu->AppendMenu(MF_STRING, ID_HIDE_PAGE, "Hide page");
        pMenu->AppendMenu(MF_STRING, ID_PAGE_DEFINITION, "Page definition");
        pMenu->AppendMenu(MF_SEPARATOR);
    }
    pMenu->AppendMenu(MF_STRING, ID_BAR_PROPERTIES, "Properties...");
}

void CVQPropertySheet::RunContextCommand(UINT nID) {
    if (nID == 0)
        return;
    if (m_pTabCtrl->IsPageCommand(nID))
        m_pTabCtrl->OnTogglePageCommand(nID);
    else
        PostMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
}

void CVQPropertySheet::OnContextMenu(CWnd*, CPoint point) {
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    DoContextMenu(&menu, point);
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu.GetSafeHmenu(), TPM_RETURNCMD | TPM_LEFTALIGN,
                                                           point.x, point.y, 0, m_hWnd, nullptr));
    menu.DestroyMenu();
    RunContextCommand(chosen);
}

BOOL CVQPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (lParam == 0 && id == ID_BAR_PROPERTIES) {
        EditProperties();
        return TRUE;
    }
    if (lParam == 0 && m_pTabCtrl->IsPageCommand(id)) {
        m_pTabCtrl->OnTogglePageCommand(id);
        return TRUE;
    }
    return CVQMultiDlgBar::OnCommand(wParam, lParam);
}

void CVQPropertySheet::EditProperties() {
    CModalSheet sheet(Multi_tab_ctrl_info{}, m_strTitle);
    AddSetupPages(&sheet);
    if (sheet.GetTabCtrl()->GetPageCount() == 0)
        return;
    if (sheet.DoModal() == IDOK)
        OnAcceptNewSetup();
}

void CVQPropertySheet::AddSetupPages(CModalSheet* pSheet) {
    auto* page = new CBarPropPg;
    page->SetSetupBar(this);
    pSheet->AddPage(page, " Bar ", TRUE, 0);
}

void CVQPropertySheet::OnAcceptNewSetup() {
    Invalidate();
}

void CVQPropertySheet::InvalidatePages(int nFlags) {
    m_pTabCtrl->InvalidateBuiltPages(nFlags);
}

INT_PTR CVQPropertySheet::OnToolHitTest(CPoint, TOOLINFOA*) const {
    return -1;
}

void CVQPropertySheet::OnLButtonDown(UINT nFlags, CPoint point) {
    if (HitTestButton(point) >= 0) {
        m_bButtonPressed = TRUE;
        SetCapture();
        Invalidate();
        return;
    }
    CVQMultiDlgBar::OnLButtonDown(nFlags, point);
}

void CVQPropertySheet::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bButtonPressed) {
        CVQMultiDlgBar::OnLButtonUp(nFlags, point);
        return;
    }
    m_bButtonPressed = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    Invalidate();
    const int hit = HitTestButton(point);
    if (hit >= 0)
        PostMessage(WM_COMMAND, MAKEWPARAM(m_buttons[static_cast<std::size_t>(hit)].id, 0), 0);
}

LRESULT CVQPropertySheet::OnTabMoved(WPARAM wParam, LPARAM) {
    OnTabMovedTo(static_cast<int>(wParam));
    return 0;
}

void CVQPropertySheet::OnTabMovedTo(int) {}

// ---- CBarPropPg ------------------------------------------------------------------------------------------

CBarPropPg::CBarPropPg() : CVQPage(IDD) {}

BOOL CBarPropPg::OnInitDialog() {
    CVQPage::OnInitDialog();
    if (m_pBar == nullptr)
        return TRUE;
    SetDlgItemText(IDC_TITLE, m_pBar->GetTitle());
    const signed char key = m_pBar->GetActivationKey();
    const char text[2] = {key > ' ' ? static_cast<char>(key) : '\0', '\0'};
    SetDlgItemText(IDC_KEY, text);
    ::CheckDlgButton(m_hWnd, IDC_CTRL,
                     (m_pBar->GetActivationModifiers() & key_control) != 0 ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_SHIFT,
                     (m_pBar->GetActivationModifiers() & key_shift) != 0 ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CBarPropPg::OnOK() {
    if (m_pBar != nullptr && m_hWnd != nullptr) {
        CString title;
        GetDlgItemText(IDC_TITLE, title);
        m_pBar->SetTitle(title);
        CString key;
        GetDlgItemText(IDC_KEY, key);
        // One printable character, kept upper-case as keys are matched; none clears the key.
        signed char ch = 0;
        if (key.GetLength() == 1 && static_cast<unsigned char>(key[0]) > ' ' &&
            static_cast<unsigned char>(key[0]) < 0x80)
            ch = static_cast<signed char>(::toupper(static_cast<unsigned char>(key[0])));
        BYTE modifiers = 0;
        if (::IsDlgButtonChecked(m_hWnd, IDC_CTRL) == BST_CHECKED)
            modifiers |= key_control;
        if (::IsDlgButtonChecked(m_hWnd, IDC_SHIFT) == BST_CHECKED)
            modifiers |= key_shift;
        m_pBar->SetActivationKey(ch, ch != 0 ? modifiers : 0);
    }
    CVQPage::OnOK();
}
