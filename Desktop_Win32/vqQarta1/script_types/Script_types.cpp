#include "script_types/Script_types.h"

#include "script_types/Automation.h"
#include "script_types/Gui_chart_members.h"
#include "script_types/Gui_tool_type.h"
#include "script_types/Modal_windows.h"
#include "script_types/Ole_object.h"
#include "script_types/Presentation_script_type.h"
#include "script_types/System_object.h"

#include "entity_grids/Grid_report.h"
#include "forms/Report_helper_source.h"
#include "histograms/Histogram_frame.h"
#include "sheet_view/Group_attributes_cache.h"

#include "vqkernel/script_machine.h"

namespace script_types {

bool install_script_types() {
    kernel::script::Script_namespace& ns = kernel::script::Script_machine::current().ns();
    if (!install_system_object(ns))
        return false;
    register_presentation_type(ns);
    automation::register_builtin_classes();
    register_ole_object_type(ns);
    register_gui_presentation_members(ns);
    register_gui_view_members(ns);
    register_gui_chart_members(ns);
    // The modal windows count themselves, for the members that hold the views while one is open.
    keep_modal_window_count();
    Table_tool_scripts::set_presentation_maker(Table_tool_scripts::Presentation_maker{
        [](const Table_tool_scripts::Call& call) {
            return kernel::script::Ref<kernel::script::Script_object>(make_presentation(call).get());
        },
        [](kernel::script::Script_object& object, int delta) {
            if (auto* p = dynamic_cast<iPresentation*>(&object))
                p->suppress(delta);
        }});
    // The histograms hand their presentation to the tools in the same object.
    histograms::set_histogram_presentation_maker([](Presentation_contract* contract,
                                                    User_assistance_interface* view,
                                                    const std::weak_ptr<char>& alive) {
        Table_tool_scripts::Call call;
        call.contract = contract;
        call.holder = view;
        call.alive = alive;
        const kernel::script::Ref<iPresentation> object = make_presentation(call);
        return object ? kernel::script::Value::from_object(object.get()) : kernel::script::Value();
    });
    // The views' event sink and the types its events and the group rows hand to scripts.
    Table_tool_scripts::register_grouping_criterions_type(ns);
    Group_attributes_cache::register_script_types(ns);
    register_gui_tool_type(ns);
    // "system.PrintReport" prints the repository's reports too, unattended runs included.
    set_named_report_printer(&print_report_to_pdf);
    register_print_report_operation();
    return true;
}

} // namespace script_types
