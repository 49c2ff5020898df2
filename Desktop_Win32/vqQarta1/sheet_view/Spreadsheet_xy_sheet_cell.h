// A whole spreadsheet inside one cell of an XY grid. The cell is the grid item the documents make for
// spreadsheet cells once the program installs it (install_spreadsheet_xy_cells); it owns a spreadsheet
// frame that shows the sheet in the cell's rectangle without scroll bars. Twenty sensors configure it:
// the sheet's source and actions, its layout, the graphics column fitting and the placeholder the screen
// can show instead of the sheet. Scripts ask it how many rows it shows and how they lie, and scroll it
// (through the "gui" object). It prints its sheet in pages of its own size, draws curved arrows to the
// cells its sensors name, and has a menu of its own on the right button.
#pragma once

#include "sheet_view/Spreadsheet_frame.h"
#include "sheet_view/Spreadsheet_xy_cell_layout.h"

#include "vqcore/update_request.h"
#include "vqgrid/grid_items.h"

#include <cstdint>
#include <string>
#include <vector>

class CVQXYItemFactory;
class iSensor_class;
class qCollection;
namespace print {
class Page_renderer;
}

class Spreadsheet_xy_sheet_cell : public Spreadsheet_xy_cell, public User_assistance_interface {
public:
    // The sensors' ids. Those up to `on_row_select` and from `commands` on are read when the sheet
    // opens; the others act as soon as their value changes.
    enum Sensor : long {
        source = 1,
        preset = 2,
        on_new_element = 3,
        on_f4 = 4,
        on_row_double_click = 5,
        reserved = 6,
        on_row_select = 7,
        laid_downwards = 8,
        fit_from_item_edge = 9,
        placeholder_shown = 10,
        placeholder_colour = 11,
        placeholder_text = 12,
        graphics_id = 13,
        arrow_from = 14,
        arrow_to = 15,
        fit_width = 16,
        fit_to_far_edge = 17,
        commands = 18,
        on_delete_element = 19,
        filter = 20,
    };
    static constexpr int sensor_count = 20;
    // The sensor class "Spreadsheet_xy_cell".
    static iSensor_class& sensors_class();

    // A cell with the sensors of the class given (null: none), as the documents make them.
    Spreadsheet_xy_sheet_cell(iSensor_class* sensors, CWnd* grid, const RECT& rect, int first, int second);
    // An empty cell without sensors.
    Spreadsheet_xy_sheet_cell();
    ~Spreadsheet_xy_sheet_cell() override;
    // A new empty cell: nothing of this one is copied.
    Spreadsheet_xy_sheet_cell* Clone() const override;
    // What the documents call to make a spreadsheet cell.
    static CVQGridItem* create();

    // What the frame is opened with.
    struct Frame_parameters {
        std::string source_expression, preset_expression, filter_expression, commands_expression;
        std::string action_on_new_element, action_on_f4, action_on_row_dbl_click, action_on_row_select,
            action_on_delete_element;
        std::string action_on_header_dbl_click, action_on_row_choice;
        std::string multi_select = "1";
        std::string secondary_text = "self.DrawAreaContent";
        int option_word = 2; // the layout kind: 5 laid downwards, else 2
        std::int32_t zoom = 10000;
        bool embedded = false;
        bool no_scroll_position_saving = true;
    };
    Frame_parameters frame_parameters();
    // A sensor's value as a number or a truth value (invalid or missing values read as 0).
    std::int32_t sensor_integer(long id);
    bool sensor_truth(long id) { return sensor_integer(id) != 0; }
    double sensor_number(long id);
    std::string sensor_text(long id);

    // Builds the frame once (again after invalidate_graphic): a child of the grid's window over the
    // cell's rectangle, opening the presentation the preset sensor names over the collection the grid
    // gives, else over the collection the source sensor's expression gives for the cell's item. False,
    // with the reason in last_error, when nothing could be opened.
    bool Init(qCollection* collection = nullptr);
    // The collection the source sensor's expression gives; null, with the reason in last_error, when it
    // gives none or fails.
    qCollection* evaluate_source();
    void invalidate_graphic() noexcept { m_state = (m_state | graphic_invalid) & ~initialised; }
    bool is_initialised() const noexcept { return (m_state & initialised) != 0; }
    const std::string& last_error() const noexcept { return m_error; }
    Spreadsheet_frame& frame() noexcept { return m_frame; }

    void SetRect(const RECT& rect) override;
    // The placeholder on screen while its sensor asks for it, otherwise the sheet.
    void Draw(CDC* pDC) override;
    void draw(HDC dc, bool screen);
    // Presses, moves and releases reach the sheet as they come (grid coordinates, MK_ flags), so that
    // columns resize and rows drag inside the cell as they do in a sheet of its own.
    bool OnLButtonDown(unsigned flags, POINT point) override;
    bool OnMouseMove(unsigned flags, POINT point) override;
    bool OnLButtonUp(unsigned flags, POINT point) override;
    bool OnLButtonDblClk(unsigned flags, POINT point) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;
    // The sheet has no work on a key's release: the grid item's own handling follows.
    bool OnKeyUp(unsigned key, unsigned flags) override { return Spreadsheet_xy_cell::OnKeyUp(key, flags); }
    // An Alt key stops a cell edit waiting to open; the key then goes on to the grid item and the grid.
    bool OnSysKeyDown(unsigned key, unsigned flags) override;
    bool OnChar(unsigned ch) override;
    // The cell's own menu for the area under the point (grid coordinates), owned by the grid's window;
    // the chosen command runs at once. False while no sheet is shown.
    bool OnRButtonDown(unsigned flags, POINT point);

