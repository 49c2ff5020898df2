#include "vqframe/CVQDialog.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQMDIFrame.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVQDialog, CDialog)

BEGIN_MESSAGE_MAP(CVQDialog, CDialog)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_SIZE()
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

namespace {

const MSG* key_in_question = nullptr;

// Publishes the key for the length of the claims question (questions may nest: a control may ask its own).
class Key_in_question {
public:
    explicit Key_in_question(const MSG* key) noexcept : m_previous(key_in_question) { key_in_question = key; }
    ~Key_in_question() { key_in_question = m_previous; }
    Key_in_question(const Key_in_question&) = delete;
    Key_in_question& operator=(const Key_in_question&) = delete;

private:
    const MSG* m_previous;
};

} // namespace

namespace vqframe::detail {

HWND focused_control(HWND dialog) {
    HWND h = ::GetFocus();
    if (h == nullptr || dialog == nullptr || !::IsChild(dialog, h))
        return nullptr;
    while (::GetParent(h) != dialog)
        h = ::GetParent(h);
    return h;
}

bool is_dialog_key(const MSG* pMsg) {
    if (pMsg == nullptr || pMsg->message != WM_KEYDOWN)
        return false;
    switch (pMsg->wParam) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

KeyVerdict run_key_protocol(HWND dialog, HWND hDefault, const MSG* pMsg) {
    if (!is_dialog_key(pMsg))
        return KeyVerdict::not_mine;
    if (HWND control = focused_control(dialog)) {
        const WPARAM w = MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(control)), VQN_CLAIMS_KEY);
        const Key_in_question asked(pMsg);
        if (::SendMessageA(control, WM_COMMAND, w, 0) != 0)
            return KeyVerdict::claimed_by_control;
    }
    if (pMsg->wParam == VK_RETURN && hDefault != nullptr && ::IsWindow(hDefault)) {
        const WPARAM w = MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(hDefault)), VQN_DEFAULT_BUTTON);
        if (::SendMessageA(hDefault, WM_COMMAND, w, 0) != 0)
            return KeyVerdict::handled;
    }
    return KeyVerdict::not_mine;
}

} // namespace vqframe::detail

using vqframe::detail::KeyVerdict;

const MSG* VQGetKeyInQuestion() noexcept {
    return key_in_question;
}

CVQDialog::CVQDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

CVQDialog::~CVQDialog() = default;

BOOL CVQDialog::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    if (m_hWnd != nullptr) {
        CRect client;
        GetClientRect(&client);
        m_sizeClient = client.Size();
        // From now on the dialog has its template's size: the rules count from here, also when the
        // dialog is made again.
        m_bLayoutStarted = true;
        for (Dynamic_rule& rule : m_dynamicRules)
            rule.based = false;
    }
    return result;
}

void CVQDialog::SetDynCtrl(const Dynamic_control_info& info) {
    for (Dynamic_rule& rule : m_dynamicRules)
        if (rule.info.id == info.id) {
            rule = Dynamic_rule{info};
            return;
        }
    m_dynamicRules.push_back(Dynamic_rule{info});
}

std::vector<Dynamic_control_info> CVQDialog::GetDynCtrls() const {
    std::vector<Dynamic_control_info> rules;
    rules.reserve(m_dynamicRules.size());
    for (const Dynamic_rule& rule : m_dynamicRules)
        rules.push_back(rule.info);
    return rules;
}

void CVQDialog::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    if (nType == SIZE_MINIMIZED)
        return;
    // Sizes a dialog goes through while it is built (its first window, then its template's size) are
    // no changes for its rules to follow.
    if (m_bControlManEnabled && m_bLayoutStarted)
        ApplyDynamicLayout(CSize(cx, cy));
    m_sizeClient = CSize(cx, cy);
}

void CVQDialog::ApplyDynamicLayout(CSize client) {
    for (Dynamic_rule& rule : m_dynamicRules) {
        HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(rule.info.id));
        if (control == nullptr)
            continue;
        if (!rule.based) {
            CRect place;
            ::GetWindowRect(control, &place);
            ScreenToClient(&place);
            rule.base_rect = place;
            rule.base_client = m_sizeClient;
            rule.based = true;
        }
        const int dx = client.cx - rule.base_client.cx;
        const int dy = client.cy - rule.base_client.cy;
        const CRect& base = rule.base_rect;
        const CRect moved(base.left + dx * rule.info.left / 100, base.top + dy * rule.info.top / 100,
                          base.right + dx * rule.info.right / 100, base.bottom + dy * rule.info.bottom / 100);
        ::MoveWindow(control, moved.left, moved.top, std::max(0, moved.Width()), std::max(0, moved.Height()),
                     rule.info.repaint);
    }
}

