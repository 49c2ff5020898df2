#include "controls/CFitTextEdit.h"

#include "controls/action_parts.h"

#include "vqgrid/CVQTextObject.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

namespace {

iSensor_id g_displaySensor, g_buttonSensor;

void on_display(CFitClient* client, long, long, long, void*) {
    if (auto* edit = dynamic_cast<CBasicFitTextEdit*>(client); edit != nullptr)
        edit->OnDisplayChanged();
}

void on_button_value(CFitClient* client, long, long, long, void*) {
    if (auto* button = dynamic_cast<CBasicFitButton*>(client); button != nullptr)
        button->OnValueChanged();
}

bool command_matches(long code, long bits) {
    return ((code & ~1L) & bits) != 0;
}

} // namespace

// ---- CFitTextEdit

BEGIN_MESSAGE_MAP(CFitTextEdit, CEdit)
ON_CONTROL_REFLECT(EN_UPDATE, OnUpdate)
ON_WM_KILLFOCUS() // NOLINT(performance-no-int-to-ptr): the message carries a window or device handle
ON_WM_SETFOCUS()  // NOLINT(performance-no-int-to-ptr): the message carries a window or device handle
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CFitTextEdit::CFitTextEdit() : CFitClient(1, -1) {}

CFitTextEdit::~CFitTextEdit() = default;

std::string CFitTextEdit::GetText() const {
    if (GetSafeHwnd() == nullptr)
        return {};
    CString text;
    GetWindowText(text);
    return std::string(static_cast<const char*>(text));
}

void CFitTextEdit::SetControlInfo(const Fit_ctrl_info* info) {
    m_info = info;
    if (info == nullptr)
        return;
    SetDataIndex(info->data_index);
    CFitDataInfo data;
    if (GetSafeHwnd() != nullptr && GetDataInfo(data, info->data_index) != 0)
        EnableWindow(data.IsEnabled() ? TRUE : FALSE);
    Run(2, 0, nullptr, 0);
}

Fit_ctrl_info_source* Fit_ctrl_info_source::OfParent(HWND control) {
    HWND parent = control != nullptr ? ::GetAncestor(control, GA_PARENT) : nullptr;
    return parent != nullptr ? dynamic_cast<Fit_ctrl_info_source*>(CWnd::FromHandlePermanent(parent))
                             : nullptr;
}

const Fit_ctrl_info* Fit_ctrl_info_source::InfoOf(HWND control, Fit_ctrl_info_source*& page) {
    page = OfParent(control);
    return page != nullptr ? page->GetContolInfo(static_cast<UINT>(::GetDlgCtrlID(control))) : nullptr;
}

void CFitTextEdit::PreSubclassWindow() {
    CEdit::PreSubclassWindow();
    Fit_ctrl_info_source* page = nullptr;
    const Fit_ctrl_info* info = Fit_ctrl_info_source::InfoOf(m_hWnd, page);
    if (info == nullptr)
        return;
    // Bound, the edit takes the enabled and read-only state and the length limit; the page's refresh
    // shows the value.
    link(page->GetInfoServer(), 0, 0);
    m_info = info;
    SetDataIndex(info->data_index);
    CFitDataInfo data;
    if (GetDataInfo(data, info->data_index) != 0) {
        EnableWindow(data.IsEnabled() ? TRUE : FALSE);
        SetReadOnly(data.IsReadOnly() ? TRUE : FALSE);
    }
    SetLimitText(static_cast<UINT>(info->max_length));
}

void CFitTextEdit::ShowText(const std::string& text) {
    m_bUpdating = true;
    int start = 0, end = 0;
    GetSel(start, end);
    SetWindowText(text.c_str());
    SetSel(start, end);
    SendMessage(EM_SCROLLCARET, 0, 0);
    UpdateWindow();
    m_lastText = text;
    m_bUpdating = false;
}

int CFitTextEdit::OnRun(long code, long index, CFitFace* sender, long extra) {
    (void)extra;
    if (GetSafeHwnd() == nullptr || (sender != nullptr && sender != this) || m_info == nullptr)
        return 0;
    if (index != 0 && index != m_info->data_index)
        return 0;
    if (command_matches(code, 2 | 0x800)) {
        variant value;
        if (CFitServer* server = GetServer(GetDataServerSlot());
            server != nullptr && server->GetVData(value, m_info->data_index) != 0) {
            const std::string text = value.ToString().c_str();
            if (text != GetText())
                ShowText(text);
        }
    }
    if (command_matches(code, 0x400)) {
        CFitDataInfo data;
        if (GetDataInfo(data, m_info->data_index) != 0) {
            EnableWindow(data.IsEnabled() ? TRUE : FALSE);
            SetReadOnly(data.IsReadOnly() ? TRUE : FALSE);
        }
    }
    if (command_matches(code, 0x2000) && (index != 0 || sender != nullptr)) {
        FocusAtEnd();
    }
    return 1;
}

