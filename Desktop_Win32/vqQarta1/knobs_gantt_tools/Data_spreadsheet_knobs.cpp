#include "knobs_gantt_tools/Data_spreadsheet_knobs.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include <exception>
#include <new>

namespace {

kernel::script::Value value_of(qItem* item) {
    return item ? kernel::script::Value::from_object(kernel::binding::item_object(item))
                : kernel::script::Value();
}

} // namespace

// ---- the default knob

std::int32_t Data_spreadsheet_manipulator_knob::current_cell_changed(const Data_window_row* slot,
                                                                     std::int32_t, std::int32_t) {
    if (m_script.IsEmpty() || !slot || !slot->is_filled())
        return 0;
    const Tree_data_item& entry = slot->item;
    if (entry.is_group() || (entry.flags & Tree_data_item::flags_no_focus_item))
        return 0;
    qItem* item = entry.item ? qItem::from_handle(entry.item) : nullptr;
    if (item && item->is_deleted())
        item = nullptr;
    qItem* target = m_target.get();
    if (target && target->is_deleted())
        target = nullptr;
    // The commander puts back the selection it binds, on every path.
    Qarta_vm_commander vm;
    try {
        vm.machine().element = value_of(item);
        if (item)
            vm.set_item("choice", kernel::binding::item_object(item).get());
        kernel::script::Value result;
        vm.execute_ui(result, m_script.str(), value_of(target));
        m_error.clear();
    } catch (const basic_exeption& e) {
        m_error = e.text();
    } catch (const std::exception& e) {
        m_error = e.what();
    }
    return 0;
}

void Data_spreadsheet_manipulator_knob::set_target_item(qItem* item) {
    m_target = item;
}

void Data_spreadsheet_manipulator_knob::set_script(const vq_string& text) {
    m_script = text;
}

Spreadsheet_manipulator_knob* Data_spreadsheet_manipulator_knob::make(Presentation_contract&,
                                                                      iData_set_spreadsheet*) {
    return new (std::nothrow) Data_spreadsheet_manipulator_knob;
}

// ---- "Gantt" and "Sample"

Data_spreadsheet_container_knob::Data_spreadsheet_container_knob(std::int32_t owner,
                                                                 iData_set_spreadsheet* sheet)
    : m_owner(owner) {
    if (sheet)
        m_sheet = sheet;
}

void Data_spreadsheet_container_knob::attach_contract(Presentation_contract* contract) {
    if (iData_set_spreadsheet* sheet = contract ? contract->get_data_sheet() : nullptr)
        m_sheet = sheet;
}

iData_set_spreadsheet* Data_spreadsheet_container_knob::data_sheet() const noexcept {
    return dynamic_cast<iData_set_spreadsheet*>(m_sheet.get());
}

Spreadsheet_manipulator_knob* Data_spreadsheet_gantt_knob::make(Presentation_contract&,
                                                                iData_set_spreadsheet* sheet) {
    return new (std::nothrow) Data_spreadsheet_gantt_knob(0, sheet);
}

Spreadsheet_manipulator_knob* Data_spreadsheet_graphic_knob::make(Presentation_contract&,
                                                                  iData_set_spreadsheet* sheet) {
    return new (std::nothrow) Data_spreadsheet_graphic_knob(0, sheet);
}

// ---- "SpeedProfile"

Data_spreadsheet_vorel_speed_profile_knob::Data_spreadsheet_vorel_speed_profile_knob(
    iData_set_spreadsheet* sheet) {
    if (sheet)
        m_sheet = sheet;
}

std::unique_ptr<Column_preset_definition>
Data_spreadsheet_vorel_speed_profile_knob::build_column_preset(std::int32_t, const vq_string& signature_text,
                                                               const std::array<std::int32_t, 4>&,
                                                               Presentation_contract* contract) {
    if (signature_text.IsEmpty() || !contract || m_building)
        return nullptr;
    // A sheet of an item's collection presents the item that owns it.
    qItem* presented = contract->get_source().GetItem();
    if (!presented)
        if (qCollection* collection = contract->get_source_collection())
            presented = collection->get_owner();
    if (!presented || presented->is_deleted())
        return nullptr;
    // The object's own script writes the columns; `self` is bound, nothing is spliced into the text.
    try {
        const struct Building {
            bool& on;
            explicit Building(bool& flag) : on(flag) { on = true; }
            ~Building() { on = false; }
        } building(m_building);
        Qarta_vm_commander vm;
        (void)vm.evaluate(setup_script, value_of(presented), 0x21);
        m_error.clear();
    } catch (const basic_exeption& e) {
        m_error = e.text();
    } catch (const std::exception& e) {
        m_error = e.what();
    }
    Presentation_resolver resolver(contract);
    Presentation_header* header = resolver.get_presentation_header();
    if (!header)
        return nullptr;
    using CPD = Column_preset_definition;
    const CPD::Key key{0, header->get_signature().get_name()};
    const CPD* found = header->get_default_component<CPD>(CPD::type, key);
    if (!found)
        return nullptr;
    std::unique_ptr<Presentation_component> copy = found->clone_component();
    return std::unique_ptr<CPD>(static_cast<CPD*>(copy.release()));
}

Spreadsheet_manipulator_knob* Data_spreadsheet_vorel_speed_profile_knob::make(Presentation_contract&,
                                                                              iData_set_spreadsheet* sheet) {
    return new (std::nothrow) Data_spreadsheet_vorel_speed_profile_knob(sheet);
}
