#include "shell/app_pump.h"

#include "assistance/User_assistance_center.h"
#include "assistance/User_assistant.h"
#include "document/CRureVevDoc.h"
#include "entity_grids/CFitDlgControl.h"
#include "script_ide/Script_module_window.h"
#include "shell/CDesktopManager.h"
#include "shell/CRureVevApp.h"
#include "shell/Tooltip_list.h"
#include "shell/kick_idle.h"

#include "qvm_os/process_point.h"
#include "vqframe/CSplashWnd.h"

#include <map>

namespace {
enum : int { point_waiting = 0, point_dispatching = 38 };

std::map<shell::detail::Hot_key, shell::detail::Hot_key_handler>& hot_key_handlers() {
    static std::map<shell::detail::Hot_key, shell::detail::Hot_key_handler> handlers;
    return handlers;
}
} // namespace

namespace shell::detail {

long dead_lock_clean_up_count = 0;

Hot_key hot_key_of(int code) noexcept {
    switch (code) {
    case hot_key_code('F', true, true):
        return Hot_key::find_in_scripts;
    case hot_key_code(VK_F4, true, true):
        return Hot_key::clear_dead_locks_mode1;
    case hot_key_code(VK_F5, true, true):
        return Hot_key::clear_dead_locks_mode0;
    case hot_key_code(VK_F6, true, true):
        return Hot_key::clear_table_info;
    default:
        return Hot_key::none;
    }
}

void set_hot_key_handler(Hot_key key, Hot_key_handler handler) {
    if (handler)
        hot_key_handlers()[key] = std::move(handler);
    else
        hot_key_handlers().erase(key);
}

bool run_hot_key(Hot_key key, CRureVevDoc& doc) {
    auto it = hot_key_handlers().find(key);
    if (it == hot_key_handlers().end())
        return false;
    it->second(doc);
    return true;
}

POINT mouse_position_of(LPARAM lParam) noexcept {
    return POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
}

} // namespace shell::detail

BOOL CRureVevApp::PumpMessage() {
    Process_point waiting(point_waiting);
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    // The kick-idle message only wakes the loop for idle processing.
    if (m_msgCur.message == kick_idle_message)
        return TRUE;
    if (!PreTranslateMessage(&m_msgCur)) {
        Process_point dispatching(point_dispatching);
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CRureVevApp::PreTranslateMessage(MSG* pMsg) {
    using User_assistance::User_assistance_center;
    if (User_assistance_center* centre = User_assistance_center::instance()) {
        if (centre->is_playing() && centre->playback_filter(pMsg))
            return TRUE;
        if (centre->is_recording() && centre->recording_filter(pMsg))
            return TRUE;
    }
    CRureVevDoc* doc = GetFirstProjectDocument();
    CSplashWnd::PreTranslateAppMessage(pMsg);
    // The desktops' switching keys come before any control's own keys: Ctrl+Tab and Alt with an arrow
    // switch items wherever the focus is.
    if (g_DesktopManager.PreTranslateKey(pMsg))
        return TRUE;
    // A form control that takes its keys itself (a text editor) gets them before any dialog, hot key or
    // accelerator does.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR || pMsg->message == WM_SYSKEYDOWN)
        if (CFitDlgControl* control = CFitDlgControl::FromWindow(pMsg->hwnd))
            if (control->FilterKey(pMsg->message, pMsg->wParam, pMsg->lParam))
                return FALSE;

    Process_point filtering(point_dispatching);
    switch (pMsg->message) {
    case WM_SETTINGCHANGE:
    case WM_DEVICECHANGE:
        return TRUE;
    case WM_MOUSEMOVE: {
        const POINT p = shell::detail::mouse_position_of(pMsg->lParam);
        if (p.x != last_mouse_position.x || p.y != last_mouse_position.y)
            Tooltip_list::instance().hide_all();
        last_mouse_position = p;
        Tooltip_list::instance().set_pointer_window(pMsg->hwnd);
        break;
    }
    case WM_MOUSELEAVE:
        // The pointer left for a window whose moves the program may never see.
        Tooltip_list::instance().pointer_left(pMsg->hwnd);
        break;
    case WM_KEYDOWN: {
        // A lesson that watches the keys sees them first.
        if (iUser_assistant::pretranslate_key_down(static_cast<int>(pMsg->wParam), 0))
            return TRUE;
        const int code = shell::detail::hot_key_code(static_cast<int>(pMsg->wParam),
                                                     GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0);
        const shell::detail::Hot_key key = shell::detail::hot_key_of(code);
        if (doc && key != shell::detail::Hot_key::none && shell::detail::run_hot_key(key, *doc))
            return TRUE;
        break;
    }
    default:
        break;
    }
    // A script module's window is an editor with keys of its own (Ctrl+S saves and compiles the module,
    // not the project): the main window's accelerators do not see its keys.
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) &&
        Script_module_window::is_module_window(pMsg->hwnd))
        return FALSE;
    return CVQApp::PreTranslateMessage(pMsg);
}
