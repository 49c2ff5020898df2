#include "knobs_gantt_tools/Gantt_insert_activity_tool.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_placement.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "figura/Gantt_lanes.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "vqcore/informer.h"
#include "vqcore/item_lock.h"
#include "vqcore/variant.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

bool same_name(const std::string& a, const char* b) {
    return vq_string(a.c_str()).CompareNoCase(b) == 0;
}

const char* type_name_of(const qItem* item) {
    const qType* type = item ? item->get_type() : nullptr;
    return type ? type->GetName().c_str() : "";
}

qItem* item_of(const Tree_data_item& entry) {
    qItem* item = entry.item ? qItem::from_handle(entry.item) : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}

// A press in a sheet's Gantt column: the sheet's pieces, the row pressed and the bar line in sheet
// units.
struct Press {
    Data_set_spreadsheet_presenter_with_sensors& presenter;
    Tree_data_index_set& active;
    Data_container& container;
    Gantt_insert_activity_tool::Location location;
    std::int32_t row = -1;       // the window row pressed (past the last row: the last row)
    std::int32_t row_height = 0; // its height, sheet units
    std::int32_t offset = 0;     // the pointer's offset from the row's leading edge, sheet units
    std::int32_t bars = 0;       // the row's bars extent, sheet units
    std::int32_t top_gap = 0, line = 0;

    Data_window_row* record(std::int32_t r) const { return presenter.window()->get_row(r); }
    std::int32_t height_of(std::int32_t r) const {
        const Data_window_row* w = record(r);
        return w && (w->item.display_flags & Gantt_insert_activity_tool::display_no_height) == 0 ? w->height
                                                                                                 : 0;
    }
};

// Device units of a row to sheet units: the row's own height over its extent on the screen.
std::int32_t to_sheet(std::int32_t device, std::int32_t row_units, std::int32_t row_device) {
    return row_device > 0 ? ::MulDiv(device, row_units, row_device) : device;
}

// How deep a data set's rows nest, at most: the containers' stack of a manipulator.
constexpr int max_containers = 100;

// The least height of a sheet's row (sheet units).
constexpr std::int32_t least_row_height = 450;

// A new row shown as the sibling of the row it follows: after that row's sub-rows.
constexpr std::uint32_t row_after_sibling = Data_set_spreadsheet_presenter_with_sensors::row_after_sub_rows;

} // namespace

Gantt_insert_activity_tool::Gantt_insert_activity_tool() noexcept : CInsertFigureTool(tool_id) {}

Gantt_insert_activity_tool::~Gantt_insert_activity_tool() = default;

void Gantt_insert_activity_tool::load_expressions(const General_spreadsheet_presentation_settings* settings) {
    struct Slot {
        int setting;
        vq_string* field;
        const char* fallback;
    } const slots[] = {
        {setting_first_row, &m_first_row, default_first_row},
        {setting_next_row, &m_next_row, default_next_row},
        {setting_sub_row, &m_sub_row, default_sub_row},
        {setting_figure, &m_figure, default_figure},
        {setting_summary, &m_summary, default_summary},
    };
    for (const Slot& s : slots) {
        *s.field = vq_string(s.fallback);
        Expression_definition definition;
        if (settings && settings->get_expression_def(0, s.setting, definition))
            *s.field = definition.text;
    }
}

Gantt_insert_activity_tool::Location
Gantt_insert_activity_tool::locate(bool has_rows, bool on_row, const Gantt_ground_row& row) noexcept {
    if (!has_rows)
        return empty_sheet;
    if (!on_row)
        return off_cells;
    if (row.beyond_last)
        return past_last_row;
    return row.position <= row.bars_end ? on_bars : below_bars;
}

Gantt_insert_activity_tool::Mode Gantt_insert_activity_tool::mode_of(bool found,
                                                                     const Subcollection_info& info) {
    if (!found)
        return Mode::none;
    if (info.flags & Subcollection_info::flag_groups)
        return info.kind == 3 ? Mode::plain_rows : Mode::row_figures;
    if (info.flags & Subcollection_info::flag_items) {
        // The planning model's activities are the chart's activity shapes.
        if (same_name(info.type_name, "ActivityShape") || same_name(info.type_name, "Activity"))
            return Mode::activity_shapes;
        if (same_name(info.type_name, "tl_Project") || same_name(info.type_name, "GanttBarLine"))
            return Mode::plain_rows;
        return Mode::none;
    }
    return Mode::plain_rows;
}

