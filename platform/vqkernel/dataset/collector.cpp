#include "vqkernel/dataset/collector.h"

#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/item_reference_reader.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include "vqcore/string_collate.h"
#include "vqcore/vq_date.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

using kernel::script::Script_machine;
using kernel::script::Value;
using kernel::script::Vt;

bool get_tree_data_collector = false;

namespace {

// A property path the kernel reads itself ("Code", "self.Code", "element.Code"): no script run per item.
std::string plain_member(const std::string& text) {
    std::string_view t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.remove_suffix(1);
    if (t.size() > 5 && (t[0] == 's' || t[0] == 'S') && t.substr(1, 4) == std::string_view("elf."))
        t.remove_prefix(5);
    else if (t.size() > 8 && (t[0] == 'e' || t[0] == 'E') && t.substr(1, 7) == std::string_view("lement."))
        t.remove_prefix(8);
    if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_'))
        return {};
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return {};
    return std::string(t);
}

// One expression evaluated on many items with one machine.
class Item_expression {
public:
    Item_expression(Script_machine& machine, const std::string& text) : m_machine(machine) {
        if (text.empty())
            return;
        m_member = plain_member(text);
        m_text = text;
    }
    bool empty() const noexcept { return m_text.empty(); }

    // False (and an empty value) when the expression fails for this item.
    bool evaluate(qItem* item, Value& out) {
        out = Value();
        if (m_text.empty() || !item)
            return false;
        if (!m_member.empty()) {
            if (item->get_type() != m_type) {
                m_type = item->get_type();
                m_no = m_type->get_property_no(m_member);
            }
            if (m_no >= 0 && m_type->get_member(m_no)->kind == member_property) {
                out = kernel::binding::to_value(item->get_property(m_no));
                return true;
            }
        }
        try {
            if (!m_code)
                m_code = kernel::script::compile_cached(m_machine.ns(), m_text,
                                                        kernel::script::Parse_mode::expression);
            // The item is `element` as well as `self`: order-by texts name the element they sort.
            const Value object = Value::from_object(kernel::binding::item_object(item));
            Value outer = std::move(m_machine.element);
            m_machine.element = object;
            try {
                out = m_machine.run(*m_code, object);
            } catch (...) {
                m_machine.element = std::move(outer);
                throw;
            }
            m_machine.element = std::move(outer);
            return !out.is_invalid();
        } catch (const std::exception&) {
            out = Value();
            return false;
        }
    }

private:
    Script_machine& m_machine;
    std::string m_text;
    std::string m_member;
    qType* m_type = nullptr;
    int m_no = -1;
    std::shared_ptr<const kernel::script::Script_code> m_code;
};

// The calendars the rows' loads are held on, each made once per calendar item of a collection. A row
// that names no calendar works Monday to Friday, as the program's calendars do by default.
class Load_calendars {
public:
    std::shared_ptr<const CCalendarCalculator> of(Item_expression& expression, qItem* item) {
        Value v;
        qItem* calendar =
            expression.evaluate(item, v) && !v.is_nullish() ? kernel::binding::answered_item(v) : nullptr;
        auto [at, added] = m_made.try_emplace(calendar);
        if (added) {
            auto made = std::make_shared<CCalendarCalculator>(false);
            if (!calendar || !made->InitCalendarCalculatorFromOldCalendar(calendar))
                made->Init(Calendar_definition{});
            at->second = std::move(made);
        }
        return at->second;
    }

private:
    std::unordered_map<const qItem*, std::shared_ptr<const CCalendarCalculator>> m_made;
};

int kind_rank(const Value& v) {
    if (v.is_invalid() || v.is_nullish())
        return 0;
    switch (v.type()) {
    case Vt::boolean:
    case Vt::long_:
    case Vt::number:
        return 1;
    case Vt::date:
        return 2;
    case Vt::text:
        return 3;
    default:
        return 4;
    }
}

// No value to group by: nothing, or an empty text.
bool is_none(const Value& v) {
    return kind_rank(v) == 0 || (v.type() == Vt::text && v.raw_text().empty());
}

std::uint64_t object_order(const Value& v) {
    if (qItem* item = kernel::binding::object_item(v.object()))
        return item->GetId();
    return reinterpret_cast<std::uintptr_t>(v.object());
}

void capture_prefix(Collected_value& c) {
    if (string_collate_fun != &string_collate_utf8)
        return;
    std::size_t i = 0;
    for (; i < c.text.size() && i < 8; ++i) {
        auto ch = static_cast<unsigned char>(c.text[i]);
        if (ch >= 0x80 || ch == 0)
            break;
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<unsigned char>(ch + ('a' - 'A'));
        c.prefix |= std::uint64_t{ch} << (8 * (7 - i));
    }
    c.prefix_length = static_cast<std::uint8_t>(i);
    c.prefix_complete = i == c.text.size();
    c.prefix_usable = true;
}

Collected_value collected(const Value& v) {
    Collected_value c;
    c.rank = static_cast<std::uint8_t>(kind_rank(v));
    switch (c.rank) {
    case 1:
        c.number = kernel::script::to_double(v);
        break;
    case 2:
        c.whole = v.raw_minutes();
        break;
    case 3:
        c.text = v.raw_text();
        capture_prefix(c);
        break;
    case 4:
        c.whole = static_cast<std::int64_t>(object_order(v));
        break;
    default:
        break;
    }
    return c;
}

// Decides the order of two texts from their prefixes when it can: -1, 1, or 0 for "cannot tell".
int compare_prefixes(const Collected_value& a, const Collected_value& b) {
    const unsigned m = std::min(a.prefix_length, b.prefix_length);
    if (m > 0) {
        const std::uint64_t mask = m >= 8 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> (8 * m));
        const std::uint64_t x = a.prefix & mask, y = b.prefix & mask;
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Equal so far: a whole text that is a prefix of a longer one orders first.
    if (a.prefix_complete && a.prefix_length < b.prefix_length)
        return -1;
    if (b.prefix_complete && b.prefix_length < a.prefix_length)
        return 1;
    return 0;
}

template <class T> int three_way(const T& x, const T& y) {
    return x < y ? -1 : (y < x ? 1 : 0);
}

// A total order over values: kinds first (none, numbers, dates, texts, items), then the value
// (texts by the program's collation, items by id).
int compare_collected(const Collected_value& a, const Collected_value& b) {
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
    case 1:
        return three_way(a.number, b.number);
    case 2:
    case 4:
        return three_way(a.whole, b.whole);
    case 3:
        if (a.prefix_usable && b.prefix_usable)
            if (const int c = compare_prefixes(a, b))
                return c;
        return string_collate_compare(a.text.c_str(), b.text.c_str());
    default:
        return 0;
    }
}

int compare_values(const Value& a, const Value& b) {
    return compare_collected(collected(a), collected(b));
}

vq_string display_of(const Value& v) {
    if (qItem* item = kernel::binding::object_item(v.object()))
        return item->GetDisplayText();
    return vq_string(kernel::script::to_text(v));
}

// A group keeps its value as items keep theirs; one an item cannot hold is kept as no value.
variant group_value_of(const Value& v) {
    try {
        return kernel::binding::to_variant(v);
    } catch (const std::exception&) {
        return variant();
    }
}

int direction_sign(Collector_sort_direction d) {
    return d == Collector_sort_direction::descending ? -1 : 1;
}

CE_Lookup_key item_lookup_key(std::uint16_t level, const qItem* item) noexcept {
    return CE_Lookup_key::for_item(level, item->get_type_code(), item->get_id_lo());
}

// A row opens when the lookup records it expanded, stays closed when it records it collapsed, and
// otherwise opens above the automatic expand level.
bool opens(const CE_Lookup* lookup, const CE_Lookup_key& key, int expand_level) {
    CE_Lookup::State state = lookup ? lookup->get_element(key) : CE_Lookup::not_recorded;
    // An item recorded for every level (by a script) where its own level has no record.
    if (state == CE_Lookup::not_recorded && lookup && key.kind == CE_Lookup_key::kind_item && key.level != 0)
        state = lookup->get_element(CE_Lookup_key::for_item(0, key.type_id, key.value));
    if (state != CE_Lookup::not_recorded)
        return state == CE_Lookup::expanded;
    return key.level < expand_level;
}

bool is_tree_source(std::uint16_t kind) {
    return kind == source_kind_tree || kind == source_kind_recursive_tree;
}

