#include "script_types/Gui_type.h"

#include "script_types/Gui_chart_members.h"
#include "script_types/Presentation_script_type.h"

#include "sheet_view/Spreadsheet_xy_cell_gui.h"

#include "vqkernel/script_machine.h"

namespace script_types {

using kernel::script::Ref;
using kernel::script::Script_item;
using kernel::script::Script_type;
using kernel::script::Value;

itGUI it_gui;

void itGUI::register_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    b.define_internal_type(name(), this);
}

Ref<Script_item> itGUI::new_item(Ref<Script_type> type) {
    // Whatever type asks (a script's type derived from it, say), the item is a GUI object.
    if (Script_type* gui = kernel::script::Script_machine::current().ns().find_type("GUI"))
        type = Ref<Script_type>(gui);
    if (!type)
        return {};
    return Ref<Script_item>(kernel::script::make_ref<iGUI>(std::move(type)).get());
}

void itGUI::register_type_members(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    Script_type* gui = b.set_current_symbol("GUI", 0x3D) ? ns.find_type("GUI") : nullptr;
    if (gui == nullptr)
        return;
    // The members in their table's order, once.
    if (!gui->find(kernel::script::member_name("GetTreeDefinition").id)) {
        declare_gui_tree_definition_members(b);
        declare_gui_palette_members(b);
        declare_gui_presentation_members(b);
        declare_gui_page_members(b);
        declare_gui_selection_members(b);
        declare_gui_modal_member(b);
        if (!gui->find(kernel::script::member_name("GetCurrentRowsNoWithinXYCell").id))
            declare_gui_xy_cell_members(b);
        declare_gui_relink_member(b);
    }
    // The global holds the one GUI object; one already there stays.
    const kernel::script::Member_name global = kernel::script::member_name("gui");
    Value held;
    if (ns.system().has_member(global) &&
        ns.system().get_member(kernel::script::Script_machine::current(), global, held) &&
        held.object() != nullptr)
        return;
    if (Script_type* type = ns.find_type("GUI"))
        ns.system().set_value(global.text, Value::from_object(new_item(Ref<Script_type>(type))));
}

} // namespace script_types
