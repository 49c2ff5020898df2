// What the model's native operations share: the refusal a script sees as its error, and property
// reads that go through the sensors' recorder, so that a cell showing what an operation computed is
// drawn again when what it read changes.
#pragma once

#include "vqcore/variant.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/sensors.h"

#include <string>

namespace planning::support {

[[noreturn]] inline void refuse(const std::string& why) {
    throw basic_exeption(kernel::script::err_generic, why);
}

inline variant recorded_property(qItem* item, const char* name) {
    variant v;
    if (!item)
        return v;
    kernel::record_read(item, item->get_type()->get_member_no(name));
    item->GetProperty(nullptr, name, v);
    return v;
}

// The item a property refers to; null for none or a deleted one.
inline qItem* item_property(qItem* item, const char* name) {
    const variant v = recorded_property(item, name);
    qItem* found = v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
    return found && !found->is_deleted() ? found : nullptr;
}

} // namespace planning::support
