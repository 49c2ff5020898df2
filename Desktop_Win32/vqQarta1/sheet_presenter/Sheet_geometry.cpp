#include "sheet_presenter/Sheet_geometry.h"

#include <cstdlib>
#include <utility>

std::int32_t sheet_mul_div(std::int32_t number, std::int32_t numerator, std::int32_t denominator) noexcept {
    if (denominator == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t q = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<std::int32_t>(negative ? -q : q);
}

namespace {

std::int32_t to_device(std::int32_t v, std::int32_t zoom, std::int32_t ratio) noexcept {
    v = sheet_mul_div(v, zoom, 10000);
    return ratio ? static_cast<std::int32_t>(static_cast<std::int64_t>(v) * 10000 / ratio) : v;
}

std::int32_t to_logical(std::int32_t v, std::int32_t zoom, std::int32_t ratio) noexcept {
    v = static_cast<std::int32_t>(static_cast<std::int64_t>(v) * ratio / 10000);
    return sheet_mul_div(v, 10000, zoom);
}

bool is_tree_type(std::uint8_t t) noexcept {
    return t == Sheet_geometry::type_tree || t == Sheet_geometry::type_ltree;
}

} // namespace

// ---- mapping -----------------------------------------------------------------------------------------

Sheet_device_mapping::Sheet_device_mapping(std::int32_t rx, std::int32_t ry) noexcept
    : ratio_x(rx > 0 ? rx : 10000), ratio_y(ry > 0 ? ry : 10000) {}

void Sheet_device_mapping::apply_zoom(std::int32_t& a, std::int32_t& b) const noexcept {
    a = sheet_mul_div(a, zoom, 10000);
    b = sheet_mul_div(b, zoom, 10000);
}

std::int32_t Sheet_device_mapping::dev_x(std::int32_t length) const noexcept {
    return to_device(length, zoom, ratio_x);
}
std::int32_t Sheet_device_mapping::dev_y(std::int32_t length) const noexcept {
    return to_device(length, zoom, ratio_y);
}

Sheet_point Sheet_device_mapping::logical_to_device_point(Sheet_point p) const noexcept {
    std::int32_t x = dev_x(p.x) + origin_offset_x;
    std::int32_t y = dev_y(p.y) + origin_offset_y;
    if (flags & mirror_x)
        x = mirror_extent_x - x;
    if (flags & mirror_y)
        y = mirror_extent_y - y;
    return {x + device_offset_x, y + device_offset_y};
}

Sheet_point Sheet_device_mapping::device_to_logical_point(Sheet_point p) const noexcept {
    std::int32_t x = p.x - device_offset_x;
    std::int32_t y = p.y - device_offset_y;
    if (flags & mirror_x)
        x = mirror_extent_x - x;
    if (flags & mirror_y)
        y = mirror_extent_y - y;
    return {to_logical(x - origin_offset_x, zoom, ratio_x), to_logical(y - origin_offset_y, zoom, ratio_y)};
}

Sheet_rect Sheet_device_mapping::logical_to_device_rect(Sheet_rect r) const noexcept {
    const Sheet_point a = logical_to_device_point({r.left, r.top});
    const Sheet_point b = logical_to_device_point({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

// ---- geometry ----------------------------------------------------------------------------------------

Sheet_geometry::Sheet_geometry(const Sheet_layout_words& layout, std::vector<Sheet_column> columns,
                               std::vector<Sheet_geometry_row> rows, std::int32_t ratio_x,
                               std::int32_t ratio_y)
    : Sheet_device_mapping(ratio_x, ratio_y), m_layout(layout), m_columns(std::move(columns)),
      m_rows(std::move(rows)) {
    upper_column_bound = static_cast<std::int32_t>(m_columns.size()) - 1;
    setup_device_mapping();
    compute_zone_offsets();
    setup_axis_vectors();
    m_row_margin_start = sheet_mul_div(1, zoom, 10000);
    m_row_margin_end = sheet_mul_div(3, zoom, 10000);
}

void Sheet_geometry::setup_device_mapping() noexcept {
    const Sheet_layout_words& l = m_layout;
    zoom = l.zoom < 1 ? 10000 : l.zoom;
    std::int32_t dx = 0, dy = 0;
    origin_x = l.column_origin;
    origin_y = l.first_row_offset;
    switch (l.kind) {
    case 3:
        dx = dev_x(l.footer);
        dy = dev_y(l.frozen);
        mirror_extent_x = dev_x(l.room_x);
        mirror_extent_y = dev_y(l.room_y);
        flags |= mirror_x | mirror_y;
        break;
    case 4:
        origin_x = l.first_row_offset;
        origin_y = l.column_origin;
        dx = dev_x(l.frozen);
        dy = dev_y(l.column_header);
        mirror_extent_x = dev_x(l.room_x);
        mirror_extent_y = 0;
        flags = (flags & ~mirror_y) | mirror_x;
        break;
    case 5:
        origin_x = l.first_row_offset;
        origin_y = l.column_origin;
        dx = dev_x(l.row_header);
        dy = dev_y(l.footer);
        mirror_extent_x = 0;
        mirror_extent_y = dev_y(l.room_y);
        flags = (flags & ~mirror_x) | mirror_y;
        break;
    default:
        dx = dev_x(l.column_header);
        dy = dev_y(l.row_header);
        break;
    }
    device_offset_x = dx + l.device_offset_x;
    device_offset_y = dy + l.device_offset_y;
    origin_offset_x = sheet_mul_div(
        static_cast<std::int32_t>(static_cast<std::int64_t>(origin_x) * 10000 / ratio_x), zoom, 10000);
    origin_offset_y = sheet_mul_div(
        static_cast<std::int32_t>(static_cast<std::int64_t>(origin_y) * 10000 / ratio_y), zoom, 10000);
}

void Sheet_geometry::compute_zone_offsets() noexcept {
    const Sheet_layout_words& l = m_layout;
    const std::int32_t Oc = l.column_origin, Or = l.first_row_offset, Hc = l.column_header, Hr = l.row_header;
    const std::int32_t Cx = l.client_x, Cy = l.client_y, Rx = l.room_x, Ry = l.room_y, F = l.footer,
                       Z = l.frozen;
    Sheet_rect& c = m_client;
    Sheet_rect& s = m_scroll;
    switch (l.kind) {
    case 2:
        c = {-(Oc + Hc), -(Or + Hr), Cx - (Oc + Hc), Cy - (Or + Hr)};
        s = {-Oc, -Or, Rx - Oc, Ry - Or};
        m_stretch_end = s.right;
        break;
    case 3:
        c = {Cx - (Oc + Hc), Cy - (Or + Hr), -(Oc + Hc), -(Or + Hr)};
        s.left = c.left - F;
        s.right = s.left - Rx;
        s.top = c.top - Z;
        s.bottom = s.top - Ry;
        m_stretch_end = s.left;
        break;
    case 4:
        c = {Cx - (Or + Hr), -(Oc + Hc), -(Or + Hr), Cy - (Oc + Hc)};
        s.left = c.left - Z;
        s.right = s.left - Rx;
        s.top = -Oc;
        s.bottom = Ry - Oc;
        m_stretch_end = s.bottom;
        break;
    case 5:
        c = {-(Or + Hr), Cy - (Oc + Hc), Cx - (Or + Hr), -(Oc + Hc)};
        s.left = -Or;
        s.right = Rx - Or;
        s.top = c.top - F;
        s.bottom = s.top - Ry;
        m_stretch_end = s.top;
        break;
    default:
        break;
    }
}

void Sheet_geometry::setup_axis_vectors() noexcept {
    const Sheet_layout_words& l = m_layout;
    if (is_transposed()) {
        m_column_unit = {0, 1};
        m_row_unit = {1, 0};
        m_row_origin = {-(l.scroll_origin + l.first_row_offset), -(l.column_shift + l.column_origin)};
    } else {
        m_column_unit = {1, 0};
        m_row_unit = {0, 1};
        m_row_origin = {-(l.column_shift + l.column_origin), -(l.scroll_origin + l.first_row_offset)};
    }
    m_column_vector = m_column_unit;
    m_row_vector = m_row_unit;
    if (l.kind == 3 || l.kind == 5)
        m_column_vector = {-m_column_vector.x, -m_column_vector.y};
    if (l.kind == 3 || l.kind == 4)
        m_row_vector = {-m_row_vector.x, -m_row_vector.y};
}

std::int32_t Sheet_geometry::get_column_width(std::int32_t column, std::int32_t position) const noexcept {
    if (column < 0 || column >= static_cast<std::int32_t>(m_columns.size()))
        return 0;
    const Sheet_column& c = m_columns[static_cast<std::size_t>(column)];
    if (!c.visible)
        return 0;
    if (column == stretch_column)
        return std::max(c.width, std::abs(m_stretch_end - position));
    return c.width;
}

std::uint8_t Sheet_geometry::get_cell_type(std::int32_t column, std::int32_t) const noexcept {
    if (column < 0 || column >= static_cast<std::int32_t>(m_columns.size()))
        return 0;
    return m_columns[static_cast<std::size_t>(column)].cell_type;
}

Sheet_point Sheet_geometry::at_column(std::int32_t c, std::int32_t r) const noexcept {
    return is_transposed() ? Sheet_point{r, c} : Sheet_point{c, r};
}

Sheet_point Sheet_geometry::zone_corner(const Sheet_rect& z) const noexcept {
    switch (m_layout.kind) {
    case 3:
        return {z.right, z.bottom};
    case 4:
        return {z.right, z.top};
    case 5:
        return {z.left, z.bottom};
    default:
        return {z.left, z.top};
    }
}

std::int32_t Sheet_geometry::device_distance(Sheet_point device,
                                             std::int32_t logical_along_columns) const noexcept {
    const Sheet_point d = logical_to_device_point(at_column(logical_along_columns));
    return std::abs(along_columns(device) - along_columns(d));
}

Sheet_geometry::Walk Sheet_geometry::walk(std::int32_t first, std::int32_t to, std::int32_t target) const {
    // The scrolled columns start at logical 0.
    Walk w{first, 0, 0, false};
    std::int32_t position = w.start;
    for (std::int32_t c = first; c < to && position < target; ++c) {
        w.start = position;
        position += get_column_width(c, position);
        w.column = c;
        w.end = position;
        w.added = true;
    }
    return w;
}

namespace {

// Border flags of the bands from the distances to the column's end (e) and past its start (s).
std::uint32_t band_flags(std::int32_t e, std::int32_t s, bool upper) noexcept {
    if (e <= 10)
        return 16;
    if (s >= 0 && s <= 10)
        return 0x10000;
    if (s == 11 || s == 12)
        return 0x100;
    if (e <= 12 || (upper && e <= 26))
        return 32;
    return 0;
}

} // namespace

std::uint32_t Sheet_geometry::lookup_leading(Sheet_point device, Sheet_point logical, std::int32_t& column,
                                             std::int32_t& start, std::int32_t& end) const {
    const std::int32_t from = along_columns(zone_corner(m_client));
    const std::int32_t target = along_columns(logical);
    Walk w{0, from, from, false};
    std::int32_t position = from;
    for (std::int32_t c = 0; c < first_scrolled_column && position < target; ++c) {
        w.start = position;
        position += get_column_width(c, position);
        w = {c, w.start, position, true};
    }
    column = w.added ? w.column : 0;
    if (!w.added)
        return 0;
    start = w.start;
    end = w.end;
    const std::int32_t e = device_distance(device, end);
    const std::int32_t s = (target >= start ? 1 : -1) * device_distance(device, start);
    std::uint32_t flags = band_flags(e, s, column == upper_column_bound);
    if (device_distance(device, room_along_columns() - 2 * m_layout.column_shift - m_layout.column_origin) <=
        10)
        flags += 64;
    return flags;
}

std::uint32_t Sheet_geometry::lookup_scrolled(Sheet_point device, Sheet_point logical, std::int32_t& column,
                                              std::int32_t& start, std::int32_t& end) const {
    const std::int32_t target = along_columns(logical);
    const std::int32_t n = static_cast<std::int32_t>(m_columns.size());
    const Walk w = walk(first_scrolled_column, n, target);
    if (w.added) {
        column = w.column;
        start = w.start;
        end = w.end;
    } else if (first_scrolled_column > 0) {
        column = first_scrolled_column - 1;
        start = -get_column_width(column, 0);
        end = 0;
    } else {
        column = first_scrolled_column;
        start = end = 0;
    }
    const std::int32_t e = device_distance(device, end);
    const std::int32_t s = (target >= start ? 1 : -1) * device_distance(device, start);
    std::uint32_t flags = 0;
    if (e <= 10)
        flags = 16;
    else if (e <= 12)
        flags = 32;
    else if (column != upper_column_bound && s >= 0 && s <= 12)
        flags = 256;
    else if (column == upper_column_bound && e <= 26)
        flags = 32;
    if (device_distance(device, room_along_columns() - m_layout.column_origin) <= 10)
        flags += 64;
    else if (device_distance(device, -m_layout.column_origin) <= 10)
        flags += 128;
    return flags;
}

std::uint32_t Sheet_geometry::lookup_trailing(Sheet_point device, Sheet_point logical, std::int32_t& column,
                                              std::int32_t& start, std::int32_t& end) const {
    const std::int32_t from = along_columns(zone_corner(m_scroll)) + room_along_columns();
    const std::int32_t target = along_columns(logical);
    const std::int32_t n = static_cast<std::int32_t>(m_columns.size());
    std::int32_t position = from;
    Walk w{first_trailing_column - 1, from, from, false};
    for (std::int32_t c = std::max(first_trailing_column, 0);
         first_trailing_column >= 0 && c < n && position < target; ++c) {
        const std::int32_t s0 = position;
        position += get_column_width(c, position);
        w = {c, s0, position, true};
    }
    column = w.column;
    start = w.start;
    end = w.end;
    const std::int32_t e = device_distance(device, end);
    const std::int32_t s = (target >= start ? 1 : -1) * device_distance(device, start);
    return band_flags(e, s, column == upper_column_bound);
}

std::uint32_t Sheet_geometry::lookup_row(Sheet_point device, Sheet_point logical, std::int32_t& row,
                                         std::int32_t& start, std::int32_t& end, std::uint32_t& extra) const {
    row = 0;
    start = -m_layout.row_header;
    end = 0;
    const std::int32_t target = along_rows(logical);
    std::int32_t position = along_rows(m_row_origin);
    const std::int32_t n = static_cast<std::int32_t>(m_rows.size());
    std::int32_t i = 0;
    for (; i < n && position < target; ++i) {
        start = position;
        position += m_rows[static_cast<std::size_t>(i)].height;
        end = position;
        row = i;
    }
    if (position < target)
        extra |= extra_beyond_last_row;
    auto distance = [&](std::int32_t at) {
        const Sheet_point d =
            logical_to_device_point(is_transposed() ? Sheet_point{at, 0} : Sheet_point{0, at});
        return std::abs(along_rows(device) - along_rows(d));
    };
    std::uint32_t flags = 0;
    const std::int32_t to_end = distance(end);
    const std::int32_t from_start = distance(start);
    if (to_end <= 10)
        flags |= 1;
    if (target >= start && target <= end && from_start >= m_row_margin_start && to_end >= m_row_margin_end)
        flags |= 0x20000;
    return flags;
}

std::uint32_t Sheet_geometry::current_cell_code(std::int32_t column, std::int32_t row) const noexcept {
    if (!is_current(column, row))
        return 0;
    switch (get_cell_type(column, row)) {
    case type_combobox:
        return 0x1000;
    case type_date:
        return 0x2000;
    case type_dictionary_box:
        return 0x4000;
    case type_color:
        return 0x10000;
    case type_pattern:
        return 0x20000;
    case type_sline:
        return 0x40000;
    case type_windows_line:
        return 0x80000;
    case type_bitmap:
        return 0x100000;
    case type_font:
        return 0x200000;
    default:
        return 0;
    }
}

std::uint32_t Sheet_geometry::editable_or(std::int32_t column, std::int32_t row,
                                          std::uint32_t otherwise) const noexcept {
    const std::uint8_t t = get_cell_type(column, row);
    const bool editable =
        t == type_text || t == type_tree || t == type_icon || t == type_ltree || t == type_date;
    return editable && is_current(column, row) ? 0x400000 : otherwise;
}

Sheet_rect Sheet_geometry::cell_rect(std::int32_t c0, std::int32_t c1, std::int32_t r0,
                                     std::int32_t r1) const noexcept {
    return is_transposed() ? Sheet_rect{r0, c0, r1, c1} : Sheet_rect{c0, r0, c1, r1};
}

std::uint32_t Sheet_geometry::header_column(std::int32_t& column, std::int32_t& start, std::int32_t& end,
                                            std::int32_t to) const {
    column = to;
    start = end;
    end = start + get_column_width(to, start);
    return 0;
}

std::uint32_t Sheet_geometry::hit_test(Sheet_point device, std::uint32_t& zone, Sheet_point& cell,
                                       Sheet_rect& rect, std::uint32_t flags, std::uint32_t& extra) const {
    cell = {-1, -1};
    zone = 0;
    if (m_columns.empty())
        return 0;
    const Sheet_point logical = device_to_logical_point(device);
    const std::int32_t r = along_rows(logical);
    const std::int32_t c = along_columns(logical);
    const std::int32_t A = std::abs(along_rows(Sheet_point{m_scroll.right, m_scroll.bottom}) -
                                    along_rows(Sheet_point{m_scroll.left, m_scroll.top}));
    const std::int32_t B = std::abs(along_columns(Sheet_point{m_scroll.right, m_scroll.bottom}) -
                                    along_columns(Sheet_point{m_scroll.left, m_scroll.top}));
    const Sheet_layout_words& l = m_layout;
    std::uint32_t row_part = 0, column_part = 0;
    if (r > l.frozen - l.first_row_offset + A)
        row_part = 0;
    else if (r > A - l.first_row_offset)
        row_part = zone_frozen_rows;
    else if (r > -l.first_row_offset)
        row_part = zone_rows;
    else if (r > -(l.row_header + l.first_row_offset))
        row_part = zone_header;
    if (row_part) {
        if (c > l.footer - l.column_origin + B)
            column_part = 0;
        else if (c > B - l.column_origin)
            column_part = zone_trailing_columns;
        else if (c > -l.column_origin)
            column_part = zone_columns;
        else if (c > -(l.column_header + l.column_origin))
            column_part = zone_leading_columns;
    }
    zone = row_part && column_part ? row_part + column_part : 0;

    std::int32_t col = 0, c0 = 0, c1 = 0, row = 0, r0 = 0, r1 = 0;
    std::uint32_t cf = 0, rf = 0;
    auto locked = [&](std::int32_t column) {
        return column >= 0 && column < static_cast<std::int32_t>(m_columns.size()) &&
               m_columns[static_cast<std::size_t>(column)].resizing_locked;
    };
    auto tree_button = [&](std::uint32_t mask) {
        const Sheet_geometry_row* gr = row >= 0 && row < static_cast<std::int32_t>(m_rows.size())
                                           ? &m_rows[static_cast<std::size_t>(row)]
                                           : nullptr;
        if (!(rf & 0x20000) || !gr || !gr->filled || !is_tree_type(get_cell_type(col, row)) ||
            !(gr->entry_flags & 0x20))
            return false;
        const std::uint32_t state = (gr->entry_flags & 0x100) ? 0x1000 : 0x2000;
        if (state != mask)
            return false;
        const std::int32_t d = device_distance(device, c0);
        const std::int32_t I = is_transposed() ? dev_y(tree_indent) : dev_x(tree_indent);
        const std::int32_t Bs = is_transposed() ? dev_y(tree_button_size) : dev_x(tree_button_size);
        const std::int32_t L = (flags & 2) ? 1 : gr->level;
        const std::int32_t s = static_cast<std::int32_t>(L * I - 0.8 * I);
        return d + 6 >= s && d - 6 <= s + Bs;
    };
    auto cell_action = [&](std::uint32_t fallback) -> std::uint32_t {
        if (const std::uint32_t code = current_cell_code(col, row))
            return code;
        if (tree_button(0x1000))
            return 256;
        if (tree_button(0x2000))
            return 512;
        if (get_cell_type(col, row) == type_numbering && l.edit_flag)
            return 0x8000;
        return editable_or(col, row, fallback);
    };
    auto finish = [&](std::uint32_t result) {
        cell = {col, row};
        rect = cell_rect(c0, c1, r0, r1);
        return result;
    };

    switch (zone) {
    case zone_frozen_rows + zone_leading_columns:
    case zone_frozen_rows + zone_columns:
    case zone_frozen_rows + zone_trailing_columns:
        if (zone != zone_frozen_rows + zone_trailing_columns)
            (zone == zone_frozen_rows + zone_leading_columns ? lookup_leading(device, logical, col, c0, c1)
                                                             : lookup_scrolled(device, logical, col, c0, c1));
        extra |= extra_frozen;
        return 0;
    case zone_rows + zone_columns:
        cf = lookup_scrolled(device, logical, col, c0, c1);
        rf = lookup_row(device, logical, row, r0, r1, extra);
        if ((cf | rf) == 17)
            return finish(48);
        return finish(cell_action(1));
    case zone_rows + zone_leading_columns:
        cf = lookup_leading(device, logical, col, c0, c1);
        rf = lookup_row(device, logical, row, r0, r1, extra);
        if ((cf | rf) == 17)
            return finish(48);
        if ((cf & 32) && current_cell_code(col, row))
            return finish(current_cell_code(col, row));
        if (tree_button(0x1000))
            return finish(256);
        if (tree_button(0x2000))
            return finish(512);
        if ((rf & 1) && (cf & 0x10000))
            return finish(col == lower_column_bound ? 16 : 48);
        if (get_cell_type(col, row) == type_numbering && l.edit_flag)
            return finish(0x8000);
        return finish(editable_or(col, row, 1));
    case zone_rows + zone_trailing_columns:
        cf = lookup_trailing(device, logical, col, c0, c1);
        rf = lookup_row(device, logical, row, r0, r1, extra);
        if ((cf | rf) == 17)
            return finish(col == upper_column_bound ? 16 : 48);
        if ((cf | rf) & 32)
            return finish(is_current(col, row) ? current_cell_code(col, row) : 0);
        if (!((cf | rf) & 0x20000))
            return finish(editable_or(col, row, 1));
        if (tree_button(0x1000))
            return finish(256);
        if (tree_button(0x2000))
            return finish(512);
        return finish(1);
    case zone_header + zone_columns: {
        cf = lookup_scrolled(device, logical, col, c0, c1);
        r0 = r1 = 0;
        std::uint32_t result = 2;
        if (cf & 16) {
            if (col != stretch_column) {
                result = 32;
            } else if (first_trailing_column >= 0) {
                // The stretch column's end border moves the first trailing column; without one there is
                // nothing to resize.
                header_column(col, c0, c1, first_trailing_column);
                result = 64;
            }
        } else if ((cf & 64) && first_trailing_column >= 0) {
            c1 = room_along_columns() - l.column_origin;
            header_column(col, c0, c1, first_trailing_column);
            result = 64;
        } else if ((cf & 128) && first_scrolled_column > 0) {
            col = first_scrolled_column - 1;
            c1 = -l.column_origin;
            c0 = c1 - get_column_width(col, c1);
            result = 32;
        }
        if ((result == 64 || result == 32) && locked(col))
            result = 2;
        return finish(result);
    }
    case zone_header + zone_trailing_columns: {
        cf = lookup_trailing(device, logical, col, c0, c1);
        r0 = r1 = 0;
        std::uint32_t result = 2;
        if (cf & 16) {
            if (col + 1 >= static_cast<std::int32_t>(m_columns.size()))
                return finish(0);
            header_column(col, c0, c1, col + 1);
            result = locked(col) ? 2 : 64;
        } else if ((cf & 0x10000) && !locked(col)) {
            result = 64;
        }
        return finish(result);
    }
    case zone_header + zone_leading_columns: {
        cf = lookup_leading(device, logical, col, c0, c1);
        r0 = r1 = 0;
        std::uint32_t result = 2;
        if ((cf & 16) && !locked(col)) {
            result = 32;
        } else if ((cf & 64) && first_trailing_column >= 0) {
            c1 = room_along_columns() - l.column_origin;
            header_column(col, c0, c1, first_trailing_column);
            result = locked(col) ? 2 : 64;
        }
        return finish(result);
    }
    default:
        return 0;
    }
}
