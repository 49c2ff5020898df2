// The records a super port is described by: each names an object of the project (an entity type, the
// type folders, a type folder, an item) and, when it asks for one, the property of that object whose
// value the port takes. The project document resolves them for the port.
#pragma once

#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <cstdint>

struct CSuperInfo {
    // Kinds of records. Every other kind in the range names an item: the item of `type_name` whose
    // "Name" is `name`.
    static constexpr std::uint32_t kind_first = 0xF0001;
    static constexpr std::uint32_t kind_entity_type = 0xF0001; // the entity type named `name`
    static constexpr std::uint32_t kind_unresolvable = 0xF0002;
    static constexpr std::uint32_t kind_type_folder_server = 0xF000B; // the document's type folders
    static constexpr std::uint32_t kind_type_folder = 0xF000C;        // the type folder named `name`
    static constexpr std::uint32_t kind_last = 0xF000C;
    // Value types that are no property to read: the object itself is the record's value.
    static constexpr std::uint32_t value_type_object_a = 3;
    static constexpr std::uint32_t value_type_object_b = 5;
    static constexpr std::uint32_t value_type_object_c = 19;

    std::uint32_t kind = 0;
    vq_string type_name;
    vq_string name;
    long property_index = -1;
    std::uint32_t value_type = 0;

    // Filled by the resolution. The object the record names; for an entity type also the record's
    // position target, the port over the type's items.
    h_ptr object;
    h_ptr position_target;
    // The property's value, when the record asks for one.
    variant value;
    bool has_value = false;

    bool asks_for_property() const noexcept {
        return property_index != -1 && value_type != value_type_object_a &&
               value_type != value_type_object_b && value_type != value_type_object_c;
    }
    // Forgets what an earlier resolution found.
    void reset() {
        object.release();
        position_target.release();
        value = variant();
        has_value = false;
    }
};
