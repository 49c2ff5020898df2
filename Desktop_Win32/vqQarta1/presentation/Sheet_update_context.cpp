#include "presentation/Sheet_update_context.h"

#include "presentation/Data_window.h"
#include "presentation/Sensors_matrix.h"
#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "presentation/Spreadsheet_table_interface.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"

#include "vqcore/update_request.h"

#include "qvm_os/process_point.h"

#include <algorithm>

Spreadsheet_layout::Layout_band Spreadsheet_layout::get_band() const noexcept {
    Layout_band b;
    const std::int32_t* w = m_words.data() + band;
    std::copy(w, w + 5, b.words.begin());
    return b;
}

void Spreadsheet_layout::set_band(const Layout_band& b) noexcept {
    for (int i = 0; i < 5; ++i)
        at(band + i) = b.words[static_cast<std::size_t>(i)];
}

Spreadsheet_layout::Layout_band_2 Spreadsheet_layout::get_band_2() const noexcept {
    const std::int32_t* w = m_words.data() + band_2;
    return Layout_band_2{w[0], w[1], w[2], w[3], w[4]};
}

void Spreadsheet_layout::set_band_2(const Layout_band_2& b) noexcept {
    at(band_2) = b.flags;
    at(band_2 + 1) = b.first_column;
    at(band_2 + 2) = b.first_row;
    at(band_2 + 3) = b.last_column;
    at(band_2 + 4) = b.last_row;
}

void Spreadsheet_layout::copy_from(const std::array<std::int32_t, words>& source) noexcept {
    set_band(Layout_band{});
    set_band_2(Layout_band_2{});
    m_words = source;
}

void Spreadsheet_layout::set_band_2_cell(std::int32_t column, std::int32_t row) noexcept {
    set_band_2(Layout_band_2{Layout_band_2::flag_set, column, row, column, row});
}

void Spreadsheet_layout::compute_extents() noexcept {
    Spreadsheet_layout& l = *this;
    std::int32_t room;
    if (!is_transposed()) {
        if (l[footer_by_percent])
            l[footer_size] =
                static_cast<std::int32_t>(static_cast<std::int64_t>(l[footer_percent]) * l[client_y] / 10000);
        if (l[floating_right_margin])
            l[right_margin_width] =
                std::min(l[client_x] - l[right_margin_position], l[wanted_right_margin_width]);
        l[room_y] = l[client_y] - l[footer_size] - l[header_size];
        l[room_x] = l[client_x] - l[right_margin_width] - l[frozen_width];
        room = l[room_y];
    } else {
        if (l[footer_by_percent])
            l[footer_size] =
                static_cast<std::int32_t>(static_cast<std::int64_t>(l[footer_percent]) * l[client_x] / 10000);
        if (l[floating_right_margin])
            l[right_margin_width] =
                std::min(l[client_y] - l[right_margin_position], l[wanted_right_margin_width]);
        l[room_y] = l[client_y] - l[right_margin_width] - l[frozen_width];
        l[room_x] = l[client_x] - l[footer_size] - l[header_size];
        room = l[room_x];
    }
    const std::int32_t s = l[scroll_origin];
    const std::int32_t content = l[content_length];
    const std::int32_t d = content - s;
    std::int32_t before = 0, visible = 0, after = 0, hidden = 0;
    if (d < 0) {
        // Scrolled past the last row: the room is empty.
        after = room;
    } else if (d <= room) {
        if (s >= 0) {
            visible = d;
            after = room - d;
        } else {
            before = -s;
            visible = content;
            after = room + s - content;
        }
    } else {
        hidden = d - room;
        if (s >= 0) {
            visible = room;
        } else if (-s < room) {
            before = -s;
            visible = room + s;
        } else {
            // The rows start beyond the room: nothing of them shows.
            before = room;
        }
    }
    l[gap_before] = before;
    l[visible_length] = visible;
    l[gap_after] = after;
    l[hidden_length] = hidden;
}

