#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"

#include <exception>
#include <string>

std::int32_t qItem::get_display_icon(int) const {
    if (is_deleted())
        return 0;
    auto self = kernel::binding::item_object(const_cast<qItem*>(this));
    if (!self || !self->has_member(kernel::script::member_name(display_icon_operation)))
        return 0;
    try {
        Qarta_vm_commander vm;
        const variant icon = kernel::binding::to_variant(vm.evaluate_ui(
            std::string("self.") + display_icon_operation + "()", kernel::script::Value::from_object(self)));
        if (icon.IsFlagOn(variant::flag_invalid))
            return 0;
        switch (icon.GetType()) {
        case variant::vt_long:
        case variant::vt_number:
            return static_cast<std::int32_t>(icon.ToLong());
        default:
            return 0;
        }
    } catch (const std::exception&) {
        // An icon pattern that fails shows no icon.
        return 0;
    }
}
