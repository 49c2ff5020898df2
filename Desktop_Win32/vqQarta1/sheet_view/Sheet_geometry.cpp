#include "sheet_view/Sheet_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

Spreadsheet_layout blank_view_layout() noexcept {
    using L = Spreadsheet_layout;
    L l;
    l[L::layout_kind] = 2;
    l[L::zoom] = 10000;
    l[L::first_trailing_column] = -1;
    l[L::active_row] = -1;
    l[L::active_column] = -1;
    return l;
}

Sheet_geometry::Sheet_geometry(const Spreadsheet_layout& layout, std::vector<Sheet_view_column> columns,
                               std::vector<Sheet_view_row> rows, std::int32_t ratio_x, std::int32_t ratio_y)
    : Sheet_device_mapping(ratio_x, ratio_y), m_columns(std::move(columns)), m_rows(std::move(rows)) {
    using L = Spreadsheet_layout;
    m_layout.copy_from(layout);
    // A zoom of 0 or below would divide by zero in every conversion back to sheet units.
    zoom = m_layout[L::zoom] >= 1 ? m_layout[L::zoom] : 10000;
    m_layout[L::zoom] = zoom;
    m_first_scrolled = std::clamp(m_layout[L::first_scrolled_column], 0, column_count());
    m_first_trailing = m_layout[L::first_trailing_column];
    if (m_first_trailing >= column_count())
        m_first_trailing = -1;
    if (m_first_trailing >= 0 && m_first_trailing < m_first_scrolled)
        m_first_trailing = m_first_scrolled;

    if (m_first_trailing >= 0)
        m_margin_width = sum_widths(m_first_trailing, column_count());
    m_zone_clip = m_first_scrolled > 0 || m_first_trailing >= 0 ? 1 : 0;
    const std::int32_t scroll_last = m_first_trailing >= 0 ? m_first_trailing : column_count();
    for (std::int32_t c = scroll_last - 1; c >= m_first_scrolled; --c)
        if (m_columns[static_cast<std::size_t>(c)].visible) {
            m_last_visible = c;
            break;
        }
    for (std::int32_t c = 0; c < column_count(); ++c)
        if (m_columns[static_cast<std::size_t>(c)].visible) {
            if (m_lower_bound < 0)
                m_lower_bound = c;
            m_upper_bound = c;
        }
    setup_device_mapping();
    compute_zone_offsets();
    setup_axis_vectors();
}

void Sheet_geometry::setup_device_mapping() noexcept {
    zoom = m_layout[Spreadsheet_layout::zoom] >= 1 ? m_layout[Spreadsheet_layout::zoom] : 10000;
    // The frame starts at the sheet's start corner: the column-direction origin lies the leading band's
    // depth before the scrolled columns, the first-row offset the header's depth before the rows.
    const Bands b = bands();
    const std::int32_t oc = -b.hc, o_r = -b.hr;
    std::int32_t dx = 0, dy = 0;
    // Kind 2, and any kind outside 2-5, neither turns nor mirrors.
    switch (kind()) {
    case 3:
        set_origin(oc, o_r, mirror_x | mirror_y);
        dx = logical_to_device_x(b.f);
        dy = logical_to_device_y(b.z);
        break;
    case 4:
        set_origin(o_r, oc, mirror_x);
        dx = logical_to_device_x(b.z);
        dy = logical_to_device_y(b.hc);
        break;
    case 5:
        set_origin(o_r, oc, mirror_y);
        dx = logical_to_device_x(b.hr);
        dy = logical_to_device_y(b.f);
        break;
    default:
        set_origin(oc, o_r, 0);
        dx = logical_to_device_x(b.hc);
        dy = logical_to_device_y(b.hr);
        break;
    }
    // The mirrored axes measure from the far end of the scrolled rooms.
    set_logical_extent({b.rx, b.ry});
    device_offset_x = dx + m_layout[Spreadsheet_layout::device_offset_x];
    device_offset_y = dy + m_layout[Spreadsheet_layout::device_offset_y];
    const auto offset = [this](std::int32_t origin, std::int32_t ratio) {
        return sheet_mul_div(static_cast<std::int32_t>(static_cast<std::int64_t>(origin) * 10000 / ratio),
                             zoom, 10000);
    };
    Sheet_point origin{origin_x, origin_y};
    logical_to_device_size(origin);
    origin_offset_x = origin.x;
    origin_offset_y = origin.y;
    // The column scroll moves the scrolled and trailing columns: it rides in the origin offset of the
    // column axis, which conversions of the leading band leave off.
    m_column_scroll_offset = offset(-column_scroll(), is_transposed() ? ratio_y : ratio_x);
    (is_transposed() ? origin_offset_y : origin_offset_x) += m_column_scroll_offset;
    m_thin = sheet_mul_div(1, zoom, 10000);
    m_thick = sheet_mul_div(3, zoom, 10000);
}