void Spreadsheet_layout::compute_scroll_proportions() noexcept {
    Spreadsheet_layout& l = *this;
    const std::int32_t total = l[scroll_total];
    std::int32_t* p = &at(proportion_0);
    if (total == 0) {
        p[0] = p[1] = p[2] = 0;
        p[3] = 10000;
        return;
    }
    const double f = 10000.0 / total;
    if (l[scroll_first_row] != 0) {
        p[0] = static_cast<std::int32_t>(l[scroll_first_entry] * f);
        p[1] = static_cast<std::int32_t>(l[scroll_first_row] * f);
    } else {
        p[0] = p[1] = 0;
    }
    p[2] = static_cast<std::int32_t>(l[scroll_second_row] * f);
    p[3] = l[scroll_last_row] < total ? static_cast<std::int32_t>(l[scroll_last_row] * f) : 10000;
}

void Spreadsheet_layout::clear_refresh_state(std::uint32_t steps) noexcept {
    if (steps != 0) {
        for (int i = 0; i < 4; ++i)
            at(refresh_word_0 + i) = 0;
        at(selection_changed) = 0;
        at(refresh_word_after) = 0;
    }
    set_band(Layout_band{});
    set_band_2(Layout_band_2{});
    at(row_scroll_delta) = 0;
    at(column_scroll_delta) = 0;
}

Sheet_presenter_hooks::~Sheet_presenter_hooks() = default;
void Sheet_presenter_hooks::get_scroll_info(Sheet_update_context&) {}
void Sheet_presenter_hooks::copy_rows_to_sheet(Sheet_update_context&, std::int32_t, std::int32_t) {}
std::int32_t Sheet_presenter_hooks::get_active_cell_descriptor(std::int32_t, std::int32_t) {
    return 0;
}
User_assistance_interface* Sheet_presenter_hooks::get_frame() {
    return nullptr;
}
User_assistance_interface* Sheet_presenter_hooks::get_update_target() {
    return nullptr;
}
std::uint32_t Sheet_presenter_hooks::get_refresh_steps(Sheet_update_context& context) {
    return Sheet_update_context::choose_refresh_steps(context.flags, context.layout);
}
void Sheet_presenter_hooks::run_refresh_steps(Sheet_update_context&, std::uint32_t) {}
bool Sheet_presenter_hooks::post_refresh(Sheet_update_context&, bool&) {
    return false;
}
void Sheet_presenter_hooks::bind_inserted_row(Sheet_update_context&, std::int32_t, const Tree_data_item&) {}
Multiselection_container* Sheet_presenter_hooks::get_selection_container() {
    return nullptr;
}
std::int32_t Sheet_presenter_hooks::compute_window_state() {
    return 0;
}
Column_preset_definition* Sheet_presenter_hooks::get_column_preset() {
    return nullptr;
}

Sheet_update_context::Sheet_update_context(Sheet_presenter_hooks* presenter_hooks,
                                           iData_set_spreadsheet* data_sheet, Sensors_matrix* sensors,
                                           tIndex_data_window* rows, void* block, std::uint32_t context_flags)
    : sheet(data_sheet), presenter(presenter_hooks), matrix(sensors), window(rows), caller_block(block),
      flags(context_flags) {
    m_section = std::make_unique<Process_point>(process_point_section);
    if (sheet) {
        knob = dynamic_cast<Spreadsheet_manipulator_knob*>(sheet->get_slot(iData_set_spreadsheet::slot_knob));
        if (auto* collector =
                dynamic_cast<iTree_data_collector*>(sheet->get_slot(iData_set_spreadsheet::slot_collector)))
            accumulator = collector->get_accumulator();
    }
    if ((flags & flag_knob_batch) && knob)
        knob->hold_redraw(1);
    // The active row and column start from the cleared layout; an operation may set them.
    active_row_at_start = layout[Spreadsheet_layout::active_row];
    active_column_at_start = layout[Spreadsheet_layout::active_column];
    if (!(flags & flag_no_load)) {
        row_count_at_start = window ? window->count() : 0;
        last_row = row_count_at_start - 1;
        if (sheet)
            selected_entry = sheet->get_selected_index_entry();
        load_layout();
        mark_rows();
    }
    // The window state comes from the presenter the sheet has registered; a sheet without one answers
    // through the operation's own presenter.
    Sheet_presenter_hooks* registered =
        sheet ? dynamic_cast<Sheet_presenter_hooks*>(sheet->get_presenter()) : nullptr;
    if (Sheet_presenter_hooks* asked = registered ? registered : presenter)
        presenter_state = asked->compute_window_state();
}

