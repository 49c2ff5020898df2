#include "presentation/Spreadsheet_manipulator_knob.h"

#include "presentation/Presentation_resolver.h"

#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/string_collate.h"

#include <mutex>
#include <utility>
#include <vector>

Spreadsheet_manipulator_knob::~Spreadsheet_manipulator_knob() = default;

using K = Spreadsheet_manipulator_knob;

void K::set_owner(std::int32_t) {}
void K::attach_contract(Presentation_contract*) {}
std::int32_t K::prepare_presentation(std::int32_t, qItem*, const vq_string&) {
    return 0;
}
void K::source_resolved(std::uint16_t, const Source_descriptor*, std::int32_t) {}

std::unique_ptr<Auto_collector_instructions>
K::build_collector_instructions(const variant&, std::uint16_t, const Source_descriptor*, std::int32_t) {
    return nullptr;
}

std::unique_ptr<Column_preset_definition>
K::build_column_preset(qItem*, const vq_string&, const std::array<std::int32_t, 4>&, Presentation_contract*) {
    return nullptr;
}

std::unique_ptr<Column_preset_definition> K::copy_header_column_preset(Presentation_contract* contract,
                                                                       Column_preset_lookup find) {
    Presentation_resolver resolver(contract);
    Presentation_header* header = resolver.get_presentation_header();
    if (!header)
        return nullptr;
    const Column_preset_definition* found = find(*header);
    if (!found)
        return nullptr;
    std::unique_ptr<Presentation_component> copy = found->clone_component();
    return std::unique_ptr<Column_preset_definition>(static_cast<Column_preset_definition*>(copy.release()));
}

iData_set_spreadsheet* K::create_data_sheet() {
    return nullptr;
}
void K::set_target_item(qItem*) {}
void K::set_row_select_action(const vq_string&) {}
void K::set_host_data(void*) {}
vq_string K::get_text() {
    return vq_string();
}

std::int32_t K::row_added_on_top(const tIndex_position&, std::int32_t, std::int32_t) {
    return default_row_height;
}
std::int32_t K::row_added_at_bottom(const tIndex_position&, std::int32_t, std::int32_t) {
    return default_row_height;
}
std::int32_t K::row_inserted(const tIndex_position&, std::int32_t, tIndex_data_window*, std::int32_t,
                             std::int32_t) {
    return default_row_height;
}
std::int32_t K::top_row_removed(const tIndex_position&) {
    return 0;
}
std::int32_t K::row_removed(const tIndex_position&, std::int32_t, std::uint32_t) {
    return 0;
}
std::int32_t K::bottom_row_removed(const tIndex_position&) {
    return 0;
}
std::int32_t K::row_refreshed(const tIndex_position&, std::int32_t, std::int32_t) {
    return 0;
}
void K::row_shifted(std::int32_t, std::int32_t) {}
std::int32_t K::row_refilled(const tIndex_position&, std::int32_t, std::int32_t) {
    return default_row_height;
}
void K::begin_change_scan() {}
void K::end_change_scan() {}
std::int32_t K::current_cell_changed(const Data_window_row*, std::int32_t, std::int32_t) {
    return 0;
}
std::int32_t K::entry_changed(const tIndex_position&, std::int32_t) {
    return 0;
}
std::int32_t K::release_entry(const tIndex_position&, std::int32_t) {
    return 0;
}
void K::rows_refreshed() {}
std::int32_t K::sub_rows_changed(const tIndex_position&, std::int32_t) {
    return 0;
}
bool K::entry_selected(const tIndex_position&, std::int32_t) {
    return false;
}

bool K::entry_marked(const tIndex_position&, std::int32_t) {
    return false;
}

void K::lock_refresh(std::uint32_t) {}
void K::unlock_refresh(std::uint32_t) {}
std::int32_t K::handle_sensor_value(Presentation_contract*, const variant&) {
    return 0;
}
std::int32_t K::update_content(std::uint32_t, Update_content_commands*, User_assistance_interface*,
                               std::int32_t) {
    return 0;
}
std::int32_t K::on_update_commands(std::uint32_t, Update_content_commands*, User_assistance_interface*,
                                   bool) {
    return 0;
}

namespace {

std::mutex g_makers_mutex;
Knob_maker g_default_maker = nullptr;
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

void register_default_knob_maker(Knob_maker maker) {
    std::lock_guard lock(g_makers_mutex);
    g_default_maker = maker;
}

Knob_maker default_knob_maker() {
    std::lock_guard lock(g_makers_mutex);
    return g_default_maker;
}