void CFitTextEdit::FocusAtEnd() {
    SetFocus();
    const int length = GetWindowTextLength();
    SetSel(length + 1, length + 1);
    SendMessage(EM_SCROLLCARET, 0, 0);
}

void CFitTextEdit::CommitText() {
    if (m_bUpdating || m_info == nullptr)
        return;
    if (CFitServer* server = GetServer(GetDataServerSlot()); server != nullptr)
        server->SetVData(variant(GetText().c_str()), m_info->data_index);
}

void CFitTextEdit::OnUpdate() {
    if (m_info != nullptr && (m_info->flags & Fit_ctrl_info::write_on_change) != 0)
        CommitText();
}

void CFitTextEdit::OnKillFocus(CWnd* pNewWnd) {
    CEdit::OnKillFocus(pNewWnd);
    if (m_info != nullptr && (m_info->flags & Fit_ctrl_info::write_on_focus_loss) != 0)
        CommitText();
}

void CFitTextEdit::OnSetFocus(CWnd* pOldWnd) {
    CEdit::OnSetFocus(pOldWnd);
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET, 0, 0);
    m_lastText = GetText();
}

void CFitTextEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    if (m_info == nullptr || (m_info->flags & (Fit_ctrl_info::pass_keys | Fit_ctrl_info::want_all_keys)) == 0)
        return;
    if (nChar == VK_RETURN || (nChar >= VK_F1 && nChar <= VK_F12)) {
        // The server learns the control and its data index, then the key with its repeat count and flags.
        Key_source source{this, m_info->data_index};
        CallServer(key_call, static_cast<long>(nChar), &source, nullptr, static_cast<long>(nChar),
                   static_cast<long>(nRepCnt), static_cast<long>(nFlags));
    }
}

LRESULT CFitTextEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE && m_info != nullptr && (m_info->flags & Fit_ctrl_info::want_all_keys) != 0)
        return DLGC_WANTALLKEYS;
    return CEdit::WindowProc(message, wParam, lParam);
}

// ---- CBasicFitTextEdit

iSensor_class& CBasicFitTextEdit::sensor_class() {
    static iSensor_class c(nullptr, 1, 0, "CBasicFitTextEdit", {{0, &g_displaySensor, 0x448, &on_display}});
    return c;
}

CBasicFitTextEdit::CBasicFitTextEdit() {
    sensor_set_sensor_class(&sensor_class());
}

void CBasicFitTextEdit::SetDisplayExpression(const std::string& text) {
    SensorSetExpression(0, text);
}

void CBasicFitTextEdit::OnDisplayChanged() {
    m_info = &m_ownInfo;
    if (GetSafeHwnd() == nullptr)
        return;
    const std::string text = SensorGetValue(0).ToString().c_str();
    if (text != GetText())
        ShowText(text);
}

int CBasicFitTextEdit::OnRun(long code, long index, CFitFace* sender, long extra) {
    m_info = &m_ownInfo;
    if (GetSafeHwnd() == nullptr)
        return 0;
    if (command_matches(code, 0x400)) {
        EnableWindow(TRUE);
        SetReadOnly(FALSE);
        return 1;
    }
    if (command_matches(code, 0x2000) && (index != 0 || sender != nullptr)) {
        FocusAtEnd();
        return 1;
    }
    // The other codes are the plain client's, not the page-bound edit's.
    return CFitClient::OnRun(code, index, sender, extra); // NOLINT(bugprone-parent-virtual-call)
}

void CBasicFitTextEdit::CommitText() {
    if (m_bUpdating || m_info == nullptr)
        return;
    const std::string text = GetText();
    if (text != m_lastText && !m_targetExpression.empty()) {
        // The typed text is a value of the statement, never a piece of it.
        Qvm_interpreter local;
        Qvm_interpreter& vm = m_document != nullptr ? *m_document->GetBasicInterpreter() : local;
        const kernel::script::Value previous_self = vm.GetSelfRef();
        qItem* self = GetEvaluatorItem();
        vm.SetSelfRef(self != nullptr ? kernel::script::Value::from_object(kernel::binding::item_object(self))
                                      : kernel::script::Value());
        vm.SetUserInputVal(kernel::script::Value::from_text(text));
        kernel::script::Value result;
        vm.Evaluate(result, m_targetExpression + " = UserInput", VM_EXECUTE);
        vm.SetSelfRef(previous_self);
    }
    m_lastText = text;
}

