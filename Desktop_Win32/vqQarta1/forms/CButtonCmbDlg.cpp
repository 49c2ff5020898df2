#include "forms/CButtonCmbDlg.h"

#include "forms/CCloseQueue.h"

#include "controls/CBasicButton.h"
#include "document/pending_edits.h"

#include "mfc/afx_app.h"
#include "vqframe/CFocusState.h"
#include "win32/win32_user.h"

namespace {

CButtonCmbDlg* top_dropdown = nullptr;

} // namespace

IMPLEMENT_DYNAMIC(CButtonCmbDlg, CDevUserDialog)

BEGIN_MESSAGE_MAP(CButtonCmbDlg, CDevUserDialog)
ON_MESSAGE(CButtonCmbDlg::hook_message, OnMouseHook)
ON_MESSAGE(CButtonCmbDlg::hook_message + 1, OnMouseHook)
END_MESSAGE_MAP()

CButtonCmbDlg::CButtonCmbDlg(CWnd* parent)
    : CDevUserDialog(parent), m_focusState(std::make_unique<CFocusState>(true)) {
    m_centerOnInit = false;
}

CButtonCmbDlg::~CButtonCmbDlg() {
    // Neither the queue nor the stack may keep a pointer to a dialog that is gone.
    if (g_pCloseQueue != nullptr)
        g_pCloseQueue->Remove(this);
    if (m_stacked && top_dropdown == this) {
        Unhook();
    } else if (m_stacked) {
        for (CButtonCmbDlg* d = top_dropdown; d != nullptr; d = d->m_previous)
            if (d->m_previous == this)
                d->m_previous = m_previous;
    }
    m_focusState.reset();
}

CButtonCmbDlg* CButtonCmbDlg::GetTop() noexcept {
    return top_dropdown;
}

CButtonCmbDlg* CButtonCmbDlg::Open(CVQSuperDoc* document, HWND button, const std::string& name, qItem* item) {
    auto* dlg = new CButtonCmbDlg;
    dlg->SetDocument(document);
    RECT r{};
    ::GetWindowRect(button, &r);
    dlg->SetOrigin(r.left, r.top);
    dlg->SetOwnerRect(r);
    dlg->SetAllowNoItem(item == nullptr);
    if (!dlg->CreateModeless(name, "", item, nullptr))
        return nullptr; // refused or not made: the dialog is gone
    dlg->SetOwnerButton(button);
    return dlg;
}

bool CButtonCmbDlg::OpenForButton(Button_drop_down_request& request) {
    const HWND button = request.button != nullptr ? request.button->GetSafeHwnd() : nullptr;
    if (button == nullptr || request.target == nullptr)
        return false;
    return Open(request.document, button, request.dialog_name, request.target->GetServerItem()) != nullptr;
}

void CButtonCmbDlg::InstallButtonOpener() {
    CBasicButton::SetDropDownOpener(&CButtonCmbDlg::OpenForButton);
}

POINT CButtonCmbDlg::ComputeDropPosition(POINT origin, const RECT& ownerRect, SIZE dialog, const RECT& main,
                                         POINT mainOrigin) {
    const int ownerHeight = ownerRect.bottom - ownerRect.top;
    int x = origin.x, y = origin.y + ownerHeight + 1;
    const RECT box{x, y, x + dialog.cx, y + dialog.cy};
    const RECT bounds{main.left + mainOrigin.x, main.top + mainOrigin.y, main.right + mainOrigin.x,
                      main.bottom + mainOrigin.y};
    if (box.right > bounds.right)
        x = x - box.right + bounds.right - 3;
    else if (box.left < bounds.left)
        x = x - box.left + bounds.left;
    if (box.bottom > main.bottom) {
        const int above = origin.y - dialog.cy - 3;
        if (above > 0)
            y = above;
    }
    return POINT{x, y};
}

BOOL CButtonCmbDlg::OnInitDialog() {
    const auto popup_style = [this] {
        LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
        style = (style & ~static_cast<LONG_PTR>(WS_CHILD | 0xCF0000)) | WS_POPUP | WS_BORDER;
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, style);
    };
    popup_style();
    SetResizable(false);
    m_savedHook = getHookInfo();
    DisconnectFromMouseHook(SHookInfo{});
    Connect2MouseHook(SHookInfo{m_hWnd, hook_message});
    m_previous = top_dropdown;
    top_dropdown = this;
    m_stacked = true;

    CUserDialog::OnInitDialog();

    CWnd* main = AfxGetMainWnd();
    RECT mainClient{0, 0, 0, 0};
    POINT mainOrigin{0, 0};
    if (main != nullptr && main->GetSafeHwnd() != nullptr) {
        ::GetClientRect(main->GetSafeHwnd(), &mainClient);
        // Measured from the main window itself: where the drop-down happened to be made says nothing.
        ::ClientToScreen(main->GetSafeHwnd(), &mainOrigin);
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const POINT at =
        ComputeDropPosition(m_origin, m_ownerRect, SIZE{client.right, client.bottom}, mainClient, mainOrigin);
    popup_style();
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    return TRUE;
}

