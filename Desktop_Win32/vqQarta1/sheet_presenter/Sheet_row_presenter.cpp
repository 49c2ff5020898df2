#include "sheet_presenter/Sheet_row_presenter.h"

#include "presentation/Sheet_update_context.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/dataset/tree_data_iterator.h"

#include <algorithm>

namespace {

using Item = Tree_data_item;

bool entry_shown_itself(const Item& e) noexcept {
    return !e.is_hidden() && !(e.flags2 & Item::flag2_not_shown);
}

Item* item_of(const tIndex_position& p) noexcept {
    return static_cast<Item*>(p.entry());
}

// Rows already collected are all the whole-tree walks need; they record nothing.
struct Collected_rows_hooks : Tree_expansion_hooks {
    bool insert_subgroup(Tree_data_index_set&, tIndex_entry&, int) override { return false; }
    void set_node_expanded(const Tree_data_item&, bool) override {}
};

} // namespace

// What a job's listener reaches its presenter through: gone with the presenter, so the handle that
// the listener keeps answers null afterwards.
class Sheet_row_presenter::Liveness : public h_target {
public:
    explicit Liveness(Sheet_row_presenter* presenter) : presenter(presenter) {}
    Sheet_row_presenter* presenter;
};

class Sheet_row_presenter::Job_listener : public Data_set_job_listener {
public:
    explicit Job_listener(Liveness* liveness) : m_liveness(liveness) {}
    void on_data_set_job_done(Data_set_worker_job* job) override {
        if (auto* alive = static_cast<Liveness*>(m_liveness.get()))
            alive->presenter->animation_step(job);
    }

private:
    h_ptr m_liveness;
};

Sheet_row_presenter::Sheet_row_presenter(qThread* thread, Tree_data_index_set& index,
                                         std::int32_t view_extent)
    : m_thread(thread), m_index(index), m_view_extent(view_extent > 0 ? view_extent : 0),
      m_window(new tIndex_data_window()), m_sensors(new Sensors_matrix(this)),
      m_liveness(std::make_unique<Liveness>(this)) {}

Sheet_row_presenter::~Sheet_row_presenter() {
    for (Job_record& r : m_jobs)
        if (r.job)
            r.job->cancel();
    m_jobs.clear();
    m_liveness.reset();
    m_selection.clear();
    clear_window();
}

void Sheet_row_presenter::set_columns(std::vector<bool> visible) {
    m_columns = std::move(visible);
    m_column = 0;
    while (m_column < static_cast<std::int32_t>(m_columns.size()) &&
           !m_columns[static_cast<std::size_t>(m_column)])
        ++m_column;
    if (m_column >= static_cast<std::int32_t>(m_columns.size()))
        m_column = 0;
}

// ---- walks -----------------------------------------------------------------------------------------

bool Sheet_row_presenter::is_shown(const tIndex_position& entry) const {
    const tIndex_entry& at = static_cast<const tIndex_entry&>(entry);
    const int row = at.get_row_number();
    return row >= 0 && data_set_rows::is_row_shown(m_index, row);
}

bool Sheet_row_presenter::next_shown(const tIndex_position& from, tIndex_entry& out) const {
    const Item* e = item_of(from);
    if (!e)
        return false;
    tIndex_entry at(false);
    at = from;
    const std::uint16_t level = e->level;
    const bool skip_children = (e->flags & Item::flag_collapsed) != 0;
    // Rows under a collapsed row, or under a row that is not shown itself, are passed over as a block.
    std::uint16_t skip_below = skip_children ? level : 0;
    while (at.next_into(at)) {
        const Item* n = item_of(at);
        if (skip_below && n->level > skip_below)
            continue;
        skip_below = 0;
        if (entry_shown_itself(*n)) {
            out = at;
            return true;
        }
        if (n->flags & Item::flag_collapsed)
            skip_below = n->level;
    }
    return false;
}

bool Sheet_row_presenter::prev_shown(const tIndex_position& from, tIndex_entry& out) const {
    if (!item_of(from))
        return false;
    tIndex_entry at(false);
    at = from;
    while (at.prev_into(at))
        if (is_shown(at)) {
            out = at;
            return true;
        }
    return false;
}

