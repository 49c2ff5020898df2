#include "script_types/Presentation_script_type.h"
#include "script_types/Presentation_script_names.h"

#include "script_types/Gui_chart_members.h"

#include "sheet_grids/Spreadsheet_text_export.h"
#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Presentation_tree_expander.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include "qvm_os/process_point.h"

#include "vqcore/item_lock.h"
#include "vqcore/update_request.h"
#include "vqcore/view_holders.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <string>

namespace script_types {

namespace {

constexpr unsigned long result_none = 0x40001;
constexpr unsigned long result_integer = 0x40003;
constexpr unsigned long result_string = 0x4000D;
constexpr unsigned long result_variant = 0x40000;

constexpr std::uint32_t command_expanded = 0x1006;
constexpr std::uint32_t command_collapsed = 0x1007;
constexpr std::uint32_t command_columns = 0x1008;
constexpr std::uint32_t command_select = 0x101F;
// Setting of the general settings that lets a refresh through while a modal window runs.
constexpr int setting_force_refresh_for_modal = 117;
// A level deep enough for any tree: "expand all".
constexpr int all_levels = 64;

iPresentation& self_of(Script_item& item) {
    return static_cast<iPresentation&>(item);
}

std::int32_t whole(const Value& v) {
    return static_cast<std::int32_t>(kernel::script::to_long(v));
}

Value text(const std::string& s) {
    return Value::from_text(s);
}

// The member runs over the live contract, or answers `neutral` once the view went.
template <class F> Value with_contract(Script_item& item, Value neutral, F&& f) {
    Presentation_contract* contract = self_of(item).contract();
    if (!contract)
        return neutral;
    return f(self_of(item), *contract);
}

std::string signature_text(Presentation_contract& contract) {
    Presentation_resolver resolver(&contract);
    const Presentation_signature* s = resolver.get_signature();
    if (s && s->get_kind() == Presentation_signature::kind_id)
        return std::to_string(s->get_id());
    if (s && s->get_kind() == Presentation_signature::kind_string)
        return s->get_name().str();
    return "ERROR";
}

// The saved preset of that name, the presentation's own before its base repositories'.
const Column_preset_definition* find_saved_preset(Presentation_header& header, const Column_preset_key& key,
                                                  const vq_string& name) {
    Preset_iterator<Column_preset_definition> it(&header, Column_preset_definition::type, key);
    while (it.next())
        if (it.get_preset_name() == name)
            return Component_array<Column_preset_definition>(it.get_walked_header()->get_base_content_array())
                .get_at(it.get_index());
    return nullptr;
}

// What a walk's filter makes of the expression's value: numbers, booleans and texts by their whole
// number, an item by whether it is one, a value marked as none as 0.
std::int32_t filter_whole_number(const Value& v) {
    if (v.is_invalid())
        return 0;
    if (v.type() == kernel::script::Vt::item)
        return v.object() ? 1 : 0;
    return kernel::script::to_long(v);
}

// A walk's filter: the expression is registered while the walk runs, so that a build in between drops
// its compiled code, and asked of each candidate row's item.
class Row_filter {
public:
    explicit Row_filter(std::string text) : m_expression(std::move(text)) {}
    Qarta_vm_commander& commander() noexcept { return m_vm; }
    Qvm_expression& expression() noexcept { return m_expression; }

private:
    Qarta_vm_commander m_vm;
    Qvm_expression m_expression;
};

// Non-zero lets the row by: a row without an item passes, and so does one whose evaluation fails, so
// that the walk goes on.
std::int32_t evaluate_row_filter(Qarta_vm_commander& vm, Qvm_expression& expression,
                                 const Tree_data_item& entry) {
    qItem* item = qItem::from_handle(entry.item);
    if (!item)
        return 1;
    try {
        return filter_whole_number(
            expression.evaluate(vm.machine(), Value::from_object(kernel::binding::item_object(item))));
    } catch (const basic_exeption&) {
        return 1;
    } catch (const std::exception&) {
        return 1;
    }
}

// The levels a walk changed a node on, bit n for level n. Entering a row forgets the marks of its own
// level and the deeper ones, so a mark left tells that the row or a row above it was changed.
class Level_mask {
public:
    void enter(int level) noexcept {
        for (std::size_t b = bit(level); b < size; ++b)
            m_bits.reset(b);
    }
    void mark(int level) noexcept { m_bits.set(bit(level)); }
    bool any() const noexcept { return m_bits.any(); }

private:
    // Rows may lie deeper than the deepest level a walk opens: they share the last mark.
    static constexpr std::size_t size = 2 * all_levels;
    static std::size_t bit(int level) noexcept {
        return static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(size) - 1));
    }
    std::bitset<size> m_bits;
};

// A row the walks may change: open, its pending expansion taken, and joining no item being deleted.
// Tested first, for every row a walk reaches.
bool eligible(Tree_data_item& entry) {
    return tree_entry_is_open(entry) && tree_entry_take_pending(entry) && !tree_entry_blocked(entry);
}

// A row that keeps a record of its own carries whether the walk changed it or a row above it.
void keep_walk_mark(Tree_data_item& entry, const Level_mask& mask, bool collapsed) {
    if (!(entry.byte_a & Tree_data_item::byte_a_collapsed_below) || !mask.any())
        return;
    if (collapsed)
        entry.flags2 |= Tree_data_item::flag2_collapsed_below;
    else
        entry.flags2 &= static_cast<std::uint16_t>(~Tree_data_item::flag2_collapsed_below);
}