void CButtonCmbDlg::Unhook() {
    if (top_dropdown == nullptr)
        return;
    if (top_dropdown != this) {
        AfxMessageBox("blad w wywolaniu CButtonCmbDlg::AfterShow()", MB_OK);
        return;
    }
    top_dropdown = m_previous;
    m_stacked = false;
    if (m_previous == nullptr) {
        DisconnectFromMouseHook(SHookInfo{m_hWnd, hook_message});
    } else {
        // The hook goes back to the drop-down below.
        DisconnectFromMouseHook(SHookInfo{});
        Connect2MouseHook(m_savedHook);
        m_savedHook = SHookInfo{};
    }
}

void CButtonCmbDlg::SetOwnerButton(HWND button) {
    m_ownerButton = button;
    m_ownerTarget = dynamic_cast<CBasicButton*>(CWnd::FromHandlePermanent(button));
}

CBasicButton* CButtonCmbDlg::OwnerButton() const {
    return dynamic_cast<CBasicButton*>(m_ownerTarget.get());
}

void CButtonCmbDlg::ResetOwnerHotParts() const {
    if (CBasicButton* owner = OwnerButton())
        owner->OnDropDownClosed();
}

void CButtonCmbDlg::Queue(bool ok) {
    m_focusState.reset(); // the focus goes back where it was when the drop-down opened
    // Queued already under its window: the first request holds.
    if (g_pCloseQueue != nullptr && GetSafeHwnd() != nullptr &&
        !g_pCloseQueue->Add(SButtonCmbInfo{this, m_hWnd, ok}))
        return;
    m_queued = true;
    ResetOwnerHotParts();
    if (GetSafeHwnd() != nullptr)
        ShowWindow(SW_HIDE);
    Unhook();
}

void CButtonCmbDlg::AfterShow(bool ok) {
    if (m_queued)
        return;
    Queue(ok);
}

bool CButtonCmbDlg::Finish(bool ok, bool deleteIfModeless) {
    // What is still typed into an in-place editor is committed before the drop-down goes.
    flush_all_edited_data(5);
    if (IsModal()) {
        EndDialog(ok ? IDOK : IDCANCEL);
    } else if (deleteIfModeless) {
        if (g_pCloseQueue != nullptr)
            g_pCloseQueue->Remove(this);
        CloseAndDelete();
    }
    return true;
}

BOOL CButtonCmbDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        Unhook();
        ResetOwnerHotParts();
        Finish(pMsg->wParam == VK_RETURN, true);
        return TRUE;
    }
    return CUserDialog::PreTranslateMessage(pMsg);
}

BOOL CButtonCmbDlg::DestroyWindow() {
    if (m_stacked)
        Unhook();
    // The button that opened the drop-down no longer shows its strip pressed.
    ResetOwnerHotParts();
    Finish(false, false);
    return CUserDialog::DestroyWindow();
}

bool CButtonCmbDlg::BelongsToMe(HWND hwnd) const {
    // The dialog, a child of it, or a window owned (or parented) by it at any remove: a combo's list.
    for (HWND h = hwnd; h != nullptr;) {
        if (h == m_hWnd)
            return true;
        const HWND owner = ::GetWindow(h, GW_OWNER);
        h = owner != nullptr ? owner : ::GetParent(h);
    }
    return false;
}

LRESULT CButtonCmbDlg::OnMouseHook(WPARAM wParam, LPARAM lParam) {
    CButtonCmbDlg* top = top_dropdown;
    const auto* pt = reinterpret_cast<const POINT*>(lParam);
    if (top == nullptr || pt == nullptr)
        return 0;
    if (top->BelongsToMe(::WindowFromPoint(*pt)))
        return 0;
    const UINT message = LOWORD(wParam);
    if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN && message != WM_NCLBUTTONDOWN &&
        message != WM_NCRBUTTONDOWN)
        return 0;
    if (const HWND capture = ::GetCapture(); capture != nullptr && top->BelongsToMe(capture))
        return 0;
    // A press on the owner button lights the part it hits; the part stays hot as the drop-down goes.
    if (CBasicButton* owner = top->OwnerButton();
        owner != nullptr && ::WindowFromPoint(*pt) == owner->GetSafeHwnd() && owner->HitTestParts(*pt) != 0)
        owner->UpdateHotParts(*pt);
    if (top->m_queued)
        return 1;
    top->Queue(false);
    return 1;
}
