#include "knobs_gantt_tools/Gantt_selector.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "charts/XY_selection_record.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "mfc/afx_wnd.h"
#include "vqcore/informer.h"
#include "vqcore/item_lock.h"
#include "vqcore/variant.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/focus/UserSelection.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>

Data_spreadsheet_vorel_gantt_knob* Gantt_selector::knob_of(CGraphItemArea& area) noexcept {
    Graphics_container_holder* host = area.GetGraphItem().get_host();
    return host ? dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(host->get_row_keeper()) : nullptr;
}

namespace {

// The item a row stands for; none for rows that give no item to focus.
h_target* entry_item(const Tree_data_item& record) {
    if (record.flags & Tree_data_item::flags_no_focus_item)
        return nullptr;
    return qItem::from_handle(record.item);
}

} // namespace

bool Gantt_selector::is_selectable_entry(const tIndex_position& entry) noexcept {
    const auto* record = static_cast<const Tree_data_item*>(entry.entry());
    return record && record->row_kind != 2 && record->row_kind != 3;
}

Multiselection_container* Gantt_selector::selection_container_of(CGraphItemArea* area) noexcept {
    Data_spreadsheet_vorel_gantt_knob* knob = area ? knob_of(*area) : nullptr;
    Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr;
    return presenter ? presenter->get_selection_container() : nullptr;
}

bool Gantt_selector::select_entry(const tIndex_position& entry, CGraphItemArea* area, std::uint8_t flags) {
    auto* record = static_cast<Tree_data_item*>(entry.entry());
    if (!record)
        return false;
    if (record->flags & Tree_data_item::flag_selected)
        return true;
    if (!focus_activator.set_focus_entry(
            entry_item(*record), entry, selection_container_of(area),
            static_cast<std::uint8_t>(flags | uiFocus_activator::focus_activate)))
        return false;
    record->flags |= Tree_data_item::flag_selected;
    return true;
}

void Gantt_selector::unselect_entry(const tIndex_position& entry) {
    auto* record = static_cast<Tree_data_item*>(entry.entry());
    if (!record || !(record->flags & Tree_data_item::flag_selected))
        return;
    record->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_selected);
    focus_activator.unselect_entry(entry_item(*record), entry);
}

void Gantt_selector::repaint(CGraphItemArea& area) {
    if (CWnd* window = area.GetGraphItem().get_window())
        window->Invalidate(FALSE);
}

namespace {

// The sheet a chart's area stands in: its knob, presenter, rows and the container its selection is
// kept for.
struct Hosting_sheet {
    Data_spreadsheet_vorel_gantt_knob* knob = nullptr;
    Data_set_spreadsheet_presenter_with_sensors* presenter = nullptr;
    Tree_data_index_set* active = nullptr;
    Multiselection_container* container = nullptr;
};

Hosting_sheet hosting_sheet(CGraphItemArea& area) {
    Hosting_sheet s;
    s.knob = Gantt_selector::knob_of(area);
    s.presenter = s.knob ? s.knob->presenter() : nullptr;
    s.active = s.presenter ? s.presenter->active_set() : nullptr;
    s.container = s.presenter ? s.presenter->get_selection_container() : nullptr;
    return s;
}

// Rows are located under a shared hold of the index, let go before the sheet draws them again.
class Rows_read_guard {
public:
    explicit Rows_read_guard(Tree_data_index_set& rows)
        : m_guard(&Qarta_server::lock_state_of(Qarta_server::get_current_calling_thread()),
                  &rows.lock_record(), 1) {}

private:
    tIndex_guard<Tree_data_item> m_guard;
};

// A shape's answer as a yes or no: a number other than 0.
bool says_yes(const variant& answer) noexcept {
    try {
        return Var2Long(answer) != 0;
    } catch (...) {
        return false;
    }
}

bool is_marked(const tIndex_position& entry) noexcept {
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    return e && (e->flags & Tree_data_item::flag_selected);
}

// The chart's own item: that of the drawing the area shows.
h_target* area_item(CGraphItemArea& area) noexcept {
    return area.GetGraphItem().get_item();
}

// The add flag holds only while the area's sheet holds the selection and the chart's own item is
// not what has the focus; without it, the selection starts afresh.
std::uint32_t settle_add_flag(CGraphItemArea& area, const Hosting_sheet& s, std::uint32_t flags) {
    if (flags & Gantt_shapes_selector::flag_add) {
        const iSelection_set& set = iSelection_set::instance();
        const h_target* focused = focus_activator.focus_record().object.get();
        if (set.active_container() != s.container ||
            (area.IsFocused() && focused && focused == area_item(area)))
            flags &= ~std::uint32_t{Gantt_shapes_selector::flag_add};
    }
    if (!(flags & Gantt_shapes_selector::flag_add)) {
        Gantt_selector::clear_marks();
        focus_activator.clear_selection(s.container);
    }
    return flags;
}

} // namespace

