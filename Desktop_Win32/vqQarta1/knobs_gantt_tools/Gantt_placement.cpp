#include "knobs_gantt_tools/Gantt_placement.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "figura/Graphics_container.h"
#include "vqcore/item_lock.h"
#include "vqcore/string_collate.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A presentation's extension class: the same length, then equal by the program's collation.
bool same_class(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           string_collate_compare(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

// Type names as the repository writes them, in any case.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

int Gantt_placement::position_for(std::uint32_t flags, std::uint8_t kind, const char* type_name) {
    const std::string_view type = type_name ? type_name : "";
    if (flags & Subcollection_info::flag_groups)
        return kind == 3 ? 0 : 2;
    if (flags & Subcollection_info::flag_items) {
        // An activity's own bar: the chart's activity shapes, or the planning model's activities that
        // the Gantt column draws as bars. Projects and bar lines take no item.
        if (same_name(type, "ActivityShape") || same_name(type, "Activity"))
            return 1;
        return 0;
    }
    return 0;
}

Gantt_placement::Gantt_placement(Data_set_spreadsheet_presenter_with_sensors& shown) : presenter(&shown) {
    data_sheet = shown.sheet();
    row_matrix = shown.window();
    gantt_knob = data_sheet ? dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(
                                  data_sheet->get_slot(iData_set_spreadsheet::slot_knob))
                            : nullptr;
    active_index = shown.active_set();
    iteration_mode = shown.iteration_mode();
    if (Presentation_contract* contract = shown.contract())
        source_type = Presentation_resolver(contract).get_source_type();
}

bool Gantt_placement::focused_element(tIndex_entry& first, tIndex_entry& second) const {
    Data_spreadsheet_vorel_gantt_knob* knob = gantt_knob;
    const Focus_record& focus = focus_activator.focus_record();
    Graphics_container* chart = knob ? knob->current_container() : nullptr;
    if (chart && chart->get_area().IsFocused()) {
        // The chart holds the focus: the focused item's bar, placed in that chart, names its rows.
        auto* item = dynamic_cast<qItem*>(focus.object.get());
        const Tree_activity_graphics_info* info =
            item ? knob->graphics_info_of_item(item->get_handle()) : nullptr;
        if (!info || !info->shape || info->container != chart)
            return false;
        first = knob->entry_of_stamps(info->row_stamp, info->row_stamp);
        second = knob->entry_of_stamps(info->row_stamp, info->stamp);
        return first.entry() != nullptr && second.entry() != nullptr;
    }
    // The sheet holds the focus: its focused row.
    if (!focus.entry.entry() || focus.container != presenter->get_selection_container())
        return false;
    second = focus.entry;
    first = focus.entry;
    // A row whose links are to be folded away: where a walk of the presentation from it starts.
    if (static_cast<const Tree_data_item*>(focus.entry.entry())->display_flags &
        gantt_entry::display_links_to_collapse) {
        Tree_data_iterator walk(focus.entry, nullptr, static_cast<std::uint16_t>(iteration_mode));
        if (walk.init(focus.entry, iteration_level | 1))
            first = walk.current_position();
    }
    return true;
}

const Source_descriptor*
Gantt_placement::rows_source(const Data_set_spreadsheet_presenter_with_sensors& presenter) {
    const Auto_data_collector* collector = presenter.collector();
    const Auto_collector_instructions* code = collector ? collector->get_auto_collector_code() : nullptr;
    return code ? &code->get_source_descriptor() : nullptr;
}

bool Gantt_placement::place_created_item(qItem* item, std::uint32_t) {
    if (!item || item->is_deleted())
        return false;
    Presentation_contract* contract = presenter->contract();
    if (!contract)
        return false;
    if (!same_class(Presentation_resolver(contract).get_extension_class().str(), extension_class))
        return false;
    Data_container* data = presenter->data_container();
    if (!active_index || !data)
        return false;
    qThread* thread = Qarta_server::get_current_calling_thread();
    int position = 0;
    tIndex_entry first(false), second(false);
    {
        // The rows are read under a shared hold, let go before the item's row goes in.
        tIndex_guard<Tree_data_item> hold(&Qarta_server::lock_state_of(thread), &active_index->lock_record(),
                                          1);
        Subcollection_info info;
        if (!Data_set_manipulator::get_first_subcollection_info(*active_index, rows_source(*presenter), info))
            return false;
        position = position_for(info.flags, info.kind, info.type_name.c_str());
        if (position == 0 || !focused_element(first, second))
            return false;
    }
    const tIndex_entry& after = position == 1 ? first : second;
    Data_set_manipulator manipulator(thread, data, 1);
    manipulator.prepare_containers_stack(100);
    data->ignore_ordering_fields_changes();
    tIndex_entry made(false);
    if (!manipulator.insert_item_after(*active_index, item, after, made, 0))
        return false;
    if (auto* e = static_cast<Tree_data_item*>(made.entry()))
        e->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_pending_expand);
    // After a task's row the new row shows with its sub-rows; after a focused row the rows are filled
    // again from the first.
    if (position == 1)
        presenter->insert_row_for_entry(made, after,
                                        Data_set_spreadsheet_presenter_with_sensors::row_after_sub_rows);
    else
        presenter->rebuild_rows(0);
    return true;
}

bool Gantt_placement::place(Data_set_spreadsheet_presenter_with_sensors& presenter, qItem* item) {
    return Gantt_placement(presenter).place_created_item(item);
}
