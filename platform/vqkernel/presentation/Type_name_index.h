// Type names to type codes in a search tree ordered by the collation. The kernel's engine resources keep
// one over every type they hold, current through type creation, renaming and unloading; the
// presentation code and the scripts' toolbars name source and row types by text through it.
#pragma once

#include "vqcore/vq_string.h"

#include <cstdint>
#include <map>
#include <shared_mutex>

class Type_name_index {
public:
    Type_name_index() = default;
    Type_name_index(const Type_name_index&) = delete;
    Type_name_index& operator=(const Type_name_index&) = delete;

    // Replaces the code of a name already present.
    void insert(const vq_string& name, std::uint32_t code);
    bool remove(const vq_string& name);
    // True with the code in out when the name is there; out is untouched otherwise. Names of equal
    // length that collate equal are one name. The name is taken by value, as a caller may hand over a
    // text that changes meanwhile.
    bool contains(vq_string name, std::uint32_t& out) const;
    std::size_t size() const;

    // The index of the kernel's engine resources (kept by qEngine_resources).
    static const Type_name_index& of_kernel();

private:
    struct Collate_less {
        bool operator()(const vq_string& a, const vq_string& b) const;
    };
    mutable std::shared_mutex m_mutex;
    std::map<vq_string, std::uint32_t, Collate_less> m_names;
};
