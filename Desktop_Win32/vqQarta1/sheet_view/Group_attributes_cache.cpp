#include "sheet_view/Group_attributes_cache.h"

#include "sheet_view/Sheet_paint_helpers.h"
#include "sheet_view/Spreadsheet_painter.h"

#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace {

unsigned c_random() {
    return static_cast<unsigned>(std::rand());
}

using kernel::script::Value;

using kernel::script::Ref;
using kernel::script::Script_item;
using kernel::script::Script_type;

// A script's view of one group's attributes while its handler runs; detached afterwards, it answers
// the neutral values and changes nothing.
class iGroup_attributes : public Script_item {
public:
    iGroup_attributes(Ref<Script_type> type, Group_attributes* record)
        : Script_item(std::move(type)), record(record) {}
    Group_attributes* record;
};

Group_attributes* record_of(Script_item& item) {
    auto* a = dynamic_cast<iGroup_attributes*>(&item);
    return a ? a->record : nullptr;
}

std::int32_t whole(const Value& v) {
    return static_cast<std::int32_t>(kernel::script::to_long(v));
}

// A whole-number property: read as its 32 bits, written back truncated to the field's width (colours
// keep their 32 bits, line widths and styles one unsigned byte).
template <class T> void declare_whole(Name_space_builder& b, const char* name, T Group_attributes::*field) {
    b.iproperty(
        name, "long",
        [field](Script_item& item) {
            const Group_attributes* r = record_of(item);
            return Value::from_long(r ? static_cast<std::int32_t>(r->*field) : 0);
        },
        [field](Script_item& item, const Value& v) {
            if (Group_attributes* r = record_of(item))
                r->*field = static_cast<T>(static_cast<std::uint32_t>(whole(v)));
        });
}

void declare_text(Name_space_builder& b, const char* name, std::string Group_attributes::*field) {
    b.iproperty(
        name, "string",
        [field](Script_item& item) {
            const Group_attributes* r = record_of(item);
            return Value::from_text(r ? r->*field : std::string());
        },
        [field](Script_item& item, const Value& v) {
            if (Group_attributes* r = record_of(item))
                r->*field = kernel::script::to_text(v);
        });
}

void declare_margin(Name_space_builder& b, const char* name, int side) {
    b.iproperty(
        name, "long",
        [side](Script_item& item) {
            const Group_attributes* r = record_of(item);
            return Value::from_long(r ? r->picture_margins[side] : 0);
        },
        [side](Script_item& item, const Value& v) {
            if (Group_attributes* r = record_of(item))
                r->picture_margins[side] = whole(v);
        });
}

// The event of a groups-attributes handler.
constexpr int ask_for_group_attributes = 0;

} // namespace

std::atomic<std::uint32_t> group_attributes_generation{1};

bool Group_attributes::has_border_line() const noexcept {
    return !sheet_paint::is_transparent(border_colour) && border_style != PS_NULL;
}

Group_attributes_source::~Group_attributes_source() = default;
Group_attributes_user::~Group_attributes_user() = default;

void Group_attributes_cache::raise_generation() noexcept {
    ++group_attributes_generation;
}

std::uint32_t Group_attributes_cache::generation() noexcept {
    return group_attributes_generation.load();
}

const Group_attributes& Group_attributes_cache::get(const Sheet_group_row& row) {
    Group_attributes& a = m_groups[row.identity];
    if (a.is_current())
        return a;
    // Current before any handler runs: a handler that paints asks for the same record unchanged.
    a.mark_current();
    if (const std::size_t depth = depth_of(row); m_handler && depth > 0) {
        const int index = row.groups_above ? row.groups_above() + 1 : 1;
        if (m_handler(row.keys[depth - 1], static_cast<int>(depth), row.span, index, a))
            return a;
    }
    // No handler, or it declined: a light colour of its own; the other fields stay as they were.
    a.back_colour = random_group_colour(m_random ? m_random : c_random);
    a.label.clear();
    a.picture_id = 0;
    return a;
}

Group_attributes_cache::Handler Group_attributes_cache::script_handler(kernel::script::Value handler_object) {
    return [handler_object](const std::string& name, int key_count, int span, int index,
                            Group_attributes& attributes) {
        auto* item = dynamic_cast<kernel::script::Script_item*>(handler_object.object());
        if (!item)
            return false;
        Qarta_vm_commander vm;
        kernel::script::Script_namespace& ns = vm.machine().ns();
        Script_type* type = ns.find_type("GroupAttributes");
        if (!type) {
            // A namespace the program's start-up did not fill: the type is ours to declare.
            register_script_types(ns);
            type = ns.find_type("GroupAttributes");
        }
        if (!type)
            return false;
        auto object = kernel::script::make_ref<iGroup_attributes>(Ref<Script_type>(type), &attributes);
        const Value args[] = {Value::from_text(name), Value::from_long(key_count), Value::from_long(span),
                              Value::from_long(index), Value::from_object(object.get())};
        Value result;
        bool ran = false;
        try {
            ran = Qarta_vm_ui::ucall_vm_iitem_operation(vm.machine(), *item, ask_for_group_attributes,
                                                        kernel::script::Args(args, 5), &result);
        } catch (const std::exception&) {
            // A failing handler leaves the group to the random colour.
            ran = false;
        }
        // The group's attributes belong to the sheet: a script that keeps the object keeps nothing.
        object->record = nullptr;
        return ran && kernel::script::to_long(result) != 0;
    };
}