// A context that an exception unwinds ends as synchronize would have ended it.
Sheet_update_context::~Sheet_update_context() {
    finish();
}

void Sheet_update_context::finish() noexcept {
    m_section.reset();
    entry_scratch.clear();
}

void Sheet_update_context::load_layout() {
    if (sheet)
        layout.copy_from(sheet->get_layout());
    layout[Spreadsheet_layout::running_extent] = 0;
    layout[Spreadsheet_layout::row_scroll_delta] = 0;
    for (int i = 0; i < 3; ++i)
        layout.at(Spreadsheet_layout::loaded_word_0 + i) = 0;
    layout.compute_extents();
}

void Sheet_update_context::mark_rows() {
    if (!window)
        return;
    const std::int32_t active = layout[Spreadsheet_layout::active_row];
    for (std::int32_t i = 0; i < window->count(); ++i) {
        Data_window_row* row = window->get_row(i);
        if (!row)
            continue;
        if (row->is_filled()) {
            const auto* entry = row->position.get<Tree_data_item>();
            const bool selected = entry && (entry->flags & Tree_data_item::flag_selected);
            row->flags = selected ? (row->flags | Data_window_row::flag_selected)
                                  : (row->flags & ~Data_window_row::flag_selected);
        }
        row->flags = i == active ? (row->flags | Data_window_row::flag_active)
                                 : (row->flags & ~Data_window_row::flag_active);
    }
}

void Sheet_update_context::set_active_row(std::int32_t offset, bool changed) noexcept {
    new_active_row = offset;
    layout[Spreadsheet_layout::active_row_number] = layout[Spreadsheet_layout::first_row_number] + offset;
    if (changed)
        layout[Spreadsheet_layout::selection_changed] = 1;
}

void Sheet_update_context::note_row_inserted(std::int32_t offset, std::int32_t height) noexcept {
    if (changed_first == 0) {
        changed_first = changed_last = offset;
    } else if (offset == changed_first - 1) {
        changed_first = offset;
    } else if (offset == changed_last + 1) {
        changed_last = offset;
    }
    if (offset == next_insertion_point) {
        ++next_insertion_point;
        next_insertion_length += height;
    }
    ++rows_inserted_inside;
    inserted_rows_length += height;
}

std::int32_t Sheet_update_context::length_before_row(std::int32_t n) {
    if (n != m_length_rows) {
        std::int32_t sum = 0;
        for (std::int32_t r = 0; window && r < n && r < window->count(); ++r)
            sum += window->get_row(r)->height;
        m_length_rows = n;
        m_length = sum;
    }
    return m_length - layout[Spreadsheet_layout::scroll_origin];
}

std::int32_t Sheet_update_context::row_room() const noexcept {
    return layout.is_transposed() ? layout[Spreadsheet_layout::room_x] : layout[Spreadsheet_layout::room_y];
}

std::int32_t Sheet_update_context::shifted_active_row() const noexcept {
    return new_active_row != -1 ? new_active_row : layout[Spreadsheet_layout::active_row] + active_row_shift;
}

void Sheet_update_context::shift_active_row(std::int32_t d) noexcept {
    if (new_active_row != -1)
        new_active_row += d;
    else
        active_row_shift += d;
}

