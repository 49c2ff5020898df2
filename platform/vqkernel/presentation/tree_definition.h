// A tree of a type's items as the source of a presentation: the type of its rows, the item the tree
// starts at and how it walks. Its source descriptor is the key the presentation's collector
// instructions for the tree are filed under.
#pragma once

#include "vqkernel/presentation/source_descriptor.h"

#include "vqcore/variant.h"

#include <cstdint>

class qItem;
class qType;

class iTree_definition {
public:
    enum : std::uint8_t { kind_tree = 5 };

    // A tree of the type's items whose rows carry no type of their own (the descriptor's second
    // mode flag set), not walked recursively (its first flag clear); no root until one is set.
    explicit iTree_definition(qType* source_type) noexcept;

    qType* get_source_type() const noexcept { return m_source_type; }
    std::uint8_t get_kind() const noexcept { return m_kind; }
    const Source_descriptor& get_source_descriptor() const noexcept { return m_descriptor; }

    // The item the tree starts at; null for none. Its type becomes the descriptor's type.
    void set_root_item(qItem* root) noexcept;

    // What a presentation's contract holds as its source: the root item, or nothing while there is
    // none (the presentation's root binding gives it).
    variant source_value() const;

private:
    qType* m_source_type = nullptr;
    qItem* m_root = nullptr;
    std::uint8_t m_kind = kind_tree;
    Source_descriptor m_descriptor;
};