    // The grid's notices: 1 and 16 the cell moved or was resized, 6 the zoom changed, 7 every sheet of
    // the thread showing the same presentation is to be refreshed, 8 the arrows are to be drawn (on
    // `dc`, the grid's screen).
    long OnGridMessage(int message, std::int32_t zoom = 10000, HDC dc = nullptr);
    // The XY factory's notices: the zoom is the factory's, and the arrows are drawn on the grid's
    // window.
    void OnGridMessage(long code) override;
    // A command of the cell's menus; true when the cell took it ("Riempi nel seguente" fills the chosen
    // columns of the selected rows). Freezing, copying and pasting rows are left to the grid.
    bool OnCommand(int id);
    // Update codes after which the graphics column is fitted again.
    long on_command(long code) override;
    long get_graphics_id() { return sensor_integer(graphics_id); }

    // Fits the sheet's first visible GRAPHICS column to the cell; false without one.
    bool fit_graphics_column();
    std::int32_t fitted_extent() const noexcept { return m_fitted_extent; }
    // The rectangle the grid items that hang on this cell lie against: the cell's, less the room its
    // fitted graphics column takes at the far end of the rows' axis (right, or bottom when laid
    // downwards; left or top when fitted to the far edge). The fitted extent is forgotten, so the next
    // fitting starts afresh. Without a graphics column, the cell's rectangle.
    RECT get_physical_rect_for_slaves();
    // The drawing limits and width the last fitting worked out.
    const Xy_fit_result& fit_limits() const noexcept { return m_fit_limits; }

    // What scripts ask of the sheet in the cell (0 while no sheet is open). Lengths are sheet units.
    std::int32_t get_current_rows_no() override;
    std::int32_t get_active_rows_area_height() override;
    std::int32_t get_vertical_shift() override;
    std::int32_t get_header_height() override;
    // Scrolls the rows by a length (negative: back); false while no sheet is open.
    bool shift_rows(std::int32_t amount) override;
    // Shows the rows a printed page of the cell's height starts with (pages count from 1); false when
    // no sheet is open or the sheet has fewer pages.
    bool go_to_page(int page) override;

    // Printing. Sizes are sheet units (HIMETRIC). The width the sheet's columns take, graphics columns
    // left out; the header and every row laid one after the other; the pages of the given size the rows
    // take (a row is not cut between two pages). The sheet shows what it showed before.
    std::int32_t calculate_print_required_width();
    std::int32_t calculate_print_required_height();
    int calculate_paginated_scene_pages_no(std::int32_t width, std::int32_t height);
    // Prints the sheet in pages of the cell's size, one after the other on the renderer's pages, each
    // with the header; answers the pages printed. With a log, what the pages drew goes into it.
    int print(print::Page_renderer& pages, std::vector<Sheet_paint_record>* log = nullptr);
    // The sheet as a picture (a metafile, or any device that takes one page): with page -1 the whole
    // scene, every row under the header in the cell's width; otherwise that page of the cell's size
    // (pages count from 1). Nothing is drawn, and false answered, for a page the sheet does not have.
    // The sheet shows what it showed before.
    bool print_to_emf(HDC dc, int page, std::vector<Sheet_paint_record>* log = nullptr);
    // Cells of a fixed-density grid (a printed page's layout) are listed with the printer
    // information while they live, and their sheet does not take the focus.
    bool is_registered_for_printing() const noexcept { return (m_state & printer_registered) != 0; }

    // The curved arrows to the cells whose graphics ids the arrow sensors name, on a screen device;
    // none while the placeholder is shown or for an id no cell of the grid has.
    void draw_arrows(HDC dc);
    // The first cell of the same grid with the graphics id; null when none.
    Spreadsheet_xy_sheet_cell* find_cell_by_graphics_id(long id);
    // The cells that live on the calling thread, the newest last.
    static const std::vector<Spreadsheet_xy_sheet_cell*>& cells_of_thread();

    // Changes of the sensors that act at once.
    static void on_layout_sensor(CFitClient* client, long id, long stage, long flags, void* subject);
    static void on_fit_sensor(CFitClient* client, long id, long stage, long flags, void* subject);
    static void on_look_sensor(CFitClient* client, long id, long stage, long flags, void* subject);

private:
    enum : std::uint32_t {
        initialised = 0x1,
        graphic_invalid = 0x2,
        frame_opened = 0x4,
        frame_activated = 0x8,
        printer_registered = 0x10,
    };
    // The XY factory of the grid the cell lies in; null for another grid or none.
    CVQXYItemFactory* xy_factory() const;
    void redraw();
    POINT to_sheet(POINT grid_point) const noexcept;
    // The first visible GRAPHICS column of the sheet; -1 when none.
    std::int32_t graphics_column();
    bool sheet_open() const noexcept;
    // The cell made ready, the source of its sheet when one is open to print; null otherwise.
    Sheet_paint_source* printed_sheet();

    // What the sheet's double click reads (kept before the frame, which outlives it not).
    Sheet_cell_settings m_cell_settings;
    Spreadsheet_frame m_frame;
    Frame_parameters m_parameters;
    std::uint32_t m_state = 0;
    std::int32_t m_fitted_extent = 0;
    Xy_fit_result m_fit_limits{};
    std::string m_error;
};

// Makes the documents create spreadsheet cells of this library from now on, and XY grids lay them out
// for the sheet cell kinds of their templates (5, 7 and 13) that no plug-in took before.
void install_spreadsheet_xy_cells();