bool Gantt_selector::select_rows_of_stamps(CGraphItemArea& area, std::uint32_t stamp, std::uint32_t row_stamp,
                                           std::uint32_t end_stamp, std::uint32_t flags) {
    const Hosting_sheet s = hosting_sheet(area);
    if (!s.active)
        return false;
    tIndex_entry first(false), second(false);
    {
        const Rows_read_guard hold(*s.active);
        if (row_stamp)
            first = s.knob->entry_of_stamps(row_stamp, stamp);
        if (end_stamp && end_stamp != row_stamp)
            second = s.knob->entry_of_stamps(end_stamp, stamp);
    }
    // The right button on a row already selected keeps the selection for the menu that follows.
    if ((flags & flag_for_menu) && is_marked(first) &&
        iSelection_set::instance().active_container() == s.container)
        flags |= flag_add;
    flags = settle_add_flag(area, s, flags);
    const auto pass = static_cast<std::uint8_t>(flags);
    const bool first_selected = first.entry() && select_entry(first, &area, pass);
    bool selected = first_selected;
    // The second row of a link: another entry than the first, added to it when that one was selected.
    if (second.entry() && second.entry() != first.entry())
        selected =
            select_entry(second, &area, static_cast<std::uint8_t>(pass | (first_selected ? flag_add : 0u))) ||
            selected;
    if (area.IsFocused() && first.entry())
        s.presenter->make_entry_current(first);
    else
        s.presenter->refresh_rows(0);
    repaint(area);
    return selected;
}

bool Gantt_selector::select_shape(CGraphItemArea& area, CShape& shape, std::uint32_t flags) {
    const Hosting_sheet s = hosting_sheet(area);
    if (!s.active)
        return false;
    // A shape that stands for an item of its own: that item takes the focus.
    if (auto* entity = dynamic_cast<CEntityDrawObject*>(&shape)) {
        variant own;
        if (entity->getProperty(gantt_property::selected_as_item, own, nullptr, nullptr) && says_yes(own)) {
            flags = settle_add_flag(area, s, flags);
            h_target* item = shape.GetDocumentItem();
            const bool done =
                item &&
                focus_activator.set_focus(
                    item, s.container, static_cast<std::uint8_t>(flags | uiFocus_activator::focus_activate));
            repaint(area);
            return done;
        }
    }
    const Tree_activity_graphics_info* info = s.knob->graphics_info_of_shape(shape);
    if (!info)
        return false;
    return select_rows_of_stamps(area, info->stamp, info->row_stamp, info->end_stamp, flags);
}

bool Gantt_selector::select_link(CGraphItemArea& area, std::uint32_t link, std::uint32_t flags) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    const Link_info_pair* pair = knob && link ? knob->find_link(link) : nullptr;
    if (!pair)
        return false;
    // The pair's record: its stamp is that of both rows, under the rows of its two tasks.
    const std::uint32_t start =
        (pair->flags & Link_info_pair::flag_start_shown) ? link_graphics_of(*pair).row_stamp : 0;
    const std::uint32_t end =
        (pair->flags & Link_info_pair::flag_end_shown) ? link_graphics_of(*pair).end_stamp : 0;
    return select_rows_of_stamps(area, link_graphics_of(*pair).stamp, start ? start : end, start ? end : 0,
                                 flags);
}