bool Sheet_row_presenter::first_shown(tIndex_entry& out) const {
    tIndex_entry at(false);
    if (m_index.empty() || m_index.attach_position_at_row(0, at) < 0)
        return false;
    if (entry_shown_itself(*item_of(at))) {
        out = at;
        return true;
    }
    return next_shown(at, out);
}

bool Sheet_row_presenter::last_shown(tIndex_entry& out) const {
    tIndex_entry at(false);
    if (m_index.empty() || m_index.attach_position_at_row(m_index.size() - 1, at) < 0)
        return false;
    if (is_shown(at)) {
        out = at;
        return true;
    }
    return prev_shown(at, out);
}

int Sheet_row_presenter::count_visible_descendants(const tIndex_position& entry) const {
    const Item* e = item_of(entry);
    if (!e)
        return 0;
    int n = 0;
    tIndex_entry at(false);
    at = entry;
    tIndex_entry next(false);
    while (next_shown(at, next) && item_of(next)->level > e->level) {
        ++n;
        at = next;
    }
    return n;
}

// ---- the window ------------------------------------------------------------------------------------

std::int32_t Sheet_row_presenter::row_height(const Tree_data_item& entry) const noexcept {
    if (entry.height > 0)
        return entry.height;
    return m_settings.row_height > 0 ? m_settings.row_height : default_row_height;
}

Tree_data_item* Sheet_row_presenter::entry_of(std::int32_t offset) const {
    const Data_window_row* row = m_window->get_row(offset);
    return row && row->is_filled() ? item_of(row->position) : nullptr;
}

int Sheet_row_presenter::row_number_of(std::int32_t offset) const {
    const Data_window_row* row = m_window->get_row(offset);
    return row && row->is_filled() ? row->position.get_row_number() : -1;
}

std::int32_t Sheet_row_presenter::find_row_of_entry(const tIndex_position& entry) const {
    if (!entry.entry())
        return -1;
    for (std::int32_t i = 0; i < row_count(); ++i) {
        const Data_window_row* row = m_window->get_row(i);
        if (row && row->is_filled() && row->position.entry() == entry.entry())
            return i;
    }
    return -1;
}

std::int64_t Sheet_row_presenter::rows_length(std::int32_t n) const {
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < n && i < row_count(); ++i)
        sum += m_window->get_row(i)->height;
    return sum;
}

void Sheet_row_presenter::append_entry(const tIndex_position& entry) {
    Data_window_row& row = m_window->append_row();
    row.fill(entry, *item_of(entry));
    row.height = row_height(row.item);
    m_sensors->append_rows(1);
}

void Sheet_row_presenter::prepend_entry(const tIndex_position& entry) {
    Data_window_row& row = m_window->prepend_row();
    row.fill(entry, *item_of(entry));
    row.height = row_height(row.item);
    m_sensors->prepend_rows(1);
    if (m_active >= 0)
        ++m_active;
}

void Sheet_row_presenter::insert_entry(std::int32_t offset, const tIndex_position& entry) {
    Data_window_row& row = m_window->insert_row(offset);
    row.fill(entry, *item_of(entry));
    row.height = row_height(row.item);
    m_sensors->insert_rows(offset, 1);
    if (m_active >= offset)
        ++m_active;
}

void Sheet_row_presenter::remove_rows(std::int32_t offset, std::int32_t n) {
    if (offset < 0 || offset >= row_count() || n <= 0)
        return;
    n = std::min(n, row_count() - offset);
    m_window->remove_rows_at(offset, n);
    m_sensors->remove_at(offset, n);
    if (m_active >= offset + n)
        m_active -= n;
    else if (m_active >= offset)
        m_active = -1;
}

void Sheet_row_presenter::drop_first_rows(std::int32_t n) {
    n = std::min(n, row_count());
    if (n <= 0)
        return;
    for (std::int32_t i = 0; i < n; ++i) {
        m_window->unregister_row(i);
        m_window->delete_row(i);
    }
    m_window->pop_front(n);
    m_sensors->pop_front(n);
    m_active = m_active >= n ? m_active - n : -1;
}

void Sheet_row_presenter::drop_last_rows(std::int32_t n) {
    n = std::min(n, row_count());
    if (n <= 0)
        return;
    m_window->remove_last_rows(n);
    m_sensors->pop_back(n);
    if (m_active >= row_count())
        m_active = -1;
}

