#include "mfc/afx_propsheet.h"

#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {
constexpr UINT tab_id = 0x3020;
constexpr int margin = 7;
constexpr int button_cx = 75;
constexpr int button_cy = 23;

LPCTSTR dialog_class() {
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
}
} // namespace

// ---- CPropertyPage
// ------------------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate) {
    if (nIDCaption != 0)
        AfxLoadString(nIDCaption, m_strCaption);
}

BOOL CPropertyPage::OnSetActive() {
    return TRUE;
}
BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}
BOOL CPropertyPage::OnApply() {
    OnOK();
    m_bModified = FALSE;
    return TRUE;
}
// The sheet closes, not the page: its data was taken as it was left.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL bChanged) {
    m_bModified = bChanged;
    if (m_hWnd == nullptr)
        return;
    if (HWND apply = ::GetDlgItem(::GetParent(m_hWnd), ID_APPLY_NOW); apply != nullptr && bChanged)
        ::EnableWindow(apply, TRUE);
}

// ---- CPropertySheet
// -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_pParentWnd(pParentWnd), m_nActive(static_cast<int>(iSelectPage)) {}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_nActive(static_cast<int>(iSelectPage)) {
    AfxLoadString(nIDCaption, m_strCaption);
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
    if (pPage != nullptr && m_hWnd == nullptr)
        m_pages.push_back(pPage);
}

void CPropertySheet::RemovePage(int nPage) {
    if (m_hWnd != nullptr || nPage < 0 || nPage >= GetPageCount())
        return;
    m_pages.erase(m_pages.begin() + nPage);
    if (m_nActive >= GetPageCount())
        m_nActive = std::max(0, GetPageCount() - 1);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<std::size_t>(nPage)] : nullptr;
}

BOOL CPropertySheet::SetActivePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    if (m_hWnd == nullptr) {
        m_nActive = nPage;
        return TRUE;
    }
    return activate(nPage, true);
}

