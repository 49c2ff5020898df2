#include "sheet_view/Spreadsheet_painter.h"

#include "sheet_view/Sheet_paint_helpers.h"
#include "sheet_view/Sheet_refresh_planner.h"
#include "sheet_view/Spreadsheet_table.h"

#include "figura/gdi_objects.h"
#include "mfc/afx_resource.h"
#include "presentation/Gantt_grouping_criterions.h"
#include "presentation/Presentation_resolver.h"

#include "vqcore/variant_whole_number.h"
#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"

#include "figura/CSuperLineInfo.h"
#include "figura/CZadIvoruDoc.h"
#include "figura/Super_line_toolkit.h"
#include "figura/blend.h"
#include "figura/gdi_objects.h"
#include "figura/packed_picture.h"
#include "mfc/afx_gdi.h"
#include "vqcore/string_collate.h"
#include "vqcore/update_request.h"
#include "win32/gdi_scoped.h"
#include "win32/text_measure.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

using namespace sheet_paint;

namespace {

bool is_numeric(const variant& v) noexcept {
    const std::uint32_t t = v.GetType();
    return t == variant::vt_long || t == variant::vt_number || t == variant::vt_currency;
}

// While it lives, an armed guard draws texts in the system's highlight text colour; the colour before
// it comes back when it goes.
class Highlight_text_color_guard {
public:
    Highlight_text_color_guard(HDC dc, bool armed) : m_dc(armed ? dc : nullptr) {
        if (m_dc) {
            m_saved = GetTextColor(m_dc);
            SetTextColor(m_dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
    }
    ~Highlight_text_color_guard() {
        if (m_dc)
            SetTextColor(m_dc, m_saved);
    }
    Highlight_text_color_guard(const Highlight_text_color_guard&) = delete;
    Highlight_text_color_guard& operator=(const Highlight_text_color_guard&) = delete;

private:
    HDC m_dc;
    COLORREF m_saved = 0;
};

// The value as a whole number: a null value or one of no type is 0; whole numbers, booleans and 32-bit
// values give their word, a text its leading number, decimal numbers and time spans their whole part, a
// reference to a whole number the number it refers to. Anything else (a date, an item reference) is 0.
long whole_number(const variant& v) {
    return v.GetType() == variant::vt_long_ref ? v.ToLong() : variant_whole_number(v);
}

constexpr std::uint8_t max_cell_type = 21;
const char* const cell_type_names[] = {
    "",      "TEXT",     "COMBOBOX",         "CHECKBOX",          "TREE",           "ICON",
    "LTREE", "GRAPHICS", "SAMPLE",           "NUMBERING",         "DATE",           "COLOR",
    "SLINE", "BITMAP",   "WINDOWS LINE",     "PATTERN",           "DICTIONARY BOX", "CIRCLE",
    "FONT",  "RIBBON",   "CONDITIONAL TEXT", "CONDITIONAL CIRCLE"};

} // namespace

// ---- source defaults --------------------------------------------------------------------------------------

Sheet_paint_source::~Sheet_paint_source() = default;
bool Sheet_paint_source::evaluate_ui(const std::string&, std::int32_t, variant&, const variant*) {
    return false;
}
bool Sheet_paint_source::is_fixed_kind() const {
    return false;
}

std::uint8_t Sheet_paint_source::cell_type_of_row_kind(const Column_definition&,
                                                       const Tree_data_item*) const {
    return 0;
}

HICON Sheet_paint_source::cell_icon(std::int32_t, std::int32_t) {
    return nullptr;
}
std::int32_t Sheet_paint_source::row_icon(std::int32_t) {
    return 0;
}
std::string Sheet_paint_source::cell_expression_text(std::int32_t column, std::int32_t row, int id) {
    const Column_definition* def = this->column(column);
    const Tree_data_item* rec = row_record(row);
    return def ? def->get_row_expression_def(rec ? rec->row_kind : 0, id).str() : std::string();
}
HBITMAP Sheet_paint_source::bitmap(std::int32_t) {
    return nullptr;
}
std::vector<kernel::handle_t> Sheet_paint_source::sub_entry_items(std::int32_t) {
    return {};
}
bool Sheet_paint_source::evaluate_ui_for(const std::string&, kernel::handle_t, variant&) {
    return false;
}
std::string Sheet_paint_source::caption_text(std::int32_t column) {
    const Column_definition* d = this->column(column);
    return d ? d->get_caption().str() : std::string();
}
bool Sheet_paint_source::has_following_sibling(std::int32_t) {
    return false;
}
const Gantt_grouping_criterions* Sheet_paint_source::grouping_criterions() {
    return nullptr;
}
std::int32_t Sheet_paint_source::search_row() {
    return m_search_row;
}
std::string Sheet_paint_source::search_text() {
    return m_search_text;
}
const Group_attributes* Sheet_paint_source::group_attributes(std::int32_t) {
    return nullptr;
}
bool Sheet_paint_source::has_groups_attributes_handler() {
    return false;
}
const Group_attributes* Sheet_paint_source::group_attributes_above(std::uint32_t) {
    return nullptr;
}
std::vector<Tree_data_item> Sheet_paint_source::rows_outside(int, const Row_test&) {
    return {};
}
std::string Sheet_paint_source::group_text(std::int32_t) {
    return {};
}
bool Sheet_paint_source::group_back_colour(std::int32_t row, COLORREF& colour) {
    const Group_attributes* a = group_attributes(row);
    if (!a)
        return false;
    colour = a->back_colour;
    return true;
}

std::string Sheet_paint_source::summary_text(std::int32_t) {
    return {};
}

// ---- helpers ----------------------------------------------------------------------------------------------

void find_search_match(const std::string& search, const std::string& text, std::int32_t& start,
                       std::int32_t& end) {
    start = end = 0;
    if (search.empty() || text.empty())
        return;
    // Both lowered by the program's one case folding; the search text loses whole characters from
    // its end until what is left is found.
    std::string s = vq_string_to_lower(vq_string(search)).str();
    const std::string t = vq_string_to_lower(vq_string(text)).str();
    while (!s.empty()) {
        const std::size_t at = t.find(s);
        if (at != std::string::npos) {
            start = static_cast<std::int32_t>(at);
            end = start + static_cast<std::int32_t>(s.size());
            return;
        }
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
            s.pop_back(); // the last character's continuation bytes
        if (!s.empty())
            s.pop_back();
    }
}

std::int32_t logical_dpi(HDC dc, bool vertical) {
    // A context whose mapping scales its logical unit counts in pixels of the screen: a printer's page
    // drawn as the screen draws, or a page previewed at a zoom.
    const int mode = GetMapMode(dc);
    if (mode == MM_ANISOTROPIC || mode == MM_ISOTROPIC)
        return 96;
    const int dpi = GetDeviceCaps(dc, vertical ? LOGPIXELSY : LOGPIXELSX);
    return dpi > 0 ? dpi : 96; // a device that names no resolution
}

std::int32_t device_himetric_ratio(HDC dc, bool vertical) {
    // 10000 logical units are 10000 / dpi inches of 2540 HIMETRIC units.
    return MulDiv(10000, 2540, logical_dpi(dc, vertical));
}

bool is_metafile_device(HDC dc) {
    return GetDeviceCaps(dc, TECHNOLOGY) == DT_METAFILE;
}

bool is_non_screen_device(HDC dc) {
    const int kind = GetDeviceCaps(dc, TECHNOLOGY);
    return kind == DT_RASPRINTER || kind == DT_METAFILE;
}

COLORREF random_group_colour(unsigned (*next)()) {
    // Drawn blue first, then green, then red. The draws are taken as signed, so that the byte wrap
    // gives the light greens and blues.
    const int blue = (static_cast<int>(next() % 55u) - 56) & 0xFF;
    const int green = (static_cast<int>(next() % 100u) - 106) & 0xFF;
    const int red = 100 + static_cast<int>(next() % 150u);
    return RGB(red, green, blue);
}

COLORREF selection_colour(COLORREF background) {
    Hsl x = to_hsl(background);
    x.s = x.s * 50 / 100;
    x.l = x.l * 94 / 100;
    return from_hsl(x);
}

void Sheet_paint_settings::take_line_styles(const Presentation_default_font& styles) {
    // A style group is a pen: its colour, its width and its style, and whether its lines are shown. A
    // style the pens do not know draws solid.
    const auto pen = [](const Presentation_default_font::Style_group& g, bool& shown, COLORREF& colour,
                        int& width, int& style) {
        shown = g.on != 0;
        colour = static_cast<COLORREF>(g.value) & 0xFFFFFF;
        width = std::max(g.first_short, 1);
        style = g.second_short >= PS_SOLID && g.second_short <= PS_INSIDEFRAME ? g.second_short : PS_SOLID;
    };
    const Sheet_paint_settings plain;
    row_lines = plain.row_lines;
    row_line_colour = plain.row_line_colour;
    row_line_width = plain.row_line_width;
    row_line_style = plain.row_line_style;
    if (styles.mask & Presentation_default_font::has_style_a)
        pen(styles.style_a, row_lines, row_line_colour, row_line_width, row_line_style);
    grid_lines = plain.grid_lines;
    grid_colour = plain.grid_colour;
    grid_width = plain.grid_width;
    grid_style = plain.grid_style;
    if (styles.mask & Presentation_default_font::has_style_b)
        pen(styles.style_b, grid_lines, grid_colour, grid_width, grid_style);
    header_colour = styles.mask & Presentation_default_font::has_value_c
                        ? static_cast<COLORREF>(styles.value_c) & 0xFFFFFF
                        : plain.header_colour;
}

// ---- painter --------------------------------------------------------------------------------------------

std::vector<Sheet_view_column> sheet_view_columns(Sheet_paint_source& s) {
    std::vector<Sheet_view_column> out;
    for (std::int32_t c = 0; c < s.column_count(); ++c) {
        const Column_definition* d = s.column(c);
        Sheet_view_column v;
        if (d) {
            v.width = d->get_width();
            v.visible = d->is_visible();
            v.cell_type = d->get_cell_type();
            v.flags = d->get_flags();
            v.definition = d;
        } else {
            v.visible = false;
        }
        out.push_back(v);
    }
    return out;
}

std::vector<Sheet_view_row> sheet_view_rows(Sheet_paint_source& s) {
    std::vector<Sheet_view_row> out;
    out.reserve(static_cast<std::size_t>(std::max(s.row_count(), 0)));
    for (std::int32_t r = 0; r < s.row_count(); ++r) {
        Sheet_view_row v{s.row_height(r)};
        if (const Tree_data_item* rec = s.row_record(r)) {
            v.item_flags = rec->flags;
            v.level = rec->level;
        }
        out.push_back(v);
    }
    return out;
}

Spreadsheet_painter::Spreadsheet_painter(HDC dc, Sheet_paint_source& source, Cell_font_cache& fonts,
                                         const Sheet_paint_settings& settings,
                                         const Spreadsheet_layout& layout, const Sheet_rect& client,
                                         const Sheet_rect& update, std::uint32_t flags, std::int32_t ratio_x,
                                         std::int32_t ratio_y)
    : Spreadsheet_painter(dc, source, fonts, settings, layout, client, update, flags, ratio_x, ratio_y,
                          nullptr, nullptr) {}

Spreadsheet_painter::Spreadsheet_painter(HDC dc, Spreadsheet_table& table, const Sheet_rect& client,
                                         const Sheet_rect& update, HRGN region, std::uint32_t flags)
    : Spreadsheet_painter(dc, *table.source(), table.fonts(), table.settings(), table.layout(), client,
                          update, flags, Spreadsheet_table::himetric_ratio(),
                          Spreadsheet_table::himetric_ratio(), &table, region) {
    set_contract(table.contract());
}

Spreadsheet_painter::Spreadsheet_painter(HDC dc, Sheet_paint_source& source, Cell_font_cache& fonts,
                                         const Sheet_paint_settings& settings,
                                         const Spreadsheet_layout& layout, const Sheet_rect& client,
                                         const Sheet_rect& update, std::uint32_t flags, std::int32_t ratio_x,
                                         std::int32_t ratio_y, Spreadsheet_table* table, HRGN region)
    : Sheet_geometry(layout, sheet_view_columns(source), sheet_view_rows(source),
                     ratio_x > 0 ? ratio_x : device_himetric_ratio(dc, false),
                     ratio_y > 0 ? ratio_y : device_himetric_ratio(dc, true)),
      m_source(source), m_fonts(fonts), m_settings(settings), m_flags(flags & ~flag_whole_area),
      m_client(client), m_update(update), m_table(table), m_region(region) {
    m_holder.dc = dc;
    m_holder.metafile = is_metafile_device(dc);
    if (is_non_screen_device(dc))
        m_settings.screen = false;
    // The presentation's drawing switches, as the sheet's layout keeps them: navigation (tree) lines,
    // not-editable marks and tree icons. A layout that keeps none leaves the settings as they are.
    if (const auto switches = static_cast<std::uint32_t>(layout[Spreadsheet_layout::drawing_mask])) {
        m_settings.tree_lines = m_settings.tree_lines && (switches & switch_tree_lines);
        m_settings.tree_icons = m_settings.tree_icons && (switches & switch_tree_icons);
        m_settings.mark_not_editable = (switches & switch_not_editable_marks) != 0;
    }
    m_area_mask = column_count() > 0 ? all_passes : pass_background;
    m_first_origin = row_origin();
    m_last_column = column_count() - 1;
    m_last_row = row_count() - 1;
    m_step = to_device_length(tree_step);
    m_escapement = is_transposed() ? (is_reversed() ? 900 : -900) : (is_reversed() ? 1800 : 0);
    m_fonts.change_device(logical_dpi(dc, true), zoom);
    m_fonts.take_model_state();
    m_resolved_types.assign(static_cast<std::size_t>(column_count()), 0);
    // The table's search reaches the current row; another painter's source says which row it marked.
    const std::int32_t active = active_row();
    m_search_row = m_table ? active : source.search_row();
    if ((m_flags & flag_search_active) && active >= 0 && active < row_count()) {
        if (m_table)
            m_table->get_search_text(m_search_text);
        else
            m_search_text = source.search_text();
        // The match is found in the text the cell shows.
        variant value, shown;
        get_cell_value(value, active_column(), active, nullptr, source.row_record(active), &shown);
        const variant& v = shown.IsEmpty() ? value : shown;
        find_search_match(m_search_text, text_of(v), m_search_start, m_search_end);
    }
}

std::uint32_t Spreadsheet_painter::layout_pass_mask(const Spreadsheet_layout& layout) noexcept {
    const auto word = static_cast<std::uint32_t>(layout[Spreadsheet_layout::drawing_mask]);
    return word != 0 ? word : all_passes;
}

void Spreadsheet_painter::set_contract(Presentation_contract* contract) {
    m_contract = contract;
    if (!contract)
        return;
    Presentation_resolver resolver(contract);
    m_settings.show_headlines = resolver.shows_headlines();
    m_settings.tree_on_headlines = resolver.shows_tree_on_headlines();
    m_grouping_count = resolver.get_gantt_grouping_expressions_amount();
    if (const Iteration_instructions* it = resolver.get_iterator_instructions())
        m_tree_style = {it->word, it->options};
}

void Spreadsheet_painter::register_headline(std::int32_t row, const Tree_data_item& rec) {
    if (std::any_of(m_headlines.begin(), m_headlines.end(),
                    [row](const Headline& h) { return h.row == row; }))
        return;
    // The group keys it carries, as far as the presentation's grouping goes.
    const std::int32_t limit = std::min<std::int32_t>(m_grouping_count, std::size(rec.group_keys));
    std::int32_t keys = 0;
    while (keys < limit && rec.group_keys[static_cast<std::size_t>(keys)] != 0)
        ++keys;
    m_headlines.push_back({row, keys});
}

bool Spreadsheet_painter::has_groups_attributes_handler() {
    return m_source.has_groups_attributes_handler();
}

bool Spreadsheet_painter::is_headline_row(const Tree_data_item* rec) {
    return rec && is_group_row(*rec) && m_settings.show_headlines && has_groups_attributes_handler();
}

Spreadsheet_painter::~Spreadsheet_painter() {
    if (m_old_font)
        SelectObject(m_holder.dc, m_old_font);
    for (const auto& [icon, turned] : m_turned_icons)
        DestroyIcon(turned);
}

void Spreadsheet_painter::log(const char* op, const Sheet_rect& r, std::string_view text, std::uint32_t value,
                              std::int32_t column, std::int32_t row) {
    if (m_log)
        m_log->push_back({op, r, std::string(text), column, row, value});
}

void Spreadsheet_painter::select_font(const Cell_font& f) {
    HGDIOBJ old = SelectObject(m_holder.dc, m_fonts.font_handle(f, m_escapement));
    // The font the device context had comes back when the painter goes.
    if (!m_old_font)
        m_old_font = old;
    SetTextColor(m_holder.dc, f.text_colour);
}

bool Spreadsheet_painter::add_dirty(const Sheet_rect& rect, std::uint32_t mask) {
    if (rect_empty(rect) || (m_flags & flag_whole_area))
        return false;
    if (m_dirty_count == max_dirty) {
        // Too many pieces: one area over all of them and the update rectangle, with every pass.
        Sheet_rect all = unite(get_dirty_union(), unite(rect, m_update));
        m_dirty[0] = {all, all_passes};
        m_dirty_count = 1;
        m_flags |= flag_whole_area;
        return true;
    }
    m_dirty[m_dirty_count++] = {rect, mask};
    return true;
}

Sheet_rect Spreadsheet_painter::get_dirty_union() const noexcept {
    Sheet_rect u{};
    for (int i = 0; i < m_dirty_count; ++i)
        u = unite(u, m_dirty[i].rect);
    return u;
}

Sheet_rect Spreadsheet_painter::intersect_painted_bounds(const Sheet_rect& rect) const noexcept {
    return intersect(rect, m_painted);
}

bool Spreadsheet_painter::take_update_commands(Update_content_commands* commands) {
    if (!commands)
        return false;
    bool taken = false;
    const int n = commands->command_count();
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<Update_content_command> c = commands->take_first();
        if (!c)
            break;
        if (c->code() == Sheet_repaint_command::code_value) {
            const auto* r = static_cast<const Sheet_repaint_command*>(c.get());
            add_dirty(r->rect, r->mask);
            taken = true;
        } else if (c->code() == Sheet_scroll_command::code_value) {
            const auto* s = static_cast<const Sheet_scroll_command*>(c.get());
            const RECT scroll = to_win(s->scroll_rect), clip = to_win(s->clip_rect);
            ScrollDC(m_holder.dc, s->dx, s->dy, &scroll, &clip, nullptr, nullptr);
            log("scroll", s->scroll_rect, {}, static_cast<std::uint32_t>(s->dx * 65536 + s->dy));
            // What lies over the pixels (a running cell editor) moves with them.
            if (m_scroll_hook)
                m_scroll_hook(s->dx, s->dy);
            taken = true;
        } else if ((c->code() & 0x0FF00000u) != 0x00100000u) {
            commands->add_command(std::move(c)); // someone else's: kept, in order
        }
    }
    return taken;
}

void Spreadsheet_painter::paint(Update_content_commands* commands, std::uint32_t pass_mask) {
    take_update_commands(commands);
    // What the window system exposed is painted even when commands were queued.
    add_dirty(m_update, pass_mask);
    m_cell_column = m_cell_row = m_cell_level = -1;
    const Sheet_rect target = intersect(get_dirty_union(), m_client);
    if (rect_empty(target))
        return;
    Sheet_clip_guard guard(m_holder, target, 1, &m_client);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    for (int i = 0; i < m_dirty_count; ++i) {
        m_area = m_dirty[i].rect;
        m_area_mask = column_count() > 0 ? m_dirty[i].mask : pass_background;
        if (rect_empty(intersect(m_area, m_client)))
            continue;
        // Shrunk by 1 to find the cells, so that a neighbour's border does not pull in its cells.
        find_cell_range(device_to_sheet_rect(inset(m_area, 1, 1, 1, 1)));
        m_painted = unite(m_painted, m_area);
        log("area", m_area, {}, m_area_mask);
        paint_area(pass_mask);
    }
}

std::int32_t Spreadsheet_painter::extra_rows_after(std::int32_t row) {
    std::optional<tIndex_guard<Tree_data_item>> guard;
    if (m_contract)
        if (Tree_data_index_set* set = Presentation_resolver(m_contract).peek_active_set())
            guard.emplace(&Qarta_server::lock_state_of(), &set->lock_record(), 1);
    std::int32_t n = 0;
    const Tree_data_item* observed = nullptr;
    for (std::int32_t r = row + 1; r < row_count(); ++r) {
        ++n;
        const Tree_data_item* rec = m_source.row_record(r);
        if (rec)
            observed = rec;
        const bool zero =
            observed &&
            ((rec && row_height(r) == 0) ||
             (observed->flags2 & (Tree_data_item::flag2_zero_height | Tree_data_item::flag2_headline_band)));
        if (!zero)
            break;
    }
    return n;
}

void Spreadsheet_painter::find_cell_range(const Sheet_rect& s) {
    m_first_column = 0;
    m_last_column = -1;
    m_first_row = 0;
    m_last_row = -1;
    if (column_count() == 0)
        return;
    m_first_origin = row_origin();
    const std::int32_t last_visible = last_visible_column();
    if (last_visible >= 0) {
        m_first_column = m_last_column = -1;
        for (std::int32_t c = first_scrolling_column(); c <= last_visible; ++c) {
            const std::int32_t start = column_start(c), end = start + column_width(c);
            if (m_first_column < 0 && end > s.left)
                m_first_column = c;
            if (start < s.right)
                m_last_column = c;
        }
        if (m_first_column < 0)
            m_first_column = last_visible;
        m_last_column = std::clamp(m_last_column, m_first_column, last_visible);
    }
    set_column_axis_coord(m_first_origin, column_start(std::max(m_first_column, first_scrolling_column())));
    if (row_count() == 0)
        return;
    m_first_row = m_last_row = -1;
    std::int32_t at = row_start(0);
    for (std::int32_t r = 0; r < row_count(); ++r) {
        const std::int32_t end = at + row_height(r);
        if (m_first_row < 0 && end > s.top)
            m_first_row = r;
        if (at < s.bottom)
            m_last_row = r;
        at = end;
    }
    if (m_first_row < 0)
        m_first_row = row_count() - 1;
    if (m_last_row >= 0)
        m_last_row += extra_rows_after(m_last_row);
    m_last_row = std::clamp(m_last_row, m_first_row, row_count() - 1);
    set_row_axis_coord(m_first_origin, row_start(m_first_row));
}

void Spreadsheet_painter::paint_area(std::uint32_t pass_mask) {
    const std::uint32_t mask = pass_mask & (m_area_mask | ~0xFFFu);
    Sheet_clip_guard guard(m_holder, m_area, 1);
    if (!guard.enabled())
        return;
    // The rows are read under a shared hold of the presentation's active set for the whole area; the
    // kernel may change the data set between two areas.
    std::optional<tIndex_guard<Tree_data_item>> hold;
    if (m_contract)
        if (Tree_data_index_set* set = Presentation_resolver(m_contract).peek_active_set())
            hold.emplace(&Qarta_server::lock_state_of(), &set->lock_record(), 1);
    m_headlines.clear();
    if (mask & pass_background)
        paint_background();
    if (column_count() == 0)
        return;
    if (mask & pass_selection)
        paint_selection();
    if (mask & pass_cells)
        paint_cells(cells_scrolling);
    if (mask & pass_row_lines) {
        if (!(mask & pass_cells))
            // Row lines drawn without the cells: the ribbons they cross are filed from the area's rows.
            for (std::int32_t c = 0; c < column_count(); ++c)
                if (const Column_definition* d = m_source.column(c); d && d->get_cell_type() == cell_ribbon)
                    for (std::int32_t r = m_first_row; r <= m_last_row && r >= 0; ++r) {
                        const Sheet_rect cell = range_device_rect(c, r, c, r);
                        draw_ribbon_cell(*d, cell, m_source.row_record(r), {c, r}, 0);
                    }
        paint_row_lines();
    } else if (mask & pass_cells) {
        // Hidden grid lines take the row lines away, not the ribbons and headlines the cell pass left
        // to them: group rows would show nothing at all.
        paint_ribbons(zone_scrolled);
        paint_headlines(zone_scrolled);
    }
    if (mask & (pass_header | pass_summary))
        paint_header_bands(all_passes);
    if (mask & (pass_summary | pass_fixed))
        paint_grid(0xFF);
}

Sheet_rect Spreadsheet_painter::zone_device_span(std::int32_t column, std::int32_t from,
                                                 std::int32_t to) const noexcept {
    // The margins keep their places at the two ends of the column axis.
    switch (column_zone(column)) {
    case zone_frozen:
        return intersect(get_left_margin_rect(0), view_rect_to_device({0, from, column_extent(), to}));
    case zone_margin:
        return intersect(get_right_margin_rect(0), view_rect_to_device({0, from, column_extent(), to}));
    default:
        return view_rect_to_device({frozen_end(), from, scrolling_end(), to});
    }
}

Sheet_rect Spreadsheet_painter::cell_device_rect(std::int32_t column, std::int32_t row) const noexcept {
    return range_device_rect(column, row, column, row);
}

Sheet_rect Spreadsheet_painter::row_device_rect(std::int32_t row) const noexcept {
    std::int32_t s = 0, e = 0;
    get_row_span(row, row, s, e);
    return view_rect_to_device({0, s, scrolling_end(), e});
}

void Spreadsheet_painter::fill(const Sheet_rect& r, COLORREF colour) {
    if (rect_empty(r))
        return;
    win32::fill_solid(m_holder.dc, to_win(r), colour);
}

bool Spreadsheet_painter::redraw_cell_edges(std::int32_t column, std::int32_t row, std::uint32_t bands) {
    if (!m_settings.grid_lines || !m_holder.dc)
        return false;
    Sheet_rect r;
    if (get_range_rect(column, row, column, row, r, bands) == 0 || r.right <= r.left)
        return false;
    const COLORREF grid =
        m_settings.grid_colour == CLR_INVALID ? GetSysColor(COLOR_BTNSHADOW) : m_settings.grid_colour;
    // A scrolled column keeps its edges inside the scrolled zone; the edges are drawn where the window
    // shows them.
    const bool scrolled = column_zone(column) == zone_scrolling;
    const std::int32_t shift = column_zone(column) == zone_frozen ? 0 : column_scroll();
    for (const std::int32_t at : {r.left - shift, r.right - shift})
        if (!scrolled || (at > frozen_end() && at <= scrolling_end()))
            line(to_device(at, r.top), to_device(at, r.bottom), grid);
    return true;
}

void Spreadsheet_painter::fill_polygon(const POINT* points, int count, COLORREF outline, COLORREF inside) {
    // The graphics library's pens and brushes; the state puts the context's own back.
    CGDIState state;
    gdi.SetPen(m_holder.dc, PS_SOLID, 1, outline, &state);
    gdi.SetBrush(m_holder.dc, inside, 0, 3, &state);
    Polygon(m_holder.dc, points, count);
}

void Spreadsheet_painter::line(Sheet_point a, Sheet_point b, COLORREF colour, int width, int style) {
    CGDIState state;
    gdi.SetPen(m_holder.dc, style, width, colour, &state);
    MoveToEx(m_holder.dc, a.x, a.y, nullptr);
    LineTo(m_holder.dc, b.x, b.y);
}

void Spreadsheet_painter::line(Sheet_point a, Sheet_point b, const Sheet_pen& pen) {
    line(a, b, pen.colour, pen.width, pen.style);
}

void Spreadsheet_painter::frame_3d(const Sheet_rect& r, COLORREF top_left, COLORREF bottom_right) {
    fill({r.left, r.top, r.right - 1, r.top + 1}, top_left);
    fill({r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
    fill({r.right - 1, r.top, r.right, r.bottom}, bottom_right);
    fill({r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
}

Sheet_point Spreadsheet_painter::along(Sheet_point p, std::int32_t c, std::int32_t r) const noexcept {
    const Sheet_point cs = column_step(), rs = row_step();
    return {p.x + cs.x * c + rs.x * r, p.y + cs.y * c + rs.y * r};
}

std::int32_t Spreadsheet_painter::margin() const noexcept {
    return std::max(dev_x(53), 1);
}

// ---- passes ---------------------------------------------------------------------------------------------

void Spreadsheet_painter::paint_background() {
    fill(m_area, 0xFFFFFF);
    log("background", m_area, {}, 0xFFFFFF);
    if (column_count() == 0 || last_visible_column() < 0)
        return;
    // A row's own colour lies behind all its cells, the frozen and right-margin ones too: a row marked
    // by its attribute (a critical activity) is marked from its code to its last column.
    for (std::int32_t r = m_first_row; r <= m_last_row && r >= 0; ++r) {
        const Tree_data_item* rec = m_source.row_record(r);
        if (is_headline_row(rec))
            continue; // its band is the headline's
        const Cell_font* f = m_fonts.get_cell_font(font_row(rec, r), 1);
        if (f && (f->flags & Cell_font::has_background) && !is_transparent(f->background)) {
            const Sheet_rect d =
                view_rect_to_device({0, row_start(r), column_extent(), row_start(r) + row_height(r)});
            fill(d, f->background);
            log("row background", d, {}, f->background, -1, r);
        }
    }
}

void Spreadsheet_painter::paint_selection() {
    if (!m_settings.screen)
        return;
    const std::int32_t c0 = m_settings.selected_first_column, c1 = m_settings.selected_last_column;
    for (std::int32_t r = m_first_row; r <= m_last_row && r >= 0; ++r) {
        const Tree_data_item* rec = m_source.row_record(r);
        const bool current = r == active_row();
        if (!current && !(rec && (rec->flags & Tree_data_item::flag_selected)))
            continue;
        const Sheet_rect d = range_device_rect(c0 < 0 ? 0 : c0, r, c1, r);
        const COLORREF row_bg = get_cell_background_colour(rec, r);
        const bool list = (m_flags & flag_list_highlight) != 0;
        const COLORREF fill_colour = list ? GetSysColor(COLOR_HIGHLIGHT) : selection_colour(row_bg);
        fill(d, fill_colour);
        log("selection", d, {}, fill_colour, -1, r);
        if (!current || active_column() < 0)
            continue;
        Sheet_rect focus;
        const std::uint32_t zone = get_range_rect(active_column(), r, active_column(), r, focus);
        zone_rect_to_device(focus, zone);
        m_source.set_focus_cell(focus, zone);
        if (list || rect_empty(focus))
            continue;
        // The focus frame of a column scrolled partly under the frozen ones stays in its zone.
        const Sheet_rect own = zone_device_span(active_column(), row_start(r), row_start(r) + row_height(r));
        Sheet_clip_guard focus_clip(m_holder, own, 1);
        if (!focus_clip.enabled() || rect_empty(m_holder.clip))
            continue;
        focus.top += 1;
        focus.right -= 1;
        const COLORREF inner =
            (m_flags & flag_row_colour_focus) && m_settings.focus_cell_mode == 0 ? row_bg : fill_colour;
        fill(focus, inner);
        frame_3d(focus, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        frame_3d(inset(focus, 1, 1, 1, 1), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
        log("focus", focus, {}, 0, active_column(), r);
    }
}

void Spreadsheet_painter::paint_cells(std::uint32_t zone) {
    if (column_count() == 0)
        return;
    Sheet_rect rect;
    std::int32_t first = 0, last = -1;
    switch (zone) {
    case cells_scrolling:
        rect = get_cell_body_rect(0);
        first = m_first_column;
        last = m_last_column;
        if (first < first_scrolling_column())
            return;
        break;
    case cells_frozen:
        if (m_first_scrolled <= 0)
            return;
        rect = get_left_margin_rect(band_rows);
        last = m_first_scrolled - 1;
        break;
    case cells_margin:
        if (m_first_trailing < 0)
            return;
        rect = get_right_margin_rect(band_rows);
        first = m_first_trailing;
        last = column_count() - 1;
        break;
    default:
        return;
    }
    if (last < first || m_first_row < 0 || m_last_row < m_first_row)
        return;
    // Columns scrolled partly under the frozen ones (or the margin) are cut at the zone's edge: their
    // text never paints over the columns that stay.
    Sheet_clip_guard guard(m_holder, rect, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    // The zone's first cell begins at the frozen corner, at the first right-margin column or at the
    // first column the area shows; on the row axis always at the first row it shows.
    Sheet_rect origin;
    get_range_rect(first, m_first_row, first, m_first_row, origin);
    paint_cell({origin.left, origin.top}, zone, m_first_row, m_last_row, first, last);
}

void Spreadsheet_painter::paint_cell(Sheet_point start, std::uint32_t zone, std::int32_t first_row,
                                     std::int32_t last_row, std::int32_t first_column,
                                     std::int32_t last_column) {
    if (column_count() == 0)
        return;
    if (first_row < 0 && last_row < 0) {
        first_row = 0;
        last_row = row_count() - 1;
    }
    first_column = std::max(first_column, 0);
    last_column = std::min(last_column, column_count() - 1);
    const std::uint32_t columns_zone = zone == cells_frozen   ? zone_frozen
                                       : zone == cells_margin ? zone_margin
                                                              : zone_scrolling;
    // The tree cells' lines are dotted.
    const win32::Pen dotted{CreatePen(PS_DOT, 1, 0)};
    const win32::Selection tree_pen(m_holder.dc, dotted.get());
    std::int64_t r_at = start.y;
    for (std::int32_t r = first_row; r <= last_row && r >= 0; r_at += row_height(r), ++r) {
        const Tree_data_item* rec = m_source.row_record(r);
        std::int64_t c_at = start.x;
        for (std::int32_t c = first_column; c <= last_column; c_at += column_width(c), ++c) {
            if (column_width(c) <= 0)
                continue;
            Sheet_rect cell{static_cast<std::int32_t>(c_at), static_cast<std::int32_t>(r_at),
                            static_cast<std::int32_t>(c_at + column_width(c)),
                            static_cast<std::int32_t>(r_at + row_height(r))};
            zone_rect_to_device(cell, columns_zone);
            if (rect_empty(intersect(cell, m_holder.clip)))
                continue;
            std::uint32_t flags = 0;
            if (c == active_column())
                flags |= cell_current_column;
            if (r == active_row())
                flags |= cell_current_row;
            flags |= select_cell_font(c, r, rec) & cell_align_mask;
            draw_cell_content(c, r, cell, flags);
        }
    }
}

const Spreadsheet_painter::Key_path& Spreadsheet_painter::key_path(std::int32_t row) {
    if (m_key_paths.empty() && row_count() > 0) {
        // One walk down the rows: a row that carries its group keys keeps them; any other row takes
        // the keys of the group rows that enclose it, a group row adding its own at its level.
        m_key_paths.resize(static_cast<std::size_t>(row_count()));
        constexpr std::size_t own_length = std::size(Tree_data_item{}.group_keys);
        std::array<std::uint32_t, own_length> open{};
        // The group rows scrolled out above that enclose the first row open its groups.
        if (const Tree_data_item* first = m_source.row_record(0)) {
            std::uint16_t below = first->level;
            for (const Tree_data_item& e : rows_before()) {
                if (!is_group_row(e) || e.level >= below || e.level < 1)
                    continue;
                below = e.level;
                if (static_cast<std::size_t>(e.level - 1) < own_length)
                    open[static_cast<std::size_t>(e.level - 1)] = e.group_keys[0];
            }
        }
        const Gantt_grouping_criterions* criterions = m_source.grouping_criterions();
        for (std::int32_t r = 0; r < row_count(); ++r) {
            const Tree_data_item* rec = m_source.row_record(r);
            if (!rec)
                continue;
            std::array<std::uint32_t, own_length> own{};
            const bool group = is_group_row(*rec);
            if (!group && rec->group_keys[0] != 0) {
                std::copy(std::begin(rec->group_keys), std::end(rec->group_keys), own.begin());
            } else {
                const std::size_t depth =
                    std::min<std::size_t>(rec->level > 0 ? rec->level - 1u : 0u, own_length);
                std::fill(open.begin() + static_cast<std::ptrdiff_t>(depth), open.end(), 0u);
                if (group && depth < own_length)
                    open[depth] = rec->group_keys[0];
                std::copy(open.begin(),
                          open.begin() + static_cast<std::ptrdiff_t>(std::min(depth + 1, own_length)),
                          own.begin());
            }
            // Each criterion's key goes to the next level, or on to the level its origin names; the
            // levels skipped stay placeholders.
            Key_path& path = m_key_paths[static_cast<std::size_t>(r)];
            std::size_t at = 0;
            for (std::size_t i = 0; i < own_length && own[i] != 0 && at < path.size(); ++i) {
                if (criterions) {
                    const auto* e = criterions->find_criterion(static_cast<std::int32_t>(i + 1));
                    if (e && e->origin > 0)
                        at = std::max(at, static_cast<std::size_t>(e->origin - 1));
                }
                if (at >= path.size())
                    break;
                path[at++] = own[i];
            }
        }
    }
    static const Key_path none{};
    return row >= 0 && row < static_cast<std::int32_t>(m_key_paths.size())
               ? m_key_paths[static_cast<std::size_t>(row)]
               : none;
}

std::int32_t Spreadsheet_painter::headline_level(std::int32_t row) {
    const Tree_data_item* rec = m_source.row_record(row);
    if (!rec)
        return 0;
    // The row's criterion is the one of its own key: its key count.
    const std::int32_t keys = std::clamp<std::int32_t>(rec->level, 1, 4);
    if (const Gantt_grouping_criterions* criterions = m_source.grouping_criterions())
        if (const auto* e = criterions->find_criterion(keys); e && e->origin != 0)
            return e->origin;
    return rec->level;
}

Cell_font_row Spreadsheet_painter::font_row(const Tree_data_item* rec, std::int32_t row) {
    Cell_font_row r{rec, row, {}, false};
    const std::int32_t column = m_fonts.row_attribute_column();
    if (rec && row >= 0 && column >= 0 && column < m_source.column_count()) {
        r.row_attribute = m_source.cell_value(column, row);
        r.has_row_attribute_column = true;
    }
    return r;
}

bool Spreadsheet_painter::row_attribute_pen(std::int32_t row, Sheet_pen& pen) {
    const Tree_data_item* rec = m_source.row_record(row);
    if (!rec)
        return false;
    const Cell_font* f = m_fonts.get_cell_font(font_row(rec, row), 1);
    if (!f || !(f->flags & Cell_font::has_background))
        return false;
    pen = {f->background, std::max(f->background_param2, 1), f->background_param1};
    return true;
}

Spreadsheet_painter::Sheet_pen Spreadsheet_painter::grid_pen() const noexcept {
    if (m_settings.grid_colour == CLR_INVALID)
        return {grid_colour(), 1, PS_SOLID};
    return {m_settings.grid_colour, std::max(m_settings.grid_width, 1), m_settings.grid_style};
}

Spreadsheet_painter::Sheet_pen Spreadsheet_painter::border_pen(const Group_attributes& a) noexcept {
    return {a.border_colour, std::max<int>(a.border_width, 1), a.border_style};
}

std::int32_t Spreadsheet_painter::group_level_number(std::int32_t row) {
    const Tree_data_item* rec = m_source.row_record(row);
    if (!rec || !is_group_row(*rec))
        return 0;
    const Key_path& path = key_path(row);
    for (std::int32_t i = key_path_length; i > 0; --i)
        if (path[static_cast<std::size_t>(i - 1)] != 0)
            return i;
    return 0;
}

COLORREF Spreadsheet_painter::key_colour(std::uint32_t key) {
    auto it = m_group_colours.find(key);
    if (it == m_group_colours.end())
        it = m_group_colours.emplace(key, random_group_colour(default_random)).first;
    return it->second;
}

std::int32_t Spreadsheet_painter::column_font_index(std::int32_t column, const Tree_data_item* rec,
                                                    bool group) {
    Column_definition* d = m_source.column(column);
    // A row's cells take the fonts of its own expression set, as they take their values.
    return d ? m_fonts.get_column_font_index(*d, rec ? rec->row_kind : 0, group) : 0;
}

std::uint8_t Spreadsheet_painter::select_cell_font(std::int32_t column, std::int32_t row,
                                                   const Tree_data_item* rec) {
    const bool group = rec && is_group_row(*rec);
    Cell_font f = m_fonts.column_font(column_font_index(column, rec, group));
    // The alignment is the column's font's for ordinary rows, whatever a row attribute changes.
    const std::uint8_t align =
        group ? m_fonts.column_font(column_font_index(column, rec, false)).align : f.align;
    if (const Cell_font* row_font = m_fonts.get_cell_font(font_row(rec, row), 1);
        row_font && (row_font->flags & Cell_font::has_font)) {
        f.font = row_font->font;
        f.text_colour = row_font->text_colour;
    }
    if (m_settings.bold_summary_lines && rec && (rec->flags & Tree_data_item::flag_has_children))
        f.font.lfWeight = FW_BOLD;
    select_font(f);
    SetBkMode(m_holder.dc, TRANSPARENT);
    return align;
}

COLORREF Spreadsheet_painter::get_cell_background_colour(const Tree_data_item* rec, std::int32_t row) {
    // A group row of a presentation with a groups-attributes handler is a headline when headlines are
    // shown: its own colours are its group's.
    if (is_headline_row(rec))
        return 0xFFFFFF;
    const Cell_font* f = m_fonts.get_cell_font(font_row(rec, row), 1);
    return f && (f->flags & Cell_font::has_background) && !is_transparent(f->background) ? f->background
                                                                                         : 0xFFFFFF;
}

Spreadsheet_painter::Row_band Spreadsheet_painter::row_band(std::int32_t row) {
    Row_band band;
    const Tree_data_item* rec = row >= 0 && row < row_count() ? m_source.row_record(row) : nullptr;
    if (!rec)
        return band;
    const bool group = is_group_row(*rec);
    if (is_headline_row(rec)) {
        band.ground = get_group_attributes(row, group_identity(*rec)).back_colour;
    } else if (const Cell_font* f = m_fonts.get_cell_font(font_row(rec, row), 1);
               f && (f->flags & Cell_font::has_background) && !is_transparent(f->background)) {
        band.ground = f->background;
    }
    if (!group)
        return band;
    band.group_colour = get_group_attributes(row, group_identity(*rec)).back_colour;
    // Behind a drawing a group row's line is its group's border, else its attribute's own line.
    Sheet_pen pen;
    if (const Group_attributes& g = get_group_attributes(row, group_identity(*rec)); g.has_border_line()) {
        band.own_line = true;
        pen = border_pen(g);
    } else if (row_attribute_pen(row, pen)) {
        band.own_line = true;
    }
    if (band.own_line) {
        band.line_colour = pen.colour;
        band.line_width = pen.width;
        band.line_style = pen.style;
    }
    return band;
}

bool Spreadsheet_painter::get_border_line_pen(Sheet_pen& pen) const noexcept {
    if (!m_settings.row_lines)
        return false;
    pen = m_settings.row_line_colour == CLR_INVALID
              ? Sheet_pen{GetSysColor(COLOR_BTNSHADOW), 1, PS_SOLID}
              : Sheet_pen{m_settings.row_line_colour, std::max(m_settings.row_line_width, 1),
                          m_settings.row_line_style};
    return true;
}

bool Spreadsheet_painter::select_grid_pen(Sheet_pen& pen) const noexcept {
    if (!m_settings.grid_lines)
        return false;
    pen = grid_pen();
    return true;
}

COLORREF Spreadsheet_painter::get_header_colour() const noexcept {
    return m_settings.header_colour == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : m_settings.header_colour;
}

void Spreadsheet_painter::start_at_group_stack() {
    // A single row repainted under a stack of headline bands starts its lines at the stack's top, so
    // that the bands' borders are drawn again with it.
    if (m_first_row != m_last_row || m_first_row <= 0)
        return;
    while (m_first_row > 0) {
        const Tree_data_item* above = m_source.row_record(m_first_row - 1);
        const Tree_data_item* below = m_source.row_record(m_first_row);
        if (!above || !below || !(above->flags & Tree_data_item::flag_group_own_value) ||
            !(above->flags2 & Tree_data_item::flag2_headline_band) || above->level >= below->level)
            break;
        --m_first_row;
    }
    set_row_axis_coord(m_first_origin, row_start(m_first_row));
}

std::int32_t Spreadsheet_painter::data_zone_width() const noexcept {
    std::int32_t width = 0;
    for (std::int32_t c = first_scrolling_column(); c <= last_visible_column() && c >= 0; ++c)
        width += column_width(c);
    return width;
}

void Spreadsheet_painter::paint_row_lines() {
    Sheet_clip_guard guard(m_holder, get_cell_body_rect(0), 1);
    if (!guard.enabled())
        return;
    // From the area's first cell across the data zone.
    const std::int32_t from = is_transposed() ? m_first_origin.y : m_first_origin.x;
    const std::int32_t to = from + data_zone_width();
    Sheet_pen normal;
    if (get_border_line_pen(normal) && m_first_row >= 0 && m_last_row >= m_first_row) {
        start_at_group_stack();
        std::int32_t last_at = std::numeric_limits<std::int32_t>::min();
        for (std::int32_t r = m_first_row; r <= m_last_row + 1; ++r) {
            const std::int32_t at =
                r <= m_last_row ? row_start(r) : row_start(m_last_row) + row_height(m_last_row);
            if (at == last_at)
                continue; // a line was just drawn here
            last_at = at;
            const Sheet_point a = to_device(from, at), b = to_device(to, at);
            // A headline row starts with its attribute's own line, else its group's border line.
            const Tree_data_item* rec = r <= m_last_row ? m_source.row_record(r) : nullptr;
            Sheet_pen pen = normal;
            if (rec && is_group_row(*rec)) {
                Sheet_pen own;
                if (row_attribute_pen(r, own))
                    pen = own;
                else if (const Group_attributes& g = get_group_attributes(r, group_identity(*rec));
                         g.has_border_line())
                    pen = border_pen(g);
            }
            line(a, b, pen);
        }
        log("row lines", m_area, {}, normal.colour);
    }
    paint_ribbons(zone_scrolled);
    Sheet_pen grid;
    if (select_grid_pen(grid)) {
        std::int32_t top = 0, bottom = 0;
        get_band_span(top, bottom, band_rows);
        const std::int32_t first = std::max(m_first_column, first_scrolling_column());
        for (std::int32_t c = first; c <= m_last_column && c <= last_visible_column(); ++c) {
            if (c == last_visible_column() || column_width(c) <= 0)
                continue; // no separator after the last visible column
            const std::int32_t at = column_start(c) + column_width(c);
            // A scrolled column's edge that lies under the frozen columns is not drawn over them.
            if (at <= frozen_end())
                continue;
            line(to_device(at, top), to_device(at, bottom), grid);
        }
    }
    paint_headlines(zone_scrolled);
}

// ---- cell set-up and dispatch ---------------------------------------------------------------------------

std::int32_t Spreadsheet_painter::count_headlines_before(std::int32_t row) {
    if (row < m_headline_row || m_headline_row < 0) {
        m_headline_row = -1;
        m_headline_count = 0;
    }
    for (std::int32_t r = m_headline_row + 1; r <= row && r < row_count(); ++r) {
        const Tree_data_item* rec = m_source.row_record(r);
        if (rec && (rec->flags2 & Tree_data_item::flag2_headline_band))
            ++m_headline_count;
    }
    m_headline_row = row;
    return m_headline_count;
}

bool Spreadsheet_painter::draw_cell_content(std::int32_t column, std::int32_t row, const Sheet_rect& cell,
                                            std::uint32_t flags) {
    Column_definition* def = m_source.column(column);
    if (!def)
        return false;
    std::uint8_t type = def->get_cell_type();
    if (type == cell_graphics)
        return false; // the graphics container draws it
    const Tree_data_item* rec = m_source.row_record(row);
    if (const std::uint8_t by_kind = m_source.cell_type_of_row_kind(*def, rec))
        type = by_kind;
    if (rec && (rec->flags2 & Tree_data_item::flag2_headline_band) && type != cell_ribbon)
        return false;
    // A group row that its headline shows: the cell pass files it for the headline pass, once, and its
    // RIBBON cells under their group; its NUMBERING cells keep its number. Cells drawn inside the
    // headline band itself come with the headline flag and are drawn as they are.
    if (!(flags & cell_headline) && type != cell_numbering && is_headline_row(rec)) {
        if (!(rec->flags2 & Tree_data_item::flag2_headline_band))
            register_headline(row, *rec);
        if (type == cell_ribbon)
            draw_ribbon_cell(*def, cell, rec, {column, row}, flags);
        return false;
    }
    m_cell_column = column;
    m_cell_level = -1;
    m_cell_row = row;
    variant value, display;
    qItem* referenced = nullptr;
    get_cell_value(value, column, row, &referenced, rec, &display);
    if (type == 0 && referenced)
        type = cell_combobox; // an item reference, shown by its item's display text
    if (type == 0) {
        // The type follows this cell's value; the column keeps no type of its own, so that a column
        // of mixed values shows each value by its kind.
        switch (value.GetType()) {
        case variant::vt_date:
            type = cell_date;
            break;
        case variant::vt_bool:
            type = cell_checkbox;
            break;
        case variant::vt_item:
            type = cell_combobox;
            break;
        default:
            type = cell_text;
            break;
        }
    }
    // A column whose expression sets bring their own cell types: the set written for the row's item
    // type may give another, as the table edits and hit-tests the cell.
    if (rec && rec->item && (def->get_flags() & Column_definition::flag_mixed_cell_types))
        if (const qItem* item = qItem::from_handle(rec->item))
            if (const Expression_definition* own = def->get_expression_def_by_type(item->get_type_code());
                own && own->cell_type != 0)
                type = own->cell_type;
    if (type < 1 || type > max_cell_type) {
        log("cell", cell, {}, type, column, row);
        return false;
    }
    log("cell", cell, cell_type_names[type], type, column, row);
    const bool not_editable = should_mark_not_editable(column, row);
    const bool marked = column == m_settings.marked_column;
    HICON icon = def->show_icon() ? cell_icon_handle(column, row) : nullptr;
    switch (type) {
    case cell_text:
    case cell_tree:
    case cell_ltree:
    case cell_icon:
    case cell_date:
        value = get_group_or_cell_value(*def, column, row, rec, std::move(value));
        break;
    default:
        break;
    }
    switch (type) {
    case cell_text:
        if (not_editable)
            flags |= cell_not_editable;
        if (row_expression_long(*def, rec, expression_draw_hash) != 0)
            flags |= cell_hash;
        if (def->is_suppress_zero())
            flags |= cell_suppress_zero;
        if (def->is_hidden_on_summary() && rec && (rec->flags & Tree_data_item::flag_has_children))
            flags |= cell_hide_on_summary;
        draw_text_cell(value, display, cell, icon, flags);
        break;
    case cell_combobox:
    case cell_dictionary_box:
    case cell_font:
    case cell_date:
        if (not_editable)
            flags |= cell_not_editable;
        if (icon && type != cell_date)
            flags |= cell_shows_icon;
        if (marked)
            flags |= cell_marked_column;
        draw_dropdown_cell(value, display, cell, type == cell_date ? nullptr : icon, flags);
        break;
    case cell_checkbox:
        draw_checkbox_cell(value, cell);
        break;
    case cell_tree:
    case cell_ltree:
        if (!rec)
            return false;
        if (not_editable)
            flags |= cell_not_editable;
        if (value.GetType() == variant::vt_string && is_group_value_shown(*def, rec)) {
            const std::string label = text_of(value);
            draw_tree_cell(column, row, *rec, cell, flags, &label);
        } else {
            draw_tree_cell(column, row, *rec, cell, flags);
        }
        break;
    case cell_icon:
        if (!rec)
            return false;
        if (not_editable)
            flags |= cell_not_editable;
        draw_icon_cell(value, display, cell, cell_icon_handle(column, row), flags);
        break;
    case cell_sample:
        if (!rec)
            return false;
        draw_sample_cell(m_source.cell_expression_text(column, row, expression_source), cell, row, flags);
        return false;
    case cell_numbering: {
        variant number;
        if (!m_settings.show_numbers)
            number = variant("...");
        else if (m_settings.numbering_base < 0)
            number = variant(1);
        else
            number =
                variant(static_cast<int>(m_settings.numbering_base - count_headlines_before(row) + row + 1));
        draw_text_cell(number, {}, cell, nullptr, flags);
        return true;
    }
    case cell_color:
        draw_color_cell(value, cell, flags | (marked ? static_cast<std::uint32_t>(cell_marked_column) : 0u));
        break;
    case cell_sline:
        draw_sline_cell(value, cell, flags | (marked ? static_cast<std::uint32_t>(cell_marked_column) : 0u));
        break;
    case cell_bitmap:
        draw_bitmap_cell(value, cell, flags | (marked ? static_cast<std::uint32_t>(cell_marked_column) : 0u));
        break;
    case cell_windows_line:
        draw_windows_line_cell(value, cell,
                               flags | (marked ? static_cast<std::uint32_t>(cell_marked_column) : 0u));
        break;
    case cell_pattern:
        draw_pattern_cell(value, cell,
                          flags | (marked ? static_cast<std::uint32_t>(cell_marked_column) : 0u));
        break;
    case cell_circle:
        draw_circle_cell(value, cell, flags);
        break;
    case cell_ribbon:
        draw_ribbon_cell(*def, cell, rec, {column, row}, flags);
        return false;
    case cell_conditional_text:
        draw_conditional_text_cell(value, cell, column, row, flags);
        break;
    case cell_conditional_circle:
        draw_conditional_circle_cell(value, cell, column, row, flags);
        break;
    default:
        return false;
    }
    return !is_value_empty(value);
}

bool Spreadsheet_painter::is_group_value_shown(const Column_definition& def,
                                               const Tree_data_item* rec) const {
    return rec && (rec->flags & Tree_data_item::flag_group_own_value) && def.is_group_name_displayed();
}

variant Spreadsheet_painter::get_group_or_cell_value(const Column_definition& def, std::int32_t,
                                                     std::int32_t row, const Tree_data_item* rec,
                                                     variant value) {
    // A group row shows its group's text in a column that displays group names.
    if (!is_group_value_shown(def, rec))
        return value;
    std::string group = m_source.group_text(row);
    return group.empty() ? value : variant(group.c_str());
}

std::int32_t Spreadsheet_painter::row_expression_long(const Column_definition& def, const Tree_data_item* rec,
                                                      int id) {
    // The row's own expression set, else the first one, as the rows' texts are chosen.
    const int set = rec ? rec->row_kind : 0;
    Expression_definition own;
    if (set != 0 && def.get_expression_def(set, id, own))
        return own.long_value;
    return def.get_expression_long(0, id);
}

// ---- cell values ------------------------------------------------------------------------------------------

variant& Spreadsheet_painter::get_cell_value(variant& value, std::int32_t column, std::int32_t row,
                                             qItem** item, const Tree_data_item* record, variant* text) {
    if (item)
        *item = nullptr;
    value = variant();
    if (column < 0 || column >= m_source.column_count())
        return value;
    value = m_source.cell_value(column, row);
    if (value.GetType() == variant::vt_item && !value.IsFlagOn(variant::flag_invalid)) {
        // The reference holds its item; one that is gone shows nothing.
        qItem* referenced = value.GetItem();
        if (!referenced || referenced->is_deleted()) {
            value = variant("");
            return value;
        }
        if (item)
            *item = referenced;
        value = variant(referenced->GetDisplayText());
    }
    if (record && text) {
        // A group row shows its group's accumulated values.
        const bool summary = record->is_group() || (record->flags & Tree_data_item::flag_group_own_value);
        if (!summary || !format_accumulator_value(value, row, record, text, column))
            format_cell_value(value, row, record, *text, column);
    }
    return value;
}

void Spreadsheet_painter::format_cell_value(const variant& value, std::int32_t row,
                                            const Tree_data_item* record, variant& text,
                                            std::int32_t column) {
    switch (value.GetType()) {
    case variant::vt_date:
    case variant::vt_long:
    case variant::vt_number:
    case variant::vt_currency:
        break;
    default:
        return;
    }
    const std::string expression = m_source.cell_expression_text(column, row, expression_format);
    if (expression.empty())
        return;
    variant pattern;
    if (!m_source.evaluate_ui(expression, record ? row : -1, pattern) ||
        pattern.GetType() != variant::vt_string)
        return;
    const vq_string formatted = value.get_formatted_variant(pattern.GetString().c_str());
    switch (text.GetType()) {
    case variant::vt_empty:
    case variant::vt_string:
    case variant::vt_number:
    case variant::vt_currency:
    case variant::vt_date:
    case variant::vt_memory:
    case variant::vt_span:
        text = variant(formatted);
        break;
    default:
        break;
    }
}

bool Spreadsheet_painter::format_accumulator_value(const variant& value, std::int32_t row,
                                                   const Tree_data_item* record, variant* text,
                                                   std::int32_t column) {
    if (!record || !text || value.IsEmpty())
        return false;
    switch (value.GetType()) {
    case variant::vt_long:
    case variant::vt_number:
    case variant::vt_currency:
        break;
    default:
        return false;
    }
    const std::string expression = m_source.cell_expression_text(column, row, expression_acc_format);
    if (expression.empty())
        return false;
    // The value is bound to the variable, never written into the expression's text.
    variant shown;
    if (!m_source.evaluate_ui(expression, -1, shown, &value) || shown.GetType() != variant::vt_string)
        return false;
    *text = shown;
    return true;
}

bool Spreadsheet_painter::is_value_empty(const variant& value) noexcept {
    return value.IsEmpty() || (value.GetType() == variant::vt_string && value.GetString().IsEmpty());
}

bool Spreadsheet_painter::should_mark_not_editable(std::int32_t column, std::int32_t row) {
    return m_settings.mark_not_editable && is_cell_not_editable(column, row);
}

bool Spreadsheet_painter::is_cell_not_editable(std::int32_t column, std::int32_t row) {
    const Tree_data_item* rec = m_source.row_record(row);
    // A row holds a kernel item when its handle names a live item of the kernel.
    const qItem* item = rec ? qItem::from_handle(rec->item) : nullptr;
    if (!item || item->is_deleted())
        return false;
    const Column_definition* def = m_source.column(column);
    if (!def || def->get_expression_long(0, expression_no_not_editable_mark) != 0)
        return false;
    const std::string expression = m_source.cell_expression_text(column, row, expression_state);
    variant state;
    if (expression.empty() || !m_source.evaluate_ui(expression, row, state))
        return false;
    return state.GetType() == variant::vt_long && !state.IsFlagOn(variant::flag_invalid) &&
           state.GetLong() != 0;
}

variant& Spreadsheet_painter::get_group_or_cell_value(variant& value, std::int32_t column, std::int32_t row,
                                                      const Tree_data_item& record) {
    if (!record.is_group())
        return get_cell_value(value, column, row);
    // The presenter puts a headline's group name into the sensor of each column that shows group names.
    const Column_definition* def = m_source.column(column);
    value = (record.flags & Tree_data_item::flag_group_own_value) && def && def->is_group_name_displayed()
                ? m_source.cell_value(column, row)
                : variant();
    return value;
}

void Spreadsheet_painter::draw_sample_cell(const std::string& expression, const Sheet_rect& cell,
                                           std::int32_t row, std::uint32_t) {
    std::string text;
    if (!expression.empty()) {
        std::optional<tIndex_guard<Tree_data_item>> guard;
        if (m_contract)
            if (Tree_data_index_set* set = Presentation_resolver(m_contract).peek_active_set())
                guard.emplace(&Qarta_server::lock_state_of(), &set->lock_record(), 1);
        for (const kernel::handle_t item : m_source.sub_entry_items(row)) {
            variant v;
            if (!m_source.evaluate_ui_for(expression, item, v))
                continue;
            text += text_of(v);
            text += ", ";
        }
    }
    // Under the clip of the cell pass.
    const Sheet_point at = fit_text(text, inset(cell, 2, 2, 2, 2), 0, false);
    text_out(at, text);
}

std::int32_t Spreadsheet_painter::fit_icon_size(const Sheet_rect& cell) const noexcept {
    const std::int32_t height = get_row_axis_length(cell);
    return height >= m_step && m_step > height ? height - 1 : m_step;
}

// ---- text placement -------------------------------------------------------------------------------------

Sheet_point Spreadsheet_painter::fit_text(std::string& text, const Sheet_rect& cell, std::uint32_t align,
                                          bool hash) {
    // A text set at the cell's start needs its width only to know whether it is wider than the cell:
    // a long one is measured only that far.
    const bool placed_by_width = (align & 3) != 0;
    const SIZE size =
        get_text_extent(m_holder.dc, text.c_str(), placed_by_width ? static_cast<int>(text.size()) : 0);
    const std::int32_t len_c = get_column_axis_length(cell), len_r = get_row_axis_length(cell);
    const std::int32_t oc = (align & 1) ? (len_c - size.cx) / 2 : (align & 2) ? len_c - size.cx : 0;
    const std::int32_t orr = (align & 4) ? (len_r - size.cy) / 2 : (align & 8) ? len_r - size.cy : 0;
    const Sheet_point at = along(get_inner_origin_corner(cell), oc, orr);
    if (hash && (placed_by_width ? size.cx > len_c
                                 : win32::text_wider_than(m_holder.dc, text.c_str(),
                                                          static_cast<int>(text.size()), len_c)))
        text.assign(static_cast<std::size_t>(
                        std::count_if(text.begin(), text.end(),
                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })),
                    '#');
    return at;
}

void Spreadsheet_painter::text_out(Sheet_point at, const std::string& text) {
    if (text.empty())
        return;
    SetTextAlign(m_holder.dc, 0);
    measure_for_fit(text);
    TextOut(m_holder.dc, at.x, at.y, text.c_str(), static_cast<int>(text.size()));
    log("text", m_holder.clip, text, GetTextColor(m_holder.dc), m_cell_column, m_cell_row);
}

void Spreadsheet_painter::ext_text_out(Sheet_point at, const std::string& text, UINT options,
                                       const Sheet_rect& clip) {
    if (text.empty())
        return;
    SetTextAlign(m_holder.dc, 0);
    const RECT r = to_win(clip);
    measure_for_fit(text);
    ExtTextOut(m_holder.dc, at.x, at.y, options, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    log("text", clip, text, GetTextColor(m_holder.dc), m_cell_column, m_cell_row);
}

bool Spreadsheet_painter::is_search_row(std::int32_t row) const noexcept {
    return (m_flags & flag_search_active) && row == active_row() && m_search_row == row;
}

void Spreadsheet_painter::draw_search_text(const std::string& text, const Sheet_rect& cell,
                                           std::uint32_t align) {
    if (m_search_start == 0 && m_search_end == 0) {
        // Nothing of the search text is in the cell (no character typed yet, or none that matched): the
        // cell still shows its text, as it did before the search.
        std::string whole = text;
        const Highlight_text_color_guard highlight(m_holder.dc, (m_flags & flag_list_highlight) != 0);
        ext_text_out(fit_text(whole, cell, align, false), whole, ETO_CLIPPED, cell);
        return;
    }
    std::string whole = text;
    Sheet_point at = fit_text(whole, cell, align, false);
    const std::int32_t s = std::min<std::int32_t>(m_search_start, static_cast<std::int32_t>(text.size()));
    const std::int32_t e = std::min<std::int32_t>(m_search_end, static_cast<std::int32_t>(text.size()));
    const std::string parts[3] = {text.substr(0, static_cast<std::size_t>(s)),
                                  text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)),
                                  text.substr(static_cast<std::size_t>(e))};
    const COLORREF saved_text = GetTextColor(m_holder.dc), saved_back = GetBkColor(m_holder.dc);
    const int saved_mode = GetBkMode(m_holder.dc);
    // On a highlighted list row the text around the match is in the highlight text colour and the
    // match in the plain text colour on white; elsewhere the match is highlighted.
    const bool list = (m_flags & flag_list_highlight) != 0;
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            SetTextColor(m_holder.dc, list ? saved_text : GetSysColor(COLOR_HIGHLIGHTTEXT));
            SetBkColor(m_holder.dc, list ? RGB(255, 255, 255) : GetSysColor(COLOR_HIGHLIGHT));
            SetBkMode(m_holder.dc, OPAQUE);
        } else {
            SetTextColor(m_holder.dc, list ? GetSysColor(COLOR_HIGHLIGHTTEXT) : saved_text);
            SetBkColor(m_holder.dc, saved_back);
            SetBkMode(m_holder.dc, saved_mode);
        }
        if (i == 1)
            log("search match", cell, parts[1], GetBkColor(m_holder.dc), m_cell_column, m_cell_row);
        ext_text_out(at, parts[i], ETO_CLIPPED, cell);
        const SIZE size = get_text_extent(m_holder.dc, parts[i].c_str(), static_cast<int>(parts[i].size()));
        at = along(at, size.cx, 0);
    }
    SetTextColor(m_holder.dc, saved_text);
    SetBkColor(m_holder.dc, saved_back);
    SetBkMode(m_holder.dc, saved_mode);
}

// ---- cell kinds -----------------------------------------------------------------------------------------

void Spreadsheet_painter::draw_not_editable_mark(Sheet_point corner, int side) {
    // A grey triangle in the cell's corner at that side (1 left, 2 right); no other side has one.
    if (side != mark_left && side != mark_right)
        return;
    const std::int32_t d = side == mark_right ? -1 : 1;
    POINT p[3] = {
        {corner.x + 5 * d, corner.y + 1}, {corner.x + d, corner.y + 1}, {corner.x + d, corner.y + 5}};
    fill_polygon(p, 3, RGB(100, 100, 100), RGB(100, 100, 100));
    log("not editable", {std::min(corner.x, corner.x + 5 * d), corner.y + 1,
                         std::max(corner.x, corner.x + 5 * d), corner.y + 6});
}

bool Spreadsheet_painter::draw_text_cell(const variant& value, const variant& display, const Sheet_rect& cell,
                                         HICON icon, std::uint32_t flags) {
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return false;
    std::string text = display.IsEmpty() ? text_of(value) : text_of(display);
    std::uint32_t align = flags & cell_align_mask;
    bool hash = (flags & cell_hash) != 0;
    const bool numeric = is_numeric(value);
    if (align == 15) {
        align = numeric ? 2 : 0;
        hash = hash || numeric;
    }
    if ((numeric && (flags & cell_suppress_zero) && whole_number(value) == 0) ||
        (flags & cell_hide_on_summary))
        text.clear();
    if (flags & cell_not_editable)
        draw_not_editable_mark({cell.right, cell.top}, mark_right);
    const Sheet_rect in = inset(cell, margin(), margin(), margin(), margin());
    const std::int32_t icon_size = fit_icon_size(cell);
    if (icon) {
        const Sheet_point c = along(get_inner_origin_corner(in), 2 + icon_size / 2, icon_size / 2);
        DrawIconEx(m_holder.dc, c.x - icon_size / 2, c.y - icon_size / 2, icon, icon_size, icon_size, 0,
                   nullptr, 3);
        log("icon", {c.x - icon_size / 2, c.y - icon_size / 2, c.x + icon_size / 2, c.y + icon_size / 2}, {},
            0, m_cell_column, m_cell_row);
    }
    if (is_search_row(m_cell_row) &&
        (flags & (cell_current_row | cell_current_column)) == (cell_current_row | cell_current_column)) {
        draw_search_text(text, in, align);
        return true;
    }
    const Highlight_text_color_guard highlight(m_holder.dc,
                                               (m_flags & flag_list_highlight) && (flags & cell_current_row));
    Sheet_point at = fit_text(text, in, align, hash);
    if (icon)
        at = along(at, icon_size + 8, 0);
    ext_text_out(at, text, ETO_CLIPPED, in);
    return true;
}

bool Spreadsheet_painter::draw_dropdown_cell(const variant& value, const variant& display,
                                             const Sheet_rect& cell, HICON icon, std::uint32_t flags) {
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return false;
    std::string text = display.IsEmpty() ? text_of(value) : text_of(display);
    if (flags & cell_not_editable)
        draw_not_editable_mark({cell.right, cell.top}, mark_right);
    std::int32_t offset = 2;
    if (icon) {
        const std::int32_t size = fit_icon_size(cell);
        const Sheet_point c = along(get_inner_origin_corner(cell), 2 + size / 2, size / 2);
        DrawIconEx(m_holder.dc, c.x - size / 2, c.y - size / 2, icon, size, size, 0, nullptr, 3);
        offset = size + 7;
    }
    std::uint32_t align = flags & cell_align_mask;
    if (align == 15)
        align = 0;
    // The text's rectangle is the cell but the margin at the far end of its column axis; the text
    // starts past the icon's room and the start and top margins.
    Sheet_rect room = cell;
    if (is_transposed())
        (is_reversed() ? room.top : room.bottom) += is_reversed() ? margin() : -margin();
    else
        (is_reversed() ? room.left : room.right) += is_reversed() ? margin() : -margin();
    const Sheet_point at = along(fit_text(text, room, align, false), offset + margin(), margin());
    text_out(at, text);
    if ((flags & (cell_current_row | cell_current_column)) == (cell_current_row | cell_current_column) &&
        m_settings.focus_cell_mode == 0)
        draw_dropdown_button(cell, flags);
    return true;
}

bool Spreadsheet_painter::current_cell_button(std::uint32_t flags) const noexcept {
    return (flags & (cell_current_row | cell_current_column)) == (cell_current_row | cell_current_column) &&
           !(m_flags & flag_list_highlight) && m_settings.focus_cell_mode == 0;
}

void Spreadsheet_painter::draw_dropdown_button(const Sheet_rect& cell, std::uint32_t flags) {
    // At the far end of the column axis: 16 pixels along it, 17 across, 12 further back in the marked
    // column.
    const Sheet_point p = get_inner_origin_corner(cell);
    std::int32_t l = get_column_axis_length(cell) - 17;
    if (flags & cell_marked_column)
        l -= 12;
    const Sheet_point a = along(p, l, 0), b = along(a, 16, 17);
    Sheet_rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    r = inset(r, 2, 2, 1, 2);
    frame_3d(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    const RECT face = to_win(r);
    Gradient_mgr::instance().draw_color_gradient_shaded(m_holder.dc, RGB(255, 255, 255), 60, face,
                                                        is_transposed() ? 33 : 34, 0, 1);
    // A light edge up the left and along the top, a dark one down the right and back along the bottom.
    line({r.left, r.bottom}, {r.left, r.top}, RGB(254, 254, 254));
    line({r.left, r.top}, {r.right, r.top}, RGB(254, 254, 254));
    line({r.right, r.top}, {r.right, r.bottom}, RGB(164, 164, 164));
    line({r.right, r.bottom}, {r.left, r.bottom}, RGB(164, 164, 164));
    // The arrow: a small triangle pointing across the column axis, in the middle of the button.
    const std::int32_t w = get_column_axis_length(r), h = get_row_axis_length(r);
    const Sheet_point q = get_inner_origin_corner(r);
    const Sheet_point t[3] = {along(q, w / 3, h / 3), along(q, 2 * w / 3, h / 3), along(q, w / 2, 2 * h / 3)};
    POINT tri[3] = {{t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y}};
    fill_polygon(tri, 3, RGB(100, 100, 100), RGB(100, 100, 100));
    log("button", r, {}, 0, m_cell_column, m_cell_row);
}

void Spreadsheet_painter::draw_checkbox_cell(const variant& value, const Sheet_rect& cell) {
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    const std::int32_t cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
    const std::int32_t h = cell.bottom - cell.top, w = cell.right - cell.left;
    std::int32_t r = 5;
    if (h <= 10)
        r = (h - 2) / 2;
    if (w <= 10)
        r = (w - 3) / 2;
    if (r < 1)
        return;
    const Sheet_rect box{cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1};
    frame_3d(box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    const bool checked = whole_number(value) != 0;
    log("checkbox", box, checked ? "checked" : "", static_cast<std::uint32_t>(r), m_cell_column, m_cell_row);
    if (!checked)
        return;
    const COLORREF ink = GetTextColor(m_holder.dc);
    Sheet_point corner = get_inner_origin_corner({cx - r, cy - r, cx + r, cy + r});
    const Sheet_point a = along(corner, 0, r), b = along(corner, r, 2 * r), c = along(corner, 2 * r, 0);
    const int smoothing = CGDIObjectManager::SetSmoothingMode(m_holder.dc, 4);
    line(a, b, ink, 2);
    line(along(b, 1, 0), c, ink, 2);
    CGDIObjectManager::SetSmoothingMode(m_holder.dc, smoothing);
}

CZadIvoruDoc* Spreadsheet_painter::thread_document() {
    return Super_line_toolkit::thread_document();
}

std::int32_t Spreadsheet_painter::icon_angle() const noexcept {
    if (is_transposed())
        return is_reversed() ? 90 : 270;
    return is_reversed() ? 180 : 0;
}

HICON Spreadsheet_painter::rotate_icon(HICON icon) {
    const std::int32_t angle = icon_angle();
    if (!icon || angle == 0)
        return icon;
    if (const auto it = m_turned_icons.find(icon); it != m_turned_icons.end())
        return it->second;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return icon;
    const win32::Bitmap colour{info.hbmColor}, mask{info.hbmMask};
    BITMAP bm{};
    if (!colour.get() || !GetObject(colour.get(), sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return icon;
    const int w = bm.bmWidth, h = bm.bmHeight;
    const int tw = angle == 180 ? w : h, th = angle == 180 ? h : w;
    const win32::Memory_dc from(m_holder.dc), to(m_holder.dc);
    const win32::Bitmap turned_colour{CreateCompatibleBitmap(m_holder.dc, tw, th)};
    const win32::Bitmap turned_mask{CreateCompatibleBitmap(m_holder.dc, tw, th)};
    // Counter-clockwise, as the sheet's texts turn: a point (x, y) of the picture goes to ...
    const auto place = [&](int x, int y) -> POINT {
        switch (angle) {
        case 90:
            return {y, w - 1 - x};
        case 180:
            return {w - 1 - x, h - 1 - y};
        default: // 270
            return {h - 1 - y, x};
        }
    };
    for (const auto& [source, target] :
         {std::pair{colour.get(), turned_colour.get()}, std::pair{mask.get(), turned_mask.get()}}) {
        if (!source)
            continue;
        const win32::Selection a(from.get(), source), b(to.get(), target);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const POINT p = place(x, y);
                SetPixelV(to.get(), p.x, p.y, GetPixel(from.get(), x, y));
            }
    }
    ICONINFO out{TRUE, 0, 0, mask.get() ? turned_mask.get() : nullptr, turned_colour.get()};
    HICON turned = CreateIconIndirect(&out);
    if (!turned)
        return icon;
    m_turned_icons.emplace(icon, turned);
    return turned;
}

bool Spreadsheet_painter::draw_icon_cell(const variant& value, const variant& display, const Sheet_rect& cell,
                                         HICON icon, std::uint32_t flags) {
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return false;
    if (flags & cell_not_editable)
        draw_not_editable_mark({cell.right, cell.top}, mark_right);
    const std::int32_t size = fit_icon_size(cell);
    const Sheet_point c = along(get_inner_origin_corner(cell), 2 + size / 2, size / 2);
    if (icon) {
        // A two-colour icon draws in black on white, whatever the row's colours.
        const COLORREF saved_text = SetTextColor(m_holder.dc, RGB(0, 0, 0));
        const COLORREF saved_back = SetBkColor(m_holder.dc, RGB(255, 255, 255));
        DrawIconEx(m_holder.dc, c.x - size / 2, c.y - size / 2, icon, size, size, 0, nullptr, 3);
        SetTextColor(m_holder.dc, saved_text);
        SetBkColor(m_holder.dc, saved_back);
        log("icon", {c.x - size / 2, c.y - size / 2, c.x + size / 2, c.y + size / 2}, {}, 0, m_cell_column,
            m_cell_row);
    }
    std::string text = display.IsEmpty() ? text_of(value) : text_of(display);
    // The text starts past the icon, or past the room of one, and 2 pixels down.
    const Sheet_point start = along(get_inner_origin_corner(cell), (icon ? size : m_step) + 8, 2);
    if (is_search_row(m_cell_row) &&
        (flags & (cell_current_row | cell_current_column)) == (cell_current_row | cell_current_column)) {
        draw_search_text(text, cell, 0);
        return true;
    }
    const Highlight_text_color_guard highlight(m_holder.dc,
                                               (m_flags & flag_list_highlight) && (flags & cell_current_row));
    fit_text(text, cell, 0, false);
    text_out(start, text);
    return true;
}

void Spreadsheet_painter::draw_color_cell(const variant& value, const Sheet_rect& cell, std::uint32_t flags) {
    const COLORREF colour = static_cast<COLORREF>(whole_number(value));
    Sheet_rect r = inset(cell, 2, 2, 2, 2);
    if (IsTransparent(colour)) {
        r = inset(r, 1, 1, 1, 1);
        const COLORREF black = 0;
        line({r.left, r.top}, {r.right, r.top}, black);
        line({r.right, r.top}, {r.right, r.bottom}, black);
        line({r.right, r.bottom}, {r.left, r.bottom}, black);
        line({r.left, r.bottom}, {r.left, r.top}, black);
        log("colour outline", r, {}, colour, m_cell_column, m_cell_row);
    } else {
        fill(r, colour);
        log("colour", r, {}, colour, m_cell_column, m_cell_row);
    }
    if (current_cell_button(flags))
        draw_dropdown_button(cell, flags);
}

void Spreadsheet_painter::draw_pattern_cell(const variant& value, const Sheet_rect& cell,
                                            std::uint32_t flags) {
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    const long hatch = whole_number(value) - 1;
    const Sheet_rect r = inset(cell, 1, 1, 1, 2);
    fill(r, 0xFFFFFF);
    if (hatch >= HS_HORIZONTAL && hatch <= HS_DIAGCROSS) {
        const win32::Brush brush{CreateHatchBrush(static_cast<int>(hatch), GetTextColor(m_holder.dc))};
        const RECT w = to_win(r);
        SetBkColor(m_holder.dc, 0xFFFFFF);
        FillRect(m_holder.dc, &w, brush.get());
        log("pattern", r, {}, static_cast<std::uint32_t>(hatch), m_cell_column, m_cell_row);
    }
    if (current_cell_button(flags))
        draw_dropdown_button(cell, flags);
}

void Spreadsheet_painter::draw_windows_line_cell(const variant& value, const Sheet_rect& cell,
                                                 std::uint32_t flags) {
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    const long style = whole_number(value);
    const std::int32_t y = cell.top + (cell.bottom - cell.top) / 2;
    if (style >= PS_SOLID && style <= PS_NULL) {
        line({cell.left, y}, {cell.right, y}, GetTextColor(m_holder.dc), 1, static_cast<int>(style));
        log("line", {cell.left, y, cell.right, y + 1}, {}, static_cast<std::uint32_t>(style), m_cell_column,
            m_cell_row);
    }
    if (current_cell_button(flags))
        draw_dropdown_button(cell, flags);
}

bool Spreadsheet_painter::drew_none_entry(const variant& value, const Sheet_rect& cell, std::uint32_t flags) {
    if (value.GetType() != variant::vt_string || value.GetString().str() != "<none>")
        return false;
    draw_text_cell(value, {}, cell, nullptr, flags & ~cell_align_mask);
    return true;
}

void Spreadsheet_painter::draw_sline_cell(const variant& value, const Sheet_rect& cell, std::uint32_t flags) {
    if (drew_none_entry(value, cell, flags))
        return;
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    Super_line_parts parts;
    Super_line_toolkit::parse_parts(text_of(value), parts);
    CSuperLineInfo info(0, 0, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 1000, 1000, 1, 100, 100);
    UpdateSuperLine(info, parts, thread_document());
    const std::int32_t y = cell.top + (cell.bottom - cell.top) / 2;
    {
        CGDIState state;
        gdi.SetPen(m_holder.dc, PS_SOLID, 2, GetTextColor(m_holder.dc), &state);
        info.DrawSuperLine(m_holder.dc, {cell.left, y}, {cell.right, y}, 500, 500, 500, 7, 0, 0);
    }
    log("super line", {cell.left, y, cell.right, y + 2}, text_of(value), 0, m_cell_column, m_cell_row);
    if (current_cell_button(flags))
        draw_dropdown_button(cell, flags);
}

void Spreadsheet_painter::draw_bitmap_cell(const variant& value, const Sheet_rect& cell,
                                           std::uint32_t flags) {
    if (drew_none_entry(value, cell, flags))
        return;
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    const Sheet_rect r = inset(cell, 1, 1, 2, 2);
    vq_memory dib;
    if (const CZadIvoruDoc* doc = thread_document();
        doc && doc->GetBitmapById(whole_number(value), dib) && dib.GetData() && dib.GetSize() > 0) {
        const RECT whole{0, 0, static_cast<LONG>(figura::DIBWidth(dib)),
                         static_cast<LONG>(figura::DIBHeight(dib))};
        if (figura::PaintDIBDirect(m_holder.dc, to_win(r), dib, whole, 1))
            log("bitmap", r, {}, 0, m_cell_column, m_cell_row);
    }
    if (current_cell_button(flags))
        draw_dropdown_button(r, flags);
}

void Spreadsheet_painter::draw_circle(const Sheet_rect& cell, COLORREF colour, std::uint32_t align) {
    const Sheet_rect r = inset(cell, 2, 2, 2, 2);
    const std::int32_t d = m_step;
    Sheet_rect c{r.left, r.top, r.left + d, r.top + d};
    if (align & 2)
        c = {r.right - d, r.top, r.right, r.top + d};
    else if (align & 1) {
        const std::int32_t mid = r.left + (r.right - r.left) / 2;
        c = {mid - d / 2, r.top, mid + d / 2, r.top + d};
    }
    {
        CGDIState state;
        gdi.SetPen(m_holder.dc, PS_SOLID, 1, RGB(0, 0, 0), &state);
        gdi.SetBrush(m_holder.dc, colour, 0, 3, &state);
        draw_ellipse(m_holder.dc, c.left, c.top, c.right, c.bottom);
    }
    log("circle", c, {}, colour, m_cell_column, m_cell_row);
}

void Spreadsheet_painter::draw_circle_cell(const variant& value, const Sheet_rect& cell,
                                           std::uint32_t flags) {
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    // Sub-values on lines of their own: kind, colour, text (the kernel counts them from 0).
    const std::string s = text_of(value);
    const long kind = ExtractLongSubValue(s.c_str(), 0, '\n');
    const COLORREF colour = static_cast<COLORREF>(ExtractLongSubValue(s.c_str(), 1, '\n'));
    const vq_string text = ExtractStrSubValue(s.c_str(), 2, '\n');
    std::uint32_t align = flags & cell_align_mask;
    if (align > 14)
        align = 0;
    if (kind == 1) {
        draw_circle(cell, colour, align);
        return;
    }
    const COLORREF saved = GetTextColor(m_holder.dc);
    SetTextColor(m_holder.dc, colour);
    draw_text_cell(variant(text.c_str()), {}, cell, nullptr, flags);
    SetTextColor(m_holder.dc, saved);
}

const Color_intervals::Interval* Spreadsheet_painter::get_interval(std::int32_t column, std::int32_t row,
                                                                   long number) {
    const std::string text = m_source.cell_expression_text(column, row, expression_color_intervals);
    if (text.empty())
        return nullptr;
    auto it = m_intervals.find(text);
    if (it == m_intervals.end()) {
        // A definition that does not read holds no interval: the cell keeps the text colour.
        Color_intervals read;
        read.parse(text);
        it = m_intervals.emplace(text, std::move(read)).first;
    }
    return it->second.get_interval(number);
}

COLORREF Spreadsheet_painter::conditional_colour(std::int32_t column, std::int32_t row,
                                                 const variant& value) {
    COLORREF colour = GetTextColor(m_holder.dc);
    if (const Color_intervals::Interval* interval = get_interval(column, row, whole_number(value)))
        colour = interval->colour;
    return colour;
}

void Spreadsheet_painter::draw_conditional_text_cell(const variant& value, const Sheet_rect& cell,
                                                     std::int32_t column, std::int32_t row,
                                                     std::uint32_t flags) {
    const COLORREF colour = conditional_colour(column, row, value);
    const COLORREF saved = GetTextColor(m_holder.dc);
    SetTextColor(m_holder.dc, colour);
    draw_text_cell(value, {}, cell, nullptr, flags);
    SetTextColor(m_holder.dc, saved);
}

void Spreadsheet_painter::draw_conditional_circle_cell(const variant& value, const Sheet_rect& cell,
                                                       std::int32_t column, std::int32_t row,
                                                       std::uint32_t flags) {
    const COLORREF colour = conditional_colour(column, row, value);
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    const std::uint32_t align = flags & cell_align_mask;
    draw_circle(cell, colour, align == 15 ? 0 : align);
}

// ---- tree cells -------------------------------------------------------------------------------------------

void Spreadsheet_painter::draw_node_mark(const Sheet_rect& box, bool open) {
    fill(box, 0xFFFFFF);
    frame_3d(box, RGB(128, 128, 128), RGB(128, 128, 128));
    const std::int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const std::int32_t arm = std::max((box.right - box.left) / 2 - 2, 1);
    fill({cx - arm, cy, cx + arm + 1, cy + 1}, 0);
    if (!open)
        fill({cx, cy - arm, cx + 1, cy + arm + 1}, 0);
    log(open ? "node open" : "node closed", box, {}, 0, m_cell_column, m_cell_row);
}

void Spreadsheet_painter::draw_node_icon(Sheet_point corner, bool open) {
    // The program's shared tree icons, 530 by 425 HIMETRIC at the sheet's zoom, both measured along x.
    if (!g_GDIObjects.IsInitialized())
        g_GDIObjects.Init();
    HICON icon = g_GDIObjects.GetIcon(open ? CVQGDIObjects::icon_node_open : CVQGDIObjects::icon_node_closed);
    const std::int32_t w = std::max(dev_x(node_icon_width), 1), h = std::max(dev_x(node_icon_height), 1);
    const Sheet_point far = along(corner, w, h);
    const Sheet_rect box{std::min(corner.x, far.x), std::min(corner.y, far.y), std::max(corner.x, far.x),
                         std::max(corner.y, far.y)};
    if (icon)
        DrawIconEx(m_holder.dc, box.left, box.top, icon, box.right - box.left, box.bottom - box.top, 0,
                   nullptr, 3);
    log(open ? "node open" : "node closed", box, {}, 0, m_cell_column, m_cell_row);
}

void Spreadsheet_painter::draw_group_row_icon(Sheet_point corner) {
    // The program's icon of a group row with no rows under it, one tree step square.
    HICON icon =
        LoadIconA(mfc::rc::module_handle("vq_sheet_view"),
                  MAKEINTRESOURCE(group_row_icon_id)); // NOLINT(performance-no-int-to-ptr): a resource number
    const Sheet_point far = along(corner, m_step, m_step);
    const Sheet_rect box{std::min(corner.x, far.x), std::min(corner.y, far.y), std::max(corner.x, far.x),
                         std::max(corner.y, far.y)};
    if (icon)
        DrawIconEx(m_holder.dc, box.left, box.top, icon, box.right - box.left, box.bottom - box.top, 0,
                   nullptr, 3);
    log("group icon", box, {}, icon ? 1u : 0u, m_cell_column, m_cell_row);
}

SIZE get_text_extent(HDC dc, const char* text, int length) {
    SIZE size{};
    GetTextExtentPoint32(dc, text, length, &size);
    return size;
}

void draw_ellipse(HDC dc, int left, int top, int right, int bottom) {
    Ellipse(dc, left, top, right, bottom);
}

POINT get_brush_origin(HDC dc) {
    POINT origin{};
    GetBrushOrgEx(dc, &origin);
    return origin;
}

POINT set_brush_origin(HDC dc, int x, int y) {
    POINT previous{};
    SetBrushOrgEx(dc, x, y, &previous);
    return previous;
}

POINT set_brush_origin_point(HDC dc, POINT origin) {
    return set_brush_origin(dc, origin.x, origin.y);
}

void Spreadsheet_painter::fill_dotted_line(Sheet_point from, Sheet_point to) {
    // Every band is filled from the brush origin in force, so that the dots of all bands lie on one
    // checkerboard whatever pixel a band starts on (a line runs on unbroken from row to row); the
    // origin in force comes back afterwards.
    const POINT origin = get_brush_origin(m_holder.dc);
    const RECT band{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                    std::max(from.y, to.y)};
    FillRect(m_holder.dc, &band, static_cast<HBRUSH>(*CDC::GetHalftoneBrush()));
    set_brush_origin_point(m_holder.dc, origin);
    log("tree line", {band.left, band.top, band.right, band.bottom}, {}, 0, m_cell_column, m_cell_row);
}

void Spreadsheet_painter::draw_tree_lines(const Sheet_rect& cell, const Tree_data_item& rec,
                                          std::int32_t row) {
    const COLORREF saved_text = SetTextColor(m_holder.dc, RGB(0, 0, 0));
    const COLORREF saved_back = SetBkColor(m_holder.dc, RGB(255, 255, 255));
    const std::int32_t u = m_step;
    const Sheet_point origin = get_inner_origin_corner(cell);
    // Band lengths along the row axis are the cell's height.
    const std::int32_t h = cell.bottom - cell.top;
    const std::int32_t level = rec.level;
    const bool children = (rec.flags & Tree_data_item::flag_has_children) != 0;
    const bool collapsed = (rec.flags & Tree_data_item::flag_collapsed) != 0;
    bool sibling = false;
    if (level != 0) {
        // The walk to the row's next entry holds the presentation's rows.
        std::optional<tIndex_guard<Tree_data_item>> guard;
        if (m_contract)
            if (Tree_data_index_set* set = Presentation_resolver(m_contract).peek_active_set())
                guard.emplace(&Qarta_server::lock_state_of(), &set->lock_record(), 1);
        sibling = m_source.has_following_sibling(row);
    }
    // A band one pixel across from (x, y0) to (x, y1) along the row axis, and one along the column axis.
    const auto down = [&](std::int32_t x, std::int32_t y0, std::int32_t y1) {
        fill_dotted_line(along(origin, x, y0), along(origin, x + 1, y1));
    };
    if (level >= 2) {
        for (std::int32_t k = 2; k <= level; ++k) {
            const std::int32_t x = u / 2 + (k - 1) * u;
            // Levels 2 to 31 in the first mask from its second-highest bit down, 32 on in the second
            // from its highest.
            bool through = false;
            if (k <= 31)
                through = (rec.continuation_masks[0] >> (32 - k)) & 1u;
            else if (k <= 63)
                through = (rec.continuation_masks[1] >> (63 - k)) & 1u;
            if (through || (k == level && sibling))
                down(x, 0, h);
            else if (k == level)
                down(x, 0, u / 2); // the last of its siblings
        }
        fill_dotted_line(along(origin, u / 2 + (level - 1) * u, u / 2),
                         along(origin, u / 2 + level * u, u / 2 + 1));
    } else if (children) {
        fill_dotted_line(along(origin, u / 2, u / 2), along(origin, u / 2 + u, u / 2 + 1));
    }
    if (children && !collapsed)
        down(level < 2 ? u / 2 + u : u / 2 + level * u, u / 2, h);
    SetTextColor(m_holder.dc, saved_text);
    SetBkColor(m_holder.dc, saved_back);
}

void Spreadsheet_painter::draw_tree_cell(std::int32_t column, std::int32_t row, const Tree_data_item& rec,
                                         const Sheet_rect& cell, std::uint32_t flags,
                                         const std::string* label) {
    Sheet_clip_guard guard(m_holder, cell, 1);
    if (!guard.enabled() || rect_empty(m_holder.clip))
        return;
    const Column_definition* def = m_source.column(column);
    HICON icon = def && def->show_icon() ? cell_icon_handle(column, row) : nullptr;
    m_cell_level = rec.level;
    variant value;
    const std::string text = label ? *label : text_of(get_group_or_cell_value(value, column, row, rec));
    if (flags & cell_not_editable)
        draw_not_editable_mark({cell.right, cell.top}, mark_right);
    const std::int32_t u = m_step;
    const Sheet_point origin = get_inner_origin_corner(cell);
    const std::int32_t h = get_row_axis_length(cell);
    const std::int32_t level = rec.level;
    const std::int32_t x_node = level * u + u / 2;
    const bool children = (rec.flags & Tree_data_item::flag_has_children) != 0;
    const bool collapsed = (rec.flags & Tree_data_item::flag_collapsed) != 0;
    if (m_settings.tree_lines)
        draw_tree_lines(cell, rec, row);
    // Node and cell icons: a band's cell shows them on screen only, a headline's node icons only in a
    // column of group names and never a cell icon.
    bool node_icons = true, cell_icons = true;
    if (flags & cell_screen_icons)
        node_icons = cell_icons = m_settings.screen;
    else if (flags & cell_headline) {
        node_icons = def && def->is_group_name_displayed();
        cell_icons = false;
    }
    if (children && node_icons)
        draw_node_icon(along(origin, x_node - u * 14 / 10, 1), !collapsed);
    else if (!children && (rec.flags & Tree_data_item::flag_group_own_value) && !icon && node_icons)
        draw_group_row_icon(along(origin, x_node - u / 2, 0));
    const bool icon_drawn = icon && cell_icons && m_settings.tree_icons;
    if (icon_drawn) {
        const Sheet_point at = along(origin, x_node - u / 2, 1);
        const std::int32_t size = std::min(u, h - 1);
        DrawIconEx(m_holder.dc, std::min(at.x, at.x + (column_step().x + row_step().x) * size),
                   std::min(at.y, at.y + (column_step().y + row_step().y) * size), icon, size, size, 0,
                   nullptr, 3);
        log("icon", cell, {}, 0, column, row);
    }
    // The text leaves the room of the row's icon, where icons are shown; else it starts right after the
    // node, on the connector's end.
    std::int32_t text_start = x_node + 3;
    if (m_settings.tree_icons && (!m_source.is_fixed_kind() || (def && def->show_icon()) || icon_drawn))
        text_start = x_node + u;
    else if (!m_settings.tree_lines)
        text_start -= u / 2;
    const Sheet_point start = along(origin, text_start, 0);
    Sheet_rect text_rect = inset(cell, margin(), margin(), margin(), margin());
    std::string shown = text;
    if (is_search_row(row) &&
        (flags & (cell_current_row | cell_current_column)) == (cell_current_row | cell_current_column)) {
        // The searched text stays where the row's text stands, after the node and the icon's room.
        Sheet_rect search_rect = text_rect;
        if (column_step().x > 0)
            search_rect.left = std::max(search_rect.left, start.x);
        else if (column_step().x < 0)
            search_rect.right = std::min(search_rect.right, start.x);
        else if (column_step().y > 0)
            search_rect.top = std::max(search_rect.top, start.y);
        else if (column_step().y < 0)
            search_rect.bottom = std::min(search_rect.bottom, start.y);
        draw_search_text(shown, search_rect, 0);
        return;
    }
    const Highlight_text_color_guard highlight(m_holder.dc,
                                               (m_flags & flag_list_highlight) && (flags & cell_current_row));
    Sheet_point at = fit_text(shown, text_rect, 0, false);
    // Move the text's start along the column axis to the tree's text start.
    if (column_step().x)
        at.x = start.x;
    else
        at.y = start.y;
    m_tree_text_lead = std::max(text_start - margin(), 0);
    text_out(at, shown);
    m_tree_text_lead = -1;
}
