// Collectors turn a presentation's source (a collection, or a tree of items) into the rows of a data set:
// filtered, grouped level by level, sorted, and emitted depth-first as tree-data items. Everything a
// collection reads is copied on the UI thread into a snapshot, so that the data-set worker can run it
// without touching the UI thread's structures.
#pragma once

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/row_placer.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/presentation/source_descriptor.h"
#include "vqkernel/qItem.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/h_ptr.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class qType;
class qThread;
class Data_set_manipulator;
class Data_set_worker_job;
class Data_set_worker;

namespace kernel::script {
class Script_machine;
}

// Source kinds.
enum : std::uint16_t {
    source_kind_unowned_collection = 3,
    source_kind_owned_collection = 4,
    source_kind_tree = 5,
    source_kind_recursive_tree = 6,
    source_kind_collector = 1000,
};

// Row kinds the collector writes.
enum : std::uint8_t { row_kind_item = 0, row_kind_group = 1 };

// The expand/collapse lookup key of a collected row: item rows by their item, group rows with a value
// of their own by its text; false for rows that have none.
bool ce_lookup_key_of(const Data_set_index& index, const Tree_data_item& entry, CE_Lookup_key& out);

// A value as a collection orders it: read once on the UI thread, compared without its item.
struct Collected_value {
    // 0 none, 1 number, 2 date, 3 text, 4 item.
    std::uint8_t rank = 0;
    // The first bytes of an ASCII text folded as the default collation's first pass folds them, so
    // most comparisons of texts are one integer comparison.
    std::uint8_t prefix_length = 0;
    bool prefix_complete = false; // the whole text is in the prefix
    bool prefix_usable = false;
    std::uint64_t prefix = 0;
    double number = 0;
    std::int64_t whole = 0; // a date's minutes, an item's id
    std::string text;
};

// One distinct value of a group level, in value order among the level's values.
struct Collected_group {
    Collected_value key;
    variant value;
    vq_string text; // the value as shown without a display expression
    std::uint32_t hash = 0;
};

// Everything one collection reads, made on the UI thread: items resolved to handles, every filter,
// group, sort and accumulator expression already evaluated. A worker runs it without reading an item.
struct Collection_snapshot {
    struct Node {
        kernel::handle_t handle = 0;
        std::uint32_t type_code = 0; // with id_lo, the item's expansion key
        std::uint32_t id_lo = 0;
        std::int32_t parent = -1;     // node number of the parent item (tree sources)
        bool has_children = false;    // tree sources: the item has elements of the child member
        bool children_walked = false; // tree sources: they are the nodes whose parent is this one
    };
    // A node's group at a level: a number into `groups`, or one of these.
    enum : std::int32_t { group_others = -1, group_none = -2 };

    std::uint16_t source_kind = 0;
    Source_descriptor descriptor;
    // Source items in source order; for tree sources every item walked, parents before children.
    std::vector<Node> nodes;
    std::uint16_t base_level = 1; // level of the first rows (sub-data: one below the expanded entry)
    std::uint16_t row_type = 0;
    std::vector<Collector_group_level> levels;
    std::vector<Collector_sort_key> sort_keys;
    std::string filter;
    bool none_group = true;
    bool others_group = false;
    vq_string none_name = "none";
    vq_string others_name = "others";
    int auto_expand_level = 1;
    // A copy of the presentation's lookup: rows the user opened or closed away from the expand level.
    std::shared_ptr<const CE_Lookup> lookup;
    std::shared_ptr<const Data_accumulator_definition> accumulators;
    // The day the snapshot was made (minutes): the report date of values kept per period, where
    // the definition gives none.
    std::int64_t today = 0;
    // Links between the source's items, each shown as a row under both of its ends (kind 100 under
    // its predecessor, kind 200 under its successor); empty: no link rows.
    struct Link {
        kernel::handle_t link = 0, from = 0, to = 0;
    };
    std::vector<Link> links;
    // The entries of each row's own sub-collection, under the row of their owner's item: a
    // description standing in the row (kind 4) or one pinned to a figure of it (kind 5), in their
    // collection's order; empty: none.
    struct Sub_entry {
        kernel::handle_t owner = 0, item = 0;
        std::uint8_t kind = 0;
    };
    std::vector<Sub_entry> sub_entries;