BOOL CPropertySheet::activate(int nPage, bool bCheck) {
    CPropertyPage* next = GetPage(nPage);
    if (next == nullptr)
        return FALSE;
    CPropertyPage* current = GetPage(m_nActive);
    if (current != nullptr && current != next && m_created[static_cast<std::size_t>(m_nActive)]) {
        if (bCheck && !current->OnKillActive()) {
            m_tab.SetCurSel(m_nActive);
            return FALSE;
        }
        current->ShowWindow(SW_HIDE);
    }
    if (!m_created[static_cast<std::size_t>(nPage)]) {
        m_created[static_cast<std::size_t>(nPage)] = true;
        next->OnInitDialog();
    }
    m_nActive = nPage;
    next->OnSetActive();
    next->MoveWindow(&m_pageRect);
    next->ShowWindow(SW_SHOW);
    m_tab.SetCurSel(nPage);
    return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty() || m_hWnd != nullptr)
        return -1;
    m_nModalResult = -1;
    // Owned by the top-level window above the parent, as a modal dialog is.
    CWnd* parent = GetSafeOwner(m_pParentWnd);
    HWND owner = mfc::detail::hwnd_of(parent);
    if (!CreateEx(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, dialog_class(), m_strCaption,
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 200, owner, nullptr))
        return -1;
    if (!m_tab.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 100, 100), this, tab_id)) {
        DestroyWindow();
        return -1;
    }
    m_created.assign(m_pages.size(), false);
    SIZE largest{0, 0};
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[static_cast<std::size_t>(i)];
        SIZE size{};
        CString caption;
        if (page->m_hWnd != nullptr ||
            !page->CreateEx(WS_EX_CONTROLPARENT, dialog_class(), nullptr, WS_CHILD, 0, 0, 10, 10, m_hWnd,
                            nullptr) ||
            !mfc::detail::create_template_controls(page->m_hWnd, page->m_nIDTemplate, size, &caption)) {
            DestroyWindow();
            return -1;
        }
        if (page->m_strCaption.IsEmpty())
            page->m_strCaption = caption;
        m_tab.InsertItem(i, page->m_strCaption);
        largest.cx = std::max(largest.cx, size.cx);
        largest.cy = std::max(largest.cy, size.cy);
    }
    // The tab control wraps the largest page; the buttons sit below it on the right.
    CRect tabRect(0, 0, largest.cx, largest.cy);
    m_tab.AdjustRect(TRUE, &tabRect);
    tabRect.OffsetRect(margin - tabRect.left, margin - tabRect.top);
    m_tab.MoveWindow(&tabRect);
    m_pageRect = tabRect;
    m_tab.AdjustRect(FALSE, &m_pageRect);
    const int clientCx = std::max<int>(tabRect.right + margin, 3 * (button_cx + margin) + margin);
    const int rowY = tabRect.bottom + margin;
    struct button {
        UINT id;
        const char* text;
        DWORD style;
    } const buttons[] = {{IDOK, "OK", BS_DEFPUSHBUTTON},
                         {IDCANCEL, "Annulla", BS_PUSHBUTTON},
                         {ID_APPLY_NOW, "Applica", BS_PUSHBUTTON}};
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    int x = clientCx - 3 * (button_cx + margin);
    for (const button& b : buttons) {
        HWND h = ::CreateWindowExA(0, WC_BUTTON, b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, x,
                                   rowY, button_cx, button_cy, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)), nullptr, nullptr);
        ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        x += button_cx + margin;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), FALSE);
    RECT frame{0, 0, clientCx, rowY + button_cy + margin};
    ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow(parent);

    const bool ownerEnabled = owner != nullptr && ::IsWindowEnabled(owner);
    if (ownerEnabled)
        ::EnableWindow(owner, FALSE);
    const int first = m_nActive >= 0 && m_nActive < GetPageCount() ? m_nActive : 0;
    m_nActive = first;
    activate(first, false);
    ShowWindow(SW_SHOW);
    const int result = (m_nFlags & WF_CONTINUEMODAL) == 0 && m_nModalResult != -1
                           ? m_nModalResult
                           : RunModalLoop(MLF_SHOWONIDLE);
    mfc::detail::finish_modal(*this, owner, ownerEnabled);
    m_created.clear();
    return result;
}

BOOL CPropertySheet::apply_all() {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (!m_created[static_cast<std::size_t>(i)])
            continue;
        if (!m_pages[static_cast<std::size_t>(i)]->OnApply()) {
            activate(i, false);
            return FALSE;
        }
    }
    return TRUE;
}

void CPropertySheet::finish(int nResult) {
    m_nModalResult = nResult;
    EndModalLoop(nResult);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    CPropertyPage* active = GetActivePage();
    switch (id) {
    case IDOK:
        if (active != nullptr && !active->OnKillActive())
            return TRUE;
        if (apply_all())
            finish(IDOK);
        return TRUE;
    case IDCANCEL:
        for (int i = 0; i < GetPageCount(); ++i)
            if (m_created[static_cast<std::size_t>(i)])
                m_pages[static_cast<std::size_t>(i)]->OnCancel();
        finish(IDCANCEL);
        return TRUE;
    case ID_APPLY_NOW:
        if (active != nullptr && active->OnKillActive() && apply_all())
            ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), FALSE);
        return TRUE;
    default:
        return CWnd::OnCommand(wParam, lParam);
    }
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr != nullptr && hdr->idFrom == tab_id) {
        CPropertyPage* active = GetActivePage();
        if (hdr->code == TCN_SELCHANGING) {
            // A page whose data does not pass keeps the focus.
            *pResult = active != nullptr && !active->OnKillActive();
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGE) {
            activate(m_tab.GetCurSel(), false);
            *pResult = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

void CPropertySheet::OnClose() {
    SendMessage(WM_COMMAND, IDCANCEL);
}