bool Gantt_insert_activity_tool::is_activity_row(const Tree_data_item& entry) {
    if (entry.row_kind == 0) {
        const char* type = type_name_of(item_of(entry));
        return (entry.flags & entry_not_activity) == 0 && item_of(entry) &&
               (same_name(type, "ActivityShape") || same_name(type, "Activity"));
    }
    if (entry.row_kind == 1 || entry.row_kind == 2)
        return (entry.flags & (entry_bar_line | entry_figure_inside)) == 0;
    return false;
}

bool Gantt_insert_activity_tool::is_summary_row(const Tree_data_item& entry) const {
    qItem* item = item_of(entry);
    if ((entry.flags & entry_not_summary) != 0 || m_summary.IsEmpty() || !item)
        return false;
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v =
            vm.evaluate_ui(std::string(m_summary.c_str()), kernel::binding::item_value(item));
        // Only a whole number says so; a boolean or anything else does not.
        return v.type() == kernel::script::Vt::long_ && v.raw_long() != 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::int32_t Gantt_insert_activity_tool::bar_top_by_pointer(std::int32_t offset, std::int32_t top_gap,
                                                            std::int32_t bar,
                                                            std::int32_t bottom_gap) noexcept {
    const std::int32_t line = top_gap + bar + bottom_gap;
    if (line <= 0)
        return -1;
    return std::max(0, offset) / line * line + top_gap;
}

std::int32_t Gantt_insert_activity_tool::walked_height(const Tree_data_item& entry) noexcept {
    return (entry.display_flags & display_no_height) != 0 ? 0 : std::int32_t{entry.height} * 10;
}

namespace {

bool is_bar_line(const Tree_data_item* e) noexcept {
    return e && (e->flags & Gantt_insert_activity_tool::entry_bar_line) != 0;
}

// The climb out of the rows under an entry the walk met: back along the level for as long as the walk
// stands deeper than `level`. A shallower entry met on the way that has no rows under it ends the
// climb; one that is folded is where the climb lands, unless a shallower one follows. The iterator is
// left on the entry the climb lands on.
void climb(Tree_data_iterator& it, std::uint16_t level) {
    tIndex_entry landed(false);
    landed = it.current_position();
    std::uint16_t depth = it.current_entry()->level;
    std::uint16_t previous = depth;
    const std::uint32_t word = it.get_word();
    it.set_word(word | Tree_data_iterator::word_climb);
    while (it.current_entry() && it.current_entry()->level > level) {
        const Tree_data_item* e = it.get_prev_entry_at_the_same_level();
        if (!e)
            break;
        if (e->level != previous && e->level < depth) {
            if ((e->flags & Tree_data_item::flag_has_children) == 0)
                break;
            if (e->flags & Tree_data_item::flag_collapsed) {
                landed = it.current_position();
                depth = e->level;
            }
        }
        previous = e->level;
    }
    it.set_word(word);
    it.init(landed, it.get_level());
}

} // namespace

bool Gantt_insert_activity_tool::walk_to_owner(Owner_walk walk, const tIndex_position& from,
                                               const Tree_data_iterator_instructions& how, std::int32_t depth,
                                               tIndex_entry& owner, std::int32_t& edge) {
    owner.clear();
    const auto* first = static_cast<const Tree_data_item*>(from.entry());
    if (!first || !from.node())
        return false;
    tIndex_entry start(false);
    start.copy_unattached(from);
    const bool bar_lines = walk == Owner_walk::climbing || walk == Owner_walk::stepping;
    // A walk over bar-line rows keeps its edge on the trailing edge of the row it stands on; a walk to
    // an activity's row on the leading edge.
    if (bar_lines)
        edge += walked_height(*first);
    // The row that starts a run of bar lines is never where a walk starts: the row before it is.
    if (first->flags & entry_bar_line_start) {
        edge -= walked_height(*first);
        if (!start.prev_into(start))
            return false;
        if (!bar_lines)
            edge -= walked_height(*start.get<Tree_data_item>());
    }
    Tree_data_iterator it(start, &how, how.mode, 0);
    it.set_level(depth);
    const Tree_data_iterator_entry_protector protect(it);
    if (bar_lines) {
        for (const Tree_data_item* e = it.current_entry(); is_bar_line(e); e = it.current_entry()) {
            edge -= walked_height(*e);
            const std::uint16_t level = e->level;
            const Tree_data_item* reached =
                walk == Owner_walk::climbing ? it.get_prev_valid_entry() : it.prev_entry();
            if (!reached)
                return false; // bar lines with no row before them: nobody owns them
            if (walk == Owner_walk::climbing && reached->level > level)
                climb(it, level);
        }
        const Tree_data_item* found = it.current_entry();
        if (!found)
            return false;
        edge -= walked_height(*found);
        owner = it.current_position();
        return true;
    }
    // To an activity's row: a row that is one, or takes its figures inside, is its own; else back to an
    // activity row one level deeper than the row started from, or a row taking figures inside on its
    // level.
    const auto owns = [](const Tree_data_item& e) {
        return is_activity_row(e) || (e.flags & entry_figure_inside) != 0;
    };
    if (const Tree_data_item* e = it.current_entry(); e && owns(*e)) {
        owner = it.current_position();
        return true;
    }
    const std::uint16_t level = first->level;
    for (;;) {
        const Tree_data_item* before = it.current_entry();
        const std::uint16_t from_level = before ? before->level : level;
        const Tree_data_item* e =
            walk == Owner_walk::activity_from_end ? it.prev_entry() : it.get_prev_valid_entry();
        if (!e)
            return false;
        if (walk == Owner_walk::activity_from_press && e->level > from_level) {
            climb(it, from_level);
            e = it.current_entry();
            if (!e)
                return false;
        }
        edge -= walked_height(*e);
        if (((e->flags & entry_figure_inside) != 0 && e->level == level) ||
            (is_activity_row(*e) && e->level == level + 1)) {
            owner = it.current_position();
            return true;
        }
    }
}

qItem* Gantt_insert_activity_tool::made_item() const noexcept {
    qItem* item = m_made ? qItem::from_handle(m_made) : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}

qItem* Gantt_insert_activity_tool::make_activity(qCollection* activities, vq_date start, vq_date end,
                                                 std::string* error) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread || !activities || start.IsNull() || end.IsNull() || !(start < end))
        return nullptr;
    // What was typed before stays a step of its own; the activity is the next one, whole or not at all.
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    qItem* item = nullptr;
    bool made = false;
    try {
        item = activities->CreateNewElement(thread);
        made = item && item->SetProperty(thread, "Start", variant(start)) &&
               item->SetProperty(thread, "End", variant(end));
    } catch (...) {
        made = false; // an activity whose dates take other values: nothing is kept
    }
    if (!made) {
        thread->rollback_transaction();
        if (error)
            *error = "The activity could not be made.";
        return nullptr;
    }
    thread->commit_transaction(0, 0, 0);
    return item;
}

