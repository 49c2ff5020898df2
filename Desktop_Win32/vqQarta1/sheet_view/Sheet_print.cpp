#include "sheet_view/Sheet_print.h"

#include "sheet_view/Sheet_geometry.h"
#include "sheet_view/Sheet_graphics_cells.h"
#include "sheet_view/Spreadsheet_table.h"

#include "print/Page_renderer.h"

#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Column_definition.h"

#include <algorithm>
#include <cstring>
#include <functional>

Sheet_page_target::~Sheet_page_target() = default;

bool Sheet_page_target::wants_page(int) {
    return true;
}

SIZE Renderer_page_target::printable_himetric() const {
    // The renderer gives the printable area in screen pixels.
    const SIZE px = m_renderer.GetPrintableSize();
    return {MulDiv(px.cx, 2540, print::Page_renderer::screen_dpi),
            MulDiv(px.cy, 2540, print::Page_renderer::screen_dpi)};
}

HDC Renderer_page_target::begin_page() {
    return m_renderer.BeginPage();
}

bool Renderer_page_target::end_page() {
    return m_renderer.EndPage();
}

namespace {

// The most pages one printout makes: a presenter that never reports an end still stops.
constexpr int max_pages = 100000;

std::int32_t visible_width(Column_definition* d) {
    return d && d->is_visible() ? std::max(d->get_width(), 0) : 0;
}

std::int64_t rows_length(Sheet_paint_source& source, std::int32_t first, std::int32_t last) {
    std::int64_t length = 0;
    for (std::int32_t r = std::max(first, 0); r <= last && r < source.row_count(); ++r)
        length += std::max(source.row_height(r), 0);
    return length;
}

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 0x7FFFFFFF));
}

// What a printed row is known by when the presenter loads the next page.
struct Row_mark {
    kernel::handle_t item = 0;
    std::uint16_t level = 0;
    std::uint8_t row_kind = 0;
    std::uint32_t keys[4] = {0, 0, 0, 0};

    static Row_mark of(const Tree_data_item* rec) {
        Row_mark m;
        if (rec) {
            m.item = rec->item;
            m.level = rec->level;
            m.row_kind = rec->row_kind;
            std::memcpy(m.keys, rec->group_keys, sizeof m.keys);
        }
        return m;
    }
    bool operator==(const Row_mark&) const = default;
};

std::int32_t find_row(Sheet_paint_source& source, const Row_mark& mark) {
    for (std::int32_t r = 0; r < source.row_count(); ++r)
        if (Row_mark::of(source.row_record(r)) == mark)
            return r;
    return -1;
}

} // namespace

std::vector<Sheet_print_band> sheet_print_bands(Sheet_paint_source& source, std::int32_t room) {
    std::vector<Sheet_print_band> bands;
    if (room <= 0)
        return bands;
    Sheet_print_band band;
    for (std::int32_t c = 0; c < source.column_count(); ++c) {
        const std::int32_t w = visible_width(source.column(c));
        if (w <= 0)
            continue;
        if (band.last >= band.first && static_cast<std::int64_t>(band.width) + w > room) {
            bands.push_back(band);
            band = {};
        }
        if (band.last < band.first)
            band.first = c;
        band.last = c;
        band.width = clamp32(static_cast<std::int64_t>(band.width) + w);
    }
    if (band.last >= band.first)
        bands.push_back(band);
    return bands;
}

std::int32_t sheet_print_rows(Sheet_paint_source& source, std::int32_t first, std::int32_t room) {
    const std::int32_t rows = source.row_count();
    if (first < 0 || first >= rows)
        return 0;
    std::int32_t n = 0;
    std::int64_t length = 0;
    while (first + n < rows && length + std::max(source.row_height(first + n), 0) <= room)
        length += std::max(source.row_height(first + n++), 0);
    return std::max(n, 1);
}