void Sheet_row_presenter::clear_window() {
    drop_last_rows(row_count());
    m_active = -1;
}

void Sheet_row_presenter::fill_below() {
    // Every step appends a row of positive height, so the loop ends with the view or the data.
    tIndex_entry next(false);
    while (row_count() > 0 && has_room_below() &&
           next_shown(m_window->get_row(row_count() - 1)->position, next))
        append_entry(next);
}

void Sheet_row_presenter::drop_rows_below_view() {
    // Rows that start at or past the view's end; one row always stays.
    std::int32_t keep = 0;
    std::int64_t start = 0;
    while (keep < row_count() && start < m_view_extent)
        start += m_window->get_row(keep++)->height;
    drop_last_rows(row_count() - std::max(keep, 1));
}

void Sheet_row_presenter::make_row_fully_visible(std::int32_t offset) {
    while (offset > 0 && rows_length(offset + 1) > m_view_extent) {
        drop_first_rows(1);
        --offset;
    }
}

void Sheet_row_presenter::set_active(std::int32_t offset, bool extend) {
    const Data_window_row* row = m_window->get_row(offset);
    if (!row || !row->is_filled()) {
        m_active = -1;
        return;
    }
    m_active = offset;
    m_focus = row->position;
    m_focus_item = row->item.item;
    update_sheet_selection(offset, extend);
    if (extend) {
        if (find_if(m_selection.begin(), m_selection.end(),
                    [&](const tIndex_entry& e) { return e.entry() == m_focus.entry(); }) == m_selection.end())
            m_selection.emplace_back(m_focus);
    } else {
        m_flags |= update_focus_changed;
    }
}

void Sheet_row_presenter::update_sheet_selection(std::int32_t offset, bool extend) {
    if (!m_sheet)
        return;
    Sheet_update_context context(m_hooks_of_sheet, m_sheet, m_sensors.get(), m_window.get(), nullptr,
                                 extend ? 0u
                                        : std::uint32_t{Sheet_update_context::flag_selection_follows_focus});
    if (extend)
        context.select_entry(m_window->get_row(offset)->position, true, 0, 1);
    context.set_active_row(offset, true);
    context.synchronize();
}

void Sheet_row_presenter::fill_from(const tIndex_position& entry) {
    clear_window();
    tIndex_entry first(false);
    if (item_of(entry)) {
        first = entry;
        if (!is_shown(first) && !next_shown(entry, first) && !prev_shown(entry, first))
            return;
    } else if (!first_shown(first)) {
        return;
    }
    append_entry(first);
    fill_below();
    set_active(0, false);
}

void Sheet_row_presenter::fill_from_row(int row_number) {
    tIndex_entry at(false);
    if (row_number >= 0 && row_number < m_index.size())
        m_index.attach_position_at_row(row_number, at);
    fill_from(at);
}

void Sheet_row_presenter::rebuild_around(const tIndex_position& entry, bool at_bottom) {
    clear_window();
    if (!item_of(entry))
        return;
    append_entry(entry);
    if (at_bottom) {
        // The entry ends the view: rows before it while the view has room, then any room left below.
        tIndex_entry prev(false);
        while (rows_length(row_count()) < m_view_extent && prev_shown(m_window->get_row(0)->position, prev))
            prepend_entry(prev);
        if (rows_length(row_count()) > m_view_extent && row_count() > 1)
            drop_first_rows(1);
    }
    fill_below();
    drop_rows_below_view();
}

void Sheet_row_presenter::refill_from_first_row() {
    tIndex_entry first(false);
    if (row_count() > 0)
        first = m_window->get_row(0)->position;
    const std::int32_t old_active = m_active;
    tIndex_entry focus(false);
    focus = m_focus;
    const std::uint32_t focus_item = m_focus_item;
    fill_from(first);
    // The focus follows its item when the item's row moved; the position of an erased row has gone on
    // to the entry after it (before it at the end), which takes the focus when the item is gone.
    tIndex_entry at(false);
    if (focus_item && (!focus.entry() || item_of(focus)->item != focus_item) && !m_index.empty() &&
        m_index.attach_position_at_row(0, at) >= 0) {
        do
            if (item_of(at)->item == focus_item) {
                focus = at;
                break;
            }
        while (at.next_into(at));
    }
    std::int32_t row = find_row_of_entry(focus);
    if (row < 0 && focus.entry() && is_shown(focus)) {
        rebuild_around(focus, true);
        row = find_row_of_entry(focus);
    }
    if (row < 0 && old_active >= 0)
        row = std::min(old_active, row_count() - 1);
    m_flags = 0;
    set_active(row, false);
    // Selected entries whose rows went are dropped from the selection.
    std::erase_if(m_selection, [](const tIndex_entry& e) { return !e.entry(); });
}