qItem* Gantt_insert_activity_tool::create_in_sheet(POINT at, bool& in_sheet) {
    in_sheet = false;
    m_place = Bar_place{};
    Graphics_container_holder* host = m_ground ? m_ground->host() : nullptr;
    auto* knob = host ? dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(host->get_row_keeper()) : nullptr;
    Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr;
    if (!presenter)
        return nullptr;
    in_sheet = true;
    // A sheet bound without a presentation keeps the default scripts.
    Presentation_contract* contract = presenter->contract();
    std::optional<Presentation_resolver> resolver;
    if (contract)
        resolver.emplace(contract);
    load_expressions(resolver ? resolver->get_general_settings() : nullptr);
    Tree_data_index_set* active = presenter->active_set();
    Data_container* container = presenter->data_container();
    tIndex_data_window* window = presenter->window();
    if (!active || !container || !window)
        return nullptr;
    tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &active->lock_record(), 0);
    guard.acquire_mode1();

    Gantt_ground_row hit;
    const bool on_row = m_ground->row_at(at, hit);
    Press p{*presenter, *active, *container, locate(presenter->row_count() > 0, on_row, hit)};
    std::int32_t top_gap = 0, bar = 0, bottom_gap = 0;
    m_ground->bar_line(top_gap, bar, bottom_gap);
    if (p.location != empty_sheet && p.location != off_cells) {
        for (std::int32_t r = 0; r < presenter->row_count() && p.row < 0; ++r)
            if (const Data_window_row* w = window->get_row(r);
                w && w->is_filled() && w->item.item == hit.item)
                p.row = r;
        if (p.row < 0)
            return nullptr;
        // The row's own bar counts for its bars only where its entry lets it and the row is an
        // activity's; without it, the bars it carries for others, or one bar line below its edge.
        if (hit.own_bar) {
            const Data_window_row* w = window->get_row(p.row);
            const auto* live = static_cast<const Tree_data_item*>(w->position.entry());
            const Tree_data_item& e = live ? *live : w->item;
            if ((e.display_flags & display_own_bar) == 0 || !is_activity_row(e)) {
                hit.bars_start = hit.hosted_bars ? hit.hosted_start : hit.start;
                hit.bars_end = hit.hosted_bars ? hit.hosted_end : hit.start + top_gap + bar + bottom_gap;
                p.location = locate(true, on_row, hit);
            }
        }
        const std::int32_t device = hit.end - hit.start;
        const std::int32_t units = window->get_row(p.row)->height;
        p.row_height = p.height_of(p.row);
        p.offset = to_sheet(hit.position - hit.start, units, device);
        p.bars = to_sheet(hit.bars_end - std::min(hit.start, hit.bars_start), units, device);
        p.top_gap = to_sheet(top_gap, units, device);
        p.line = to_sheet(top_gap + bar + bottom_gap, units, device);
        std::int32_t edge = 0;
        for (std::int32_t r = 0; r < p.row; ++r)
            edge += p.height_of(r);
        m_place = Bar_place{edge + p.offset, p.top_gap, to_sheet(bar, units, device), p.line,
                            p.location == past_last_row};
    }
    // A layout without a bar line places no bar.
    if (p.location != empty_sheet && p.line <= 0)
        return nullptr;

    Subcollection_info info;
    const Mode mode = mode_of(Data_set_manipulator::get_first_subcollection_info(
                                  *active, Gantt_placement::rows_source(*presenter), info),
                              info);
    if (mode == Mode::none)
        return nullptr;

    Data_set_manipulator m(Qarta_server::get_current_calling_thread(), container, 1);
    m.prepare_containers_stack(max_containers);
    container->ignore_ordering_fields_changes();
    const auto text = [](const vq_string& s) { return std::string(s.c_str()); };
    tIndex_entry made(false);
    const auto entry_at = [&](std::int32_t r) -> tIndex_entry {
        tIndex_entry e(false);
        if (const Data_window_row* w = window->get_row(r))
            e = w->position;
        return e;
    };
    const auto shown = [&](const tIndex_entry& after, std::uint32_t flags) {
        if (auto* e = static_cast<Tree_data_item*>(made.entry()))
            e->flags &= static_cast<std::uint16_t>(~entry_new);
        presenter->insert_row_for_entry(made, after, flags);
        return item_of(*static_cast<const Tree_data_item*>(made.entry()));
    };
    // The row taller than its bars gives the part below the pointer to the new row.
    // Neither part is lower than a sheet's least row.
    const auto cut_row = [&](const tIndex_entry& row, std::int32_t height) -> std::int32_t {
        const std::int32_t keep = std::max({p.offset, p.bars, least_row_height});
        if (height <= keep)
            return 0;
        presenter->set_row_height(row, keep);
        return std::max({height - keep, p.line, least_row_height});
    };

    if (p.location == empty_sheet) {
        if (mode != Mode::plain_rows)
            return nullptr;
        // The first collection row takes the first item; without one the index does.
        for (std::int32_t r = 0; r < active->size(); ++r) {
            const Tree_data_item* e = active->at_row(r);
            if (e && (e->row_kind == 3 || e->row_kind == 6)) {
                tIndex_entry owner(false);
                active->attach_position_at_row(r, owner);
                if (!m.create_new_sub_item_from_expression(text(m_first_row), item_of(*e), *active, owner,
                                                           made))
                    return nullptr;
                return shown(tIndex_entry(false), 0);
            }
        }
        qCollection* source = contract ? contract->get_source_collection() : nullptr;
        if (!m.create_new_item_from_expression_in_empty_index(
                text(m_first_row), source ? source->get_owner() : nullptr,
                resolver ? resolver->get_source_type() : nullptr, *active, made))
            return nullptr;
        return shown(tIndex_entry(false), 0);
    }
    if (p.location == off_cells)
        return nullptr;

    tIndex_entry pressed = entry_at(p.row);
    const Tree_data_item row_entry = window->get_row(p.row)->item;
    // The walks back to a row's owner: the plain rows' with every row taken, the others with the
    // presentation's iteration.
    Tree_data_iterator_instructions plain;
    Tree_data_iterator_instructions how;
    std::int32_t depth = 0;
    if (const Iteration_instructions* i = resolver ? resolver->get_iterator_instructions() : nullptr) {
        how.mode = i->word;
        how.options = i->options;
        depth = static_cast<std::int32_t>(i->options);
    }
    // The owner found, and the pointer's offset from its leading edge.
    tIndex_entry owner_entry(false);
    Tree_data_item owner_item;
    std::int32_t owner_offset = p.offset;
    const auto walk_back = [&](Owner_walk walk, const Tree_data_iterator_instructions& rules,
                               std::int32_t level) {
        std::int32_t edge = 0;
        if (!walk_to_owner(walk, pressed, rules, level, owner_entry, edge))
            return false;
        owner_item = *static_cast<const Tree_data_item*>(owner_entry.entry());
        owner_offset = p.offset - edge;
        return true;
    };
    const auto own_row = [&] {
        owner_entry = pressed;
        owner_item = row_entry;
        owner_offset = p.offset;
    };

    // The figure row of a row that is no activity's: the row is given its graphics records, then
    // figures are made under it until one is an activity's row, each shown as it comes: after the
    // row's first sub-row when it has one, else as its first sub-row. Null when a step makes nothing.
    const auto figure_of_row = [&](const tIndex_entry& row) -> qItem* {
        const auto* own = static_cast<const Tree_data_item*>(row.entry());
        if (!own)
            return nullptr;
        if (is_activity_row(*own)) {
            // An activity of the planning model is its own row's figure and is never dated again by a
            // press: the new figure is the activity made after it.
            if (!m.create_and_insert_new_item_from_expression(text(m_figure), item_of(*own), *active, row,
                                                              made) ||
                !made.entry())
                return nullptr;
            return shown(row, row_after_sibling);
        }
        knob->ensure_graphics_records(row);
        tIndex_entry current(false);
        current = row;
        // The data set's nesting bounds the walk down, as it bounds the containers' stack.
        for (int depth_left = max_containers; depth_left > 0; --depth_left) {
            const auto* at = static_cast<const Tree_data_item*>(current.entry());
            if (!at)
                return nullptr;
            tIndex_entry under(false);
            under.copy_unattached(current);
            const bool has_sub_row =
                under.next_into(under) && under.get<Tree_data_item>()->level == at->level + 1;
            bool ok = false;
            qItem* item = nullptr;
            if (has_sub_row) {
                qItem* self = item_of(*at);
                ok = m.create_and_insert_new_item_from_expression(
                    text(m_figure), self ? self : item_of(*under.get<Tree_data_item>()), *active, under,
                    made);
                item = ok && made.entry() ? shown(under, row_after_sibling) : nullptr;
            } else {
                // The row's first sub-collection takes the figure as its first sub-item, of the
                // sub-collection's kind. A level of group rows holds group values, which have no item:
                // the figure's row there is an item's row.
                Subcollection_info sub;
                if (!Data_set_manipulator::get_subcollection_info(*active, current, sub))
                    return nullptr;
                const std::uint8_t kind =
                    (sub.flags & Subcollection_info::flag_groups) ? Tree_data_item::row_kind_item : sub.kind;
                ok = m.create_and_insert_subitem_from_expression(text(m_figure), item_of(*at), *active,
                                                                 current, kind, made, 1);
                item = ok && made.entry() ? shown(current, 0) : nullptr;
            }
            if (!item)
                return nullptr;
            if (is_activity_row(*static_cast<const Tree_data_item*>(made.entry())))
                return item;
            current = made;
        }
        return nullptr;
    };

    switch (mode) {
    case Mode::plain_rows: {
        if (p.location == past_last_row) {
            if (!walk_back(Owner_walk::climbing, plain, 0))
                return nullptr;
            presenter->set_row_height(owner_entry, std::max(least_row_height, owner_offset - p.top_gap));
            bool ok = false;
            std::uint32_t flags = row_after_sibling;
            if (row_entry.row_kind == 6) {
                ok = m.create_new_sub_item_from_expression(text(m_first_row), item_of(owner_item), *active,
                                                           owner_entry, made);
                flags = 0;
            } else if (is_summary_row(owner_item)) {
                ok = m.create_new_sub_item_from_expression(text(m_sub_row), item_of(owner_item), *active,
                                                           owner_entry, made);
                flags = 0;
            } else {
                ok = m.create_and_insert_new_item_from_expression(text(m_next_row), item_of(owner_item),
                                                                  *active, owner_entry, made);
            }
            if (!ok || !made.entry())
                return nullptr;
            qItem* item = shown(owner_entry, flags);
            presenter->set_row_height(made, std::max(p.line, least_row_height));
            return item;
        }
        const std::int32_t rest = p.location == below_bars ? cut_row(pressed, p.row_height) : 0;
        bool ok = false;
        std::uint32_t flags = row_after_sibling;
        if (row_entry.row_kind == 6) {
            ok = m.create_new_sub_item_from_expression(text(m_first_row), item_of(row_entry), *active,
                                                       pressed, made);
            flags = 0;
        } else {
            ok = m.create_and_insert_new_item_from_expression(text(m_next_row), item_of(row_entry), *active,
                                                              pressed, made);
        }
        if (!ok || !made.entry())
            return nullptr;
        qItem* item = shown(pressed, flags);
        if (rest > 0)
            presenter->set_row_height(made, rest);
        return item;
    }
    case Mode::row_figures: {
        if (p.location != on_bars && p.location != below_bars && p.location != past_last_row)
            return nullptr;
        // A bar-line row, or a press past the last row, grows its owner by a bar line to take the new
        // figure.
        if (p.location == past_last_row || (row_entry.flags & entry_bar_line) != 0) {
            if (!walk_back(p.location == past_last_row ? Owner_walk::stepping : Owner_walk::climbing, how,
                           depth))
                return nullptr;
            presenter->set_row_height(owner_entry,
                                      std::max(least_row_height, owner_offset - p.top_gap + p.line));
        } else {
            own_row();
        }
        return figure_of_row(owner_entry);
    }
    case Mode::activity_shapes: {
        const bool past = p.location == past_last_row;
        if (!past && (row_entry.flags & (entry_bar_line | entry_figure_inside)) == 0) {
            const std::int32_t rest = cut_row(pressed, p.row_height);
            if (!m.create_and_insert_new_item_from_expression(text(m_figure), item_of(row_entry), *active,
                                                              pressed, made) ||
                !made.entry())
                return nullptr;
            qItem* item = shown(pressed, row_after_sibling);
            if (rest > 0)
                presenter->set_row_height(made, rest);
            return item;
        }
        // Back from the row to the one that owns it: an activity row one level deeper than where the
        // walk started, or a row that takes its figures inside on the same level.
        if (!walk_back(past ? Owner_walk::activity_from_end : Owner_walk::activity_from_press, how, depth))
            return nullptr;
        if ((owner_item.flags & entry_figure_inside) != 0) {
            // A figure inside the row: the row's new sub-row, with the part of the row pressed below
            // the pointer.
            const std::int32_t rest =
                owner_entry.entry() == pressed.entry() ? cut_row(pressed, p.row_height) : 0;
            qItem* item = figure_of_row(owner_entry);
            if (item && rest > 0)
                presenter->set_row_height(made, rest);
            return item;
        }
        if (!is_activity_row(owner_item))
            return nullptr;
        // A figure after the row: the row reaches down to the pointer, the figure follows it.
        presenter->set_row_height(owner_entry, std::max(least_row_height, owner_offset - p.top_gap));
        if (!m.create_and_insert_new_item_from_expression(text(m_figure), item_of(owner_item), *active,
                                                          owner_entry, made) ||
            !made.entry())
            return nullptr;
        return shown(owner_entry, row_after_sibling);
    }
    case Mode::none:
        break;
    }
    return nullptr;
}

