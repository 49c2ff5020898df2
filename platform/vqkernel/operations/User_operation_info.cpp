#include "vqkernel/operations/User_operation_info.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"

std::uint32_t operation_context_flags = 0;

namespace {
std::uint64_t g_context_item = 0;

// A condition script on an item: its whole-number value, or `on_error` when it fails.
long evaluate_on_item(const std::string& text, qItem* item, qItem* context_item, long on_error) {
    using kernel::script::Value;
    try {
        Qarta_vm_commander commander;
        const Value self = item ? Value::from_object(kernel::binding::item_object(item)) : Value::null();
        const Value context =
            context_item ? Value::from_object(kernel::binding::item_object(context_item)) : Value::null();
        commander.set_value("Target", self);
        // ContextItem is not one of the machine's own globals: put it back by hand.
        Value* slot = commander.get_variable_ptr("ContextItem");
        const Value previous = slot ? *slot : Value();
        if (slot)
            *slot = context;
        long result = on_error;
        try {
            const Value v = commander.evaluate_ui(text, self, 0);
            result = v.is_invalid() ? on_error : kernel::script::to_long(v);
        } catch (...) {
            result = on_error;
        }
        if (slot)
            *slot = previous;
        return result;
    } catch (...) {
        return on_error;
    }
}
} // namespace

int User_operation_info::get_operation_state_in_current_context(qItem* item, qItem* context_item, long, long,
                                                                bool, std::uint32_t context_flags) const {
    const std::uint32_t wanted = context_flags & 0x7FF0000u;
    if (wanted && !(VisibilityMask & wanted))
        return state_hidden;
    if (!PreCondition.empty() && evaluate_on_item(PreCondition, item, context_item, 0) == 0)
        return state_disabled;
    if (!StateExpression.empty())
        return static_cast<int>(evaluate_on_item(StateExpression, item, context_item, state_disabled));
    return state_admitted;
}

bool User_operation_info::is_available(qItem* item, qItem* context_item) const {
    return get_operation_state_in_current_context(item, context_item, 0, subject_item, false,
                                                  operation_context_flags) == state_admitted;
}

Operation_context_flags_guard::Operation_context_flags_guard(int n) noexcept
    : m_saved(operation_context_flags) {
    // In unsigned arithmetic: a menu number near the end of the range must not overflow.
    const unsigned bit = (static_cast<unsigned>(n) + 15u) % 32u;
    if (bit >= 16 && bit <= 26)
        operation_context_flags |= (1u << bit) & 0x7FF0000u;
}

Operation_context_flags_guard::~Operation_context_flags_guard() {
    operation_context_flags = m_saved;
}

void set_operation_context(qItem* context_item) {
    g_context_item = context_item ? context_item->GetId() : 0;
}

qItem* get_operation_context() {
    if (!g_context_item)
        return nullptr;
    qItem* item = qEngine_resources::instance().get_qitem(static_cast<std::uint32_t>(g_context_item >> 32),
                                                          static_cast<std::uint32_t>(g_context_item));
    return item && !item->is_deleted() ? item : nullptr;
}
