#include "forms/Combo_box_ctrl.h"

#include "controls/Modal_counter_guard.h"
#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "mfc/afx_resource.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/sensors.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

namespace {

void on_data_sensor(CFitClient* client, long, long, long, void*) {
    if (auto* combo = dynamic_cast<Combo_box_ctrl*>(client)) {
        combo->RefreshFace();
        if (combo->GetSafeHwnd() != nullptr)
            combo->Invalidate(TRUE);
    }
}

iSensor_class& combo_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 1, 1, "Combo_box_ctrl",
                           {{Combo_box_ctrl::sensor_data, nullptr, 0x1048, &on_data_sensor}});
    return c;
}

vcCombo_box::Popup_factory& popup_factory() {
    static vcCombo_box::Popup_factory factory;
    return factory;
}

bool is_combo_mode(long type) {
    switch (type) {
    case vcCombo_box::mode_text:
    case vcCombo_box::mode_editable:
    case vcCombo_box::mode_editable_text:
    case vcCombo_box::mode_hatch:
    case vcCombo_box::mode_line:
    case vcCombo_box::mode_super_line:
        return true;
    default:
        return false;
    }
}

} // namespace

Combo_box_ctrl::Combo_box_ctrl(iSensor_class* sensor_class)
    : CFitDlgControl(sensor_class != nullptr ? sensor_class : &combo_class()),
      m_combo(this, 1, RECT{0, 0, 0, 0}, 1), m_presenter(*this) {
    controls::register_control_class(window_class, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS,
                                     COLOR_BTNFACE);
    m_combo.set_presenter(&m_presenter);
    m_combo.set_executor(this);
    if (popup_factory())
        m_combo.set_popup_factory(popup_factory());
    m_presenter.on_committed = [this] {
        // The choice changed the data: read it again rather than wait for the sensor's delivery.
        SensorInvalidate_Idx(SensorIdToIdx(sensor_data));
        RefreshFace();
        if (GetSafeHwnd() != nullptr)
            Invalidate(TRUE);
    };
}

Combo_box_ctrl::~Combo_box_ctrl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

void Combo_box_ctrl::SetPopupFactory(vcCombo_box::Popup_factory factory) {
    popup_factory() = std::move(factory);
}

BOOL Combo_box_ctrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(window_class, nullptr, style, rect, parent, id))
        return FALSE;
    m_combo.set_rect(RECT{0, 0, rect.right - rect.left - 1, rect.bottom - rect.top - 1});
    m_nControlState = state_normal;
    return TRUE;
}

void Combo_box_ctrl::SetExpressions(const std::string& data, const std::string& action) {
    m_presenter.set_expressions(data, action);
    SensorSetExpression(sensor_data, m_presenter.data_expression());
}

void Combo_box_ctrl::ReadPresentationData() {
    m_presenter.load_parameters();
    ApplyComboType();
}

void Combo_box_ctrl::ApplyComboType() {
    const long type = m_presenter.combo_type();
    m_combo.set_mode(is_combo_mode(type) ? type : long{vcCombo_box::mode_text});
}

void Combo_box_ctrl::RefreshFace() {
    // An item the data names shows its icon beside the text.
    LONG icon = 0;
    {
        const kernel::script::Value current = m_presenter.current_value();
        const variant item = kernel::binding::to_variant(current);
        if (item.GetType() == variant::vt_item && !item.IsFlagOn(variant::flag_invalid) &&
            item.GetItem() != nullptr)
            icon = item.GetItem()->get_display_icon(1);
    }
    const variant value = SensorGetValue(sensor_data);
    if (m_combo.get_mode() == vcCombo_box::mode_line && value.GetType() == variant::vt_long)
        m_combo.set_text_image(value.GetLong());
    else if (value.GetType() == variant::vt_item && !value.IsFlagOn(variant::flag_invalid) &&
             value.GetItem() != nullptr)
        m_combo.set_text(value.GetItem()->GetDisplayText()); // an item shows by its name
    else
        m_combo.set_text(value.ToString());
    m_combo.set_icon(icon);
}

void Combo_box_ctrl::execute(const vq_string& text) {
    m_presenter.run_new_data_action(text.c_str());
    SensorInvalidate_Idx(SensorIdToIdx(sensor_data));
    RefreshFace();
}

bool Combo_box_ctrl::UpdateState(bool force) {
    const bool changed = CFitDlgControl::UpdateState(force);
    if (changed && GetSafeHwnd() != nullptr) {
        if (m_nControlState == state_normal)
            m_combo.show_enabled();
        else if (m_nControlState == state_disabled)
            m_combo.show_disabled();
        Invalidate(TRUE);
    }
    return changed;
}

void Combo_box_ctrl::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    RefreshFace();
    if (!SensorIsValid_Idx(SensorIdToIdx(sensor_data)))
        RequestStateUpdate();
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void Combo_box_ctrl::Activate() {
    CFitDlgControl::Activate();
    m_firstPaint = true;
}

void Combo_box_ctrl::ShowContextMenu(POINT client_point) {
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr)
        return;
    CString text;
    if (!AfxLoadString(string_incremental_search, text) || text.IsEmpty())
        text = "Ricerca incrementale";
    ::AppendMenuA(menu, MF_STRING, command_incremental_search, text);
    POINT screen = client_point;
    ::ClientToScreen(m_hWnd, &screen);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

LRESULT Combo_box_ctrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(this);
        if (m_firstPaint) {
            m_firstPaint = false;
            RefreshFace();
        }
        m_combo.paint(&dc);
        return 0;
    }
    case WM_SIZE: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        m_combo.set_rect(
            RECT{0, 0, static_cast<short>(LOWORD(lParam)) - 1, static_cast<short>(HIWORD(lParam)) - 1});
        return r;
    }
    case WM_KEYDOWN:
        if (!m_combo.on_key_down(static_cast<unsigned>(wParam), LOWORD(lParam), HIWORD(lParam)) &&
            wParam == VK_TAB) {
            // The combo asks for Tab so that the dialog leaves it alone; it passes the focus on itself,
            // over hidden and disabled controls.
            if (HWND parent = ::GetParent(m_hWnd))
                if (HWND next = ::GetNextDlgTabItem(parent, m_hWnd, (::GetKeyState(VK_SHIFT) & 0x8000) != 0);
                    next != nullptr && next != m_hWnd)
                    ::SetFocus(next);
        }
        return 0;
    case WM_CHAR:
        m_combo.on_char(static_cast<unsigned>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (::GetFocus() != m_hWnd)
            SetFocus();
        const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // The drop-down runs its own loop: the main window counts it as a modal state meanwhile.
        const Modal_counter_guard modal;
        if (message == WM_LBUTTONDOWN)
            m_combo.on_left_button_down(static_cast<unsigned>(wParam), pt);
        else
            m_combo.on_left_button_double_click(static_cast<unsigned>(wParam), pt);
        return 0;
    }
    case WM_RBUTTONDOWN:
        if (::GetFocus() != m_hWnd)
            SetFocus();
        ShowContextMenu(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == command_incremental_search) {
            m_combo.open_popup(0, 2);
            return 0;
        }
        break;
    case WM_SETFOCUS: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        m_combo.show_focus();
        return r;
    }
    case WM_KILLFOCUS: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the window's handle
        RememberMainViewFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        m_combo.hide_focus();
        return r;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    default:
        break;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}
