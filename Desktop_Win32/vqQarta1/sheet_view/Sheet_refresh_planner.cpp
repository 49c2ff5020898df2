#include "sheet_view/Sheet_refresh_planner.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

Sheet_rect inflated(Sheet_rect r, std::int32_t d) noexcept {
    return {r.left - d, r.top - d, r.right + d, r.bottom + d};
}

bool intersects(const Sheet_rect& a, const Sheet_rect& b) noexcept {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

Sheet_refresh_planner::Sheet_refresh_planner(User_assistance_interface* target, std::uint32_t change_flags,
                                             const Spreadsheet_layout& layout,
                                             std::vector<Sheet_view_column> columns,
                                             std::vector<Sheet_view_row> rows, std::int32_t ratio_x,
                                             std::int32_t ratio_y)
    : Sheet_geometry(layout, std::move(columns), std::move(rows), ratio_x, ratio_y), m_pTarget(target),
      m_nChangeFlags(change_flags) {}

std::uint32_t Sheet_refresh_planner::get_refresh_steps() {
    if (m_nChangeFlags & change_nothing)
        return 0;
    if (m_nChangeFlags & change_at_once)
        m_immediate = true;
    if (m_nChangeFlags & change_repaint_all)
        return step_whole_sheet;
    std::uint32_t steps = 0;
    if (m_layout[Spreadsheet_layout::row_scroll_delta] != 0) {
        m_immediate = true;
        steps = is_transposed() ? step_horizontal_scroll : step_vertical_scroll;
    }
    if (m_layout[Spreadsheet_layout::column_scroll_delta] != 0) {
        m_immediate = true;
        steps |= is_transposed() ? step_vertical_scroll : step_horizontal_scroll;
    }
    if (m_layout.band_requests_repaint())
        return step_whole_sheet;
    if (steps == 0 && (m_nChangeFlags & change_repaint_all_unless_scrolled))
        return step_whole_sheet;
    if ((m_layout[Spreadsheet_layout::selection_changed] != 0))
        steps |= step_changed_rows;
    if (m_layout.band_2_set())
        steps |= step_cursor_cells;
    return steps;
}

void Sheet_refresh_planner::run_steps(std::uint32_t steps) {
    if (steps & step_vertical_scroll)
        refresh_vertical_scroll();
    if (steps & step_horizontal_scroll)
        refresh_horizontal_scroll();
    if (steps & step_changed_rows)
        refresh_changed_rows();
    if (steps & step_cursor_cells)
        refresh_cursor_cells();
    if (steps & step_whole_sheet)
        refresh_whole_sheet();
}

void Sheet_refresh_planner::refresh_vertical_scroll() {
    refresh_scroll(true);
}
void Sheet_refresh_planner::refresh_horizontal_scroll() {
    refresh_scroll(false);
}

void Sheet_refresh_planner::refresh_scroll(bool vertical) {
    // Vertical moves the screen's y; that is the row axis unless the sheet is transposed.
    const bool along_rows = vertical != is_transposed();
    Sheet_rect area;
    Sheet_point now, before;
    if (along_rows) {
        area = {0, header_depth(), column_extent(), row_extent() - summary_depth()};
        const std::int32_t at = header_depth() - row_scroll();
        now = to_device(0, at);
        before = to_device(0, at + m_layout[Spreadsheet_layout::row_scroll_delta]);
    } else {
        area = {frozen_end(), 0, scrolling_end(), row_extent()};
        // The column scroll is the mapping's origin: the same point of the scrolled columns under the
        // origin of the new scroll and under that of the old one.
        Spreadsheet_layout old;
        old.copy_from(m_layout);
        old[Spreadsheet_layout::column_offset] += m_layout[Spreadsheet_layout::column_scroll_delta];
        const Sheet_geometry was(old, {}, {}, ratio_x, ratio_y);
        Sheet_rect at{frozen_end(), 0, frozen_end(), 0};
        Sheet_rect at_before = at;
        zone_rect_to_device(at, zone_scrolling);
        was.zone_rect_to_device(at_before, zone_scrolling);
        now = {at.left, at.top};
        before = {at_before.left, at_before.top};
    }
    const Sheet_rect a = view_rect_to_device(area);
    // The rows move by the distance most of them move: rounded to pixels from where each one lies, a
    // few may move a pixel more or less than the zone's edge does.
    const std::int32_t edge_moved = vertical ? now.y - before.y : now.x - before.x;
    const std::int32_t d = along_rows ? rows_pixel_move(vertical, a, edge_moved) : edge_moved;
    if (d == 0) {
        // Less than a pixel: nothing moves, but an edge may round to the next pixel.
        if (along_rows)
            repair_rounded_rows(vertical, 0, a);
        return;
    }
    const std::int32_t extent = vertical ? a.bottom - a.top : a.right - a.left;
    const std::int32_t n = std::abs(d);
    if (n > extent) {
        post_repaint(a, all_passes);
        return;
    }
    Sheet_rect strip;
    if (vertical) {
        const Sheet_rect scroll = d >= 0 ? Sheet_rect{a.left, a.top + 1, a.right, a.bottom - d}
                                         : Sheet_rect{a.left, a.top + n, a.right, a.bottom - 1};
        post_vertical_scroll(d, scroll, a);
        strip = d >= 0 ? Sheet_rect{a.left, a.top - 1, a.right, a.top + d + 1}
                       : Sheet_rect{a.left, a.bottom - n - 1, a.right, a.bottom + 1};
    } else {
        const Sheet_rect scroll = d >= 0 ? Sheet_rect{a.left, a.top, a.right - d, a.bottom}
                                         : Sheet_rect{a.left + n, a.top, a.right, a.bottom};
        post_horizontal_scroll(d, scroll, a);
        strip = d >= 0 ? Sheet_rect{a.left - 2, a.top, a.left + d + 2, a.bottom}
                       : Sheet_rect{a.right - n - 2, a.top, a.right + 2, a.bottom};
    }
    post_repaint(strip, all_passes);
    repair_ribbons(strip);
    if (along_rows)
        repair_rounded_rows(vertical, d, a);
}

std::int32_t Sheet_refresh_planner::rows_pixel_move(bool vertical, const Sheet_rect& area,
                                                    std::int32_t fallback) const {
    const std::int32_t delta = m_layout[Spreadsheet_layout::row_scroll_delta];
    const auto along = [vertical](Sheet_point p) { return vertical ? p.y : p.x; };
    const std::int32_t low = vertical ? area.top : area.left, high = vertical ? area.bottom : area.right;
    // Rounding puts each row's move at one of two neighbouring distances.
    std::int32_t first = fallback, second = fallback, first_count = 0, second_count = 0;
    for_each_row_span([&](std::int32_t, std::int32_t start, std::int32_t end) {
        const std::int32_t now_start = along(to_device(0, start)), now_end = along(to_device(0, end));
        if (std::max(now_start, now_end) <= low || std::min(now_start, now_end) >= high)
            return;
        const std::int32_t moved = now_start - along(to_device(0, start + delta));
        if (first_count == 0 || moved == first) {
            first = moved;
            ++first_count;
        } else if (second_count == 0 || moved == second) {
            second = moved;
            ++second_count;
        }
    });
    if (first_count == 0)
        return fallback;
    return second_count > first_count ? second : first;
}

void Sheet_refresh_planner::repair_rounded_rows(bool vertical, std::int32_t d, const Sheet_rect& area) {
    // Each row's edges are rounded to pixels from where the row lies now, the move from where it lay
    // before: a row whose moved pixels stand a pixel off those edges is painted again, or its lines
    // and texts would stand apart from its neighbours' until the next whole picture.
    const std::int32_t delta = m_layout[Spreadsheet_layout::row_scroll_delta];
    const auto along = [vertical](Sheet_point p) { return vertical ? p.y : p.x; };
    const std::int32_t low = vertical ? area.top : area.left, high = vertical ? area.bottom : area.right;
    for_each_row_span([&](std::int32_t row, std::int32_t start, std::int32_t end) {
        const std::int32_t now_start = along(to_device(0, start)), now_end = along(to_device(0, end));
        if (std::max(now_start, now_end) <= low || std::min(now_start, now_end) >= high)
            return;
        const bool moved_true = along(to_device(0, start + delta)) + d == now_start &&
                                along(to_device(0, end + delta)) + d == now_end;
        if (!moved_true)
            post_repaint(inflated(range_device_rect(0, row, -1, row), 2), all_passes);
    });
}

void Sheet_refresh_planner::repair_ribbons(const Sheet_rect& strip) {
    // A ribbon spans rows, so a strip that cuts it leaves its label out of place.
    for (std::int32_t c = 0; c < column_count(); ++c) {
        if (m_columns[static_cast<std::size_t>(c)].cell_type != type_ribbon || column_width(c) <= 0)
            continue;
        const Sheet_rect d = range_device_rect(c, -1, c, -1, 0);
        if (intersects(d, strip))
            post_repaint(d, all_passes);
    }
}

void Sheet_refresh_planner::refresh_changed_rows() {
    for (std::int32_t i = 0; i < row_count(); ++i) {
        Sheet_view_row& row = m_rows[static_cast<std::size_t>(i)];
        if (!(row.entry_flags & Sheet_view_row::entry_holds_row))
            continue;
        const bool mark_only = (row.entry_flags & Sheet_view_row::entry_changed) &&
                               !(row.entry_flags & Sheet_view_row::entry_repaint) && i != active_row();
        const bool changed =
            (row.entry_flags & (Sheet_view_row::entry_changed | Sheet_view_row::entry_repaint)) ||
            i == active_row();
        row.entry_flags &=
            static_cast<std::uint16_t>(~(Sheet_view_row::entry_changed | Sheet_view_row::entry_repaint));
        bool repaint = changed || row.marked;
        if (mark_only && row.marked && !(m_layout[Spreadsheet_layout::repaint_marked_rows] != 0))
            repaint = false;
        if (!repaint)
            continue;
        // A row over all three zones has no zone code: it runs from the frozen start to the margin's end.
        post_repaint(inflated(range_device_rect(0, i, -1, i), 2), all_passes);
    }
}

void Sheet_refresh_planner::refresh_cursor_cells() {
    if (column_count() == 0)
        return;
    const Spreadsheet_layout::Layout_band_2 cells = m_layout.get_band_2();
    post_repaint(
        inflated(range_device_rect(cells.first_column, cells.first_row, cells.last_column, cells.last_row, 0),
                 2),
        all_passes);
}

void Sheet_refresh_planner::refresh_whole_sheet() {
    post_repaint(sheet_device_rect(), all_passes);
}

void Sheet_refresh_planner::post(std::unique_ptr<Update_content_command> command) {
    if (!m_pTarget)
        return;
    auto entry = std::make_unique<Update_content_commands>(m_pTarget);
    entry->add_command(std::move(command));
    thread_update_requests()->merge_into(std::move(entry));
}

void Sheet_refresh_planner::post_repaint(const Sheet_rect& device, std::uint32_t pass_mask) {
    post(std::make_unique<Sheet_repaint_command>(device, pass_mask));
}

void Sheet_refresh_planner::post_vertical_scroll(std::int32_t dy, const Sheet_rect& scroll,
                                                 const Sheet_rect& clip) {
    post(std::make_unique<Sheet_scroll_command>(0, dy, scroll, clip));
}

void Sheet_refresh_planner::post_horizontal_scroll(std::int32_t dx, const Sheet_rect& scroll,
                                                   const Sheet_rect& clip) {
    post(std::make_unique<Sheet_scroll_command>(dx, 0, scroll, clip));
}

void Sheet_refresh_planner::post_refresh() {
    if (!m_pTarget)
        return;
    Update_request_list* list = thread_update_requests();
    list->post(code_refresh, m_pTarget);
    if (!m_immediate) {
        list->wake();
        return;
    }
    // Scrolls must reach the screen before anything else paints over the moved pixels.
    if (auto entry = list->take(m_pTarget))
        m_pTarget->update_content(0, entry.get());
}