// The groups of one level: each node's group number (distinct values numbered in value order, equal
// values sharing the first one's record) or others/none.
void evaluate_group_level(Collection_snapshot& s, const std::vector<qItem*>& items, std::size_t l,
                          Script_machine& machine) {
    const std::size_t n = s.nodes.size();
    Item_expression e(machine, s.levels[l].group_expression);
    std::vector<Value> values(n);
    std::vector<Collected_value> keys(n);
    std::vector<std::uint32_t> valued;
    std::int32_t* slots = s.group_slots.data() + l * n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!s.keep[i])
            continue;
        if (!e.evaluate(items[i], values[i]))
            slots[i] = s.others_group ? Collection_snapshot::group_others : Collection_snapshot::group_none;
        else if (is_none(values[i]))
            slots[i] = Collection_snapshot::group_none;
        else {
            keys[i] = collected(values[i]);
            valued.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::stable_sort(valued.begin(), valued.end(), [&](std::uint32_t x, std::uint32_t y) {
        return compare_collected(keys[x], keys[y]) < 0;
    });
    auto& groups = s.groups[l];
    for (std::uint32_t i : valued) {
        if (groups.empty() || compare_collected(groups.back().key, keys[i]) != 0) {
            Collected_group g;
            g.key = std::move(keys[i]);
            g.value = group_value_of(values[i]);
            g.text = display_of(values[i]);
            g.hash = String_hash_32::get_hash_value(g.text);
            groups.push_back(std::move(g));
        }
        slots[i] = static_cast<std::int32_t>(groups.size() - 1);
    }
}

// Display texts of groups with a display expression, evaluated on the item that leads each group:
// the first in source order with the same groups at this level and every level above.
void evaluate_group_displays(Collection_snapshot& s, const std::vector<qItem*>& items,
                             Script_machine& machine) {
    const std::size_t n = s.nodes.size();
    std::vector<std::uint32_t> chain(n, 0);
    std::unordered_map<std::uint64_t, std::uint32_t> chains;
    for (std::size_t l = 0; l < s.levels.size(); ++l) {
        Item_expression display(machine, s.levels[l].display_expression);
        chains.clear();
        Value shown;
        for (std::size_t i = 0; i < n; ++i) {
            if (!s.keep[i])
                continue;
            const std::int32_t slot = s.group_slots[l * n + i];
            const std::uint64_t key = std::uint64_t{chain[i]} << 32 | static_cast<std::uint32_t>(slot + 2);
            const auto [it, first] = chains.try_emplace(key, static_cast<std::uint32_t>(chains.size()));
            chain[i] = it->second;
            if (first && slot >= 0 && !display.empty() && display.evaluate(items[i], shown))
                s.group_displays[l].emplace(static_cast<std::uint32_t>(i), display_of(shown));
        }
    }
}

// A link's row under one of its tasks: the link, the task at its other end, and the side the task
// stands on (100: the link's start, 200: its end).
struct Link_row {
    kernel::handle_t link, other;
    std::uint8_t kind;
};
using Link_rows_by_task = std::unordered_map<kernel::handle_t, std::vector<Link_row>>;

// The link rows of each task (with `only`, of that task alone): under a task its links from it first,
// then those into it; each run in link order.
void gather_link_rows(const std::vector<Collection_snapshot::Link>& links, Link_rows_by_task& out,
                      kernel::handle_t only = 0) {
    for (const Collection_snapshot::Link& l : links) {
        if (!only || l.from == only)
            out[l.from].push_back({l.link, l.to, Tree_data_item::row_kind_link});
        if (!only || l.to == only)
            out[l.to].push_back({l.link, l.from, Tree_data_item::row_kind_200});
    }
    for (auto& [task, rows] : out)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Link_row& a, const Link_row& b) { return a.kind < b.kind; });
}

// A task's row as its links leave it: with link rows it has children, collected with it, and it opens
// only where the planner opened it.
void mark_linked_task(Tree_data_item& row, bool linked, const CE_Lookup* lookup, std::uint32_t type_code,
                      std::uint32_t id_lo) {
    row.flags &= static_cast<std::uint16_t>(~(Tree_data_item::flag_has_children |
                                              Tree_data_item::flag_children_collected |
                                              Tree_data_item::flag_collapsed));
    if (!linked)
        return;
    row.flags |= Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected;
    if (!opens(lookup, CE_Lookup_key::for_item(row.level, type_code, id_lo), 0))
        row.flags |= Tree_data_item::flag_collapsed;
}

// The row of a link under its task's row, one level deeper: the link's item, the task at its other end.
Tree_data_item link_row_under(const Tree_data_item& task, const Link_row& l) {
    Tree_data_item row;
    row.level = static_cast<std::uint16_t>(task.level + 1);
    row.row_kind = l.kind;
    row.row_type = task.row_type;
    row.item = l.link;
    row.linked_entries[0] = l.other;
    return row;
}

Tree_link_info link_record(const Tree_data_item& task, const Link_row& l) {
    return {l.link, l.kind, l.link, task.item, l.other};
}

// A row's description sub-entries under it, one level deeper, which the sheet shows no row for.
Tree_data_item sub_entry_under(const Tree_data_item& owner, const Collection_snapshot::Sub_entry& e) {
    Tree_data_item row;
    row.level = static_cast<std::uint16_t>(owner.level + 1);
    row.row_kind = e.kind;
    row.row_type = owner.row_type;
    row.item = e.item;
    row.flags2 = Tree_data_item::flag2_not_shown;
    return row;
}

class Collection_run {
public:
    Collection_run(const Collection_snapshot& s, const std::atomic<bool>* cancel, std::atomic<int>* rows,
                   const Collection_publisher* publisher)
        : m_s(s), m_cancel(cancel), m_progress(rows),
          m_publisher(publisher && publisher->publish ? publisher : nullptr),
          m_next_publish(m_publisher ? std::max(1, m_publisher->first_rows) : 0),
          m_index(std::make_shared<Data_set_index>()) {}

    std::shared_ptr<Data_set_index> run() {
        const std::size_t n = m_s.nodes.size();
        if (m_s.keep.size() != n)
            return nullptr; // never evaluated
        if (m_s.accumulators && m_s.accumulators->get_accumulators_count() > 0)
            m_index->accumulated = std::make_shared<iData_accumulator>(accumulated_by());
        gather_link_rows(m_s.links, m_links);
        // A link has a row under each of its two tasks at most: the records never move as they grow.
        m_link_records.reserve(2 * m_s.links.size());
        for (const Collection_snapshot::Sub_entry& e : m_s.sub_entries)
            m_sub_entries[e.owner].push_back(e);
        std::vector<std::uint32_t> top;
        std::vector<std::uint32_t> chain;
        if (is_tree_source(m_s.source_kind)) {
            m_children.assign(n, {});
            for (std::size_t i = 0; i < n; ++i) {
                if (!m_s.keep[i])
                    continue;
                const auto parent = m_s.nodes[i].parent;
                if (parent < 0)
                    top.push_back(static_cast<std::uint32_t>(i));
                else
                    m_children[static_cast<std::size_t>(parent)].push_back(static_cast<std::uint32_t>(i));
            }
            if (!emit_tree(top, m_s.base_level, chain))
                return nullptr;
        } else {
            // Values kept per period are totalled in a row of their own, the last one.
            const std::uint32_t total = phased() ? new_acc_key() : 0;
            if (total != 0) {
                m_index->accumulated->set_total_key(total);
                chain.push_back(total);
            }
            for (std::size_t i = 0; i < n; ++i)
                if (m_s.keep[i])
                    top.push_back(static_cast<std::uint32_t>(i));
            if (!emit_groups(top, 0, m_s.base_level, chain))
                return nullptr;
            if (total != 0)
                emit(total_row(total));
        }
        m_index->links.fill(std::move(m_link_records));
        return m_index;
    }

private:
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    void accumulate(std::uint32_t node, const std::vector<std::uint32_t>& chain) {
        if (!m_index->accumulated || chain.empty())
            return;
        const std::size_t n = m_s.nodes.size();
        const int count = m_s.accumulators->get_accumulators_count();
        std::vector<double> values(static_cast<std::size_t>(count));
        for (int a = 0; a < count; ++a)
            values[static_cast<std::size_t>(a)] =
                m_s.accumulator_values[static_cast<std::size_t>(a) * n + node];
        iData_accumulator& acc = *m_index->accumulated;
        for (std::uint32_t key : chain)
            acc.add(key, values);
        const bool calendars = m_s.accumulator_calendars.size() == values.size() * n;
        for (int a = 0; a < count && m_s.accumulator_spans.size() == 2 * values.size() * n; ++a) {
            const std::size_t at = 2 * (static_cast<std::size_t>(a) * n + node);
            const double from = m_s.accumulator_spans[at], to = m_s.accumulator_spans[at + 1];
            if (std::isnan(from) || std::isnan(to))
                continue;
            const CCalendarCalculator* calendar =
                calendars ? m_s.accumulator_calendars[static_cast<std::size_t>(a) * n + node].get() : nullptr;
            for (std::uint32_t key : chain)
                acc.add_span(key, a, from, to, values[static_cast<std::size_t>(a)], calendar);
        }
    }

