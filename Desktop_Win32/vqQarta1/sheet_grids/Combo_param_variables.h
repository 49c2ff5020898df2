// The script variables in which a combo's presentation code leaves its parameters, resolved once per
// thread: the same slots are read at every opening without looking their names up again.
#pragma once

#include <array>
#include <cstddef>

namespace kernel::script {
class Value;
}

enum Combo_param : std::size_t {
    pp_type,
    pp_collection,
    pp_select_action,
    pp_new_data_action,
    pp_combo_columns_source,
    pp_combo_focus_item,
    pp_combo_main_column,
    pp_combo_context,
    pp_allow_none,
    pp_combo_height,
    pp_combo_width,
    pp_type_accepted,
    pp_icon_expression,
    pp_action_on_new_element,
    pp_action_on_f4,
    pp_combo_filter,
    pp_combo_options_item_source,
    pp_combo_order_expr,
    pp_count
};

struct Combo_param_slot {
    const char* name;
    bool is_long; // a number; the others hold texts
    kernel::script::Value* slot;
};
using Combo_param_table = std::array<Combo_param_slot, pp_count>;

// The calling thread's table, bound to the thread's script machine on first use.
const Combo_param_table& bind_combo_param_variables();

// Deletes an object through its virtual destructor; nothing for null.
template <class T> void safe_delete(T* object) noexcept {
    if (object != nullptr)
        delete object;
}
