// The right-button menus of a spreadsheet, by the area the click hit: the header menu (freeze and
// unfreeze columns, copy as text, reset, settings) and the cell menu (the item's own commands, expand
// and collapse, incremental search, copy and paste, properties). The menu is built as a list of
// entries; the control turns it into a popup menu and the chosen id comes back as a command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Sheet_menu_entry {
    enum Kind { item, separator, submenu_begin, submenu_end };
    Kind kind = item;
    std::string text;
    int id = 0;
    friend bool operator==(const Sheet_menu_entry&, const Sheet_menu_entry&) = default;
};

// Column editors running their modal loop (a plain counter of the UI thread); while one runs, the
// spreadsheet control's header menu offers no column locking and no copying.
extern int g_column_editor_loops;

class Sheet_context_menu {
public:
    // Area codes of the table's hit test.
    enum : std::uint32_t {
        area_body_cell = 17,
        area_fixed_1 = 272,
        area_fixed_2 = 4352,
        area_fixed_3 = 0x10100,
        area_embedded_graphic = 0x10000,
        area_header_right_frozen = 0x100010,
        area_header_left = 0x101000,
        area_header_left_frozen = 0x110000,
    };
    // Commands of the menus.
    enum : int {
        cmd_settings = 1025,
        cmd_edit_columns = 1026,
        cmd_reset_to_default = 1027,
        cmd_reset_gantt = 1031,
        cmd_remove_presets = 1032,
        cmd_freeze_left = 1033,
        cmd_unfreeze_left = 1034,
        cmd_freeze_right = 1035,
        cmd_unfreeze_right = 1036,
        cmd_copy_as_text = 1037,
        cmd_go_to_activity = 1038,
        cmd_copy = 1039,
        cmd_paste = 1040,
        cmd_expand_all = 1041,
        cmd_collapse_all = 1042,
        cmd_expand_selection = 1043,
        cmd_collapse_selection = 1044,
        cmd_expand_selection_to_level = 1045,
        cmd_fill = 1046,
        cmd_expand_all_to_level = 1047,
        cmd_incremental_search = 1048,
        cmd_new_row = 1049,
        cmd_delete_row = 1050,
        cmd_properties = 11000,
    };

    struct Request {
        std::uint32_t area = 0;
        int column = -1;
        bool gantt = false;              // a Gantt presentation
        bool locked = false;             // the presentation's context menu is locked
        bool no_item_commands = false;   // the control's style bit 0x40
        bool selection_mode = false;     // the control's style bit 0x200
        bool fill_mode = false;          // the data sheet is in fill mode
        bool group_row_selected = false; // the selected entry is a group row
        bool copy_paste_disabled = false;
        bool show_properties = false; // the user-interface settings offer "Proprietà"
        bool new_row = false;         // the rows take a new item (F3)
        bool delete_row = false;      // the clicked row's item may be deleted (Delete)
        bool editor_loop = false;     // a column editor runs: no column locking or copying
        // Adds the item commands of the selected item (or of the column's expression 60/62 for a Gantt
        // presentation) to the menu; may add nothing.
        std::function<void(std::vector<Sheet_menu_entry>&, int expression)> add_item_commands;
    };

    // The control's menu; empty for areas without one (an embedded graphic among them).
    static std::vector<Sheet_menu_entry> build(const Request& request);
    // The XY cell's menu: the cell part for fixed areas, copy for headers, "Table" with "Setup".
    static std::vector<Sheet_menu_entry> build_for_xy_cell(const Request& request);

    // Whether the command is one of the menus' own (1025-1050 and 11000).
    static bool is_menu_command(int id);

private:
    static void header_menu(const Request& r, std::vector<Sheet_menu_entry>& m);
    static void cell_menu(const Request& r, bool offer_go_to, std::vector<Sheet_menu_entry>& m);
    static void separator(std::vector<Sheet_menu_entry>& m);
    static void expand_submenu(std::vector<Sheet_menu_entry>& m);
};
