// Applies a container's item-move messages to a data set's index: rows of new items are placed, rows
// of deleted items go, rows whose placing fields changed move, and every visible change is reported
// to `entry_changed` so that a sheet or chart can follow. Built on the stack for one scan.
#pragma once

#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/presentation/source_descriptor.h"

#include <cstdint>
#include <string>
#include <vector>

class Data_container;
class qCollection;
class qType;
struct Row_placement;
struct Row_placer;
class qThread;

// Where a new item beside a row goes: the collection the row's item belongs to and its element type.
struct Entry_specification {
    enum : int {
        kind_none = 0,
        kind_unowned_collection = 3, // a collection of all items of a type
        kind_owned_collection = 4,   // a collection member of an item that has no row above
        kind_sub_items = 5,          // the children of the row above
    };
    int kind = kind_none;
    qCollection* container = nullptr;
    qType* item_class = nullptr;

    // Only collections an item owns take new items from a sheet.
    bool allows_item() const noexcept {
        return (kind == kind_owned_collection || kind == kind_sub_items) && container && item_class;
    }
};

// What the top level of a data set holds: group rows (flag_groups, with their row kind) or the rows
// of items of one type (flag_items, with the type's name).
struct Subcollection_info {
    enum : std::uint32_t { flag_groups = 0x100, flag_items = 0x200 };
    std::uint32_t flags = 0;
    std::uint8_t kind = 0;
    std::string type_name;
};

class Data_set_manipulator {
public:
    // What entry_changed is told.
    enum : int {
        entry_appeared = 1,
        entry_disappeared = 2,
        entry_nothing = 3, // the row stays; its cells may differ
        entry_subtree_shown = 4,
        entry_with_visible_descendants = 5,
    };
    // The change word: low byte what happened to rows, second byte what the cursor does.
    enum : std::uint32_t {
        change_added = 0x2,
        change_moved = 0x4,
        cursor_to_next = 0x100,     // the selected row went; the one after it takes its place
        cursor_to_previous = 0x200, // the selected row was the last; the one before it
        cursor_none_left = 0x400,   // no row is left
    };

    // mode: 1 or 5 for sheets, 2 for charts.
    Data_set_manipulator(qThread* thread, Data_container* container, std::uint16_t mode);
    virtual ~Data_set_manipulator();
    Data_set_manipulator(const Data_set_manipulator&) = delete;
    Data_set_manipulator& operator=(const Data_set_manipulator&) = delete;

    // A changed row, told while the scan runs; the position names the row's entry.
    virtual void entry_changed(tIndex_entry& position, int kind);

    void prepare_containers_stack(int depth) {
        m_stack.reserve(static_cast<std::size_t>(depth > 0 ? depth : 0));
    }
    void set_row_placer(Row_placer* placer) noexcept { m_placer = placer; }
    void set_mode(std::uint16_t mode) noexcept { m_mode = mode; }
    std::uint16_t get_mode() const noexcept { return m_mode; }
    void set_last_setting(std::int32_t value) noexcept { m_last_setting = value; }
    std::int32_t get_last_setting() const noexcept { return m_last_setting; }
    // The sheet's selected entry: when its row goes, the cursor code says where the cursor goes.
    void set_selected_entry(const tIndex_position& entry);

    // Applies the unconsumed messages of the chain (messages with a flag byte set are passed over)
    // to the index, which the caller holds. Answers how many messages were applied.
    int scan_index_changes(qThread* thread, Tree_data_index_set& index, Container_info* info,
                           Item_move_message* messages);
    // The same for a sheet whose window holds no rows.
    int scan_empty_index(qThread* thread, Tree_data_index_set& index, Container_info* info,
                         Item_move_message* messages) {
        return scan_index_changes(thread, index, info, messages);
    }