bool Gantt_selector::unselect_shape(CGraphItemArea& area, CShape& shape, std::uint32_t) {
    const Hosting_sheet s = hosting_sheet(area);
    const Tree_activity_graphics_info* info = s.active ? s.knob->graphics_info_of_shape(shape) : nullptr;
    if (!info)
        return false;
    tIndex_entry first(false), second(false);
    {
        const Rows_read_guard hold(*s.active);
        if (info->row_stamp)
            first = s.knob->entry_of_stamps(info->row_stamp, info->stamp);
        if (info->end_stamp)
            second = s.knob->entry_of_stamps(info->end_stamp, info->stamp);
    }
    bool done = false;
    // The first row leaves the kernel's set as a chart's record does; the second as a row.
    if (auto* e = static_cast<Tree_data_item*>(first.entry());
        e && (e->flags & Tree_data_item::flag_selected)) {
        e->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_selected);
        focus_activator.remove_selection_record(XY_selection_record(entry_item(*e), first));
        done = true;
    }
    if (is_marked(second)) {
        unselect_entry(second);
        done = true;
    }
    s.presenter->refresh_rows(0);
    repaint(area);
    return done;
}

bool Gantt_selector::select_group(CGraphItemArea& area, std::uint64_t key, std::uint32_t flags) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr;
    const std::int32_t row = knob ? knob->row_of_group(key) : -1;
    if (!presenter || row < 0)
        return false;
    const bool add = (flags & flag_add) != 0;
    const Data_window_row* shown = add ? nullptr : presenter->window()->get_row(row);
    // A group picked alone: its row becomes the active one, in the chart's column.
    if (shown != nullptr && presenter->activate_row_of_entry(shown->position) != 0) {
        repaint(area);
        return true;
    }
    presenter->click_cell(presenter->state().active_column, row, add,
                          add ? Data_set_spreadsheet_presenter_with_sensors::click_add : 0u);
    repaint(area);
    return true;
}

std::vector<qItem*> Gantt_selector::selected_items(const Data_spreadsheet_vorel_gantt_knob& knob) {
    Data_set_spreadsheet_presenter_with_sensors* presenter = knob.presenter();
    if (!presenter)
        return {};
    std::vector<qItem*> items = presenter->selected_items();
    // A link shows in two rows, under each of its activities: it is one item to work on.
    std::vector<qItem*> once;
    for (qItem* item : items)
        if (std::find(once.begin(), once.end(), item) == once.end())
            once.push_back(item);
    items = std::move(once);
    // A sheet that takes one row marks none: its current row is the selection.
    if (items.empty())
        if (qItem* item = knob.current_row_item())
            items.push_back(item);
    return items;
}

bool Gantt_selector::delete_selected(CGraphItemArea& area) {
    m_error.clear();
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    if (!knob)
        return false;
    const std::vector<qItem*> items = selected_items(*knob);
    if (items.empty())
        return false;
    // The selection reaches the script as a bound variable; the deletions are one undo step.
    // What was typed before stays a step apart.
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    try {
        Qarta_vm_commander commander;
        commander.set_value("UserSelection", UserSelection::script_value_of(items));
        kernel::script::Value result;
        commander.execute_ui(result, delete_script, kernel::script::Value());
    } catch (const basic_exeption& e) {
        m_error = e.what();
    }
    if (thread) {
        if (m_error.empty())
            thread->commit_transaction(0, 0, 0);
        else
            thread->rollback_transaction();
    }
    // The planner learns why nothing was deleted.
    if (!m_error.empty() && informer)
        informer->SetStatusLineText(vq_string(("Nothing was deleted: " + m_error).c_str()));
    // Nothing stays selected, as after unselect_all, but the rows are not drawn again here: the
    // deletions make the sheet take its rows out.
    empty_selection(selection_container_of(&area));
    // Links deleted take their rows with them at once.
    if (m_error.empty())
        knob->collect_changed_links();
    repaint(area);
    return m_error.empty();
}