    bool phased() const { return m_index->accumulated && m_s.accumulators->has_phased_accumulators(); }

    // The definition this collection accumulates by: periods over the span of its rows.
    std::shared_ptr<const Data_accumulator_definition> accumulated_by() const {
        const std::size_t n = m_s.nodes.size();
        double from = INFINITY, to = -INFINITY;
        for (std::size_t k = 0; k + 1 < m_s.accumulator_spans.size(); k += 2) {
            const std::size_t node = (k / 2) % std::max<std::size_t>(n, 1);
            if (node >= m_s.keep.size() || !m_s.keep[node] || std::isnan(m_s.accumulator_spans[k]) ||
                std::isnan(m_s.accumulator_spans[k + 1]))
                continue;
            from = std::min(from, m_s.accumulator_spans[k]);
            to = std::max(to, m_s.accumulator_spans[k + 1]);
        }
        return m_s.accumulators->for_collection(m_s.accumulators, from, to, m_s.today);
    }

    Tree_data_item total_row(std::uint32_t key) {
        Tree_data_item row;
        row.level = m_s.base_level;
        row.row_kind = row_kind_group;
        row.row_type = m_s.row_type;
        row.accumulator_key = key;
        Data_set_group g;
        g.level = m_s.base_level;
        g.display = vq_string("Totale");
        row.group_keys[0] = m_index->add_group(std::move(g));
        return row;
    }

    std::uint32_t new_acc_key() { return m_index->accumulated ? m_index->accumulated->new_key() : 0; }

    void sort_items(std::vector<std::uint32_t>& items) const {
        const std::size_t n = m_s.nodes.size();
        if (m_s.sort_keys.empty())
            return;
        std::stable_sort(items.begin(), items.end(), [&](std::uint32_t x, std::uint32_t y) {
            for (std::size_t k = 0; k < m_s.sort_keys.size(); ++k) {
                const int c = compare_collected(m_s.sort_values[k * n + x], m_s.sort_values[k * n + y]);
                if (c != 0)
                    return c * direction_sign(m_s.sort_keys[k].direction) < 0;
            }
            return false;
        });
    }

    bool collapsed_at(const CE_Lookup_key& key) const {
        return !opens(m_s.lookup.get(), key, m_s.auto_expand_level);
    }

    // The row goes straight to the end of the index, with no list of the rows beside it: the rows
    // are written once, into memory the index keeps. Each full leaf splits in its middle, so the leaves
    // the fill leaves behind are half full: a planner's edits (a task opened on its link rows, an
    // activity added) put their rows in without splitting a leaf each.
    void emit(const Tree_data_item& row) {
        m_index->insert_row(m_index->size(), row);
        const auto placed = static_cast<std::size_t>(m_index->size());
        if (m_progress)
            m_progress->store(static_cast<int>(placed), std::memory_order_relaxed);
        if (m_publisher && placed >= m_next_publish) {
            m_next_publish = placed * 2;
            if (!m_publisher->wanted || m_publisher->wanted->load(std::memory_order_acquire))
                publish();
        }
    }

    // The rows so far go out in an index of their own, copied leaf by leaf in their order; doubling
    // the count between hand-outs keeps their cost within that of the finished index.
    void publish() {
        auto so_far = std::make_shared<Data_set_index>();
        so_far->copy_groups_from(*m_index);
        so_far->links.insert_to_tree_link_index(m_link_records);
        tIndex_node_base* leaf = nullptr;
        int slot = 0;
        if (m_index->entry_at_row(0, &leaf, &slot))
            for (; leaf; leaf = leaf->next_leaf(true))
                for (int s = 0; s < leaf->count; ++s)
                    so_far->insert_row(so_far->size(),
                                       *reinterpret_cast<const Tree_data_item*>(leaf->entry_at(s)));
        m_publisher->publish(std::move(so_far));
    }

    Tree_data_item item_row(std::uint32_t node, std::uint16_t level) const {
        Tree_data_item row;
        row.level = level;
        row.row_kind = row_kind_item;
        row.row_type = m_s.row_type;
        row.item = m_s.nodes[node].handle;
        const auto& n = m_s.nodes[node];
        mark_linked_task(row, m_links.count(row.item) != 0, m_s.lookup.get(), n.type_code, n.id_lo);
        return row;
    }

    // The link rows under a task's row, one level deeper: the link's item, the task at its other end.
    void emit_link_rows(const Tree_data_item& task) {
        const auto found = m_links.find(task.item);
        if (found == m_links.end())
            return;
        for (const Link_row& l : found->second) {
            m_link_records.push_back(link_record(task, l));
            emit(link_row_under(task, l));
        }
    }

    // The row's description sub-entries after its link rows, as the manipulator keeps them.
    void emit_sub_entries(const Tree_data_item& owner) {
        const auto found = m_sub_entries.find(owner.item);
        if (found != m_sub_entries.end())
            for (const Collection_snapshot::Sub_entry& e : found->second)
                emit(sub_entry_under(owner, e));
    }

    bool emit_groups(std::vector<std::uint32_t>& items, std::size_t l, std::uint16_t level,
                     std::vector<std::uint32_t>& chain) {
        if (cancelled())
            return false;
        if (l == m_s.levels.size()) {
            sort_items(items);
            for (std::uint32_t i : items) {
                const Tree_data_item row = item_row(i, level);
                emit(row);
                accumulate(i, chain);
                emit_link_rows(row);
                emit_sub_entries(row);
            }
            return true;
        }
        const std::int32_t* slots = m_s.group_slots.data() + l * m_s.nodes.size();
        // Items with a value by group (in value order, or in order of first appearance), then the
        // others group, then the none group; every run in source order.
        std::vector<std::uint32_t> valued, others, none;
        for (std::uint32_t i : items) {
            const std::int32_t slot = slots[i];
            (slot >= 0 ? valued : slot == Collection_snapshot::group_others ? others : none).push_back(i);
        }
        const auto direction = m_s.levels[l].sort_direction;
        if (direction == Collector_sort_direction::none) {
            std::unordered_map<std::int32_t, std::uint32_t> first_seen;
            for (std::uint32_t i : valued)
                first_seen.try_emplace(slots[i], static_cast<std::uint32_t>(first_seen.size()));
            std::stable_sort(valued.begin(), valued.end(), [&](std::uint32_t x, std::uint32_t y) {
                return first_seen[slots[x]] < first_seen[slots[y]];
            });
        } else {
            const bool descending = direction == Collector_sort_direction::descending;
            std::stable_sort(valued.begin(), valued.end(), [&](std::uint32_t x, std::uint32_t y) {
                return descending ? slots[y] < slots[x] : slots[x] < slots[y];
            });
        }
        const auto& displays = m_s.group_displays[l];
        for (std::size_t begin = 0; begin < valued.size();) {
            std::size_t end = begin + 1;
            while (end < valued.size() && slots[valued[end]] == slots[valued[begin]])
                ++end;
            std::vector<std::uint32_t> run(valued.begin() + static_cast<std::ptrdiff_t>(begin),
                                           valued.begin() + static_cast<std::ptrdiff_t>(end));
            const Collected_group& record = m_s.groups[l][static_cast<std::size_t>(slots[run.front()])];
            Data_set_group g;
            g.level = level;
            g.value = record.value;
            const auto shown = displays.find(run.front());
            g.display = shown != displays.end() ? shown->second : record.text;
            g.hash = record.hash;
            if (!emit_group(std::move(g), run, l, level, chain, true))
                return false;
            begin = end;
        }
        if (!others.empty()) {
            Data_set_group g;
            g.level = level;
            g.display = m_s.others_name;
            if (!emit_group(std::move(g), others, l, level, chain, false))
                return false;
        }
        if (!none.empty()) {
            if (m_s.none_group) {
                Data_set_group g;
                g.level = level;
                g.display = m_s.none_name;
                if (!emit_group(std::move(g), none, l, level, chain, false))
                    return false;
            } else if (!emit_groups(none, l + 1, level, chain)) {
                return false;
            }
        }
        return true;
    }

    bool emit_group(Data_set_group g, std::vector<std::uint32_t>& members, std::size_t l, std::uint16_t level,
                    std::vector<std::uint32_t>& chain, bool own_value) {
        Tree_data_item row;
        row.level = level;
        row.row_kind = row_kind_group;
        row.row_type = m_s.row_type;
        row.flags = Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected;
        if (own_value)
            row.flags |= Tree_data_item::flag_group_own_value;
        if (collapsed_at(CE_Lookup_key{level, CE_Lookup_key::kind_group, 0, g.hash}))
            row.flags |= Tree_data_item::flag_collapsed;
        row.accumulator_key = new_acc_key();
        row.group_keys[0] = m_index->add_group(std::move(g));
        emit(row);
        if (row.accumulator_key)
            chain.push_back(row.accumulator_key);
        const bool ok = emit_groups(members, l + 1, static_cast<std::uint16_t>(level + 1), chain);
        if (row.accumulator_key)
            chain.pop_back();
        return ok;
    }