bool Group_attributes_cache::has_first_operation(const kernel::script::Value& handler_object) {
    auto* item = dynamic_cast<kernel::script::Script_item*>(handler_object.object());
    if (!item)
        return false;
    // A type of events is asked by its event; another type by its first operation, which must do
    // something.
    for (const auto& m : item->type().members()) {
        if (m->kind == Script_type::Member::event)
            return true;
        if (m->kind == Script_type::Member::operation)
            return m->script != nullptr || static_cast<bool>(m->op);
    }
    return false;
}

Group_attributes_cache::Handler Group_attributes_cache::handler_of(h_target* presentation_handler) {
    if (const auto* script = dynamic_cast<const Group_attributes_script*>(presentation_handler))
        if (has_first_operation(script->object()))
            return script_handler(script->object());
    return {};
}

itGroup_attributes it_group_attributes;
itGantt_groups_attributes it_gantt_groups_attributes;

void itGroup_attributes::register_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    b.define_internal_type(name(), this);
}

// Only the sheets hand these out, over a group's attributes: `new GroupAttributes` gives null.
Ref<Script_item> itGroup_attributes::new_item(Ref<Script_type>) {
    return {};
}

void itGroup_attributes::register_type_members(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    if (!b.set_current_symbol("GroupAttributes", 0x3D) ||
        ns.find_type("GroupAttributes")->find(kernel::script::member_name("BackColor").id))
        return;
    declare_whole(b, "BackColor", &Group_attributes::back_colour);
    declare_whole(b, "PictureId", &Group_attributes::picture_id);
    declare_text(b, "Label", &Group_attributes::label);
    declare_whole(b, "Options", &Group_attributes::options);
    declare_margin(b, "PictureMarginLeft", 0);
    declare_margin(b, "PictureMarginTop", 1);
    declare_margin(b, "PictureMarginRight", 2);
    declare_margin(b, "PictureMarginBottom", 3);
    declare_whole(b, "HeadlineTopMargin", &Group_attributes::headline_top_margin);
    declare_whole(b, "HeadlineHeight", &Group_attributes::headline_height);
    declare_whole(b, "HeadlineBottomMargin", &Group_attributes::headline_bottom_margin);
    declare_whole(b, "SeparatorLineWidth", &Group_attributes::separator_width);
    declare_whole(b, "SeparatorLineStyle", &Group_attributes::separator_style);
    declare_whole(b, "SeparatorLineColor", &Group_attributes::separator_colour);
    declare_whole(b, "BorderLineWidth", &Group_attributes::border_width);
    declare_whole(b, "BorderLineStyle", &Group_attributes::border_style);
    declare_whole(b, "BorderLineColor", &Group_attributes::border_colour);
    declare_text(b, "FontName", &Group_attributes::font_name);
    declare_whole(b, "FontSize", &Group_attributes::font_size);
    declare_whole(b, "FontColor", &Group_attributes::font_colour);
    declare_whole(b, "PictureFixedHeight", &Group_attributes::picture_fixed_height);
}

void itGantt_groups_attributes::register_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    b.define_internal_type(name(), this);
}

void itGantt_groups_attributes::register_type_members(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    if (!b.set_current_symbol("GanttGroupsAttributes", 0x3D) ||
        ns.find_type("GanttGroupsAttributes")->find(kernel::script::member_name("AskForGroupAttributes").id))
        return;
    b.ocl_callback(ask_for_group_attributes, "AskForGroupAttributes", 5, "long");
    b.arg("GroupName", "string", false);
    b.arg("GroupCriterionNo", "integer", true);
    b.arg("Level", "integer", true);
    b.arg("GroupOrdinal", "integer", true);
    b.arg("Attributes", "GroupAttributes", true);
}

void Group_attributes_cache::register_script_types(kernel::script::Script_namespace& ns) {
    it_group_attributes.register_type(ns);
    it_gantt_groups_attributes.register_type(ns);
    it_group_attributes.register_type_members(ns);
    it_gantt_groups_attributes.register_type_members(ns);
}
