#include "script_types/Gui_tool_type.h"

#include "vqkernel/script_machine.h"

namespace script_types {

using kernel::script::Ref;
using kernel::script::Script_item;
using kernel::script::Script_type;
using kernel::script::Value;

namespace {

struct Event_argument {
    const char* name;
    const char* type;
    bool by_value;
};

struct Event {
    int id;
    const char* name;
    std::initializer_list<Event_argument> args;
};

// In the order the type declares them.
const Event events[] = {
    {on_starting_new_presentation,
     "OnStartingNewPresentation",
     {{"RootItem", "item", true},
      {"presentation", "Presentation", true},
      {"ContextItem", "item", true},
      {"presentationName", "string", false}}},
    {on_starting_presentation,
     "OnStartingPresentation",
     {{"RootItem", "item", true}, {"presentation", "Presentation", true}, {"ContextItem", "item", true}}},
    {on_init_color_palette, "OnInitColorPalette", {{"ColorSet", "CustomColorDefinitionSet", true}}},
    {on_dbl_click_color_action, "OnDblClickColorAction", {{"currentColor", "long", true}}},
    {on_after_sort_action,
     "OnAfterSortAction",
     {{"presentation", "Presentation", true},
      {"presentationName", "string", false},
      {"rootItem", "item", true},
      {"contextItem", "item", true},
      {"columnNo", "long", false},
      {"sortOrder", "long", false}}},
    {on_after_column_width_changed,
     "OnAfterColumnWidthChanged",
     {{"contextItem", "item", true}, {"presentation", "Presentation", true}}},
    {on_setup_groups_attributes_handler,
     "OnSetupGroupsAttributesHandler",
     {{"RootItem", "item", true},
      {"presentation", "Presentation", true},
      {"ContextItem", "item", true},
      {"groupingCriterions", "GanttGroupingCriterions", true}}},
    {on_after_column_reorder,
     "OnAfterColumnReorder",
     {{"contextItem", "item", true}, {"presentation", "Presentation", true}}},
    {on_drop_files, "OnDropFiles", {{"drawAreaContent", "item", true}, {"path", "string", true}}},
    {on_auto_unlock_columns,
     "OnAutoUnlockColumns",
     {{"contextItem", "item", true}, {"presentation", "Presentation", true}}},
    {on_undo,
     "OnUndo",
     {{"RootItem", "item", true}, {"presentation", "Presentation", true}, {"ContextItem", "item", true}}},
    {on_redo,
     "OnRedo",
     {{"RootItem", "item", true}, {"presentation", "Presentation", true}, {"ContextItem", "item", true}}},
    {on_xy_col_row_resized,
     "OnXYColRowResized",
     {{"ViewItem", "item", true}, {"colNo", "long", true}, {"rowNo", "long", true}}},
};

iGui_tool* tool_of(Script_item& item) {
    return dynamic_cast<iGui_tool*>(&item);
}

} // namespace

itGui_tool it_gui_tool;

void itGui_tool::register_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    b.define_internal_type(name(), this);
}

Ref<Script_item> itGui_tool::new_item(Ref<Script_type> type) {
    if (!type)
        return {};
    return Ref<Script_item>(kernel::script::make_ref<iGui_tool>(std::move(type)).get());
}

void itGui_tool::register_type_members(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    if (!b.set_current_symbol("GuiTool", 0x3D))
        return;
    // Declared once: a later registration finds the members in place.
    if (ns.find_type("GuiTool")->find(kernel::script::member_name("PresentationCompositionTicket").id))
        return;
    b.iproperty(
        "PresentationCompositionTicket", "integer",
        [](Script_item& item) {
            const iGui_tool* tool = tool_of(item);
            return Value::from_long(tool ? tool->ticket : 0);
        },
        [](Script_item& item, const Value& v) {
            if (iGui_tool* tool = tool_of(item))
                tool->ticket = static_cast<std::int32_t>(kernel::script::to_long(v));
        });
    for (const Event& e : events) {
        b.ocl_callback(e.id, e.name, static_cast<int>(e.args.size()), "integer");
        for (const Event_argument& a : e.args)
            b.arg(a.name, a.type, a.by_value);
    }
}

void register_gui_tool_type(kernel::script::Script_namespace& ns) {
    it_gui_tool.register_into(ns);
}

} // namespace script_types
