#include "controls/CFitDlgControl.h"

#include "vqcore/lex_auto.h"
#include "vqcore/string_collate.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/win32_user.h"

#include <cctype>

namespace {

iSensor_id g_stateSensor;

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
    static iSensor_class c("CFitDlgControl", nullptr, {{1000, &g_stateSensor, 0x1, nullptr}});
    return c;
}

CFitDlgControl::CFitDlgControl(iSensor_class* sensor_class) {
    sensor_set_sensor_class(sensor_class != nullptr ? sensor_class : &CFitDlgControl::sensor_class());
}

CFitDlgControl::~CFitDlgControl() {
    sensor_set_sensor_class(nullptr);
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

void CFitDlgControl::ScanUserInput(std::string_view text) {
    m_nFlags &= ~long{flag_user_input};
    if (MentionsUserInput(text))
        m_nFlags |= flag_user_input;
}

void CFitDlgControl::SetStateExpression(const std::string& expression) {
    SensorSetExpression_Idx(SensorIdToIdx(1000), expression);
}

int CFitDlgControl::EvaluateState() {
    const int idx = SensorIdToIdx(1000);
    m_nFlags |= flag_state_evaluated;
    if (idx < 0 || SensorGetExpression(1000).empty())
        return state_normal;
    const variant value = SensorGetValue_Idx(idx);
    return value.IsEmpty() ? state_normal : static_cast<int>(value.ToLong());
}

bool CFitDlgControl::UpdateState(bool force) {
    const int state = EvaluateState();
    if (state == m_nControlState && !force)
        return false;
    if (HWND hwnd = GetControlHwnd(); hwnd != nullptr) {
        LONG_PTR style = ::GetWindowLongPtrA(hwnd, GWL_STYLE);
        if (state == state_disabled)
            style &= ~static_cast<LONG_PTR>(WS_TABSTOP);
        else
            style |= WS_TABSTOP;
        ::SetWindowLongPtrA(hwnd, GWL_STYLE, style);
        if (state == state_hidden)
            ::ShowWindow(hwnd, SW_HIDE);
        else if (state == state_normal || state == state_disabled) {
            ::ShowWindow(hwnd, SW_SHOW);
            ::InvalidateRect(hwnd, nullptr, FALSE);
        }
    }
    return SetControlState(state);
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

bool CFitDlgControl::Evaluate(kernel::script::Value& result, const std::string& text, int flags) {
    Qvm_interpreter local;
    Qvm_interpreter& vm = m_pDocument != nullptr ? *m_pDocument->GetBasicInterpreter() : local;
    return run_on(vm, GetEvaluatorItem(), result, text, flags);
}

bool CFitDlgControl::RunWithUserInput(const std::string& statement, const std::string& user_text) {
    return RunWithUserInput(statement, kernel::script::Value::from_text(user_text));
}

bool CFitDlgControl::RunWithUserInput(const std::string& statement, const kernel::script::Value& user_input) {
    Qvm_interpreter local;
    Qvm_interpreter& vm = m_pDocument != nullptr ? *m_pDocument->GetBasicInterpreter() : local;
    vm.SetUserInputVal(user_input);
    kernel::script::Value result;
    return run_on(vm, GetEvaluatorItem(), result, statement, VM_EXECUTE);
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
