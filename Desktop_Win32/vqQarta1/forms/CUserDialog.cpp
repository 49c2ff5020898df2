#include "forms/CUserDialog.h"

#include "controls/Modal_counter_guard.h"
#include "forms/CButtonCmbDlg.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"
#include "forms/modal_window.h"
#include "forms/target_variable.h"

#include "controls/CPushButton.h"
#include "controls/CVQEditBoxCtrl.h"
#include "controls/CVQEditTextCtrl.h"
#include "entity_grids/CFitDlgControl.h"

#include "figura/CursorItem.h"
#include "figura/icon_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"
#include "presentation/Open_combo_request.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQApp.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

CWnd* g_pModalWnd = nullptr;

// "Target" names the item behind the dialog or page whose control acts, from the program's start on;
// the kernel's number for the registration is kept, nothing reads it.
[[maybe_unused]] const long target_handlers_registration = register_target_handlers();

namespace {

std::vector<CUserDialog*>& modeless_list() {
    static std::vector<CUserDialog*> list;
    return list;
}

Qvm_interpreter& interpreter_of(CVQSuperDoc* document, std::unique_ptr<Qvm_interpreter>& local) {
    if (document != nullptr)
        if (Qvm_interpreter* vm = document->GetBasicInterpreter())
            return *vm;
    local = std::make_unique<Qvm_interpreter>();
    return *local;
}

void stop_box(const char* text) {
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

CString load_text(UINT id, const char* fallback) {
    CString s;
    if (!AfxLoadString(id, s))
        s = fallback;
    return s;
}

bool has_caption(HWND hwnd) {
    return (::GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

long whole_number(const kernel::script::Value& v) {
    if (v.type() == kernel::script::Vt::text) {
        // Only a text of digits is a number.
        const std::string text = kernel::script::to_text(v);
        long n = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        return error == std::errc() && end == text.data() + text.size() ? n : 0;
    }
    return v.is_invalid() || v.is_nullish() ? 0 : kernel::script::to_long(v);
}

} // namespace

IMPLEMENT_DYNAMIC(CUserDialog, CVQDialog)

BEGIN_MESSAGE_MAP(CUserDialog, CVQDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_MESSAGE(WM_ENTERIDLE, OnKickIdle)
ON_WM_CLOSE()
ON_WM_SIZE()
ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

CUserDialog::CUserDialog(CWnd*) : CVQDialog(template_id, nullptr), CFitServer(1, -1, 0, 0, 0) {}

CUserDialog::~CUserDialog() {
    if (m_modeless)
        remove_modeless_user_dialog(this);
    if (g_pModalWnd == this)
        g_pModalWnd = nullptr;
    m_builder.DestroyControls();
    SetServerItem(nullptr);
    if (GetSafeHwnd() != nullptr)
        CVQDialog::DestroyWindow();
}

void CUserDialog::SetPlacement(std::uint32_t flags) noexcept {
    m_placeRelativeToOwner = true;
    m_placement = flags;
    m_centerOnInit = false;
}

bool CUserDialog::SetDefinition(const std::string& name, const std::string& caption, qItem* item) {
    if (item == nullptr && !m_allowNoItem) {
        stop_box("No item for dialog");
        return false;
    }
    if (name.empty()) {
        stop_box("No dialog template speciefied !");
        return false;
    }
    m_definitionName = name;
    m_caption = caption;
    SetServerItem(item);
    return true;
}

long CUserDialog::GetDefinitionId() const {
    const CDialogDef* def = CUIStorage::instance().GetDialogDef(m_definitionName);
    return def != nullptr ? def->id : 0;
}

int CUserDialog::RunModal(const std::string& name, const std::string& caption, qItem* item, bool resizable,
                          bool maximized, std::uint32_t buttonFlags) {
    if (!SetDefinition(name, caption, item))
        return m_modalResult;
    Modal_counter_guard guard;
    m_modal = true;
    m_resizable = resizable;
    m_showMaximized = maximized;
    m_buttonFlags = buttonFlags;
    if (CUIStorage::instance().GetDialogDef(m_definitionName) == nullptr) {
        stop_box(load_text(32796, "User dialog template not found !"));
        return m_modalResult;
    }
    register_user_dialog_script_members();
    CWnd* const saved = g_pModalWnd;
    g_pModalWnd = this;
    {
        // The cursor item keeps still while the dialog runs.
        const CursorItem::Modal_dialog_scope modal;
        m_modalResult = static_cast<int>(DoModal());
    }
    g_pModalWnd = saved;
    return m_modalResult;
}

bool CUserDialog::CreateModeless(const std::string& name, const std::string& caption, qItem* item,
                                 CWnd* owner) {
    // A dialog that is refused or cannot be made goes at once: nobody else would delete it, and left in
    // the list it would stay there, half made, until its document closed. So does one whose making
    // failed on the way, before the failure goes on to the caller.
    try {
        if (!SetDefinition(name, caption, item)) {
            delete this;
            return false;
        }
        m_modal = false;
        if (CUIStorage::instance().GetDialogDef(m_definitionName) == nullptr) {
            stop_box(load_text(32796, "User dialog template not found !"));
            delete this;
            return false;
        }
        register_user_dialog_script_members();
        if (owner == nullptr)
            owner = AfxGetMainWnd();
        m_modeless = true;
        modeless_list().push_back(this);
        if (!Create(template_id, owner)) {
            delete this;
            return false;
        }
    } catch (...) {
        CloseAndDelete();
        throw;
    }
    return true;
}

void CUserDialog::GetFitControls(std::vector<CFitDlgControl*>& controls) {
    for (int i = 0; i < m_builder.GetControlCount(); ++i)
        if (const SCtrlInfo* info = m_builder.GetControlInfo(i); info != nullptr && info->control != nullptr)
            controls.push_back(info->control);
}

HWND CUserDialog::GetDefaultButton() const {
    for (int i = 0; i < m_builder.GetControlCount(); ++i)
        if (const SCtrlInfo* info = m_builder.GetControlInfo(i); info != nullptr)
            if (auto* button = dynamic_cast<CPushButton*>(info->control);
                button != nullptr && button->IsDefault() && button->GetSafeHwnd() != nullptr)
                return button->GetSafeHwnd();
    return CVQDialog::GetDefaultButton();
}

bool CUserDialog::CloseWithResult(int result) {
    if (!m_modal) {
        if (GetSafeHwnd() != nullptr)
            ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        return true;
    }
    // Text typed into a control is committed when the control loses the focus: an answer that keeps
    // the changes takes the focus first, as a click on its button would.
    if (result != IDCANCEL && GetSafeHwnd() != nullptr) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && focus != m_hWnd && ::IsChild(m_hWnd, focus))
            ::SetFocus(m_hWnd);
    }
    RunKillActiveCode();
    EndDialog(result);
    return true;
}

void CUserDialog::AddButtonBarSize(int* width, int* height) const {
    if ((m_buttonFlags & (button_close | button_ok | button_cancel)) == 0)
        return;
    if (m_buttonFlags & buttons_in_column) {
        if (width != nullptr)
            *width += 20 + m_buttonWidth;
    } else if (height != nullptr) {
        *height += 20 + m_buttonHeight;
    }
}

SIZE CUserDialog::ComputeWindowSize(int width, int height) const {
    AddButtonBarSize(&width, &height);
    RECT scaled{0, 0, width, height};
    CDynControlsBuilder::ScaleToScreenDpi(scaled);
    SIZE size{2 * ::GetSystemMetrics(SM_CXFIXEDFRAME) + scaled.right,
              2 * ::GetSystemMetrics(SM_CYFIXEDFRAME) + scaled.bottom};
    if (GetSafeHwnd() == nullptr || has_caption(m_hWnd))
        size.cy += ::GetSystemMetrics(SM_CYCAPTION);
    return size;
}

void CUserDialog::PlaceWindow(int width, int height) {
    const HWND parent =
        ::GetWindow(m_hWnd, GW_OWNER) != nullptr ? ::GetWindow(m_hWnd, GW_OWNER) : ::GetParent(m_hWnd);
    if (!m_placeRelativeToOwner || parent == nullptr) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    RECT p{};
    ::GetWindowRect(parent, &p);
    int x = (p.left + p.right) / 2 - width / 2;
    int y = (p.top + p.bottom) / 2 - height / 2;
    if (m_placement & place_top)
        y = p.top;
    else if (m_placement & place_bottom)
        y = p.bottom - height;
    if (m_placement & place_left)
        x = p.left;
    else if (m_placement & place_right)
        x = p.right - width;
    ::SetWindowPos(m_hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CUserDialog::RunCodeOnItem(const std::string& code, const char* what, kernel::script::Value* result) {
    qItem* item = GetServerItem();
    if (item == nullptr || code.empty())
        return true;
    std::unique_ptr<Qvm_interpreter> local;
    Qvm_interpreter& vm = interpreter_of(m_document, local);
    const kernel::script::Value previous = vm.GetSelfRef();
    vm.SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(item)));
    kernel::script::Value value;
    const bool ok = vm.Evaluate(value, code, result != nullptr ? VM_EVALUATE : VM_EXECUTE);
    if (!ok) {
        const basic_exeption* e = vm.GetLastError();
        m_builder.AddBuildError(std::string(what) + ": " + (e != nullptr ? e->what() : "does not run"));
    }
    vm.SetSelfRef(previous);
    if (result != nullptr)
        *result = ok ? value : kernel::script::Value();
    return ok;
}

void CUserDialog::RunKillActiveCode() {
    RunCodeOnItem(m_killActiveCode, "kill-active code");
}

BOOL CUserDialog::OnInitDialog() {
    CVQDialog::OnInitDialog();
    LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    style =
        m_resizable ? (style | WS_THICKFRAME | WS_MAXIMIZEBOX) : (style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, style);
    m_builder.SetHostWindow(this);
    m_builder.SetOwnerServer(this);
    m_builder.SetDocument(m_document);

    const CDialogDef* def = CUIStorage::instance().GetDialogDef(m_definitionName);
    if (def != nullptr && def->width > 0 && def->height > 0) {
        SetDialogMargin(has_caption(m_hWnd) ? 3 : 0);
        const SIZE size = ComputeWindowSize(def->width, def->height);
        PlaceWindow(size.cx, size.cy);
    }

    // The dialog's "_pp" codes: the definition's presentation code sets them.
    m_builder.EvaluatePresentationData(def != nullptr ? def->page_code : std::string(), true);
    const std::string initCode = m_builder.GetPresentationText("_ppPageInitCode");
    const std::string setActiveCode = m_builder.GetPresentationText("_ppPageSetActive");
    m_killActiveCode = m_builder.GetPresentationText("_ppPageKillActive");
    setHelpTopicIdExpr(vq_string(m_builder.GetPresentationText("_ppHelpTopicIdExpr")));
    SetPopupTopicTextFile(CString(m_builder.GetPresentationText("_ppPopupHelpTextFile").c_str()));
    SetPageSignature(std::atol(m_builder.GetPresentationText("_ppPageSignature").c_str()));
    const std::string disabledExpression = m_builder.GetPresentationText("_ppIsPageDisabledExpr");
    const std::string shownCode = m_builder.GetPresentationText("_ppOnPageShown");

    if (GetServerItem() != nullptr) {
        RunCodeOnItem(initCode, "init code");
        RunCodeOnItem(setActiveCode, "set-active code");
        if (!disabledExpression.empty()) {
            kernel::script::Value v;
            RunCodeOnItem(disabledExpression, "disabled expression", &v);
            m_disabled = static_cast<int>(whole_number(v));
        }
    }
    // The set-active code may have changed what the controls show.
    if (!setActiveCode.empty()) {
        CFitDlgControlUpdater updater;
        updater.UpdateDialog(this);
    }

    SetWindowText(m_caption.c_str());
    if (def != nullptr) {
        const bool visible = ::IsWindowVisible(m_hWnd) != FALSE;
        m_builder.Build(*def);
        // Building hides the host while the controls are made; a dialog not yet shown stays so.
        if (!visible)
            ::ShowWindow(m_hWnd, SW_HIDE);
    }
    CreateButtonBar();
    CFitDlgControl::ActivateAll(this);
    refresh_clients(-1, this);
    if (def != nullptr && def->icon_id != 0)
        if (HICON icon = icon_manager.GetIconHandleById(def->icon_id, 16, 16, 8, nullptr)) {
            ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        }

    if (m_centerOnInit)
        CenterWindow(GetParent());
    if (m_showOnInit)
        ShowWindow(m_showMaximized ? SW_MAXIMIZE : SW_SHOW);
    if (GetServerItem() != nullptr && !shownCode.empty()) {
        UpdateWindow();
        RunCodeOnItem(shownCode, "shown code");
    }
    return m_defaultFocus ? TRUE : FALSE;
}

void CUserDialog::CreateButtonBar() {
    if ((m_buttonFlags & (button_close | button_ok | button_cancel)) == 0 || GetSafeHwnd() == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    CControlDef def;
    def.kind = 5;
    def.id = 0;
    def.width = static_cast<std::uint16_t>(m_buttonWidth);
    def.height = static_cast<std::uint16_t>(m_buttonHeight);
    const bool both = (m_buttonFlags & (button_ok | button_cancel)) == (button_ok | button_cancel);
    const bool column = (m_buttonFlags & buttons_in_column) != 0;
    struct Button {
        UINT caption;
        const char* fallback;
        const char* action;
        int id;
    };
    Button first{62782, "Annulla", "system.CloseModalDialog(IDCANCEL)", IDCANCEL};
    if (m_buttonFlags & button_close)
        first = {62783, "Chiudi", "system.CloseModalDialog(IDCLOSE)", IDCLOSE};
    else if (!both && (m_buttonFlags & button_ok))
        first = {62781, "OK", "system.CloseModalDialog(IDOK)", IDOK};
    std::vector<Button> buttons{first};
    if (both && !(m_buttonFlags & button_close))
        buttons.push_back({62781, "OK", "system.CloseModalDialog(IDOK)", IDOK});
    // Kept to the bottom-right corner; the second button stands before the first.
    int nextId = 1;
    for (int i = 0; i < m_builder.GetControlCount(); ++i)
        nextId = std::max(nextId, m_builder.GetControlInfo(i)->id + 1);
    int x = client.right - m_buttonWidth - 10, y = client.bottom - m_buttonHeight - 10;
    for (const Button& b : buttons) {
        def.id = nextId++;
        def.x = static_cast<std::uint16_t>(std::max(0, x));
        def.y = static_cast<std::uint16_t>(std::max(0, y));
        def.text = static_cast<const char*>(load_text(b.caption, b.fallback));
        def.action_code = b.action;
        // Close and OK are default buttons (Enter presses them); every bar button is a tab stop.
        def.has_button_info = true;
        def.button_info[0] = b.id == IDCANCEL ? 0 : 16;
        def.button_info[5] = 2;
        if (CFitDlgControl* control = m_builder.CreateControl(def, nullptr)) {
            control->link(this, 0, 0);
            m_barButtons.emplace_back(b.id, def.id);
        }
        if (column)
            y -= m_buttonHeight + 10;
        else
            x -= m_buttonWidth + 10;
    }
    // The factory scales design units; the bar is measured in pixels of the client area.
    PlaceBarButtons(client.right, client.bottom);
}

CWnd* CUserDialog::GetBarButton(int code) const {
    for (const auto& [closing, id] : m_barButtons)
        if (closing == code)
            return m_builder.FindControlById(id);
    return nullptr;
}

void CUserDialog::OnSize(UINT, int cx, int cy) {
    m_builder.Relayout();
    PlaceBarButtons(cx, cy);
}

void CUserDialog::PlaceBarButtons(int cx, int cy) {
    // The bar's buttons keep to the bottom-right corner.
    const bool column = (m_buttonFlags & buttons_in_column) != 0;
    int x = cx - m_buttonWidth - 10, y = cy - m_buttonHeight - 10;
    for (const auto& [code, id] : m_barButtons) {
        CWnd* button = m_builder.FindControlById(id);
        if (button == nullptr || button->GetSafeHwnd() == nullptr)
            continue;
        ::SetWindowPos(button->GetSafeHwnd(), nullptr, x, y, m_buttonWidth, m_buttonHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        if (column)
            y -= m_buttonHeight + 10;
        else
            x -= m_buttonWidth + 10;
    }
}

INT_PTR CUserDialog::DoModal() {
    // The modal run disables the window that owns the dialog; a failure on the way must not leave it so.
    CWnd* const ownerWnd = GetSafeOwner(m_pParentWnd);
    const HWND owner = ownerWnd != nullptr ? ownerWnd->GetSafeHwnd() : nullptr;
    const bool ownerEnabled = owner != nullptr && ::IsWindowEnabled(owner) != FALSE;
    try {
        return CVQDialog::DoModal();
    } catch (...) {
        // A failing control or script must not leave the modal state behind.
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        if (ownerEnabled && ::IsWindow(owner))
            ::EnableWindow(owner, TRUE);
        if (GetSafeHwnd() != nullptr)
            CVQDialog::DestroyWindow();
        return -1;
    }
}

BOOL CUserDialog::PreTranslateMessage(MSG* pMsg) {
    // A control that takes its keys itself (a text editor) gets them before the dialog's navigation;
    // a text editor's key script, function keys included, comes before everything else.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR || pMsg->message == WM_SYSKEYDOWN)
        if (CFitDlgControl* control = CFitDlgControl::FromWindow(pMsg->hwnd)) {
            if (auto* editor = dynamic_cast<CVQEditTextCtrl*>(control);
                editor != nullptr && pMsg->message == WM_KEYDOWN &&
                editor->RunKeyScript(static_cast<UINT>(pMsg->wParam)))
                return TRUE;
            if (control->FilterKey(pMsg->message, pMsg->wParam, pMsg->lParam))
                return FALSE;
        }
    if (pMsg->message == WM_KEYDOWN) {
        const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
        if (m_ownTabNavigation && pMsg->wParam == VK_TAB) {
            if (FocusNextActiveWnd(this, shift ? FALSE : TRUE))
                return TRUE;
        } else if (pMsg->wParam == VK_ESCAPE) {
            RunKillActiveCode();
            OnCancel();
            return TRUE;
        } else if (const bool alt = ::GetKeyState(VK_MENU) < 0;
                   ctrl && !alt && ((pMsg->wParam == 'Z') || (pMsg->wParam == 'Y' && !shift))) {
            // An edit box undoes its own typing (the key reaches it, or its in-place editor, first);
            // anywhere else the kernel thread's last step goes.
            const HWND parent = ::GetParent(pMsg->hwnd);
            if ((is_edit_control(CWnd::FromHandlePermanent(pMsg->hwnd)) ||
                 is_edit_control(parent != nullptr ? CWnd::FromHandlePermanent(parent) : nullptr)) &&
                ::SendMessageA(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam) == 0)
                return TRUE;
            if (qThread* thread = Qarta_server::get_current_calling_thread()) {
                if (pMsg->wParam == 'Z' && !shift)
                    thread->undo();
                else
                    thread->redo();
            }
            return TRUE;
        }
        if (!m_modal || (pMsg->wParam == VK_F1 && shift))
            if (auto* frame = dynamic_cast<CVQMDIFrame*>(AfxGetMainWnd()))
                if (frame->WantKeyMessage(pMsg))
                    return TRUE;
    }
    return CVQDialog::PreTranslateMessage(pMsg);
}

void CUserDialog::OnCancel() {
    if (m_modeless) {
        CloseAndDelete();
        return;
    }
    CVQDialog::OnCancel();
}

void CUserDialog::CloseAndDelete() {
    // The object goes with its window, once the window system is done with it.
    if (GetSafeHwnd() == nullptr) {
        delete this;
        return;
    }
    m_deleteWhenDestroyed = true;
    DestroyWindow();
}

void CUserDialog::PostNcDestroy() {
    if (m_deleteWhenDestroyed)
        delete this;
}

void CUserDialog::OnClose() {
    RunKillActiveCode();
    // A drop-down list open over the dialog goes first, without a choice.
    cancel_running_combo_popup();
    OnCancel();
}

LRESULT CUserDialog::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}

LRESULT CUserDialog::OnWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0)
        if (const CDialogDef* def = CUIStorage::instance().GetDialogDef(m_definitionName)) {
            // The definition's least window size, in screen pixels.
            pos->cx = std::max(pos->cx, def->min_width);
            pos->cy = std::max(pos->cy, def->min_height);
        }
    return ::DefWindowProcA(m_hWnd, WM_WINDOWPOSCHANGING, wParam, lParam);
}

long CUserDialog::getHelpTopicId() {
    const std::string expr = getHelpTopicIdExpr().str();
    if (expr.empty() || GetServerItem() == nullptr)
        return 0;
    kernel::script::Value v;
    RunCodeOnItem(expr, "help topic", &v);
    return whole_number(v);
}

int CUserDialog::ProvideFocusedText(CString& text) {
    const long topic = getHelpTopicId();
    if (topic != 0)
        text = GetPopupTopicTextFile();
    return static_cast<int>(topic);
}

LRESULT CUserDialog::OnHelpInfo(WPARAM, LPARAM lParam) {
    if (CVQApp* app = CVQApp::GetVQApp())
        // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_HELP carries the window system's help record
        app->ShowContextHelp(reinterpret_cast<const HELPINFO*>(lParam));
    return TRUE;
}

void CUserDialog::FitToChildren() {
    if (GetSafeHwnd() == nullptr)
        return;
    int right = 30, bottom = 30;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        POINT br{r.right, r.bottom};
        ::ScreenToClient(m_hWnd, &br);
        right = std::max(right, static_cast<int>(br.x));
        bottom = std::max(bottom, static_cast<int>(br.y));
    }
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, right + 20, bottom + 20 + ::GetSystemMetrics(SM_CYCAPTION),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(GetParent());
}

