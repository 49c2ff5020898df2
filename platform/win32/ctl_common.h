// Helpers shared by the standard controls, menus and dialogs: per-window state, notifications to
// the parent, control colours, fonts and text.
#pragma once

#include "win32/win32_controls.h"

#include <string>
#include <vector>

namespace win32::detail {

// Each control class keeps one state object in the first pointer of its window extra bytes.
constexpr int control_extra = static_cast<int>(sizeof(LONG_PTR));
// Dialogs keep DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER first, then their manager state.
constexpr int dialog_state_offset = 24;
constexpr int dialog_extra = 32;

template <class S> S* control_state(HWND hwnd) {
    return reinterpret_cast<S*>(GetWindowLongPtrA(hwnd, 0));
}
template <class S> S* attach_state(HWND hwnd) {
    auto* s = new S();
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    return s;
}
template <class S> void detach_state(HWND hwnd) {
    delete control_state<S>(hwnd);
    SetWindowLongPtrA(hwnd, 0, 0);
}

// The window procedure of a control class: makes the state at WM_NCCREATE (before `handle` sees it),
// frees it at WM_NCDESTROY and leaves messages outside that span to the default handling. Controls
// paint their whole client area, so background erasing is skipped. `handle` gets every other message
// with the window's state, never null.
template <class S, LRESULT (*handle)(HWND, UINT, WPARAM, LPARAM, S*)>
LRESULT control_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    S* s = msg == WM_NCCREATE ? attach_state<S>(hwnd) : control_state<S>(hwnd);
    if (!s)
        return DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCDESTROY:
        detach_state<S>(hwnd);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_ERASEBKGND:
        return 1;
    default:
        return handle(hwnd, msg, wp, lp, s);
    }
}

// Registers one control class (global, with room for the state pointer); true when it exists now.
bool register_control_class(const char* name, WNDPROC proc, UINT style, int background, LPCSTR cursor);

HWND control_parent(HWND hwnd);
// WM_COMMAND to the parent with the control's id and `code`.
void notify_command(HWND hwnd, UINT code);
// WM_NOTIFY to the parent; hwndFrom and idFrom are filled in.
LRESULT notify_parent(HWND hwnd, NMHDR& header);
// Asks the parent for colours (WM_CTLCOLOR*); when it declines, sets the system ones.
HBRUSH control_colors(HWND hwnd, HDC hdc, UINT ctlcolorMsg);

HFONT default_font();
// WM_SETFONT and WM_GETFONT for a control that keeps its font in `font` and repaints on request.
LRESULT font_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, HFONT& font);
HFONT control_font(HFONT font); // the font itself or the default one
int font_line_height(HFONT font);
int text_width(HDC hdc, const std::string& text);
std::string window_text(HWND hwnd);
bool has_style(HWND hwnd, DWORD bits);
DWORD window_style(HWND hwnd);
// Answers an item-rectangle request: rects[index] copied to the RECT at out; FALSE for no such item.
LRESULT copy_item_rect(const std::vector<RECT>& rects, WPARAM index, LPARAM out);

// Text clipboard used by edit controls (CR LF line ends, as the system stores text).
void clipboard_set_text(const std::string& text);
std::string clipboard_text();

// A 3D push-button face, pressed or raised, filled with the button face colour.
void draw_button_face(HDC hdc, RECT r, bool pressed, bool isDefault);
// Small down, up, left or right pointing arrow centred in r.
void draw_arrow(HDC hdc, const RECT& r, int direction, bool enabled); // 0 up, 1 down, 2 left, 3 right
// Text with its & mnemonic underlined.
void draw_label(HDC hdc, const std::string& text, RECT r, UINT format, bool enabled);
// The mnemonic letter of a label (lower case) or 0.
char mnemonic_of(const std::string& text);

// Window procedures of the classes registered by register_standard_classes().
LRESULT CALLBACK static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK edit_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listbox_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK combo_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK scrollbar_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK progress_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK tooltip_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK tab_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK toolbar_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK status_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK updown_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK mdiclient_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK dialog_class_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK popup_menu_proc(HWND, UINT, WPARAM, LPARAM);
constexpr const char* popup_menu_class = "#32768";

// Private messages between a combo box and its list: the list tells the combo the user finished
// (wParam 1 chose, 0 cancelled); the combo tells the list whom to report to.
constexpr UINT combo_list_done = 0x7F01;
constexpr UINT listbox_set_owner = 0x7F02;

inline RECT rect_offset_by(RECT r, int dx, int dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
inline bool point_in(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline POINT lparam_point(LPARAM lp) {
    return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

struct Painter {
    explicit Painter(HWND h);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    HWND hwnd;
    PAINTSTRUCT ps{};
    HDC hdc = nullptr;
    RECT client{};
};

} // namespace win32::detail