constexpr std::uint16_t children_collected = Tree_data_item::flag_children_collected |
                                             Tree_data_item::flag_group_own_value |
                                             Tree_data_item::flag_shown_override_1000;

// Where a walk starts: the shown rows' first entry, located while their index is held (kind 2, kind 1
// for a path); the walk itself goes on without the hold. Nothing to walk without rows, or when the
// presentation shows no source.
struct Walk_start {
    Walk_start(Presentation_contract& contract, int lock_kind, const std::string& filter_text = std::string())
        : resolver(&contract), expander(&contract) {
        if (!filter_text.empty())
            filter.emplace(filter_text);
        rows = resolver.get_active_set();
        if (!rows || rows->size() == 0 || resolver.get_source_kind() == 1000) {
            rows = nullptr;
            return;
        }
        const Process_point locking(process_point_index_position);
        const tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &rows->lock_record(),
                                                 lock_kind);
        if (rows->attach_position_at_row(0, first) < 0 || !first.entry())
            rows = nullptr;
    }
    explicit operator bool() const noexcept { return rows != nullptr; }
    // The iteration's level word the presentation gives its walks (0 without instructions).
    std::int32_t instructed_level() {
        const Iteration_instructions* instructions = resolver.get_iterator_instructions();
        return instructions ? static_cast<std::int32_t>(instructions->options) : 0;
    }

    // The walk's filter lets the row by (every row without one).
    bool passes(const Tree_data_item& entry) {
        return !filter || evaluate_row_filter(filter->commander(), filter->expression(), entry) != 0;
    }

    Presentation_resolver resolver;
    // Records in the expansion lookup what the walk changes.
    Presentation_tree_expander expander;
    std::optional<Row_filter> filter;
    const Tree_data_iterator_instructions instructions;
    Tree_data_index_set* rows = nullptr;
    tIndex_entry first;
};

// "CollapseAll" (level -1) and "CollapseOnLevel" (only nodes of `level`, 1 the top): every eligible open
// node the filter passes is closed and recorded so. The step from a row is chosen before the row
// changes: the subtree of a node closed before the walk is passed by, one the walk closes is walked.
void collapse_walk(iPresentation& p, Presentation_contract& contract, int level, const std::string& filter) {
    Walk_start start(contract, 2, filter);
    if (!start)
        return;
    Tree_data_iterator it(start.first, &start.instructions, 255, Tree_data_iterator::word_climb);
    Level_mask mask;
    for (Tree_data_item* e = it.init(start.first, start.instructed_level()); e;) {
        Tree_data_item& row = *e;
        e = (row.flags & Tree_data_item::flag_collapsed) ? it.get_next_entry_at_the_same_level()
                                                         : it.get_next_valid_entry();
        mask.enter(row.level);
        if (eligible(row) && (row.flags & Tree_data_item::flag_has_children) &&
            !(row.flags & Tree_data_item::flag_collapsed) && (level < 0 || row.level == level) &&
            start.passes(row)) {
            start.expander.set_node_expanded(row, false);
            row.flags |= Tree_data_item::flag_collapsed;
            mask.mark(row.level);
        }
        keep_walk_mark(row, mask, true);
    }
    p.refresh_views(command_collapsed, iPresentation::gate_none);
}

// "ExpandToLevel" and "ExpandAll" (level 64): every eligible closed node down to `level` (1 the top)
// the filter passes is opened, its rows collected first when they never were, and recorded open;
// deeper nodes keep their state.
void expand_walk(iPresentation& p, Presentation_contract& contract, int level, const std::string& filter) {
    Walk_start start(contract, 2, filter);
    if (!start)
        return;
    Auto_data_collector* collector = start.resolver.get_data_collector();
    Tree_data_iterator it(start.first, &start.instructions, 255);
    // Rows collected under the current row do not lose the walk its place.
    Tree_data_iterator_entry_protector protector(it);
    Level_mask mask;
    for (Tree_data_item* e = it.init(start.first, start.instructed_level()); e; e = it.next_entry()) {
        mask.enter(e->level);
        if (eligible(*e) && e->level <= level && (e->flags & Tree_data_item::flag_has_children) &&
            (e->flags & Tree_data_item::flag_collapsed) && start.passes(*e)) {
            if (!(e->flags & children_collected)) {
                if (collector) {
                    tIndex_entry at;
                    at = it.current_position();
                    collector->insert_subgroup(at, level - e->level + 1, -1, 0);
                }
                e = it.current_entry();
            } else {
                e->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_collapsed);
                mask.mark(e->level);
            }
            start.expander.set_node_expanded(*e, true);
        }
        keep_walk_mark(*e, mask, false);
    }
    p.refresh_views(command_expanded, iPresentation::gate_none);
}

// Opens the first row showing the item and everything below it.
void expand_item(iPresentation& p, Presentation_contract& contract, qItem* item) {
    if (!item)
        return;
    Walk_start start(contract, 2);
    if (!start)
        return;
    Tree_data_iterator it(start.first, &start.instructions, 255);
    const kernel::handle_t wanted = item->get_handle();
    for (Tree_data_item* e = it.init(start.first, 0); e; e = it.next_entry()) {
        if (e->item != wanted)
            continue;
        start.expander.expand_all(it.current_position());
        p.refresh_views(command_expanded, iPresentation::gate_none);
        return;
    }
}