std::int32_t Sheet_update_context::insert_new_row(std::int32_t offset, const tIndex_position& entry, long) {
    using L = Spreadsheet_layout;
    auto* record = static_cast<Tree_data_item*>(entry.entry());
    if (!window || !matrix || !record || offset < 0 || offset > window->count())
        return 0;
    layout[L::stop_loading] = 0;
    std::int32_t h = 0;
    if (!record->is_hidden()) {
        h = layout[L::fixed_row_height] >= 1 ? layout[L::fixed_row_height] : record->get_row_height();
        if (h == 0)
            h = Spreadsheet_manipulator_knob::default_row_height;
        // The knob may want the row taller; a hidden row stays without height whatever it wants.
        if (knob) {
            std::int32_t above = 0;
            for (std::int32_t r = 0; r < offset; ++r)
                above += window->get_row(r)->height;
            h = std::max(h, knob->measure_inserted_row(entry, offset, window, above, h));
        }
    }
    // The kept length grows by the height the row really takes, the knob's included.
    if (offset == m_length_rows) {
        ++m_length_rows;
        m_length += h;
    } else {
        forget_row_lengths();
    }
    layout[L::content_length] += h;
    layout.compute_extents();
    ++last_row;
    ++rows_inserted_inside;
    if (shifted_active_row() >= offset)
        shift_active_row(1);
    matrix->insert_rows(offset, 1);
    Data_window_row& row = window->insert_row(offset, entry);
    row.height = h;
    record->height = static_cast<std::uint16_t>(std::min(h / 10, 0xFFFF));
    if (presenter)
        presenter->bind_inserted_row(*this, offset, *record);
    update_row_icons(offset, offset);
    update_rows(offset + 1, last_row, h);
    return h;
}

void Sheet_update_context::remove_row(std::int32_t offset, bool move_active_row) {
    using L = Spreadsheet_layout;
    Data_window_row* row = window ? window->get_row(offset) : nullptr;
    if (!row || !matrix)
        return;
    if (knob && row->is_filled())
        knob->on_row_removed(row->position, offset, 1);
    layout[L::content_length] -= row->height;
    layout.compute_extents();
    if (move_active_row) {
        const std::int32_t active = shifted_active_row();
        if (offset == last_row) {
            // The last row goes: the cursor on it moves to the row before.
            layout[L::selection_changed] = 1;
            if (active >= offset)
                shift_active_row(-1);
        } else if (active == offset) {
            // The row that takes the removed row's place becomes the active one.
            set_active_row(offset, true);
        } else if (active > offset) {
            // A cursor further down stays on its entry.
            shift_active_row(-1);
        }
    }
    --last_row;
    ++rows_removed_inside;
    matrix->remove_at(offset, 1);
    window->unregister_row(offset);
    window->delete_row(offset);
    window->remove_slots(offset, 1);
    if (sheet)
        sheet->remove_data_rows_at(offset + 1, 1);
    forget_row_lengths();
}

std::int32_t Sheet_update_context::rows_out_of_view() const noexcept {
    return row_count_at_start + rows_inserted_inside - rows_removed_inside - rows_dropped_at_end -
           rows_dropped_at_start;
}

void Sheet_update_context::update_rows(std::int32_t first, std::int32_t last, std::int32_t inserted_length) {
    if (!knob || !window)
        return;
    for (std::int32_t i = first; i <= last; ++i)
        if (Data_window_row* row = window->get_row(i))
            if (row->is_filled()) {
                entry_scratch.copy_unattached(row->position);
                knob->scroll_by(entry_scratch, i, inserted_length);
            }
}