    bool emit_tree(std::vector<std::uint32_t>& siblings, std::uint16_t level,
                   std::vector<std::uint32_t>& chain) {
        if (cancelled())
            return false;
        sort_items(siblings);
        for (std::uint32_t i : siblings) {
            const auto& node = m_s.nodes[i];
            Tree_data_item row = item_row(i, level);
            if (node.has_children) {
                row.flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_collapsed);
                row.flags |= Tree_data_item::flag_has_children;
                if (node.children_walked) {
                    row.flags |= Tree_data_item::flag_children_collected;
                    if (collapsed_at(CE_Lookup_key::for_item(level, node.type_code, node.id_lo)))
                        row.flags |= Tree_data_item::flag_collapsed;
                } else {
                    row.flags |= Tree_data_item::flag_collapsed | Tree_data_item::flag_pending_mark;
                }
                row.accumulator_key = new_acc_key();
            }
            emit(row);
            accumulate(i, chain);
            emit_link_rows(row);
            emit_sub_entries(row);
            if (node.has_children && node.children_walked) {
                if (row.accumulator_key)
                    chain.push_back(row.accumulator_key);
                if (!emit_tree(m_children[i], static_cast<std::uint16_t>(level + 1), chain))
                    return false;
                if (row.accumulator_key)
                    chain.pop_back();
            }
        }
        return true;
    }

    const Collection_snapshot& m_s;
    const std::atomic<bool>* m_cancel;
    std::atomic<int>* m_progress;
    const Collection_publisher* m_publisher;
    std::size_t m_next_publish;
    std::shared_ptr<Data_set_index> m_index;
    std::vector<Tree_link_info> m_link_records; // filed in the index at once, when the rows are made
    std::vector<std::vector<std::uint32_t>> m_children;
    Link_rows_by_task m_links;
    std::unordered_map<kernel::handle_t, std::vector<Collection_snapshot::Sub_entry>> m_sub_entries;
};

std::mutex g_item_collectors_mutex;
std::unordered_map<kernel::handle_t, ipointer<iTree_data_collector>>& item_collectors() {
    static std::unordered_map<kernel::handle_t, ipointer<iTree_data_collector>> map;
    return map;
}

} // namespace

// ---- expansion keys

bool ce_lookup_key_of(const Data_set_index& index, const Tree_data_item& entry, CE_Lookup_key& out) {
    if (entry.row_kind == row_kind_group) {
        const Data_set_group* g = index.group_of(entry);
        if (!g || g->hash == 0 || !(entry.flags & Tree_data_item::flag_group_own_value))
            return false;
        out = CE_Lookup_key{entry.level, CE_Lookup_key::kind_group, 0, g->hash};
        return true;
    }
    qItem* item = qItem::from_handle(entry.item);
    if (!item)
        return false;
    out = item_lookup_key(entry.level, item);
    return true;
}

// ---- collection

void evaluate_snapshot(Collection_snapshot& s, const std::vector<qItem*>& items, Script_machine& machine) {
    const std::size_t n = s.nodes.size();
    assert(items.size() == n);
    Value v;
    s.keep.assign(n, 1);
    if (!s.filter.empty()) {
        Item_expression filter(machine, s.filter);
        for (std::size_t i = 0; i < n; ++i)
            s.keep[i] = filter.evaluate(items[i], v) && kernel::script::to_bool(v) ? 1 : 0;
    }
    s.sort_values.assign(s.sort_keys.size() * n, Collected_value());
    for (std::size_t k = 0; k < s.sort_keys.size(); ++k) {
        Item_expression e(machine, s.sort_keys[k].expression);
        for (std::size_t i = 0; i < n; ++i)
            if (s.keep[i] && e.evaluate(items[i], v))
                s.sort_values[k * n + i] = collected(v);
    }
    // Trees have no group levels.
    const bool tree = is_tree_source(s.source_kind);
    const std::size_t levels = tree ? 0 : s.levels.size();
    // A node's values add up only into the rows above it: its group rows, its parents in a tree, or the
    // row that totals what is kept per period. The rows of an ungrouped list without such a total and a
    // tree's top rows have none, and run no accumulator expression.
    const int accumulators = s.accumulators ? s.accumulators->get_accumulators_count() : 0;
    const bool totalled = accumulators > 0 && s.accumulators->has_phased_accumulators();
    const auto sums_above = [&](std::size_t i) {
        return levels > 0 || totalled || (tree && s.nodes[i].parent >= 0);
    };
    s.accumulator_values.assign(static_cast<std::size_t>(accumulators) * n, 0.0);
    for (int a = 0; a < accumulators; ++a) {
        Item_expression e(machine, s.accumulators->get_accumulator(a).expression);
        for (std::size_t i = 0; i < n; ++i)
            if (s.keep[i] && sums_above(i) && e.evaluate(items[i], v))
                s.accumulator_values[static_cast<std::size_t>(a) * n + i] = kernel::script::to_double(v);
    }
    // Where each row's value lies, for the accumulators that keep a value per period.
    s.accumulator_spans.clear();
    if (accumulators > 0 && s.accumulators->has_phased_accumulators()) {
        s.accumulator_spans.assign(2 * static_cast<std::size_t>(accumulators) * n, NAN);
        for (int a = 0; a < accumulators; ++a) {
            const Data_accumulator_definition::Accumulator& d = s.accumulators->get_accumulator(a);
            if (d.from_expression.empty() || d.to_expression.empty())
                continue;
            Item_expression from(machine, d.from_expression), to(machine, d.to_expression);
            Value w;
            for (std::size_t i = 0; i < n; ++i) {
                if (!s.keep[i] || !from.evaluate(items[i], v) || !to.evaluate(items[i], w) ||
                    v.is_nullish() || w.is_nullish())
                    continue;
                const double x = kernel::script::to_double(v), y = kernel::script::to_double(w);
                double lo = std::min(x, y), hi = std::max(x, y);
                s.accumulators->span_of(a, lo, hi);
                const std::size_t at = 2 * (static_cast<std::size_t>(a) * n + i);
                s.accumulator_spans[at] = lo;
                s.accumulator_spans[at + 1] = hi;
            }
        }
        Load_calendars calendars;
        for (int a = 0; a < accumulators; ++a) {
            const Data_accumulator_definition::Accumulator& d = s.accumulators->get_accumulator(a);
            if (d.kind != Data_accumulator_definition::kind_phased_load || d.calendar_expression.empty())
                continue;
            if (s.accumulator_calendars.empty())
                s.accumulator_calendars.resize(static_cast<std::size_t>(accumulators) * n);
            Item_expression e(machine, d.calendar_expression);
            for (std::size_t i = 0; i < n; ++i)
                if (s.keep[i])
                    s.accumulator_calendars[static_cast<std::size_t>(a) * n + i] = calendars.of(e, items[i]);
        }
    }
    s.group_slots.assign(levels * n, Collection_snapshot::group_none);
    s.groups.assign(levels, {});
    s.group_displays.assign(levels, {});
    for (std::size_t l = 0; l < levels; ++l)
        evaluate_group_level(s, items, l, machine);
    const bool displays =
        std::any_of(s.levels.begin(), s.levels.begin() + static_cast<std::ptrdiff_t>(levels),
                    [](const Collector_group_level& g) { return !g.display_expression.empty(); });
    if (displays)
        evaluate_group_displays(s, items, machine);
}

std::shared_ptr<Data_set_index> run_collection(const Collection_snapshot& snapshot,
                                               const std::atomic<bool>* cancel, std::atomic<int>* rows,
                                               const Collection_publisher* publisher) {
    Collection_run run(snapshot, cancel, rows, publisher);
    return run.run();
}

vq_string data_set_row_text(const Data_set_index& index, const Tree_data_item& entry) {
    if (entry.row_kind == row_kind_group) {
        const Data_set_group* g = index.group_of(entry);
        return g ? g->display : vq_string();
    }
    qItem* item = qItem::from_handle(entry.item);
    return item ? item->GetDisplayText() : vq_string();
}

// ---- iTree_data_collector

iTree_data_collector::~iTree_data_collector() = default;

bool iTree_data_collector::collect_data_asynch(Data_set_worker_job* job) {
    if (!job || job->get_kind() != Data_set_worker_job::kind_collect)
        return false;
    set_running_job(job);
    data_set_worker.add_job(job);
    return true;
}