namespace {

std::vector<Gantt_selector::Saved_item>& saved_selection() {
    static std::vector<Gantt_selector::Saved_item> saved;
    return saved;
}

// Every row of the program's selection: the focused one and those selected besides it.
template <class F> void for_each_selected_entry(F&& visit) {
    if (auto* record = static_cast<Tree_data_item*>(focus_activator.focus_record().entry.entry()))
        visit(*record);
    for (const Selected_item& selected : iSelection_set::instance().items())
        if (auto* record = static_cast<Tree_data_item*>(selected.entry.entry()))
            visit(*record);
}

} // namespace

void Gantt_selector::empty_selection(Multiselection_container* container) {
    clear_marks();
    // Another container holding the selection drops its own; the focused item goes, and an
    // activation still pending is called off (a due time without it does nothing).
    focus_activator.clear_selection(container);
    focus_activator.cancel_activation();
}

void Gantt_selector::clear_marks() {
    for_each_selected_entry([](Tree_data_item& record) {
        record.flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_selected);
    });
}

void Gantt_selector::select_all(CGraphItemArea& area, std::uint32_t) {
    const Hosting_sheet s = hosting_sheet(area);
    if (!s.active)
        return;
    clear_marks();
    focus_activator.clear_selection(s.container);
    std::vector<tIndex_entry> shown;
    {
        const Rows_read_guard hold(*s.active);
        s.presenter->for_each_shown_entry([&shown](const tIndex_position& at) {
            shown.emplace_back(false) = at;
            return true;
        });
    }
    constexpr std::uint8_t first_flags =
        std::uint8_t{uiFocus_activator::focus_activate} | std::uint8_t{flag_add};
    for (const tIndex_entry& at : shown) {
        auto* e = static_cast<Tree_data_item*>(at.entry());
        // An open row is selected itself, then the rows right under it.
        if (e && !(e->flags & Tree_data_item::flag_collapsed) && is_selectable_entry(at) &&
            !(e->flags & Tree_data_item::flag_selected))
            select_entry(at, &area, first_flags);
        tIndex_entry under(false);
        under = at;
        while (e && under.next_into(under)) {
            const auto* sub = static_cast<const Tree_data_item*>(under.entry());
            if (!sub || sub->level <= e->level)
                break;
            if (sub->level == e->level + 1 && is_selectable_entry(under))
                select_entry(under, &area, flag_add);
        }
    }
    s.presenter->refresh_rows(0);
    repaint(area);
}

long Gantt_selector::unselect_all(CGraphItemArea& area, std::uint32_t) {
    const Hosting_sheet s = hosting_sheet(area);
    if (!s.presenter)
        return 0;
    s.presenter->refresh_rows(0);
    empty_selection(s.container);
    repaint(area);
    return 1;
}

long Gantt_selector::focus_area_item(CGraphItemArea& area, std::uint32_t) {
    // Something selected keeps the focus where it is.
    const iSelection_set* set = focus_activator.selection_set();
    if (focus_activator.record_valid() &&
        (!set || set->count() > 0 || focus_activator.focus_record().kind != 0))
        return 0;
    h_target* item = area_item(area);
    if (!item)
        return 0;
    const Hosting_sheet s = hosting_sheet(area);
    return focus_activator.set_focus(item, s.container, uiFocus_activator::focus_activate) ? 1 : 0;
}

void Gantt_selector::mark_selection(CGraphItemArea& area, bool mark) {
    const Hosting_sheet s = hosting_sheet(area);
    if (!s.container || iSelection_set::instance().active_container() != s.container)
        return;
    for_each_selected_entry([mark](Tree_data_item& record) {
        record.flags = static_cast<std::uint16_t>(mark ? record.flags | Tree_data_item::flag_selected
                                                       : record.flags & ~Tree_data_item::flag_selected);
    });
    repaint(area);
}

const std::vector<Gantt_selector::Saved_item>& Gantt_selector::saved_items() noexcept {
    return saved_selection();
}