    // What the expressions gave (n nodes): the filter's verdict per node; sort key k of node i at
    // k * n + i; the group of node i at level l at l * n + i; each level's distinct values; the
    // display texts of the groups a node leads (first in source order among the items of its group,
    // with a display expression only); accumulator a of node i at a * n + i.
    std::vector<char> keep;
    std::vector<Collected_value> sort_values;
    std::vector<std::int32_t> group_slots;
    std::vector<std::vector<Collected_group>> groups;
    std::vector<std::unordered_map<std::uint32_t, vq_string>> group_displays;
    std::vector<double> accumulator_values;
    // The span of node i for accumulator a (phased ones only) at 2 * (a * n + i) and the next: from
    // and to, NaN where the row gives none.
    std::vector<double> accumulator_spans;
    // The calendar a load of node i for accumulator a is held on, at a * n + i; null: every day
    // (empty when no accumulator names a calendar).
    std::vector<std::shared_ptr<const CCalendarCalculator>> accumulator_calendars;
};

// Evaluates the snapshot's expressions over its items (`items[i]` is node i) with the machine of the
// calling thread, the UI thread's. Script errors in a filter, group or sort expression count as no
// value for that item (the item stays, in the none group unless an others group is asked for).
void evaluate_snapshot(Collection_snapshot& snapshot, const std::vector<qItem*>& items,
                       kernel::script::Script_machine& machine);

// Hands out the rows of a collection still running: each time the rows placed reach `first_rows` and
// then twice as many as at the last look, and `wanted` (when given) is raised, `publish` gets an index
// of the rows so far in their final order, made for it alone: the running collection never writes it
// again. Group rows come with their groups; sums are left to the finished collection.
struct Collection_publisher {
    int first_rows = 1024;
    const std::atomic<bool>* wanted = nullptr;
    std::function<void(std::shared_ptr<Data_set_index>)> publish;
};

// Runs an evaluated snapshot into a new index; any thread. Checks `cancel` now and then and answers
// null when it was raised. `rows`, when given, counts the rows placed so far (readers on other threads
// watch the collection's progress there).
std::shared_ptr<Data_set_index> run_collection(const Collection_snapshot& snapshot,
                                               const std::atomic<bool>* cancel = nullptr,
                                               std::atomic<int>* rows = nullptr,
                                               const Collection_publisher* publisher = nullptr);

// Reads a tree-data item's group or item value for readers of a collected set.
vq_string data_set_row_text(const Data_set_index& index, const Tree_data_item& entry);

// What a synchronous or asynchronous collection gets besides the collector: the expansion records
// (a copy) and the amount of sub-levels collected beyond the auto expand level.
struct Collector_context {
    // Carried for the caller; the collection itself reads neither.
    const void* index_set_observer = nullptr;
    const void* saved_tree_path = nullptr;
    int depth = 50;
    const CE_Lookup* expansion = nullptr;
    void reset() { *this = Collector_context(); }
};

class iTree_data_collector : public h_target {
public:
    enum Expansion : int { expansion_collapse = 1, expansion_expand = 2 };

    ~iTree_data_collector() override;

    // Collects into the attached data set on the calling thread; false without a source or set.
    virtual bool collect_data(qThread* thread, const Collector_context& context) = 0;

    // Asynchronous collection: the job gets a snapshot (made here, on the UI thread) and is queued on the
    // data-set worker by collect_data_asynch. While it runs, the collector is locked for readers.
    virtual bool prepare_collect_data_asynch_job(const void* index_set_observer, const void* saved_tree_path,
                                                 int depth, const CE_Lookup* expansion,
                                                 Data_set_worker_job* job) = 0;
    virtual bool collect_data_asynch(Data_set_worker_job* job);
    // Sub-data of a collapsed entry whose children were never collected.
    virtual bool prepare_collect_subdata_asynch_job(qThread* thread, const tIndex_position& entry, int depth,
                                                    const CE_Lookup* expansion, Data_set_worker_job* job) = 0;
    virtual bool collect_subdata_asynch(Data_set_worker_job* job);
    // Waits until the collection under way (if any) has finished and installs its result. Call it
    // holding no index or item lock: the worker may need them.
    void wait_for_collect_data_asynch_lock_release();

    // 1 collapses the entry, 2 expands it (collecting its children first when they never were).
    virtual bool set_entry_expansion(const tIndex_position& entry, int mode) = 0;

    void set_accumulator(std::shared_ptr<iData_accumulator> accumulator) {
        m_accumulator = std::move(accumulator);
    }
    iData_accumulator* get_accumulator() const noexcept { return m_accumulator.get(); }

    // Internal: the data-set worker reports the end of a collection job.
    void on_job_finished(Data_set_worker_job* job);
    Data_set_worker_job* get_running_job() const;

protected:
    void set_running_job(Data_set_worker_job* job);

    std::shared_ptr<iData_accumulator> m_accumulator;

private:
    mutable std::mutex m_job_mutex;
    ipointer<h_target> m_running_job; // a Data_set_worker_job
};

// The kernel's own collector, driven by collector instructions. As the data set's row placer it finds
// where a created or moved item belongs by the same filter, group levels and sort keys.
class Auto_data_collector : public iTree_data_collector, public Row_placer {
public:
    Auto_data_collector();
    ~Auto_data_collector() override;