// ---- navigation ------------------------------------------------------------------------------------

bool Sheet_row_presenter::execute_navigation_command(std::uint32_t word) {
    m_flags = 0;
    const std::uint32_t code = word >> 24;
    const bool extend = (word & option_extend_selection) && m_settings.multiselection;
    if (!m_focus.entry() || row_count() == 0)
        return false;
    switch (code) {
    case nav_first_row:
    case nav_last_row: {
        tIndex_entry target(false);
        if (!(code == nav_first_row ? first_shown(target) : last_shown(target)))
            return false;
        rebuild_around(target, code == nav_last_row);
        set_active(find_row_of_entry(target), extend);
        m_flags |= 0x20000;
        if (code == nav_first_row)
            m_window_start = 0;
        else
            start_row_number_job_for_window();
        return true;
    }
    case nav_first_column:
    case nav_last_column:
        move_column(code == nav_first_column ? -1 : 1, true);
        return false;
    case nav_next_column:
    case nav_previous_column:
        move_column(code == nav_next_column ? 1 : -1, false);
        return false;
    case nav_up:
    case nav_down:
        return move_vertically(code == nav_down, extend);
    case nav_page_up:
    case nav_page_down: {
        const bool moved = page(code == nav_page_down, extend);
        start_row_number_job_for_window();
        return moved;
    }
    case nav_parent_row:
        return move_to_parent();
    case nav_select_all:
        select_all();
        return false;
    default:
        return false;
    }
}

bool Sheet_row_presenter::move_vertically(bool down, bool extend) {
    if (m_active < 0) {
        // The focused row left the window: the window comes back around it first.
        if (!m_focus.entry() || !is_shown(m_focus))
            return false;
        tIndex_entry focus(false);
        focus = m_focus;
        rebuild_around(focus, down);
        m_active = find_row_of_entry(focus);
        if (m_active < 0)
            return false;
    }
    if (!down) {
        if (m_active > 0) {
            set_active(m_active - 1, extend);
            return true;
        }
        tIndex_entry prev(false);
        if (!prev_shown(m_window->get_row(0)->position, prev))
            return false;
        prepend_entry(prev);
        drop_rows_below_view();
        set_active(0, extend);
        return true;
    }
    if (m_active + 1 >= row_count()) {
        tIndex_entry next(false);
        if (!next_shown(m_window->get_row(row_count() - 1)->position, next))
            return false;
        append_entry(next);
    }
    const std::int32_t target = m_active + 1;
    const std::int32_t before = row_count();
    make_row_fully_visible(target);
    set_active(target - (before - row_count()), extend);
    fill_below();
    return true;
}

bool Sheet_row_presenter::page(bool down, bool extend) {
    if (m_index.empty())
        return false;
    if (m_active < 0) {
        tIndex_entry focus(false);
        focus = m_focus;
        rebuild_around(focus, false);
        set_active(find_row_of_entry(focus), extend);
        return m_active >= 0;
    }
    m_flags |= update_page;
    const std::int32_t screen_row = m_active;
    tIndex_entry anchor(false);
    if (down) {
        // The next page starts with the row the view cut, else with the row after the last one.
        const std::int32_t last = row_count() - 1;
        if (rows_length(row_count()) > m_view_extent && last > 0)
            anchor = m_window->get_row(last)->position;
        else if (!next_shown(m_window->get_row(last)->position, anchor)) {
            set_active(last, extend);
            return screen_row != last;
        }
        rebuild_around(anchor, false);
        // At the data's end a short page is topped up from above so that the view stays full; its last
        // row ends up whole, so the next page finds nothing more and paging ends.
        if (has_room_below()) {
            tIndex_entry last(false);
            last = m_window->get_row(row_count() - 1)->position;
            rebuild_around(last, true);
        }
    } else {
        tIndex_entry prev(false);
        if (!prev_shown(m_window->get_row(0)->position, prev)) {
            set_active(0, extend);
            return screen_row != 0;
        }
        rebuild_around(prev, true);
    }
    set_active(std::min(screen_row, row_count() - 1), extend);
    return true;
}