// The views refresh and select the item (none: they select nothing in particular).
void refresh_and_select(iPresentation& p, Presentation_contract& contract, qItem* item) {
    contract.request_refresh(request_refresh_select_item);
    contract.set_select_item(item ? static_cast<std::int32_t>(item->get_handle()) : 0);
    p.refresh_views(command_select, iPresentation::gate_none);
}

qItem* item_argument(const Value& v) {
    return kernel::binding::object_item(v.object());
}

// The expansion lookup's records of single items: no walk, no refresh.
struct Lookup_member {
    Presentation_resolver resolver;
    explicit Lookup_member(Presentation_contract& c) : resolver(&c) {}
    CE_Lookup* find() { return resolver.get_source_kind() == 1000 ? nullptr : resolver.find_ce_lookup(); }
    CE_Lookup* get() { return resolver.get_source_kind() == 1000 ? nullptr : resolver.get_ce_lookup(); }
};

void declare_tree_members(Name_space_builder& b);

// A path of items from a top row down: "ExpandAndSelect" opens the rows along it and selects the last.
class iItems_path : public Script_item {
public:
    using Script_item::Script_item;
    std::vector<Value> elements;
};

// Opens the rows along the path from the row `r` of level `level` (1 the top), collecting rows never
// collected; answers whether the path's last item was reached.
bool expand_items_path(Presentation_contract& contract, Tree_data_index_set& rows, int r, int level,
                       const std::vector<qItem*>& path, Auto_data_collector* collector) {
    const auto* index = static_cast<const Data_set_index*>(&rows);
    const kernel::handle_t wanted = path[static_cast<std::size_t>(level - 1)]->get_handle();
    // The first row of the level showing the item; the subtrees of closed nodes are passed by.
    for (; r < index->size(); ++r) {
        const Tree_data_item& e = *index->at_row(r);
        if (e.level == level && e.item == wanted)
            break;
        if (e.flags & Tree_data_item::flag_collapsed)
            while (r + 1 < index->size() && index->at_row(r + 1)->level > e.level)
                ++r;
    }
    if (r >= index->size())
        return false;
    Tree_data_item& entry = *const_cast<Tree_data_item*>(index->at_row(r));
    if (!eligible(entry))
        return false;
    if (level == static_cast<int>(path.size()))
        return true;
    if ((entry.flags & Tree_data_item::flag_has_children) && (entry.flags & Tree_data_item::flag_collapsed)) {
        if (entry.flags & children_collected) {
            entry.flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_collapsed);
        } else if (collector) {
            tIndex_entry at;
            if (rows.attach_position_at_row(r, at) >= 0 && at.entry())
                collector->insert_subgroup(at, 1, -1, 0);
        }
        Presentation_tree_expander(&contract).set_node_expanded(*index->at_row(r), true);
    }
    if (r + 1 >= index->size() || index->at_row(r + 1)->level != level + 1)
        return false;
    return expand_items_path(contract, rows, r + 1, level + 1, path, collector);
}

void expand_and_select(iPresentation& p, Presentation_contract& contract, const iItems_path* path_object) {
    std::vector<qItem*> path;
    for (const Value& v : path_object ? path_object->elements : std::vector<Value>{}) {
        qItem* item = item_argument(v);
        if (!item)
            return;
        path.push_back(item);
    }
    // Deeper than any tree is shown: no row could answer.
    if (path.empty() || path.size() > static_cast<std::size_t>(all_levels))
        return;
    Walk_start start(contract, 1);
    if (!start)
        return;
    const int first = start.first.get_row_number();
    if (!expand_items_path(contract, *start.rows, std::max(first, 0), 1, path,
                           start.resolver.get_data_collector()))
        return;
    refresh_and_select(p, contract, path.back());
}

