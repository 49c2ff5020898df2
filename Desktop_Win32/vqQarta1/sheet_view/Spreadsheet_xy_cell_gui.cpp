#include "sheet_view/Spreadsheet_xy_cell_gui.h"

#include "sheet_view/Spreadsheet_xy_sheet_cell.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_machine.h"

#include <functional>

namespace {

constexpr unsigned gui_operation_flags = 0x40;
constexpr unsigned long gui_result_none = 0x40001;
constexpr unsigned long gui_result_whole_number = 0x40003;

Spreadsheet_xy_sheet_cell* xy_gui_cell_of(const kernel::script::Value& v) {
    return find_xy_sheet_cell(kernel::binding::object_item(v.object()));
}

// An operation that reads a number of the cell; 0 when no cell shows the item.
void xy_gui_query(Name_space_builder& b, const char* name,
                  std::int32_t (Spreadsheet_xy_sheet_cell::*query)()) {
    b.ioperation(
        name, 1, gui_result_whole_number,
        [query](kernel::script::Script_machine&, kernel::script::Script_item&, kernel::script::Args args) {
            Spreadsheet_xy_sheet_cell* cell = xy_gui_cell_of(args[0]);
            return kernel::script::Value::from_long(cell != nullptr ? (cell->*query)() : 0);
        },
        gui_operation_flags);
    b.arg("cellItem", "item", true);
}

} // namespace

Spreadsheet_xy_sheet_cell* find_xy_sheet_cell(const qItem* item) {
    if (item == nullptr)
        return nullptr;
    for (Spreadsheet_xy_sheet_cell* cell : Spreadsheet_xy_sheet_cell::cells_of_thread()) {
        void* shown = nullptr;
        if (cell->get_data_server(&shown, 0, 0) == CFitClient::server_item && shown == item)
            return cell;
    }
    return nullptr;
}

void declare_gui_xy_cell_members(Name_space_builder& b) {
    using Cell = Spreadsheet_xy_sheet_cell;
    xy_gui_query(b, "GetCurrentRowsNoWithinXYCell", &Cell::get_current_rows_no);
    b.ioperation(
        "ShiftRowsInXYSpreadsheetCell", 2, gui_result_none,
        [](kernel::script::Script_machine&, kernel::script::Script_item&, kernel::script::Args args) {
            if (Cell* cell = xy_gui_cell_of(args[0]))
                cell->shift_rows(kernel::script::to_long(args[1]));
            return kernel::script::Value();
        },
        gui_operation_flags);
    b.arg("cellItem", "item", true);
    b.arg("shiftHi", "integer", true);
    xy_gui_query(b, "GetXYSpreadsheetCellActiveRowsAreaHeight", &Cell::get_active_rows_area_height);
    xy_gui_query(b, "GetXYSpreadsheetCellCurrentVerticalShift", &Cell::get_vertical_shift);
    xy_gui_query(b, "GetXYSpreadsheetCellHeaderHeight", &Cell::get_header_height);
    b.ioperation(
        "GotoPageOnXYSpreadsheetCell", 2, gui_result_none,
        [](kernel::script::Script_machine&, kernel::script::Script_item&, kernel::script::Args args) {
            if (Cell* cell = xy_gui_cell_of(args[0]))
                cell->go_to_page(kernel::script::to_long(args[1]));
            return kernel::script::Value();
        },
        gui_operation_flags);
    b.arg("cellItem", "item", true);
    b.arg("pageNo", "integer", true);
}

void register_gui_script_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    kernel::script::Script_type* type =
        b.set_current_symbol("GUI") ? ns.find_type("GUI") : b.define_internal_type("GUI");
    if (type != nullptr && !type->find(kernel::script::member_name("GetCurrentRowsNoWithinXYCell").id))
        declare_gui_xy_cell_members(b);
    // Unknown names fall back to the members of `system`, which every thread's machine shares: "gui"
    // is found there from any machine.
    const kernel::script::Member_name gui = kernel::script::member_name("gui");
    // The GUI object comes from the type's own maker where the type object declared the type.
    if (type != nullptr && !ns.system().has_member(gui)) {
        kernel::script::Ref<kernel::script::Script_item> object =
            type->item_maker ? type->item_maker(kernel::script::Ref<kernel::script::Script_type>(type))
                             : kernel::script::make_ref<kernel::script::Script_item>(type);
        ns.system().set_value(gui.text, kernel::script::Value::from_object(object));
    }
}
