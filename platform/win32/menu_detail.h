// Menu storage shared by the menu functions, the menu bar and the popup tracker.
#pragma once

#include "win32/win32_menus.h"

#include <memory>
#include <string>
#include <vector>

namespace win32::detail {

struct MenuItem {
    UINT flags = 0; // MF_* type and state bits
    UINT_PTR id = 0;
    HMENU sub = nullptr;
    std::string text;
    ULONG_PTR data = 0;
};

struct MenuData {
    std::vector<MenuItem> items;
    bool popup = false;
    UINT default_item = static_cast<UINT>(-1);
};

// A copy of the menu's items, or false for an unknown handle (last error set).
bool menu_snapshot(HMENU menu, MenuData& out);
// Whether the menu is some window's system menu (GetSystemMenu), whose items carry SC_* commands.
bool is_system_menu(HMENU menu);
// Runs the menu loop: over a window's menu bar (bar != null) starting at item `start`, or over a popup.
// Returns the command chosen (0 when cancelled); `system` tells whether the chosen item is of the
// system menu.
struct TrackResult {
    UINT_PTR id = 0;
    bool system = false;
};
TrackResult track_menu(HWND owner, HMENU bar, int start, bool keyboard, HMENU popup, POINT at, UINT flags);

// Ends the calling thread's menu loop, if one runs.
bool cancel_menu();

// Alt or F10 pressed and released with nothing else pressed in between activates the menu bar. The
// queue reports each key and button message it hands out, so keys that a filter eats still count;
// the default window procedure asks on the key's release.
void note_input_message(const MSG& m);
bool menu_key_released(WPARAM vk);
void forget_menu_key();

// Menu bar layout of a window: item rectangles in window coordinates.
std::vector<RECT> menu_bar_items(HWND hwnd, HMENU menu, RECT* bar_rect);
void draw_menu_bar(HWND hwnd, int hot, bool open);
void install_menu_bar(HWND hwnd);

// What a frame's menu bar shows for a maximised MDI child: its icon at the left end (its system
// menu) and its minimise, restore and close buttons at the right end. Window coordinates; child is
// null when no child of the frame's MDI client is maximised.
struct MdiBarParts {
    HWND child = nullptr;
    RECT icon{};
    RECT buttons[3]{}; // minimise, restore, close
};
MdiBarParts mdi_bar_parts(HWND frame);
// Redraws the frame's bar when what it shows of its MDI children changed (MDI child changes call it);
// `icon_changed`: the child's icon did, which matters when the bar shows that child.
void refresh_mdi_bar(HWND mdi_child, bool icon_changed = false);

} // namespace win32::detail
