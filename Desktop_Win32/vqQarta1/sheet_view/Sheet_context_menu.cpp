#include "sheet_view/Sheet_context_menu.h"

namespace {

using E = Sheet_menu_entry;

void add(std::vector<E>& m, const char* text, int id) {
    m.push_back({E::item, text, id});
}

bool is_header(std::uint32_t area) {
    return area == Sheet_context_menu::area_header_right_frozen ||
           area == Sheet_context_menu::area_header_left ||
           area == Sheet_context_menu::area_header_left_frozen;
}

bool is_fixed(std::uint32_t area) {
    return area == Sheet_context_menu::area_fixed_1 || area == Sheet_context_menu::area_fixed_2 ||
           area == Sheet_context_menu::area_fixed_3;
}

} // namespace

int g_column_editor_loops = 0;

void Sheet_context_menu::separator(std::vector<Sheet_menu_entry>& m) {
    // Never a separator at the top or twice in a row.
    if (!m.empty() && m.back().kind != E::separator)
        m.push_back({E::separator, {}, 0});
}

void Sheet_context_menu::expand_submenu(std::vector<Sheet_menu_entry>& m) {
    m.push_back({E::submenu_begin, "Espandi / riduci", 0});
    add(m, "Espandi tutto", cmd_expand_all);
    add(m, "Riduci tutto", cmd_collapse_all);
    add(m, "Espandi la selezione", cmd_expand_selection);
    add(m, "Riduci la selezione", cmd_collapse_selection);
    add(m, "Espandi tutto al livello", cmd_expand_all_to_level);
    add(m, "Espandi la selezione al livello", cmd_expand_selection_to_level);
    m.push_back({E::submenu_end, {}, 0});
}

void Sheet_context_menu::header_menu(const Request& r, std::vector<Sheet_menu_entry>& m) {
    if (r.gantt && r.add_item_commands)
        r.add_item_commands(m, 60);
    switch (r.editor_loop ? 0u : r.area) {
    case area_header_right_frozen:
        add(m, "Sblocca colonne a destra", cmd_unfreeze_right);
        break;
    case area_header_left:
        add(m, "Blocca colonne a sinistra", cmd_freeze_left);
        if (r.column >= 2)
            add(m, "Blocca colonne a destra", cmd_freeze_right);
        break;
    case area_header_left_frozen:
        add(m, "Sblocca colonne a sinistra", cmd_unfreeze_left);
        break;
    default:
        break;
    }
    if (!r.editor_loop) {
        separator(m);
        add(m, "Copia dati nel ritaglio", cmd_copy_as_text);
    }
    separator(m);
    add(m, "Reset to default", cmd_reset_to_default);
    if (!r.gantt) {
        separator(m);
        add(m, "Impostazioni", cmd_settings);
    }
}

void Sheet_context_menu::cell_menu(const Request& r, bool offer_go_to, std::vector<Sheet_menu_entry>& m) {
    const bool locked = r.locked || r.no_item_commands;
    if (!locked) {
        if (r.fill_mode) {
            add(m, "Riempi nel seguente", cmd_fill);
            return;
        }
        // The keys' row commands, where a mouse user looks for them.
        if (r.new_row)
            add(m, "Nuova riga\tF3", cmd_new_row);
        if (r.delete_row)
            add(m, "Elimina riga\tCanc", cmd_delete_row);
        separator(m);
        if (r.add_item_commands)
            r.add_item_commands(m, offer_go_to && r.group_row_selected ? 62 : 0);
        separator(m);
        if (offer_go_to) {
            add(m, "Vai all'attività", cmd_go_to_activity);
            separator(m);
        }
    }
    expand_submenu(m);
    add(m, "Incremental search", cmd_incremental_search);
    separator(m);
    if (!r.gantt && !r.copy_paste_disabled) {
        add(m, "Copia", cmd_copy);
        add(m, "Incolla", cmd_paste);
        separator(m);
    }
    if (!locked && r.selection_mode && r.show_properties)
        add(m, "Proprietà", cmd_properties);
}

std::vector<Sheet_menu_entry> Sheet_context_menu::build(const Request& r) {
    std::vector<Sheet_menu_entry> m;
    if (is_header(r.area))
        header_menu(r, m);
    else if (r.area == area_body_cell)
        cell_menu(r, false, m);
    else if (is_fixed(r.area))
        cell_menu(r, r.gantt, m);
    return m;
}

std::vector<Sheet_menu_entry> Sheet_context_menu::build_for_xy_cell(const Request& r) {
    std::vector<Sheet_menu_entry> m;
    if (is_fixed(r.area) && !r.locked) {
        if (r.fill_mode) {
            add(m, "Riempi nel seguente", cmd_fill);
            return m;
        }
        if (r.add_item_commands)
            r.add_item_commands(m, r.gantt && r.group_row_selected ? 62 : 0);
        separator(m);
        expand_submenu(m);
        add(m, "Incremental search", cmd_incremental_search);
        separator(m);
    } else if (is_header(r.area)) {
        if (r.gantt && r.add_item_commands)
            r.add_item_commands(m, 60);
        add(m, "Copia dati nel ritaglio", cmd_copy_as_text);
    }
    if (!r.gantt) {
        separator(m);
        m.push_back({E::submenu_begin, "Table", 0});
        add(m, "Setup", cmd_settings);
        m.push_back({E::submenu_end, {}, 0});
    }
    return m;
}

bool Sheet_context_menu::is_menu_command(int id) {
    return (id >= cmd_settings && id <= cmd_delete_row) || id == cmd_properties;
}
