// What lies under a point of the sheet: the cell types and attributes of a cell, the column and row
// lookups with their border flags, the tree button and the hit test that combines them.
#include "sheet_view/Sheet_geometry.h"

#include "vqkernel/presentation/Column_definition.h"

#include <cstdlib>

namespace {

enum : std::uint8_t {
    type_text = 1,
    type_combobox = 2,
    type_tree = 4,
    type_icon = 5,
    type_ltree = 6,
    type_numbering = 9,
    type_date = 10,
    type_color = 11,
    type_sline = 12,
    type_bitmap = 13,
    type_windows_line = 14,
    type_pattern = 15,
    type_dictionary_box = 16,
    type_font = 18,
};

// Bits of a column's flag word and of a row's record.
enum : std::uint32_t {
    column_group_name = 0x4,
    column_resizing_locked = 0x200,
    column_mixed_types = 0x4000,
};
enum : std::uint16_t {
    row_has_children = 0x20,
    row_collapsed = 0x100,
    row_group = 0x800,
};

constexpr std::int32_t border_reach = 10;
constexpr std::int32_t near_reach = 12;
constexpr std::int32_t upper_reach = 26;
constexpr std::int32_t button_slack = 6;

bool is_tree_type(std::uint8_t type) noexcept {
    return type == type_tree || type == type_ltree;
}

} // namespace

// ---- cell types ----------------------------------------------------------------------------------------

std::uint8_t Sheet_geometry::row_expression_type(std::int32_t column, std::int32_t row) const {
    if (expression_cell_type)
        return expression_cell_type(column, row);
    const Column_definition* d = m_columns[static_cast<std::size_t>(column)].definition;
    if (!d)
        return 0;
    const Expression_definition* e =
        d->get_expression_def_by_type(m_rows[static_cast<std::size_t>(row)].item_type);
    return e ? e->cell_type : 0;
}

std::uint8_t Sheet_geometry::get_cell_type(std::int32_t column, std::int32_t row) const {
    if (column < 0 || column >= column_count())
        return 0;
    const Sheet_view_column& c = m_columns[static_cast<std::size_t>(column)];
    if ((c.flags & column_mixed_types) && row >= 0 && row < row_count() &&
        m_rows[static_cast<std::size_t>(row)].filled())
        if (const std::uint8_t t = row_expression_type(column, row))
            return t;
    return c.cell_type;
}

bool Sheet_geometry::is_editable_cell_type(std::uint8_t type) noexcept {
    // A column typed by its values (type 0) takes typed input as text does.
    return type == 0 || type == type_text || type == type_tree || type == type_icon || type == type_ltree ||
           type == type_date;
}

bool Sheet_geometry::is_editable_type(std::int32_t column, std::int32_t row) const {
    return column_count() > 0 && column >= 0 && column < column_count() &&
           is_editable_cell_type(get_cell_type(column, row));
}

std::uint32_t Sheet_geometry::get_cell_attributes(std::int32_t column, std::int32_t row, std::uint16_t& level,
                                                  std::uint32_t flags) const {
    if (column < 0 || column >= column_count())
        return attr_outside_window;
    const Sheet_view_column& c = m_columns[static_cast<std::size_t>(column)];
    std::uint8_t type = c.cell_type;
    const bool in_window = row >= 0 && row < row_count();
    const Sheet_view_row* r = in_window ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
    // Every filled row takes its expression's type here, whatever the column's flag word says.
    if (r && r->filled())
        if (const std::uint8_t t = row_expression_type(column, row))
            type = t;
    std::uint32_t attrs = type;
    if (!r)
        return attrs | attr_outside_window;
    if (r->filled()) {
        level = r->level;
        const bool tree =
            (flags & hit_group_tree) == 0
                ? is_tree_type(type)
                : (r->item_flags & row_group) && ((c.flags & column_group_name) || is_tree_type(type));
        if (tree && (r->item_flags & row_has_children))
            attrs |= (r->item_flags & row_collapsed) ? attr_collapsed : attr_expanded;
        if (tree && column == m_lower_bound && r->level >= 2)
            attrs |= attr_deep_tree;
    }
    if (row > 0)
        attrs |= attr_after_first_row;
    attrs |= attr_in_window;
    if (column > m_lower_bound)
        attrs |= attr_after_lower_bound;
    if (column < m_upper_bound)
        attrs |= attr_before_upper_bound;
    return attrs;
}

