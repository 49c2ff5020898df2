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

std::vector<std::uint32_t> handles_of(const std::vector<qItem*>& items) {
    std::vector<std::uint32_t> handles;
    handles.reserve(items.size());
    for (qItem* item : items)
        if (item && !item->is_deleted())
            handles.push_back(static_cast<std::uint32_t>(item->get_handle()));
    return handles;
}

} // namespace

bool Gantt_selector::keep_selection(CGraphItemArea& area) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    if (!knob)
        return false;
    std::vector<std::uint32_t> handles = handles_of(selected_items(*knob));
    for (auto& [kept_area, kept] : m_kept)
        if (kept_area == &area) {
            kept = std::move(handles);
            return true;
        }
    m_kept.emplace_back(&area, std::move(handles));
    return true;
}

const std::vector<std::uint32_t>* Gantt_selector::kept_selection(const CGraphItemArea& area) const {
    for (const auto& [kept_area, kept] : m_kept)
        if (kept_area == &area)
            return &kept;
    return nullptr;
}

bool Gantt_selector::reapply_selection(CGraphItemArea& area) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    const std::vector<std::uint32_t>* kept = kept_selection(area);
    if (!knob || !kept)
        return false;
    const bool selected = knob->select_rows_of(*kept);
    repaint(area);
    return selected;
}

bool Gantt_selector::restore_selection_after_refresh(CGraphItemArea& area) {
    Data_spreadsheet_vorel_gantt_knob* knob = knob_of(area);
    if (!knob)
        return false;
    knob->reselect_after_refresh(handles_of(selected_items(*knob)));
    return true;
}