void Sheet_update_context::update_row_icons(std::int32_t first, std::int32_t last) {
    if (!window)
        return;
    for (std::int32_t i = first; i <= last; ++i) {
        Data_window_row* row = window->get_row(i);
        if (!row)
            continue;
        const Tree_data_item* record = nullptr;
        if (row->is_filled()) {
            // A group the collector made has no item of its own.
            const auto* entry = row->position.get<Tree_data_item>();
            if (entry && !entry->is_group())
                record = entry;
        } else if (row->item.item != 0) {
            record = &row->item;
        }
        const qItem* item = record ? qItem::from_handle(record->item) : nullptr;
        if (item && (item->get_type_code() & kernel::type_class_mask) == kernel::type_class_repository)
            row->icon = item->get_display_icon(1);
    }
}

void Sheet_update_context::refresh_active_cell_descriptor() {
    if (!presenter)
        return;
    const std::int32_t column = layout[Spreadsheet_layout::active_column];
    const std::int32_t row = layout[Spreadsheet_layout::active_row];
    iSensor_class* cls = matrix ? matrix->get_sensor_class() : nullptr;
    const std::int32_t columns = cls ? static_cast<std::int32_t>(cls->rows().size()) : 0;
    const std::int32_t rows = window ? window->count() : 0;
    if (column >= 0 && column < columns && row >= 0 && row < rows)
        layout[Spreadsheet_layout::active_cell_descriptor] =
            presenter->get_active_cell_descriptor(column, row);
}

User_assistance_interface* Sheet_update_context::get_frame() const {
    if (Spreadsheet_table_interface* viewer = sheet_viewer(sheet))
        if (Spreadsheet_holder* holder = viewer->get_holder())
            return holder;
    return presenter ? presenter->get_frame() : nullptr;
}

User_assistance_interface* Sheet_update_context::get_update_target() {
    if (!m_bUpdateTargetAsked) {
        m_bUpdateTargetAsked = true;
        m_pUpdateTarget = presenter ? presenter->get_update_target() : nullptr;
    }
    return m_pUpdateTarget;
}

void Sheet_update_context::announce_active_row(const tIndex_position& entry) {
    User_assistance_interface* target = get_update_target();
    const auto* record = static_cast<const Tree_data_item*>(entry.entry());
    if (!target || !record || (record->flags & Tree_data_item::flags_no_focus_item))
        return;
    qItem* item = qItem::from_handle(record->item);
    if (item && (item->get_type_code() & kernel::type_class_mask) == kernel::type_class_repository)
        thread_update_requests()->request_content_update(target, code_active_item);
}

std::uint32_t Sheet_update_context::choose_refresh_steps(std::uint32_t flags,
                                                         const Spreadsheet_layout& l) noexcept {
    if (flags & flag_no_refresh)
        return 0;
    if (flags & flag_repaint_all)
        return step_whole_sheet;
    std::uint32_t steps = 0;
    const bool rows_moved = l[Spreadsheet_layout::row_scroll_delta] != 0;
    const bool columns_moved = l[Spreadsheet_layout::column_scroll_delta] != 0;
    // Transposed sheets scroll their rows along x.
    if (rows_moved)
        steps |= l.is_transposed() ? step_scroll_columns : step_scroll_rows;
    if (columns_moved)
        steps |= l.is_transposed() ? step_scroll_rows : step_scroll_columns;
    if (l.band_requests_repaint())
        return step_whole_sheet;
    if (steps == 0 && (flags & flag_rows_changed))
        return step_whole_sheet;
    if (l[Spreadsheet_layout::selection_changed])
        steps |= step_changed_rows;
    if (l.band_2_set())
        steps |= step_cell_range;
    return steps;
}