Sheet_geometry::Bands Sheet_geometry::bands() const noexcept {
    Bands b;
    b.hc = frozen_end();
    b.f = m_margin_width;
    b.hr = header_depth();
    b.z = summary_depth();
    const std::int32_t column_room = std::max(0, scrolling_end() - b.hc);
    const std::int32_t row_room = std::max(0, row_extent() - b.hr - b.z);
    const bool t = is_transposed();
    b.cx = m_layout[Spreadsheet_layout::client_x];
    b.cy = m_layout[Spreadsheet_layout::client_y];
    b.rx = t ? row_room : column_room;
    b.ry = t ? column_room : row_room;
    return b;
}

void Sheet_geometry::compute_zone_offsets() noexcept {
    // The bands of the column direction (leading Hc, trailing F) and of the row direction (header Hr,
    // frozen Z); client extents and rooms along the device axes.
    const Bands b = bands();
    const std::int32_t hc = b.hc, f = b.f, hr = b.hr, z = b.z;
    const std::int32_t cx = b.cx, cy = b.cy, rx = b.rx, ry = b.ry;
    const std::int32_t oc = -hc, o_r = -hr;
    Zone& k = m_client_zone;
    Zone& s = m_scroll_zone;
    // Another kind keeps its zones; its stretching column still reaches the end of the scrolled part.
    m_stretch_end = scrolling_end();
    switch (kind()) {
    case 2:
        k = {-(oc + hc), cx - (oc + hc), -(o_r + hr), cy - (o_r + hr)};
        s = {-oc, rx - oc, -o_r, ry - o_r};
        m_stretch_end = s.x_end;
        break;
    case 3:
        k = {cx - (oc + hc), -(oc + hc), cy - (o_r + hr), -(o_r + hr)};
        s.x_start = k.x_start - f;
        s.x_end = s.x_start - rx;
        s.y_start = k.y_start - z;
        s.y_end = s.y_start - ry;
        m_stretch_end = s.x_start;
        break;
    case 4:
        k = {cx - (o_r + hr), -(o_r + hr), -(oc + hc), cy - (oc + hc)};
        s.x_start = k.x_start - z;
        s.x_end = s.x_start - rx;
        s.y_start = -oc;
        s.y_end = ry - oc;
        m_stretch_end = s.y_end;
        break;
    case 5:
        k = {-(o_r + hr), cx - (o_r + hr), cy - (oc + hc), -(oc + hc)};
        s.x_start = -o_r;
        s.x_end = rx - o_r;
        s.y_start = k.y_start - f;
        s.y_end = s.y_start - ry;
        m_stretch_end = s.y_start;
        break;
    default:
        break;
    }
    const auto logical = [this](std::int32_t offset, std::int32_t ratio) {
        return sheet_mul_div(static_cast<std::int32_t>(static_cast<std::int64_t>(offset) * ratio / 10000),
                             10000, zoom);
    };
    m_device_origin = {logical(device_offset_x, ratio_x), logical(device_offset_y, ratio_y)};
    m_device_end = {cx + m_device_origin.x, cy + m_device_origin.y};
}

