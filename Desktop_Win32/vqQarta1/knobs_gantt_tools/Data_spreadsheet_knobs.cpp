#include "knobs_gantt_tools/Data_spreadsheet_knobs.h"

#include "knobs_gantt_tools/Knob_refresh_locks.h"

#include "sheet_view/Spredsheet_rect_do.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_contract.h"

#include "figura/CShape.h"
#include "figura/Shape_adapter.h"
#include "figura/graphics_containers.h"
#include "vqcore/string_collate.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

qItem* item_of_entry(const Tree_data_item& entry) {
    qItem* item = entry.item ? qItem::from_handle(entry.item) : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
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
    run_script_for(item);
    return 0;
}

void Data_spreadsheet_manipulator_knob::run_script_for(qItem* item) {
    if (m_script.IsEmpty())
        return;
    if (item && item->is_deleted())
        item = nullptr;
    qItem* target = m_target.get();
    if (target && target->is_deleted())
        target = nullptr;
    // The commander puts back the selection it binds, on every path.
    Qarta_vm_commander vm;
    try {
        vm.machine().element = kernel::binding::item_value(item);
        if (item)
            vm.set_item("choice", kernel::binding::item_object(item).get());
        kernel::script::Value result;
        vm.execute_ui(result, m_script.str(), kernel::binding::item_value(target));
        m_error.clear();
    } catch (const basic_exeption& e) {
        m_error = e.text();
    } catch (const std::exception& e) {
        m_error = e.what();
    }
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

Data_spreadsheet_container_knob::~Data_spreadsheet_container_knob() = default;

void Data_spreadsheet_container_knob::attach_contract(Presentation_contract* contract) {
    if (iData_set_spreadsheet* sheet = contract ? contract->get_data_sheet() : nullptr)
        m_sheet = sheet;
}

iData_set_spreadsheet* Data_spreadsheet_container_knob::data_sheet() const noexcept {
    return dynamic_cast<iData_set_spreadsheet*>(m_sheet.get());
}

Graphics_container* Data_spreadsheet_container_knob::first_container() const noexcept {
    if (!m_graphics || m_graphics->count() == 0)
        return nullptr;
    return m_graphics->at(0).container.get();
}

Tree_graphic_item_memo& Data_spreadsheet_container_knob::memo_of(Tree_data_item& entry) {
    if (auto* memo = dynamic_cast<Tree_graphic_item_memo*>(m_memos.get(entry)))
        return *memo;
    return static_cast<Tree_graphic_item_memo&>(
        *m_memos.attach(entry, std::make_unique<Tree_graphic_item_memo>()));
}

Tree_activity_graphics_info*
Data_spreadsheet_container_knob::graphics_info(const Tree_data_item& entry) const noexcept {
    auto* memo = dynamic_cast<Tree_graphic_item_memo*>(m_memos.get(entry));
    return memo ? static_cast<Tree_activity_graphics_info*>(memo->graphics.get()) : nullptr;
}

Spreadsheet_manipulator_knob* Data_spreadsheet_gantt_knob::make(Presentation_contract& contract,
                                                                iData_set_spreadsheet* sheet) {
    return new (std::nothrow) Data_spreadsheet_gantt_knob(contract.get_owner(), sheet);
}

std::int32_t Data_spreadsheet_gantt_knob::prepare_presentation(std::int32_t, qItem* presented,
                                                               const vq_string& name) {
    if (presentation_library.get_presentation(Presentation_signature_string(name)) || !presented ||
        presented->is_deleted())
        return 0;
    // The Gantt data object of the presented item builds the presentation's columns; `self` is bound,
    // nothing is spliced into the texts.
    try {
        Qarta_vm_commander vm;
        qItem* data_object = kernel::binding::answered_item(
            vm.evaluate_ui(data_object_script, kernel::binding::item_value(presented)));
        if (data_object)
            iSystem().compile_vorel_gantt_columns(data_object, name, 0);
        m_error.clear();
    } catch (const basic_exeption& e) {
        m_error = e.text();
    } catch (const std::exception& e) {
        m_error = e.what();
    }
    return 0;
}

std::int32_t Data_spreadsheet_gantt_knob::show_row_graphics(Tree_data_item& entry, std::int32_t y) {
    if (entry.is_group())
        return default_row_height;
    qItem* item = item_of_entry(entry);
    if (!item)
        return default_row_height;
    Graphics_container* container = first_container();
    if (!container)
        return default_row_height;
    const Auto_lock_container_refreshing lock(container);
    Tree_graphic_item_memo& memo = memo_of(entry);
    if (!memo.graphics) {
        // An item of the activity-shape type shows as an activity; a type without a name as any item.
        const qType* type = item->get_type();
        const std::string type_name = type ? type->GetName() : std::string();
        const bool activity = type_name.size() == std::strlen(activity_type) &&
                              string_collate_compare(type_name.c_str(), activity_type) == 0;
        auto info = std::make_unique<Tree_activity_graphics_info>();
        info->memo = &memo;
        info->extra = std::make_unique<Shape_adapter>(
            nullptr, item, activity ? Shape_adapter::kind_activity : Shape_adapter::kind_item);
        memo.graphics = std::move(info);
    }
    auto& info = static_cast<Tree_activity_graphics_info&>(*memo.graphics);
    if (!info.extra)
        return default_row_height;
    return static_cast<std::int32_t>(info.extra->add_shapes_to_container(*container, y));
}

std::int32_t Data_spreadsheet_gantt_knob::hide_row_graphics(Tree_data_item& entry) {
    Graphics_container* container = first_container();
    if (!container)
        return 0;
    const Auto_lock_container_refreshing lock(container);
    if (Tree_activity_graphics_info* info = graphics_info(entry); info && info->extra)
        info->extra->remove_shapes_from_container();
    return 0;
}

std::int32_t Data_spreadsheet_gantt_knob::move_row_graphics(Tree_data_item& entry, std::int32_t delta) {
    if (Tree_activity_graphics_info* info = graphics_info(entry); info && info->extra)
        info->extra->move_shapes(0, delta);
    return 0;
}

std::int32_t Data_spreadsheet_gantt_knob::show_row_graphics_below(Tree_data_item& entry,
                                                                  const Tree_data_item& other, std::int32_t) {
    if (Tree_activity_graphics_info* info = graphics_info(other); info && info->extra)
        show_row_graphics(entry, static_cast<std::int32_t>(info->extra->get_shapes_bottom_position()));
    return 0;
}

Spreadsheet_manipulator_knob* Data_spreadsheet_graphic_knob::make(Presentation_contract& contract,
                                                                  iData_set_spreadsheet* sheet) {
    return new (std::nothrow) Data_spreadsheet_graphic_knob(contract.get_owner(), sheet);
}

std::int32_t Data_spreadsheet_graphic_knob::show_row_graphics(Tree_data_item& entry, std::int32_t y) {
    Graphics_container* container = first_container();
    CShapeManager* manager = container ? container->get_shape_manager() : nullptr;
    if (!manager)
        return default_row_height;
    const Auto_lock_container_refreshing lock(container);
    Tree_graphic_item_memo& memo = memo_of(entry);
    auto* info = static_cast<Tree_activity_graphics_info*>(memo.graphics.get());
    if (info && !info->shape)
        memo.graphics.reset(); // its rectangle went with the drawing it was in
    if (!memo.graphics) {
        auto made = std::make_unique<Tree_activity_graphics_info>();
        made->memo = &memo;
        auto rect = std::make_unique<Spredsheet_rect_do>(manager);
        vq_string caption(no_item_caption);
        if (qItem* item = item_of_entry(entry)) {
            try {
                Qarta_vm_commander vm;
                caption = vq_string(kernel::script::to_text(
                    vm.evaluate_ui(caption_script, kernel::binding::item_value(item))));
            } catch (const basic_exeption&) {
                caption = vq_string();
            } catch (const std::exception&) {
                caption = vq_string();
            }
        }
        rect->set_caption(caption);
        // Each component somewhere between 100 and 254; blue is drawn first, then green, then red.
        const int blue = 100 + std::rand() % 155;
        const int green = 100 + std::rand() % 155;
        const int red = 100 + std::rand() % 155;
        rect->set_fill_color(RGB(red, green, blue));
        rect->set_position(500 + std::rand() % 1000, rect->GetHimetricRect().top);
        rect->set_size(rect_width, rect_height);
        rect->SetShapeFlags(8, false);
        made->shape = rect.get();
        made->kept = std::move(rect);
        memo.graphics = std::move(made);
        info = static_cast<Tree_activity_graphics_info*>(memo.graphics.get());
    }
    info->place(*container);
    if (auto* rect = dynamic_cast<Spredsheet_rect_do*>(info->shape))
        rect->set_position(rect->GetHimetricRect().left, y);
    return default_row_height;
}

std::int32_t Data_spreadsheet_graphic_knob::hide_row_graphics(Tree_data_item& entry) {
    Graphics_container* container = first_container();
    if (!container)
        return 0;
    const Auto_lock_container_refreshing lock(container);
    if (Tree_activity_graphics_info* info = graphics_info(entry))
        info->take_out();
    return 0;
}

std::int32_t Data_spreadsheet_graphic_knob::move_row_graphics(Tree_data_item& entry, std::int32_t delta) {
    Tree_activity_graphics_info* info = graphics_info(entry);
    if (!info || !info->placed_in())
        return 0;
    if (auto* rect = dynamic_cast<Spredsheet_rect_do*>(info->shape))
        rect->set_position(rect->GetHimetricRect().left, rect->GetHimetricRect().top + delta);
    return 0;
}

std::int32_t Data_spreadsheet_graphic_knob::show_row_graphics_below(Tree_data_item& entry,
                                                                    const Tree_data_item& other,
                                                                    std::int32_t delta) {
    Tree_activity_graphics_info* info = graphics_info(other);
    if (!info || !info->shape || (!info->kept && !info->placed_in()))
        return 0;
    show_row_graphics(entry, static_cast<std::int32_t>(info->shape->GetHimetricRect().top + delta));
    return 0;
}

// ---- "SpeedProfile"

Data_spreadsheet_vorel_speed_profile_knob::Data_spreadsheet_vorel_speed_profile_knob(
    iData_set_spreadsheet* sheet) {
    if (sheet)
        m_sheet = sheet;
}

std::unique_ptr<Column_preset_definition> Data_spreadsheet_vorel_speed_profile_knob::build_column_preset(
    qItem* presented, const vq_string& parameter_text, const std::array<std::int32_t, 4>&,
    Presentation_contract* contract) {
    if (parameter_text.IsEmpty() || !contract || m_building)
        return nullptr;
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
        (void)vm.evaluate(setup_script, kernel::binding::item_value(presented), 0x21);
        m_error.clear();
    } catch (const basic_exeption& e) {
        m_error = e.text();
    } catch (const std::exception& e) {
        m_error = e.what();
    }
    return copy_header_column_preset(
        contract, [](Presentation_header& header) -> const Column_preset_definition* {
            using CPD = Column_preset_definition;
            return header.get_default_component<CPD>(CPD::type, CPD::presentation_key());
        });
}

Spreadsheet_manipulator_knob* Data_spreadsheet_vorel_speed_profile_knob::make(Presentation_contract&,
                                                                              iData_set_spreadsheet* sheet) {
    return new (std::nothrow) Data_spreadsheet_vorel_speed_profile_knob(sheet);
}
