#include "mfc/afx_bars.h"
#include "mfc/afx_dialog.h"
#include "mfc/afx_frame.h"

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace {

// A control of the bar as a command-UI item.
class CDialogBarCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        CCmdUI::Enable(bOn);
        // The focus leaves a control that is switched off.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            ::SetFocus(::GetParent(m_pOther->m_hWnd));
        m_pOther->EnableWindow(bOn);
    }
    void SetCheck(int nCheck) override {
        if ((m_pOther->GetStyle() & BS_TYPEMASK) != BS_PUSHBUTTON)
            m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
    }
    void SetText(LPCTSTR lpszText) override { m_pOther->SetWindowText(lpszText); }
};

} // namespace

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    AfxRegisterFrameworkClasses();
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    if (!CreateBar(cls, WS_CHILD | WS_VISIBLE | nStyle, pParentWnd, nID))
        return FALSE;
    SIZE size{};
    if (!mfc::detail::create_template_controls(m_hWnd, nIDTemplate, size)) {
        DestroyWindow();
        return FALSE;
    }
    m_sizeDefault = CSize(size.cx, size.cy);
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    // Stretched along its edge, the template's own depth across it.
    if (bStretch)
        return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
    return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CDialogBarCmdUI state;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(h);
        // Static texts (-1 and 0xFFFF) are not commands.
        if (id <= 0 || id >= 0xFFFF)
            continue;
        state.m_nID = static_cast<UINT>(id);
        state.m_pOther = CWnd::FromHandle(h);
        const DWORD type = state.m_pOther->GetStyle() & BS_TYPEMASK;
        char cls[32] = {};
        ::GetClassNameA(h, cls, sizeof cls);
        const bool button =
            CString(cls).CompareNoCase(WC_BUTTON) == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
        // Only push buttons are greyed for want of a handler; fields stay usable.
        state.DoUpdate(pTarget, bDisableIfNoHndler && button);
    }
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    CWnd* owner = GetOwner();
    if (owner == nullptr)
        owner = GetParentFrame();
    if (owner == nullptr || owner == this)
        return CControlBar::OnCommand(wParam, lParam);
    owner->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}
