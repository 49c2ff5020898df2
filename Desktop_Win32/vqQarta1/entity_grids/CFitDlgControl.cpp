#include "entity_grids/CFitDlgControl.h"

#include "entity_grids/Fit_controls_host.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_wnd.h"
#include "vqframe/CFocusState.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqframe/CVQDialog.h"

#include "vqcore/lex_auto.h"
#include "vqcore/string_collate.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/win32_user.h"

#include "vqkernel/script_machine.h"

#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

iSensor_id g_stateSensor;

std::unordered_map<long, CFitDlgControl*>& control_registry() {
    static std::unordered_map<long, CFitDlgControl*> registry;
    return registry;
}

void on_state_sensor(CFitClient* client, long, long, long, void*) {
    auto* control = dynamic_cast<CFitDlgControl*>(client);
    if (control == nullptr)
        return;
    control->RequestStateUpdate();
    if (HWND hwnd = control->GetControlHwnd(); hwnd != nullptr && ::IsWindow(hwnd))
        ::InvalidateRect(hwnd, nullptr, TRUE);
}

// Saves the script variable Target, sets it for one evaluation and puts it back on every path.
class Target_scope {
public:
    explicit Target_scope(qItem* target) {
        m_slot = kernel::script::Script_machine::current().global_slot("Target", true);
        if (m_slot == nullptr)
            return;
        m_saved = *m_slot;
        *m_slot = target != nullptr ? kernel::script::Value::from_object(kernel::binding::item_object(target))
                                    : kernel::script::Value();
    }
    ~Target_scope() {
        if (m_slot != nullptr)
            *m_slot = std::move(m_saved);
    }
    Target_scope(const Target_scope&) = delete;
    Target_scope& operator=(const Target_scope&) = delete;

private:
    kernel::script::Value* m_slot = nullptr;
    kernel::script::Value m_saved;
};

// The window a control's script runs in: the owner of the control's window, else its parent.
HWND evaluation_owner(HWND hwnd) {
    if (hwnd == nullptr || !::IsWindow(hwnd))
        return nullptr;
    HWND owner = ::GetWindow(hwnd, GW_OWNER);
    return owner != nullptr ? owner : ::GetAncestor(hwnd, GA_PARENT);
}

// Notes the control's dialog with the kernel for one evaluation and ends it again; the control is
// named at the end only while its window and the owner still exist.
class Owner_scope {
public:
    explicit Owner_scope(CFitDlgControl& control) : m_control(control) {
        if (HWND owner = evaluation_owner(control.GetControlHwnd()); owner != nullptr)
            m_token = ctrlPreEvaluate(owner, &control);
    }
    ~Owner_scope() {
        if (m_token == 0)
            return;
        const HWND hwnd = m_control.GetControlHwnd();
        const bool alive = hwnd != nullptr && ::IsWindow(hwnd) && evaluation_owner(hwnd) != nullptr;
        ctrlPostEvaluate(alive ? &m_control : nullptr, m_token);
    }
    Owner_scope(const Owner_scope&) = delete;
    Owner_scope& operator=(const Owner_scope&) = delete;

private:
    CFitDlgControl& m_control;
    long m_token = 0;
};

bool equals_user_input(std::string_view word) {
    constexpr std::string_view key = "USERINPUT";
    if (word.size() != key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != key[i])
            return false;
    return true;
}

} // namespace

iSensor_class& CFitDlgControl::sensor_class() {
    static iSensor_class c(nullptr, 1, 0, "CFitDlgControl",
                           {{1000, &g_stateSensor, 0x44A, &on_state_sensor}});
    return c;
}

CFitDlgControl::CFitDlgControl(iSensor_class* sensor_class) {
    sensor_set_sensor_class(sensor_class != nullptr ? sensor_class : &CFitDlgControl::sensor_class());
}

