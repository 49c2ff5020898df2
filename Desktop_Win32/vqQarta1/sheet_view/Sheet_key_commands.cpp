#include "sheet_view/Sheet_key_commands.h"

#include "sheet_view/Spreadsheet_painter.h"

#include "win32/win32_user.h"

namespace {

using A = Sheet_key_action;

bool is_text_like(std::uint8_t t) noexcept {
    return t == cell_text || t == cell_tree || t == cell_icon || t == cell_ltree;
}

bool is_editable_type(std::uint8_t t) noexcept {
    return is_text_like(t) || t == cell_date;
}

A nav(std::uint32_t code, std::uint32_t mods = 0) noexcept {
    return {A::navigate, (code << 24) | mods, 0, 0};
}

A start_edit(char32_t ch, const Sheet_focus_cell& f) noexcept {
    if (ch == 27 || ch == 13 || ch == 9 || !f.has_current_row)
        return {};
    return {A::edit, 0, 0, ch >= 32 ? ch : 0};
}

A start_search(char32_t ch, Sheet_key_state mods, const Sheet_focus_cell& f) noexcept {
    if (mods.ctrl || ch == 27 || ch == 13 || f.row_count <= 0)
        return {};
    return {A::search, 0, 0, ch};
}

} // namespace

Sheet_key_state sheet_key_state_now() noexcept {
    return {(::GetKeyState(VK_SHIFT) & 0x8000) != 0, (::GetKeyState(VK_CONTROL) & 0x8000) != 0,
            (::GetKeyState(VK_MENU) & 0x8000) != 0};
}

Sheet_key_action sheet_key_action(unsigned key, Sheet_key_state mods, const Sheet_focus_cell& f) noexcept {
    const std::uint8_t type = f.type();
    if (key == VK_F2) {
        if (mods.shift || mods.ctrl || !f.has_current_row || f.choice_list)
            return {};
        if (is_editable_type(type))
            return {A::edit, 0, 1, 0};
        if (type == cell_dictionary_box)
            return {A::popup, 0, 5, 0};
        return {};
    }
    if ((key == 'I' || key == 'F') && mods.ctrl) {
        if (is_editable_type(f.own_type) && f.row_count > 0)
            return {A::search, 0, 0, 0};
        return {};
    }
    const std::uint32_t m = (mods.shift ? 0x200u : 0u) | (mods.ctrl ? 0x400u : 0u);
    switch (key) {
    case VK_TAB:
        return nav(mods.shift ? 0x06 : 0x05);
    case VK_RETURN:
        return {A::enter, 0x31000000u | m, 0, 0};
    case VK_ESCAPE:
        return {A::cancel, 0x12000000u, 0, 0};
    case VK_SPACE:
        if (f.has_current_row && type == cell_checkbox)
            return {A::toggle_check, 0, 0, 0};
        return {};
    case VK_PRIOR:
        return nav(0x09, m);
    case VK_NEXT:
        return nav(0x0A, m);
    case VK_END:
        return nav(mods.ctrl ? 0x02 : 0x04, m);
    case VK_HOME:
        return nav(mods.ctrl ? 0x01 : 0x03, m);
    case VK_LEFT:
        if ((f.info & Sheet_focus_cell::info_after_first_visible) && !mods.ctrl)
            return nav(0x06);
        if (f.info & Sheet_focus_cell::info_tree_expanded)
            return {A::collapse, 0x22000000u, 0, 0};
        return nav(0x0B);
    case VK_UP:
        return nav(0x07, m);
    case VK_RIGHT:
        if ((f.info & Sheet_focus_cell::info_tree_collapsed) &&
            (mods.ctrl || !(f.info & Sheet_focus_cell::info_before_last_visible)))
            return {A::expand, 0x21000000u, 0, 0};
        return nav(0x05);
    case VK_DOWN:
        return nav(0x08, m);
    case VK_DELETE:
        return {A::remove, 0x51000000u, 0, 0};
    case VK_F3:
        return {A::insert, 0x41000000u, 0, 0};
    case VK_F4:
        return {A::insert, 0x42000000u, 0, 0};
    case 'A':
        return mods.ctrl ? nav(0x11, m) : A{};
    case 'C':
        return mods.ctrl ? A{A::copy, 0, 0, 0} : A{};
    case 'V':
        return mods.ctrl ? A{A::paste, 0, 0, 0} : A{};
    case 'K':
        return mods.ctrl && mods.alt ? A{A::support, 0, 0, 0} : A{};
    default:
        return {};
    }
}

Sheet_key_action sheet_char_action(char32_t ch, Sheet_key_state mods, const Sheet_focus_cell& f) noexcept {
    // A control character (the Tab that follows the Tab key onto the next cell, a Backspace) seeds no
    // search and no popup: a search for it finds nothing and a popup would open on the cell the key
    // moved to. Backspace still opens the editor on an empty text where a character would edit.
    const bool control = ch < 0x20;
    const std::uint8_t type = f.type();
    if (is_text_like(type)) {
        if (f.default_isearch && type != cell_text)
            return control ? A{} : start_search(ch, mods, f);
        if (mods.ctrl)
            return {};
        if (f.auto_isearch && !f.fast_edit)
            return control ? A{} : start_search(ch, mods, f);
        return control && ch != 8 ? A{} : start_edit(ch, f);
    }
    if (control && !(type == cell_date && ch == 8))
        return {};
    switch (type) {
    case cell_combobox:
        if (ch == 27 || ch == 13 || mods.ctrl || !f.has_current_row)
            return {};
        return {A::popup, 0, 0, ch};
    case cell_date:
        if (ch == ' ')
            return f.has_current_row ? A{A::popup, 0, 0, ch} : A{};
        if (mods.ctrl)
            return {};
        return start_edit(ch, f);
    case cell_dictionary_box:
        if (ch == 27 || ch == 13 || ch == 9 || mods.ctrl)
            return {};
        return {A::popup, 0, 0, ch};
    default:
        return {};
    }
}
