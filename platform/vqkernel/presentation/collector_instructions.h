// Collector instructions: which items of a source become rows, how they are grouped and sorted. A
// presentation component filed under the source kind (its type id) and the source descriptor (its key).
#pragma once

#include "vqkernel/presentation/presentation_component.h"
#include "vqkernel/presentation/source_descriptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class Collector_sort_direction : std::int8_t { descending = -1, none = 0, ascending = 1 };

// One grouping level: items with equal group values share a group row.
struct Collector_group_level {
    std::string group_expression; // evaluated on each item ("self")
    Collector_sort_direction sort_direction = Collector_sort_direction::ascending;
    std::string display_expression; // text of the group row; empty: the group value itself
    friend bool operator==(const Collector_group_level&, const Collector_group_level&) = default;
};

// One key of the item order inside a group (or the whole set when there are no groups).
struct Collector_sort_key {
    std::string expression;
    Collector_sort_direction direction = Collector_sort_direction::ascending;
    friend bool operator==(const Collector_sort_key&, const Collector_sort_key&) = default;
};

// One data level of the collection's tree as the column editor shows it: the items of one type, reached
// from the parent level through an association, evaluating the columns' expressions of its own set.
struct Collector_tree_level {
    std::uint16_t reference = 0; // the parent level's index plus 1; 0 for none
    std::uint16_t depth = 1;
    std::string caption; // "allInstances : Activity", "Resources : Resource"
    std::uint32_t type_id = 0;
    std::uint16_t expression_set = 0;
    std::string order_by;
    std::string group_by;
    std::string filter;
    std::int32_t order_direction = 0;
    std::uint16_t display_to_level = 0;
    std::uint32_t flags = 0;
    std::uint8_t user_tag = 0;
    friend bool operator==(const Collector_tree_level&, const Collector_tree_level&) = default;
};

class Auto_collector_instructions : public Presentation_component {
public:
    static constexpr std::uint16_t current_version = 1010;
    // Instructions used as stored, without rewriting.
    static constexpr std::uint32_t code_used_as_stored = 10020;
    // Bits of the option byte.
    enum : std::uint8_t {
        option_tree = 0x1,         // rows form a tree of the source's children
        option_none_group = 0x2,   // items without a group value gather under a "none" group
        option_others_group = 0x4, // items outside the listed groups gather under "others"
    };
    // Bounds a stored block must keep; a record beyond them is refused as damaged.
    static constexpr std::size_t max_levels = 64;
    static constexpr std::size_t max_sort_keys = 64;
    static constexpr std::size_t max_expression_bytes = 64 * 1024;

    // The type id is the source kind (3, 4, 5, 6 or 1000).
    explicit Auto_collector_instructions(std::uint16_t source_kind = 0);
    Auto_collector_instructions(const Auto_collector_instructions&) = default;
    Auto_collector_instructions& operator=(const Auto_collector_instructions&) = default;

    // The version word: only current_version is used for collection.
    std::uint16_t get_version() const noexcept { return m_version; }
    void set_version(std::uint16_t v) noexcept { m_version = v; }
    bool is_usable() const noexcept { return m_version == current_version; }

    const Source_descriptor& get_source_descriptor() const noexcept { return m_source; }
    void set_source_descriptor(const Source_descriptor& d) noexcept { m_source = d; }
    using Key = Source_descriptor;
    const Key& get_key() const noexcept { return m_source; }

    std::uint32_t get_code_number() const noexcept { return m_code; }
    void set_code_number(std::uint32_t c) noexcept { m_code = c; }
    bool is_used_as_stored() const noexcept { return m_code == code_used_as_stored; }

    std::uint8_t get_options() const noexcept { return m_options; }
    bool is_tree() const noexcept { return (m_options & option_tree) != 0; }
    void set_tree(bool on) noexcept { set_option(option_tree, on); }
    bool has_none_group() const noexcept { return (m_options & option_none_group) != 0; }
    void set_none_group(bool on) noexcept { set_option(option_none_group, on); }
    bool has_others_group() const noexcept { return (m_options & option_others_group) != 0; }
    void set_others_group(bool on) noexcept { set_option(option_others_group, on); }

    // Levels expanded when collected; 0 = not given (the collector's default applies).
    std::uint8_t get_expand_level() const noexcept { return m_expand_level; }
    void set_expand_level(std::uint8_t level) noexcept { m_expand_level = level; }

    // The type of the rows (0: the source descriptor's type).
    std::uint32_t get_row_type_id() const noexcept { return m_row_type; }
    void set_row_type_id(std::uint32_t id) noexcept { m_row_type = id; }

    const std::vector<Collector_group_level>& get_group_levels() const noexcept { return m_levels; }
    std::vector<Collector_group_level>& group_levels() noexcept { return m_levels; }
    const std::vector<Collector_sort_key>& get_sort_keys() const noexcept { return m_sort_keys; }
    std::vector<Collector_sort_key>& sort_keys() noexcept { return m_sort_keys; }

    // Items whose filter value is false are left out; empty: none is.
    const std::string& get_filter_expression() const noexcept { return m_filter; }
    void set_filter_expression(std::string text) { m_filter = std::move(text); }

    // The data levels of the tree; empty: one level of the row type, as the fields above collect it.
    const std::vector<Collector_tree_level>& get_tree_levels() const noexcept { return m_tree; }
    std::vector<Collector_tree_level>& tree_levels() noexcept { return m_tree; }
    // The name of the item whose options the collection reads; empty for none.
    const std::string& get_options_item_name() const noexcept { return m_options_item; }
    void set_options_item_name(std::string name) { m_options_item = std::move(name); }

    // Bytes of the stored block (head, descriptor and payload).
    std::uint32_t get_size() const;
    // A copy of the whole block with an empty preset name.
    std::unique_ptr<Auto_collector_instructions> flat_copy() const;

    // Same fields besides the head (type id, flags, preset name).
    bool same_instructions(const Auto_collector_instructions& other) const;

    std::unique_ptr<Presentation_component> clone_component() const override;
    void write_payload(kernel::storage::Byte_writer& w) const override;
    void read_payload(kernel::storage::Byte_reader& r) override;

private:
    void set_option(std::uint8_t bit, bool on) noexcept {
        m_options = static_cast<std::uint8_t>(on ? (m_options | bit) : (m_options & ~bit));
    }

    std::uint16_t m_version = current_version;
    Source_descriptor m_source;
    std::uint32_t m_code = 0;
    std::uint8_t m_options = 0;
    std::uint8_t m_expand_level = 0;
    std::uint32_t m_row_type = 0;
    std::vector<Collector_group_level> m_levels;
    std::vector<Collector_sort_key> m_sort_keys;
    std::string m_filter;
    std::vector<Collector_tree_level> m_tree;
    std::string m_options_item;
};