void Sheet_update_context::plan_refresh() {
    chosen_steps = 0;
    // Without a column preset there is nothing to lay cells out by: the state is cleared as after a
    // refresh that ran a step, and the layout goes back.
    if (!presenter || !presenter->get_column_preset()) {
        layout.clear_refresh_state(1);
        if (sheet)
            sheet->get_layout() = layout.data();
        return;
    }
    const std::uint32_t steps = presenter->get_refresh_steps(*this);
    chosen_steps = steps;
    if (steps)
        presenter->run_refresh_steps(*this, steps);
    const bool scrolled = layout[Spreadsheet_layout::row_scroll_delta] != 0 ||
                          layout[Spreadsheet_layout::column_scroll_delta] != 0;
    layout.clear_refresh_state(steps);
    if (sheet)
        sheet->get_layout() = layout.data();
    if (!steps)
        return;
    User_assistance_interface* frame = get_frame();
    if (!frame)
        return;
    if (bool at_once = false; presenter->post_refresh(*this, at_once)) {
        refreshed_at_once = at_once;
        return;
    }
    Update_request_list* list = thread_update_requests();
    if ((flags & flag_at_once) || (!(flags & flag_repaint_all) && scrolled)) {
        list->post(code_refresh_table, frame);
        if (auto entry = list->take(frame))
            frame->update_content(0, entry.get());
        refreshed_at_once = true;
    } else {
        list->post_and_wake(code_refresh_table, frame);
    }
}

void Sheet_update_context::synchronize() {
    if (m_bDone)
        return;
    m_bDone = true;
    if (flags & flag_nothing) {
        // A batch the constructor began still ends.
        if ((flags & flag_knob_batch) && knob)
            knob->end_hold_redraw(1);
        finish();
        return;
    }
    Spreadsheet_layout& l = layout;
    if (rows_dropped_at_end > 0) {
        if (matrix)
            matrix->pop_back(rows_dropped_at_end);
        if (window)
            window->remove_last_rows(rows_dropped_at_end);
    }
    if (rows_dropped_at_start > 0) {
        if (matrix)
            matrix->pop_front(rows_dropped_at_start);
        if (window) {
            // The rows kept above the view stood before the dropped ones: they no longer join the window.
            window->drop_hidden_rows();
            for (std::int32_t i = 0; i < rows_dropped_at_start; ++i) {
                window->unregister_row(i);
                window->delete_row(i);
            }
            window->pop_front(rows_dropped_at_start);
        }
    }
    if (removed_first != 0) {
        for (std::int32_t i = removed_first; i <= removed_last; ++i) {
            if (matrix)
                matrix->remove_at(removed_first, 1);
            if (window) {
                window->unregister_row(removed_first);
                window->delete_row(removed_first);
                window->remove_slots(removed_first, 1);
            }
        }
        update_rows(removed_first, row_update_last, inserted_rows_length);
    }
    const std::int32_t count = window ? window->count() : 0;
    if (rows_appended > 0) {
        update_row_icons(count - rows_appended, count - 1);
        if (added_active_row >= 0 && !(flags & flag_keep_active_row)) {
            set_active_row(count - rows_appended + added_active_row - 1, false);
            added_active_row = -1;
        }
    }
    if (rows_prepended > 0) {
        update_row_icons(0, rows_prepended - 1);
        if (added_active_row >= 0 && !(flags & flag_keep_active_row)) {
            new_active_row = rows_prepended - added_active_row;
            l[Spreadsheet_layout::active_row_number] =
                l[Spreadsheet_layout::first_row_number] + new_active_row;
            added_active_row = -1;
        }
    }
    if (changed_first != 0 && changed_last - changed_first + 1 > 0) {
        const std::int32_t f = changed_first - first_window_row;
        const std::int32_t last = changed_last - first_window_row;
        if (presenter)
            presenter->copy_rows_to_sheet(*this, f, last);
        update_row_icons(f, last);
        update_rows(last + 1, last_row, inserted_rows_length);
    }
    if (flags & flag_shift_first_row_number)
        l[Spreadsheet_layout::first_row_number] += front_removals - hidden_rows_dropped_at_start +
                                                   hidden_rows_prepended - rows_prepended +
                                                   rows_dropped_at_start;
    if (presenter)
        presenter->get_scroll_info(*this);
    l.compute_scroll_proportions();
    if (knob)
        knob->on_layout_changed();
    if (flags & flag_selection_follows_focus)
        refresh_active_cell_descriptor();

    std::int32_t& active = l[Spreadsheet_layout::active_row];
    if (flags & flag_no_active_row) {
        active = -1;
    } else {
        std::uint32_t kinds = 0;
        if (selection_change & 1)
            kinds |= 1;
        if (flags & (flag_change_kind_16 | flag_selection_follows_focus))
            kinds |= 16;
        if (flags & flag_change_kind_2)
            kinds |= 2;
        if (flags & flag_change_kind_4)
            kinds |= 4;
        if (flags & flag_change_kind_8)
            kinds |= 8;
        if (active_row_shift != 0 || new_active_row != -1 || l[Spreadsheet_layout::selection_changed] ||
            kinds) {
            std::uint32_t apply = 0;
            if (kinds & 1)
                apply |= apply_select;
            if (kinds & 4)
                apply |= apply_announce;
            if (kinds & 16)
                apply |= apply_select_pushed;
            apply_active_row(apply);
            if (active != active_row_at_start ||
                l[Spreadsheet_layout::active_column] != active_column_at_start ||
                (flags & flag_force_cell_descriptor))
                refresh_active_cell_descriptor();
        }
    }
    // The sheet's viewer, its selection container, has its refresh switched off for this refresh only.
    Spreadsheet_table_interface* viewer = sheet_viewer(sheet);
    if (flags & flag_selection_refresh_off) {
        flags |= flag_repaint_all;
        if (viewer)
            viewer->set_refresh_enabled(false);
    } else if (viewer) {
        viewer->set_refresh_enabled(true);
    }
    if ((flags & flag_knob_batch) && knob)
        knob->end_hold_redraw(1);
    if (removed_first != 0 || changed_first != 0 || rows_appended != 0 || rows_removed_inside != 0 ||
        rows_inserted_inside != 0)
        flags |= flag_rows_changed;
    plan_refresh();
    finish();
}

