#include "controls/Custom_color_tools.h"

#include "controls/Color_ctrl.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <cstdint>
#include <exception>

namespace custom_color_tools {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

// A colour from a script: an RGB value or the transparent mark; anything else fails.
COLORREF colour_argument(const Value& v, const char* operation) {
    const auto n = static_cast<std::uint32_t>(kernel::script::to_long(v));
    if (n > 0xFFFFFFu && n != Color_ctrl::transparent_color)
        throw basic_exeption(kernel::script::err_type, std::string("CustomColorDefinitionSet.") + operation +
                                                           ": " + std::to_string(n) + " is no colour");
    return static_cast<COLORREF>(n);
}

std::size_t index_argument(const Custom_color_set& set, const Value& v, const char* operation) {
    const std::int32_t i = kernel::script::to_long(v);
    if (i < 0 || static_cast<std::size_t>(i) >= set.entries().size())
        throw basic_exeption(kernel::script::err_range, std::string("CustomColorDefinitionSet.") + operation +
                                                            ": no colour " + std::to_string(i));
    return static_cast<std::size_t>(i);
}

bool call_tools(int operation, Value argument) {
    Qarta_vm_commander vm;
    Script_machine& machine = vm.machine();
    const Value* tools = machine.global_slot("vorelTools", false);
    auto* item = tools ? dynamic_cast<kernel::script::Script_item*>(tools->object()) : nullptr;
    if (item == nullptr)
        return false;
    try {
        Value result;
        return Qarta_vm_ui::ucall_vm_iitem_operation(machine, *item, operation, Args(&argument, 1), &result);
    } catch (const std::exception&) {
        // The tools' own error leaves the popup as it was; what they did before it stays.
        return false;
    }
}

} // namespace

Value make_set_object(Custom_color_set& set) {
    auto object = kernel::script::make_ref<kernel::script::Name_table>("CustomColorDefinitionSet");
    Custom_color_set* s = &set; // program-wide: it outlives every script object
    object->set_function(
        "Add",
        [s](Script_machine&, Args a) {
            s->add(colour_argument(a[0], "Add"),
                   a.size() > 1 ? kernel::script::to_text(a[1]) : std::string());
            return Value::from_long(static_cast<std::int32_t>(s->entries().size()));
        },
        1, 2);
    object->set_function(
        "Clear",
        [s](Script_machine&, Args) {
            s->clear();
            return Value();
        },
        0, 0);
    object->set_function(
        "GetCount",
        [s](Script_machine&, Args) {
            return Value::from_long(static_cast<std::int32_t>(s->entries().size()));
        },
        0, 0);
    object->set_function(
        "GetColor",
        [s](Script_machine&, Args a) {
            return Value::from_long(
                static_cast<std::int32_t>(s->entries()[index_argument(*s, a[0], "GetColor")].color));
        },
        1, 1);
    object->set_function(
        "GetName",
        [s](Script_machine&, Args a) {
            return Value::from_text(s->entries()[index_argument(*s, a[0], "GetName")].name);
        },
        1, 1);
    object->set_function(
        "SetUserMode",
        [s](Script_machine&, Args a) {
            s->set_user_mode(kernel::script::to_long(a[0]) != 0);
            return Value();
        },
        1, 1);
    object->set_function(
        "GetUserMode", [s](Script_machine&, Args) { return Value::from_long(s->get_user_mode() ? 1 : 0); }, 0,
        0);
    return Value::from_object(object);
}

bool load(Custom_color_set& set) {
    if (!set.entries().empty())
        return false;
    return call_tools(fill_operation, make_set_object(set));
}

bool hand_colour(COLORREF colour) {
    return call_tools(swatch_operation, Value::from_long(static_cast<std::int32_t>(colour)));
}

} // namespace custom_color_tools