void declare_members(Name_space_builder& b) {
    b.ioperation("GetRootType", 0, result_string, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, text(""), [](iPresentation&, Presentation_contract& c) {
            // The source item of a collection an item owns is its owner.
            qCollection* collection =
                Presentation_resolver(&c).get_source_kind() == 4 ? c.get_source_collection() : nullptr;
            qItem* owner = collection ? collection->get_owner() : nullptr;
            qType* type = owner ? owner->get_type() : nullptr;
            return text(type ? type->GetName() : std::string());
        });
    });
    b.ioperation("GetSourceKind", 0, result_integer, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, Value::from_long(-1), [](iPresentation&, Presentation_contract& c) {
            return Value::from_long(Presentation_resolver(&c).get_source_kind());
        });
    });
    b.ioperation("GetSignatureKind", 0, result_integer, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, Value::from_long(0), [](iPresentation&, Presentation_contract& c) {
            const Presentation_signature* s = Presentation_resolver(&c).get_signature();
            return Value::from_long(s ? s->get_kind() : 0);
        });
    });
    b.ioperation("GetSignatureId", 0, result_integer, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, Value::from_long(0), [](iPresentation&, Presentation_contract& c) {
            const Presentation_signature* s = Presentation_resolver(&c).get_signature();
            return Value::from_long(s && s->get_kind() == Presentation_signature::kind_id ? s->get_id() : 0);
        });
    });
    b.ioperation("GetSignatureString", 0, result_string, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, text("ERROR"), [](iPresentation&, Presentation_contract& c) {
            return text(signature_text(c));
        });
    });
    b.ioperation("GetSignature", 0, result_variant, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, text("ERROR"), [](iPresentation&, Presentation_contract& c) {
            const Presentation_signature* s = Presentation_resolver(&c).get_signature();
            if (s && s->get_kind() == Presentation_signature::kind_id)
                return Value::from_long(s->get_id());
            return text(signature_text(c));
        });
    });
    b.ioperation("GetColumnsSet", 0, "ColumnsSet", [](Script_machine& m, Script_item& item, Args) {
        return with_contract(item, Value(), [&m](iPresentation&, Presentation_contract& c) {
            // Looked up afresh: the contract's copy may be one the header has replaced since.
            c.set_column_preset(nullptr);
            Column_preset_definition* preset = Presentation_resolver(&c).get_column_preset();
            Script_type* type = m.ns().find_type("ColumnsSet");
            if (!preset || !type)
                return Value();
            return Value::from_object(
                kernel::script::make_ref<iColumns_set>(Ref<Script_type>(type), *preset));
        });
    });
    b.ioperation("LoadColumnsFromPreset", 1, result_integer, [](Script_machine&, Script_item& item, Args a) {
        const std::string name = kernel::script::to_text(a[0]);
        return with_contract(item, Value::from_long(0), [&name](iPresentation& p, Presentation_contract& c) {
            if (!p.has_holders())
                return Value::from_long(0);
            Presentation_resolver r(&c);
            Presentation_header* header = r.get_presentation_header();
            Column_preset_definition* active = r.get_column_preset();
            const Column_preset_definition* saved =
                header && active ? find_saved_preset(*header, Column_preset_key{}, vq_string(name.c_str()))
                                 : nullptr;
            if (!saved)
                return Value::from_long(0);
            if (saved != active)
                active->copy_from(*saved);
            p.refresh_views(command_columns, iPresentation::gate_none);
            return Value::from_long(1);
        });
    });
    b.arg("PresetName", "string", false);
    b.ioperation("SaveColumnsAsPreset", 2, result_integer, [](Script_machine&, Script_item& item, Args a) {
        const auto* set = dynamic_cast<const iColumns_set*>(a[0].object());
        const std::string name = kernel::script::to_text(a[1]);
        return with_contract(item, Value::from_long(0), [&](iPresentation& p, Presentation_contract& c) {
            if (!p.has_holders())
                return Value::from_long(0);
            Presentation_resolver r(&c);
            Presentation_header* header = r.get_presentation_header();
            if (!header || !set)
                return Value::from_long(0);
            std::unique_ptr<Column_preset_definition> preset = clone_as(set->preset());
            preset->reorder_columns(0);
            const vq_string named(name.c_str());
            // A preset marked as the current one's only is never saved; the views refresh all the same.
            if (vq_string_eq_cstr(named, "Initial"))
                header->save_as_default(*preset, named);
            else
                header->save_as_preset(*preset, named);
            p.refresh_views(command_columns, iPresentation::gate_none);
            return Value::from_long(1);
        });
    });
    b.arg("columnsSet", "ColumnsSet", true);
    b.arg("PresetName", "string", false);
    b.ioperation("GetCurrentSpreadsheetWidth", 0, result_integer,
                 [](Script_machine&, Script_item& item, Args) {
                     return Value::from_long(self_of(item).current_width());
                 });
    // The charts' sheets along their time axes, in thousandths of a centimetre; 0 without a contract.
    b.ioperation("GetLogicalGaphicsWidth", 0, result_integer, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, Value::from_long(0), [](iPresentation&, Presentation_contract& c) {
            return Value::from_long(presentation_charts_width(&c));
        });
    });
    // The rows as tab-separated text, as "Export to text" writes them; empty without a contract.
    b.ioperation("ExportToString", 0, result_string, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, text(""), [](iPresentation&, Presentation_contract& c) {
            vq_string out;
            export_presentation_to_text(Spreadsheet_text_export(&c), out);
            return text(out.str());
        });
    });
    static const Value no_filter = Value::from_text("");
    declare_tree_members(b);
    b.ioperation("SetGroupsAttributesHandler", 1, result_none,
                 [](Script_machine&, Script_item& item, Args a) {
                     if (!a[0].is_nullish() && !a[0].object())
                         throw_basic_exeption(kernel::script::err_type,
                                              "SetGroupsAttributesHandler needs an object or null");
                     return with_contract(item, Value(), [&a](iPresentation&, Presentation_contract& c) {
                         Presentation_resolver(&c).set_groups_attributes_handler(
                             a[0].object() ? new Group_attributes_script(a[0]) : nullptr);
                         return Value();
                     });
                 });
    b.arg("hander", "GanttGroupsAttributes", true);
    b.ioperation("GetGroupsAttributesHandler", 0, "GanttGroupsAttributes",
                 [](Script_machine&, Script_item& item, Args) {
                     return with_contract(item, Value(), [](iPresentation&, Presentation_contract& c) {
                         const auto* held = dynamic_cast<const Group_attributes_script*>(
                             Presentation_resolver(&c).get_groups_attributes_handler());
                         return held ? held->object() : Value();
                     });
                 });
    b.ioperation("InvalidateGroupsAttributes", 0, result_none, [](Script_machine&, Script_item& item, Args) {
        // Every group's attributes go stale, also for an object whose view went.
        Group_attributes_cache::raise_generation();
        return with_contract(item, Value(), [](iPresentation& p, Presentation_contract& c) {
            Presentation_resolver(&c).update_groups_attributes_setting();
            p.redraw_groups();
            p.refresh_views(command_columns, iPresentation::gate_none);
            return Value();
        });
    });
}