bool iTree_data_collector::collect_subdata_asynch(Data_set_worker_job* job) {
    if (!job || job->get_kind() != Data_set_worker_job::kind_subdata)
        return false;
    data_set_worker.add_job(job);
    return true;
}

void iTree_data_collector::set_running_job(Data_set_worker_job* job) {
    std::lock_guard lock(m_job_mutex);
    m_running_job = job;
}

Data_set_worker_job* iTree_data_collector::get_running_job() const {
    std::lock_guard lock(m_job_mutex);
    return static_cast<Data_set_worker_job*>(m_running_job.get());
}

void iTree_data_collector::on_job_finished(Data_set_worker_job* job) {
    std::lock_guard lock(m_job_mutex);
    if (m_running_job.get() == job)
        m_running_job.reset();
}

void iTree_data_collector::wait_for_collect_data_asynch_lock_release() {
    ipointer<Data_set_worker_job> job;
    {
        std::lock_guard lock(m_job_mutex);
        job = static_cast<Data_set_worker_job*>(m_running_job.get());
    }
    if (!job)
        return;
#ifndef NDEBUG
    // The worker may need an index this thread holds: waiting here would never end.
    if (qThread* thread = Qarta_server::get_current_calling_thread())
        for (const auto& held : thread->m_lock_state.held_indexes)
            assert(held.reads == 0 && held.exclusive == 0 &&
                   "waiting for a collection while holding an index");
#endif
    job->wait_completed();
    // Readers want the new rows now, not at the next idle pass.
    job->hand_over();
}

// ---- Auto_data_collector

Auto_data_collector::Auto_data_collector() = default;

Auto_data_collector::~Auto_data_collector() {
    if (m_set && m_set->get_collector() == this)
        m_set->set_collector(nullptr);
}

void Auto_data_collector::set_auto_expand_level(int level) noexcept {
    m_expand_level = std::clamp(level, 1, 63);
}

int Auto_data_collector::get_expression_sets_count() const {
    int sets = 1;
    if (m_code)
        for (const Collector_tree_level& level : m_code->get_tree_levels())
            sets = std::max(sets, level.expression_set + 1);
    return sets;
}

void Auto_data_collector::set_auto_code(const Auto_collector_instructions& instructions) {
    m_code = instructions.flat_copy();
    if (m_code->get_expand_level() > 0)
        set_auto_expand_level(m_code->get_expand_level());
    m_none = m_code->has_none_group() || m_none;
    m_others = m_code->has_others_group() || m_others;
    m_code_changed = true;
}

Auto_data_collector::Grouping_state Auto_data_collector::get_grouping_state() const noexcept {
    Grouping_state state{};
    const std::size_t levels = m_code ? m_code->get_group_levels().size() : 0;
    state[0] = static_cast<std::int32_t>(levels);
    for (std::size_t n = 1; n <= std::min(levels, max_grouping_criterions); ++n)
        state[n] = static_cast<std::int32_t>(n);
    return state;
}

void Auto_data_collector::set_none_group(bool use, const vq_string& name) {
    m_none = use;
    m_none_name = name;
}

void Auto_data_collector::set_others_group(bool use, const vq_string& name) {
    m_others = use;
    m_others_name = name;
}

void Auto_data_collector::set_id_filter(std::vector<std::uint64_t> ids) {
    std::sort(ids.begin(), ids.end());
    m_id_filter = std::move(ids);
}

int Auto_data_collector::set_source_collection(qCollection* collection) {
    m_collection = collection;
    m_root = qItemPtr();
    m_member = -1;
    m_collection_owner = collection ? collection->get_owner() : nullptr;
    m_source_kind = !collection               ? 0
                    : collection->get_owner() ? source_kind_owned_collection
                                              : source_kind_unowned_collection;
    if (collection && !m_source_type)
        m_source_type = collection->get_element_type();
    return m_source_kind;
}

int Auto_data_collector::set_source_tree(qItem* root, int member, bool recursive) {
    m_collection = nullptr;
    m_collection_owner = qItemPtr();
    m_root = root;
    m_member = member;
    m_source_kind = root ? (recursive ? source_kind_recursive_tree : source_kind_tree) : 0;
    return m_source_kind;
}

int Auto_data_collector::attach_to_set(iData_set* set) {
    if (!set)
        return 0;
    const bool same = m_set.get() == set && set->get_collector() == this;
    m_set = set;
    set->set_collector(this);
    if (same && set->is_collected() && !m_code_changed)
        return 0;
    return 1;
}

Collection_snapshot Auto_data_collector::base_snapshot() const {
    Collection_snapshot s;
    s.source_kind = static_cast<std::uint16_t>(m_source_kind);
    s.none_group = m_none;
    s.others_group = m_others;
    s.none_name = m_none_name;
    s.others_name = m_others_name;
    s.auto_expand_level = m_expand_level;
    s.row_type = m_row_type ? static_cast<std::uint16_t>(m_row_type->get_type_code() & 0xFFFF) : 0;
    if (m_code) {
        s.descriptor = m_code->get_source_descriptor();
        s.levels = m_code->get_group_levels();
        s.sort_keys = m_code->get_sort_keys();
        s.filter = m_code->get_filter_expression();
    }
    if (m_accumulator)
        s.accumulators = m_accumulator->share_definition();
    s.today = vq_date::Now().GetData();
    return s;
}

void Auto_data_collector::walk_tree(Collection_snapshot& s, std::vector<qItem*>& items, qItem* item,
                                    std::int32_t parent, int level, int depth_limit, int expand_level,
                                    const CE_Lookup* expansion) const {
    if (!item || item->is_deleted())
        return;
    if (!m_id_filter.empty() && !std::binary_search(m_id_filter.begin(), m_id_filter.end(), item->GetId()))
        return;
    const auto me = static_cast<std::int32_t>(s.nodes.size());
    Collection_snapshot::Node node;
    node.handle = item->get_handle();
    node.type_code = item->get_type_code();
    node.id_lo = item->get_id_lo();
    node.parent = parent;
    // Kind 5 shows the root's elements as one level; kind 6 walks on through the same member.
    qCollection* children = m_source_kind == source_kind_recursive_tree && m_member >= 0
                                ? item->get_collection(m_member)
                                : nullptr;
    node.has_children = children && children->GetElementsNo() > 0;
    s.nodes.push_back(node);
    items.push_back(item);
    if (!children || children->GetElementsNo() == 0)
        return;
    const bool open =
        opens(expansion, item_lookup_key(static_cast<std::uint16_t>(level), item), expand_level);
    if (!open || depth_limit <= 0)
        return;
    s.nodes[static_cast<std::size_t>(me)].children_walked = true;
    for (int i = 0; i < children->GetElementsNo(); ++i)
        walk_tree(s, items, children->GetAt(i), me, level + 1, depth_limit - 1, expand_level, expansion);
}

Collection_snapshot Auto_data_collector::make_snapshot(const CE_Lookup* expansion) const {
    Collection_snapshot s = base_snapshot();
    if (expansion)
        s.lookup = expansion->clone();
    std::vector<qItem*> items;
    if (m_collection) {
        const int count = m_collection->GetElementsNo();
        s.nodes.reserve(static_cast<std::size_t>(count));
        items.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            qItem* item = m_collection->GetAt(i);
            if (!item || item->is_deleted() ||
                (!m_id_filter.empty() &&
                 !std::binary_search(m_id_filter.begin(), m_id_filter.end(), item->GetId())))
                continue;
            Collection_snapshot::Node node;
            node.handle = item->get_handle();
            node.type_code = item->get_type_code();
            node.id_lo = item->get_id_lo();
            s.nodes.push_back(node);
            items.push_back(item);
        }
    } else if (m_root) {
        qCollection* top = m_member >= 0 ? m_root->get_collection(m_member) : nullptr;
        if (top)
            for (int i = 0; i < top->GetElementsNo(); ++i)
                walk_tree(s, items, top->GetAt(i), -1, 1, 50, m_expand_level, expansion);
    }
    snapshot_links(s);
    snapshot_descriptions(s, items);
    evaluate_snapshot(s, items, Script_machine::current());
    return s;
}

