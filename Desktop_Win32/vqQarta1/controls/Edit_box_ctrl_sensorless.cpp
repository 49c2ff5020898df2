#include "controls/Edit_box_ctrl_sensorless.h"

#include "controls/control_window.h"

#include "vqkernel/kernel_script_binding.h"

BOOL Edit_box_ctrl_sensorless::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    constexpr const char* class_name = "EditControlSensorless";
    controls::register_control_class(class_name, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, COLOR_WINDOW + 1);
    if (!CWnd::Create(class_name, nullptr, style | 0x52010100, rect, parent, id))
        return FALSE;
    m_nControlState = state_normal;
    return TRUE;
}

void Edit_box_ctrl_sensorless::SetValue(const kernel::script::Value& value) {
    ShowText(kernel::binding::to_variant(value).ToString().c_str());
}