CFitDlgControl::~CFitDlgControl() {
    // Only this control's own entry goes: a later control registered under the same id stays found.
    auto& registry = control_registry();
    if (auto it = registry.find(m_controlId); it != registry.end() && it->second == this)
        registry.erase(it);
    sensor_set_sensor_class(nullptr);
}

HWND CFitDlgControl::GetControlHwnd() const {
    const auto* window = dynamic_cast<const CWnd*>(this);
    return window != nullptr ? window->m_hWnd : nullptr;
}

CWnd* CFitDlgControl::GetControlWnd(CWnd*) {
    return dynamic_cast<CWnd*>(this);
}

int CFitDlgControl::Evaluate(variant& result, std::string_view expression, std::string_view context,
                             long flags) {
    const Owner_scope scope(*this);
    return CFitServer::Evaluate(result, expression, context, flags);
}

void CFitDlgControl::SetCreateParams(int left, int top, int right, int bottom, DWORD style,
                                     const std::string& text, UINT id, CWnd* parent) {
    m_createRect = RECT{left, top, right, bottom};
    m_createStyle = style;
    m_createText = text;
    m_createId = id;
    m_createParent = parent;
}

bool CFitDlgControl::CreateControlWindow(int left, int top, int right, int bottom, DWORD style,
                                         const char* text, UINT id, CWnd* parent) {
    auto* window = dynamic_cast<CWnd*>(this);
    if (window == nullptr)
        return false;
    RECT rect{left, top, right, bottom};
    OnBeforeCreateWindow(&rect, &style, &text, id);
    HWND parent_hwnd = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
    // A child window's id travels in the menu-handle argument.
    const auto child_id =
        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)); // NOLINT(performance-no-int-to-ptr)
    HWND hwnd = ::CreateWindowExA(0, GetWindowClassName(), text, style | WS_CHILD, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent_hwnd, child_id,
                                  AfxGetInstanceHandle(), nullptr);
    if (hwnd == nullptr)
        return false;
    window->SubclassWindow(hwnd);
    OnAfterCreateWindow(rect, style, text, id);
    const auto font = parent_hwnd != nullptr ? ::SendMessageA(parent_hwnd, WM_GETFONT, 0, 0) : 0;
    ::SendMessageA(hwnd, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return true;
}

void CFitDlgControl::DestroyControlWindow() {
    auto* window = dynamic_cast<CWnd*>(this);
    HWND hwnd = window != nullptr ? window->GetSafeHwnd() : nullptr;
    if (hwnd == nullptr)
        return;
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    if (HWND parent = ::GetAncestor(hwnd, GA_PARENT); parent != nullptr) {
        RECT outer{};
        ::GetWindowRect(parent, &outer);
        ::OffsetRect(&rect, -outer.left, -outer.top);
    }
    m_createRect = rect;
    m_createStyle = static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE));
    OnBeforeDestroyWindow();
    window->UnsubclassWindow();
    ::DestroyWindow(hwnd);
    OnAfterDestroyWindow();
}

CWnd* CFitDlgControl::GetRelatedWindow(CWnd* window, UINT command) {
    HWND hwnd = window != nullptr ? window->GetSafeHwnd() : nullptr;
    return hwnd != nullptr ? CWnd::FromHandle(::GetWindow(hwnd, command)) : nullptr;
}

CVQMenuManager* CFitDlgControl::GetMenuManager() {
    return &menu_manager;
}

CFitDlgControl* CFitDlgControl::FindControl(long id) {
    const auto& registry = control_registry();
    const auto it = registry.find(id);
    return it != registry.end() ? it->second : nullptr;
}

void CFitDlgControl::SetControlId(long id) {
    auto& registry = control_registry();
    if (auto it = registry.find(m_controlId); it != registry.end() && it->second == this)
        registry.erase(it);
    m_controlId = id;
    registry[id] = this;
}

void CFitDlgControl::SetLinkDepth(int depth) {
    m_linkDepth = depth;
    if (depth != 0)
        m_nFlags |= flag_has_state_expression;
}