bool Gantt_insert_activity_tool::place_new_bar(std::uint32_t item, CShape*& bar) {
    bar = nullptr;
    Graphics_container_holder* host = m_ground ? m_ground->host() : nullptr;
    auto* knob = host ? dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(host->get_row_keeper()) : nullptr;
    Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr;
    tIndex_data_window* window = presenter ? presenter->window() : nullptr;
    Graphics_container* container = knob ? knob->current_container() : nullptr;
    CShapeManager* manager = container ? container->get_shape_manager() : nullptr;
    auto* chart = dynamic_cast<Gantt_lane_host*>(manager);
    if (!chart || !window)
        return true; // no chart of bars: the sheet's row is all there is to show
    // The new row's bar, made in the chart through the knob's records when its row did not make it.
    CShape* shape = knob->place_row_shape(*container, *manager, item, item);
    if (!shape)
        return false;
    bar = shape;
    if (m_place.line <= 0)
        return true; // the first item of an empty sheet: its row laid the bar
    const auto height_of = [&](std::int32_t r) {
        const Data_window_row* w = window->get_row(r);
        return w && (w->item.display_flags & display_no_height) == 0 ? w->height : 0;
    };
    // The new row's edge and span among the window's rows (the whole window's when it is not there),
    // and the row under the pointer.
    std::int32_t edge = -1, span = 0, total = 0, under = -1;
    for (std::int32_t r = 0; r < window->count(); ++r) {
        const Data_window_row* w = window->get_row(r);
        const std::int32_t h = height_of(r);
        if (edge < 0 && w && w->is_filled() && w->item.item == item) {
            edge = total;
            span = h;
        }
        if (under < 0 && m_place.pointer < total + h)
            under = total;
        total += h;
    }
    if (edge < 0) {
        edge = 0;
        span = total;
    }
    std::int32_t top = 0;
    if (m_place.by_pointer) {
        const std::int32_t from = under < 0 ? edge : under;
        top = from + bar_top_by_pointer(m_place.pointer - from, m_place.top_gap, m_place.bar,
                                        m_place.line - m_place.top_gap - m_place.bar);
    } else {
        std::int32_t offset = m_place.pointer - edge;
        if (offset < 0 || (span > 0 && offset > span))
            offset = 0;
        top = edge + offset / m_place.line * m_place.line + m_place.top_gap;
    }
    shape->OnEvent(gantt_event::set_row_extent, top, m_place.bar);
    chart->keep_row_places(item, edge, span, {shape});
    return true;
}