// ---- CFitButton

BEGIN_MESSAGE_MAP(CFitButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
ON_WM_PAINT()
END_MESSAGE_MAP()

CFitButton::CFitButton() : CFitClient(1, -1) {}

CFitButton::~CFitButton() = default;

void CFitButton::SetControlInfo(const Fit_ctrl_info* info) {
    m_info = info;
    if (info == nullptr)
        return;
    SetDataIndex(info->data_index);
    CFitDataInfo data;
    if (GetDataInfo(data, info->data_index) == 0)
        m_busy = busy_no_info;
    else if (GetSafeHwnd() != nullptr)
        EnableWindow(data.IsEnabled() ? TRUE : FALSE);
    Run(2, 0, nullptr, 0);
}

void CFitButton::PreSubclassWindow() {
    Fit_ctrl_info_source* page = nullptr;
    if (const Fit_ctrl_info* info = Fit_ctrl_info_source::InfoOf(m_hWnd, page)) {
        if (GetServer() == nullptr)
            link(page->GetInfoServer(), 0, 0);
        SetControlInfo(info);
    }
    CButton::PreSubclassWindow();
}

int CFitButton::OnRun(long code, long index, CFitFace* sender, long extra) {
    (void)sender;
    (void)extra;
    if (m_info == nullptr || (index != 0 && index != m_info->data_index))
        return 0;
    if (command_matches(code, 0x400 | 8)) {
        CFitDataInfo data;
        if (GetDataInfo(data, m_info->data_index) == 0) {
            m_busy = busy_no_info;
        } else {
            m_busy = busy_idle;
            if (GetSafeHwnd() != nullptr)
                EnableWindow(data.IsEnabled() && !data.IsReadOnly() ? TRUE : FALSE);
        }
    }
    if (command_matches(code, 2 | 0x800) && m_busy == busy_idle && GetSafeHwnd() != nullptr) {
        m_busy = busy_setting;
        variant value;
        if (CFitServer* server = GetServer(GetDataServerSlot());
            server != nullptr && server->GetVData(value, m_info->data_index) != 0) {
            const long v = value.ToLong();
            const bool on = (m_options & option_bit_mask) != 0 ? (v & m_bitMask) == m_bitMask : v == 1;
            SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
        }
        m_busy = busy_idle;
    }
    if (command_matches(code, 0x2000) && (index != 0 || sender != nullptr) && GetSafeHwnd() != nullptr)
        SetFocus();
    return 1;
}

void CFitButton::OnClicked() {
    if (m_info != nullptr) {
        SetRunMask(~0L & ~2L); // the echo of the own write must not refresh the button
        bool refused = false;
        if (m_busy == busy_idle) {
            long refuse = 0;
            void* out = &refuse;
            if (CallServer(call_may_change, m_info->data_index, nullptr, &out, 0, 0, 0) != 0 && refuse != 0) {
                // Refused: the previous check state comes back whatever the busy state was.
                SetCheck(GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
                UpdateWindow();
                m_busy = busy_idle;
                refused = true;
            }
        }
        if (!refused) {
            CFitServer* server = GetServer(GetDataServerSlot());
            long value = GetCheck();
            if ((m_options & option_bit_mask) != 0 && server != nullptr) {
                variant current;
                server->GetVData(current, m_info->data_index);
                value = GetCheck() == BST_CHECKED ? (current.ToLong() | m_bitMask)
                                                  : (current.ToLong() & ~m_bitMask);
            }
            if (server != nullptr)
                server->SetVData(variant(value), m_info->data_index);
        }
        SetRunMask(~0L);
    }
    if (!m_bKeepFocus)
        if (CWnd* parent = GetParent(); parent != nullptr)
            parent->PostMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
    if (!m_bKeepDefaultStyle)
        PostMessage(BM_SETSTYLE, GetStyle() & 0xFF & ~static_cast<DWORD>(BS_DEFPUSHBUTTON), TRUE);
}

void CFitButton::OnPaint() {
    if ((m_options & option_icon) == 0) {
        Default();
        return;
    }
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a system icon is named by its number
    ::DrawIcon(dc, 2, 2, ::LoadIconA(nullptr, IDI_APPLICATION));
    ::EndPaint(m_hWnd, &ps);
}

// ---- CBasicFitButton

BEGIN_MESSAGE_MAP(CBasicFitButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
ON_WM_PAINT()
END_MESSAGE_MAP()

iSensor_class& CBasicFitButton::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 1, 1, "CBasicFitButton",
                           {{0, &g_buttonSensor, 0x448, &on_button_value}});
    return c;
}

CBasicFitButton::CBasicFitButton(iSensor_class* sensor_class)
    : CFitDlgControl(sensor_class != nullptr ? sensor_class : &CBasicFitButton::sensor_class()) {}

void CBasicFitButton::SetDataExpression(const std::string& text) {
    m_dataExpression = text;
    SensorSetExpression(0, text);
}

void CBasicFitButton::SetActions(const std::string& text) {
    m_actions = controls::split_action_parts(text);
}

void CBasicFitButton::SetDisabledByValue(bool on) {
    if (on == m_bDisabledByValue)
        return;
    m_bDisabledByValue = on;
    if (!m_bValueNotValid && GetSafeHwnd() != nullptr)
        EnableWindow(on ? FALSE : TRUE);
}

long CBasicFitButton::ApplyValue(const variant& value) {
    m_bValueNotValid = value.IsFlagOn(variant::flag_invalid);
    if (m_bValueNotValid)
        return 0;
    SetDisabledByValue(value.IsFlagOn(variant::flag_readonly));
    return value.ToLong();
}

void CBasicFitButton::OnValueChanged() {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (m_nControlState == state_hidden || GetSafeHwnd() == nullptr)
        return;
    const long v = ApplyValue(SensorGetValue(0));
    SetCheck(v != 0 ? BST_CHECKED : BST_UNCHECKED);
    Invalidate(TRUE);
}

void CBasicFitButton::OnClicked() {
    if (!m_bClicksEnabled)
        return;
    SetRunMask(~0L & ~2L);
    // Text still being typed in a grid cell counts before the button acts.
    CVQTextObject::FlushEditedData();
    if (m_writeMode == 1) {
        SetData(data_id_action_text, variant(m_actions[0].c_str()));
    } else {
        const DWORD style = GetStyle() & 0xFF;
        const std::string* code = &m_actions[0];
        int flags = eval_button;
        if ((style & 0x6) != 0) {
            flags = eval_check;
            const int check = GetCheck();
            if (check == BST_CHECKED && !m_actions[1].empty())
                code = &m_actions[1];
            else if (check == BST_INDETERMINATE && !m_actions[2].empty())
                code = &m_actions[2];
            else if (check != BST_UNCHECKED && check != BST_CHECKED && check != BST_INDETERMINATE)
                code = nullptr;
        }
        if (code != nullptr && !code->empty()) {
            kernel::script::Value result;
            Evaluate(result, *code, flags);
        }
    }
    SetRunMask(~0L);
    if (GetSafeHwnd() == nullptr || !::IsWindow(m_hWnd))
        return;
    const long v = ApplyValue(SensorGetValue(0));
    const int want = v != 0 ? BST_CHECKED : BST_UNCHECKED;
    if (GetCheck() != want)
        SetCheck(want);
}

int CBasicFitButton::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (command_matches(code, 0x2000) && (index != 0 || sender != nullptr)) {
        if (GetSafeHwnd() != nullptr)
            SetFocus();
        return 1;
    }
    return CFitDlgControl::OnRun(code, index, sender, extra);
}

void CBasicFitButton::OnPaint() {
    if (!m_dataExpression.empty() && m_nControlState != state_hidden) {
        const long v = ApplyValue(SensorGetValue(0));
        const int want = v != 0 ? BST_CHECKED : BST_UNCHECKED;
        if (GetCheck() != want)
            SetCheck(want);
    }
    if (m_bValueNotValid) {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    Default();
}

LRESULT CBasicFitButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        return CButton::WindowProc(message, wParam, lParam) | 0x2087;
    case WM_SETFOCUS: {
        const LRESULT r = CButton::WindowProc(message, wParam, lParam);
        Invalidate(TRUE);
        return r;
    }
    default:
        return CButton::WindowProc(message, wParam, lParam);
    }
}

namespace {

// Scripts and the kernel know the two sensor classes by name from the program's start.
[[maybe_unused]] const bool sensor_classes_registered = [] {
    CBasicFitTextEdit::sensor_class();
    CBasicFitButton::sensor_class();
    return true;
}();

} // namespace
