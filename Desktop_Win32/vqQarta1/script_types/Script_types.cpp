#include "script_types/Script_types.h"

#include "script_types/Automation.h"
#include "script_types/Gui_chart_members.h"
#include "script_types/Gui_tool_type.h"
#include "script_types/Gui_type.h"
#include "script_types/Modal_windows.h"
#include "script_types/Ole_object.h"
#include "script_types/Presentation_script_type.h"
#include "script_types/System_object.h"

#include "charts/XY_chart_tool_base.h"
#include "entity_grids/Grid_report.h"
#include "forms/Report_helper_source.h"
#include "histograms/Histogram_frame.h"
#include "sheet_view/Group_attributes_cache.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/script_type_object.h"

#include <initializer_list>

namespace script_types {

bool install_script_types() {
    kernel::script::Script_namespace& ns = kernel::script::Script_machine::current().ns();
    if (!install_system_object(ns))
        return false;
    // The program's script types, by their type objects: every type first, then the members.
    for (cType* type : std::initializer_list<cType*>{&it_presentation, &it_ole_object, &it_gui,
                                                     &it_gantt_grouping_criterions, &it_group_attributes,
                                                     &it_gantt_groups_attributes, &it_gui_tool})
        type->enlist();
    automation::register_builtin_classes();
    cType::register_all(ns);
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
    // The histograms and the charts hand their presentation to the tools in the same object (a chart
    // with its tool as the view).
    const auto presentation_of_view = [](Presentation_contract* contract, User_assistance_interface* view,
                                         const std::weak_ptr<char>& alive) {
        Table_tool_scripts::Call call;
        call.contract = contract;
        call.holder = view;
        call.alive = alive;
        const kernel::script::Ref<iPresentation> object = make_presentation(call);
        return object ? kernel::script::Value::from_object(object.get()) : kernel::script::Value();
    };
    histograms::set_histogram_presentation_maker(presentation_of_view);
    XY_chart_tool_base::set_presentation_maker(presentation_of_view);
    // "system.PrintReport" prints the repository's reports too, unattended runs included.
    set_named_report_printer(&print_report_to_pdf);
    register_print_report_operation();
    return true;
}

} // namespace script_types