void Sheet_geometry::setup_axis_vectors() noexcept {
    const std::int32_t shift = 0; // the rows start where the scrolled columns do
    const std::int32_t oc = -frozen_end(), o_r = -header_depth();
    const std::int32_t row_start = -(row_scroll() + o_r);
    if (is_transposed()) {
        m_column_unit = {0, 1};
        m_row_unit = {1, 0};
        m_row_origin = {row_start, -(shift + oc)};
    } else {
        m_column_unit = {1, 0};
        m_row_unit = {0, 1};
        m_row_origin = {-(shift + oc), row_start};
    }
    m_column_vector = m_column_unit;
    m_row_vector = m_row_unit;
    switch (kind()) {
    case 3:
        m_column_vector = {-m_column_vector.x, -m_column_vector.y};
        m_row_vector = {-m_row_vector.x, -m_row_vector.y};
        break;
    case 4:
        m_row_vector = {-m_row_vector.x, -m_row_vector.y};
        break;
    case 5:
        m_column_vector = {-m_column_vector.x, -m_column_vector.y};
        break;
    default:
        break;
    }
}

// ---- column axis ---------------------------------------------------------------------------------------

std::int32_t Sheet_geometry::raw_width(std::int32_t column) const noexcept {
    if (column < 0 || column >= column_count())
        return 0;
    const Sheet_view_column& c = m_columns[static_cast<std::size_t>(column)];
    if (!c.visible)
        return 0;
    return std::max(c.width, c.dragged_width);
}

std::int32_t Sheet_geometry::sum_widths(std::int32_t from, std::int32_t to) const noexcept {
    std::int64_t w = 0;
    for (std::int32_t c = std::max(from, 0); c < std::min(to, column_count()); ++c)
        w += raw_width(c);
    return static_cast<std::int32_t>(std::min<std::int64_t>(w, 0x3FFFFFFF));
}

std::int32_t Sheet_geometry::first_scrolling_column() const noexcept {
    return m_first_scrolled;
}

std::int32_t Sheet_geometry::last_visible_column() const noexcept {
    return m_last_visible;
}

std::int32_t Sheet_geometry::frozen_end() const noexcept {
    return sum_widths(0, m_first_scrolled);
}

std::int32_t Sheet_geometry::scrolling_end() const noexcept {
    return m_first_trailing >= 0 ? column_extent() - m_margin_width : column_extent();
}

std::uint32_t Sheet_geometry::column_zone(std::int32_t column) const noexcept {
    if (column < m_first_scrolled)
        return zone_frozen;
    if (m_first_trailing >= 0 && column >= m_first_trailing)
        return zone_margin;
    return zone_scrolling;
}

std::int32_t Sheet_geometry::zone_column_start(std::int32_t column) const noexcept {
    column = std::clamp(column, 0, std::max(column_count(), 0));
    switch (column_zone(column)) {
    case zone_frozen:
        return sum_widths(0, column);
    case zone_margin:
        // The margin's origin is kept against the mapping's origin, which puts it back at the end.
        return column_extent() - m_margin_width + sum_widths(m_first_trailing, column) + column_scroll();
    default:
        return frozen_end() + sum_widths(m_first_scrolled, column);
    }
}

std::int32_t Sheet_geometry::column_start(std::int32_t column) const noexcept {
    const std::int32_t at = zone_column_start(column);
    return column_zone(std::clamp(column, 0, std::max(column_count(), 0))) == zone_frozen
               ? at
               : at - column_scroll();
}

std::int32_t Sheet_geometry::column_width(std::int32_t column) const noexcept {
    return get_column_width(column, column_start(column));
}

std::int32_t Sheet_geometry::get_column_width(std::int32_t column, std::int32_t position) const noexcept {
    std::int32_t w = raw_width(column);
    if (column == m_last_visible && column >= 0)
        w = std::max(w, std::abs(m_stretch_end - position));
    return w;
}