// ---- distances -----------------------------------------------------------------------------------------

std::int32_t Sheet_geometry::column_distance(Sheet_point device, std::int32_t at) const noexcept {
    const Sheet_point d = to_device(at, 0);
    const bool t = is_transposed();
    const std::int32_t delta = t ? device.y - d.y : device.x - d.x;
    return delta * (t ? m_column_vector.y : m_column_vector.x);
}

std::int32_t Sheet_geometry::row_distance(Sheet_point device, std::int32_t at) const noexcept {
    const Sheet_point d = to_device(0, at);
    const bool t = is_transposed();
    const std::int32_t delta = t ? device.x - d.x : device.y - d.y;
    return delta * (t ? m_row_vector.x : m_row_vector.y);
}

bool Sheet_geometry::is_on_tree_button(Sheet_point device, std::int32_t cell_start, std::int32_t level,
                                       std::uint32_t flags) const {
    const std::int64_t d = std::abs(column_distance(device, cell_start));
    const std::int64_t indent = to_device_length(tree_step), button = to_device_length(small_step);
    const std::int64_t l = (flags & hit_level_one) ? 1 : level;
    // L x I - 0.8 x I, truncated: in tenths.
    const std::int64_t s = (l * indent * 10 - indent * 8) / 10;
    return d + button_slack >= s && d - button_slack <= s + button;
}

// ---- column lookups ------------------------------------------------------------------------------------

bool Sheet_geometry::is_resizing_locked(std::int32_t column) const noexcept {
    return column >= 0 && column < column_count() &&
           (m_columns[static_cast<std::size_t>(column)].flags & column_resizing_locked) != 0;
}

std::uint32_t Sheet_geometry::band_border_flags(Sheet_point device, std::int32_t column, std::int32_t start,
                                                std::int32_t end) const {
    const std::int32_t e = std::abs(column_distance(device, end));
    const std::int32_t s = column_distance(device, start);
    if (e <= border_reach)
        return border_end;
    if (s >= 0 && s <= border_reach)
        return border_at_start;
    if (s == 11 || s == 12)
        return border_past_start;
    if (e <= near_reach)
        return border_near_end;
    if (column == m_upper_bound && e <= upper_reach)
        return border_near_end;
    return 0;
}

namespace {

// Walks columns [from, to) from begin while the running position lies before the point; the last
// column added is the hit column. False when the point lies before the walk's start.
template <class Width>
bool walk_columns(std::int32_t from, std::int32_t to, std::int64_t begin, std::int32_t point, Width width,
                  std::int32_t& column, std::int32_t& start, std::int32_t& end) {
    std::int64_t at = begin;
    bool added = false;
    for (std::int32_t c = from; c < to && at < point; ++c) {
        const std::int64_t s = at;
        at += width(c, static_cast<std::int32_t>(s));
        column = c;
        start = static_cast<std::int32_t>(s);
        end = static_cast<std::int32_t>(std::min<std::int64_t>(at, 0x3FFFFFFF));
        added = true;
    }
    return added;
}

} // namespace

std::uint32_t Sheet_geometry::leading_column_lookup(Sheet_point device, Sheet_point sheet,
                                                    std::int32_t& column, std::int32_t& start,
                                                    std::int32_t& end) const {
    const auto width = [this](std::int32_t c, std::int32_t at) { return get_column_width(c, at); };
    if (!walk_columns(0, m_first_scrolled, 0, sheet.x, width, column, start, end))
        column = 0;
    std::uint32_t f = band_border_flags(device, column, start, end);
    if (std::abs(column_distance(device, scrolling_end())) <= border_reach)
        f |= border_room_end;
    return f;
}

