#include "knobs_gantt_tools/Gantt_tools.h"

#include "knobs_gantt_tools/Between_rows_shape.h"
#include "knobs_gantt_tools/Data_spreadsheet_knobs.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_placement.h"
#include "knobs_gantt_tools/Gantt_pointer_tool.h"
#include "knobs_gantt_tools/Gantt_selector.h"
#include "knobs_gantt_tools/Mover_task_tool.h"
#include "knobs_gantt_tools/Spreadsheet_header_manipulator.h"

#include "sheet_view/Spreadsheet_frame.h"

#include "figura/CGraphicsManager.h"
#include "knobs_gantt_tools/Gantt_description_tools.h"
#include "knobs_gantt_tools/Gantt_insert_activity_tool.h"
#include "knobs_gantt_tools/Gantt_link_tool.h"
#include "knobs_gantt_tools/Gantt_row_shapes.h"
#include "knobs_gantt_tools/Gantt_task_arranger.h"
#include "knobs_gantt_tools/Task_track_tool.h"
#include "win32/win32_kernel.h"

#include <new>

namespace {

std::unique_ptr<Drawing_drag_latch> make_mover() {
    return std::make_unique<Mover_task_tool>();
}

// The library's tools start with flag bit 0 set; the description tools go without it.
CTool* without_default_flag(CTool* tool) noexcept {
    tool->SetToolFlags(tool->GetToolFlags() & ~std::uint32_t{1});
    return tool;
}

} // namespace

void register_data_spreadsheet_knobs() {
    register_knob_maker(vq_string(Data_spreadsheet_gantt_knob::extension_class),
                        &Data_spreadsheet_gantt_knob::make);
    register_knob_maker(vq_string(Data_spreadsheet_graphic_knob::extension_class),
                        &Data_spreadsheet_graphic_knob::make);
    register_knob_maker(vq_string(Data_spreadsheet_vorel_speed_profile_knob::extension_class),
                        &Data_spreadsheet_vorel_speed_profile_knob::make);
    register_default_knob_maker(&Data_spreadsheet_manipulator_knob::make);
}

void install_gantt_tools() {
    install_drawing_drag_latch(&make_mover);
    // The rows behind the Gantt column's bars.
    Between_rows_shape::register_creator();
    // A sheet of a "VorelGantt" presentation keeps its rows' bars through its knob.
    Data_spreadsheet_vorel_gantt_knob::register_maker();
    // The knobs of the other extension classes, and of sheets that name none.
    register_data_spreadsheet_knobs();
    // An item a row's command made shows after the row worked on.
    Spreadsheet_frame::set_created_item_placer(&Gantt_placement::place);
    // The lanes of rows that carry several bars.
    static Gantt_row_shapes row_engine;
    set_gantt_row_engine(&row_engine);
    // The tools the Gantt plug-in's task bars hand their parts to.
    if (Graph_resources* resources = Graph_resources::get_instance();
        resources && resources->m_pGraphicsManager) {
        CGraphicsManager& graphics = *resources->m_pGraphicsManager;
        graphics.add_tool_creator(Mover_task_tool::tool_id, []() -> CTool* { return new Mover_task_tool; });
        graphics.add_tool_creator(Sizer_task_tool::tool_id, []() -> CTool* { return new Sizer_task_tool; });
        graphics.add_tool_creator(Gantt_insert_activity_tool::tool_id, []() -> CTool* {
            auto* tool = new Gantt_insert_activity_tool;
            tool->SetToolFlags(tool->GetToolFlags() & ~Gantt_insert_activity_tool::flag_default);
            return tool;
        });
        graphics.add_tool_creator(Gantt_link_tool::start_tool_id, []() -> CTool* {
            return without_default_flag(new Gantt_link_tool(Gantt_link_tool::start_tool_id));
        });
        graphics.add_tool_creator(Gantt_link_tool::end_tool_id, []() -> CTool* {
            return without_default_flag(new Gantt_link_tool(Gantt_link_tool::end_tool_id));
        });
        graphics.add_tool_creator(Gantt_link_tool::start_relink_id, []() -> CTool* {
            return without_default_flag(new Gantt_link_tool(Gantt_link_tool::start_relink_id));
        });
        graphics.add_tool_creator(Gantt_link_tool::end_relink_id, []() -> CTool* {
            return without_default_flag(new Gantt_link_tool(Gantt_link_tool::end_relink_id));
        });
        // The default tool of a Gantt chart drawn in an area of its own.
        graphics.add_tool_creator(Gantt_pointer_tool::tool_id, []() -> CTool* {
            return new (std::nothrow) Gantt_pointer_tool(Gantt_pointer_tool::tool_id);
        });
        // The description tools, each without the library's default tool flag.
        graphics.add_tool_creator(Gantt_description_insert_tool::tool_id, []() -> CTool* {
            return without_default_flag(new Gantt_description_insert_tool);
        });
        graphics.add_tool_creator(Gantt_description_delayed_insert_tool::tool_id, []() -> CTool* {
            return without_default_flag(new Gantt_description_delayed_insert_tool);
        });
        graphics.add_tool_creator(Gantt_description_link_tool::tool_id, []() -> CTool* {
            return without_default_flag(new Gantt_description_link_tool);
        });
        // What a pick in the chart selects in the sheet.
        graphics.add_custom_tool(Gantt_selector::tool_id,
                                 []() -> Custom_tool* { return new (std::nothrow) Gantt_selector; });
        graphics.add_custom_tool(Gantt_task_arranger::tool_id,
                                 []() -> Custom_tool* { return new (std::nothrow) Gantt_task_arranger; });
        // A chart ruler's value lays out the sheet that hosts the chart.
        graphics.add_custom_tool(Spreadsheet_header_manipulator::tool_id, []() -> Custom_tool* {
            return new (std::nothrow) Spreadsheet_header_manipulator;
        });
    }
}
