#include "script_types/Icon_operations.h"

#include "figura/icon_manager.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <string>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

long long_argument(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_long(args[at]) : 0;
}

int index_argument(const Args& args, std::size_t at) {
    return static_cast<int>(long_argument(args, at));
}

} // namespace

void install_icon_operations(kernel::script::Name_table& system) {
    system.set_function(
        "GetIconNumbers",
        [](Script_machine&, Args a) { return Value::from_long(icon_manager.GetImageCount(long_argument(a, 0))); },
        1, 1);
    system.set_function(
        "RemoveNotFitIconImages",
        [](Script_machine&, Args a) {
            return Value::from_long(
                icon_manager.RemoveImagesNotFitting(long_argument(a, 0), index_argument(a, 1)));
        },
        2, 2);
    // "width x height" of the image at the index; empty for an image the icon does not have.
    system.set_function(
        "GetIconDescription",
        [](Script_machine&, Args a) {
            SIZE size{};
            if (!icon_manager.GetImageSize(long_argument(a, 0), index_argument(a, 1), size))
                return Value::from_text("");
            return Value::from_text(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        },
        2, 2);
    system.set_function(
        "RemoveIconImage",
        [](Script_machine&, Args a) {
            return Value::from_bool(icon_manager.RemoveImage(long_argument(a, 0), index_argument(a, 1)));
        },
        2, 2);
}

} // namespace script_types
