#include "sheet_view/Spreadsheet_xy_cell_gui.h"

#include "sheet_view/Spreadsheet_xy_sheet_cell.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_machine.h"

void register_gui_script_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    kernel::script::Script_type* type =
        b.set_current_symbol("GUI") ? ns.find_type("GUI") : b.define_internal_type("GUI");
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