    // Items made and deleted on the user's behalf; the caller holds the index exclusively. A new item's
    // row is in the index at once (the change scan that follows passes it over), `out` names it and it
    // is reported as appeared. Expressions run with `self` bound to the given item and must give an
    // item; a failure changes no row and leaves its reason in get_last_error().
    bool get_entry_specification(const Tree_data_index_set& index, const tIndex_position& entry,
                                 Entry_specification& out) const;
    // For a sheet without rows: the data set's source collection.
    static bool get_top_entry_specification(qCollection* source, Entry_specification& out);
    // A new element of the collection `spec` names, its row right after the entry and its rows.
    bool create_new_item_after_entry(Tree_data_index_set& index, const tIndex_position& entry,
                                     const Entry_specification& spec, tIndex_entry& out);
    bool create_new_item_in_empty_index(Tree_data_index_set& index, const Entry_specification& spec,
                                        tIndex_entry& out);
    // The expression's item gets its row where the data set's order puts it (the row placer), or right
    // after the entry when there is no placer or the order gives it none.
    bool create_new_item_from_expression(const std::string& expression, qItem* self,
                                         Tree_data_index_set& index, const tIndex_position& entry,
                                         tIndex_entry& out);
    // The expression's item gets its row right after the entry and its rows.
    bool create_and_insert_new_item_from_expression(const std::string& expression, qItem* self,
                                                    Tree_data_index_set& index, const tIndex_position& entry,
                                                    tIndex_entry& out);
    // The expression's item becomes the first entry of a sub-collection of kind `kind` under the entry:
    // one level deeper, after the entry's link rows, and the new entry takes the kind. Unlike
    // create_new_sub_item_from_expression the row is made at once, collected or not.
    bool create_and_insert_subitem_from_expression(const std::string& expression, qItem* self,
                                                   Tree_data_index_set& index, const tIndex_position& entry,
                                                   std::uint8_t kind, tIndex_entry& out, int flags = 0);
    // Into a sheet without rows; an item of another type than `source_type` (when given) is refused.
    bool create_new_item_from_expression_in_empty_index(const std::string& expression, qItem* self,
                                                        const qType* source_type, Tree_data_index_set& index,
                                                        tIndex_entry& out);
    // The expression's item becomes the entry's first sub-row. When the entry's sub-rows were never
    // collected the item is made but gets its row only when they are (out stays empty).
    bool create_new_sub_item_from_expression(const std::string& expression, qItem* self,
                                             Tree_data_index_set& index, const tIndex_position& entry,
                                             tIndex_entry& out);
    // An item made elsewhere (a command's result) gets its row right after the entry and its rows, at
    // the entry's level: out names it, flagged new (pending), and it is reported as appeared. An item
    // whose row stands elsewhere is moved there with the rows below it. The change scan that follows
    // passes the item over.
    bool insert_item_after(Tree_data_index_set& index, qItem* item, const tIndex_position& entry,
                           tIndex_entry& out, int flags = 0);
    // What the data set's first collection is, read from the index's first row and the source the
    // rows come from: a grouping level (flag_groups, with the group rows' kind), a collection declared
    // of one item type (flag_items, with the type's name) or, for a source that is a plain collection
    // (a type's collection of all its items), plain rows: neither flag, the type's name still given.
    // `source` is the descriptor of the data set's source (null: not known, the rows alone decide).
    // False for an empty index.
    static bool get_first_subcollection_info(const Tree_data_index_set& index,
                                             const Source_descriptor* source, Subcollection_info& out,
                                             int flags = 0);
    // What the entry's first sub-collection holds: the rows one level deeper under it (its link rows
    // passed over) or, when it has none, under another row of its level and kind, since the data set
    // gives like rows like sub-rows. Group rows answer flag_groups, rows of items flag_items with the
    // item's type; sub-entries of a row's own sub-collection (kinds 4, 5) neither flag, with their kind.
    // False when no such row has rows under it.
    static bool get_subcollection_info(const Tree_data_index_set& index, const tIndex_position& entry,
                                       Subcollection_info& out);
    // The link rows right under the row (kinds 100 and 200 one level deeper, which come before any
    // other rows under it) make way for `rows`, and the row takes `flags`. Rows that go or come where
    // they show are reported, the row itself as changed. False when the index has no such row.
    bool replace_link_rows(Tree_data_index_set& index, int row, std::uint16_t flags,
                           const std::vector<Tree_data_item>& rows);
    // Deletes the entry's item; its rows go at once.
    bool delete_item(Tree_data_index_set& index, const tIndex_position& entry);
    // Runs the statements with `self` bound to the entry's item; its rows go with the change scan.
    bool delete_item_with_expression(const tIndex_position& entry, const std::string& expression);
    const std::string& get_last_error() const noexcept { return m_error; }

    // Results.
    const tIndex_entry& get_focus_entry() const noexcept { return m_focus; }
    std::uint32_t get_change_word() const noexcept { return m_change; }
    // The follow-up move the scan took from the container (Container_info::request_follow_up): its
    // own word, apart from the cursor codes of the change word.
    enum : std::uint32_t {
        follow_up_next_sibling = 0x100,
        follow_up_move_down = 0x200,
        follow_up_expand_active = 0x400,
    };
    std::uint32_t get_follow_up_word() const noexcept { return m_follow_up; }
    // The container whose data sets this manipulator changes.
    Data_container* container() const noexcept { return m_container; }

private:
    bool apply(Tree_data_index_set& index, const Item_move_message& message);
    bool place(Tree_data_index_set& index, qItem* item, Row_placement& placement);
    void insert_placed(Tree_data_index_set& index, const Row_placement& placement,
                       std::vector<Tree_data_item> rows, bool moved);
    void remove_rows(Tree_data_index_set& index, int row, int count, bool notify);
    void report_rows(Tree_data_index_set& index, int row, int count, int kind);
    qItem* item_from_expression(const std::string& expression, qItem* self, const qType* want);
    bool insert_new_row(Tree_data_index_set& index, int row, const Tree_data_item& entry, tIndex_entry& out);
    // The item's row when it has one already (out names it).
    bool attach_existing_row(Tree_data_index_set& index, qItem* item, tIndex_entry& out);
    // Where the placer puts it, or no row when the data set's filter leaves it out.
    bool place_new_item(Tree_data_index_set& index, qItem* item, tIndex_entry& out);
    bool fail(std::string reason);

    qThread* m_thread;
    Data_container* m_container;
    std::uint16_t m_mode;
    std::int32_t m_last_setting = 0;
    Row_placer* m_placer = nullptr;
    std::uint32_t m_follow_up = 0;
    std::vector<Container_info*> m_stack;
    tIndex_entry m_selected;
    tIndex_entry m_focus;
    std::uint32_t m_change = 0;
    std::vector<kernel::handle_t> m_created; // items given a row by this scan
    std::string m_error;
};

namespace data_set_rows {
// The first row (from `from`) whose entry presents the item, or -1.
int find_item_row(const Tree_data_index_set& index, kernel::handle_t item, int from = 0);
// Rows of the entry at `row` and its descendants (the following rows of a deeper level).
int subtree_size(const Tree_data_index_set& index, int row);
// True when no ancestor of the row is collapsed and the row is not marked as not shown.
bool is_row_shown(const Tree_data_index_set& index, int row);
} // namespace data_set_rows
