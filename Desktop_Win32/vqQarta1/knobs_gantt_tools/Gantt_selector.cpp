#include "knobs_gantt_tools/Gantt_selector.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"

#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "mfc/afx_wnd.h"
#include "vqcore/informer.h"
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

bool Gantt_selector::select_shape(CGraphItemArea& area, CShape& shape, std::uint32_t flags) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr;
    const std::uint32_t row_item = knob ? knob->row_item_of_shape(shape) : 0;
    qItem* item = row_item ? qItem::from_handle(row_item) : nullptr;
    if (!presenter || !item || item->is_deleted())
        return false;
    if (flags & (flag_add | flag_for_menu)) {
        // Added to the rows selected, or picked for a menu: the row is looked for among those loaded.
        if (tIndex_data_window* window = presenter->window())
            for (std::int32_t r = 0; r < window->count(); ++r) {
                const Data_window_row* row = window->get_row(r);
                const auto* e = row ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
                if (!e || e->item != row_item)
                    continue;
                const std::int32_t column = presenter->state().active_column;
                if (flags & flag_add)
                    presenter->click_cell(column, r, true,
                                          Data_set_spreadsheet_presenter_with_sensors::click_add);
                else
                    presenter->select_for_context(column, r);
                repaint(area);
                return true;
            }
    }
    presenter->select_item(item);
    repaint(area);
    return true;
}

bool Gantt_selector::select_link(CGraphItemArea& area, std::uint32_t link, std::uint32_t flags) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr;
    if (!presenter || !link)
        return false;
    // The link's rows under its two tasks, where the sheet shows them (a folded task hides its row).
    bool add = (flags & flag_add) != 0, selected = false;
    for (const std::int32_t r : knob->link_rows(link)) {
        presenter->click_cell(presenter->state().active_column, r, add,
                              add ? Data_set_spreadsheet_presenter_with_sensors::click_add : 0u);
        add = selected = true;
    }
    if (selected)
        repaint(area);
    return selected;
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

void Gantt_selector::select_all(CGraphItemArea& area) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr) {
        presenter->select_all_rows();
        repaint(area);
    }
}

void Gantt_selector::unselect_all(CGraphItemArea& area) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = knob ? knob->presenter() : nullptr) {
        presenter->clear_row_selection();
        repaint(area);
    }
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
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = knob->presenter())
        presenter->clear_row_selection();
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

void Gantt_selector::clear_marks() {
    for_each_selected_entry([](Tree_data_item& record) {
        record.flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_selected);
    });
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
        presenter->refill_from_first_row(Sheet_update_context::flag_repaint_all);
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
