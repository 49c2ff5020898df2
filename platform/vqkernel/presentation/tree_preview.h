// One level of a presentation's tree preview: the item type it lists, where it hangs in the tree,
// which expression set its rows evaluate, and how its rows are ordered, grouped, filtered and shown.
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"

#include "vqkernel/kernel_handles.h"

#include <cstdint>
#include <memory>

class qType;
class Auto_collector_instructions;

struct Tree_preview_item {
    // Bit 0 orders the level's rows by its order-by expression downwards, whatever its order direction.
    enum : std::uint32_t { flag_descending = 0x1, flag_show_summary_lines = 0x4 };

    // The row of the parent level in the editor's level table (its index plus 1); 0 for none.
    std::uint16_t reference = 0;
    std::uint16_t depth = 1;
    // The association path and the listed type: "allInstances : Activity", "Resources.Calendar : Calendar".
    vq_string caption;
    kernel::handle_t item = 0;
    std::uint16_t expression_set = 0;
    vq_string order_by;
    vq_string group_by;
    vq_string filter;
    std::int32_t order_direction = 0;
    std::uint16_t display_to_level = 0;
    std::uint32_t flags = 0;
    std::uint8_t user_tag = 0;
    // The type the level lists; types live as long as the kernel. Null when unknown.
    qType* item_type = nullptr;
    // The level's navigation from the root: the association paths of its ancestors and its own, joined by
    // "."; rebuilt by Tree_preview_builder::update_navigation_lines after every change of the tree.
    vq_string navigation;

    void set_flag(std::uint32_t bit, bool on) noexcept { flags = on ? (flags | bit) : (flags & ~bit); }
    bool has_flag(std::uint32_t bit) const noexcept { return (flags & bit) != 0; }
    // The caption's association path, before " : ".
    vq_string get_assoc_path() const;
};

using Tree_preview = dynamic_array<Tree_preview_item>;

// The levels of a collection's tree as collector instructions give them: their own tree levels, or one
// level of the row type whose data options are those the instructions collect it with.
class Tree_preview_builder {
public:
    static void build_tree_preview(const Auto_collector_instructions& instructions, Tree_preview& out);
    // Each level's navigation line, from its parent (the parent link, else the nearest level before it of
    // smaller depth).
    static void update_navigation_lines(Tree_preview& levels);
};

// New collector instructions from edited levels: the current ones with the levels as their tree, the
// first level's data options as the order, grouping, filter and expansion of the rows, and the options
// item named.
class Tree_preview_compiler {
public:
    void set_preview_items(const Tree_preview* levels) noexcept { m_pLevels = levels; }
    // Null without levels.
    std::unique_ptr<Auto_collector_instructions>
    compile_tree_preview(const Auto_collector_instructions& current, const vq_string& options_item) const;
    // Whether two trees collect the same rows: the same levels with the same links, types, sets and
    // data options.
    static bool compare_tree_definitions(const Tree_preview& a, const Tree_preview& b);

private:
    const Tree_preview* m_pLevels = nullptr;
};
