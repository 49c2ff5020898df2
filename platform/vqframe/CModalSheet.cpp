#include "vqframe/CModalSheet.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQDialog.h"
#include "vqframe/CVQPage.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CModalSheet, CWnd)
IMPLEMENT_DYNAMIC(CFitModalSheet, CModalSheet)

BEGIN_MESSAGE_MAP(CModalSheet, Common_wnd)
ON_WM_CLOSE()
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_MESSAGE(DM_GETDEFID, OnGetDefId)
END_MESSAGE_MAP()

namespace {
constexpr int margin = 7;
constexpr int button_cx = 75;
constexpr int button_cy = 23;
constexpr int min_page_cx = 120;
constexpr int min_page_cy = 60;
} // namespace

CModalSheet::CModalSheet(const Multi_tab_ctrl_info& info, LPCTSTR lpszCaption, LPCTSTR lpszCloseText,
                         LPCTSTR lpszThirdText, LPCTSTR lpszSaveQuestion)
    : m_pTabCtrl(std::make_unique<CVQDlgTabCtrl>(info)),
      m_strCaption(lpszCaption != nullptr ? lpszCaption : ""),
      m_strCloseText(lpszCloseText != nullptr && *lpszCloseText != '\0' ? lpszCloseText : "OK"),
      m_strThirdText(lpszThirdText != nullptr ? lpszThirdText : ""),
      m_strQuestion(lpszSaveQuestion != nullptr ? lpszSaveQuestion : "") {}

CModalSheet::~CModalSheet() {
    if (m_hWnd != nullptr)
        DestroyWindow();
}

int CModalSheet::AddPage(CVQPage* pPage, LPCTSTR lpszCaption, BOOL bOwn, int nFlags) {
    return m_pTabCtrl->AddPage(lpszCaption, 0, 0, pPage, bOwn, nFlags);
}

void CModalSheet::ReplaceTabCtrl(CVQDlgTabCtrl* pTabCtrl) {
    if (pTabCtrl == nullptr || pTabCtrl == m_pTabCtrl.get() || m_bRunning)
        return;
    std::unique_ptr<CVQDlgTabCtrl> old = std::move(m_pTabCtrl);
    m_pTabCtrl.reset(pTabCtrl);
    // The pages added so far move over with their captions; the old control no longer owns them.
    while (old->GetPageCount() > 0) {
        CVQPage* page = old->GetPage(0);
        const CString caption = old->GetTabText(0);
        const int number = old->GetPageNumber(0);
        const BOOL owned = old->ReleasePage(page);
        m_pTabCtrl->AddPage(caption, number, 0, page, owned);
    }
}

void CModalSheet::SetCaption(LPCTSTR lpszCaption) {
    m_strCaption = lpszCaption != nullptr ? lpszCaption : "";
    if (m_hWnd != nullptr)
        SetWindowText(m_strCaption);
}