// ---- CDevUserDialog

IMPLEMENT_DYNAMIC(CDevUserDialog, CUserDialog)

BEGIN_MESSAGE_MAP(CDevUserDialog, CUserDialog)
ON_WM_CONTEXTMENU()
ON_COMMAND(CUserDialog::open_definition_command, OnOpenDefinition)
END_MESSAGE_MAP()

void CDevUserDialog::OnContextMenu(CWnd*, CPoint) {}

void CDevUserDialog::OnOpenDefinition() {}

// ---- The list of modeless dialogs

const std::vector<CUserDialog*>& modeless_user_dialogs() {
    return modeless_list();
}

bool remove_modeless_user_dialog(CUserDialog* dialog) {
    auto& list = modeless_list();
    const auto it = std::find(list.begin(), list.end(), dialog);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void close_modeless_user_dialogs(CVQSuperDoc* document) {
    auto& list = modeless_list();
    for (std::size_t i = list.size(); i-- > 0;) {
        if (i >= list.size())
            continue; // closing one dialog closed others
        CUserDialog* dialog = list[i];
        if (dialog->GetDocument() != document)
            continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        delete dialog;
    }
}

// ---- The modal window and the scripts' way to end it

bool is_edit_control(CWnd* window) {
    return window != nullptr && (dynamic_cast<CVQEditBoxCtrl*>(window) != nullptr ||
                                 dynamic_cast<CVQEditTextCtrl*>(window) != nullptr);
}

bool is_grid_in_modal_dialog(CWnd* grid) {
    const HWND own = grid != nullptr ? grid->GetSafeHwnd() : nullptr;
    const HWND parent = own != nullptr ? ::GetParent(own) : nullptr;
    if (parent == nullptr)
        return false;
    CWnd* parent_wnd = CWnd::FromHandlePermanent(parent);
    if (dynamic_cast<CUserDialog*>(parent_wnd) != nullptr)
        return true;
    if (dynamic_cast<CDynPropertyPage*>(parent_wnd) == nullptr)
        return false;
    const HWND up = ::GetParent(parent);
    const HWND sheet = up != nullptr ? ::GetParent(up) : nullptr;
    return sheet != nullptr && dynamic_cast<CModalSheet*>(CWnd::FromHandlePermanent(sheet)) != nullptr;
}

bool end_modal_window(int code) {
    return end_modal_window(g_pModalWnd, code);
}

bool end_modal_window(CWnd* window, int code) {
    if (window == nullptr)
        return false;
    // A drop-down is queued for closing first, accepted unless the code cancels.
    if (auto* dropDown = dynamic_cast<CButtonCmbDlg*>(window))
        dropDown->AfterShow(code != IDCANCEL);
    if (auto* user = dynamic_cast<CUserDialog*>(window)) {
        user->CloseWithResult(code);
        return true;
    }
    if (auto* dialog = dynamic_cast<CDialog*>(window)) {
        dialog->EndDialog(code);
        return true;
    }
    if (auto* sheet = dynamic_cast<CModalSheet*>(window)) {
        sheet->EndModal(code);
        return true;
    }
    return false;
}

void close_active_dialog() {
    if (CButtonCmbDlg* dropDown = CButtonCmbDlg::GetTop())
        dropDown->AfterShow(true);
    else
        end_modal_window(IDOK);
}

void register_user_dialog_script_members() {
    using namespace kernel::script;
    Script_machine& machine = Script_machine::current();
    machine.ns().system().set_function(
        "CloseModalDialog",
        [](Script_machine&, Args args) {
            const long code = args.empty() ? IDCANCEL : to_long(args[0]);
            return Value::from_bool(end_modal_window(static_cast<int>(code)));
        },
        0, 1);
    register_entity_sheet_script_members();
    const std::pair<const char*, int> codes[] = {
        {"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDCLOSE", IDCLOSE}};
    for (const auto& [name, value] : codes)
        if (Value* slot = machine.global_slot(name))
            *slot = Value::from_long(value);
}

bool CUserDialog::ArrangesControls() const {
    const auto& layout = m_builder.GetLayout();
    return std::any_of(layout.begin(), layout.end(), [](const auto& e) { return e.arranged; });
}
