#include "presentation/Named_entry_list.h"

#include "vqkernel/qType.h"

#include "vqcore/string_collate.h"

int compare_entries_by_name(const Named_entry* a, const Named_entry* b) {
    static const vq_string empty;
    const vq_string& x = a && a->name ? *a->name : empty;
    const vq_string& y = b && b->name ? *b->name : empty;
    return string_collate_compare(x.c_str(), y.c_str());
}

int Named_entry_list::lower_bound(const Named_entry* key) const {
    return sorted_lower_bound(get_count(),
                              [&](int i) { return compare_entries_by_name(m_entries[i], key) < 0; });
}

int type_array_lower_bound(const std::vector<qType*>& types, std::uint32_t key) {
    return sorted_lower_bound(static_cast<int>(types.size()), [&](int i) {
        return types[static_cast<std::size_t>(i)]->get_type_code() < key;
    });
}

qType* find_sorted_type(const std::vector<qType*>& types, std::uint32_t code) {
    const int at = type_array_lower_bound(types, code);
    if (at < 0)
        return nullptr;
    qType* type = types[static_cast<std::size_t>(at)];
    return type->get_type_code() == code ? type : nullptr;
}

int Named_entry_list::insert_sorted(Named_entry* record) {
    const int n = get_count();
    int at = 0;
    if (n == 1) {
        at = compare_entries_by_name(m_entries[0], record) > 0 ? 0 : 1;
    } else if (n > 1) {
        // The bound is the last entry when all sort before: the record goes one further.
        at = lower_bound(record);
        if (compare_entries_by_name(m_entries[at], record) < 0)
            ++at;
    }
    m_entries.insert_at(record, at);
    return at;
}

int Named_entry_list::find(const Named_entry* record) const {
    const int n = get_count();
    if (n == 0)
        return -1;
    if (n == 1)
        return compare_entries_by_name(m_entries[0], record) == 0 ? 0 : -1;
    int low = 0, high = n - 1;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        const int order = compare_entries_by_name(m_entries[middle], record);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle;
        else
            high = middle;
    }
    if (compare_entries_by_name(m_entries[low], record) == 0)
        return low;
    if (compare_entries_by_name(m_entries[high], record) == 0)
        return high;
    return -1;
}