void CModalSheet::Layout() {
    CSize page = m_pTabCtrl->CalcLargestPageSize();
    page.cx = std::max<LONG>(page.cx, min_page_cx);
    page.cy = std::max<LONG>(page.cy, min_page_cy);
    // The tab control adds its row and the frame round the page area.
    const CRect inner = m_pTabCtrl->GetPageRect();
    CRect tabs;
    m_pTabCtrl->GetClientRect(&tabs);
    const int extra_cx = tabs.Width() - inner.Width();
    const int extra_cy = tabs.Height() - inner.Height();
    const int tabs_cx = page.cx + extra_cx;
    const int tabs_cy = page.cy + extra_cy;
    const int buttons = m_strThirdText.IsEmpty() ? 1 : 2;
    const int client_cx = std::max(tabs_cx + 2 * margin, buttons * (button_cx + margin) + margin);
    const int row_y = margin + tabs_cy + margin;
    m_pTabCtrl->MoveWindow(margin, margin, client_cx - 2 * margin, tabs_cy);
    int x = client_cx - buttons * (button_cx + margin);
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) {
        if (HWND h = ::GetDlgItem(m_hWnd, static_cast<int>(id))) {
            ::MoveWindow(h, x, row_y, button_cx, button_cy, TRUE);
            x += button_cx + margin;
        }
    }
    RECT frame{0, 0, client_cx, row_y + button_cy + margin};
    ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CModalSheet::DoModal(int nStartPage) {
    if (m_hWnd != nullptr || m_pTabCtrl->GetPageCount() == 0)
        return -1;
    m_nModalResult = -1;
    CWnd* parent = AfxGetMainWnd();
    HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    if (!CreateEx(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, cls, m_strCaption,
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 300, 200, owner, nullptr))
        return -1;
    if (!m_pTabCtrl->Create(this, CRect(0, 0, 200, 100), IDC_SHEET_TABS,
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP)) {
        DestroyWindow();
        return -1;
    }
    HFONT font = *vqGetDefaultDialogFont();
    const auto add_button = [&](UINT id, const CString& text, DWORD style) {
        HWND h = ::CreateWindowExA(0, WC_BUTTON, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0,
                                   button_cx, button_cy, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    };
    add_button(IDOK, m_strCloseText, BS_DEFPUSHBUTTON);
    if (!m_strThirdText.IsEmpty())
        add_button(IDCANCEL, m_strThirdText, BS_PUSHBUTTON);
    Layout();
    CenterWindow(parent);

    const bool ownerEnabled = owner != nullptr && ::IsWindowEnabled(owner);
    if (ownerEnabled)
        ::EnableWindow(owner, FALSE);
    m_bRunning = TRUE;
    int start = nStartPage >= 0 && nStartPage < m_pTabCtrl->GetPageCount() ? nStartPage : 0;
    if (!m_pTabCtrl->IsTabVisible(start))
        for (start = 0; start < m_pTabCtrl->GetPageCount() && !m_pTabCtrl->IsTabVisible(start); ++start) {
        }
    m_pTabCtrl->ActivateTab(start, TRUE, FALSE, 0);
    ShowWindow(SW_SHOW);
    m_pTabCtrl->SetFocus2ActivePage();
    // A page may end the sheet while it is being shown.
    const int result = m_nModalResult != -1 ? m_nModalResult : RunModalLoop(0);
    m_bRunning = FALSE;
    mfc::detail::finish_modal(*this, owner, ownerEnabled);
    return result;
}

void CModalSheet::Finish(int nResult) {
    m_nModalResult = nResult;
    EndModalLoop(nResult);
}

void CModalSheet::EndModal(int nResult) {
    if (!m_bRunning)
        return;
    // Ending with OK keeps what the pages show, as the close button does.
    if (nResult == IDOK)
        for (CVQPage* page : m_pTabCtrl->GetCreatedPages())
            page->OnOK();
    Finish(nResult);
}

BOOL CModalSheet::OnCloseButton() {
    CVQPage* active = m_pTabCtrl->GetActivePage();
    if (active != nullptr && active->GetSafeHwnd() != nullptr && !active->OnKillActive())
        return FALSE;
    for (CVQPage* page : m_pTabCtrl->GetCreatedPages())
        page->OnOK();
    return TRUE;
}

BOOL CModalSheet::OnCancelSheet() {
    if (!m_strQuestion.IsEmpty()) {
        switch (AfxMessageBox(m_strQuestion, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            if (OnCloseButton())
                Finish(IDOK);
            return FALSE;
        case IDNO:
            break;
        default:
            return FALSE;
        }
    }
    for (CVQPage* page : m_pTabCtrl->GetCreatedPages())
        page->OnCancel();
    return TRUE;
}

BOOL CModalSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case IDOK:
        if (HIWORD(wParam) == BN_CLICKED && OnCloseButton())
            Finish(IDOK);
        return TRUE;
    case IDCANCEL:
        if (HIWORD(wParam) == BN_CLICKED && OnCancelSheet())
            Finish(IDCANCEL);
        return TRUE;
    default:
        return Common_wnd::OnCommand(wParam, lParam);
    }
}

void CModalSheet::OnClose() {
    if (OnCancelSheet())
        Finish(IDCANCEL);
}

BOOL CModalSheet::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    // The focused control is the active page's when the focus is on that page.
    HWND container = m_hWnd;
    if (CVQPage* page = m_pTabCtrl->GetActivePage();
        page != nullptr && page->GetSafeHwnd() != nullptr && ::IsChild(page->GetSafeHwnd(), ::GetFocus()))
        container = page->GetSafeHwnd();
    using vqframe::detail::KeyVerdict;
    switch (vqframe::detail::run_key_protocol(container, ::GetDlgItem(m_hWnd, IDOK), pMsg)) {
    case KeyVerdict::claimed_by_control:
        return FALSE;
    case KeyVerdict::handled:
        return TRUE;
    case KeyVerdict::not_mine:
        break;
    }
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

LRESULT CModalSheet::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}

LRESULT CModalSheet::OnGetDefId(WPARAM, LPARAM) {
    return MAKELONG(IDOK, DC_HASDEFID);
}