void Auto_data_collector::snapshot_descriptions(Collection_snapshot& s,
                                                const std::vector<qItem*>& items) const {
    if (m_description_rows.empty())
        return;
    // The collection's number found once per type; an item that has none made yet has no descriptions
    // (none is made for it here).
    const qType* type = nullptr;
    int member = -1;
    kernel::Property_reader pin("Pin");
    std::vector<Collection_snapshot::Sub_entry> linked;
    for (qItem* item : items) {
        if (!item || !item->get_type())
            continue;
        if (item->get_type() != type) {
            type = item->get_type();
            member = type->get_member_no(m_description_rows);
        }
        const qCollection* descriptions = member >= 0 ? item->find_collection(member) : nullptr;
        if (!descriptions)
            continue;
        // Those standing in the row first, then those pinned to a figure of it.
        linked.clear();
        for (int i = 0; i < descriptions->GetElementsNo(); ++i) {
            qItem* d = descriptions->GetAt(i);
            if (!d || d->is_deleted())
                continue;
            const bool pinned = pin.read(d).ToLong() != 0;
            (pinned ? linked : s.sub_entries)
                .push_back({item->get_handle(), d->get_handle(),
                            pinned ? Tree_data_item::row_kind_linked_description
                                   : Tree_data_item::row_kind_description});
        }
        s.sub_entries.insert(s.sub_entries.end(), linked.begin(), linked.end());
    }
}

qCollection* Auto_data_collector::link_collection() const {
    qItem* owner = m_collection ? m_collection->get_owner() : m_root.get();
    return !m_link_rows.empty() && owner ? owner->get_collection(m_link_rows.c_str()) : nullptr;
}

void Auto_data_collector::snapshot_links(Collection_snapshot& s) const {
    qCollection* links = link_collection();
    if (!links) {
        m_links_shown.clear();
        return;
    }
    m_items_shown.clear();
    m_items_shown.reserve(s.nodes.size());
    for (const Collection_snapshot::Node& n : s.nodes)
        m_items_shown.push_back(n.handle);
    std::sort(m_items_shown.begin(), m_items_shown.end());
    m_items_shown.erase(std::unique(m_items_shown.begin(), m_items_shown.end()), m_items_shown.end());
    m_links_shown.clear();
    for_each_link(links, [&](const Collection_snapshot::Link& link) {
        // A link between two rows of the source.
        if (shows_item(link.from) && shows_item(link.to))
            m_links_shown.push_back(link);
    });
    s.links = m_links_shown;
}

bool Auto_data_collector::shows_item(kernel::handle_t item) const {
    return std::binary_search(m_items_shown.begin(), m_items_shown.end(), item);
}

template <class Visit> void Auto_data_collector::for_each_link(qCollection* links, Visit&& visit) const {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread)
        return;
    // Read after every gesture over all of a project's links: the ends are read in place.
    kernel::Item_reference_reader predecessor("Predecessor"), successor("Successor");
    const auto handle_of = [](qItem* end) -> kernel::handle_t {
        return end && !end->is_deleted() ? end->get_handle() : 0;
    };
    for (int i = 0; i < links->GetElementsNo(); ++i) {
        qItem* link = links->GetAt(i);
        if (!link || link->is_deleted())
            continue;
        const kernel::handle_t from = handle_of(predecessor.read(thread, link));
        const kernel::handle_t to = from ? handle_of(successor.read(thread, link)) : 0;
        // One that joins a task to itself is no link.
        if (from && to && from != to)
            visit(Collection_snapshot::Link{link->get_handle(), from, to});
    }
}

bool Auto_data_collector::links_changed() const {
    qCollection* links = link_collection();
    if (!links)
        return !m_links_shown.empty();
    // The links now, in order, against those shown: one shown as it still is needs no look at the rows
    // (its ends were rows then, and the rows are the same); another between two rows differs.
    std::size_t at = 0;
    bool differ = false;
    for_each_link(links, [&](const Collection_snapshot::Link& now) {
        if (differ)
            return;
        const Collection_snapshot::Link* was = at < m_links_shown.size() ? &m_links_shown[at] : nullptr;
        if (was && was->link == now.link && was->from == now.from && was->to == now.to)
            ++at;
        else if (shows_item(now.from) && shows_item(now.to))
            differ = true;
    });
    return differ || at != m_links_shown.size();
}

bool Auto_data_collector::passes_filter(qItem* item) const {
    const std::string& filter = m_code ? m_code->get_filter_expression() : std::string();
    if (filter.empty())
        return true;
    Value v;
    Item_expression e(Script_machine::current(), filter);
    return e.evaluate(item, v) && kernel::script::to_bool(v);
}

int Auto_data_collector::would_show(Tree_data_index_set& index, kernel::handle_t item,
                                    std::vector<kernel::handle_t>& rowed) const {
    if (shows_item(item) || std::find(rowed.begin(), rowed.end(), item) != rowed.end())
        return 1;
    // Made since the last collection: a row of its own says it belongs.
    if (data_set_rows::find_item_row(index, item) >= 0) {
        rowed.push_back(item);
        return 1;
    }
    qItem* it = qItem::from_handle(item);
    if (m_collection && it && !m_collection->is_all_items() && m_collection->find_position(it) < 0)
        return 0;
    return -1;
}

int Auto_data_collector::update_link_rows(Tree_data_index_set& index, Data_set_manipulator& m,
                                          const CE_Lookup* expansion) {
    using Link = Collection_snapshot::Link;
    Data_set_index* rows = m_set && &index == m_set->get_active_set() ? m_set->get_active_index() : nullptr;
    if (!rows || m_code_changed || !m_code || is_tree_source(static_cast<std::uint16_t>(m_source_kind)) ||
        !m_collection || !m_id_filter.empty() || get_running_job())
        return -1;
    // The links as a whole collection would show them now. One shown as it still is needs no look at
    // its ends (they were rows then, and the rows are the same).
    const auto same = [](const Link& a, const Link& b) {
        return a.link == b.link && a.from == b.from && a.to == b.to;
    };
    std::vector<Link> now;
    std::vector<kernel::handle_t> rowed;
    std::size_t at = 0;
    bool known = true;
    if (qCollection* links = link_collection())
        for_each_link(links, [&](const Link& l) {
            if (at < m_links_shown.size() && same(l, m_links_shown[at])) {
                ++at;
                now.push_back(l);
                return;
            }
            const int from = known ? would_show(index, l.from, rowed) : 0;
            const int to = from > 0 ? would_show(index, l.to, rowed) : 0;
            known = known && from >= 0 && to >= 0;
            if (from > 0 && to > 0)
                now.push_back(l);
        });
    if (!known)
        return -1;
    // The links between the runs the rows showed and show alike, at the start and at the end, were
    // made, went, moved or changed places: only their tasks' rows change.
    const std::size_t shown = m_links_shown.size();
    std::size_t head = 0, tail = 0;
    while (head < now.size() && head < shown && same(now[head], m_links_shown[head]))
        ++head;
    while (tail < now.size() - head && tail < shown - head &&
           same(now[now.size() - 1 - tail], m_links_shown[shown - 1 - tail]))
        ++tail;
    std::vector<Link> changed(m_links_shown.begin() + static_cast<std::ptrdiff_t>(head),
                              m_links_shown.end() - static_cast<std::ptrdiff_t>(tail));
    changed.insert(changed.end(), now.begin() + static_cast<std::ptrdiff_t>(head),
                   now.end() - static_cast<std::ptrdiff_t>(tail));
    if (changed.empty())
        return index.size();
    std::vector<kernel::handle_t> tasks;
    for (const Link& l : changed)
        tasks.insert(tasks.end(), {l.from, l.to});
    std::sort(tasks.begin(), tasks.end());
    tasks.erase(std::unique(tasks.begin(), tasks.end()), tasks.end());
    // Each task's row, looked at before any changes: a row of an item that went, or a live item of the
    // rows without one its filter keeps, is for a whole collection to sort out.
    std::vector<std::pair<int, qItem*>> task_rows;
    for (const kernel::handle_t task : tasks) {
        qItem* item = qItem::from_handle(task);
        const bool live = item && !item->is_deleted();
        const int r = data_set_rows::find_item_row(index, task);
        if (r >= 0 && (!live || index.at_row(r)->row_kind != row_kind_item))
            return -1;
        if (r < 0 && live && passes_filter(item))
            return -1;
        if (r >= 0)
            task_rows.emplace_back(r, item);
    }
    // From the last row up: the rows above a task's stay where they are.
    std::sort(task_rows.begin(), task_rows.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Tree_link_info> records;
    for (const auto& [r, item] : task_rows) {
        Tree_data_item task = *index.at_row(r);
        Link_rows_by_task by_task;
        gather_link_rows(now, by_task, task.item);
        const std::vector<Link_row>& mine = by_task[task.item];
        mark_linked_task(task, !mine.empty(), expansion, item->get_type_code(), item->get_id_lo());
        std::vector<Tree_data_item> link_rows;
        for (const Link_row& l : mine) {
            link_rows.push_back(link_row_under(task, l));
            records.push_back(link_record(task, l));
        }
        m.replace_link_rows(index, r, task.flags, link_rows);
    }
    std::vector<std::uint32_t> gone;
    gone.reserve(changed.size());
    for (const Link& l : changed)
        gone.push_back(l.link);
    rows->links.erase(std::move(gone));
    rows->links.insert_to_tree_link_index(records);
    m_links_shown = std::move(now);
    if (!rowed.empty()) {
        m_items_shown.insert(m_items_shown.end(), rowed.begin(), rowed.end());
        std::sort(m_items_shown.begin(), m_items_shown.end());
    }
    return task_rows.empty() ? index.size() : task_rows.back().first;
}

bool Auto_data_collector::collect_data(qThread*, const Collector_context& context) {
    if (!m_set || m_source_kind == 0)
        return false;
    const std::uint32_t generation = m_set->begin_collection();
    auto result = run_collection(make_snapshot(context.expansion));
    m_code_changed = false;
    return m_set->install_collection(generation, std::move(result));
}

bool Auto_data_collector::prepare_collect_data_asynch_job(const void*, const void*, int,
                                                          const CE_Lookup* expansion,
                                                          Data_set_worker_job* job) {
    if (!job || !m_set || m_source_kind == 0)
        return false;
    job->setup_collection(m_set.get(), this, make_snapshot(expansion));
    m_code_changed = false;
    return true;
}

bool Auto_data_collector::prepare_collect_subdata_asynch_job(qThread*, const tIndex_position& entry,
                                                             int depth, const CE_Lookup* expansion,
                                                             Data_set_worker_job* job) {
    auto* row = static_cast<Tree_data_item*>(entry.entry());
    if (!job || !m_set || !row || row->row_kind != row_kind_item)
        return false;
    if ((row->flags & (Tree_data_item::flag_children_collected | Tree_data_item::flag_group_own_value |
                       Tree_data_item::flag_shown_override_1000)) != 0)
        return false;
    qItem* item = qItem::from_handle(row->item);
    if (!item || m_member < 0 || m_source_kind != source_kind_recursive_tree)
        return false;
    Collection_snapshot s = base_snapshot();
    if (expansion)
        s.lookup = expansion->clone();
    s.base_level = static_cast<std::uint16_t>(row->level + 1);
    // Levels below the entry open as far as the depth asks.
    s.auto_expand_level = std::clamp(row->level + std::max(depth, 1), 1, 63);
    std::vector<qItem*> items;
    if (qCollection* children = item->get_collection(m_member))
        for (int i = 0; i < children->GetElementsNo(); ++i)
            walk_tree(s, items, children->GetAt(i), -1, row->level + 1, std::max(depth, 1) - 1,
                      s.auto_expand_level, expansion);
    snapshot_descriptions(s, items);
    evaluate_snapshot(s, items, Script_machine::current());
    job->setup_subdata(m_set.get(), this, entry, std::move(s));
    return true;
}

int Auto_data_collector::insert_subgroup(const tIndex_position& entry, int depth, int, int) {
    Data_set_worker_job job;
    job.m_refs.increment(); // on the stack: never released to zero
    if (!prepare_collect_subdata_asynch_job(nullptr, entry, depth, nullptr, &job))
        return 0;
    job.run(Qarta_server::get_current_calling_thread());
    job.finish();
    const int before = m_set ? m_set->get_active_set()->size() : 0;
    job.hand_over();
    return m_set ? m_set->get_active_set()->size() - before : 0;
}

bool Auto_data_collector::set_entry_expansion(const tIndex_position& entry, int mode) {
    auto* row = static_cast<Tree_data_item*>(entry.entry());
    if (!row || !(row->flags & Tree_data_item::flag_has_children))
        return false;
    if (mode == expansion_collapse) {
        if (row->byte_b & Tree_data_item::byte_b_never_collapsed)
            return false;
        row->flags |= Tree_data_item::flag_collapsed;
        return true;
    }
    if (mode != expansion_expand || row->level >= 65)
        return false;
    const bool collected =
        (row->flags & (Tree_data_item::flag_children_collected | Tree_data_item::flag_group_own_value |
                       Tree_data_item::flag_shown_override_1000)) != 0;
    if (!collected) {
        tIndex_entry keep;
        keep = entry;
        insert_subgroup(keep, 1);
        row = static_cast<Tree_data_item*>(keep.entry());
        if (!row)
            return false;
    }
    row->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_collapsed);
    return true;
}

