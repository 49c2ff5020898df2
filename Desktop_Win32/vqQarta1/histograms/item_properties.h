// Typed reads of the planning model's properties for the histograms.
#pragma once

#include "vqcore/variant.h"
#include "vqkernel/qItem.h"

// Reading the planning model's properties: a missing item, property or value of another type reads
// as nothing.
namespace histograms::model {

inline variant property(qItem* item, const char* name) {
    variant v;
    if (item)
        item->GetProperty(nullptr, name, v);
    return v;
}

inline qItem* item_property(qItem* item, const char* name) {
    const variant v = property(item, name);
    qItem* found = v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
    return found && !found->is_deleted() ? found : nullptr;
}

inline vq_date date_property(qItem* item, const char* name) {
    const variant v = property(item, name);
    return v.GetType() == variant::vt_date ? v.GetDate() : vq_date();
}

inline double number_property(qItem* item, const char* name) {
    const variant v = property(item, name);
    return v.IsEmpty() || v.GetType() == variant::vt_string ? 0.0 : v.ToDouble();
}

// The project an item of one of its collections belongs to.
inline qItem* project_of(qItem* item) {
    qCollection* owner = item ? item->get_owner_collection() : nullptr;
    return owner ? owner->get_owner() : nullptr;
}

} // namespace histograms::model