void Sheet_update_context::apply_active_row(std::uint32_t apply_flags) {
    Spreadsheet_layout& l = layout;
    std::int32_t& active = l[Spreadsheet_layout::active_row];
    if (new_active_row != -1)
        active = new_active_row;
    else
        active += active_row_shift;
    new_active_row = -1;
    active_row_shift = 0;
    l[Spreadsheet_layout::active_row_number] = l[Spreadsheet_layout::first_row_number] + active;
    get_update_target();
    // The window's rows as the steps left them.
    Data_window_row* row = window && active >= 0 ? window->get_row(active) : nullptr;
    if (row) {
        if (!row->is_filled())
            return;
        tIndex_entry entry(false);
        entry.copy_unattached(row->position);
        if (sheet && (l[Spreadsheet_layout::selection_changed] || (apply_flags & apply_select_pushed))) {
            sheet->set_selected_index_entry(row->position);
            if (knob)
                knob->on_active_cell_changed(row, l[Spreadsheet_layout::active_column], active);
            if (apply_flags & (apply_select | apply_select_pushed))
                select_entry(row->position, false, 0, 0);
            announce_active_row(entry);
        }
        return;
    }
    active = Spreadsheet_layout::active_row_outside;
    if (apply_flags & (apply_select | apply_select_pushed)) {
        if (sheet)
            sheet->clear_selected_index_entry();
        clear_selection(true);
        if (User_assistance_interface* target = get_update_target())
            thread_update_requests()->request_content_update(target, code_active_item);
    }
    if ((apply_flags & apply_announce) && sheet)
        announce_active_row(sheet->get_selected_index_entry());
}

namespace {

enum : std::uint32_t { selection_locked = 0x1, selection_multi = 0x2, selection_keep_focus = 0x8 };

// The item a row stands for; none for rows that give no item to focus.
h_target* item_of(const Tree_data_item* record) {
    if (!record || (record->flags & Tree_data_item::flags_no_focus_item))
        return nullptr;
    return qItem::from_handle(record->item);
}

} // namespace