std::vector<int> Auto_data_collector::get_monitored_fields() const {
    std::vector<int> fields;
    if (!m_code || !m_source_type)
        return fields;
    auto add = [&](const std::string& text) {
        const std::string member = plain_member(text);
        const int no = member.empty() ? -1 : m_source_type->get_property_no(member);
        if (no >= 0 && std::find(fields.begin(), fields.end(), no) == fields.end())
            fields.push_back(no);
    };
    for (const auto& l : m_code->get_group_levels())
        add(l.group_expression);
    for (const auto& k : m_code->get_sort_keys())
        add(k.expression);
    add(m_code->get_filter_expression());
    std::sort(fields.begin(), fields.end());
    return fields;
}

// ---- placing one item

namespace {

// Rows of the subtree that starts at row r (the row itself included).
int subtree_rows(const Tree_data_index_set& index, int r) {
    const int level = index.at_row(r)->level;
    int end = r + 1;
    while (end < index.size() && index.at_row(end)->level > level)
        ++end;
    return end - r;
}

} // namespace

bool Auto_data_collector::place_item(Tree_data_index_set& index, qItem* item, Row_placement& out) {
    out = Row_placement();
    Data_set_index* rows = m_set && &index == m_set->get_active_set() ? m_set->get_active_index() : nullptr;
    if (!rows || !item || item->is_deleted() || !m_code)
        return false;
    if (m_source_type && item->get_type() != m_source_type)
        return false;
    // An item of the type that the collected collection does not hold (another project's) is no row.
    if ((m_source_kind == source_kind_unowned_collection || m_source_kind == source_kind_owned_collection) &&
        m_collection && !m_collection->is_all_items() && m_collection->find_position(item) < 0)
        return false;
    if (!m_id_filter.empty() && !std::binary_search(m_id_filter.begin(), m_id_filter.end(), item->GetId()))
        return false;
    Script_machine& machine = Script_machine::current();
    Value v;
    if (!m_code->get_filter_expression().empty()) {
        Item_expression filter(machine, m_code->get_filter_expression());
        if (!filter.evaluate(item, v) || !kernel::script::to_bool(v))
            return false;
    }
    int lo = 0, hi = rows->size();
    std::uint16_t level = 1;
    if (m_source_kind == source_kind_tree || m_source_kind == source_kind_recursive_tree) {
        // Under its parent's row, when the parent's children are collected.
        qCollection* owner = item->get_owner_collection();
        qItem* parent = owner ? owner->get_owner() : nullptr;
        if (!parent)
            return false;
        if (parent != m_root.get()) {
            const kernel::handle_t h = parent->get_handle();
            int r = 0;
            while (r < rows->size() && rows->at_row(r)->item != h)
                ++r;
            if (r == rows->size() || !(rows->at_row(r)->flags & Tree_data_item::flag_children_collected))
                return false;
            level = static_cast<std::uint16_t>(rows->at_row(r)->level + 1);
            lo = r + 1;
            hi = r + subtree_rows(*rows, r);
        }
    } else {
        for (const auto& group : m_code->get_group_levels()) {
            Item_expression e(machine, group.group_expression);
            const bool ok = e.evaluate(item, v);
            const bool none = ok && is_none(v);
            // 0: a group with the value, 1: others, 2: none, 3: no group at this level.
            const int target = ok && !none ? 0 : (!ok && m_others) ? 1 : m_none ? 2 : 3;
            if (target == 3)
                continue;
            const int sign = group.sort_direction == Collector_sort_direction::descending ? -1 : 1;
            int found = -1, insert_at = hi;
            for (int r = lo; r < hi; r += subtree_rows(*rows, r)) {
                const Tree_data_item& row = *rows->at_row(r);
                const Data_set_group* g = row.row_kind == row_kind_group ? rows->group_of(row) : nullptr;
                if (!g || row.level != level)
                    continue;
                const bool own = (row.flags & Tree_data_item::flag_group_own_value) != 0;
                if (target == 0 && own) {
                    const int c = compare_values(kernel::binding::to_value(g->value), v);
                    if (c == 0) {
                        found = r;
                        break;
                    }
                    if (group.sort_direction != Collector_sort_direction::none && c * sign > 0 &&
                        insert_at == hi)
                        insert_at = r;
                } else if (!own) {
                    const bool is_others = g->display == m_others_name;
                    if ((target == 1 && is_others) || (target == 2 && !is_others)) {
                        found = r;
                        break;
                    }
                    // Value groups come before others and none; others before none.
                    if (insert_at == hi && (target == 0 || (target == 1 && !is_others)))
                        insert_at = r;
                }
            }
            if (found < 0) {
                Data_set_group g;
                g.level = level;
                if (target == 0) {
                    g.value = group_value_of(v);
                    Item_expression display(machine, group.display_expression);
                    Value shown;
                    g.display =
                        !display.empty() && display.evaluate(item, shown) ? display_of(shown) : display_of(v);
                    g.hash = String_hash_32::get_hash_value(display_of(v));
                } else {
                    g.display = target == 1 ? m_others_name : m_none_name;
                }
                Tree_data_item row;
                row.level = level;
                row.row_kind = row_kind_group;
                row.row_type =
                    m_row_type ? static_cast<std::uint16_t>(m_row_type->get_type_code() & 0xFFFF) : 0;
                row.flags = Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected;
                if (target == 0)
                    row.flags |= Tree_data_item::flag_group_own_value;
                if (level >= m_expand_level)
                    row.flags |= Tree_data_item::flag_collapsed;
                row.group_keys[0] = rows->add_group(std::move(g));
                if (rows->accumulated)
                    row.accumulator_key = rows->accumulated->new_key();
                rows->insert_row(insert_at, row);
                ++out.groups_added;
                found = insert_at;
                hi = insert_at + 1;
            } else {
                hi = found + subtree_rows(*rows, found);
            }
            lo = found + 1;
            level = static_cast<std::uint16_t>(level + 1);
        }
    }
    // Among the item rows of the range: after every row whose keys are not greater.
    int at = hi;
    const auto& keys = m_code->get_sort_keys();
    qCollection* order = m_source_kind == source_kind_tree || m_source_kind == source_kind_recursive_tree
                             ? item->get_owner_collection()
                             : m_collection;
    if (keys.empty() && order) {
        // Unsorted, the rows keep their collection's order: before the row of the first element that
        // follows the item there (an item brought back by an undo goes back where it was, not last).
        const int mine = order->find_position(item);
        std::unordered_map<kernel::handle_t, int> row_of;
        for (int r = lo; r < hi; r += subtree_rows(*rows, r)) {
            const Tree_data_item& row = *rows->at_row(r);
            if (row.row_kind == row_kind_item && row.level == level)
                row_of.emplace(row.item, r);
        }
        for (int i = mine + 1; mine >= 0 && i < order->GetElementsNo() && !row_of.empty(); ++i) {
            qItem* next = order->GetAt(i);
            const auto found = next ? row_of.find(next->get_handle()) : row_of.end();
            if (found != row_of.end()) {
                at = found->second;
                break;
            }
        }
    } else if (!keys.empty()) {
        std::vector<Value> mine(keys.size());
        std::vector<Item_expression> exprs;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            exprs.emplace_back(machine, keys[k].expression);
            exprs.back().evaluate(item, mine[k]);
        }
        for (int r = lo; r < hi; r += subtree_rows(*rows, r)) {
            const Tree_data_item& row = *rows->at_row(r);
            qItem* other = row.row_kind == row_kind_item ? qItem::from_handle(row.item) : nullptr;
            if (!other || row.level != level)
                continue;
            int c = 0;
            for (std::size_t k = 0; k < keys.size() && c == 0; ++k) {
                Value theirs;
                exprs[k].evaluate(other, theirs);
                c = compare_values(theirs, mine[k]) * direction_sign(keys[k].direction);
            }
            if (c > 0) {
                at = r;
                break;
            }
        }
    }
    out.row = at;
    out.entry.level = level;
    out.entry.row_kind = row_kind_item;
    out.entry.row_type = m_row_type ? static_cast<std::uint16_t>(m_row_type->get_type_code() & 0xFFFF) : 0;
    out.entry.item = item->get_handle();
    // An item with children (one brought back with them) shows its node, closed: its rows are collected
    // when it is opened, as for a node the collection did not walk.
    if (m_source_kind == source_kind_recursive_tree && m_member >= 0)
        if (qCollection* children = item->get_collection(m_member); children && children->GetElementsNo() > 0)
            out.entry.flags |= Tree_data_item::flag_has_children | Tree_data_item::flag_collapsed |
                               Tree_data_item::flag_pending_mark;
    return true;
}

