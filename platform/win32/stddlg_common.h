// Building blocks of the standard dialogs: a modal dialog laid out in pixels at WM_INITDIALOG, and
// the hook that tests and unattended runs answer them through.
#pragma once

#include "win32/win32_dialogs.h"

#include <functional>
#include <string>

namespace win32::detail {

// Runs a modal dialog of `kind`: `init` lays out its controls and returns the client size wanted;
// `command` handles WM_COMMAND (return true when handled); other messages go to `other` if set.
struct StdDialog {
    const char* kind = "";
    std::string title;
    std::function<SIZE(HWND)> init;
    std::function<bool(HWND, WORD id, WORD code, HWND ctl)> command;
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> other;
};
INT_PTR run_std_dialog(HWND owner, StdDialog& d);

// Creates a control of a standard dialog at a pixel position, in tab order, with the dialog's font.
HWND add_control(HWND dlg, const char* cls, const char* text, int id, DWORD style, int x, int y, int w, int h,
                 DWORD exStyle = 0);
int text_extent(HWND dlg, const std::string& text, int wrap_width, int* height);

} // namespace win32::detail