void declare_tree_members(Name_space_builder& b) {
    static const Value no_filter = Value::from_text("");
    b.ioperation("CollapseAll", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        const std::string filter = kernel::script::to_text(a[0]);
        return with_contract(item, Value(), [&filter](iPresentation& p, Presentation_contract& c) {
            collapse_walk(p, c, -1, filter);
            return Value();
        });
    });
    b.arg("filter", "string", false, &no_filter);
    b.ioperation("CollapseOnLevel", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        const int level = whole(a[0]);
        return with_contract(item, Value(), [level](iPresentation& p, Presentation_contract& c) {
            // 0 names the top level; a negative level names none, and the walk closes nothing.
            collapse_walk(p, c, std::clamp(level, -1, 0xFFFF) + 1, std::string());
            return Value();
        });
    });
    b.arg("level", "integer", true);
    b.ioperation("ExpandAll", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        const std::string filter = kernel::script::to_text(a[0]);
        return with_contract(item, Value(), [&filter](iPresentation& p, Presentation_contract& c) {
            expand_walk(p, c, all_levels, filter);
            return Value();
        });
    });
    b.arg("filter", "string", false, &no_filter);
    b.ioperation("ExpandToLevel", 2, result_none, [](Script_machine&, Script_item& item, Args a) {
        const int level = whole(a[0]);
        const std::string filter = kernel::script::to_text(a[1]);
        return with_contract(item, Value(), [level, &filter](iPresentation& p, Presentation_contract& c) {
            // Levels count from 1 for the top level; a level below 1 opens nothing.
            expand_walk(p, c, level, filter);
            return Value();
        });
    });
    b.arg("level", "integer", true);
    b.arg("filter", "string", false, &no_filter);
    b.ioperation("ExpandItem", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        qItem* target = item_argument(a[0]);
        return with_contract(item, Value(), [target](iPresentation& p, Presentation_contract& c) {
            expand_item(p, c, target);
            return Value();
        });
    });
    b.arg("item_to_expand", "item", true);
    b.ioperation("SetItemExpanded", 2, result_none, [](Script_machine&, Script_item& item, Args a) {
        qItem* target = item_argument(a[0]);
        const bool on = kernel::script::to_bool(a[1]);
        return with_contract(item, Value(), [target, on](iPresentation&, Presentation_contract& c) {
            Lookup_member m(c);
            CE_Lookup* lookup = target ? m.get() : nullptr;
            if (!lookup)
                return Value();
            lookup->set_item_expanded(target->get_type_code(), target->get_id_lo(), on);
            if (lookup->is_empty())
                m.resolver.remove_ce_lookup();
            return Value();
        });
    });
    b.arg("shape", "item", true);
    b.arg("value", "boolean", true);
    b.ioperation("IsItemExpanded", 1, result_integer, [](Script_machine&, Script_item& item, Args a) {
        qItem* target = item_argument(a[0]);
        return with_contract(item, Value::from_long(0), [target](iPresentation&, Presentation_contract& c) {
            Lookup_member m(c);
            CE_Lookup* lookup = target ? m.find() : nullptr;
            return Value::from_long(lookup &&
                                    lookup->get_item_state(target->get_type_code(), target->get_id_lo()) ==
                                        CE_Lookup::expanded);
        });
    });
    b.arg("shape", "item", true);
    b.ioperation("SetSummaryHidden", 2, result_none, [](Script_machine&, Script_item& item, Args a) {
        qItem* target = item_argument(a[0]);
        const bool on = kernel::script::to_bool(a[1]);
        return with_contract(item, Value(), [target, on](iPresentation&, Presentation_contract& c) {
            Lookup_member m(c);
            if (CE_Lookup* lookup = target ? m.find() : nullptr)
                lookup->set_summary_hidden(target->get_type_code(), target->get_id_lo(), on);
            return Value();
        });
    });
    b.arg("shape", "item", true);
    b.arg("value", "boolean", true);
    b.ioperation("IsSummaryHidden", 1, result_integer, [](Script_machine&, Script_item& item, Args a) {
        qItem* target = item_argument(a[0]);
        return with_contract(item, Value::from_long(0), [target](iPresentation&, Presentation_contract& c) {
            Lookup_member m(c);
            CE_Lookup* lookup = target ? m.find() : nullptr;
            return Value::from_long(lookup &&
                                    lookup->is_summary_hidden(target->get_type_code(), target->get_id_lo()));
        });
    });
    b.arg("shape", "item", true);
    b.ioperation("CopyCollapseExpandInfoFromPresentation", 1, result_none,
                 [](Script_machine&, Script_item& item, Args a) {
                     auto* source = dynamic_cast<iPresentation*>(a[0].object());
                     Presentation_contract* from = source ? source->contract() : nullptr;
                     return with_contract(item, Value(), [from](iPresentation&, Presentation_contract& c) {
                         if (!from)
                             return Value();
                         CE_Lookup* src = Lookup_member(*from).find();
                         CE_Lookup* dst = Lookup_member(c).find();
                         if (src && dst && src != dst)
                             dst->copy_elements_from(*src);
                         return Value();
                     });
                 });
    b.arg("srcPresentation", "Presentation", true);
    static const Value no_item = Value::from_long(0);
    b.ioperation("RefreshAndSelect", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        qItem* target = item_argument(a[0]);
        return with_contract(item, Value(), [target](iPresentation& p, Presentation_contract& c) {
            Presentation_resolver r(&c);
            // An empty set is accepted; a presentation that shows nothing is not.
            if (!r.get_active_set() || r.get_source_kind() == 1000)
                return Value();
            refresh_and_select(p, c, target);
            return Value();
        });
    });
    b.arg("itemToSelect", "item", true, &no_item);
    b.ioperation("ExpandAndSelect", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        const auto* path = dynamic_cast<const iItems_path*>(a[0].object());
        return with_contract(item, Value(), [path](iPresentation& p, Presentation_contract& c) {
            expand_and_select(p, c, path);
            return Value();
        });
    });
    b.arg("itemsPath", "ItemsPath", true);
    declare_presentation_part_members(b);
}

