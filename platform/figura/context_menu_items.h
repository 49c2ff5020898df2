// The owner-drawn entries of the program's context menus: the menu manager measures and draws each
// one as its icon (the icon manager's image of an icon id, none for 0) with the text after it.
#pragma once

#include "win32/win32_menus.h"

#include <string>

namespace context_menu_items {

constexpr int icon_size = 16;

// Appends an owner-drawn entry with the command to the popup; false when the menu refuses it.
bool add(HMENU popup, UINT command, const std::string& text, long icon_id);
// Forgets every entry added (the popups they were in are gone or are filled afresh).
void reset();
// The text and icon of an entry by the data the menu gives it; false for data of no entry.
bool find(ULONG_PTR data, std::string& text, long& icon_id);

} // namespace context_menu_items
