// The events a kernel type registers: pairs of a 32-bit key (an event code in the high half, the index
// of one of the type's members in the low half) and the name of the type's operation that runs for it,
// kept sorted by key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class qType;

namespace kernel {

struct Type_event {
    std::int32_t key;
    std::string operation;
};

// The event a property registers to be prepared: its operation runs once, without an item, whenever a
// control of a form is made on the property.
constexpr std::int32_t property_init_event = 6;
constexpr std::int32_t event_key(std::int32_t code, int member) noexcept {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(code) << 16) |
                                     (static_cast<std::uint32_t>(member) & 0xFFFFU));
}

// Registers (or replaces) the operation of a key.
void register_type_event(const qType& type, std::int32_t key, std::string operation);
// Forgets every event of the type's code (a type defined anew).
void clear_type_events(std::uint32_t type_code);
// The type's table, sorted by key; empty when it registers none.
const std::vector<Type_event>& type_events(const qType& type);
// Halving search: -1 for an empty table, else the index of the first pair whose key is not less than
// the key sought (the last index when every key is smaller).
int find_type_event_index(const std::vector<Type_event>& table, std::int32_t key) noexcept;
// The operation registered under the key; null when there is none.
const std::string* find_type_event(const qType& type, std::int32_t key);

} // namespace kernel