bool Sheet_row_presenter::move_to_parent() {
    const Item* e = item_of(m_focus);
    if (!e)
        return false;
    if (e->level <= 1) {
        if (m_active >= 0)
            return false;
        tIndex_entry focus(false);
        focus = m_focus;
        rebuild_around(focus, false);
        set_active(find_row_of_entry(focus), false);
        return m_active >= 0;
    }
    tIndex_entry at(false);
    at = m_focus;
    while (at.prev_into(at))
        if (item_of(at)->level < e->level)
            break;
    if (!item_of(at) || item_of(at)->level >= e->level)
        return false;
    std::int32_t row = find_row_of_entry(at);
    if (row < 0) {
        rebuild_around(at, false);
        row = find_row_of_entry(at);
    }
    set_active(row, false);
    return row >= 0;
}

void Sheet_row_presenter::select_all() {
    if (!m_settings.multiselection)
        return;
    m_selection.clear();
    tIndex_entry at(false);
    if (!first_shown(at))
        return;
    do
        m_selection.emplace_back(at);
    while (next_shown(at, at));
}

void Sheet_row_presenter::move_column(int step, bool to_end) {
    const std::int32_t n = static_cast<std::int32_t>(m_columns.size());
    std::int32_t c = m_column;
    std::int32_t found = -1;
    // Hidden columns are passed over; at the last visible one the column stays.
    for (c += step; c >= 0 && c < n; c += step)
        if (m_columns[static_cast<std::size_t>(c)]) {
            found = c;
            if (!to_end)
                break;
        }
    if (found >= 0)
        m_column = found;
}

// ---- expansion -------------------------------------------------------------------------------------

bool Sheet_row_presenter::expand_row(std::int32_t offset) {
    Data_window_row* row = m_window->get_row(offset);
    Item* e = row && row->is_filled() ? item_of(row->position) : nullptr;
    if (!e || !(e->flags & Item::flag_has_children) || !(e->flags & Item::flag_collapsed))
        return false;
    if (m_collector && !(e->flags & Item::flag_children_collected)) {
        // Opened again while its children are still on the way: the job under way brings them.
        auto waiting = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job_record& r) {
            return r.entry.entry() == row->position.entry() &&
                   r.job->get_kind() == Data_set_worker_job::kind_subdata;
        });
        if (waiting != m_jobs.end())
            waiting->collapsed_meanwhile = false;
        const bool by_job = waiting != m_jobs.end() ||
                            (m_settings.subdata_by_job && m_settings.source_kind != source_kind_none &&
                             start_subdata_job(row->position));
        if (!by_job)
            m_collector->set_entry_expansion(row->position, 2);
    }
    e = item_of(row->position);
    e->flags &= static_cast<std::uint16_t>(~Item::flag_collapsed);
    row->item = *e;
    show_children_below(offset);
    return true;
}

void Sheet_row_presenter::show_children_below(std::int32_t offset) {
    const Item* e = entry_of(offset);
    if (!e)
        return;
    if (offset == row_count() - 1) {
        fill_below();
    } else {
        // The children take the rows below, as many as the view has room for.
        tIndex_entry at(false);
        at = m_window->get_row(offset)->position;
        tIndex_entry next(false);
        std::int32_t to = offset + 1;
        while (rows_length(to) < m_view_extent && next_shown(at, next) && item_of(next)->level > e->level) {
            insert_entry(to++, next);
            at = next;
        }
    }
    drop_rows_below_view();
}