    // Levels below it are collected expanded (clamped to 1..63).
    void set_auto_expand_level(int level) noexcept;
    int get_auto_expand_level() const noexcept { return m_expand_level; }
    // The instructions (copied flat).
    void set_auto_code(const Auto_collector_instructions& instructions);
    const Auto_collector_instructions* get_auto_collector_code() const noexcept { return m_code.get(); }
    // How many expression sets the columns need for the rows collected: one past the highest set a data
    // level of the instructions evaluates, at least one.
    virtual int get_expression_sets_count() const;
    // The grouping state: entry 0 the depth of the grouping tree (its group levels), entry n the last
    // group level that grouping criterion n reaches, 0 past the last criterion. Each group level of
    // the instructions is one criterion; levels past the twelfth count for the depth only.
    static constexpr std::size_t max_grouping_criterions = 12;
    using Grouping_state = std::array<std::int32_t, max_grouping_criterions + 1>;
    Grouping_state get_grouping_state() const noexcept;
    void set_removing_intermediate_accumulators(int on) noexcept { m_remove_intermediate = on != 0; }
    // The collection of the source's owner whose elements (with an item "Predecessor" and
    // "Successor") are shown as link rows under the rows of their two ends; empty: none.
    void set_link_rows(std::string collection) { m_link_rows = std::move(collection); }
    const std::string& get_link_rows() const noexcept { return m_link_rows; }
    // The collection of each source item whose elements (with a long "Pin": 0 standing in the row,
    // else pinned to a figure) are the item's row's description sub-entries, kinds 4 and 5, which
    // the sheet shows no row for; empty: none.
    void set_description_rows(std::string collection) { m_description_rows = std::move(collection); }
    const std::string& get_description_rows() const noexcept { return m_description_rows; }
    bool is_removing_intermediate_accumulators() const noexcept { return m_remove_intermediate; }

    // The collector's own option byte: while it is not zero a sheet over the rows keeps the client
    // extent its view gave and is not fitted to its content.
    void set_own_option(std::uint8_t option) noexcept { m_own_option = option; }
    std::uint8_t get_own_option() const noexcept { return m_own_option; }
    // An item the expressions may read through the "Options" global; counted.
    void set_options_item(qItem* item) { m_options = item; }
    qItem* get_options_item() const noexcept { return m_options.get(); }
    // Groups for items without a group value and (when on) for values an expression could not give.
    void set_none_group(bool use, const vq_string& name = "none");
    void set_others_group(bool use, const vq_string& name = "others");
    void set_source_type(qType* type) noexcept { m_source_type = type; }
    void set_row_type(qType* type) noexcept { m_row_type = type; }
    qType* get_source_type() const noexcept { return m_source_type; }
    qType* get_row_type() const noexcept { return m_row_type; }
    // Only items with these ids become rows; empty: every item.
    void set_id_filter(std::vector<std::uint64_t> ids);

    // Sources. A collection is kind 3 when no item owns it, else 4; a tree starts at a root item and
    // walks the collection member `member` (one level for kind 5, recursively for kind 6). Answers the
    // source kind (0 for a null source).
    int set_source_collection(qCollection* collection);
    // The collection the rows come from (null for a tree or without a source).
    qCollection* get_source_collection() const noexcept { return m_collection; }
    int set_source_tree(qItem* root, int member, bool recursive);
    int get_source_kind() const noexcept { return m_source_kind; }

    // Attaches to the data set; 1 when a collection must run (nothing collected by this collector
    // yet, or the instructions changed since), else 0.
    int attach_to_set(iData_set* set);
    iData_set* get_data_set() const noexcept { return m_set.get(); }

    bool collect_data(qThread* thread, const Collector_context& context) override;
    bool prepare_collect_data_asynch_job(const void* index_set_observer, const void* saved_tree_path,
                                         int depth, const CE_Lookup* expansion,
                                         Data_set_worker_job* job) override;
    bool prepare_collect_subdata_asynch_job(qThread* thread, const tIndex_position& entry, int depth,
                                            const CE_Lookup* expansion, Data_set_worker_job* job) override;
    bool set_entry_expansion(const tIndex_position& entry, int mode) override;

    // Collects the children of a collapsed tree entry whose children never were, `depth` levels deep,
    // and inserts them after it; the number of rows inserted. Group rows and entries already
    // collected give 0.
    int insert_subgroup(const tIndex_position& entry, int depth, int reserved = -1, int reserved2 = 0);

    // Row_placer (UI thread): only for the active set of the attached data set. Missing group rows are
    // inserted, with accumulator keys of their own when the set accumulates.
    bool place_item(Tree_data_index_set& index, qItem* item, Row_placement& out) override;
    // One pass over the rows: each item's values go into the keys of the rows above it.
    void refresh_accumulators(Tree_data_index_set& index) override;

