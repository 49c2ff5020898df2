// The painter's group passes (ribbon columns and group headlines), the header and summary bands of each
// zone, and the measuring of columns to fit.
#include "sheet_view/Spreadsheet_painter.h"

#include "sheet_view/Sheet_paint_helpers.h"

#include "mfc/afx_resource.h"
#include "mfc/afx_string.h"
#include "presentation/Presentation_resolver.h"
#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/qThread.h"
#include "win32/gdi_scoped.h"

#include "figura/blend.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

using namespace sheet_paint;

namespace {

constexpr std::uint32_t side_left = 0, side_right = 0x10000, side_top = 0x20000, side_bottom = 0x30000;

// The side of a ribbon's label band on the screen: a transposed sheet turns the side it names.
std::uint32_t screen_side(std::uint32_t options, bool transposed) noexcept {
    const std::uint32_t side = options & Spreadsheet_painter::group_label_side;
    if (!transposed)
        return side;
    switch (side) {
    case side_left:
        return side_bottom;
    case side_right:
        return side_top;
    case side_top:
        return side_left;
    default:
        return side_right;
    }
}

// Where a zone lies along the column axis.
void zone_span(const Sheet_geometry& g, std::uint32_t zone, std::int32_t& start, std::int32_t& end) {
    switch (zone) {
    case Spreadsheet_painter::zone_frozen_columns:
        start = 0;
        end = g.frozen_end();
        break;
    case Spreadsheet_painter::zone_margin_columns:
        start = g.scrolling_end();
        end = g.column_extent();
        break;
    default:
        start = g.frozen_end();
        end = g.scrolling_end();
        break;
    }
}

// The zone's columns over the band of the scrolled rows.
Sheet_rect zone_rows(const Sheet_geometry& g, std::uint32_t zone) {
    Sheet_rect rows{};
    zone_span(g, zone, rows.left, rows.right);
    g.get_band_span(rows.top, rows.bottom, Sheet_geometry::band_rows);
    return rows;
}

// A shared hold of the presentation's active set while rows beyond the sheet's window are read.
struct Active_set_hold {
    explicit Active_set_hold(Presentation_contract* contract) {
        if (contract)
            if (Tree_data_index_set* set = Presentation_resolver(contract).peek_active_set())
                guard.emplace(&Qarta_server::lock_state_of(), &set->lock_record(), 1);
    }
    std::optional<tIndex_guard<Tree_data_item>> guard;
};

std::int32_t normal_escapement(std::int32_t e) noexcept {
    return ((e % 3600) + 3600) % 3600;
}

} // namespace

// ---- zones ------------------------------------------------------------------------------------------------

COLORREF Spreadsheet_painter::grid_colour() const noexcept {
    return m_settings.grid_colour == CLR_INVALID ? GetSysColor(COLOR_BTNSHADOW) : m_settings.grid_colour;
}

bool Spreadsheet_painter::zone_columns(std::uint32_t zone, std::int32_t& first,
                                       std::int32_t& last) const noexcept {
    switch (zone) {
    case zone_frozen_columns:
        first = 0;
        last = std::min(m_first_scrolled, column_count()) - 1;
        break;
    case zone_margin_columns:
        if (m_first_trailing < 0)
            return false;
        first = m_first_trailing;
        last = column_count() - 1;
        break;
    default: {
        const std::int32_t end = m_first_trailing >= 0 ? m_first_trailing - 1 : column_count() - 1;
        first = std::max(m_first_column, first_scrolling_column());
        last = std::min(m_last_column, end);
        break;
    }
    }
    return first >= 0 && last >= first;
}

// ---- header and summary bands -----------------------------------------------------------------------------

void Spreadsheet_painter::paint_header_bands(std::uint32_t mask) {
    // The scrolled columns' bands; the frozen and the right-margin columns' bands are the fixed zones'.
    std::int32_t first = 0, last = -1;
    if (!zone_columns(zone_scrolled, first, last))
        return;
    if (mask & pass_header)
        paint_band(band_scrolled_header, first, last, 0, header_depth());
    if (mask & pass_summary)
        paint_band(band_scrolled_summary, first, last, row_extent() - summary_depth(), row_extent());
}

void Spreadsheet_painter::paint_fixed_zone(std::uint32_t zone, std::int32_t first, std::int32_t last) {
    // The zone over the whole row extent: its rows' lines, cells, ribbons, column lines and headlines,
    // then its header and summary bands.
    std::int32_t c0 = 0, c1 = 0;
    zone_span(*this, zone, c0, c1);
    const Sheet_rect clip = zone == zone_frozen_columns ? get_left_margin_rect(0) : get_right_margin_rect(0);
    std::int32_t top = 0, bottom = 0;
    get_band_span(top, bottom, band_rows);
    Sheet_pen grid;
    const bool grid_shown = select_grid_pen(grid);
    {
        Sheet_clip_guard guard(m_holder, clip, 1);
        if (!guard.enabled() || rect_empty(m_holder.clip))
            return;
        if (zone == zone_margin_columns && grid_shown)
            line(to_device(c0, top), to_device(c0, bottom), grid);
        Sheet_pen row_pen;
        if (get_border_line_pen(row_pen) && m_first_row >= 0 && m_last_row >= m_first_row) {
            std::int32_t last_at = std::numeric_limits<std::int32_t>::min();
            for (std::int32_t r = m_first_row; r <= m_last_row + 1; ++r) {
                const std::int32_t at =
                    r <= m_last_row ? row_start(r) : row_start(m_last_row) + row_height(m_last_row);
                if (at != last_at)
                    line(to_device(c0, at), to_device(c1, at), row_pen);
                last_at = at;
            }
        }
        paint_cells(zone == zone_frozen_columns ? cells_frozen : cells_margin);
        paint_ribbons(zone);
    }
    // The columns' trailing lines; the frozen zone's last one is its boundary to the scrolled columns.
    if (grid_shown)
        for (std::int32_t c = first; c <= last; ++c) {
            const std::int32_t w = column_width(c);
            if (w <= 0 || c == last_visible_column())
                continue;
            const std::int32_t at = column_start(c) + w;
            line(to_device(at, top), to_device(at, bottom), grid);
        }
    {
        Sheet_clip_guard guard(m_holder, clip, 1);
        if (guard.enabled() && !rect_empty(m_holder.clip))
            paint_headlines(zone);
    }
    const bool frozen = zone == zone_frozen_columns;
    paint_band(frozen ? band_frozen_header : band_margin_header, first, last, 0, header_depth());
    paint_band(frozen ? band_frozen_summary : band_margin_summary, first, last,
               row_extent() - summary_depth(), row_extent());
}

