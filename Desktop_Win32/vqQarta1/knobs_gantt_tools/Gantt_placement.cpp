#include "knobs_gantt_tools/Gantt_placement.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/qItem.h"

#include <cctype>
#include <string_view>

namespace {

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

bool Gantt_placement::place_created_item(qItem* item, std::uint32_t) {
    if (!item || item->is_deleted())
        return false;
    Presentation_contract* contract = m_presenter.contract();
    if (!contract)
        return false;
    Presentation_resolver resolver(contract);
    if (!same_name(resolver.get_extension_class().str(), extension_class))
        return false;
    Tree_data_index_set* active = m_presenter.active_set();
    iData_set_spreadsheet* sheet = m_presenter.sheet();
    if (!active || !sheet)
        return false;
    Subcollection_info info;
    if (!Data_set_manipulator::get_first_subcollection_info(*active, info))
        return false;
    const int position = position_for(info.flags, info.kind, info.type_name.c_str());
    if (position == 0)
        return false;
    // The focused row: the sheet's selected entry (a bar picked in the chart selects its row).
    const tIndex_entry& focused = sheet->get_selected_index_entry();
    const auto* e = static_cast<const Tree_data_item*>(focused.entry());
    if (!e)
        return false;
    tIndex_entry after(false);
    after = focused;
    if (position == 1) {
        // The task's row: a row under a task (one of its own rows) gives way to the task's.
        tIndex_entry p(false);
        p = focused;
        std::uint16_t level = e->level;
        while (level > 1 && p.prev_into(p)) {
            const auto* above = p.get<Tree_data_item>();
            if (above->level >= level)
                continue;
            level = above->level;
            if (above->row_kind == Tree_data_item::row_kind_item && !above->is_group())
                after = p;
        }
    }
    return m_presenter.insert_item_row_after(item, after);
}

bool Gantt_placement::place(Data_set_spreadsheet_presenter_with_sensors& presenter, qItem* item) {
    return Gantt_placement(presenter).place_created_item(item);
}