bool Sheet_geometry::clamp_column_range(std::int32_t& first, std::int32_t& last) const noexcept {
    if (column_count() == 0)
        return false;
    if (last < 0)
        last = column_count() - 1;
    first = std::clamp(first, 0, column_count() - 1);
    last = std::clamp(last, first, column_count() - 1);
    return true;
}

std::uint32_t Sheet_geometry::get_column_range_zones(std::int32_t first, std::int32_t last) const noexcept {
    if (!clamp_column_range(first, last))
        return 0;
    std::uint32_t zones = 0;
    // The zones are contiguous runs of columns, so the ends and the middle decide.
    zones |= column_zone(first) | column_zone(last);
    if ((zones & zone_frozen) && (zones & zone_margin) && first_scrolling_column() < scrolling_end())
        zones |= zone_scrolling;
    if (zones == (zone_frozen | zone_scrolling | zone_margin))
        return 0;
    return zones;
}

std::uint32_t Sheet_geometry::get_column_span(std::int32_t first, std::int32_t last, std::int32_t& start,
                                              std::int32_t& end) const noexcept {
    start = end = 0;
    if (!clamp_column_range(first, last))
        return 0;
    start = zone_column_start(first);
    end = zone_column_start(last) + column_width(last);
    return get_column_range_zones(first, last);
}

std::uint32_t Sheet_geometry::get_column_span(std::uint32_t, std::int32_t first, std::int32_t last,
                                              std::int32_t& start, std::int32_t& end, std::int32_t column,
                                              std::int32_t& column_start_out,
                                              std::int32_t& column_end_out) const noexcept {
    const std::uint32_t zones = get_column_span(first, last, start, end);
    if (column >= 0 && column < column_count()) {
        column_start_out = zone_column_start(column);
        column_end_out = column_start_out + column_width(column);
    }
    return zones;
}

std::uint32_t Sheet_geometry::zone_column_span(std::uint32_t zone, std::int32_t first, std::int32_t last,
                                               std::int32_t& start, std::int32_t& end, std::int32_t column,
                                               std::int32_t& column_start_out,
                                               std::int32_t& column_end_out) const noexcept {
    start = end = 0;
    if (column_count() == 0)
        return 0;
    if (last < 0)
        last = column_count() - 1;
    std::int32_t lo = std::clamp(first, 0, column_count() - 1);
    std::int32_t hi = std::clamp(last, lo, column_count() - 1);
    // A zone's columns are one run: the range is cut to it from both ends.
    while (lo <= hi && column_zone(lo) != zone)
        ++lo;
    while (hi >= lo && column_zone(hi) != zone)
        --hi;
    if (lo > hi)
        return 0;
    return get_column_span(0, lo, hi, start, end, column, column_start_out, column_end_out);
}

std::uint32_t Sheet_geometry::get_frozen_column_span(std::uint32_t, std::int32_t first, std::int32_t last,
                                                     std::int32_t& start, std::int32_t& end,
                                                     std::int32_t column, std::int32_t& column_start_out,
                                                     std::int32_t& column_end_out) const noexcept {
    return zone_column_span(zone_frozen, first, last, start, end, column, column_start_out, column_end_out);
}

std::uint32_t Sheet_geometry::get_scrolled_column_span(std::uint32_t, std::int32_t first, std::int32_t last,
                                                       std::int32_t& start, std::int32_t& end,
                                                       std::int32_t column, std::int32_t& column_start_out,
                                                       std::int32_t& column_end_out) const noexcept {
    return zone_column_span(zone_scrolling, first, last, start, end, column, column_start_out,
                            column_end_out);
}

std::uint32_t Sheet_geometry::get_margin_column_span(std::uint32_t, std::int32_t first, std::int32_t last,
                                                     std::int32_t& start, std::int32_t& end,
                                                     std::int32_t column, std::int32_t& column_start_out,
                                                     std::int32_t& column_end_out) const noexcept {
    return zone_column_span(zone_margin, first, last, start, end, column, column_start_out, column_end_out);
}

