// Walks over a data set's rows in tree order. Which rows a walk stops at is the iterator's acceptance
// mode; "valid" steps also pass over rows that are not shown. The expansion walks of a presented tree
// and the per-row memos live here too.
#pragma once

#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/kernel_handles.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class qItem;
class qType;

// How the rows of a presentation are walked; copied into every iterator a presenter builds.
struct Tree_data_iterator_instructions {
    enum : std::uint16_t { flag_built = 0x1 };
    enum : std::uint32_t { option_hide_empty_groups = 0x2, option_accumulator_registered = 0x10 };

    std::uint16_t flags = 0;
    std::uint16_t mode = 1; // the high half of the first word: the mode an iterator of mode 0x8000 uses
    std::uint32_t options = 0;
    const void* tree_part = nullptr; // the tree part of the collector instructions (not owned)
    const qType* row_type = nullptr; // none for untyped rows

    bool hides_empty_groups() const noexcept { return (options & option_hide_empty_groups) != 0; }
};

// Whether a row counts for an acceptance mode (0, 1, 2, 3, 8, 15, 255; any other accepts nothing).
// Mode 1 takes a pending expansion off the row as it tests it.
bool tree_data_entry_accepted(Tree_data_item& entry, int mode);
// The group test of the modes: shown, or shown by an override, or an item row or a group row that
// carries its own value.
bool tree_data_entry_passes_group_test(const Tree_data_item& entry) noexcept;

class Tree_data_iterator {
public:
    // State bits: a step found nothing after (before) the current row; both: no row at all.
    enum : std::uint32_t { state_after_last = 0x1, state_before_first = 0x2, state_no_entry = 0x3 };
    // Word bit for the same-level steps: a shallower row ends the level and is taken.
    enum : std::uint32_t { word_climb = 0x40000 };
    enum : std::uint16_t { mode_from_instructions = 0x8000 };

    Tree_data_iterator(const tIndex_position& entry, const Tree_data_iterator_instructions* instructions,
                       std::uint16_t mode, std::uint32_t word = 0);
    virtual ~Tree_data_iterator() = default;
    Tree_data_iterator(const Tree_data_iterator&) = delete;
    Tree_data_iterator& operator=(const Tree_data_iterator&) = delete;

    // Stands on the given row when the mode accepts it, else on the nearest accepted row after it,
    // else before it; none: state_no_entry. The level word is kept for the caller.
    Tree_data_item* init(const tIndex_position& entry, std::int32_t level = 0);
    Tree_data_item* init() { return init(m_position, m_level); }

    // The nearest accepted row after (before) the current one; null and a state bit when there is
    // none, the iterator staying where it was.
    Tree_data_item* next_entry();
    Tree_data_item* prev_entry();
    // As next_entry/prev_entry, passing over rows that are filtered out or not shown and, when the
    // instructions ask, group rows without rows under them.
    Tree_data_item* get_next_valid_entry();
    Tree_data_item* get_prev_valid_entry();
    // The next (previous) accepted row of the current row's level, passing over deeper rows; a
    // shallower row ends the level (it is taken when the word has word_climb).
    Tree_data_item* get_next_entry_at_the_same_level();
    Tree_data_item* get_prev_entry_at_the_same_level();

    Tree_data_item* current_entry() const noexcept;
    const tIndex_entry& current_position() const noexcept { return m_position; }
    int get_row_number() const noexcept { return current_entry() ? m_position.get_row_number() : -1; }
    std::uint32_t get_state() const noexcept { return m_state; }
    int get_mode() const noexcept { return m_mode; }
    std::uint32_t get_word() const noexcept { return m_word; }
    void set_word(std::uint32_t word) noexcept { m_word = word; }
    std::int32_t get_level() const noexcept { return m_level; }
    void set_level(std::int32_t level) noexcept { m_level = level; }

protected:
    // A row the walk may stand on at all (the sub-iterator limits it to one subtree).
    virtual bool in_range(const tIndex_position& at) const;
    bool is_valid(const tIndex_position& at);
    enum Step { step_any, step_valid };
    Tree_data_item* step(bool forward, Step kind);
    Tree_data_item* step_at_the_same_level(bool forward);

    tIndex_entry m_position{false};
    std::uint32_t m_state = 0;

private:
    friend class Tree_data_iterator_entry_protector;
    const Tree_data_iterator_instructions* m_instructions;
    int m_mode;
    std::uint32_t m_word;
    std::int32_t m_level = 0;
};

// Walks the rows below one row (its sub-entries); init stands on the first one.
class Tree_sub_data_iterator : public Tree_data_iterator {
public:
    using Tree_data_iterator::Tree_data_iterator;
    // Stands on the first accepted row below the given one; none: state_no_entry.
    Tree_data_item* init(const tIndex_position& parent);

protected:
    bool in_range(const tIndex_position& at) const override;

private:
    tIndex_entry m_parent{false};
    std::uint16_t m_parent_level = 0;
};