int CVQDialog::OnCreate(LPCREATESTRUCT lpcs) {
    return CDialog::OnCreate(lpcs);
}

void CVQDialog::OnLButtonDown(UINT nFlags, CPoint point) {
    CDialog::OnLButtonDown(nFlags, point);
}

HWND CVQDialog::GetDefaultButton() const {
    if (m_hWnd == nullptr || m_nDefID == 0)
        return nullptr;
    return ::GetDlgItem(m_hWnd, static_cast<int>(m_nDefID));
}

BOOL CVQDialog::PreTranslateMessage(MSG* pMsg) {
    switch (vqframe::detail::run_key_protocol(m_hWnd, GetDefaultButton(), pMsg)) {
    case KeyVerdict::claimed_by_control:
        return FALSE; // the key reaches the control as it is
    case KeyVerdict::handled:
        return TRUE;
    case KeyVerdict::not_mine:
        break;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CVQDialog::ProcessKeyWithoutManager(MSG* pMsg) {
    if (pMsg == nullptr || pMsg->message != WM_KEYDOWN ||
        (pMsg->wParam != VK_RETURN && pMsg->wParam != VK_ESCAPE))
        return FALSE;
    if (m_hWnd == nullptr || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return FALSE;
    return vqframe::detail::run_key_protocol(m_hWnd, GetDefaultButton(), pMsg) == KeyVerdict::handled;
}

BOOL CVQDialog::CreateAsChild(CWnd* pParent, UINT nID) {
    if (m_hWnd != nullptr || pParent == nullptr || pParent->GetSafeHwnd() == nullptr)
        return FALSE;
    m_bModal = false;
    m_pParentWnd = pParent;
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    if (!CreateEx(WS_EX_CONTROLPARENT, cls, nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 10, 10,
                  pParent->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID))))
        return FALSE;
    SIZE size{};
    if (!mfc::detail::create_template_controls(m_hWnd, m_nIDTemplate, size)) {
        DestroyWindow();
        return FALSE;
    }
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if ((::GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            char cls_name[32] = {};
            ::GetClassNameA(h, cls_name, sizeof(cls_name));
            if (CString(cls_name).CompareNoCase(WC_BUTTON) == 0)
                m_nDefID = static_cast<UINT>(::GetDlgCtrlID(h));
        }
    }
    OnInitDialog();
    return TRUE;
}

CSize CVQDialog::GetTemplateSize() const {
    // Measured by building the controls in a hidden scratch window.
    HWND scratch =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SIZE size{0, 0};
    if (scratch != nullptr) {
        if (!mfc::detail::create_template_controls(scratch, m_nIDTemplate, size))
            size = SIZE{0, 0};
        ::DestroyWindow(scratch);
    }
    return CSize(size.cx, size.cy);
}

LRESULT CVQDialog::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}

BOOL FocusNextActiveWnd(CWnd* pParent, BOOL bForward) {
    if (CVQMDIFrame::s_bLockFocusPropagating || pParent == nullptr || pParent->GetSafeHwnd() == nullptr)
        return FALSE;
    HWND parent = pParent->GetSafeHwnd();
    HWND current = vqframe::detail::focused_control(parent);
    HWND next = ::GetNextDlgTabItem(parent, current, bForward ? FALSE : TRUE);
    if (next == nullptr || next == current)
        return FALSE;
    ::SetFocus(next);
    return TRUE;
}

CWnd* GetFirstActiveCtrl(CWnd* pParent) {
    if (pParent == nullptr || pParent->GetSafeHwnd() == nullptr)
        return nullptr;
    for (HWND h = ::GetWindow(pParent->GetSafeHwnd(), GW_CHILD); h != nullptr;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        const LONG style = ::GetWindowLongA(h, GWL_STYLE);
        if ((style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0)
            return CWnd::FromHandle(h);
    }
    return nullptr;
}

BOOL IsWndEnabled(CWnd* pWnd, int nFlags) {
    if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr)
        return FALSE;
    for (HWND h = pWnd->GetSafeHwnd(); h != nullptr; h = ::GetParent(h)) {
        if (!::IsWindowEnabled(h))
            return FALSE;
        if ((nFlags & 2) == 0 || (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) == 0)
            break;
    }
    return TRUE;
}

BOOL vqRunModalIdle(LONG lCount) {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->OnIdle(lCount) : FALSE;
}

CFont* vqGetDefaultDialogFont() {
    // Kept for the whole run: dialogs and pages created at any time share it.
    static CFont* font = [] {
        auto* f = new CFont;
        LOGFONTA lf{};
        if (::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf) == 0 ||
            !f->CreateFontIndirect(&lf))
            f->Attach(::GetStockObject(DEFAULT_GUI_FONT));
        return f;
    }();
    return font;
}
