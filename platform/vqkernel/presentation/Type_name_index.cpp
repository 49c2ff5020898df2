#include "vqkernel/presentation/Type_name_index.h"

#include "vqcore/string_collate.h"

#include <mutex>

bool Type_name_index::Collate_less::operator()(const vq_string& a, const vq_string& b) const {
    if (vq_string_eq_vq_string(a, b))
        return false;
    const int c = string_collate_compare(a.c_str(), b.c_str());
    if (c)
        return c < 0;
    return a.GetLength() < b.GetLength();
}

void Type_name_index::insert(const vq_string& name, std::uint32_t code) {
    std::unique_lock lock(m_mutex);
    m_names[name] = code;
}

bool Type_name_index::remove(const vq_string& name) {
    std::unique_lock lock(m_mutex);
    return m_names.erase(name) != 0;
}

bool Type_name_index::contains(vq_string name, std::uint32_t& out) const {
    std::shared_lock lock(m_mutex);
    auto it = m_names.find(name);
    if (it == m_names.end())
        return false;
    out = it->second;
    return true;
}

std::size_t Type_name_index::size() const {
    std::shared_lock lock(m_mutex);
    return m_names.size();
}