void Spreadsheet_painter::paint_grid(std::uint32_t zones) {
    if (column_count() == 0)
        return;
    if ((zones & zone_frozen_columns) && m_first_scrolled > 0)
        paint_fixed_zone(zone_frozen_columns, 0, std::min(m_first_scrolled, column_count()) - 1);
    if ((zones & zone_margin_columns) && m_first_trailing >= 0)
        paint_fixed_zone(zone_margin_columns, m_first_trailing, column_count() - 1);
}

void Spreadsheet_painter::paint_band(std::uint32_t code, std::int32_t first, std::int32_t last,
                                     std::int32_t from, std::int32_t to) {
    if (to <= from || last < first)
        return;
    const std::uint32_t zone = (code & band_scrolled)              ? zone_scrolled
                               : column_zone(first) == zone_frozen ? zone_frozen_columns
                                                                   : zone_margin_columns;
    std::int32_t c0 = 0, c1 = 0;
    zone_span(*this, zone, c0, c1);
    const Sheet_rect d = view_rect_to_device({c0, from, c1, to});
    Sheet_clip_guard guard(m_holder, d, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    const COLORREF colour = get_header_colour();
    const COLORREF grid = grid_colour();
    // A shaded band across the row axis: its light half first.
    Gradient_mgr::instance().draw_color_gradient_shaded(m_holder.dc, colour, 70, to_win(d),
                                                        (is_transposed() ? 1 : 2) | 0x100, 0, 2);
    const bool header = (code & band_captions) != 0;
    const bool captions = header && (code & band_content);
    const bool values = (code & band_values) && (code & band_content);
    log(header ? "header" : "summary", d, {}, code);
    if ((code & band_leading_line) && m_settings.grid_lines)
        line(to_device(c0, from), to_device(c0, to), grid);
    for (std::int32_t c = first; c <= last; ++c) {
        const std::int32_t w = column_width(c);
        if (w > 0 && m_settings.grid_lines && c != last_visible_column())
            line(to_device(column_start(c) + w, from), to_device(column_start(c) + w, to), grid);
    }
    if (captions)
        draw_captions(from, to, first, last);
    else if (values)
        draw_summary_values(from, to, first, last);
}

Sheet_rect Spreadsheet_painter::band_cell(std::int32_t column, std::int32_t from,
                                          std::int32_t to) const noexcept {
    // column_width stretches the last visible column to the sheet's end.
    const std::int32_t start = column_start(column);
    return view_rect_to_device({start, from, start + column_width(column), to});
}

std::string Spreadsheet_painter::get_caption_text(std::int32_t column) {
    const Column_definition* def = m_source.column(column);
    if (!def)
        return {};
    if (def->get_cell_type() == cell_numbering) {
        // The caption of every NUMBERING column, loaded once for the program's life.
        static const std::string numbering = [] {
            CString text;
            return AfxLoadString(caption_numbering_string, text) && !text.IsEmpty()
                       ? std::string(static_cast<const char*>(text))
                       : std::string("#");
        }();
        return numbering;
    }
    std::string caption = m_source.caption_text(column);
    if (caption.empty() || caption[0] != '@')
        return caption;
    variant shown;
    // A caption whose expression fails shows as written.
    if (!m_source.evaluate_ui(caption.substr(1), -1, shown))
        return caption;
    return shown.IsEmpty() ? std::string() : shown.ToString().str();
}

template <class Each>
void Spreadsheet_painter::for_each_band_cell(std::int32_t from, std::int32_t to, std::int32_t first,
                                             std::int32_t last, Each each) {
    select_cell_font(0, -1, nullptr);
    for (std::int32_t c = first; c <= last; ++c) {
        if (column_width(c) <= 0)
            continue;
        const Sheet_rect cell = band_cell(c, from, to);
        m_cell_column = c;
        m_cell_row = -1; // a band's cell, not a row's
        each(c, cell);
    }
}

void Spreadsheet_painter::draw_captions(std::int32_t from, std::int32_t to, std::int32_t first,
                                        std::int32_t last) {
    for_each_band_cell(from, to, first, last, [this](std::int32_t c, const Sheet_rect& cell) {
        std::string caption = get_caption_text(c);
        SIZE size{};
        const Sheet_point at = draw_band_text(cell, caption, size);
        log("caption", cell, caption, 0, c);
        const Column_definition* def = m_source.column(c);
        const std::uint32_t sort = def ? def->get_flags() & (Column_definition::flag_sort_ascending |
                                                             Column_definition::flag_sort_descending)
                                       : 0;
        if (sort)
            draw_sort_mark(cell, at, size, sort);
    });
}

void Spreadsheet_painter::draw_sort_mark(const Sheet_rect& cell, Sheet_point at, SIZE extent,
                                         std::uint32_t sort) {
    // A triangle 10 pixels after the caption, centred across the cell: its flat side first and the
    // apex after it for a descending sort (pointing down in an upright sheet), the reverse ascending.
    const std::int32_t s = (extent.cy - 3) & ~1;
    if (s <= 0)
        return;
    const Sheet_point origin = get_inner_origin_corner(cell);
    // The caption's start along the column axis, measured from the cell's origin corner.
    const std::int32_t caption_start =
        column_step().x ? (at.x - origin.x) * column_step().x : (at.y - origin.y) * column_step().y;
    const std::int32_t start = caption_start + extent.cx + 10;
    if (start + s > get_column_axis_length(cell))
        return; // it would not end inside the cell
    const std::int32_t top = get_row_axis_length(cell) / 2 - s / 4 - 1;
    const bool down = (sort & Column_definition::flag_sort_descending) != 0;
    const std::int32_t flat = down ? top : top + s / 2, apex = down ? top + s / 2 : top;
    const Sheet_point a = along(origin, start, flat), b = along(origin, start + s, flat),
                      c = along(origin, start + s / 2, apex);
    POINT p[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    fill_polygon(p, 3, RGB(200, 200, 200), RGB(200, 200, 200));
    log("sort mark", cell, {}, sort, m_cell_column);
}

Sheet_point Spreadsheet_painter::draw_band_text(const Sheet_rect& cell, std::string& text, SIZE& size) {
    size = get_text_extent(m_holder.dc, text.c_str(), static_cast<int>(text.size()));
    // A text longer than its cell starts at the cell's edge and is cut at the other.
    const bool fits = size.cx <= get_column_axis_length(cell);
    const Sheet_point at = fit_text(text, cell, fits ? 5u : 4u, false);
    ext_text_out(at, text, ETO_CLIPPED, cell);
    return at;
}

void Spreadsheet_painter::draw_summary_values(std::int32_t from, std::int32_t to, std::int32_t first,
                                              std::int32_t last) {
    for_each_band_cell(from, to, first, last, [this](std::int32_t c, const Sheet_rect& cell) {
        // No format expression applies to the band's totals.
        std::string total = m_source.summary_text(c);
        if (total.empty())
            return;
        SIZE size{};
        draw_band_text(cell, total, size);
        log("summary value", cell, total, 0, c);
    });
}

// ---- group attributes -------------------------------------------------------------------------------------

const Group_attributes& Spreadsheet_painter::get_group_attributes(std::int32_t row,
                                                                  std::uint32_t fallback_key) {
    if (const Group_attributes* a = m_source.group_attributes(row))
        return *a;
    auto it = m_own_groups.find(fallback_key);
    if (it == m_own_groups.end()) {
        Group_attributes a;
        a.back_colour = key_colour(fallback_key);
        it = m_own_groups.emplace(fallback_key, std::move(a)).first;
    }
    return it->second;
}

COLORREF Spreadsheet_painter::group_colour(std::int32_t row) {
    const Tree_data_item* rec = m_source.row_record(row);
    return get_group_attributes(row, rec ? group_identity(*rec) : 0).back_colour;
}

void Spreadsheet_painter::select_group_font(const Group_attributes& a, std::int32_t extra_escapement) {
    Cell_font f = m_fonts.column_font(0);
    if (a.options & group_own_font) {
        if (!a.font_name.empty()) {
            const std::size_t n = std::min(a.font_name.size(), sizeof f.font.lfFaceName - 1);
            std::memcpy(f.font.lfFaceName, a.font_name.data(), n);
            f.font.lfFaceName[n] = '\0';
        }
        f.font.lfHeight =
            cell_font_height(a.font_size > 0 ? a.font_size : 8, logical_dpi(m_holder.dc, true), zoom);
        f.font.lfWeight = (a.options & group_bold) ? FW_BOLD : FW_NORMAL;
        f.font.lfItalic = (a.options & group_italic) ? 1 : 0;
        f.font.lfUnderline = (a.options & group_underline) ? 1 : 0;
        f.text_colour = a.font_colour;
    } else {
        f.font.lfWeight = FW_BOLD;
    }
    HGDIOBJ old =
        SelectObject(m_holder.dc, m_fonts.font_handle(f, normal_escapement(m_escapement + extra_escapement)));
    if (!m_old_font)
        m_old_font = old;
    SetTextColor(m_holder.dc, f.text_colour);
    SetBkMode(m_holder.dc, TRANSPARENT);
}

void Spreadsheet_painter::draw_turned_text(const std::string& text, const Sheet_rect& r, std::uint32_t align,
                                           std::int32_t escapement, const Sheet_rect& clip) {
    if (text.empty() || rect_empty(r))
        return;
    const std::int32_t e = normal_escapement(escapement);
    const bool upright = e == 900 || e == 2700;
    const std::int32_t along = upright ? r.bottom - r.top : r.right - r.left;
    const std::int32_t across = upright ? r.right - r.left : r.bottom - r.top;
    const auto extent = [this](const std::string& s) {
        SIZE size{};
        GetTextExtentPoint32(m_holder.dc, s.c_str(), static_cast<int>(s.size()), &size);
        return size;
    };
    // Words go on one line while they fit; a word longer than a line keeps a line of its own.
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t word_end = std::min(text.find(' ', from), text.size());
        const std::string word = text.substr(from, word_end - from);
        if (!lines.empty() && extent(lines.back() + ' ' + word).cx <= along)
            lines.back() += ' ' + word;
        else if (!word.empty() || lines.empty())
            lines.push_back(word);
        from = word_end + 1;
    }
    const std::int32_t line_height = extent(text).cy;
    const std::int32_t height = line_height * static_cast<std::int32_t>(lines.size());
    std::int32_t ob = (align & 4) ? (across - height) / 2 : (align & 8) ? across - height : 0;
    SetTextAlign(m_holder.dc, 0);
    const RECT c = to_win(clip);
    for (const std::string& line : lines) {
        const std::int32_t w = extent(line).cx;
        const std::int32_t oa = (align & 1) ? (along - w) / 2 : (align & 2) ? along - w : 0;
        // The line's start corner: where its first letter's top lies once the text is turned.
        Sheet_point at{r.left + oa, r.top + ob};
        if (e == 900)
            at = {r.left + ob, r.bottom - oa};
        else if (e == 1800)
            at = {r.right - oa, r.bottom - ob};
        else if (e == 2700)
            at = {r.right - ob, r.top + oa};
        ExtTextOut(m_holder.dc, at.x, at.y, ETO_CLIPPED, &c, line.c_str(), static_cast<UINT>(line.size()),
                   nullptr);
        log("text line", {at.x, at.y, at.x + 1, at.y + 1}, line, 0, m_cell_column, m_cell_row);
        ob += line_height;
    }
}

// ---- ribbon columns ---------------------------------------------------------------------------------------

bool Spreadsheet_painter::ribbon_label_orientation(std::uint32_t o, bool headlines_shown, bool transposed,
                                                   std::int32_t& angle, std::uint32_t& align) noexcept {
    angle = 0;
    align = 0;
    if (headlines_shown || !(o & group_label_shown))
        return false;
    const bool h = (o & group_horizontal_label) || transposed;
    angle = h ? 0 : -90;
    if (o & 0x1000)
        align = h ? 1 : 4;
    else if (o & 0x2000)
        align = h ? 2 : 8;
    if (o & 0x4000)
        align += h ? 4 : 1;
    else if (o & 0x8000)
        align += h ? 8 : 0;
    else if (!h)
        align += 2;
    return true;
}

void Spreadsheet_painter::paint_ribbons(std::uint32_t zone) {
    std::int32_t first = 0, last = -1;
    if (m_ribbons.empty() || !zone_columns(zone, first, last) || m_first_row < 0 || m_last_row < m_first_row)
        return;
    const Sheet_rect rows = zone_rows(*this, zone);
    Sheet_clip_guard guard(m_holder, view_rect_to_device(rows), 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    for (std::int32_t c = first; c <= last; ++c) {
        Column_definition* def = m_source.column(c);
        const auto filed = m_ribbons.find(c);
        if (!def || def->get_cell_type() != cell_ribbon || column_width(c) <= 0 || filed == m_ribbons.end())
            continue;
        // Each segment once, over all its rows in the data window, so that a group scrolled half out
        // of view keeps its band and label whole.
        for (const Ribbon_segment& filed_segment : filed->second.segments) {
            Ribbon_segment s;
            if (find_ribbon(c, filed_segment.level, filed_segment.first, s))
                draw_ribbon_segment(s, *def);
        }
    }
}

Spreadsheet_painter::Ribbon_segment* Spreadsheet_painter::Ribbon_segment_list::find(const Key_path& path,
                                                                                    std::int32_t length) {
    for (Ribbon_segment& s : segments)
        if (std::equal(path.begin(), path.begin() + length, s.path.begin()))
            return &s;
    return nullptr;
}

Spreadsheet_painter::Ribbon_segment& Spreadsheet_painter::Ribbon_segment_list::add(const Key_path& path,
                                                                                   std::int32_t length) {
    Ribbon_segment& s = segments.emplace_back();
    s.level = length;
    std::copy(path.begin(), path.begin() + length, s.path.begin());
    return s;
}

void Spreadsheet_painter::draw_ribbon_cell(const Column_definition& column, const Sheet_rect&,
                                           const Tree_data_item* record, Cell_address at, std::uint32_t) {
    if (!record || at.column < 0 || at.row < 0 || at.row >= row_count())
        return; // a row without its entry belongs to no group
    const std::int32_t level = column.get_expression_long(0, expression_ribbon_level);
    if (level <= 0 || level > key_path_length)
        return; // level 0 turns the column's ribbons off
    const std::int32_t row = at.row;
    const Key_path& path = key_path(row);
    if (path[static_cast<std::size_t>(level - 1)] == 0)
        return; // no criterion of the row reaches the column's level
    Ribbon_segment_list& list = m_ribbons[at.column];
    Ribbon_segment* s = list.find(path, level);
    if (!s) {
        s = &list.add(path, level);
        s->column = at.column;
        s->level_number = level;
        s->first = s->last = row;
        return;
    }
    s->first = std::min(s->first, row);
    s->last = std::max(s->last, row);
}

bool Spreadsheet_painter::find_ribbon(std::int32_t column, std::int32_t level, std::int32_t row,
                                      Ribbon_segment& s) {
    s = {};
    if (level <= 0 || level > key_path_length)
        return false; // a level beyond the keys a row can carry holds no row
    const Key_path& own = key_path(row);
    if (own[static_cast<std::size_t>(level - 1)] == 0)
        return false; // no criterion of the row reaches the level
    // The segment the cell pass filed for the row's group; a column whose cells were not painted
    // starts from the row alone.
    const auto filed = m_ribbons.find(column);
    if (const Ribbon_segment* known = filed == m_ribbons.end() ? nullptr : filed->second.find(own, level)) {
        s = *known;
    } else {
        s.column = column;
        s.level = s.level_number = level;
        s.first = s.last = row;
    }
    find_ribbon_rows(s);
    const Key_path& path = key_path(s.first);
    s.key = 0x9E3779B9u * static_cast<std::uint32_t>(level);
    for (std::int32_t i = 0; i < level; ++i)
        s.key = (s.key ^ path[static_cast<std::size_t>(i)]) * 16777619u;
    return true;
}

void Spreadsheet_painter::find_ribbon_rows(Ribbon_segment& s) {
    const std::int32_t count = row_count();
    const std::int32_t entry = s.first;
    s.start_in_view = s.end_in_view = false;
    if (s.last < 0 || s.last >= count)
        s.last = count - 1;
    for (std::int32_t r = s.last; r < count; ++r) {
        const std::int32_t n = r == entry ? 0 : group_level_number(r);
        if (n > 0 && n <= s.level_number) {
            s.last = r - 1;
            s.end_in_view = true;
            break;
        }
    }
    for (std::int32_t r = std::min(s.first, count - 1); r >= 0; --r)
        if (group_level_number(r) == s.level_number) {
            s.first = r;
            // A head at the top row is in view only when nothing of it is scrolled out above.
            std::int32_t top = 0, bottom = 0;
            get_band_span(top, bottom, band_rows);
            s.start_in_view = r > 0 || row_start(r) >= top;
            break;
        }
    s.first = std::max(s.first, 0);
}

const Group_attributes& Spreadsheet_painter::ribbon_attributes(const Ribbon_segment& s) {
    // The group row that heads the segment gives its attributes: the first row when it is one, else
    // the nearest group row above of a lower tree level.
    std::int32_t head = s.first;
    const Tree_data_item* first_rec = m_source.row_record(s.first);
    if (s.first == 0 && s.level > 0 && s.level <= key_path_length) {
        // A group whose group row is scrolled out above the rows held keeps that row's attributes.
        const std::uint32_t key = key_path(0)[static_cast<std::size_t>(s.level - 1)];
        const bool head_held = first_rec && is_group_row(*first_rec) && first_rec->group_keys[0] == key;
        if (key != 0 && !head_held)
            if (const Group_attributes* above = m_source.group_attributes_above(key))
                return *above;
    }
    if (first_rec && !is_group_row(*first_rec)) {
        for (std::int32_t r = s.first - 1; r >= 0; --r) {
            const Tree_data_item* rec = m_source.row_record(r);
            if (rec && is_group_row(*rec) && rec->level < first_rec->level) {
                head = r;
                break;
            }
        }
    }
    return get_group_attributes(head, s.key);
}

const std::vector<Tree_data_item>& Spreadsheet_painter::rows_before() {
    if (!m_rows_before_taken) {
        m_rows_before_taken = true;
        const Tree_data_item* first = row_count() > 0 ? m_source.row_record(0) : nullptr;
        const Active_set_hold hold(m_contract);
        if (first && first->level > 1)
            m_rows_before = m_source.rows_outside(
                -1, [](const Tree_data_item& e) { return is_group_row(e) && e.level <= 1; });
    }
    return m_rows_before;
}

std::int32_t Spreadsheet_painter::outside_row_extent(const Tree_data_item& rec) {
    if (rec.is_hidden() || (rec.flags2 & Tree_data_item::flag2_zero_height))
        return 0;
    if (const std::int32_t own = rec.get_row_height(); own > 0)
        return own;
    // The rows in view tell the sheet's row height; 450 without rows.
    std::int64_t total = 0;
    for (std::int32_t r = 0; r < row_count(); ++r)
        total += row_height(r);
    return row_count() > 0 ? static_cast<std::int32_t>(total / row_count()) : 450;
}

void Spreadsheet_painter::ribbon_outside_extent(const Ribbon_segment& s, std::int32_t& before,
                                                std::int32_t& after) {
    before = after = 0;
    if (s.level <= 0 || s.level > key_path_length)
        return;
    const std::uint32_t key = key_path(s.first)[static_cast<std::size_t>(s.level - 1)];
    if (key == 0)
        return;
    const auto is_head = [key](const Tree_data_item& e) { return is_group_row(e) && e.group_keys[0] == key; };
    // The group row of the segment, in the rows held or scrolled out above them.
    std::uint16_t head_level = 0;
    for (std::int32_t r = s.first; r <= s.last && head_level == 0; ++r)
        if (const Tree_data_item* rec = m_source.row_record(r); rec && is_head(*rec))
            head_level = rec->level;
    if (head_level == 0 && s.first == 0) {
        for (const Tree_data_item& e : rows_before()) {
            before += outside_row_extent(e);
            if (is_head(e)) {
                head_level = e.level;
                break;
            }
        }
        if (head_level == 0)
            before = 0; // no group row of its own above: nothing to reach back to
    }
    if (head_level == 0 || s.last != row_count() - 1)
        return;
    // The rows after, to the next group row of the segment's level or an outer one.
    const auto ends = [head_level](const Tree_data_item& e) {
        return is_group_row(e) && e.level <= head_level;
    };
    const Active_set_hold hold(m_contract);
    for (const Tree_data_item& e : m_source.rows_outside(1, ends)) {
        if (ends(e))
            break;
        after += outside_row_extent(e);
    }
}

namespace {

// How many ribbon columns out the neighbour lies: the run of group rows from `from` on (by `step`),
// each of a lower level than the one before, starting below `level`.
template <class Level_of>
std::int32_t outer_steps(std::int32_t from, int step, std::int32_t rows, std::int32_t level,
                         Level_of level_of) {
    std::int32_t count = 0;
    for (std::int32_t r = from; r >= 0 && r < rows; r += step) {
        const std::int32_t l = level_of(r);
        if (l <= 0 || l >= level)
            break;
        level = l;
        ++count;
    }
    return count;
}

} // namespace

bool Spreadsheet_painter::find_previous_ribbon(const Ribbon_segment& s, Ribbon_segment& out) {
    return find_outer_ribbon(s, -1, out);
}

bool Spreadsheet_painter::find_next_ribbon(const Ribbon_segment& s, Ribbon_segment& out) {
    return find_outer_ribbon(s, 1, out);
}

bool Spreadsheet_painter::find_outer_ribbon(const Ribbon_segment& s, int step, Ribbon_segment& out) {
    if (s.level < 2)
        return false;
    const auto group_level = [this](std::int32_t r) -> std::int32_t {
        const Tree_data_item* rec = m_source.row_record(r);
        return rec && is_group_row(*rec) ? headline_level(r) : 0;
    };
    const std::int32_t from = step < 0 ? s.first - 1 : s.last + 1;
    const std::int32_t count = outer_steps(from, step, row_count(), s.level, group_level);
    const std::int32_t column = s.column - count;
    if (count == 0 || column < 0)
        return false;
    Column_definition* def = m_source.column(column);
    if (!def || def->get_cell_type() != cell_ribbon || column_width(column) <= 0)
        return false;
    // The outer group that starts with the segment, or the one that starts right after it.
    return find_ribbon(column, def->get_expression_long(0, expression_ribbon_level),
                       step < 0 ? s.first : from, out);
}

void Spreadsheet_painter::draw_ribbon_segment(Ribbon_segment& s, Column_definition& def) {
    const std::int32_t c = s.column;
    std::int32_t top = 0, bottom = 0;
    get_band_span(top, bottom, band_rows);
    const std::int32_t start = row_start(s.first), end = row_start(s.last) + row_height(s.last);
    const std::int32_t c0 = column_start(c), c1 = c0 + column_width(c);
    // The whole group, with its rows scrolled out beyond the rows held, so that its label keeps to it.
    std::int32_t before = 0, after = 0;
    ribbon_outside_extent(s, before, after);
    s.start_in_view = s.start_in_view && before == 0 && start >= top;
    s.end_in_view = s.end_in_view && after == 0 && end <= bottom;
    s.full = view_rect_to_device({c0, start - before, c1, end + after});
    if (std::max(start, top) >= std::min(end, bottom))
        return; // the rows after the last one in view
    s.clipped = view_rect_to_device({c0, std::max(start, top), c1, std::min(end, bottom)});

    const Group_attributes& a = ribbon_attributes(s);
    const COLORREF back = is_transparent(a.back_colour) ? 0xFFFFFF : a.back_colour;
    fill(s.clipped, back);
    log("ribbon", s.clipped, a.label, back, c, s.first);

    std::int32_t angle = 0;
    std::uint32_t align = 0;
    bool has_label = false;
    s.side = screen_side(a.options, is_transposed());
    if (ribbon_label_orientation(a.options, m_settings.show_headlines, is_transposed(), angle, align)) {
        place_ribbon_label(s, a, def.get_expression_long(0, expression_ribbon_label_space));
        has_label = !rect_empty(s.label);
        if (has_label && !a.label.empty()) {
            select_group_font(a, angle == -90 ? 900 : 0);
            Sheet_clip_guard label_clip(m_holder, s.clipped, 1);
            if (label_clip.enabled() && !rect_empty(m_holder.clip)) {
                m_cell_column = c;
                m_cell_row = s.first;
                draw_turned_text(a.label, s.label, align, m_escapement + (angle == -90 ? 900 : 0), s.clipped);
                log("ribbon label", s.label, a.label, align, c, s.first);
            }
        }
    }
    if (a.options & group_picture_shown) {
        place_ribbon_picture(s, a, has_label);
        Sheet_clip_guard picture_clip(m_holder, s.picture_area, 1);
        if (picture_clip.enabled() && !rect_empty(m_holder.clip)) {
            if (a.options & group_picture_on_white)
                fill(s.picture_area, 0xFFFFFF);
            HBITMAP bm =
                a.picture_id != 0 && !rect_empty(s.picture) ? m_source.bitmap(a.picture_id) : nullptr;
            BITMAP info{};
            if (bm && GetObject(bm, sizeof info, &info) && info.bmWidth > 0 && info.bmHeight > 0) {
                const win32::Memory_dc src(m_holder.dc);
                const win32::Selection selected(src.get(), bm);
                StretchBlt(m_holder.dc, s.picture.left, s.picture.top, s.picture.right - s.picture.left,
                           s.picture.bottom - s.picture.top, src.get(), 0, 0, info.bmWidth, info.bmHeight,
                           SRCCOPY);
                log("ribbon picture", s.picture, {}, static_cast<std::uint32_t>(a.picture_id), c, s.first);
            }
        }
        picture_clip.restore(); // the separator lies on the picture area's edge, on either side
        if (has_label && !is_transparent(a.back_colour) && (a.options & group_picture_on_white) &&
            !is_transparent(a.separator_colour)) {
            // The separator between the label band and the picture.
            const Sheet_rect& l = s.label;
            Sheet_point p{}, q{};
            switch (s.side) {
            case side_left:
                p = {l.right, l.top}, q = {l.right, l.bottom};
                break;
            case side_right:
                p = {l.left, l.top}, q = {l.left, l.bottom};
                break;
            case side_top:
                p = {l.left, l.bottom}, q = {l.right, l.bottom};
                break;
            default:
                p = {l.left, l.top}, q = {l.right, l.top};
                break;
            }
            line(p, q, a.separator_colour, std::max<int>(a.separator_width, 1), a.separator_style);
            log("ribbon separator",
                {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + 1, std::max(p.y, q.y) + 1}, {},
                a.separator_colour, c, s.first);
        }
    }
    if (!m_settings.grid_lines)
        return;
    // The lines where the group starts and ends, where they are in view. Without headlines, an outer
    // group that starts (or ends) at the same row lends its line, so the lines of nested groups meet.
    Ribbon_segment previous, next;
    const bool has_previous =
        !m_settings.show_headlines && s.start_in_view && find_previous_ribbon(s, previous);
    const bool has_next = !m_settings.show_headlines && s.end_in_view && find_next_ribbon(s, next);
    Sheet_pen own = grid_pen(), start_pen, end_pen;
    if (!a.has_border_line() && !has_previous && !has_next) {
        row_attribute_pen(s.first, own);
        start_pen = end_pen = own;
    } else {
        if (a.has_border_line())
            own = border_pen(a);
        const auto pen_of = [this](const Ribbon_segment& n) {
            const Group_attributes& g = ribbon_attributes(n);
            return g.has_border_line() ? border_pen(g) : grid_pen();
        };
        start_pen = has_previous ? pen_of(previous) : own;
        const bool same_neighbour =
            has_previous && previous.column == next.column && previous.first == next.first;
        end_pen = has_next && !same_neighbour ? pen_of(next) : own;
    }
    if (s.start_in_view) {
        line(to_device(c0, start), to_device(c1, start), start_pen);
        log("ribbon start", view_rect_to_device({c0, start, c1, start + 1}), {}, start_pen.colour, c,
            s.first);
    }
    if (s.end_in_view) {
        line(to_device(c0, end), to_device(c1, end), end_pen);
        log("ribbon end", view_rect_to_device({c0, end, c1, end + 1}), {}, end_pen.colour, c, s.last);
    }
}

void Spreadsheet_painter::place_ribbon_label(Ribbon_segment& s, const Group_attributes& a,
                                             std::int32_t label_space) {
    const Sheet_rect base = (a.options & group_label_on_clipped) ? s.clipped : s.full;
    // The label measured in its font, unturned, broken between words over the base's width.
    select_group_font(a, -m_escapement);
    RECT measured = to_win(base);
    DrawText(m_holder.dc, a.label.c_str(), static_cast<int>(a.label.size()), &measured,
             DT_CALCRECT | DT_WORDBREAK);
    s.label_width = measured.right - measured.left;
    s.label_height = measured.bottom - measured.top;
    const bool at_side = s.side == side_left || s.side == side_right;
    // With a picture the band is as deep as the column's label space; else it fills the rectangle.
    std::int32_t depth = at_side ? s.full.right - s.full.left : s.full.bottom - s.full.top;
    if (a.options & group_picture_shown)
        depth = at_side ? dev_x(label_space) : dev_y(label_space);
    Sheet_rect band;
    switch (s.side) {
    case side_left:
        band = {s.full.left, base.top, s.full.left + depth, base.bottom};
        break;
    case side_right:
        band = {s.full.right - depth, base.top, s.full.right, base.bottom};
        break;
    case side_top:
        band = {base.left, s.full.top, base.right, s.full.top + depth};
        break;
    default:
        band = {base.left, s.full.bottom - depth, base.right, s.full.bottom};
        break;
    }
    s.label = intersect(band, s.full);
    if (rect_empty(s.label) || !at_side || (a.options & group_horizontal_label))
        return;
    // A band along the rows is as long as the whole group, so that its alignment keeps to the group.
    const std::int32_t missing = (s.full.bottom - s.full.top) - (s.label.bottom - s.label.top);
    if (a.options & 0x4000) {
        s.label.top -= missing / 2;
        s.label.bottom += missing - missing / 2;
    } else if (a.options & 0x8000) {
        s.label.top -= missing;
    } else {
        s.label.bottom += missing;
    }
}

void Spreadsheet_painter::place_ribbon_picture(Ribbon_segment& s, const Group_attributes& a, bool has_label) {
    Sheet_rect r = (a.options & group_picture_on_clipped) ? s.clipped : s.full;
    if (has_label) {
        switch (s.side) {
        case side_left:
            r.left = s.label.right;
            break;
        case side_right:
            r.right = s.label.left;
            break;
        case side_top:
            r.top = s.label.bottom;
            break;
        default:
            r.bottom = s.label.top;
            break;
        }
    }
    s.picture_area = intersect(r, s.full);
    if (a.picture_fixed_height != 0) {
        // The picture keeps its proportions at the fixed height.
        HBITMAP bm = a.picture_id != 0 ? m_source.bitmap(a.picture_id) : nullptr;
        BITMAP info{};
        if (!bm || !GetObject(bm, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
            s.picture = {};
            return;
        }
        const std::int32_t h = a.picture_fixed_height;
        r = {r.left, r.top, r.left + MulDiv(h, info.bmWidth, info.bmHeight), r.top + h};
    }
    r = inset(r, dev_x(a.picture_margins[0]), dev_y(a.picture_margins[1]), dev_x(a.picture_margins[2]),
              dev_y(a.picture_margins[3]));
    s.picture = intersect(r, s.full);
}

// ---- group headlines --------------------------------------------------------------------------------------

void Spreadsheet_painter::paint_headlines(std::uint32_t zone) {
    std::int32_t first = 0, last = -1;
    if (m_headlines.empty() || !zone_columns(zone, first, last))
        return;
    const Sheet_rect rows = zone_rows(*this, zone);
    Sheet_clip_guard guard(m_holder, view_rect_to_device(rows), 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    for (const Headline& h : m_headlines)
        if (const Tree_data_item* rec = m_source.row_record(h.row))
            draw_headline(h.row, *rec, zone);
}

void Spreadsheet_painter::draw_headline(std::int32_t row, const Tree_data_item& rec, std::uint32_t zone) {
    // The whole zone, not only the area's columns: a label reaches over the columns after its own.
    std::int32_t zone_first = 0, zone_last = -1;
    zone_columns(zone, zone_first, zone_last);
    if (zone == zone_scrolled) {
        zone_first = first_scrolling_column();
        zone_last = m_first_trailing >= 0 ? m_first_trailing - 1 : column_count() - 1;
    }
    const Group_attributes& a = get_group_attributes(row, group_identity(rec));
    const std::int32_t level = headline_level(row);

    // Leading numbering, graphics and ribbon columns keep the band behind them; the first column that
    // shows group names carries the label.
    std::int32_t start = 0, label = -1, first_other = -1;
    bool overlap = false;
    for (std::int32_t c = 0; c < column_count() && label < 0; ++c) {
        const Column_definition* d = m_source.column(c);
        if (!d || column_width(c) <= 0)
            continue;
        const std::uint8_t type = d->get_cell_type();
        if ((type == cell_graphics || type == cell_numbering) && first_other < 0) {
            start = c + 1;
            overlap = false;
            continue;
        }
        if (type == cell_ribbon) {
            const std::int32_t ribbon_level = d->get_expression_long(0, expression_ribbon_level);
            if (ribbon_level <= level) {
                start = c + 1;
                overlap = ribbon_level == level;
                continue;
            }
        }
        if (first_other < 0)
            first_other = c;
        if (d->is_group_name_displayed())
            label = c;
    }
    const bool shows_label = label >= 0;
    if (!shows_label)
        label = first_other;
    const std::int32_t band_first = std::max(start, zone_first);
    if (band_first > zone_last)
        return;

    std::int32_t s0 = 0, e0 = 0, c0 = 0, c1 = 0;
    get_row_span(row, row, s0, e0);
    const std::uint32_t band_zone = get_column_span(band_first, zone_last, c0, c1);
    Sheet_rect band{c0, s0, c1, e0};
    zone_rect_to_device(band, band_zone);
    if (overlap && band_first == start) {
        // The band reaches 5 pixels into the ribbon of its own level.
        const Sheet_point step = column_step();
        if (step.x > 0)
            band.left -= 5;
        else if (step.x < 0)
            band.right += 5;
        else if (step.y > 0)
            band.top -= 5;
        else
            band.bottom += 5;
    }
    const COLORREF back = is_transparent(a.back_colour) ? 0xFFFFFF : a.back_colour;
    fill(band, back);
    log("headline", band, a.label, back, -1, row);

    if (label >= 0) {
        // The cells after the label column (all of the zone's when the label lies in a zone before
        // it); the first one that shows something ends the label.
        std::int32_t label_end = c1;
        for (std::int32_t c = label < band_first ? band_first : label + 1; c <= zone_last; ++c) {
            Column_definition* d = m_source.column(c);
            if (!d || column_width(c) <= 0)
                continue;
            // The cells show in the column's font of ordinary rows of the row's own set.
            Cell_font f = m_fonts.column_font(column_font_index(c, &rec, false));
            select_font(f);
            SetBkMode(m_holder.dc, TRANSPARENT);
            const Sheet_rect cell = cell_device_rect(c, row);
            const bool content = draw_cell_content(c, row, cell, (f.align & cell_align_mask) | cell_headline);
            if (content && label_end == c1)
                label_end = column_start(c);
            if (label_end != c1 && m_settings.grid_lines) {
                const std::int32_t at = column_start(c) + column_width(c);
                line(to_device(at, s0), to_device(at, e0), grid_colour());
            }
        }
        if (shows_label && label >= band_first && label <= zone_last) {
            select_group_font(a, 0);
            m_cell_column = label;
            m_cell_row = row;
            m_cell_level = -1;
            // The handler's label, else the group's own name, else what the cell holds.
            std::string text = a.label;
            if (text.empty())
                text = m_source.group_text(row);
            if (text.empty())
                text = text_of(m_source.cell_value(label, row));
            const std::int32_t label_start = column_start(label);
            // The label's room: inset on every side, its start moved on past the mark's place.
            const Sheet_rect text_rect =
                view_rect_to_device({label_start + 53 + 500, s0 + 53, label_end - 53, e0 - 53});
            if (m_settings.tree_on_headlines) {
                draw_tree_cell(label, row, rec, text_rect, cell_headline | cell_screen_icons, &text);
                log("headline label", text_rect, text, 0, label, row);
            } else {
                const Sheet_rect room =
                    view_rect_to_device({label_start + 53, s0 + 53, label_end - 53, e0 - 53});
                if (m_settings.screen && (rec.flags & Tree_data_item::flag_has_children) &&
                    !rect_empty(room)) {
                    // The expand mark sits centred in a box of 530 by 425 units placed 0.2 tree steps
                    // into the room before the text, across the row on its first tree step.
                    const std::int32_t w = to_device_length(530);
                    const std::int32_t half = std::max(m_step / 3, 3);
                    const Sheet_point corner =
                        get_inner_origin_corner(view_rect_to_device({label_start, s0, label_end, e0}));
                    const Sheet_point c =
                        along(corner, to_device_length(53) + m_step / 5 + w / 2, m_step / 2);
                    draw_node_mark({c.x - half, c.y - half, c.x + half + 1, c.y + half + 1},
                                   !(rec.flags & Tree_data_item::flag_collapsed));
                }
                const Sheet_point at = fit_text(text, text_rect, 0, false);
                ext_text_out(at, text, ETO_CLIPPED, text_rect);
                log("headline label", text_rect, text, 0, label, row);
            }
        }
    }
    if (m_settings.grid_lines) {
        // The group's border line, else the row attribute's own line, else the grid's.
        Sheet_pen pen = grid_pen();
        if (a.has_border_line())
            pen = border_pen(a);
        else
            row_attribute_pen(row, pen);
        line(to_device(c0, s0), to_device(c1, s0), pen);
        log("headline line", view_rect_to_device({c0, s0, c1, s0 + 1}), {}, pen.colour, -1, row);
    }
}

// ---- column fitting ---------------------------------------------------------------------------------------

void Spreadsheet_painter::measure_for_fit(const std::string& text) {
    if (!m_fit || m_cell_column != m_fit->column || m_cell_row < 0 || m_cell_row >= row_count())
        return;
    std::vector<bool>& measured = m_fit->measured;
    if (measured.size() < static_cast<std::size_t>(row_count()))
        measured.resize(static_cast<std::size_t>(row_count()), false);
    if (measured[static_cast<std::size_t>(m_cell_row)])
        return;
    SIZE size{};
    GetTextExtentPoint32(m_holder.dc, text.c_str(), static_cast<int>(text.size()), &size);
    // A tree cell's text starts past its levels' slots (and its icon); the fit keeps that room.
    const std::int32_t width =
        size.cx + (m_tree_text_lead >= 0 ? m_tree_text_lead : m_step * std::max(m_cell_level - 1, 0));
    if (width > m_fit->width) {
        m_fit->width = width;
        measured[static_cast<std::size_t>(m_cell_row)] = true;
    }
}

std::int32_t measure_column_fit(Sheet_paint_source& source, Cell_font_cache& fonts,
                                const Sheet_paint_settings& settings, const Spreadsheet_layout& layout,
                                const Sheet_rect& client, std::int32_t column, std::int32_t ratio_x,
                                std::int32_t ratio_y) {
    if (rect_empty(client) || column < 0 || column >= source.column_count())
        return 0;
    const win32::Memory_dc memory(nullptr);
    const win32::Bitmap bitmap{CreateCompatibleBitmap(memory.get(), client.right, client.bottom)};
    const win32::Selection selected(memory.get(), bitmap.get());
    HDC dc = memory.get();
    Sheet_column_fit fit;
    fit.column = column;
    std::int32_t result = 0;
    {
        Sheet_paint_settings quiet = settings;
        quiet.screen = false; // no selection, no marks: only what every row shows
        Spreadsheet_painter painter(dc, source, fonts, quiet, layout, client, client, 0, ratio_x, ratio_y);
        painter.set_column_fit(&fit);
        // The cells of every zone: the scrolled ones and the fixed zones' (without their bands' texts,
        // which belong to no row).
        painter.paint(nullptr, Spreadsheet_painter::pass_cells | Spreadsheet_painter::pass_fixed);
        if (fit.width > 0) {
            // Back to sheet units along the column axis, with the cell's margins on both sides.
            const std::int32_t ratio = painter.is_transposed() ? painter.ratio_y : painter.ratio_x;
            const std::int64_t px = fit.width + 2 * std::max(painter.dev_x(53), 1) + 1;
            result = static_cast<std::int32_t>(px * ratio / painter.zoom);
        }
    }
    return result;
}