// "ItemsPath": scripts make one with `new ItemsPath` and add the items from the top row down.
void declare_items_path(Name_space_builder& b) {
    Script_type* type = b.define_internal_type("ItemsPath");
    if (!type)
        return;
    type->item_maker = [](Ref<Script_type> t) {
        return Ref<Script_item>(kernel::script::make_ref<iItems_path>(t));
    };
    b.ioperation("Add", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        if (!item_argument(a[0]))
            throw_basic_exeption(kernel::script::err_type, "ItemsPath.Add needs an item");
        auto& path = static_cast<iItems_path&>(item).elements;
        if (path.size() >= static_cast<std::size_t>(all_levels))
            throw_basic_exeption(kernel::script::err_type, "ItemsPath.Add: the path is too long");
        path.push_back(a[0]);
        return Value();
    });
    b.arg("item", "item", true);
    b.ioperation("GetPathLength", 0, result_integer, [](Script_machine&, Script_item& item, Args) {
        return Value::from_long(static_cast<long>(static_cast<iItems_path&>(item).elements.size()));
    });
    b.ioperation("GetElement", 1, "item", [](Script_machine&, Script_item& item, Args a) {
        const auto& path = static_cast<iItems_path&>(item).elements;
        const long i = kernel::script::to_long(a[0]);
        return i >= 0 && i < static_cast<long>(path.size()) ? path[static_cast<std::size_t>(i)] : Value();
    });
    b.arg("index", "integer", true);
}

} // namespace

iPresentation::iPresentation(Ref<Script_type> type, const Table_tool_scripts::Call& call)
    : Script_item(std::move(type)), m_contract(call.contract), m_alive(call.alive),
      m_tied_to_view(!call.alive.expired()), m_redraw_groups(call.refresh), m_width(call.view_width) {
    if (call.holder)
        m_holders.ptr_list_push_front(Holder{call.holder, call.alive});
}

Presentation_contract* iPresentation::contract() const noexcept {
    if (m_tied_to_view && m_alive.expired())
        return nullptr;
    return m_contract.get();
}

bool iPresentation::has_holders() const {
    return m_holders.find_if([](const Holder& h) { return h.target && !h.alive.expired(); }) != nullptr;
}

void iPresentation::add_view(const Table_tool_scripts::Call& call) {
    if (!call.holder || m_holders.find_if([&call](const Holder& h) {
            return h.target == call.holder && !h.alive.expired();
        }) != nullptr)
        return;
    m_holders.ptr_list_push_front(Holder{call.holder, call.alive});
}

void iPresentation::redraw_groups() const {
    if (m_redraw_groups)
        m_redraw_groups();
}

int iPresentation::refresh_views(std::uint32_t command, unsigned gates) {
    Presentation_contract* c = contract();
    if (!c || ((gates & gate_no_refresh_flag) && c->is_no_refresh()) ||
        ((gates & gate_suppression) && m_suppression != 0))
        return 0;
    // While a modal window runs, views refresh only when the presentation asks for it.
    if (const qThread* thread = Qarta_server::get_current_calling_thread();
        thread && thread->m_nModalDepth > 0) {
        const General_spreadsheet_presentation_settings* settings =
            Presentation_resolver(c).peek_general_settings();
        if (!settings || settings->get_expression_long(0, setting_force_refresh_for_modal) == 0)
            return 0;
    }
    int queued = 0;
    for (const auto* n = m_holders.head(); n != nullptr; n = n->next) {
        const Holder& h = n->value;
        if (!h.target || h.alive.expired())
            continue;
        Presentation_info_record record;
        if (h.target->get_presentation_info(&record) != 1)
            continue;
        request_content_update(h.target, command);
        ++queued;
    }
    return queued;
}

itPresentation it_presentation;