std::uint32_t Sheet_geometry::scrolled_column_lookup(Sheet_point device, Sheet_point sheet,
                                                     std::int32_t& column, std::int32_t& start,
                                                     std::int32_t& end) const {
    const auto width = [this](std::int32_t c, std::int32_t at) { return get_column_width(c, at); };
    const std::int32_t begin = column_start(m_first_scrolled);
    if (!walk_columns(m_first_scrolled, column_count(), begin, sheet.x, width, column, start, end)) {
        column = m_first_scrolled;
        if (m_first_scrolled > 0) {
            // The point lies before the scrolled columns: the last leading column, ending where they start.
            column = m_first_scrolled - 1;
            end = begin;
            start = begin - raw_width(column);
        }
    }
    const std::int32_t e = std::abs(column_distance(device, end));
    const std::int32_t s = column_distance(device, start);
    std::uint32_t f = 0;
    if (e <= border_reach)
        f = border_end;
    else if (e <= near_reach)
        f = border_near_end;
    else if (column != m_upper_bound)
        f = s >= 0 && s <= near_reach ? border_past_start : 0u;
    else
        f = e <= upper_reach ? border_near_end : 0u;
    if (std::abs(column_distance(device, scrolling_end())) <= border_reach)
        f |= border_room_end;
    else if (std::abs(column_distance(device, frozen_end())) <= border_reach)
        f |= border_room_start;
    return f;
}

std::uint32_t Sheet_geometry::trailing_column_lookup(Sheet_point device, Sheet_point sheet,
                                                     std::int32_t& column, std::int32_t& start,
                                                     std::int32_t& end) const {
    const auto width = [this](std::int32_t c, std::int32_t at) { return get_column_width(c, at); };
    const std::int32_t first = m_first_trailing >= 0 ? m_first_trailing : column_count();
    const std::int32_t begin = scrolling_end();
    if (!walk_columns(first, column_count(), begin, sheet.x, width, column, start, end)) {
        // No trailing column reaches the point: the column before the band, empty at the band's start.
        column = std::max(first - 1, 0);
        start = end = begin;
    }
    return band_border_flags(device, column, start, end);
}

bool Sheet_geometry::frozen_band_column(Sheet_point device, std::uint32_t zone, std::int32_t& column,
                                        Sheet_rect& rect) const {
    const Sheet_point sheet = from_device(device);
    std::int32_t start = 0, end = 0;
    if (zone & hit_zone_leading)
        leading_column_lookup(device, sheet, column, start, end);
    else if (zone & hit_zone_scrolled)
        scrolled_column_lookup(device, sheet, column, start, end);
    else
        return false;
    rect = {start, sheet.y, end, sheet.y};
    return true;
}

// ---- row lookup ----------------------------------------------------------------------------------------

std::uint32_t Sheet_geometry::row_lookup(Sheet_point device, Sheet_point sheet, std::int32_t& row,
                                         std::int32_t& start, std::int32_t& end, std::uint32_t& extra) const {
    // Until a row is passed: row 0 over the header band.
    row = 0;
    start = 0;
    end = header_depth();
    std::int64_t at = is_transposed() ? m_row_origin.x : m_row_origin.y;
    for (std::int32_t r = 0; r < row_count() && at < sheet.y; ++r) {
        start = position(at);
        at += row_height(r);
        end = position(at);
        row = r;
    }
    if (at < sheet.y) {
        extra |= extra_beyond_rows;
        row = std::max(row_count() - 1, 0);
    }
    std::uint32_t f = 0;
    if (std::abs(row_distance(device, end)) <= border_reach)
        f |= row_border_end;
    if (row_distance(device, start) >= m_thin && -row_distance(device, end) >= m_thick)
        f |= row_inside;
    return f;
}

// ---- hit test ------------------------------------------------------------------------------------------

