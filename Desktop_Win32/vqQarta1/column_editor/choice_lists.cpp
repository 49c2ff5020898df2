#include "column_editor/Column_editor.h"

#include "vqkernel/presentation/presentation_names.h"

#include <array>

namespace names = presentation_names;

namespace {

// The order in which the editor offers the names, most used first.
constexpr std::array<std::uint8_t, 79> column_property_order = {
    21, 75, 0,  18, 19, 65, 32, 72, 26, 28, 30, 34, 31, 29, 33, 52, 27, 2,  63, 68,
    70, 15, 17, 12, 16, 13, 10, 11, 14, 3,  62, 64, 61, 58, 60, 55, 59, 56, 53, 54,
    57, 77, 42, 48, 51, 38, 45, 43, 44, 49, 41, 47, 39, 40, 35, 46, 37, 36, 25, 22,
    78, 50, 20, 66, 67, 73, 74, 69, 4,  5,  9,  71, 1,  24, 76, 7,  8,  23, 6};
constexpr std::array<std::uint8_t, 119> general_setting_order = {
    70, 1,  108, 2,   88, 64,  66,  61,  65,  62, 59, 60, 63,  57,  87,  86,  5,   97,  67,  80,
    81, 10, 73,  85,  0,  58,  74,  77,  78,  75, 76, 89, 117, 101, 98,  83,  96,  4,   32,  116,
    36, 34, 95,  84,  35, 103, 104, 105, 106, 24, 26, 48, 91,  92,  93,  94,  90,  51,  53,  54,
    52, 31, 30,  29,  23, 20,  102, 28,  49,  50, 25, 27, 18,  55,  114, 43,  68,  46,  33,  38,
    16, 79, 71,  69,  45, 82,  21,  19,  72,  44, 17, 37, 22,  39,  47,  109, 110, 111, 112, 113,
    41, 42, 40,  107, 9,  11,  99,  100, 115, 3,  12, 14, 15,  118, 7,   8,   56,  6,   13};
constexpr std::array<const char*, 6> own_column_properties = {"Caption", "Width",     "Type",
                                                              "Visible", "Show icon", "Display group name"};

template <class Table, class Order>
void add_in_order(std::vector<vq_string>& rows, const Table& table, const Order& order) {
    for (const auto index : order)
        rows.emplace_back(table[index]);
}

template <class Table> void add_all(std::vector<vq_string>& rows, const Table& table, std::size_t from = 0) {
    for (std::size_t i = from; i < table.size(); ++i)
        rows.emplace_back(table[i]);
}

} // namespace

Column_editor::Choice_list Column_editor::fill_cell_type_list() {
    Choice_list list{vq_string("Type"), {}, true};
    add_all(list.rows, names::cell_type_names, 1);
    return list;
}

Column_editor::Choice_list Column_editor::fill_choice_list(int pane_column, const vq_string& row_property,
                                                           bool header_selected, bool column_selected,
                                                           bool set_selected, bool level_selected) {
    Choice_list list;
    if (pane_column == 0) {
        list.caption = vq_string("Property");
        list.changed = true;
        if (header_selected)
            add_in_order(list.rows, names::general_setting_names, general_setting_order);
        else if (column_selected && set_selected)
            add_in_order(list.rows, names::column_property_names, column_property_order);
        else if (column_selected)
            add_all(list.rows, own_column_properties);
        else if (level_selected)
            add_all(list.rows, names::column_data_option_names);
        return list;
    }
    if (pane_column != 1)
        return list;
    if (vq_string_eq_cstr(row_property, "Gantt summary column")) {
        list = {vq_string("Gantt summary column"), {}, true};
        add_all(list.rows, names::coordinate_kind_names);
    } else if (vq_string_eq_cstr(row_property, "Combo force none")) {
        list = {vq_string("Combo none forcing"), {}, true};
        add_all(list.rows, names::none_display_names);
    } else if (vq_string_eq_cstr(row_property, "Type") || vq_string_eq_cstr(row_property, "Cell type")) {
        list = fill_cell_type_list();
    }
    return list;
}