void CFitDlgControl::SetAutoHide(bool on) {
    SetFlag(flag_auto_hide, on);
}

void CFitDlgControl::SetContextMenuLock(int lock) {
    m_nFlags = (m_nFlags & ~long{flag_context_lock_mask}) | (static_cast<long>(lock & 7) << 4);
}

bool CFitDlgControl::TakeValueFlags(const variant& value) {
    const std::uint32_t word = value.GetWord();
    unsigned marks = 0;
    if ((word & variant::flag_invalid) != 0)
        marks |= mark_not_valid;
    if ((word & variant::flag_readonly) != 0)
        marks |= mark_read_only;
    // Only a change of the marks themselves asks for the state again: the marks and the state are
    // different things and are never compared with each other.
    if (marks != m_valueMarks) {
        m_valueMarks = marks;
        UpdateState(true);
    }
    return true;
}

bool CFitDlgControl::SetValueMark1(bool on) {
    const unsigned before = m_valueMarks;
    m_valueMarks = on ? (m_valueMarks | mark_read_only) : (m_valueMarks & ~unsigned{mark_read_only});
    return before != m_valueMarks;
}

bool CFitDlgControl::SetValueMark2(bool on) {
    const unsigned before = m_valueMarks;
    m_valueMarks = on ? (m_valueMarks | mark_not_valid) : (m_valueMarks & ~unsigned{mark_not_valid});
    return before != m_valueMarks;
}

void CFitDlgControl::RequestStateUpdate() {
    CWnd* dialog = GetEnclosingDialog();
    Fit_controls_host* host = GetControlsHost(dialog);
    // A host that can disable all its controls asks for the state even when nothing of the control's
    // own changed.
    const bool host_disables = IsPageWithDisabledExpression(dialog);
    if ((m_nFlags & flag_has_state_expression) == 0 && !host_disables)
        return;
    if (GetControlHwnd() == nullptr && m_mode == mode_active)
        return;
    if (SensorIsValid_Idx(SensorIdToIdx(1000)) && !host_disables)
        return;
    if (CFitDlgControlUpdater::ArrangesControls(dialog)) {
        CFitDlgControlUpdater& updater = CFitDlgControlUpdater::shared();
        if (updater.IsBusy())
            UpdateState(true);
        else
            updater.UpdateHost(host);
        return;
    }
    UpdateState(true);
}

Fit_controls_host* CFitDlgControl::GetControlsHost(CWnd* window) {
    return dynamic_cast<Fit_controls_host*>(window);
}

Fit_controls_host* CFitDlgControl::GetControlsHost(HWND hwnd) {
    return hwnd != nullptr ? GetControlsHost(CWnd::FromHandlePermanent(hwnd)) : nullptr;
}

CFitDlgControl* CFitDlgControl::FromWindow(HWND hwnd) {
    for (HWND h = hwnd; h != nullptr; h = ::GetAncestor(h, GA_PARENT)) {
        if (auto* control = dynamic_cast<CFitDlgControl*>(CWnd::FromHandlePermanent(h)))
            return control;
        if ((::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) == 0)
            break;
    }
    return nullptr;
}

Fit_controls_host* CFitDlgControl::GetEnclosingHost() const {
    return GetControlsHost(GetEnclosingDialog());
}

CWnd* CFitDlgControl::GetEnclosingDialog() const {
    HWND hwnd = GetControlHwnd();
    if (hwnd == nullptr || !::IsWindow(hwnd))
        return nullptr;
    for (HWND h = ::GetAncestor(hwnd, GA_PARENT); h != nullptr; h = ::GetAncestor(h, GA_PARENT)) {
        CWnd* window = CWnd::FromHandlePermanent(h);
        if (GetControlsHost(window) != nullptr)
            return window;
    }
    return nullptr;
}

