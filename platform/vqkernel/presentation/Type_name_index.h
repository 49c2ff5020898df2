// Type names to type codes, ordered by the collation, for the presentation code that names source and
// row types by text.
#pragma once

#include "vqcore/vq_string.h"

#include <cstdint>
#include <map>

class Type_name_index {
public:
    // Replaces the code of a name already present.
    void insert(const vq_string& name, std::uint32_t code) { m_names[name] = code; }
    bool remove(const vq_string& name) { return m_names.erase(name) != 0; }
    // True with the code in out when the name is there; out is untouched otherwise. Names of equal
    // length that collate equal are one name.
    bool contains(vq_string name, std::uint32_t& out) const;
    std::size_t size() const noexcept { return m_names.size(); }

    // The names and codes of the kernel's types as they stand now.
    static Type_name_index of_kernel_types();

private:
    struct Collate_less {
        bool operator()(const vq_string& a, const vq_string& b) const;
    };
    std::map<vq_string, std::uint32_t, Collate_less> m_names;
};