// Keeps an iterator's current row followed by the index while rows are inserted or removed (a
// subgroup being collected under it); unverify lets go early.
class Tree_data_iterator_entry_protector {
public:
    explicit Tree_data_iterator_entry_protector(Tree_data_iterator& iterator);
    ~Tree_data_iterator_entry_protector() { unverify(); }
    Tree_data_iterator_entry_protector(const Tree_data_iterator_entry_protector&) = delete;
    Tree_data_iterator_entry_protector& operator=(const Tree_data_iterator_entry_protector&) = delete;
    void unverify();

private:
    Tree_data_iterator* m_iterator;
};

// ---- memos -------------------------------------------------------------------------------------------

// What a view keeps beside a row; the row names its memo by a checked handle in `memo`.
class Tree_data_item_memo {
public:
    virtual ~Tree_data_item_memo() = default;
};

// A chart's memo of a row: its graphics information, group attributes, link pairs and the count of
// groups above the row once known.
class Tree_graphic_item_memo : public Tree_data_item_memo {
public:
    struct Part {
        virtual ~Part() = default;
    };

    std::unique_ptr<Part> graphics;
    std::unique_ptr<Part> group_attributes;
    std::vector<const void*> link_pairs; // not owned

    bool do_we_know_how_many_groups_are_above_this_entry() const noexcept { return m_groups_above >= 0; }
    int get_info_about_how_many_groups_are_above_this_entry() const noexcept { return m_groups_above; }
    void set_info_about_how_many_groups_are_above_this_entry(int count) noexcept { m_groups_above = count; }

private:
    int m_groups_above = -1;
};

// The memos of one data set's rows. Rows are plain records, so the memos are owned here and dropped
// with the set or when a view lets go of a row's memo.
class Tree_data_memos {
public:
    Tree_data_memos() = default;
    ~Tree_data_memos() { clear(); }
    Tree_data_memos(const Tree_data_memos&) = delete;
    Tree_data_memos& operator=(const Tree_data_memos&) = delete;

    // Gives the row the memo (dropping one it had).
    Tree_data_item_memo* attach(Tree_data_item& entry, std::unique_ptr<Tree_data_item_memo> memo);
    // The row's memo, or null (also for a handle of another set or a stale one).
    Tree_data_item_memo* get(const Tree_data_item& entry) const noexcept;
    void drop(Tree_data_item& entry);
    void clear() noexcept;
    std::size_t size() const noexcept { return m_memos.size(); }

private:
    std::unordered_map<kernel::handle_t, std::unique_ptr<Tree_data_item_memo>> m_memos;
};

// ---- expansion ---------------------------------------------------------------------------------------

// What the expansion walks ask of the presentation: collect the rows below a row that has none yet,
// and record a row's state in the expansion lookup.
struct Tree_expansion_hooks {
    virtual ~Tree_expansion_hooks() = default;
    // Inserts the rows below the entry, `depth` levels deep; false when nothing was inserted.
    virtual bool insert_subgroup(Tree_data_index_set& index, tIndex_entry& entry, int depth) = 0;
    virtual void set_node_expanded(const Tree_data_item& entry, bool expanded) = 0;
    // Whether a walk may change the node; a walk's filter answers here, the others let every node by.
    virtual bool passes(const Tree_data_item&) { return true; }
};

// The deepest level that is ever expanded.
inline constexpr int tree_expansion_max_level = 64;

// False for an untouchable row; else true when shown, carrying its own value, or shown by an override.
bool tree_entry_is_open(const Tree_data_item& entry) noexcept;
// Takes a pending expansion off the row (true); true without a pending mark; else marks it consumed.
bool tree_entry_take_pending(Tree_data_item& entry) noexcept;
// The item a row's linked entry stands for when that entry is an item; null for no entry, a handle
// that has gone stale or one that names no item.
qItem* as_item_entry(kernel::handle_t linked) noexcept;
// A row that joins an item which is being deleted: the walks leave it as it is.
bool tree_entry_blocked(const Tree_data_item& entry) noexcept;

// The walks of a presented tree from a row: every level below it (with the row itself unless
// only_below) expanded or collapsed, or shown down to `levels` levels below the row and collapsed
// deeper (a negative count acts as 0).
void expand_subtree(Tree_data_index_set& index, const tIndex_position& from, bool only_below,
                    Tree_expansion_hooks& hooks);
void collapse_subtree(Tree_data_index_set& index, const tIndex_position& from, bool only_below,
                      Tree_expansion_hooks& hooks);
void expand_subtree_to_level(Tree_data_index_set& index, const tIndex_position& from, int levels,
                             Tree_expansion_hooks& hooks);
// Collapses the nodes of one level (1 the top level) from `from` on, to the end of the rows; the other
// levels keep their state.
void collapse_level(const tIndex_position& from, int level, Tree_expansion_hooks& hooks);
