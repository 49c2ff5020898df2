#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/string_collate.h"

#include <mutex>
#include <utility>
#include <vector>

Spreadsheet_manipulator_knob::~Spreadsheet_manipulator_knob() = default;

void Spreadsheet_manipulator_knob::set_knob_option(std::int32_t) {}

void Spreadsheet_manipulator_knob::on_source_resolved(std::uint16_t, const Source_descriptor*, std::int32_t) {
}

std::unique_ptr<Auto_collector_instructions>
Spreadsheet_manipulator_knob::build_collector_instructions(const variant&, std::uint16_t,
                                                           const Source_descriptor*, std::int32_t) {
    return nullptr;
}

std::unique_ptr<Column_preset_definition> Spreadsheet_manipulator_knob::build_column_preset(
    std::int32_t, const vq_string&, const std::array<std::int32_t, 4>&, Presentation_contract*) {
    return nullptr;
}

iData_set_spreadsheet* Spreadsheet_manipulator_knob::get_data_sheet() {
    return nullptr;
}

void Spreadsheet_manipulator_knob::hold_redraw(int) {}
void Spreadsheet_manipulator_knob::end_hold_redraw(int) {}
void Spreadsheet_manipulator_knob::on_layout_changed() {}
void Spreadsheet_manipulator_knob::on_active_cell_changed(const Tree_data_item*, int, int) {}
void Spreadsheet_manipulator_knob::scroll_by(const Tree_data_item*, int, int) {}

namespace {

std::mutex g_makers_mutex;
std::vector<std::pair<vq_string, Knob_maker>>& makers() {
    static std::vector<std::pair<vq_string, Knob_maker>> list;
    return list;
}

} // namespace

void register_knob_maker(const vq_string& extension_class, Knob_maker maker) {
    std::lock_guard lock(g_makers_mutex);
    auto& list = makers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (vq_string_eq_vq_string(it->first, extension_class)) {
            if (maker)
                it->second = maker;
            else
                list.erase(it);
            return;
        }
    }
    if (maker)
        list.emplace_back(extension_class, maker);
}

Knob_maker find_knob_maker(const vq_string& extension_class) {
    std::lock_guard lock(g_makers_mutex);
    for (const auto& [name, maker] : makers())
        if (vq_string_eq_vq_string(name, extension_class))
            return maker;
    return nullptr;
}
