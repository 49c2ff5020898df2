#include "script_types/Ui_thread_requests.h"

#include "assistance/Ui_script_request.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

namespace script_types {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

namespace {

Value argument(Args a, std::size_t i) {
    return i < a.size() ? a[i] : Value();
}

std::int32_t whole(Args a, std::size_t i) {
    return i < a.size() ? static_cast<std::int32_t>(kernel::script::to_long(a[i])) : 0;
}

} // namespace

void install_ui_thread_requests(kernel::script::Name_table& system) {
    system.set_function(
        "PostScriptToUIThread",
        [](Script_machine&, Args a) {
            const Value item = argument(a, 1);
            // The text runs on an item or on nothing; a number is no item.
            if (!item.is_nullish() && !item.object())
                throw_basic_exeption(kernel::script::err_type, "PostScriptToUIThread needs an item or null");
            return Value::from_long(User_assistance::post_script_to_ui_thread(
                kernel::script::to_text(a[0]), item, whole(a, 2), whole(a, 3),
                a.size() > 4 && kernel::script::to_bool(a[4])));
        },
        1, 5);
}

} // namespace script_types