// The types the members hand out come with it: its columns sets, item paths and parts.
void itPresentation::register_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    if (!b.set_current_symbol("ColumnsSet"))
        b.define_internal_type("ColumnsSet");
    if (!b.set_current_symbol("ItemsPath"))
        declare_items_path(b);
    register_presentation_part_types(b);
    b.define_internal_type(name(), this);
}

// Only the views hand presentations out: `new Presentation` gives null.
Ref<Script_item> itPresentation::new_item(Ref<Script_type>) {
    return {};
}

void itPresentation::register_type_members(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    if (!b.set_current_symbol("Presentation", 0x3D) ||
        ns.find_type("Presentation")->find(kernel::script::member_name("GetRootType").id))
        return;
    declare_members(b);
    // Scripts' handlers of the members go by their place in the table: the table keeps this order.
    static const std::vector<std::string_view> order = {"GetRootType",
                                                        "GetSourceKind",
                                                        "GetCollectionName",
                                                        "GetSignatureKind",
                                                        "GetSignatureId",
                                                        "GetSignatureString",
                                                        "GetSignature",
                                                        "SetRootItem",
                                                        "GetTreeDefinition",
                                                        "SetTreeDefinition",
                                                        "SetTreeDefinitionForHistogram",
                                                        "GetTreeDefinitionForSource",
                                                        "SetTreeDefinitionForSource",
                                                        "GetColumnsSet",
                                                        "SetColumnsSet",
                                                        "GetGeneralSettings",
                                                        "SetGeneralSettings",
                                                        "LoadColumnsFromPreset",
                                                        "SaveColumnsAsPreset",
                                                        "GetCurrentSpreadsheetWidth",
                                                        "SetGraphicColumnWidth",
                                                        "GetLogicalGaphicsWidth",
                                                        "ExportToString",
                                                        "CollapseAll",
                                                        "CollapseOnLevel",
                                                        "ExpandAll",
                                                        "ExpandToLevel",
                                                        "ExpandItem",
                                                        "RemoveCurrentContents",
                                                        "SetItemExpanded",
                                                        "IsItemExpanded",
                                                        "SetSummaryHidden",
                                                        "IsSummaryHidden",
                                                        "GetGridRowAttributesSet",
                                                        "CopyCollapseExpandInfoFromPresentation",
                                                        "ExpandAndSelect",
                                                        "RefreshAndSelect",
                                                        "SetGroupsAttributesHandler",
                                                        "GetGroupsAttributesHandler",
                                                        "InvalidateGroupsAttributes",
                                                        "GetIdPresentationFilter",
                                                        "SetIdPresentationFilter"};
    ns.find_type("Presentation")->order_members(order);
}

void register_presentation_type(kernel::script::Script_namespace& ns) {
    it_presentation.register_into(ns);
}

Ref<iPresentation> make_presentation(const Table_tool_scripts::Call& call) {
    Script_type* type = Script_machine::current().ns().find_type("Presentation");
    if (!type)
        return {};
    return kernel::script::make_ref<iPresentation>(Ref<Script_type>(type), call);
}