// ---- row axis -----------------------------------------------------------------------------------------

std::int32_t Sheet_geometry::row_height(std::int32_t row) const noexcept {
    if (row < 0 || row >= row_count())
        return 0;
    return std::max(m_rows[static_cast<std::size_t>(row)].height, 0);
}

std::int32_t Sheet_geometry::row_start(std::int32_t row) const noexcept {
    std::int64_t p = is_transposed() ? m_row_origin.x : m_row_origin.y;
    const std::int32_t n = std::clamp(row, 0, row_count());
    for (std::int32_t r = 0; r < n; ++r)
        p += row_height(r);
    return position(p);
}

void Sheet_geometry::get_row_span(std::int32_t first, std::int32_t last, std::int32_t& start,
                                  std::int32_t& end) const noexcept {
    if (first < 0 && last < 0) {
        start = 0;
        end = row_extent();
        return;
    }
    if (first < 0)
        first = 0;
    if (last < first)
        last = first;
    start = row_start(first);
    end = row_start(last) + row_height(last);
}

void Sheet_geometry::get_row_span(std::uint32_t, std::int32_t first, std::int32_t last, std::int32_t& start,
                                  std::int32_t& end, std::int32_t row, std::int32_t& row_start_out,
                                  std::int32_t& row_end_out) const noexcept {
    get_row_span(first, last, start, end);
    if (row >= 0 && row < row_count()) {
        row_start_out = row_start(row);
        row_end_out = row_start_out + row_height(row);
    }
}

void Sheet_geometry::get_band_span(std::int32_t& start, std::int32_t& end,
                                   std::uint32_t bands) const noexcept {
    const std::int32_t header_end = header_depth();
    const std::int32_t summary_start = row_extent() - summary_depth();
    if (bands == 0) {
        start = 0;
        end = row_extent();
        return;
    }
    start = (bands & band_header) ? 0 : (bands & band_rows) ? header_end : summary_start;
    end = (bands & band_summary) ? row_extent() : (bands & band_rows) ? summary_start : header_end;
}

std::uint32_t Sheet_geometry::get_range_rect(std::int32_t first_column, std::int32_t first_row,
                                             std::int32_t last_column, std::int32_t last_row, Sheet_rect& out,
                                             std::uint32_t bands) const noexcept {
    const std::uint32_t zones = get_column_span(first_column, last_column, out.left, out.right);
    if (first_row < 0 && last_row < 0)
        get_band_span(out.top, out.bottom, bands);
    else
        get_row_span(first_row, last_row, out.top, out.bottom);
    return zones;
}

// ---- device units -------------------------------------------------------------------------------------

Sheet_point Sheet_geometry::convert(std::int32_t c, std::int32_t r, bool column_origin) const noexcept {
    const bool t = is_transposed();
    const Sheet_point p = t ? Sheet_point{r, c} : Sheet_point{c, r};
    std::int32_t x = dev_x(p.x) + origin_offset_x, y = dev_y(p.y) + origin_offset_y;
    // The column axis takes the column scroll only when asked.
    if (!column_origin)
        (t ? y : x) -= m_column_scroll_offset;
    if (flags & mirror_x)
        x = mirror_extent_x - x;
    if (flags & mirror_y)
        y = mirror_extent_y - y;
    return {x + device_offset_x, y + device_offset_y};
}

std::int32_t Sheet_geometry::column_origin_offset() const noexcept {
    return m_column_scroll_offset;
}

bool Sheet_geometry::zone_rect_to_device(Sheet_rect& s, std::uint32_t zone) const noexcept {
    if (zone == 0)
        return false;
    // A frozen start stays where the sheet starts; a start in a later zone and an end in the
    // scrolling or margin zone move with the column scroll.
    const bool start_moves = (zone & zone_frozen) == 0;
    const bool end_moves = (zone & (zone_scrolling | zone_margin)) != 0;
    const Sheet_point a = convert(s.left, s.top, start_moves);
    const Sheet_point b = convert(s.right, s.bottom, end_moves);
    s = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return true;
}