bool CFitDlgControl::IsPageWithDisabledExpression(CWnd* window) {
    const Fit_controls_host* host = GetControlsHost(window);
    return host != nullptr && host->HasDisabledExpression();
}

namespace {

void send_redraw(HWND hwnd, bool on, bool descendants) {
    ::SendMessageA(hwnd, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (!descendants)
        return;
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        send_redraw(child, on, true);
}

} // namespace

void CFitDlgControl::SetRedraw(CWnd* window, bool on) {
    if (HWND hwnd = window != nullptr ? window->GetSafeHwnd() : nullptr; hwnd != nullptr)
        send_redraw(hwnd, on, false);
}

void CFitDlgControl::SetRedrawWithDescendants(CWnd* window, bool on) {
    if (HWND hwnd = window != nullptr ? window->GetSafeHwnd() : nullptr; hwnd != nullptr)
        send_redraw(hwnd, on, true);
}

int CFitDlgControl::CompareLinkDepth(const CFitDlgControl& a, const CFitDlgControl& b) {
    return (a.m_linkDepth > b.m_linkDepth) - (a.m_linkDepth < b.m_linkDepth);
}

namespace {

std::vector<CFitDlgControl*> controls_of(CWnd* window) {
    std::vector<CFitDlgControl*> controls;
    if (Fit_controls_host* host = CFitDlgControl::GetControlsHost(window))
        host->GetFitControls(controls);
    return controls;
}

} // namespace

void CFitDlgControl::ActivateAll(CWnd* host) {
    for (CFitDlgControl* c : controls_of(host))
        c->Activate();
}

void CFitDlgControl::DeactivateAll(CWnd* host) {
    for (CFitDlgControl* c : controls_of(host))
        c->Deactivate(false);
}

void CFitDlgControl::ProcessQueuedSensorsAll(CWnd* host) {
    for (CFitDlgControl* c : controls_of(host))
        c->ProcessQueuedSensors();
}

bool CFitDlgControl::ProcessQueuedSensors() {
    CTimerManager::instance().ProcessQueuerdGroup(SensorGetGroup());
    return false;
}

void CFitDlgControl::SetSensorGroupToParent() {
    HWND hwnd = GetControlHwnd();
    HWND parent = hwnd != nullptr ? ::GetAncestor(hwnd, GA_PARENT) : nullptr;
    // The parent's handle only names the group; it is never turned back into a window.
    SensorSetGroup(static_cast<long>(reinterpret_cast<std::intptr_t>(parent)));
}

CFitDlgControlUpdater& CFitDlgControlUpdater::shared() {
    static CFitDlgControlUpdater updater;
    return updater;
}

void CFitDlgControlUpdater::UpdateDialog(CWnd* dialog) {
    UpdateHost(CFitDlgControl::GetControlsHost(dialog));
}

bool CFitDlgControlUpdater::ArrangesControls(CWnd* dialog) {
    const Fit_controls_host* host = CFitDlgControl::GetControlsHost(dialog);
    return host != nullptr && host->ArrangesControls();
}

void CFitDlgControlUpdater::ArrangeDialog(CWnd* dialog) {
    if (Fit_controls_host* host = CFitDlgControl::GetControlsHost(dialog))
        host->ArrangeControls();
}

int CFitDlgControlUpdater::CheckDialogControls(const CFitDlgControl& control, std::vector<HWND>& children) {
    children.clear();
    const CWnd* dialog = control.GetEnclosingDialog();
    HWND hwnd = dialog != nullptr ? dialog->GetSafeHwnd() : nullptr;
    if (hwnd == nullptr)
        return 0;
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    int strangers = 0;
    for (HWND child : children) {
        if (dynamic_cast<CFitDlgControl*>(CWnd::FromHandlePermanent(child)) != nullptr)
            continue;
        ++strangers;
        char text[256] = {};
        ::GetWindowTextA(child, text, sizeof text);
        const std::string message = std::string(text) + " is not CFitDlgControl *!!";
        ::MessageBoxA(hwnd, message.c_str(), nullptr, MB_OK);
    }
    return strangers;
}

void CFitDlgControlUpdater::UpdateHost(Fit_controls_host* host) {
    if (host == nullptr)
        return;
    struct Busy {
        bool& flag;
        bool saved;
        explicit Busy(bool& f) : flag(f), saved(f) { flag = true; }
        ~Busy() { flag = saved; }
    } const busy(m_busy);
    std::vector<CFitDlgControl*> controls;
    host->GetFitControls(controls);
    bool visibility_changed = controls.empty();
    for (CFitDlgControl* c : controls) {
        const HWND hwnd = c->GetControlHwnd();
        const bool before = hwnd != nullptr && ::IsWindowVisible(hwnd);
        c->RequestStateUpdate();
        const HWND after_hwnd = c->GetControlHwnd();
        const bool after = after_hwnd != nullptr && ::IsWindowVisible(after_hwnd);
        visibility_changed = visibility_changed || before != after;
    }
    if (visibility_changed && host->ArrangesControls())
        host->ArrangeControls();
}

void CFitDlgControl::ReleaseMouseCapture() {
    HWND hwnd = GetControlHwnd();
    if (hwnd != nullptr && ::GetCapture() == hwnd)
        ::ReleaseCapture();
}

void CFitDlgControl::RememberMainViewFocus(CWnd*) {
    if (HWND hwnd = GetControlHwnd(); hwnd != nullptr)
        QartaMainViewFocusState::Remember(hwnd);
}

void CFitDlgControl::Activate() {
    m_phase = phase_active;
    m_mode = mode_active;
    if (m_updatePending) {
        m_updatePending = false;
        UpdateState(true);
    }
}

void CFitDlgControl::Deactivate(bool keep_updating) {
    m_phase = phase_deactivated;
    m_mode = keep_updating ? mode_updating : mode_suspended;
}

bool CFitDlgControl::OnPageFirstShow(int) {
    m_phase = phase_shown;
    return false;
}

void CFitDlgControl::OnPageShowAgain(int) {
    m_phase = phase_shown;
    m_updatePending = true;
}

void CFitDlgControl::OnPageHide(int) {
    m_phase = phase_hidden;
}

void CFitDlgControl::OnPageHideAgain(int) {
    m_phase = phase_hidden;
}

bool CFitDlgControl::WantsSensorChange(long sensor_id) const {
    return !(sensor_id == 1000 && m_nControlState == state_hidden);
}

vq_string CFitDlgControl::GetSourceData() const {
    return vq_string(!m_dataExpression.empty() ? m_dataExpression : SensorGetExpression(0));
}

CFitServer* CFitDlgControl::GetLinkServer() {
    if (GetServerItem() != nullptr)
        return this;
    CFitServer* server = GetServer(0);
    return server != nullptr ? server : this;
}

void CFitDlgControl::SetDefinitionTexts(const std::string& action_code, const std::string& data_expression) {
    m_actionCode = action_code;
    m_dataExpression = data_expression;
}

void CFitDlgControl::LogoutDataEntry() {
    // The control names its data entry object (as a handle) when asked; a control that answers
    // nothing has no entry to log out.
    long handle = 0;
    if (GetLongData(handle, data_entry_long_data) == 0)
        return;
    CVQApp* app = CVQApp::GetVQApp();
    CUIServer* ui = app != nullptr ? app->GetUIServer() : nullptr;
    if (!log_out_data_entries || ui == nullptr || handle <= 0 || handle > static_cast<long>(UINT32_MAX))
        return;
    const CFitFace* object = CFitFace::from_fit_handle(static_cast<kernel::handle_t>(handle));
    if (object == nullptr)
        return;
    for (const CUIServer::SDataEntry& entry : ui->GetDataEntries())
        if (entry.object == object) {
            ui->LogoutDataEntry(entry.id, FALSE);
            return;
        }
}

long CFitDlgControl::GetHelpTopicId(std::string& popup_file) {
    const bool popup = !m_helpPopupTextIdExpr.empty();
    if (!popup && m_helpTopicIdExpr.empty())
        return 0;
    kernel::script::Value result;
    if (!Evaluate(result, popup ? m_helpPopupTextIdExpr : m_helpTopicIdExpr, VM_EVALUATE))
        return 0;
    popup_file.clear();
    // A popup topic's text is in the popup file of the dialog around the control.
    for (HWND w = popup ? ::GetParent(GetControlHwnd()) : nullptr; w != nullptr; w = ::GetParent(w))
        if (const auto* dialog = dynamic_cast<const CVQDialog*>(CWnd::FromHandlePermanent(w))) {
            popup_file = static_cast<LPCTSTR>(dialog->GetPopupTopicTextFile());
            break;
        }
    // An object is no topic: its address never becomes a number that leaves the program.
    const variant value = kernel::binding::to_variant(result);
    return value.GetType() == variant::vt_item ? 0 : value.ToLong();
}

int CFitDlgControl::ProvideFocusedText(CString& text) {
    std::string popup_file;
    const long topic = GetHelpTopicId(popup_file);
    if (topic != 0)
        text = popup_file.c_str();
    return static_cast<int>(topic);
}

bool CFitDlgControl::MentionsUserInput(std::string_view text) {
    Lex_auto lex(text);
    for (;;) {
        const int code = lex.lexem_ex(true);
        if (code == vqcore::lex::end_of_text)
            return false;
        if (code == vqcore::lex::identifier && equals_user_input(lex.lexem_string()))
            return true;
    }
}

void CFitDlgControl::ScanActionCodeForUserInput(std::string_view text) {
    m_nFlags &= ~long{flag_user_input};
    if (MentionsUserInput(text))
        m_nFlags |= flag_user_input;
}

void CFitDlgControl::SetStateExpression(const std::string& expression) {
    if (!expression.empty() || m_linkDepth != 0)
        m_nFlags |= flag_has_state_expression;
    SensorSetExpression_Idx(SensorIdToIdx(1000), expression);
}

int CFitDlgControl::EvaluateState() {
    const int idx = SensorIdToIdx(1000);
    m_nFlags |= flag_state_evaluated;
    if (idx < 0)
        return state_normal;
    qItem* target = nullptr;
    if (auto* owner = dynamic_cast<CFitServer*>(m_ownerServer); owner != nullptr)
        target = owner->GetServerItem();
    else if (m_ownerServer != nullptr)
        target = m_ownerServer->GetEvaluatorItem();
    const Target_scope scope(target);
    const variant value = SensorGetExpression(1000).empty() ? variant() : SensorGetValue_Idx(idx);
    if (m_linkDepth > 0 && value.IsEmpty()) {
        // A control following another one: no current item there disables it (or hides it).
        if (GetEvaluatorItem() == nullptr)
            return (m_nFlags & flag_auto_hide) != 0 ? state_hidden : state_disabled;
    } else {
        const long v = value.ToLong(); // a value flagged not valid counts as 0
        if (m_valueMarks != 0)
            return v == state_hidden ? state_hidden : state_disabled;
        if (v != 0)
            return static_cast<int>(v);
    }
    // The host's disabled expression disables every control that is not hidden or disabled already.
    Fit_controls_host* host = GetEnclosingHost();
    return host != nullptr && host->IsHostDisabled() ? state_disabled : state_normal;
}

void CFitDlgControl::ShowControlWindow(HWND hwnd, bool show) {
    if (show)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE |
                           SWP_SHOWWINDOW | SWP_NOSENDCHANGING | SWP_DEFERERASE);
    else
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

bool CFitDlgControl::ApplyWindowState(int state) {
    HWND hwnd = GetControlHwnd();
    if (hwnd == nullptr || !::IsWindow(hwnd))
        return false;
    if (state == state_hidden) {
        ShowControlWindow(hwnd, false);
        // No longer disabled: the Tab stop a text control gave up comes back with its window.
        if (m_tabStopTaken) {
            ::SetWindowLongA(hwnd, GWL_STYLE,
                             ::GetWindowLongA(hwnd, GWL_STYLE) | static_cast<LONG>(WS_TABSTOP));
            m_tabStopTaken = false;
        }
    } else {
        ShowControlWindow(hwnd, true);
        // A disabled window takes no mouse and Tab passes it by. A text control stays enabled to
        // keep its text selectable, read-only: it gives up its Tab stop instead, and gets it back.
        const bool disabled = state != state_normal;
        ::EnableWindow(hwnd, disabled && DisablesWindow() ? FALSE : TRUE);
        if (!DisablesWindow()) {
            const LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
            if (disabled && (style & WS_TABSTOP) != 0) {
                ::SetWindowLongA(hwnd, GWL_STYLE, style & ~static_cast<LONG>(WS_TABSTOP));
                m_tabStopTaken = true;
            } else if (!disabled && m_tabStopTaken) {
                ::SetWindowLongA(hwnd, GWL_STYLE, style | static_cast<LONG>(WS_TABSTOP));
                m_tabStopTaken = false;
            }
        }
        // Shown without redrawing: the new look is painted here, also when the marks of a data
        // value changed it and no sensor's handler repaints.
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }
    return true;
}

bool CFitDlgControl::UpdateState(bool force) {
    if ((m_nFlags & flag_state_evaluated) != 0 && !force)
        return false;
    if (m_mode == mode_suspended)
        return false;
    int state = EvaluateState();
    if (int overridden = state; OverrideState(overridden))
        state = overridden;
    HWND hwnd = GetControlHwnd();
    if (hwnd != nullptr && !::IsWindow(hwnd))
        hwnd = nullptr;
    // Hiding may take the focus away: whether the control held it is noted first.
    const HWND focus = ::GetFocus();
    const bool had_focus = hwnd != nullptr && focus != nullptr && (focus == hwnd || ::IsChild(hwnd, focus));
    bool changed = false;
    if (hwnd != nullptr && state != m_nControlState) {
        ApplyWindowState(state);
        const int previous = m_nControlState;
        SetControlState(state);
        OnStateChanged(previous);
        if (previous == state_hidden)
            Activate();
        changed = true;
    }
    if (state == state_hidden) {
        ReleaseMouseCapture();
        Deactivate(true);
        // The focus leaves a control that hides: the page moves it on as Tab would.
        if ((GetUIMode() & 0x2) != 0 && had_focus && HidingMovesFocus())
            if (Fit_controls_host* host = GetEnclosingHost())
                if (HWND page = host->GetPageWindow())
                    ::PostMessageA(page, WM_KEYDOWN, VK_TAB, 0);
    }
    return changed;
}

bool CFitDlgControl::SetControlState(int state) {
    const bool changed = state != m_nControlState;
    m_nControlState = state;
    return changed;
}

namespace {

bool run_on(Qvm_interpreter& vm, qItem* item, kernel::script::Value& result, const std::string& text,
            int flags) {
    using kernel::script::Value;
    const Value previous = vm.GetSelfRef();
    vm.SetSelfRef(item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value());
    const bool ok = vm.Evaluate(result, text, flags);
    vm.SetSelfRef(previous);
    return ok;
}

} // namespace

std::string CFitDlgControl::EvaluateText(const std::string& expression) {
    if (expression.empty())
        return std::string();
    kernel::script::Value v;
    if (!Evaluate(v, expression, 0x20))
        return std::string();
    return kernel::script::to_text(v);
}

bool CFitDlgControl::Evaluate(kernel::script::Value& result, const std::string& text, int flags) {
    Qvm_interpreter local;
    Qvm_interpreter& vm = m_pDocument != nullptr ? *m_pDocument->GetBasicInterpreter() : local;
    const Owner_scope scope(*this);
    return run_on(vm, GetEvaluatorItem(), result, text, flags);
}

bool CFitDlgControl::EvaluateOn(qItem* self, kernel::script::Value& result, const std::string& text,
                                int flags) {
    Qvm_interpreter local;
    Qvm_interpreter& vm = m_pDocument != nullptr ? *m_pDocument->GetBasicInterpreter() : local;
    const Owner_scope scope(*this);
    return run_on(vm, self, result, text, flags);
}

bool CFitDlgControl::RunWithUserInput(const std::string& statement, const std::string& user_text) {
    return RunWithUserInput(statement, kernel::script::Value::from_text(user_text));
}

bool CFitDlgControl::RunWithUserInput(const std::string& statement, const kernel::script::Value& user_input) {
    Qvm_interpreter local;
    Qvm_interpreter& vm = m_pDocument != nullptr ? *m_pDocument->GetBasicInterpreter() : local;
    vm.SetUserInputVal(user_input);
    kernel::script::Value result;
    const Owner_scope scope(*this);
    return run_on(vm, GetEvaluatorItem(), result, statement, VM_EXECUTE);
}

bool CFitDlgControl::RunOnWithUserInput(qItem* self, const std::string& statement,
                                        const std::string& user_text) {
    Qvm_interpreter local;
    Qvm_interpreter& vm = m_pDocument != nullptr ? *m_pDocument->GetBasicInterpreter() : local;
    vm.SetUserInputVal(kernel::script::Value::from_text(user_text));
    kernel::script::Value result;
    const Owner_scope scope(*this);
    return run_on(vm, self, result, statement, VM_EXECUTE);
}

bool control_on_target(CFitDlgControl& control, kernel::script::Value& out, const std::string& text,
                       bool execute, const kernel::script::Value* user_input) {
    using kernel::script::Value;
    CVQSuperDoc* doc = control.GetDocument();
    Qvm_interpreter* vm = doc != nullptr ? doc->GetBasicInterpreter() : nullptr;
    kernel::script::Script_machine& machine =
        vm != nullptr ? vm->machine() : kernel::script::Script_machine::current();
    qItem* item = control.GetEvaluatorItem();
    const Value source = item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value();
    try {
        Target_vm_commander commander(machine);
        kernel::script::Script_object* object = source.object();
        if (object != nullptr && object->is_collection()) {
            if ((control.GetFlags() & CFitDlgControl::flag_action_on_item) != 0)
                commander.set_first_item(*object);
            else
                commander.set_collection(kernel::script::Ref<kernel::script::Script_object>(object));
        } else {
            commander.set_item(source);
        }
        if (user_input != nullptr)
            *machine.global_slot("UserInput") = *user_input;
        if (execute)
            commander.execute_on_target(out, text, 0);
        else
            commander.evaluate_on_target(out, text, 0);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

vq_string control_display_text(CFitDlgControl& control) {
    const vq_string expression = control.GetSourceData();
    if (expression.IsEmpty())
        return vq_string();
    kernel::script::Value out;
    if (!control_on_target(control, out, expression.str(), false))
        return vq_string();
    return vq_string(kernel::script::to_text(out).c_str());
}

std::string choose_user_input_statement(const std::string& action_code, bool action_uses_input,
                                        const std::string& default_action,
                                        const std::string& data_expression) {
    if (!action_code.empty())
        return action_uses_input ? action_code : action_code + " = UserInput";
    if (!default_action.empty())
        return default_action;
    return data_expression + " = UserInput";
}

std::string combo_user_input_statement(const std::string& destination, const std::string& second,
                                       const std::string& data_expression) {
    std::string statement = !destination.empty() ? destination : !second.empty() ? second : data_expression;
    rewrite_userinput_keyword(statement);
    return statement;
}