void Sheet_update_context::select_entry(const tIndex_position& entry, bool multiselect,
                                        std::uint8_t select_flags, std::uint8_t keep) {
    const std::uint32_t sheet_flags = sheet ? sheet->get_selection_flags() : 0;
    if (sheet_flags & selection_locked)
        return;
    const bool multi = multiselect && (sheet_flags & selection_multi);
    std::uint8_t passed = static_cast<std::uint8_t>(select_flags | uiFocus_activator::focus_activate);
    if (multi)
        passed |= uiFocus_activator::focus_move_previous;
    if (sheet_flags & selection_keep_focus)
        passed |= uiFocus_activator::focus_keep_selection;
    auto* record = static_cast<Tree_data_item*>(entry.entry());
    h_target* item = item_of(record);
    Multiselection_container* container = presenter ? presenter->get_selection_container() : nullptr;
    iSelection_set& set = iSelection_set::instance();
    if (multi && container && set.active_container() == container) {
        if (record && !(record->flags & Tree_data_item::flag_selected)) {
            if (focus_activator.set_focus_entry(item, entry, container, passed)) {
                record->flags |= Tree_data_item::flag_selected;
                if (knob)
                    knob->entry_marked(entry, 1);
            }
        } else if (record && !(keep & 1)) {
            record->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_selected);
            focus_activator.unselect_entry(item, entry);
        }
    } else {
        clear_selection(true);
        if (focus_activator.set_focus_entry(item, entry, container, passed) && record) {
            record->flags |= Tree_data_item::flag_selected;
            if (knob)
                knob->entry_marked(entry, 0);
        }
    }
    focus_activator.set_focus_window(get_frame());
}

void Sheet_update_context::read_selection(bool clear_origin) {
    Multiselection_container* container = presenter ? presenter->get_selection_container() : nullptr;
    iSelection_set& set = iSelection_set::instance();
    if (container && set.active_container() == container)
        for (const Selected_item& selected : set.items())
            if (auto* record = static_cast<Tree_data_item*>(selected.entry.entry()))
                record->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_selected);
    if (clear_origin && sheet)
        sheet->clear_multiselection_origin();
    layout[Spreadsheet_layout::anchor_row] = -1;
    layout[Spreadsheet_layout::anchor_column] = -1;
    layout[Spreadsheet_layout::anchor_flag] = 0;
}

void Sheet_update_context::clear_selection(bool clear_origin) {
    if (sheet && (sheet->get_selection_flags() & selection_locked))
        return;
    read_selection(clear_origin);
    // The focused row is marked as selected too but is not in the set: its mark goes with the rest.
    Multiselection_container* container = presenter ? presenter->get_selection_container() : nullptr;
    if (container && iSelection_set::instance().active_container() == container)
        if (auto* record = static_cast<Tree_data_item*>(focus_activator.focus_record().entry.entry()))
            record->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_selected);
    // The activator tells another active container to drop its selection, then empties the set and
    // the focus record.
    focus_activator.clear_selection(container);
}

void Sheet_update_context::reset_extents() noexcept {
    for (Spreadsheet_layout::Word w :
         {Spreadsheet_layout::content_length, Spreadsheet_layout::scroll_origin,
          Spreadsheet_layout::first_row_number, Spreadsheet_layout::measured_rows,
          Spreadsheet_layout::measured_height_sum})
        layout[w] = 0;
    layout.compute_extents();
}

int Sheet_update_context::fit_to_content(long) noexcept {
    using L = Spreadsheet_layout;
    const L::Word client = layout.is_transposed() ? L::client_x : L::client_y;
    layout[client] = layout[L::header_size] + layout[L::content_length] + layout[L::footer_size];
    layout.compute_extents();
    return 0;
}
