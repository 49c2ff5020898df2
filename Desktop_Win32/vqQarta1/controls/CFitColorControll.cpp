#include "controls/CFitColorControll.h"

#include "controls/hvs_color.h"

#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include <cstdlib>

namespace {

iSensor_id g_colorSensor;

void on_color_sensor(CFitClient* client, long, long, long, void*) {
    auto* control = dynamic_cast<CFitColorControll*>(client);
    if (control != nullptr && control->GetControlState() != CFitDlgControl::state_hidden)
        control->RefreshFromData();
}

iSensor_class& color_control_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 1, 1, "CFitColorControll",
                           {{0, &g_colorSensor, 0x448, &on_color_sensor}});
    return c;
}

} // namespace

DWORD color_of_value(const variant& value) {
    if (value.IsFlagOn(variant::flag_invalid))
        return 0;
    switch (value.GetType()) {
    case variant::vt_long:
    case variant::vt_bool:
    case variant::vt_value32:
        return static_cast<DWORD>(value.GetLong());
    case variant::vt_number:
    case variant::vt_currency:
    case variant::vt_span:
        return static_cast<DWORD>(value.ToLong());
    case variant::vt_string:
        return static_cast<DWORD>(std::strtol(value.GetString().c_str(), nullptr, 10));
    case variant::vt_long_ref: // a binding to a live variable: the number it holds
        return value.GetLongRef() != nullptr ? static_cast<DWORD>(*value.GetLongRef()) : 0;
    default:
        return 0; // an item is no colour, whatever its address
    }
}

CFitColorControll::CFitColorControll(iSensor_class* sensor_class)
    : CFitDlgControl(sensor_class != nullptr ? sensor_class : &color_control_class()) {}

void CFitColorControll::SetDataExpression(const std::string& expression) {
    SensorSetExpression_Idx(SensorIdToIdx(0), expression);
    RefreshFromData();
}

void CFitColorControll::SetDestExpression(const std::string& expression) {
    m_destExpression = expression;
    ScanActionCodeForUserInput(expression);
    if (SensorGetExpression(0).empty() && !UsesUserInput())
        SetDataExpression(expression);
}

void CFitColorControll::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    RefreshFromData();
}

void CFitColorControll::RefreshFromData() {
    if (!SensorIsValid_Idx(SensorIdToIdx(0)))
        RequestStateUpdate();
    const variant value = SensorGetValue(0);
    TakeValueFlags(value);
    const DWORD color = color_of_value(value);
    // A colour the bars composed comes back with rounding: only a real change moves them.
    // The first colour read always reaches the bars, which start from no colour of the data's.
    if (!m_dataShown || controls::is_noticeable_change(color & 0x00FFFFFF, m_shownColor & 0x00FFFFFF))
        SetColor(color);
    m_dataShown = m_dataShown || IsCreated();
    m_shownColor = color;
    if (GetSafeHwnd() != nullptr) {
        ::InvalidateRect(m_hWnd, &GetLayout().preview, FALSE);
        UpdateWindow();
    }
}

std::string CFitColorControll::WriteBackStatement() const {
    const std::string number = std::to_string(m_shownColor);
    if (m_destExpression.empty())
        return SensorGetExpression(0) + "= " + number;
    if (!UsesUserInput())
        return m_destExpression + "= " + number;
    return m_destExpression;
}

void CFitColorControll::OnBarChanged(CColorBarCtrl* bar) {
    m_shownColor = CColorControll::GetColorOfBars();
    CColorControll::OnBarChanged(bar);
    if (GetSafeHwnd() != nullptr)
        UpdateWindow(); // the swatch at once
    if (GetSafeHwnd() == nullptr || !IsWindowEnabled())
        return;
    const std::string statement = WriteBackStatement();
    if (UsesUserInput() && !m_destExpression.empty()) {
        RunWithUserInput(statement,
                         kernel::script::Value::from_long(static_cast<std::int32_t>(m_shownColor)));
    } else {
        kernel::script::Value result;
        Evaluate(result, statement, VM_EXECUTE);
    }
    // The data's answer only marks the control (read-only, not valid); the bars keep what the user
    // composed, and a real change comes back through the sensor.
    TakeValueFlags(SensorGetValue(0));
}
