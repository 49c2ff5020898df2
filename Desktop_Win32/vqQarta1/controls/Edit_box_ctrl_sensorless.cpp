#include "controls/Edit_box_ctrl_sensorless.h"

#include "controls/control_window.h"

#include "vqkernel/kernel_script_binding.h"

#include "win32/win32_user.h"

namespace {
constexpr const char* sensorless_class = "EditControlSensorless";
} // namespace

namespace {
void register_sensorless_class() {
    controls::register_control_class(sensorless_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS,
                                     COLOR_WINDOW + 1);
}
} // namespace

Edit_box_ctrl_sensorless::Edit_box_ctrl_sensorless() {
    register_sensorless_class();
}

Edit_box_ctrl_sensorless::Edit_box_ctrl_sensorless(const CVQEditBoxCtrl& other)
    : CVQEditBoxCtrl(other, nullptr) {
    register_sensorless_class();
}

BOOL Edit_box_ctrl_sensorless::CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(sensorless_class, nullptr,
                      style | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | 0x100, rect, parent, id))
        return FALSE;
    m_nControlState = state_normal;
    return TRUE;
}

void Edit_box_ctrl_sensorless::SetValue(const kernel::script::Value& value) {
    ShowText(kernel::binding::to_variant(value).ToString().c_str());
}

void Edit_box_ctrl_sensorless::click(UINT flags, POINT point) {
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}
