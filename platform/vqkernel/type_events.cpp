#include "vqkernel/type_events.h"

#include "vqkernel/qType.h"

#include <map>

namespace kernel {

namespace {

// By type code: a type defined anew under its code finds its own table (UI thread only).
std::map<std::uint32_t, std::vector<Type_event>>& tables() {
    static std::map<std::uint32_t, std::vector<Type_event>> all;
    return all;
}

const std::vector<Type_event> no_events;

} // namespace

void register_type_event(const qType& type, std::int32_t key, std::string operation) {
    std::vector<Type_event>& table = tables()[type.get_type_code()];
    const int at = find_type_event_index(table, key);
    if (at >= 0 && table[static_cast<std::size_t>(at)].key == key) {
        table[static_cast<std::size_t>(at)].operation = std::move(operation);
        return;
    }
    const auto where =
        at >= 0 && table[static_cast<std::size_t>(at)].key > key ? table.begin() + at : table.end();
    table.insert(where, Type_event{key, std::move(operation)});
}

void clear_type_events(std::uint32_t type_code) {
    tables().erase(type_code);
}

const std::vector<Type_event>& type_events(const qType& type) {
    const auto it = tables().find(type.get_type_code());
    return it != tables().end() ? it->second : no_events;
}

int find_type_event_index(const std::vector<Type_event>& table, std::int32_t key) noexcept {
    if (table.empty())
        return -1;
    int low = 0, high = static_cast<int>(table.size()) - 1;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (table[static_cast<std::size_t>(mid)].key < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

const std::string* find_type_event(const qType& type, std::int32_t key) {
    const std::vector<Type_event>& table = type_events(type);
    const int at = find_type_event_index(table, key);
    return at >= 0 && table[static_cast<std::size_t>(at)].key == key
               ? &table[static_cast<std::size_t>(at)].operation
               : nullptr;
}

} // namespace kernel