std::uint32_t Sheet_geometry::classify_point(Sheet_point sheet) const noexcept {
    const std::int32_t hc = frozen_end(), hr = header_depth(), z = summary_depth();
    const std::int32_t f = m_margin_width;
    const std::int32_t a = std::max(0, row_extent() - hr - z);
    const std::int32_t b = std::max(0, scrolling_end() - hc);
    const std::int32_t r = sheet.y, c = sheet.x;
    std::uint32_t band = 0;
    if (r > z + hr + a)
        return 0;
    if (r > a + hr)
        band = hit_band_frozen;
    else if (r > hr)
        band = hit_band_rows;
    else if (r > 0)
        band = hit_band_header;
    else
        return 0;
    if (c > f + hc + b)
        return 0;
    if (c > b + hc)
        return band | hit_zone_trailing;
    if (c > hc)
        return band | hit_zone_scrolled;
    if (c > 0)
        return band | hit_zone_leading;
    return 0;
}

std::uint32_t Sheet_geometry::current_cell_action(std::int32_t column, std::int32_t row) const {
    if (column != active_column() || row != active_row())
        return 0;
    switch (get_cell_type(column, row)) {
    case type_combobox:
        return action_combobox;
    case type_date:
        return action_date;
    case type_dictionary_box:
        return action_dictionary_box;
    case type_color:
        return action_color;
    case type_pattern:
        return action_pattern;
    case type_sline:
        return action_sline;
    case type_windows_line:
        return action_windows_line;
    case type_bitmap:
        return action_bitmap;
    case type_font:
        return action_font;
    default:
        return 0;
    }
}

std::uint32_t Sheet_geometry::tree_button_action(Sheet_point device, std::int32_t column, std::int32_t row,
                                                 std::int32_t cell_start, std::uint32_t flags) const {
    std::uint16_t level = 1;
    const std::uint32_t attrs = get_cell_attributes(column, row, level, flags);
    if ((attrs & (attr_collapsed | attr_expanded)) == 0 ||
        !is_on_tree_button(device, cell_start, level, flags))
        return 0;
    return (attrs & attr_collapsed) ? action_expand_closed : action_expand_open;
}

std::uint32_t Sheet_geometry::cell_action(std::int32_t column, std::int32_t row) const {
    if (const std::uint32_t a = current_cell_action(column, row))
        return a;
    if (get_cell_type(column, row) == type_numbering && m_layout[Spreadsheet_layout::edit_flag] != 0)
        return action_numbering;
    return column == active_column() && row == active_row() && is_editable_type(column, row) ? action_edit
                                                                                             : action_cell;
}

