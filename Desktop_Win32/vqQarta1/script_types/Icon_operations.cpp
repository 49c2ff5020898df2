#include "script_types/Icon_operations.h"

#include "figura/icon_manager.h"

#include "vqcore/vq_memory.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <string>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

long icon_long(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_long(args[at]) : 0;
}

int icon_index(const Args& args, std::size_t at) {
    return static_cast<int>(icon_long(args, at));
}

std::string icon_text(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_text(args[at]) : std::string();
}

} // namespace

void install_icon_operations(kernel::script::Name_table& system) {
    // LoadIconData(file): the icon file's bytes as a memory value; an empty one for anything that is
    // no icon file.
    system.set_function(
        "LoadIconData",
        [](Script_machine&, Args a) {
            const std::vector<unsigned char> bytes = CIconManager::CreateIconDataFromFile(icon_text(a, 0));
            return Value::from_object(kernel::binding::memory_object(vq_memory(bytes.data(), bytes.size())));
        },
        1, 1);
    // CompileIcon(item): the icon manager reads the icon item's picture again as its icon's image.
    system.set_function(
        "CompileIcon",
        [](Script_machine&, Args a) {
            qItem* item = nullptr;
            if (!a.empty())
                if (kernel::script::Script_object* object = a[0].object())
                    item = kernel::binding::object_item(object);
            icon_manager.compile_icon(item);
            return Value{};
        },
        1, 1);
    // SaveIcon(file, icon, first, side, last): the icon's image of side x side written as an icon file.
    system.set_function(
        "SaveIcon",
        [](Script_machine&, Args a) {
            const LONG side = static_cast<LONG>(icon_long(a, 3));
            return Value::from_bool(icon_manager.SaveIcon(icon_text(a, 0), icon_long(a, 1),
                                                          icon_long(a, 2), SIZE{side, side},
                                                          icon_long(a, 4)));
        },
        5, 5);
    system.set_function(
        "GetIconNumbers",
        [](Script_machine&, Args a) {
            return Value::from_long(icon_manager.GetIconNumbers(icon_long(a, 0)));
        },
        1, 1);
    system.set_function(
        "RemoveNotFitIconImages",
        [](Script_machine&, Args a) {
            return Value::from_long(icon_manager.RemoveNotFitIconImages(icon_long(a, 0), icon_index(a, 1)));
        },
        2, 2);
    system.set_function(
        "GetIconDescription",
        [](Script_machine&, Args a) {
            return Value::from_text(icon_manager.GetIconDescription(icon_long(a, 0), icon_index(a, 1)));
        },
        2, 2);
    system.set_function(
        "GetIconImageRemoveFlag",
        [](Script_machine&, Args a) {
            return Value::from_long(static_cast<std::int32_t>(
                icon_manager.GetIconImageRemoveFlag(icon_long(a, 0), icon_index(a, 1))));
        },
        2, 2);
    system.set_function(
        "RemoveIconImage",
        [](Script_machine&, Args a) {
            return Value::from_bool(icon_manager.RemoveIconImage(icon_long(a, 0), icon_index(a, 1)));
        },
        2, 2);
}

} // namespace script_types