void paint_sheet_page(HDC page, SIZE printable, Sheet_paint_source& source, Cell_font_cache& fonts,
                      const Sheet_paint_settings& settings, const Spreadsheet_layout& sheet,
                      const Sheet_print_band& band, std::int32_t first, std::int32_t last,
                      std::vector<Sheet_paint_record>* log, Sheet_graphics_cells* drawings) {
    if (!page || printable.cx <= 0 || printable.cy <= 0 || band.last < band.first)
        return;
    using L = Spreadsheet_layout;
    const bool transposed = sheet.is_transposed();
    const std::int32_t column_room = transposed ? printable.cy : printable.cx;
    const std::int32_t row_room = transposed ? printable.cx : printable.cy;

    L l = blank_view_layout();
    l[L::layout_kind] = sheet.kind();
    l[L::header_size] = std::min(sheet[L::header_size], row_room);
    // The band's columns from the page's start; the rows from first on right under the header.
    std::int64_t before = 0;
    for (std::int32_t c = 0; c < band.first; ++c)
        before += visible_width(source.column(c));
    l[L::column_offset] = -clamp32(before);
    const std::int32_t column_extent = std::min(band.width, column_room);
    l[L::scroll_origin] = clamp32(rows_length(source, 0, first - 1));
    const std::int32_t row_extent =
        clamp32(std::min<std::int64_t>(l[L::header_size] + rows_length(source, first, last), row_room));
    l[transposed ? L::client_y : L::client_x] = column_extent;
    l[transposed ? L::client_x : L::client_y] = row_extent;

    // The page shows the band and the rows only: a column or a row that goes on beyond is cut there.
    const std::int32_t across = l[L::client_x];
    const std::int32_t down = l[L::client_y];
    const Sheet_rect client{0, 0, MulDiv(across, 10000, device_himetric_ratio(page, false)),
                            MulDiv(down, 10000, device_himetric_ratio(page, true))};
    Sheet_paint_settings quiet = settings;
    quiet.screen = false;
    Spreadsheet_painter painter(page, source, fonts, quiet, l, client, client);
    painter.set_log(log);
    painter.paint(nullptr, Spreadsheet_painter::layout_pass_mask(l));
    if (drawings == nullptr || drawings->count() == 0)
        return;
    // The drawings over their cells, on the rows' grounds, their cells' edges drawn again over them, as
    // the table paints them on screen; then they go back to the table's view.
    const Graphics_pen separator{settings.row_line_colour == CLR_INVALID ? GetSysColor(COLOR_BTNSHADOW)
                                                                         : settings.row_line_colour,
                                 1, PS_SOLID};
    drawings->set_row_looks(
        [&painter](std::int32_t row, Graphics_row& look) {
            const Spreadsheet_painter::Row_band b = painter.row_band(row);
            look.ground = b.ground;
            look.own_line = b.own_line;
            look.line = Graphics_pen{b.line_colour, b.line_width, b.line_style};
            look.group_colour = b.group_colour;
        },
        separator, settings.row_lines);
    const RECT area{client.left, client.top, client.right, client.bottom};
    drawings->paint(painter, area, true, [&painter](const Graphics_cell_record& r) {
        painter.redraw_cell_edges(r.first_column, r.first_row, r.bands);
    });
    drawings->set_row_looks(nullptr, separator, settings.row_lines);
}

int walk_sheet_row_pages(Spreadsheet_table& table, std::int32_t column_room, std::int32_t row_room,
                         const std::function<bool(std::int32_t first, std::int32_t last)>& page) {
    Sheet_paint_source* source = table.source();
    Sheet_table_presenter* presenter = table.presenter();
    if (!source || !presenter || column_room <= 0 || row_room <= 0)
        return 0;
    // The presenter loads a page of rows at a time, from the first.
    const std::int32_t position = presenter->row_bar_position();
    // A printed page has the header above its rows and no footer band below them.
    presenter->on_view_size_changed(column_room, row_room, table.layout()[Spreadsheet_layout::header_size],
                                    0);
    presenter->scroll_rows(1, 0);
    int pages = 0;
    std::int32_t first = 0;
    while (pages < max_pages && first < source->row_count()) {
        const std::int32_t last = first + sheet_print_rows(*source, first, row_room) - 1;
        ++pages;
        if (!page(first, last))
            break;
        // The next page starts after the last row walked, found again once the presenter moved on (it
        // may keep the data's last rows at the page's end, or not move at all).
        const Row_mark printed = Row_mark::of(source->row_record(last));
        const Row_mark top = Row_mark::of(source->row_record(0));
        presenter->scroll_rows(0, clamp32(rows_length(*source, 0, last) - presenter->state().row_scroll));
        const std::int32_t found = find_row(*source, printed);
        if (found < 0 && Row_mark::of(source->row_record(0)) == top)
            break; // the rows did not move on
        first = found >= 0 ? found + 1 : 0;
    }
    // The table shows what it showed before. A jump goes only where the view does not show already:
    // from the data's end the view comes back to where it stood.
    table.on_view_resized(0, 0, 0);
    presenter->scroll_rows(1, 10000);
    presenter->scroll_rows(1, position);
    return pages;
}

int print_sheet(Spreadsheet_table& table, Sheet_page_target& target, std::vector<Sheet_paint_record>* log) {
    Sheet_paint_source* source = table.source();
    const SIZE printable = target.printable_himetric();
    if (!source || !table.presenter() || printable.cx <= 0 || printable.cy <= 0)
        return 0;
    const Spreadsheet_layout sheet = table.layout();
    const bool transposed = sheet.is_transposed();
    const std::int32_t column_room = transposed ? printable.cy : printable.cx;
    const std::int32_t header =
        std::min(sheet[Spreadsheet_layout::header_size], (transposed ? printable.cx : printable.cy) - 1);
    const std::int32_t row_room = (transposed ? printable.cx : printable.cy) - header;
    const std::vector<Sheet_print_band> bands = sheet_print_bands(*source, column_room);
    if (bands.empty())
        return 0;

    int pages = 0;
    walk_sheet_row_pages(table, column_room, row_room, [&](std::int32_t first, std::int32_t last) {
        for (const Sheet_print_band& band : bands) {
            if (!target.wants_page(pages)) {
                ++pages;
                continue;
            }
            HDC page = target.begin_page();
            if (!page)
                return false;
            paint_sheet_page(page, printable, *source, table.fonts(), table.settings(), sheet, band, first,
                             last, log, &table.graphics_cells());
            ++pages;
            if (!target.end_page())
                return false;
        }
        return true;
    });
    return pages;
}