Sheet_rect Sheet_geometry::range_device_rect(std::int32_t first_column, std::int32_t first_row,
                                             std::int32_t last_column, std::int32_t last_row,
                                             std::uint32_t bands) const noexcept {
    Sheet_rect r{};
    std::uint32_t zones = get_range_rect(first_column, first_row, last_column, last_row, r, bands);
    if (zones == 0)
        zones = column_count() > 0 ? zone_frozen | zone_margin : zone_frozen;
    zone_rect_to_device(r, zones);
    return r;
}

Sheet_point Sheet_geometry::to_device(std::int32_t c, std::int32_t r) const noexcept {
    return convert(c, r, false);
}

Sheet_point Sheet_geometry::from_device(Sheet_point device) const noexcept {
    const bool t = is_transposed();
    std::int32_t x = device.x - device_offset_x;
    std::int32_t y = device.y - device_offset_y;
    if (flags & mirror_x)
        x = mirror_extent_x - x;
    if (flags & mirror_y)
        y = mirror_extent_y - y;
    // View coordinates carry the column scroll already: it stays on.
    x -= origin_offset_x;
    y -= origin_offset_y;
    (t ? y : x) += m_column_scroll_offset;
    const auto logical = [this](std::int32_t v, std::int32_t ratio) {
        return sheet_mul_div(static_cast<std::int32_t>(static_cast<std::int64_t>(v) * ratio / 10000), 10000,
                             zoom);
    };
    const Sheet_point p{logical(x, ratio_x), logical(y, ratio_y)};
    return t ? Sheet_point{p.y, p.x} : p;
}

