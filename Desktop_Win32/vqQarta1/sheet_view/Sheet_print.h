// Printing a sheet: every row of its presentation, page by page, with the columns in bands that fit a
// page's width and the header band on each page, drawn at the printer's resolution. Printed pages show
// no selection, no current-cell frame and no expand marks.
//
//     Some_page_target pages(...);          // a printer, a preview
//     int printed = print_sheet(table, pages);
//
// The table's presenter loads the rows a page holds, one page after the other; the table shows what it
// showed before once the printout is done.
#pragma once

#include "sheet_view/Spreadsheet_painter.h"

#include <cstdint>
#include <functional>
#include <vector>

class Sheet_graphics_cells;
class Spreadsheet_table;
namespace print {
class Page_renderer;
}

// Where printed pages go, one page device context at a time.
class Sheet_page_target {
public:
    virtual ~Sheet_page_target();
    // The area inside the margins, in HIMETRIC: the room a page gives the sheet.
    virtual SIZE printable_himetric() const = 0;
    // A white page whose logical origin is the top-left corner of its printable area; null stops the
    // printout.
    virtual HDC begin_page() = 0;
    // Keeps the page; false stops the printout.
    virtual bool end_page() = 0;
    // Whether the page (0 the first) is to be drawn; the others are only counted.
    virtual bool wants_page(int number);
};

// The pages of the print stand-in's renderer (which keeps them for its preview, a PDF file or pictures).
class Renderer_page_target : public Sheet_page_target {
public:
    explicit Renderer_page_target(print::Page_renderer& renderer) noexcept : m_renderer(renderer) {}
    SIZE printable_himetric() const override;
    HDC begin_page() override;
    bool end_page() override;

private:
    print::Page_renderer& m_renderer;
};

// A run of visible columns printed side by side, and its width in sheet units.
struct Sheet_print_band {
    std::int32_t first = 0, last = -1;
    std::int32_t width = 0;
};

// The bands of the visible columns across a page `room` sheet units wide: as many columns as fit, and a
// column wider than the page alone in its band (cut at the page's edge). None for no room.
std::vector<Sheet_print_band> sheet_print_bands(Sheet_paint_source& source, std::int32_t room);

// How many rows from `first` fit whole into `room` sheet units along the row axis; at least one while
// rows are left, so that a row taller than a page still prints (cut).
std::int32_t sheet_print_rows(Sheet_paint_source& source, std::int32_t first, std::int32_t room);

// Paints the rows first..last of a band on a page of `printable` HIMETRIC, the first row right under the
// header band. `sheet` gives the orientation and the header's depth. With the sheet's drawings (its
// Gantt column), their bars, links and time scale are drawn in their cells as on screen.
void paint_sheet_page(HDC page, SIZE printable, Sheet_paint_source& source, Cell_font_cache& fonts,
                      const Sheet_paint_settings& settings, const Spreadsheet_layout& sheet,
                      const Sheet_print_band& band, std::int32_t first, std::int32_t last,
                      std::vector<Sheet_paint_record>* log = nullptr,
                      Sheet_graphics_cells* drawings = nullptr);

// Walks the table's rows page by page, each page `row_room` sheet units long: the presenter loads the
// rows of each page in turn and `page` gets the rows first..last of the source it shows whole (at
// least one while rows are left); `page` answers false to stop. Answers the pages walked. The table
// shows what it showed before once the walk is done.
int walk_sheet_row_pages(Spreadsheet_table& table, std::int32_t column_room, std::int32_t row_room,
                         const std::function<bool(std::int32_t first, std::int32_t last)>& page);

// Prints every row of the table's sheet; answers the pages printed (0 with nothing attached, no room or
// no visible column). With a log, what the pages drew goes into it.
int print_sheet(Spreadsheet_table& table, Sheet_page_target& target,
                std::vector<Sheet_paint_record>* log = nullptr);