bool Sheet_row_presenter::collapse_row(std::int32_t offset) {
    Data_window_row* row = m_window->get_row(offset);
    Item* e = row && row->is_filled() ? item_of(row->position) : nullptr;
    if (!e || !(e->flags & Item::flag_has_children) || (e->flags & Item::flag_collapsed))
        return false;
    if (m_collector)
        m_collector->set_entry_expansion(row->position, 1);
    e = item_of(row->position);
    e->flags |= Item::flag_collapsed;
    row->item = *e;
    for (Job_record& r : m_jobs)
        if (r.entry.entry() == row->position.entry())
            r.collapsed_meanwhile = true;
    std::int32_t end = offset + 1;
    while (end < row_count() && entry_of(end) && entry_of(end)->level > e->level)
        ++end;
    // The focus inside the collapsed rows goes to the row that hid it.
    const bool focus_hidden = m_active > offset && m_active < end;
    remove_rows(offset + 1, end - offset - 1);
    if (focus_hidden)
        set_active(offset, false);
    fill_below();
    return true;
}

void Sheet_row_presenter::forget_dropped_jobs() {
    // A job whose result was dropped (outdated, failed) never reports back.
    std::erase_if(m_jobs, [](const Job_record& r) {
        return !r.job || (r.job->get_status() & Data_set_worker_job::status_taken);
    });
}

bool Sheet_row_presenter::start_subdata_job(const tIndex_position& entry) {
    forget_dropped_jobs();
    ipointer<Data_set_worker_job> job(new Data_set_worker_job());
    if (!m_collector->prepare_collect_subdata_asynch_job(m_thread, entry, 50, nullptr, job.get()))
        return false;
    job->set_job_listener(new Job_listener(m_liveness.get()));
    Job_record& r = m_jobs.emplace_back();
    r.job = job.get();
    r.entry = entry;
    if (!m_collector->collect_subdata_asynch(job.get())) {
        m_jobs.pop_back();
        return false;
    }
    return true;
}

void Sheet_row_presenter::on_subdata_arrived(Job_record& record) {
    Item* e = item_of(record.entry);
    if (!e)
        return;
    if (record.collapsed_meanwhile) {
        // The hand-over opens the entry; the user's later choice stands.
        e->flags |= Item::flag_collapsed;
        return;
    }
    const std::int32_t offset = find_row_of_entry(record.entry);
    if (offset < 0)
        return;
    m_window->get_row(offset)->item = *e;
    show_children_below(offset);
}

void Sheet_row_presenter::expand_whole_tree() {
    Collected_rows_hooks own;
    Tree_expansion_hooks& hooks = m_hooks ? *m_hooks : own;
    // One walk from the first row goes on to the index's end.
    tIndex_entry at(false);
    if (!m_index.empty() && m_index.attach_position_at_row(0, at) >= 0)
        expand_subtree(m_index, at, false, hooks);
    refill_from_first_row();
}

void Sheet_row_presenter::collapse_whole_tree() {
    Collected_rows_hooks own;
    Tree_expansion_hooks& hooks = m_hooks ? *m_hooks : own;
    tIndex_entry at(false);
    if (!m_index.empty() && m_index.attach_position_at_row(0, at) >= 0)
        collapse_subtree(m_index, at, false, hooks);
    // The focus goes up to its top-level row, the one still shown.
    while (m_focus.entry() && !is_shown(m_focus) && m_focus.prev_into(m_focus)) {
    }
    refill_from_first_row();
}

void Sheet_row_presenter::expand_whole_tree_to_level(int levels) {
    Collected_rows_hooks own;
    Tree_expansion_hooks& hooks = m_hooks ? *m_hooks : own;
    tIndex_entry at(false);
    for (int r = 0; r < m_index.size(); r += data_set_rows::subtree_size(m_index, r)) {
        m_index.attach_position_at_row(r, at);
        expand_subtree_to_level(m_index, at, levels, hooks);
    }
    while (m_focus.entry() && !is_shown(m_focus) && m_focus.prev_into(m_focus)) {
    }
    refill_from_first_row();
}

// ---- new and deleted items -------------------------------------------------------------------------

