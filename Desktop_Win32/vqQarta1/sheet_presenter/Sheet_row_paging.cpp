// The sheet's selection state, proportional jumps and page-by-page display of its rows.
#include "sheet_presenter/Sheet_row_presenter.h"

#include "presentation/Sheet_update_context.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/tree_data_item.h"

#include <algorithm>

void Sheet_row_presenter::clear_selection() {
    m_selection.clear();
    if (!m_sheet)
        return;
    Sheet_update_context context(m_hooks_of_sheet, m_sheet, m_sensors.get(), m_window.get(), nullptr, 0);
    context.clear_selection(true);
    context.layout[Spreadsheet_layout::selection_changed] = 1;
    context.synchronize();
}

void Sheet_row_presenter::clear_focus() {
    m_focus.clear();
    m_focus_item = 0;
    m_active = -1;
    m_flags = 0x4;
    if (m_sheet)
        m_sheet->clear_selected_index_entry();
}

std::int32_t Sheet_row_presenter::scroll_rows_to(std::int32_t proportion) {
    const std::int64_t total = m_index.size();
    // An index emptied behind the window (or never filled) gives no place to go to.
    if (total <= 0 || row_count() == 0)
        return 0;
    const std::int64_t p = std::clamp<std::int64_t>(proportion, 0, 10000);
    const std::int64_t first = std::max(row_number_of(0), 0);
    const std::int64_t after_last = std::max<std::int64_t>(row_number_of(row_count() - 1), 0) + 1;
    const std::int64_t target = p * total / 10000;
    if (target >= first && target < after_last)
        return 0;
    tIndex_entry at(false);
    if (target >= total) {
        if (!last_shown(at))
            return 0;
        rebuild_around(at, true);
    } else {
        m_index.attach_position_at_row(static_cast<int>(target), at);
        // A row under a collapsed one is shown by the row that hides it.
        if (!is_shown(at) && !prev_shown(at, at) && !next_shown(at, at))
            return 0;
        rebuild_around(at, false);
        if (has_room_below()) {
            tIndex_entry last(false);
            last = m_window->get_row(row_count() - 1)->position;
            rebuild_around(last, true);
        }
    }
    m_active = find_row_of_entry(m_focus);
    m_flags |= update_page;
    start_row_number_job_for_window();
    return 0;
}

std::int32_t Sheet_row_presenter::whole_rows() const {
    std::int32_t n = 0;
    std::int64_t end = 0;
    while (n < row_count() && end + m_window->get_row(n)->height <= m_view_extent)
        end += m_window->get_row(n++)->height;
    // A first row taller than the view is all the view can show of it.
    return row_count() > 0 ? std::max(n, 1) : 0;
}

std::int32_t Sheet_row_presenter::view_row_position() const {
    const std::int64_t length = rows_length(whole_rows());
    return static_cast<std::int32_t>(std::min<std::int64_t>(length, m_view_extent));
}

bool Sheet_row_presenter::window_holds_last_row() const {
    tIndex_entry last(false);
    return row_count() > 0 && last_shown(last) && whole_rows() == row_count() &&
           m_window->get_row(row_count() - 1)->position.entry() == last.entry();
}

void Sheet_row_presenter::set_page_size(const Paging_record& record) {
    if (record.bottom > record.top)
        set_view_extent(record.bottom - record.top);
}

void Sheet_row_presenter::report_page(Paging_record& record) {
    record.position_after = view_row_position();
    record.no_further_page = window_holds_last_row();
    record.data_ends = record.no_further_page && has_room_below();
}

void Sheet_row_presenter::begin_paging(Paging_record& record) {
    m_flags = 0x2;
    record.data_ends = false;
    record.no_further_page = row_count() == 0 || m_index.empty();
    record.position_before = record.position_after = 0;
    if (record.no_further_page)
        return;
    set_page_size(record);
    drop_rows_below_view();
    fill_below();
    report_page(record);
}

void Sheet_row_presenter::show_next_page(Paging_record& record) {
    m_flags = 0x802;
    record.position_before = view_row_position();
    record.data_ends = false;
    // Nothing to show, or the last row shown whole already: the pagination is over.
    if (row_count() == 0 || m_index.empty() || window_holds_last_row()) {
        record.no_further_page = true;
        record.data_ends = row_count() > 0 && has_room_below();
        record.position_after = record.position_before;
        return;
    }
    const std::int32_t whole = whole_rows();
    tIndex_entry anchor(false);
    if (whole < row_count())
        anchor = m_window->get_row(whole)->position;
    else if (!next_shown(m_window->get_row(row_count() - 1)->position, anchor)) {
        record.no_further_page = true;
        record.position_after = record.position_before;
        return;
    }
    set_page_size(record);
    rebuild_around(anchor, false);
    m_flags |= update_page;
    set_active(0, false);
    report_page(record);
}

void Sheet_row_presenter::show_following_page(Paging_record& record) {
    m_flags = 0x202;
    record.data_ends = false;
    tIndex_entry anchor(false);
    if (row_count() == 0 || m_index.empty() ||
        !next_shown(m_window->get_row(row_count() - 1)->position, anchor)) {
        record.no_further_page = true;
        return;
    }
    set_page_size(record);
    rebuild_around(anchor, false);
    m_flags |= update_page;
    set_active(0, false);
    record.data_ends = has_room_below();
    // A row the page would cut goes to the next page.
    if (row_count() > 1 && whole_rows() < row_count())
        drop_last_rows(row_count() - whole_rows());
    record.position_after = static_cast<std::int32_t>(rows_length(row_count()));
    record.no_further_page = window_holds_last_row();
}

void Sheet_row_presenter::drop_last_page_row(Paging_record& record) {
    m_flags = 0x202;
    if (row_count() == 0)
        return;
    if (m_view_extent < 1) {
        record.data_ends = true;
    } else {
        drop_last_rows(1);
    }
    record.position_after = static_cast<std::int32_t>(rows_length(row_count()));
}