Sheet_hit_result Sheet_geometry::hit_test(Sheet_point device, std::uint32_t flags) const {
    Sheet_hit_result h;
    if (column_count() == 0)
        return h;
    const Sheet_point sheet = from_device(device);
    h.zone = classify_point(sheet);
    std::int32_t cs = 0, ce = 0, rs = 0, re = 0, column = -1, row = -1;
    std::uint32_t cf = 0, rf = 0;
    bool replaced = false;
    const auto is_current = [&] { return column == active_column() && row == active_row(); };
    const auto editable_current = [&] { return is_current() && is_editable_type(column, row); };
    const auto numbering_edit = [&] {
        return get_cell_type(column, row) == type_numbering && m_layout[Spreadsheet_layout::edit_flag] != 0;
    };
    // A body cell's own action once no border, current cell or tree button claims the point.
    const auto body_action = [&] {
        return numbering_edit() ? action_numbering : editable_current() ? action_edit : action_cell;
    };
    // A replaced column's rect along the column axis: its recorded width from where it starts.
    const auto replace_from = [&](std::int32_t c, std::int32_t from) {
        column = c;
        std::int32_t w = raw_width(c);
        if (c == m_last_visible)
            w = std::max(w, std::abs(m_stretch_end));
        cs = from;
        ce = from + w;
        rs = re = 0;
        replaced = true;
    };
    std::uint32_t action = 0;
    bool header = false;
    switch (h.zone) {
    case hit_band_frozen | hit_zone_leading:
    case hit_band_frozen | hit_zone_scrolled:
    case hit_band_frozen | hit_zone_trailing: {
        h.extra |= extra_frozen_band;
        Sheet_rect r{};
        if (frozen_band_column(device, h.zone, column, r)) {
            h.column = column;
            h.rect = r;
        }
        h.action = 0;
        return h;
    }
    case hit_band_rows | hit_zone_scrolled:
        cf = scrolled_column_lookup(device, sheet, column, cs, ce);
        rf = row_lookup(device, sheet, row, rs, re, h.extra);
        if ((cf | rf) == (border_end | row_border_end))
            action = action_corner;
        else if (const std::uint32_t a = current_cell_action(column, row))
            action = a;
        else if (const std::uint32_t t =
                     (rf & row_inside) ? tree_button_action(device, column, row, cs, flags) : 0u)
            action = t;
        else
            action = body_action();
        break;
    case hit_band_rows | hit_zone_leading:
        cf = leading_column_lookup(device, sheet, column, cs, ce);
        rf = row_lookup(device, sheet, row, rs, re, h.extra);
        if ((cf | rf) == (border_end | row_border_end))
            action = action_corner;
        else if (const std::uint32_t a =
                     (flags & hit_leading_current) ? current_cell_action(column, row) : 0u)
            action = a;
        else if (const std::uint32_t t =
                     (rf & row_inside) ? tree_button_action(device, column, row, cs, flags) : 0u)
            action = t;
        else if ((rf & row_border_end) && (cf & border_at_start))
            action = column == m_lower_bound ? action_row_border : action_corner;
        else
            action = body_action();
        break;
    case hit_band_rows | hit_zone_trailing:
        cf = trailing_column_lookup(device, sheet, column, cs, ce);
        rf = row_lookup(device, sheet, row, rs, re, h.extra);
        if ((cf | rf) == (border_end | row_border_end))
            action = column == m_upper_bound ? action_row_border : action_corner;
        else if (((cf | rf) & border_near_end) && is_current())
            action = current_cell_action(column, row);
        else if ((rf & row_inside) == 0)
            action = editable_current() ? action_edit : action_cell;
        else if (const std::uint32_t t = tree_button_action(device, column, row, cs, flags))
            action = t;
        else
            action = action_cell;
        break;
    case hit_band_header | hit_zone_scrolled:
        header = true;
        cf = scrolled_column_lookup(device, sheet, column, cs, ce);
        if (cf & border_end) {
            if (column == m_last_visible && m_first_trailing >= 0) {
                replace_from(m_first_trailing, ce);
                action = action_next_column_border;
            } else {
                action = action_column_border;
            }
        } else if ((cf & border_room_end) && m_first_trailing >= 0) {
            replace_from(m_first_trailing, scrolling_end());
            action = action_next_column_border;
        } else if ((cf & border_room_start) && m_first_scrolled > 0) {
            const std::int32_t c = m_first_scrolled - 1;
            replace_from(c, frozen_end() - raw_width(c));
            action = action_column_border;
        } else {
            action = action_header;
        }
        break;
    case hit_band_header | hit_zone_trailing:
        header = true;
        cf = trailing_column_lookup(device, sheet, column, cs, ce);
        if (cf & border_end) {
            if (column + 1 >= column_count()) {
                action = action_none;
            } else {
                replace_from(column + 1, ce);
                action = action_next_column_border;
            }
        } else if ((cf & border_at_start) && !is_resizing_locked(column)) {
            action = action_next_column_border;
        } else {
            action = action_header;
        }
        break;
    case hit_band_header | hit_zone_leading:
        header = true;
        cf = leading_column_lookup(device, sheet, column, cs, ce);
        if ((cf & border_end) && !is_resizing_locked(column))
            action = action_column_border;
        else if ((cf & border_room_end) && m_first_trailing >= 0) {
            replace_from(m_first_trailing, scrolling_end());
            action = action_next_column_border;
        } else {
            action = action_header;
        }
        break;
    default:
        h.zone = 0;
        return h;
    }
    if (header) {
        // A column whose resizing is locked shows its border as the header it is.
        if ((action == action_column_border || action == action_next_column_border) &&
            is_resizing_locked(column))
            action = action_header;
        row = 0;
        // A column taken in place of the one found keeps 0 along the row axis.
        rs = 0;
        re = replaced ? 0 : header_depth();
    }
    h.column = column;
    h.row = row;
    h.rect = {cs, rs, ce, re};
    h.action = action;
    return h;
}