    // Property numbers of the source type that the grouping, sorting and filter read as plain paths:
    // a change of one of them moves the item's row.
    std::vector<int> get_monitored_fields() const;

    // The snapshot a collection of the whole source reads (UI thread).
    Collection_snapshot make_snapshot(const CE_Lookup* expansion) const;
    // The source's links between its rows, for the link rows (set_link_rows).
    void snapshot_links(Collection_snapshot& s) const;
    // The description sub-entries of the snapshot's items (`items[i]` is node i).
    void snapshot_descriptions(Collection_snapshot& s, const std::vector<qItem*>& items) const;
    // Whether the links between the rows last collected differ now from those they show (made,
    // deleted, moved to other tasks, an undo): the rows are then to be collected again.
    bool links_changed() const;
    // The link rows of `index` (the attached set's active rows) brought up to the links as they are now
    // without collecting again: each task whose links changed gets, through the manipulator, the rows a
    // whole collection would give it under its row, and its row their flags (opened or closed as
    // `expansion` records it); the link index follows. Answers the first row that changed (the row
    // count when none did), or -1, nothing changed, where that cannot be done in place (a tree source,
    // a collection due or running, a link to an item the rows cannot tell about): the rows are then to
    // be collected again.
    int update_link_rows(Tree_data_index_set& index, Data_set_manipulator& m, const CE_Lookup* expansion);

private:
    // Whether a whole collection would give the item a row, as far as the rows and the source tell
    // without one: 1 yes, 0 no, -1 not known. An item given a row since the last collection is
    // added to `rowed`.
    int would_show(Tree_data_index_set& index, kernel::handle_t item,
                   std::vector<kernel::handle_t>& rowed) const;
    // Whether the instructions' filter keeps the item (true without a filter).
    bool passes_filter(qItem* item) const;
    // The source owner's collection named by set_link_rows; null without one.
    qCollection* link_collection() const;
    // Hands `visit` each live link of `links` between two live items, in the collection's order.
    template <class Visit> void for_each_link(qCollection* links, Visit&& visit) const;
    // Whether the last whole collection had a row for the item.
    bool shows_item(kernel::handle_t item) const;
    Collection_snapshot base_snapshot() const;
    void walk_tree(Collection_snapshot& s, std::vector<qItem*>& items, qItem* item, std::int32_t parent,
                   int level, int depth_limit, int expand_level, const CE_Lookup* expansion) const;

    std::unique_ptr<Auto_collector_instructions> m_code;
    int m_expand_level = 1;
    bool m_remove_intermediate = true;
    qItemPtr m_options;
    std::uint8_t m_own_option = 0;
    bool m_none = true;
    bool m_others = false;
    vq_string m_none_name = "none";
    vq_string m_others_name = "others";
    qType* m_source_type = nullptr;
    qType* m_row_type = nullptr;
    std::vector<std::uint64_t> m_id_filter;
    int m_source_kind = 0;
    qCollection* m_collection = nullptr;
    qItemPtr m_collection_owner; // keeps an owned collection alive
    std::string m_link_rows;
    std::string m_description_rows;
    // The links the last whole collection showed, and the items it had rows for (sorted).
    mutable std::vector<Collection_snapshot::Link> m_links_shown;
    mutable std::vector<kernel::handle_t> m_items_shown;
    qItemPtr m_root;
    int m_member = -1;
    ipointer<iData_set> m_set;
    bool m_code_changed = true;
};

// Instructions for a type alone: no grouping, items sorted by the type's order field (its "Order",
// else "Code", else "Name" property; none of them: source order), used as stored (code 10020).
std::unique_ptr<Auto_collector_instructions>
build_auto_collector_instructions(qType* type, std::uint16_t source_kind,
                                  const Source_descriptor& descriptor);

// Items whose type stands for a collector of their own (source kind 1000), by checked handle.
void register_item_collector(qItem* item, iTree_data_collector* collector);
void unregister_item_collector(qItem* item);
iTree_data_collector* find_item_collector(qItem* item);

// Raised around evaluations whose collection result is to be taken as a collector source.
extern bool get_tree_data_collector;
// Sets the switch for a scope and puts the previous value back.
class Tree_data_collector_switch {
public:
    explicit Tree_data_collector_switch(bool on = true) noexcept : m_previous(get_tree_data_collector) {
        get_tree_data_collector = on;
    }
    ~Tree_data_collector_switch() { get_tree_data_collector = m_previous; }
    Tree_data_collector_switch(const Tree_data_collector_switch&) = delete;
    Tree_data_collector_switch& operator=(const Tree_data_collector_switch&) = delete;

private:
    bool m_previous;
};
