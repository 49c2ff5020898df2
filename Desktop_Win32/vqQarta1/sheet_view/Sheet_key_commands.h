// What a key or a typed character means to a spreadsheet table: the command word handed to the
// presenter, or the start of an edit, a popup or an incremental search. The table moves nothing
// itself; it decides here and lets the presenter carry the command out.
#pragma once

#include <cstdint>

// The focus cell as the key rules see it: its effective cell type and where it stands.
struct Sheet_focus_cell {
    static constexpr std::uint32_t info_type_mask = 0xFF;
    static constexpr std::uint32_t info_after_first_visible = 0x100; // right of the first visible column
    static constexpr std::uint32_t info_before_last_visible = 0x200; // left of the last visible column
    static constexpr std::uint32_t info_tree_collapsed = 0x1000; // tree cell of a row with children, closed
    static constexpr std::uint32_t info_tree_expanded = 0x2000;  // tree cell of a row with children, open
    std::uint32_t info = 1;    // the type in the low byte, then the flags above
    std::uint8_t own_type = 1; // the column's own cell type (search asks for it)
    bool has_current_row = false;
    bool choice_list = false; // the table is a list inside a combo popup
    std::int32_t row_count = 0;
    bool default_isearch = true; // the column neither edits fast nor searches on its own
    bool auto_isearch = false;
    bool fast_edit = false;
    std::uint8_t type() const noexcept { return static_cast<std::uint8_t>(info & info_type_mask); }
};

struct Sheet_key_action {
    enum Kind : std::uint8_t {
        none,
        navigate, // execute_navigation_command(word)
        enter,    // on_enter_command(word)
        cancel,   // on_cancel_command(word)
        expand,
        collapse,
        insert,
        remove,
        copy,
        paste,
        toggle_check, // the focus check box changes when editable; the cell is selected either way
        edit,         // the in-place editor starts (text: the typed character, or none)
        popup,        // the cell type's popup opens (combo, date, dictionary)
        search,       // an incremental search starts (text: the typed character, or none)
        support,
    };
    Kind kind = none;
    std::uint32_t word = 0;
    std::uint32_t flags = 0; // edit and popup start flags
    char32_t text = 0;       // the seed character, 0 for none
    bool operator==(const Sheet_key_action&) const = default;
};

struct Sheet_key_state {
    bool shift = false, ctrl = false, alt = false;
};
// Shift, Ctrl and Alt as the keyboard holds them now.
Sheet_key_state sheet_key_state_now() noexcept;

// The key-down rule: the key, the modifiers held and the focus cell give the action.
Sheet_key_action sheet_key_action(unsigned key, Sheet_key_state mods, const Sheet_focus_cell& focus) noexcept;
// The character rule (WM_CHAR).
Sheet_key_action sheet_char_action(char32_t ch, Sheet_key_state mods, const Sheet_focus_cell& focus) noexcept;