bool Sheet_row_presenter::create_item_for_command(bool first, tIndex_entry& out) {
    if (!m_container)
        return false;
    Data_set_manipulator m(m_thread, m_container, 1);
    m.prepare_containers_stack(100);
    m_container->ignore_ordering_fields_changes();
    bool made = false;
    const std::string& expression = m_settings.action_on_new_element;
    if (!expression.empty()) {
        made = first ? m.create_new_item_from_expression_in_empty_index(expression, m_target, nullptr,
                                                                        m_index, out)
                     : m.create_new_item_from_expression(expression, m_target, m_index, m_focus, out);
    } else {
        Entry_specification spec;
        const bool known = first ? Data_set_manipulator::get_top_entry_specification(m_source, spec)
                                 : m.get_entry_specification(m_index, m_focus, spec);
        if (known && spec.allows_item())
            made = first ? m.create_new_item_in_empty_index(m_index, spec, out)
                         : m.create_new_item_after_entry(m_index, m_focus, spec, out);
    }
    m_error = made ? std::string() : m.get_last_error();
    return made && out.entry();
}

bool Sheet_row_presenter::show_new_entry(const tIndex_position& entry, int after_rows) {
    if (Item* e = item_of(entry))
        e->flags &= static_cast<std::uint16_t>(~Item::flag_pending_expand);
    if (row_count() == 0 || m_active < 0) {
        fill_from(entry);
        return row_count() > 0;
    }
    const std::int32_t target = m_active + after_rows;
    if (target >= row_count() && !has_room_below()) {
        // The new row would fall past the view: the window ends with it instead.
        rebuild_around(entry, true);
    } else {
        insert_entry(std::min(target, row_count()), entry);
        drop_rows_below_view();
    }
    std::int32_t row = find_row_of_entry(entry);
    if (row >= 0) {
        const std::int32_t before = row_count();
        make_row_fully_visible(row);
        row -= before - row_count();
    }
    set_active(row, false);
    return row >= 0;
}

bool Sheet_row_presenter::create_sub_item(tIndex_entry& out) {
    Item* e = item_of(m_focus);
    if (!e || !m_container)
        return false;
    if ((e->flags & Item::flag_collapsed) && (e->flags & Item::flag_has_children) && m_active >= 0)
        expand_row(m_active);
    Data_set_manipulator m(m_thread, m_container, 1);
    m.prepare_containers_stack(100);
    m_container->ignore_ordering_fields_changes();
    tIndex_entry parent(false);
    parent = m_focus;
    const bool made =
        m.create_new_sub_item_from_expression(m_settings.action_on_f4, m_target, m_index, parent, out);
    m_error = made ? std::string() : m.get_last_error();
    return made && out.entry();
}

void Sheet_row_presenter::insert_row(std::uint32_t command) {
    m_flags = 0;
    if (m_settings.fixed || (m_settings.control_state != -1 && m_settings.control_state != 0))
        return;
    tIndex_entry made;
    if (command == command_insert_item) {
        if (m_settings.disable_f3 || m_settings.source_kind == source_kind_none)
            return;
        if (m_active >= 0 && row_count() > 0) {
            if (create_item_for_command(false, made))
                show_new_entry(made, count_visible_descendants(m_focus) + 1);
        } else if (row_count() == 0 && create_item_for_command(true, made)) {
            show_new_entry(made, 0);
        }
    } else if (command == command_insert_sub_item) {
        if (!m_settings.action_on_f4.empty() && m_active >= 0 && create_sub_item(made))
            show_new_entry(made, 1);
    }
}

bool Sheet_row_presenter::delete_item() {
    Item* e = item_of(m_focus);
    if (!e || !e->item || !m_container)
        return false;
    Data_set_manipulator m(m_thread, m_container, 1);
    m.prepare_containers_stack(100);
    m.set_selected_entry(m_focus);
    tIndex_entry at(false);
    at = m_focus;
    const bool done = m_settings.action_on_delete_element.empty()
                          ? m.delete_item(m_index, at)
                          : m.delete_item_with_expression(at, m_settings.action_on_delete_element);
    m_error = done ? std::string() : m.get_last_error();
    if (done)
        refill_from_first_row();
    return done;
}

void Sheet_row_presenter::delete_rows(std::uint32_t command) {
    m_flags = 0;
    if (command != command_delete_item || m_settings.fixed ||
        (m_settings.control_state != -1 && m_settings.control_state != 0))
        return;
    if (m_settings.disable_delete || row_count() == 0 || m_active < 0 || !m_focus.entry())
        return;
    if (m_container)
        m_container->ignore_ordering_fields_changes();
    if (m_settings.source_kind != source_kind_none)
        delete_item();
}

