// The script type "GuiTool": the views' event sink. A script makes one, writes handlers for the events
// it cares about (`method GuiTool::OnAfterColumnWidthChanged(...)`) and puts it into the global
// "vorelTools"; the sheets, charts and colour controls raise the events on it by their fixed ids.
#pragma once

#include "vqkernel/script_object.h"
#include "vqkernel/script_type_object.h"

#include <cstdint>

namespace script_types {

class iGui_tool : public kernel::script::Script_item {
public:
    using Script_item::Script_item;
    // The script's own bookkeeping of the presentations it composed: 0 when made.
    std::int32_t ticket = 0;
};

// The events of "GuiTool", by the ids the raisers use.
enum Gui_tool_event : int {
    on_starting_new_presentation = 1,
    on_init_color_palette = 2,
    on_dbl_click_color_action = 3,
    on_after_sort_action = 4,
    on_after_column_width_changed = 5,
    on_setup_groups_attributes_handler = 6,
    on_after_column_reorder = 7,
    on_starting_presentation = 8,
    on_drop_files = 9,
    on_auto_unlock_columns = 10,
    on_undo = 11,
    on_redo = 12,
    on_xy_col_row_resized = 13,
};

// The type object of "GuiTool"; its count is one above the highest event id.
class itGui_tool final : public cType {
public:
    itGui_tool() : cType("GuiTool", 15, 1) {}
    void register_type(kernel::script::Script_namespace& ns) override;
    void register_type_members(kernel::script::Script_namespace& ns) override;
    kernel::script::Ref<kernel::script::Script_item>
    new_item(kernel::script::Ref<kernel::script::Script_type> type) override;
};
extern itGui_tool it_gui_tool;

// Declares the type once per namespace.
void register_gui_tool_type(kernel::script::Script_namespace& ns);

} // namespace script_types