void Gantt_insert_activity_tool::stop(bool keep) {
    if (m_ground)
        m_ground->show_new_bar(nullptr, nullptr);
    m_ground = nullptr;
    // A press that made its item in a sheet and is not kept takes the item back with its row.
    if (m_in_sheet && m_made && !keep)
        if (qThread* thread = Qarta_server::get_current_calling_thread())
            thread->rollback_transaction();
    // The idle pass may commit again.
    if (m_held && m_held->m_nModalDepth > 0)
        --m_held->m_nModalDepth;
    m_held = nullptr;
    m_in_sheet = false;
    m_made = 0;
    forget_created_shape();
}

int Gantt_insert_activity_tool::OnLButtonDown(int x, int y, int) {
    stop(false);
    m_ground = dynamic_cast<Gantt_chart_ground*>(GetContext().tracker);
    m_from = m_to = POINT{x, y};
    if (!m_ground)
        return tool_result::none;
    qThread* thread = Qarta_server::get_current_calling_thread();
    // What was typed before stays a step of its own; the press and its release are the next one.
    if (thread && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    // The press is the insert tool's begin of tracking: CreateShapes makes the item and its bar.
    m_press_in_sheet = false;
    OnBeginTracking(x, y, 0);
    if (m_press_in_sheet) {
        qItem* made = made_item();
        if (!made) {
            // Nothing to track: what the scripts made on the way is taken back.
            m_made = 0;
            if (thread)
                thread->rollback_transaction();
            m_ground = nullptr;
            return tool_result::none;
        }
        m_in_sheet = true;
        // The idle pass commits nothing while the drag goes on: press and release are one step.
        if (thread) {
            ++thread->m_nModalDepth;
            m_held = thread;
        }
    }
    return tool_result::none;
}

CShape* Gantt_insert_activity_tool::CreateShapes(int x, int y) {
    m_made = 0;
    if (!m_ground)
        return nullptr;
    bool in_sheet = false;
    qItem* made = nullptr;
    CShape* bar = nullptr;
    try {
        made = create_in_sheet(POINT{x, y}, in_sheet);
        // A chart that cannot show the new item's bar has nothing to track.
        if (made && !place_new_bar(made->get_handle(), bar))
            made = nullptr;
    } catch (const std::exception& e) {
        made = nullptr;
        bar = nullptr;
        if (informer)
            informer->SetStatusLineText(vq_string(e.what()));
    }
    m_press_in_sheet = in_sheet;
    if (!in_sheet || !made)
        return nullptr;
    m_made = made->get_handle();
    return bar;
}

CShape* Gantt_insert_activity_tool::OnEndTracking() {
    // The selected bars build their descriptions again (10611), then the insert tool's own end.
    if (m_ground)
        m_ground->end_insert_tracking();
    return CInsertFigureTool::OnEndTracking();
}

int Gantt_insert_activity_tool::OnMouseMove(int x, int y, int) {
    if (!m_ground)
        return tool_result::none;
    m_to = POINT{x, y};
    m_ground->show_new_bar(&m_from, &m_to);
    return 1;
}

int Gantt_insert_activity_tool::OnLButtonUp(int x, int y, int) {
    Gantt_chart_ground* ground = m_ground;
    if (!ground)
        return tool_result::none;
    m_to = POINT{x, y};
    vq_date first, last;
    const bool days = ground->day_at(m_from, first) && ground->day_at(m_to, last);
    if (days && last < first)
        std::swap(first, last);
    if (!days || !(first < last)) {
        stop(false); // less than a day: nothing
        return tool_result::clicked;
    }
    if (!m_in_sheet) {
        // The drag's bar goes; the activity made in its place is drawn by the chart.
        ground->show_new_bar(nullptr, nullptr);
        std::string error;
        if (make_activity(ground->activities(), first, last, &error))
            OnEndTracking();
        else if (!error.empty() && informer)
            informer->SetStatusLineText(vq_string(error.c_str()));
        stop(false);
        return tool_result::tracking_ended;
    }
    qItem* item = made_item();
    qThread* thread = Qarta_server::get_current_calling_thread();
    bool dated = false;
    try {
        dated = item && thread && item->SetProperty(thread, "Start", variant(first)) &&
                item->SetProperty(thread, "End", variant(last));
    } catch (...) {
        dated = false; // an item whose dates take other values: nothing is kept
    }
    if (!dated) {
        stop(false);
        if (informer)
            informer->SetStatusLineText(vq_string("The activity could not be made."));
        return tool_result::tracking_ended;
    }
    thread->commit_transaction(0, 0, 0);
    // The new activity is the one selected, in the sheet and on the chart, also once the sheet has
    // put its row where the sheet's order wants it.
    if (Graphics_container_holder* host = ground->host())
        if (auto* knob = dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(host->get_row_keeper()))
            if (Data_set_spreadsheet_presenter_with_sensors* presenter = knob->presenter()) {
                presenter->select_item(item);
                knob->reselect_after_refresh({m_made});
            }
    OnEndTracking();
    stop(true);
    return tool_result::tracking_ended;
}

int Gantt_insert_activity_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_ground)
        return tool_result::none;
    stop(false);
    return 1;
}