void Auto_data_collector::refresh_accumulators(Tree_data_index_set& index) {
    Data_set_index* rows = m_set && &index == m_set->get_active_set() ? m_set->get_active_index() : nullptr;
    if (!rows || !rows->accumulated || rows->size() == 0)
        return;
    iData_accumulator& acc = *rows->accumulated;
    const Data_accumulator_definition* definition = acc.get_definition();
    const int count = definition ? definition->get_accumulators_count() : 0;
    acc.reset_keys();
    Script_machine& machine = Script_machine::current();
    std::vector<Item_expression> expressions, froms, tos, calendars;
    for (int a = 0; a < count; ++a) {
        const Data_accumulator_definition::Accumulator& d = definition->get_accumulator(a);
        expressions.emplace_back(machine, d.expression);
        froms.emplace_back(machine, d.from_expression);
        tos.emplace_back(machine, d.to_expression);
        calendars.emplace_back(machine, d.kind == Data_accumulator_definition::kind_phased_load
                                            ? d.calendar_expression
                                            : std::string());
    }
    Load_calendars load_calendars;
    std::vector<double> values(static_cast<std::size_t>(count));
    struct Open {
        std::uint16_t level;
        std::uint32_t key;
    };
    std::vector<Open> above;
    // The total row comes last and totals every row before it.
    const std::uint32_t total = acc.total_key();
    if (total != 0)
        above.push_back(Open{0, total});
    Value v, w;
    tIndex_entry at(false);
    rows->attach_position_at_row(0, at);
    do {
        const Tree_data_item& row = *at.get<Tree_data_item>();
        while (!above.empty() && above.back().level >= row.level)
            above.pop_back();
        qItem* item = row.row_kind == row_kind_item ? qItem::from_handle(row.item) : nullptr;
        if (item && !above.empty()) {
            for (int a = 0; a < count; ++a)
                values[static_cast<std::size_t>(a)] =
                    expressions[static_cast<std::size_t>(a)].evaluate(item, v) ? kernel::script::to_double(v)
                                                                               : 0.0;
            for (const Open& o : above)
                acc.add(o.key, values);
            for (int a = 0; a < count; ++a) {
                const auto at = static_cast<std::size_t>(a);
                if (!definition->is_phased(a) || !froms[at].evaluate(item, v) || !tos[at].evaluate(item, w) ||
                    v.is_nullish() || w.is_nullish())
                    continue;
                const double x = kernel::script::to_double(v), y = kernel::script::to_double(w);
                double lo = std::min(x, y), hi = std::max(x, y);
                definition->span_of(a, lo, hi);
                const std::shared_ptr<const CCalendarCalculator> calendar =
                    calendars[at].empty() ? nullptr : load_calendars.of(calendars[at], item);
                for (const Open& o : above)
                    acc.add_span(o.key, a, lo, hi, values[at], calendar.get());
            }
        }
        if (row.accumulator_key && row.accumulator_key != total)
            above.push_back(Open{row.level, row.accumulator_key});
    } while (at.next_into(at));
}

// ---- instructions from a type

std::unique_ptr<Auto_collector_instructions>
build_auto_collector_instructions(qType* type, std::uint16_t source_kind,
                                  const Source_descriptor& descriptor) {
    if (!type)
        return nullptr;
    auto code = std::make_unique<Auto_collector_instructions>(source_kind);
    code->set_source_descriptor(descriptor);
    code->set_code_number(Auto_collector_instructions::code_used_as_stored);
    code->set_row_type_id(type->get_type_code());
    for (const char* field : {"Order", "Code", "Name"}) {
        const int no = type->get_property_no(field);
        if (no >= 0 && type->get_member(no)->kind == member_property) {
            code->sort_keys().push_back(Collector_sort_key{std::string("self.") + type->get_member(no)->name,
                                                           Collector_sort_direction::ascending});
            break;
        }
    }
    return code;
}

// ---- item collectors

void register_item_collector(qItem* item, iTree_data_collector* collector) {
    if (!item)
        return;
    const kernel::handle_t h = item->get_handle();
    std::lock_guard lock(g_item_collectors_mutex);
    if (collector)
        item_collectors()[h] = collector;
    else
        item_collectors().erase(h);
}

void unregister_item_collector(qItem* item) {
    register_item_collector(item, nullptr);
}

iTree_data_collector* find_item_collector(qItem* item) {
    if (!item)
        return nullptr;
    std::lock_guard lock(g_item_collectors_mutex);
    auto& map = item_collectors();
    const auto it = map.find(item->get_handle());
    if (it == map.end())
        return nullptr;
    // A freed item's handle is stale: its entry goes.
    if (qItem::from_handle(it->first) != item) {
        map.erase(it);
        return nullptr;
    }
    return it->second.get();
}
