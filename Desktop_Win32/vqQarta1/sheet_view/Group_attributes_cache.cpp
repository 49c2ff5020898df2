#include "sheet_view/Group_attributes_cache.h"

#include "sheet_view/Spreadsheet_painter.h"

#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace {

std::atomic<std::uint64_t> g_generation{1};

unsigned c_random() {
    return static_cast<unsigned>(std::rand());
}

using kernel::script::Name_table;
using kernel::script::Value;

struct Long_field {
    const char* name;
    std::int32_t Sheet_group_attributes::*field;
};
struct Colour_field {
    const char* name;
    COLORREF Sheet_group_attributes::*field;
};
struct Byte_field {
    const char* name;
    std::uint8_t Sheet_group_attributes::*field;
};

constexpr Long_field long_fields[] = {
    {"PictureId", &Sheet_group_attributes::picture_id},
    {"HeadlineTopMargin", &Sheet_group_attributes::headline_top_margin},
    {"HeadlineHeight", &Sheet_group_attributes::headline_height},
    {"HeadlineBottomMargin", &Sheet_group_attributes::headline_bottom_margin},
    {"FontSize", &Sheet_group_attributes::font_size},
    {"PictureFixedHeight", &Sheet_group_attributes::picture_fixed_height},
};
constexpr Colour_field colour_fields[] = {
    {"BackColor", &Sheet_group_attributes::back_colour},
    {"SeparatorLineColor", &Sheet_group_attributes::separator_colour},
    {"BorderLineColor", &Sheet_group_attributes::border_colour},
    {"FontColor", &Sheet_group_attributes::font_colour},
};
constexpr Byte_field byte_fields[] = {
    {"SeparatorLineWidth", &Sheet_group_attributes::separator_width},
    {"SeparatorLineStyle", &Sheet_group_attributes::separator_style},
    {"BorderLineWidth", &Sheet_group_attributes::border_width},
    {"BorderLineStyle", &Sheet_group_attributes::border_style},
};
constexpr const char* margin_names[4] = {"PictureMarginLeft", "PictureMarginTop", "PictureMarginRight",
                                         "PictureMarginBottom"};

void put(Name_table& t, const Sheet_group_attributes& a) {
    for (const Long_field& f : long_fields)
        t.set_value(f.name, Value::from_long(a.*f.field));
    for (const Colour_field& f : colour_fields)
        t.set_value(f.name, Value::from_long(static_cast<std::int32_t>(a.*f.field)));
    for (const Byte_field& f : byte_fields)
        t.set_value(f.name, Value::from_long(a.*f.field));
    for (int i = 0; i < 4; ++i)
        t.set_value(margin_names[i], Value::from_long(a.picture_margins[i]));
    t.set_value("Label", Value::from_text(a.label));
    t.set_value("Options", Value::from_long(static_cast<std::int32_t>(a.options)));
    t.set_value("FontName", Value::from_text(a.font_name));
}

void take(kernel::script::Script_machine& m, Name_table& t, Sheet_group_attributes& a) {
    using kernel::script::member_name;
    Value v;
    auto get = [&](const char* name) { return t.get_member(m, member_name(name), v); };
    for (const Long_field& f : long_fields)
        if (get(f.name))
            a.*f.field = kernel::script::to_long(v);
    for (const Colour_field& f : colour_fields)
        if (get(f.name))
            a.*f.field = static_cast<COLORREF>(kernel::script::to_long(v));
    for (const Byte_field& f : byte_fields)
        if (get(f.name))
            a.*f.field = static_cast<std::uint8_t>(kernel::script::to_long(v));
    for (int i = 0; i < 4; ++i)
        if (get(margin_names[i]))
            a.picture_margins[i] = kernel::script::to_long(v);
    if (get("Label"))
        a.label = kernel::script::to_text(v);
    if (get("Options"))
        a.options = static_cast<std::uint32_t>(kernel::script::to_long(v));
    if (get("FontName"))
        a.font_name = kernel::script::to_text(v);
}

} // namespace

void Group_attributes_cache::raise_generation() noexcept {
    ++g_generation;
}

std::uint64_t Group_attributes_cache::generation() noexcept {
    return g_generation.load();
}

const Sheet_group_attributes& Group_attributes_cache::get(const Sheet_group_row& row) {
    Entry& e = m_groups[row.identity];
    const std::uint64_t now = generation();
    if (e.stamp == now)
        return e.attributes;
    e.stamp = now;
    if (m_handler && !row.keys.empty()) {
        const int index = row.groups_above ? row.groups_above() + 1 : 1;
        if (m_handler(row.keys.back(), static_cast<int>(row.keys.size()), row.span, index, e.attributes))
            return e.attributes;
    }
    // No handler, or it declined: a light colour of its own; the other fields stay as they were.
    e.attributes.back_colour = random_group_colour(m_random ? m_random : c_random);
    e.attributes.label.clear();
    e.attributes.picture_id = 0;
    return e.attributes;
}

Group_attributes_cache::Handler Group_attributes_cache::script_handler(kernel::script::Value handler_object) {
    return [handler_object](const std::string& name, int key_count, int span, int index,
                            Sheet_group_attributes& attributes) {
        auto* item = dynamic_cast<kernel::script::Script_item*>(handler_object.object());
        if (!item)
            return false;
        Qarta_vm_commander vm;
        auto object = kernel::script::make_ref<Name_table>("GroupAttributes");
        put(*object, attributes);
        const Value args[] = {Value::from_text(name), Value::from_long(key_count), Value::from_long(span),
                              Value::from_long(index), Value::from_object(object.get())};
        Value result;
        try {
            if (!Qarta_vm_ui::ucall_vm_iitem_operation(vm.machine(), *item, 0, kernel::script::Args(args, 5),
                                                       &result))
                return false;
        } catch (const std::exception&) {
            // A failing handler leaves the group to the random colour.
            return false;
        }
        if (kernel::script::to_long(result) == 0)
            return false;
        take(vm.machine(), *object, attributes);
        return true;
    };
}

Group_attributes_cache::Handler Group_attributes_cache::handler_of(h_target* presentation_handler) {
    if (const auto* script = dynamic_cast<const Group_attributes_script*>(presentation_handler))
        return script_handler(script->object());
    return {};
}
