// What every window that puts a spreadsheet into a dialog or a docked bar shares (class
// "SpreadsheetWndClass"): the class, registered once, whose windows are taken over by what makes them
// (the spreadsheet control and the sheet frame through their CWnd); the dialog code and the focus
// question their windows answer; the popup menu built from a sheet's menu entries; and the program-wide
// record that lets repeated mouse moves at one point pass once.
#pragma once

#include "sheet_view/Sheet_context_menu.h"

#include "win32/win32_types.h"
#include "win32/win32_user.h"

#include <cstdint>
#include <vector>

class Spreadsheet_control_window {
public:
    static constexpr const char* window_class = "SpreadsheetWndClass";
    // The class's background brush handle value (its windows erase nothing).
    static constexpr std::uintptr_t background_brush = 15;
    static constexpr int default_scroll_bar = 202020;
    static constexpr int wheel_units = 700;
    static constexpr LRESULT dialog_code = 0x1002087;
    // A command with this notification code asks whether the sheet's window has the keyboard focus.
    static constexpr WORD focus_question = 9490;

    static bool register_class();
    // The menu entries turned into a popup menu (submenus included); the caller destroys it.
    static HMENU make_menu(const std::vector<Sheet_menu_entry>& entries);

    // Program-wide: a mouse move at the point of the last one passes once, then is swallowed.
    static bool swallow_repeated_mouse_move(POINT screen);
};