Sheet_rect Sheet_geometry::view_rect_to_device(const Sheet_rect& s) const noexcept {
    const Sheet_point a = to_device(s.left, s.top);
    const Sheet_point b = to_device(s.right, s.bottom);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Sheet_rect Sheet_geometry::device_to_sheet_rect(const Sheet_rect& d) const noexcept {
    const Sheet_point a = from_device({d.left, d.top});
    const Sheet_point b = from_device({d.right, d.bottom});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::int32_t Sheet_geometry::to_device_length(std::int32_t length) const noexcept {
    return is_transposed() ? dev_y(length) : dev_x(length);
}

std::int32_t Sheet_geometry::get_row_axis_length(const Sheet_rect& d) const noexcept {
    return is_transposed() ? std::abs(d.right - d.left) : std::abs(d.bottom - d.top);
}

std::int32_t Sheet_geometry::get_column_axis_length(const Sheet_rect& d) const noexcept {
    return is_transposed() ? std::abs(d.bottom - d.top) : std::abs(d.right - d.left);
}

Sheet_point Sheet_geometry::get_origin_corner(const Sheet_rect& d) const noexcept {
    const bool reversed = (kind() & 1) != 0;
    if (!is_transposed())
        return reversed ? Sheet_point{d.right, d.bottom} : Sheet_point{d.left, d.top};
    return reversed ? Sheet_point{d.left, d.bottom} : Sheet_point{d.right, d.top};
}

Sheet_point Sheet_geometry::get_inner_origin_corner(const Sheet_rect& d) const noexcept {
    Sheet_point p = get_origin_corner(d);
    // The right and bottom edges lie past the rectangle's last pixel.
    if (p.x == d.right && d.right > d.left)
        --p.x;
    if (p.y == d.bottom && d.bottom > d.top)
        --p.y;
    return p;
}

Sheet_rect Sheet_geometry::sheet_device_rect() const noexcept {
    // The client zone, its x and y turned into the sheet's column and row axes.
    const Zone& k = m_client_zone;
    const Sheet_rect xy{std::min(k.x_start, k.x_end), std::min(k.y_start, k.y_end),
                        std::max(k.x_start, k.x_end), std::max(k.y_start, k.y_end)};
    return view_rect_to_device(is_transposed() ? Sheet_rect{xy.top, xy.left, xy.bottom, xy.right} : xy);
}

Sheet_rect Sheet_geometry::area_part_rect(std::int32_t c0, std::int32_t c1, std::int32_t r0,
                                          std::int32_t r1) const noexcept {
    const Sheet_rect area = sheet_device_rect();
    const Sheet_point corner = get_origin_corner(area);
    const std::int32_t rows = get_row_axis_length(area), columns = get_column_axis_length(area);
    c0 = std::clamp(c0, 0, columns);
    c1 = std::clamp(c1, c0, columns);
    r0 = std::clamp(r0, 0, rows);
    r1 = std::clamp(r1, r0, rows);
    const Sheet_point cs = column_step(), rs = row_step();
    Sheet_rect out{};
    set_rect_start(out, {corner.x + cs.x * c0 + rs.x * r0, corner.y + cs.y * c0 + rs.y * r0});
    set_rect_end(out, {corner.x + cs.x * c1 + rs.x * r1, corner.y + cs.y * c1 + rs.y * r1});
    return out;
}

Sheet_rect Sheet_geometry::get_cell_body_rect(std::uint32_t flags) const noexcept {
    const Sheet_rect area = sheet_device_rect();
    const std::int32_t rows = get_row_axis_length(area), columns = get_column_axis_length(area);
    std::int32_t r0 = std::min(to_device_row_length(header_depth()), rows);
    std::int32_t r1 = std::max(rows - to_device_row_length(summary_depth()), r0);
    std::int32_t c0 = std::min(to_device_length(frozen_end()), columns);
    std::int32_t c1 = std::max(to_device_length(scrolling_end()), c0);
    if (flags & band_header)
        r0 = 0;
    if (flags & band_summary)
        r1 = rows;
    if (flags & hit_zone_leading)
        c0 = 0;
    if (flags & hit_zone_trailing)
        c1 = columns;
    return area_part_rect(c0, c1, r0, r1);
}

Sheet_rect Sheet_geometry::get_left_margin_rect(std::uint32_t flags) const noexcept {
    std::int32_t r0 = 0, r1 = 0;
    get_band_span(r0, r1, flags & (band_header | band_rows | band_summary));
    return area_part_rect(0, to_device_length(frozen_end()), to_device_row_length(r0),
                          to_device_row_length(r1));
}

Sheet_rect Sheet_geometry::get_right_margin_rect(std::uint32_t flags) const noexcept {
    std::int32_t r0 = 0, r1 = 0;
    get_band_span(r0, r1, flags & (band_header | band_rows | band_summary));
    const std::int32_t leading = frozen_end(), trailing = m_margin_width;
    std::int32_t start = column_extent() - trailing;
    if (start < leading)
        start = column_extent() - leading;
    return area_part_rect(to_device_length(start), to_device_length(start + trailing),
                          to_device_row_length(r0), to_device_row_length(r1));
}

void Sheet_geometry::set_rect_start(Sheet_rect& r, Sheet_point p) const noexcept {
    // The corner get_origin_corner reads.
    const bool reversed = is_reversed();
    (is_transposed() != reversed ? r.right : r.left) = p.x;
    (reversed ? r.bottom : r.top) = p.y;
}

void Sheet_geometry::set_rect_end(Sheet_rect& r, Sheet_point p) const noexcept {
    const bool reversed = is_reversed();
    (is_transposed() != reversed ? r.left : r.right) = p.x;
    (reversed ? r.top : r.bottom) = p.y;
}

void Sheet_geometry::get_zone_points(Sheet_point (&points)[4]) const noexcept {
    points[0] = {m_column_vector.x, m_column_vector.y};
    points[1] = {m_row_vector.x, m_row_vector.y};
    points[2] = {m_column_unit.x, m_column_unit.y};
    points[3] = {m_row_unit.x, m_row_unit.y};
}