bool Sheet_row_presenter::handle_key(int key) {
    // The keys honour the same switches as the commands, so a disabled delete is never reachable.
    switch (key) {
    case key_f3:
        if (m_settings.disable_f3)
            return false;
        insert_row(command_insert_item);
        return true;
    case key_f4:
        if (row_count() == 0)
            return false;
        insert_row(command_insert_sub_item);
        return true;
    case key_delete:
        if (m_settings.disable_delete)
            return false;
        delete_rows(command_delete_item);
        return true;
    default:
        return false;
    }
}

// ---- row numbers -------------------------------------------------------------------------------------

void Sheet_row_presenter::set_data_set(iData_set* set) {
    m_set = set;
}

int Sheet_row_presenter::get_row_number_check_mode(int refresh_kind, int refresh_code) const noexcept {
    if (!m_settings.numbering_column)
        return 0;
    if (refresh_code == 257 && refresh_kind == 3)
        return 1;
    return m_settings.collected_as_tree ? 2 : 0;
}

void Sheet_row_presenter::verify_row_numbers(const tIndex_position& entry, int hint) {
    if (m_settings.synchronous_collection)
        verify_row_numbers_now(entry, hint);
    else
        start_row_number_job(entry, hint);
}

void Sheet_row_presenter::start_row_number_job(const tIndex_position& entry, int hint) {
    if (!m_set)
        return;
    forget_dropped_jobs();
    ipointer<Data_set_worker_job> job(new Data_set_worker_job());
    job->setup_row_number_verification(m_thread, m_set, &m_index, entry, hint, 1, 0);
    job->set_job_listener(new Job_listener(m_liveness.get()));
    Job_record& r = m_jobs.emplace_back();
    r.job = job.get();
    r.entry = entry;
    data_set_worker.add_job(job.get());
}

bool Sheet_row_presenter::verify_row_numbers_now(const tIndex_position& entry, int hint) {
    if (!m_set)
        return false;
    ipointer<Data_set_worker_job> job(new Data_set_worker_job());
    job->setup_row_number_verification(m_thread, m_set, &m_index, entry, hint, 1, 0);
    const bool found = data_set_worker.verify_row_number(job.get());
    if (row_count() > 0)
        apply_row_number(*job.get(), entry);
    return found;
}

int Sheet_row_presenter::animation_step(Data_set_worker_job* job) {
    if (!job || !job->is_completed())
        return 0;
    auto it =
        std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job_record& r) { return r.job.get() == job; });
    // A job of an emptied window, or one this presenter no longer waits for, changes nothing.
    if (it != m_jobs.end()) {
        if (job->get_kind() == Data_set_worker_job::kind_subdata)
            on_subdata_arrived(*it);
        else if (row_count() > 0 && !job->is_cancelled())
            apply_row_number(*job, it->entry);
        m_jobs.erase(it);
    }
    return 0;
}

void Sheet_row_presenter::apply_row_number(const Data_set_worker_job& job, const tIndex_position& entry) {
    if (job.get_result_flags() & Data_set_worker_job::result_found)
        m_window_start = window_row_number_of(job.get_row_number(), entry);
    m_total_rows = job.get_row_count();
}

std::int32_t Sheet_row_presenter::window_row_number_of(int job_row, const tIndex_position& job_entry) const {
    const Data_window_row* first = m_window->get_row(0);
    if (!first || !first->position.entry() || !job_entry.entry())
        return job_row;
    // Shown rows are counted from the earlier of the two entries to the later one.
    const bool window_first = first->position.is_before(job_entry);
    tIndex_entry at(false);
    at = window_first ? static_cast<const tIndex_position&>(first->position) : job_entry;
    const void* to = window_first ? job_entry.entry() : first->position.entry();
    int count = 0;
    tIndex_entry next(false);
    while (at.entry() != to && next_shown(at, next)) {
        ++count;
        at = next;
    }
    return window_first ? job_row - count : job_row + count;
}

void Sheet_row_presenter::start_row_number_job_for_window() {
    if (!m_settings.numbering_column || row_count() == 0)
        return;
    start_row_number_job(m_window->get_row(0)->position, m_window_start);
}