void Gantt_selector::save_selected_items() {
    std::vector<Saved_item>& saved = saved_selection();
    saved.clear();
    const auto save = [&saved](const h_target* object) {
        const auto* item = dynamic_cast<const qItem*>(object);
        if (!item || item->is_deleted())
            return;
        const Saved_item pair{static_cast<std::uint32_t>(item->origin()), item->GetId()};
        // After the pairs of the same key: a key may come more than once.
        const auto at = std::upper_bound(saved.begin(), saved.end(), pair.key,
                                         [](std::uint64_t key, const Saved_item& s) { return key < s.key; });
        saved.insert(at, pair);
    };
    save(focus_activator.focus_record().object.get());
    Selection_read_context read;
    for (h_target* object = iSelection_set::instance().read_first_selected_item(read); object;
         object = iSelection_set::instance().read_next_selected_item(read))
        save(object);
}

namespace {

// The saved pair of the item, found by halving on its key: only the first pair of that key the halving
// meets is compared (end: none, or another document's).
std::vector<Gantt_selector::Saved_item>::iterator find_saved(std::vector<Gantt_selector::Saved_item>& saved,
                                                             const qItem& item) {
    const std::uint64_t key = item.GetId();
    std::size_t low = 0, high = saved.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (saved[middle].key == key)
            return saved[middle].document == static_cast<std::uint32_t>(item.origin())
                       ? saved.begin() + static_cast<std::ptrdiff_t>(middle)
                       : saved.end();
        if (saved[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    return saved.end();
}

} // namespace

bool Gantt_selector::reselect_saved_items(CGraphItemArea& area) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr;
    if (!presenter)
        return false;
    // What the rows showed: marked, and the current row always.
    tIndex_data_window* window = presenter->window();
    const std::int32_t current = presenter->active_row();
    std::vector<bool> noted;
    const auto filled_marks = [&](std::vector<bool>* out) {
        std::size_t filled = 0;
        for (std::int32_t r = 0; window && r < window->count(); ++r) {
            const Data_window_row* row = window->get_row(r);
            const auto* e =
                row && row->is_filled() ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
            if (!e)
                continue;
            ++filled;
            if (out)
                out->push_back((e->flags & Tree_data_item::flag_selected) || r == current);
        }
        return filled;
    };
    const std::size_t filled_before = filled_marks(&noted);
    clear_marks();
    focus_activator.clear_selection(selection_container_of(&area));
    std::vector<Saved_item>& saved = saved_selection();
    if (!saved.empty()) {
        // Every entry of the sheet's index in tree order, those inside folded rows too; a group's
        // entry has no item to match.
        tIndex_entry at(false);
        presenter->for_each_shown_entry([&at](const tIndex_position& first) {
            at = first;
            return false;
        });
        bool marked_bar = false;
        for (bool more = at.entry() != nullptr; more && !saved.empty(); more = at.next_into(at)) {
            const auto* e = static_cast<const Tree_data_item*>(at.entry());
            qItem* item = e && !(e->flags & Tree_data_item::flag_group_own_value)
                              ? qItem::from_handle(e->item)
                              : nullptr;
            const auto found = item ? find_saved(saved, *item) : saved.end();
            if (found == saved.end())
                continue;
            saved.erase(found);
            // The chart marks one bar: that of the first row selected again.
            if (e->row_kind < 3 && !marked_bar)
                marked_bar = knob->mark_row_bar(at);
            select_entry(at, &area, flag_add);
        }
        repaint(area);
        return true;
    }
    // Nothing saved: the rows are drawn again when they no longer show what they did.
    std::vector<bool> now;
    if (filled_marks(&now) != filled_before || now != noted)
        presenter->refresh_rows(0);
    return true;
}

bool Gantt_selector::keep_selection(CGraphItemArea& area) {
    if (!knob_of(area))
        return false;
    save_selected_items();
    return true;
}

bool Gantt_selector::reapply_selection(CGraphItemArea& area) {
    return reselect_saved_items(area);
}

bool Gantt_selector::restore_selection_after_refresh(CGraphItemArea& area) {
    if (!knob_of(area))
        return false;
    save_selected_items();
    area.set_selection_to_refresh(true);
    return true;
}