namespace {

// What a view that shows a presentation (its record filled) hands a script for it. A sheet gives its
// own call (which also redraws its group rows); any other view its record's contract and itself to
// refresh, for as long as it stays among the thread's views.
Table_tool_scripts::Call holder_call(User_assistance_interface* holder,
                                     const Presentation_info_record& record) {
    if (auto* frame = dynamic_cast<Spreadsheet_frame*>(holder))
        return frame->tool_call();
    Table_tool_scripts::Call call;
    call.contract = record.contract;
    call.holder = holder;
    call.alive = view_holder_alive(holder);
    if (record.contract != nullptr)
        call.view_width = record.contract->get_view_extent();
    return call;
}

// Whether the holder shows a presentation; the record is filled when it does.
bool shows_presentation(User_assistance_interface* holder, Presentation_info_record& record) {
    return holder != nullptr && holder->get_presentation_info(&record) == 1;
}

Ref<iPresentation> presentation_of(User_assistance_interface* holder) {
    Presentation_info_record record;
    return shows_presentation(holder, record) ? make_presentation(holder_call(holder, record))
                                              : Ref<iPresentation>();
}

// The signature of the presentation a holder shows, from its header; null when it shows none.
const Presentation_signature* shown_signature(User_assistance_interface* holder) {
    Presentation_info_record record;
    return shows_presentation(holder, record) && record.header != nullptr ? &record.header->get_signature()
                                                                          : nullptr;
}

// One object over every view of the thread that shows the presentation of the signature (a whole
// number: by id, a text: by name), walked from the newest; the first found makes it, every one is
// refreshed by it. Null for any other signature or when no view shows it.
Ref<iPresentation> find_presentation(const Value& signature) {
    std::optional<Presentation_signature> wanted;
    if (signature.type() == kernel::script::Vt::long_)
        wanted.emplace(Presentation_signature_id(signature.raw_long()));
    else if (signature.type() == kernel::script::Vt::text)
        wanted.emplace(Presentation_signature_string(vq_string(signature.raw_text().c_str())));
    const View_holder_list* holders = thread_view_holders();
    if (!wanted || holders == nullptr)
        return {};
    Ref<iPresentation> found;
    for (const View_holder_node* n = holders->first; n != nullptr; n = n->next) {
        Presentation_info_record record;
        if (!shows_presentation(n->holder, record) || record.header == nullptr ||
            !record.header->get_signature().equals(*wanted))
            continue;
        const Table_tool_scripts::Call call = holder_call(n->holder, record);
        if (!found)
            found = make_presentation(call);
        else
            found->add_view(call);
        if (!found)
            return {};
    }
    return found;
}

// A line per view of the thread, the newest first, numbered: its presentation's id or name; views
// that show none count but say nothing.
std::string describe_active_presentations() {
    const View_holder_list* holders = thread_view_holders();
    if (holders == nullptr || holders->first == nullptr)
        return "\n Currently there is no active presentation.\n";
    std::string text;
    int n = 0;
    for (const View_holder_node* node = holders->first; node != nullptr; node = node->next) {
        ++n;
        const Presentation_signature* shown = shown_signature(node->holder);
        if (shown == nullptr)
            continue;
        if (shown->get_kind() == Presentation_signature::kind_id)
            text += "\n" + std::to_string(n) + ". " + std::to_string(shown->get_id());
        else if (shown->get_kind() == Presentation_signature::kind_string)
            text += "\n" + std::to_string(n) + ". " + shown->get_name().str();
    }
    return text;
}

// The grouping and sorting of another presentation (the pattern) becomes the shown one's: its sheets
// are collected again with the given level opened.
Value copy_collector_code_from_pattern(Args a) {
    Ref<iPresentation> target = find_presentation(a[0]);
    Presentation_contract* contract = target ? target->contract() : nullptr;
    const std::string pattern_name = kernel::script::to_text(a[1]);
    Presentation_header* pattern = pattern_name.empty()
                                       ? nullptr
                                       : presentation_library.get_presentation(
                                             Presentation_signature_string(vq_string(pattern_name.c_str())));
    if (!contract || !pattern)
        return Value();
    Presentation_resolver resolver(contract);
    Presentation_header* header = resolver.get_presentation_header();
    const std::uint16_t kind = resolver.get_source_kind();
    const Source_descriptor* d = resolver.get_source_descriptor();
    const Source_descriptor key = d ? *d : Source_descriptor();
    Auto_collector_instructions* found =
        kind != 0 ? pattern->get_component<Auto_collector_instructions>(kind, key) : nullptr;
    // A pattern written for all items of the rows' type serves any collection of them.
    if (!found && kind != 0) {
        if (qType* rows = resolver.get_element_type()) {
            Source_descriptor all;
            all.type_id = rows->get_type_code();
            all.owner_flag = 1;
            all.flags |= Source_descriptor::flag_plain_collection;
            found = pattern->get_component<Auto_collector_instructions>(3, all);
        }
    }
    if (!header || !found || !found->is_usable())
        return Value();
    // The presentation's own header, and the named one a sheet opened afresh takes its instructions from.
    Auto_collector_instructions* installed = install_in_headers(resolver, *found, kind, key);
    const std::int32_t level = whole(a[2]);
    if (General_spreadsheet_presentation_settings* settings = resolver.get_general_settings())
        settings->add_expression_def_long(level < 0 ? 5 : level, 0, 1);
    // The contract keeps the instructions it resolved: it must take the new ones, or a renewed sheet
    // collects its rows as before. Locked, the views wait for their next refresh.
    contract->set_collector_instructions(installed);
    if (!kernel::script::to_bool(a[3]))
        target->refresh_views(0x1010, iPresentation::gate_none);
    return Value();
}

} // namespace

User_assistance_interface* active_view() {
    return active_view_holder();
}

void declare_gui_presentation_members(Name_space_builder& b) {
    b.ioperation(
        "GetActivePresentation", 0, "Presentation",
        [](Script_machine&, Script_item&, Args) {
            Ref<iPresentation> p = presentation_of(active_view_holder());
            return p ? Value::from_object(Ref<Script_object>(p.get())) : Value();
        },
        0x40);
    b.ioperation(
        "FindActivePresentation", 1, "Presentation",
        [](Script_machine&, Script_item&, Args a) {
            Ref<iPresentation> p = find_presentation(a[0]);
            return p ? Value::from_object(Ref<Script_object>(p.get())) : Value();
        },
        0x40);
    b.arg("Signature", "variant", false);
    b.ioperation("DescribeActivePresentations", 0, result_string, [](Script_machine&, Script_item&, Args) {
        return Value::from_text(describe_active_presentations());
    });
    b.ioperation(
        "RefreshActiveView", 1, result_none,
        [](Script_machine&, Script_item&, Args a) {
            if (User_assistance_interface* holder = active_view_holder()) {
                const long deep = kernel::script::to_long(a[0]);
                request_content_update(holder, deep == 0 ? 0x1001 : deep == 1 ? 0x1008 : 0x101F);
            }
            return Value();
        },
        0x40);
    static const Value deepest = Value::from_long(2);
    b.arg("howDeep012", "integer", true, &deepest);
    b.ioperation(
        "CopyCollectorCodeFromPattern", 4, result_none,
        [](Script_machine&, Script_item&, Args a) { return copy_collector_code_from_pattern(a); }, 0x40);
    b.arg("ActiveSignature", "variant", false);
    b.arg("PatternSignature", "variant", false);
    b.arg("NewAutoExpandLevel", "integer", true);
    static const Value unlocked = Value::from_bool(false);
    b.arg("LockRefreshing", "boolean", true, &unlocked);
}

} // namespace script_types
