// The spreadsheet table: one sheet as the user works with it. It reads the sheet through a paint source
// (columns, loaded rows, values), hands every navigation, selection and edit to its presenter as command
// words, paints through the spreadsheet painter, runs the in-place cell editor, keeps the horizontal
// scroll of the columns and answers the scroll bars in ten-thousandths.
//
// The table owns no window: its holder (the spreadsheet frame, a control, a cell of a grid) forwards
// the window's keys, characters and mouse presses and asks it to paint. Pieces built elsewhere join it
// through the hooks: the incremental search, the tool scripts after column changes, the row drag and the
// user's messages. The cell popups (choices, calendar, colours) are its own unless a hook replaces them.
#pragma once

#include "sheet_view/Ascii_editor_delayed_runner.h"
#include "sheet_view/Cell_font_cache.h"
#include "sheet_view/Sheet_geometry.h"
#include "sheet_view/Sheet_graphics_cells.h"
#include "sheet_view/Sheet_key_commands.h"
#include "sheet_view/Spreadsheet_ascii_editor_handler.h"
#include "sheet_view/Spreadsheet_painter.h"
#include "sheet_view/Table_tool_scripts.h"

#include "figura/Mouse_manipulator.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Spreadsheet_table_interface.h"
#include "sheet_presenter/Graphics_container_array.h"
#include "sheet_presenter/Sheet_table_presenter.h"
#include "sheet_view/Column_animator.h"

#include "vqkernel/clipboard_items.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/kernel_handles.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/vq_maps.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class CEntityDocItem;
class Data_set_spreadsheet_presenter_with_sensors;
class Drag_object;
class Drawing_drag_latch;
class Presentation_resolver;
class qItem;
class Sheet_cell_popups;
class Sheet_typing_choices;
class Sheet_combo_typing;
class Spreadsheet_holder;
class Update_content_commands;
struct Open_combo_request;
class User_assistance_interface;

// One character as UTF-8 text.
std::string utf8_of(char32_t ch);

// Hit codes of a point of the table: the sheet geometry's action codes (Sheet_geometry::hit_test),
// and the table's drawings.
enum : std::uint32_t {
    sheet_hit_none = Sheet_geometry::action_none,
    sheet_hit_cell = Sheet_geometry::action_cell,
    sheet_hit_header = Sheet_geometry::action_header,
    // The row selector's edges: a row's lower edge, and where it meets the selector's own far edge.
    sheet_hit_row_edge = Sheet_geometry::action_row_border,
    sheet_hit_column_edge = Sheet_geometry::action_column_border,
    sheet_hit_corner_edge = Sheet_geometry::action_corner,
    // A column edge that sizes the column after it: its leading edge, or the edge before the floating
    // right-margin column.
    sheet_hit_leading_edge = Sheet_geometry::action_next_column_border,
    // The expand mark of a closed and of an open row (hit_test_point tells them; a press on either
    // opens or closes the row).
    sheet_hit_expand_closed = Sheet_geometry::action_expand_closed,
    sheet_hit_expand_open = Sheet_geometry::action_expand_open,
    // The current cell, when a click on it opens its popup.
    sheet_hit_combobox = Sheet_geometry::action_combobox,
    sheet_hit_date = Sheet_geometry::action_date,
    sheet_hit_dictionary_box = Sheet_geometry::action_dictionary_box,
    // A cell of a numbering column: a click selects the whole row.
    sheet_hit_row_selector = Sheet_geometry::action_numbering,
    sheet_hit_color = Sheet_geometry::action_color,
    sheet_hit_pattern = Sheet_geometry::action_pattern,
    sheet_hit_sline = Sheet_geometry::action_sline,
    sheet_hit_windows_line = Sheet_geometry::action_windows_line,
    sheet_hit_bitmap = Sheet_geometry::action_bitmap,
    sheet_hit_font = Sheet_geometry::action_font,
    // The current cell, editable: a click starts the editor a little later.
    sheet_hit_edit_cell = Sheet_geometry::action_edit,
    sheet_hit_graphics = 0x800000, // a drawing of a GRAPHICS column or of the footer
    // What hit_test_point answers over a drawing.
    sheet_hit_point_graphics = 0x10000,
};
// Flags of hit_test_point: bit 0 no row under the point (no action on it).
enum : std::uint32_t { sheet_hit_flag_no_row = 0x1 };
// The cursors the table asks for, by resource number: the program's own over the row selector, the
// system's for the rest.
inline constexpr int row_selector_cursor = 451;
enum : int {
    sheet_cursor_arrow = 32512,
    sheet_cursor_size_nwse = 32642,
    sheet_cursor_size_nesw = 32643,
    sheet_cursor_size_we = 32644,
    sheet_cursor_size_ns = 32645,
};

// A cell of a row: an ordinary one, or the current cell in any of its click zones.
constexpr bool is_body_cell_hit(std::uint32_t code) noexcept {
    return code == sheet_hit_cell || code >= sheet_hit_combobox;
}

struct Sheet_hit {
    std::uint32_t code = sheet_hit_none;
    std::int32_t column = -1, row = -1;
    Sheet_rect cell{}; // device rectangle of the hit cell (of the header cell for header codes)
    bool beyond_rows = false;
    std::uint32_t action = 0; // the geometry's action code, expand marks included
};

class Spreadsheet_table;
struct iSearch_request;

// What the holder keeps for the sheet's cells that a double click reads: its flags word (low two bits
// 1: a row's double click without a script of its own runs the presenter's default action), the
// header's and the rows' double-click scripts, and the item they run with (the holder's first sensor
// item).
struct Sheet_cell_settings {
    enum : std::uint32_t { default_double_click = 1 };
    std::uint32_t flags = 0;
    std::string header_double_click, row_double_click;
    qItem* context_item = nullptr;
};

// The window that carries the sheet's scroll bars, as the table's drawings ask for theirs: whether it
// keeps bars at all, a new bar for a drawing (id, 0 horizontal or 1 vertical), the first bar with an
// id, and the removal of a drawing's bar. The holder owns its bars.
class Sheet_scroll_bar_holder {
public:
    virtual ~Sheet_scroll_bar_holder();
    virtual bool has_scroll_bars() const = 0;
    virtual Scrollbar* create_scroll_bar(long id, int orientation) = 0;
    virtual Scrollbar* find_scroll_bar(long id) = 0;
    virtual void remove_scroll_bar(long id) = 0;
    // Glides the holder's bar `id` (101010 the rows, 202020 the columns) the other way by `value`
    // pixels, as a wheel turn would; an id that is not one of the holder's own bars does nothing.
    virtual void scroll_by(long id, long value) = 0;
    // Where the repaints of the drawings a bar scrolled go; none by default.
    virtual User_assistance_interface* drawing_update_target() { return nullptr; }
    // Queues an update code for the holder after the table changed its column preset (the holder tells
    // the other views of that preset as well); by default it goes to the drawings' update target.
    virtual void post_column_change(std::uint32_t code);
    // The window that holds the table (its presses' client coordinates); none by default.
    virtual HWND holder_window() const { return nullptr; }
    // Auto-scroll while a press of the sheet drags near the holder's bars (client coordinates): the
    // status at a point (0 none, 5 up, 6 down, 7 left, 8 right), a scroll for the status, and one
    // animated step of it. Nothing scrolls by default.
    virtual int get_autoscroll_status(POINT client) {
        (void)client;
        return 0;
    }
    virtual void do_autoscroll(int status, POINT client) {
        (void)status;
        (void)client;
    }
    virtual void do_single_animated_scroll(int status, int step) {
        (void)status;
        (void)step;
    }
    // The holder's rectangle in the client coordinates of its window, and the same moved to (0, 0).
    // By default the window's client area; empty without a window.
    virtual void get_frame_rect(RECT& rect) const;
    virtual void get_frame_extent(RECT& rect) const;
    // Both corners of a rectangle converted in place between the window's client coordinates and the
    // screen's; left as it is without a window.
    virtual void client_to_screen(RECT& rect) const;
    virtual void screen_to_client(RECT& rect) const;
};

// The table is the data container of its sheet: the presentation registers it with the kernel, which
// hands it the item changes of the sheet's items in the idle pass. It hosts the sheet's drawings: the
// room they need above and below the rows becomes the margins of its contract and the depths of its
// header and footer bands.
class Spreadsheet_table : public Tree_data_container,
                          public Clipboard_paste_destination,
                          public Spreadsheet_table_interface,
                          private Graphics_cells_host,
                          private Mouse_manipulator,
                          private Spreadsheet_edit_host {
public:
    // HIMETRIC per 10000 pixels: the screen's density as the kernel measured it, 96 dpi until then.
    static constexpr std::int32_t default_himetric_ratio = 264583;
    static std::int32_t himetric_ratio() noexcept;
    // The same along the screen's vertical axis.
    static std::int32_t himetric_ratio_y() noexcept;
    static constexpr std::int32_t default_header_depth = 500;
    static constexpr int min_column_px = 20;
    static constexpr int min_row_px = 15;
    static constexpr int edge_px = 3; // a column edge catches the pointer this close
    static constexpr int drag_px = 4; // a press becomes a row drag once the pointer moved this far
    // Scroll bar identifiers.
    enum : int { vertical_bar = 101010, horizontal_bar = 202020 };

    struct Hooks {
        // An incremental search in a column, seeded with a character (0: none); true when it ran.
        std::function<bool(Spreadsheet_table&, std::int32_t column, char32_t seed)> incremental_search;
        // A popup of the focus cell (combo, date, colour, dictionary) on its device rectangle; when
        // unset, the table opens its own.
        std::function<bool(Spreadsheet_table&, std::int32_t column, std::int32_t row, const Sheet_rect& cell,
                           char32_t seed)>
            popup;
        // The tool script that hears of changed column widths (1) or order (2).
        std::function<void(Spreadsheet_table&, int what)> tool_script;
        // A drag of the row started at a press on it.
        std::function<void(Spreadsheet_table&, std::int32_t row, POINT start)> row_drag;
        // The double click on a row, when the holder has an action for it.
        std::function<bool(Spreadsheet_table&, std::int32_t column, std::int32_t row)> row_double_click;
        // In choice-list mode: the cell becomes the popup's choice (the popup's loop ends); true when
        // the popup took it.
        std::function<bool(Spreadsheet_table&, std::int32_t column, std::int32_t row)> choose_cell;
        // The double click on a column's header, when the holder has a script for it.
        std::function<void(Spreadsheet_table&, std::int32_t column)> header_double_click;
        // A message for the user.
        std::function<void(const std::string&)> message;
        // The table's look changed: the holder repaints.
        std::function<void()> invalidate;
        // Only these parts of the table changed (device rectangles): the holder repaints them. When
        // unset, the whole table is repainted instead.
        std::function<void(const std::vector<RECT>&)> invalidate_parts;
    };

    Spreadsheet_table();
    ~Spreadsheet_table() override;
    Spreadsheet_table(const Spreadsheet_table&) = delete;
    Spreadsheet_table& operator=(const Spreadsheet_table&) = delete;

    // Attachment: the sheet as the painter reads it and the presenter that runs its commands; both
    // stay the caller's and must outlive the attachment. detach ends a running edit first.
    void attach(Sheet_paint_source* source, Sheet_table_presenter* presenter);
    void detach();
    // The kernel's item changes reach the presenter; the table draws again the rows that came, went,
    // moved, changed their selection or were computed afresh, and no other.
    void data_changed(Container_info* info, Item_move_message* messages) override;
    // Runs a change of the presenter's rows made from outside the table (a knob opening rows for a
    // link) and repaints the rows it changed.
    void follow_rows_changed_by(const std::function<void()>& change);
    // The device band of a loaded row across the whole table, its closing grid line included; empty
    // when it is not in view. On a transposed sheet the band stands upright.
    RECT row_band(std::int32_t row) const;
    bool is_attached() const noexcept { return m_source && m_presenter; }
    Sheet_paint_source* source() const noexcept { return m_source; }
    Sheet_table_presenter* presenter() const noexcept { return m_presenter; }
    Hooks& hooks() noexcept { return m_hooks; }

    // ---- transfers -------------------------------------------------------------------------------------
    // Where a paste lands (the kernel's clipboard asks): 1 without a sheet presenter, 2 refused (the
    // clipboard is off, a column is ordered by hand, no place to land), else the presenter's answer for
    // the focused row, the row under the point or, below the rows, the focused item.
    int find_paste_target(std::uint32_t id, Clipboard_destination_info& destination) override;
    // The communicator of the item of the row whose ordinary cell lies under the client point; null
    // elsewhere.
    CEntityDocItem* get_drop_target(std::int32_t x, std::int32_t y, std::uint32_t unused = 0);
    // Around a drag and its drop, forwarded to the sheet's presenter: the focused item onto the drag's
    // items (a sheet that keeps its own selection), the items to select emptied for what the drop
    // brings (null without a presenter), and the paste counted so that they become the selection.
    bool put_custom_selection_to_clipboard(std::vector<kernel::handle_t>& drag_items);
    std::vector<kernel::handle_t>* on_before_drop();
    void on_after_drop(std::uint32_t word);
    // Files dropped from the shell: the drop handler runs once per file, with the row under the drop
    // point (none off the rows) as "choice" and the target item as its self. The drop is finished; what
    // the handler did is answered (its error text for the user).
    struct Dropped_files {
        int ran = 0, skipped = 0, failed = 0;
        std::string error;
    };
    Dropped_files on_drop_files(HDROP drop, const std::string& handler, qItem* target_item);
    Sheet_paint_settings& settings() noexcept { return m_settings; }
    Cell_font_cache& fonts() noexcept { return m_fonts; }
    // The presentation contract the sheet shows (not owned; the holder clears it before the contract
    // goes). Its first two margins are the depths of the header and footer bands, and the drawings'
    // margins go to it. Without one the table keeps those depths itself, from the default header.
    void set_contract(Presentation_contract* contract);
    Presentation_contract* contract() const noexcept { return m_contract.get(); }
    // The presentation tools' undo and redo callbacks, run after an undo or a redo when the
    // presentation's settings ask for them ("Run Undo/Redo Callback"); false when they did not run.
    bool undo_callback();
    bool redo_callback();

    // What the holder hands the table when it shows a presentation: the sheet as the painter reads it
    // and its presenter, whether the holder may take the focus, its multi-select expression (empty:
    // none), its target item, whether the presentation had no general settings when it was opened (it
    // is shown for the first time), and the call its tool scripts get (none: no tool scripts run).
    struct Presentation_attachment {
        Sheet_paint_source* source = nullptr;
        Sheet_table_presenter* presenter = nullptr;
        bool can_take_focus = true;
        std::string multi_select;
        qItem* target = nullptr;
        bool first_showing = false;
        // Whether the holder has parameters of its own, and their action on a row's selection: the
        // knob gets the target item and the action.
        bool has_parameters = false;
        std::string row_select_action;
        // The host's own data, handed to the knob right after the target item.
        void* host_data = nullptr;
        std::function<Table_tool_scripts::Call()> tool_call;
        // The flags of the presenter's first refresh of the presentation (its update context's).
        std::uint32_t refresh = 0;
        // The holder's numeric presentation id (the form control's id).
        std::int32_t presentation_id = 0;
    };
    // Shows the contract's presentation: the table becomes the viewer of its sheet, the sheet's option
    // bits, the first set-up and attach tool scripts (and the group-attributes one, which waits for the
    // collected rows, when the presentation wants a handler set up), the knob into the sheet, "Target"
    // bound to the target item, the multi-select expression, the header the settings may hide, then
    // the presenter's first refresh with the attachment's flags. Answers that refresh's answer (0
    // without a presenter); 0, with the contract kept and the table as it was otherwise, when the
    // presentation gives no data sheet.
    std::int32_t attach_presentation(Presentation_contract& contract, Presentation_resolver& resolver,
                                     const Presentation_attachment& attachment);
    // The presentation id of the holder that attached the shown presentation (0: none given).
    std::int32_t presentation_id() const noexcept { return m_presentation_id; }
    void set_presentation_id(std::int32_t id) noexcept { m_presentation_id = id; }
    // The choice list of a combo popup: its header is 450 sheet units deep and the other margins are 0;
    // the sheet keeps no position of its own, and its presenter refreshes it over the popup's view area
    // with every row repainted. 0 when the presentation gives no data sheet.
    std::int32_t attach_combo_presentation(Presentation_contract& contract, Presentation_resolver& resolver,
                                           Sheet_paint_source* source, Sheet_table_presenter* presenter);
    static constexpr std::int32_t combo_header_depth = 450;
    // Evaluates the holder's multi-select expression on the target item: a long, boolean, number or
    // date by its value, a text by its leading number, an object as set, anything else (and an
    // expression that fails) as 0. Non-zero allows several selected rows in the sheet.
    static bool evaluate_multi_select(const std::string& expression, qItem* target);
    // The data sheet the table holds (one counted reference): the presentation's, once one is attached;
    // before that an empty one, made on first use with room for 25 rows and 60 columns. get_data_sheet
    // makes it and answers nothing; get_sheet answers it (null only where none could be made), and
    // lacks_sheet whether there is still none after trying; ensure_data_sheet is get_data_sheet.
    void get_data_sheet();
    iData_set_spreadsheet* get_sheet();
    bool lacks_sheet();
    void ensure_data_sheet() { get_data_sheet(); }
    void apply_multi_select(iData_set_spreadsheet& sheet, const std::string& expression, qItem* target);
    // A combo popup that builds its list anew (the request's option_refresh clear) lets the presenter
    // of the sheet it showed go first: the presenter is unbound and the sheet and the contract forget
    // it. A request that refreshes the parts it has keeps it.
    void destroy_sheet_presenter(const Open_combo_request& request);

    // ---- size, geometry and painting -------------------------------------------------------------------
    // The holder's new rectangle in its window (pixels): the data sheet (made when missing) takes its
    // left and top as its device origin, and the table keeps the rectangle as its client.
    void set_view_origin(const RECT& rect);
    // After a new rectangle (the three words are not read): the holder's client rectangle in unzoomed
    // HIMETRIC (each length first at the screen's ratio, truncated, then unzoomed, rounded) becomes the
    // contract's view rectangle and the room the presenter lays the rows out over. Nothing without the
    // data sheet or a presenter.
    void on_view_resized(int, int, int);
    // The view's size in unzoomed HIMETRIC for client lengths in pixels, as on_view_resized hands it on.
    std::pair<std::int32_t, std::int32_t> view_size_in_himetric(std::int32_t width,
                                                                std::int32_t height) const noexcept;
    const RECT& client() const noexcept { return m_client; }
    // The zoom in ten-thousandths: its holder's parameters' zoom; 10000 when its holder has no
    // parameters (the open-combo popup) or nothing holds the table.
    std::int32_t zoom() const noexcept;
    // The zoom the sheet is laid out at, as the last set_zoom left it (10000 before any).
    std::int32_t sheet_zoom() const noexcept { return m_zoom; }
    // A new zoom in ten-thousandths for the holder's parameters, the presentation and the sheet; answers
    // the sheet's zoom before.
    std::int32_t set_zoom(std::int32_t zoom);
    std::int32_t header_depth() const noexcept { return m_header; }
    std::int32_t footer_depth() const noexcept { return m_footer; }
    // The data sheet's layout with what the table shows set in it: its kind, zoom, client, bands,
    // column scroll, device offsets and the preset's marker columns (apply_view_words), and the
    // presenter's row scroll and current cell.
    Spreadsheet_layout layout() const;
    void apply_view_words(Spreadsheet_layout& layout) const;
    Sheet_geometry geometry() const;
    // Paints what the update rectangle and the holder's pending commands name (the refresh's scroll
    // and repaint commands, taken by the painter; the holder's own stay in the list, in order) within
    // the client rectangle; the update region goes to the painter (may be none). Without a column set
    // the holder's client rectangle is filled white.
    void paint(HDC dc, const RECT& client, const RECT& update, HRGN region = nullptr,
               Update_content_commands* commands = nullptr);
    // What the paints draw is recorded there (none: nothing is recorded).
    void set_paint_log(std::vector<Sheet_paint_record>* log) noexcept { m_paint_log = log; }
    // The running edit over what the painter draws again, clipped to the zone the edited column shows
    // in: the left or the right margin, else the cell body.
    void paint_cell_editor(Spreadsheet_painter& painter);
    static Sheet_rect cell_editor_zone(const Sheet_geometry& geometry, std::int32_t column);
    // A table shown inside a combo popup lists choices: its current row shows as a list's highlight.
    void set_choice_list_mode(bool on) noexcept { m_choice_list_mode = on; }
    bool is_choice_list_mode() const noexcept { return m_choice_list_mode; }
    // Choice-list mode: the current cell becomes the popup's choice and the presenter hears of the
    // selection; false outside choice-list mode, without a presenter or when the popup takes nothing.
    bool choose_current_cell();
    // Choice-list mode: Enter chooses the current cell; any other key, or a table not listing
    // choices, is not taken.
    bool on_choice_key(UINT key);
    // Choice-list mode: a left press at a client point chooses the row's cell it hits (headers and
    // the room below the rows choose nothing).
    bool press_in_choice_list(POINT point);
    // Set by the combo popup around its own painting: the current row shows in its row colour.
    void set_row_colour_focus(bool on) noexcept { m_row_colour_focus = on; }
    // The text of the incremental search that runs, empty when none does; the out text is the answer.
    std::string& get_search_text(std::string& out) const;
    // The drawings of the GRAPHICS columns and the footer, asked of the presenter again; they are
    // painted after the cells.
    void refresh_graphics_cells();
    // The drawings by the row types the sheet shows, brought up to date with the drawings and the
    // rows: a drawing the user works in is the current one, else the first column's.
    const Graphics_container_array& graphics_container_array();
    // Lays out and paints every drawing after the cells, with the painter of this paint: the rows' grounds
    // and lines show behind the drawings, and the edges of each drawing's cells are drawn again over it.
    void paint_graphics_cells(Spreadsheet_painter& painter);
    // A drawing's rectangles on the painter's device: the one it is drawn in, its column's full one and
    // a footer's extended one (Sheet_graphics_cells::get_graphics_cell_rects).
    void get_graphics_cell_rects(Sheet_rect& draw, Sheet_rect& full, Sheet_rect& extended,
                                 const Graphics_cell_record& record,
                                 const Spreadsheet_painter& painter) const;
    // The rectangle of a drawing in a right-margin column.
    static void get_right_margin_graphics_rect(const Sheet_geometry& geometry, Sheet_rect& out,
                                               std::int32_t column, std::uint32_t bands);
    // The part of a drawing to draw in the painter's pass; false when nothing is to be drawn.
    bool get_graphics_cell_visible_rect(Sheet_rect& out, const Sheet_rect& known,
                                        const Graphics_cell_record& record,
                                        const Spreadsheet_painter& painter) const;
    // A drawing's draw origin follows the sheet's scroll position.
    void update_graphics_origin(Graphics_cell_record& record, const Spreadsheet_painter& painter);
    // The stretch of the sheet a scroll bar of its holder may take (client pixels): a drawing's own bar
    // runs beside its drawing; the sheet's own bars (101010, 202020) keep off the drawings of the margin
    // columns. Any other id leaves the rectangle as it was.
    void get_scroll_bar_area(RECT& rect, long id) const;
    Sheet_graphics_cells& graphics_cells() noexcept { return m_graphics; }
    // The sheet whose drawing the container is; null when no sheet holds it.
    static Spreadsheet_table* hosting(const Graphics_container& container);
    // A ruler of a drawing moved: the rows are laid out again below a header of that depth.
    void relayout_for_header(std::int32_t value);
    // Where the drawings' scroll bars come from (not owned); none: the drawings have none.
    void set_scroll_bar_holder(Sheet_scroll_bar_holder* holder) noexcept { m_bar_holder = holder; }
    Sheet_scroll_bar_holder* scroll_bar_holder() const noexcept { return m_bar_holder; }
    // The window that frames the table, as the tools dragging across its drawings scroll it (not
    // owned); null: nothing frames it.
    void set_spreadsheet_holder(Spreadsheet_holder* holder) noexcept { m_spreadsheet_holder = holder; }
    Spreadsheet_holder* get_spreadsheet_holder() const noexcept { return m_spreadsheet_holder; }
    // The host of the table's drawings: its Graphics_container_holder part.
    Graphics_container_holder* graphics_container_holder() noexcept { return this; }
    // Which drawing a link tool at the point links to (see Sheet_graphics_cells::find_link_target).
    long find_link_target(POINT point, Link_target_tool& tool, long extra, CGraphItemArea*& area) {
        return m_graphics.find_link_target(point, tool, extra, area);
    }
    // Limits for the drawings (see Sheet_graphics_cells::set_limits).
    void set_limits(unsigned mask, const RECT& limits) {
        m_graphics.set_limits(mask, limits);
        changed();
    }
    // The client rectangle in HIMETRIC at the screen's pixel ratio, whatever the zoom: truncated toward
    // zero, so a flipped rectangle gives a negative length.
    std::int32_t get_view_width() const noexcept;
    std::int32_t get_view_height() const noexcept;
    // A length the presenter keeps with the view, given in HIMETRIC and kept in pixels.
    void set_view_extent(std::int32_t himetric) noexcept;
    std::int32_t get_view_extent() const noexcept;
    // The two words the kernel keeps with the view (both 1 at first).
    void set_size_pair(std::int32_t first, std::int32_t second) noexcept { m_size_pair = {first, second}; }
    std::pair<std::int32_t, std::int32_t> get_size_pair() const noexcept { return m_size_pair; }
    // What the kernel asks of the table as its viewer: a query it puts is taken; an out word it hands
    // over is cleared; whether a value names the table's own window (the spare rectangle's third word,
    // 0 unless set); the column cache word (the first of the tree words).
    std::int32_t accepts_query(std::int32_t /*query*/) const noexcept { return 1; }
    static void clear_out_word(std::int32_t& out) noexcept { out = 0; }
    bool is_own_window(std::int32_t value) const noexcept { return value == m_spare_rect.right; }
    std::int32_t get_column_cache() const noexcept { return m_tree_words[0]; }
    // The holder's rectangle in its window's client coordinates and the same at (0, 0), and rectangles
    // converted in place between those coordinates and the screen's, as the holder answers them. A
    // table without a holder answers its own client rectangle and converts nothing.
    void get_frame_rect(RECT& rect) const;
    void get_frame_extent(RECT& rect) const;
    void client_to_screen(RECT& rect) const;
    void screen_to_client(RECT& rect) const;
    // The view rectangle in pixels at the origin: the frame extent.
    void get_client_rect(RECT& rect) const { get_frame_extent(rect); }
    // The table is the sheet's selection container. Another container took the program's selection,
    // or it was cleared, while this one held it: the sheet's presenter drops the marks of its rows and
    // reads the selection again.
    void on_clear_selection() override;
    // ---- the sheet's viewer (Spreadsheet_table_interface)
    // The presenter changed the sheet's columns: the painted columns are the presenter's preset now and
    // the holder repaints; 0 (nothing done) while the table shows no sheet.
    std::int32_t on_columns_changed() override;
    Clipboard_paste_destination* get_paste_destination() override { return this; }
    std::int32_t get_active_graphics_column(int) override { return active_graphics_column(); }
    const Graphics_container_array* get_graphics_container_array() override {
        return &graphics_container_array();
    }
    Spreadsheet_holder* get_holder() override { return m_spreadsheet_holder; }
    // The view's data server, as the kernel asks for it.
    CFitServer& get_data_server() noexcept { return m_data_server; }
    // The drawings of the sheet by index; null for an index outside them.
    int get_graphics_cell_count() const noexcept { return m_graphics.count(); }
    const Graphics_cell_record* get_graphics_cell(int index) const noexcept {
        return index >= 0 && index < m_graphics.count() ? &m_graphics.at(index) : nullptr;
    }
    // The column of the current drawing: the column drawing the user works in, else the first one
    // that spans a column; -1 for none.
    std::int32_t active_graphics_column() const noexcept {
        std::int32_t column = -1;
        for (int i = 0; i < m_graphics.count(); ++i)
            if (const Graphics_cell_record& r = m_graphics.at(i);
                r.kind & Graphics_cell_record::column_container) {
                if (r.container->get_area().IsFocused())
                    return r.first_column;
                if (column < 0)
                    column = r.first_column;
            }
        return column;
    }
    // HIMETRIC size of the sheet's content (all columns, the loaded rows) and of the client.
    SIZE get_content_size() const;
    // Pixels to sheet units along the column axis and back.
    std::int32_t to_sheet(std::int32_t pixels) const noexcept;
    std::int32_t to_pixels(std::int32_t sheet) const noexcept;

    // ---- keyboard --------------------------------------------------------------------------------------
    Sheet_focus_cell focus_cell() const;
    // True when the key did something.
    bool on_key_down(unsigned key, Sheet_key_state mods);
    bool on_char(char32_t ch, Sheet_key_state mods);
    // The running incremental search, null when none runs: its text shows marked in the current cell.
    void set_active_search(const iSearch_request* search) noexcept { m_active_search = search; }
    const iSearch_request* active_search() const noexcept { return m_active_search; }

    // ---- mouse -----------------------------------------------------------------------------------------
    // Over a drawing the code is sheet_hit_graphics (with the cell beneath it), unless the point grabs a
    // column edge.
    Sheet_hit hit_test(POINT point) const;
    // The hit test as the drop targets, the paste target and the holders read it: the code, with
    // 0x10000 over a drawing unless the point grabs a column edge and 0x100 or 0x200 over a closed or
    // open row's expand mark; the cell, its device rectangle and the flags (sheet_hit_flag_no_row
    // below the rows or outside them).
    std::uint32_t hit_test_point(POINT point, std::int32_t& column, std::int32_t& row, Sheet_rect& rect,
                                 std::uint32_t& flags);
    // The cursor a point shows, by its hit code: sizing arrows over the edges (turned with a transposed
    // sheet), the program's row selector cursor (a resource id) over a numbering cell, else the arrow.
    static int cursor_for(std::uint32_t code, bool transposed) noexcept;
    // The cursor for the point as the table stands (a resize under way keeps its arrows).
    int cursor_at(POINT point) const;
    // The check box of a cell covers a centred square: half side 50 px, or half the smaller side of a
    // cell below 101 px.
    static bool in_check_box_zone(const Sheet_rect& cell, POINT point) noexcept;
    // Whether the point lies on the expand mark of the row as the sheet draws it (a tree cell's or a
    // group row's).
    bool on_expand_mark(POINT point, std::int32_t row);
    // A left press; the holder's drag partner (a header drag's owner) goes with it and stays with the
    // table until the next press. The press loop's answer: 1 when the press was taken at once.
    int on_left_button_down(POINT point, Sheet_key_state mods, const void* drag_partner = nullptr);
    const void* drag_partner() const noexcept { return m_drag_partner; }
    void on_mouse_move(POINT point, bool left_button);
    void on_left_button_up(POINT point);
    // A drawing took the last press and the button has not come up since (a bar is dragged).
    bool drawing_holds_press() const noexcept { return m_drawing_press; }
    // Another window took the mouse before the button came up: a drawing's press is given up.
    void on_capture_lost();
    // A double click: a drawing under it takes it; on a header the holder's header script runs (its
    // value dropped), on a row the holder's row script runs through the presenter, or without one the
    // presenter's default action where the holder's settings ask for it. Holders without settings
    // answer through the hooks.
    void on_left_double_click(POINT point, Sheet_key_state mods);
    // The holder's settings for the cells (not owned; null: none).
    void set_cell_settings(const Sheet_cell_settings* settings) noexcept { m_cell_settings = settings; }
    // The row double-click action on a row (the double click, Ctrl+Enter in a search): true when one ran.
    bool run_row_double_click(std::int32_t column, std::int32_t row);
    const Sheet_cell_settings* cell_settings() const noexcept { return m_cell_settings; }
    // A timer of the holder's that is none of its own: the table keeps no timers and answers 0.
    static int on_timer(UINT_PTR) noexcept { return 0; }
    // The focus went to another window: the current cell is drawn again without its focus look.
    void on_kill_focus(User_assistance_interface* holder) { repaint_focus_cell(holder); }
    // Queues a repaint of the current cell for the holder on the thread's update-request list and wakes
    // the thread to carry it out; nothing without a current row in view.
    void repaint_focus_cell(User_assistance_interface* holder);
    // True when a drawing of the sheet took the press: the sheet's own menu is not for it. A right
    // press on a shape of a drawing (a task bar) may go on as a drag of the shape's row: moved across
    // the rows with the right button held, the row is dragged; along the drawing's time nothing moves.
    bool on_right_button_down(POINT point);
    void on_right_button_drag(POINT point, bool right_button);
    // A right press on a drawing's shape waits for the gesture to be known.
    bool right_drag_pending() const noexcept { return m_right_latch && m_drag_latch; }
    // While the row drag hook runs: whether the right button drags the row, and whether the drop
    // pastes the other way (a press with Ctrl or a drag of the right button).
    bool row_drag_by_right_button() const noexcept { return m_row_drag_right; }
    bool row_drag_alternative_paste() const noexcept { return m_row_drag_right || m_row_drag_ctrl; }
    // The device rectangle of the cell the last press hit (the picture a row drag takes along).
    const Sheet_rect& press_cell() const noexcept { return m_press_cell; }
    // A resize asked of the table while a sizing press runs: 1 the cell's column and row, 2 the
    // column's width, 3 the row's height, each to the pointer's last place minus the cell's start,
    // without minimums. `geometry` converts the pointer (the table's own when null). 0 when no sizing
    // press runs for that kind; 1 when the presenter was told.
    struct Resize_request {
        int kind = 0;
        const Sheet_geometry* geometry = nullptr;
    };
    int on_resize_request(const Resize_request& request);
    // Shift and the wheel scroll the sheet across by 700 ten-thousandths of its width, towards the end
    // when the wheel turns towards the user; over a drawing the sheet stays and the bar of the last
    // drawing spanning every row of the hit column turns by as much (its manager moves its view).
    // True when something moved.
    bool on_shift_wheel(POINT point, int delta);
    // The wheel with Ctrl or Shift over a drawing of the sheet (a Gantt column's time axis zooms or
    // scrolls): true when the drawing took it.
    bool on_graphics_wheel(POINT point, UINT keys, short delta);
    static constexpr std::int32_t shift_wheel_units = 700;
    bool is_resizing_column() const noexcept { return m_resize_column >= 0; }
    bool is_resizing_row() const noexcept { return m_resize_row >= 0; }
    // A row dragged to `height` keeps at least 15 px at the zoom.
    std::int32_t min_row_height() const noexcept;
    // The width a column dragged to `width` gets: at least 20 px at the zoom and, in the frozen band,
    // no wider than leaves the scrolled zone its room.
    std::int32_t limited_column_width(std::int32_t column, std::int32_t width) const;
    std::int32_t min_column_width() const noexcept;
    // Sets the column's width to the widest text it shows over the rows in view (a double click on its
    // header edge); false when it shows no text there and keeps its width.
    bool fit_column_to_content(std::int32_t column);

    // ---- editing ---------------------------------------------------------------------------------------
    // Edit flags: edit_select starts from the keyboard with the text selected; edit_popup_at_start
    // shows a dictionary box's list at once, before anything is typed; edit_plain_text types into a
    // dictionary box without its list; edit_at_point starts from a click with the caret at the point
    // (and nothing selected).
    enum : unsigned {
        edit_select = 0x1,
        edit_popup_at_start = 0x2,
        edit_plain_text = 0x4,
        edit_at_point = 0x8
    };
    // Starts the in-place editor on the cell. A dictionary box (without edit_plain_text) takes the
    // given choices, else those its presenter fills, as the list that follows the typing; the list
    // shows once a start text is given or with edit_popup_at_start. `window` is the table's (the
    // focused window when none is given). False when nothing started.
    bool start_cell_edit(std::int32_t column, std::int32_t row, const std::string& start_text, unsigned flags,
                         POINT start_point = POINT{-1, -1}, const Sheet_choice_request* request = nullptr,
                         HWND window = nullptr);
    // The same with a drop-down request: the typing is followed by the cell's drop-down list. Without
    // a request given, a dictionary box's presenter that fills drop-down requests fills one.
    bool start_cell_edit(std::int32_t column, std::int32_t row, const std::string& start_text, unsigned flags,
                         POINT start_point, const Open_combo_request* request, HWND window);
    bool is_editing() const noexcept { return m_editor != nullptr && m_editor->is_active(); }
    // The running edit's handler; only while is_editing().
    Spreadsheet_ascii_editor_handler& editor() noexcept { return *m_editor; }
    // A value picked in a popup goes in as a typed edit would: the cell is asked again whether it takes
    // edits, and a refusal reaches the user. True when the presenter took the value.
    bool commit_cell_value(std::int32_t column, std::int32_t row, const variant& value);
    // An edit or choice the presenter refused: the user hears why. With only_known, nothing is said
    // unless the presenter gives a reason.
    void tell_refusal(bool only_known = false);
    // The cell type a column edits with (a column typed by its values edits as text).
    std::uint8_t get_effective_cell_type(std::int32_t column) const { return effective_cell_type(column); }
    // Opens the popup of a cell next to it; true when one ran.
    bool open_cell_popup(std::int32_t column, std::int32_t row, char32_t seed);
    // The list that follows the typing, while a dictionary box is typed into; null otherwise.
    Sheet_typing_choices* typing_choices() const noexcept;
    // The drop-down list that follows the typing, for a presenter that fills drop-down requests.
    Sheet_combo_typing* combo_typing() const noexcept;
    // Ends a running edit handing its text over (the table loses the focus, a click elsewhere).
    bool commit_edit();
    // The device rectangle of a cell inside its grid lines; empty when it is not in view.
    Sheet_rect cell_rect(std::int32_t column, std::int32_t row) const;
    // A weak handle for whoever calls back later (delayed editor start, posted work).
    std::weak_ptr<Spreadsheet_table*> weak_handle() const { return m_self; }

    // ---- scrolling ---------------------------------------------------------------------------------------
    // The holder's vertical bar moves the rows and its horizontal bar the columns; where the sheet is
    // transposed they change roles. Any other id is the bar of a drawing, which moves every drawing of
    // the sheet along that bar's axis, each within its own drawing.
    bool bar_scrolls_rows(int bar) const;
    std::int32_t get_scroll_position(int bar) const;
    std::int32_t get_scroll_page(int bar) const;
    // action 0 scrolls by `value` (pixels for columns, sheet units for rows), any other to a proportion
    // in ten-thousandths. The bars' own entries: the vertical bar goes to scroll_vertical_bar, the
    // horizontal one to scroll_horizontal_bar; a drawing's bar moves nothing of the sheet.
    void scroll_bar(int bar, int action, std::int32_t value);
    std::int32_t scroll_vertical_bar(int bar, int action, std::int32_t value);
    std::int32_t scroll_horizontal_bar(int bar, int action, std::int32_t value);
    // The rows alone (the XY cell's row shift): the presenter's answer, 0 without one.
    std::int32_t scroll_rows(int action, std::int32_t value);
    // A bar's scroll ended.
    void note_scroll_position(int bar);
    // Back to the first row, when the first loaded row is scrolled into: the holder glides there (a
    // table without a holder scrolls at once).
    void scroll_to_first_row();
    // The running edit moved to where its cell stands now.
    void keep_cell_editor_on_cell();
    // The sheet's pixels moved by (dx, dy): a running edit moves with its cell.
    void shift_cell_editor(int dx, int dy);
    std::int32_t column_scroll() const noexcept { return m_column_scroll; }
    // The width of the scrolled columns and how far they can scroll, in sheet units.
    std::int32_t scrolling_width() const;
    std::int32_t max_column_scroll() const;
    // Scrolls the columns so that the column is in view.
    void ensure_column_visible(std::int32_t column);
    // Where the loaded rows stand: each row's identity and the top of it along the row axis (sheet units,
    // scroll applied). Two of these, before and after a scroll, tell how far the rows moved, so that the
    // pixels can be moved instead of painted again.
    struct Row_place {
        decltype(Tree_data_item().identity()) row{};
        std::int32_t top = 0;
        const auto& key() const noexcept { return row; }
    };
    std::vector<Row_place> row_places() const;
    // How far the rows moved along the row axis since `before` was taken, in sheet units (positive when
    // they moved towards the start); nothing when no row then loaded is loaded now, or when the rows
    // found do not all tell the same distance (rows came or went in between).
    std::optional<std::int32_t> rows_moved_since(const std::vector<Row_place>& before) const;

private:
    // The table is a member of its holder: the last counted reference (a sheet's viewer slot) leaves it.
    void last_reference_removed() override;
    // The table holds this sheet from now on; the sheet it held forgets it as its viewer.
    void hold_sheet(iData_set_spreadsheet* sheet);
    // The sheet's presenter is unbound and forgotten by the sheet and by the table's contract; a
    // presenter the table shows is let go of first.
    void destroy_presenter_of(iData_set_spreadsheet& sheet);
    // The presenter's refresh of an attachment (see attach_presentation).
    std::int32_t refresh_attached(Data_set_spreadsheet_presenter_with_sensors& presenter,
                                  Presentation_contract& contract, std::uint32_t flags, bool over_client);
    // Where a row-axis position stands on the device (x on a transposed sheet, else y), and the band
    // of the client between two such places across the whole table, the later grid line included.
    static LONG row_axis_device(const Sheet_geometry& g, std::int32_t position) noexcept;
    RECT row_axis_band(const Sheet_geometry& g, LONG a, LONG b) const noexcept;
    // The presenter of the data sheet (made when there is none yet) when it is a data set's; null
    // otherwise.
    Data_set_spreadsheet_presenter_with_sensors* sheet_presenter();
    void scroll_columns(int action, std::int32_t value);
    // The columns stand scrolled so far from now on; the presenter hears by how much they moved.
    void take_column_scroll(std::int32_t scroll);
    void scroll_columns_keeping_edit(int action, std::int32_t value);
    // The rows scrolled as the presenter scrolls them, an edit in progress kept over the scroll; answers
    // the presenter's answer, 0 when the edit could not be kept.
    std::int32_t scroll_rows_keeping_edit(int action, std::int32_t value);
    // The drawing whose bar has the id; null for none.
    const Graphics_cell_record* drawing_record(int bar) const;
    std::int32_t drawing_bar_position(int bar) const;
    std::int32_t drawing_bar_page(int bar) const;
    std::int32_t scroll_drawings(int bar, int action, std::int32_t value);
    // Where a running edit's cell is before a scroll: its row's identity and its device rectangle.
    struct Edit_place {
        bool active = false;
        decltype(Tree_data_item().identity()) row{};
        Sheet_rect cell{};
    };
    // Before the rows scroll by `delta` sheet units (action 0) or to a proportion: the edit stays open
    // when its cell stays in view, else it ends first. False when it had to end and could not.
    bool keep_edit_over_scroll(int action, std::int32_t delta, Edit_place& place);
    // After the scroll: the editor follows its cell to the cell's new row and place.
    void follow_edit(const Edit_place& place);
    Sheet_rect cell_place(std::int32_t column, std::int32_t row) const;
    bool run_action(const Sheet_key_action& action, const Sheet_focus_cell& focus);
    void handle_editor_outcome(const Spreadsheet_ascii_editor_handler::Outcome& outcome);
    // Spreadsheet_edit_host: the running edit's choice popup and what it ends with.
    bool edit_combo_choice(const Open_combo_request& request) override;
    void edit_typed_choice(const Spreadsheet_edit_contract& edit, Sheet_choice_request request,
                           std::int32_t index) override;
    void edit_outcome(const Spreadsheet_ascii_editor_handler::Outcome& outcome) override {
        handle_editor_outcome(outcome);
    }
    void edit_changed() override { changed(); }
    bool start_edit(std::int32_t column, std::int32_t row, const std::string& start_text, unsigned flags,
                    POINT start_point, const Sheet_choice_request* request, const Open_combo_request* combo,
                    HWND window);
    // The running edit's choice popup goes.
    void end_typing();
    std::string cell_text(std::int32_t column, std::int32_t row) const;
    // The focus row's type of the column.
    std::uint8_t effective_cell_type(std::int32_t column) const;
    // The column's type, or on a loaded row of a column whose expression sets carry their own cell
    // types, the type of the set for the row's item.
    std::uint8_t effective_cell_type(std::int32_t column, std::int32_t row) const;
    void changed();
    // Graphics_cells_host: the drawings' room above and below the rows.
    void set_margins(std::int32_t top, std::int32_t bottom) override;
    void set_footer_height(std::int32_t height) override;
    void set_row_height_for_item(std::uint32_t item, std::int32_t pixels) override;
    Spreadsheet_table* hosting_table() noexcept override { return this; }
    // Graphics_container_holder: the table hosts the drawings its list makes; it answers them from the
    // list (the rows, a row's height, the rows' bar keeper, a drawing's scroll bar).
    Graphics_container_holder* container_holder() noexcept override { return this; }
    void invalidate_container_scroll_bar(Graphics_container& container) override {
        m_graphics.invalidate_container_scroll_bar(container);
    }
    const Graphics_rows* get_container_rows() const noexcept override {
        return m_graphics.get_container_rows();
    }
    void set_container_row_height(std::uint32_t item, std::int32_t height) override {
        m_graphics.set_container_row_height(item, height);
    }
    Gantt_row_keeper* get_row_keeper() const noexcept override { return m_graphics.get_row_keeper(); }
    Tool_action_observer* action_observer() const override {
        return m_contract ? m_contract->get_action_observer() : nullptr;
    }
    // Graphics_cells_host: a new drawing is set up as embedded when the contract's embedded byte is set,
    // and a column's new drawing sets bit 0 of the contract's layout option.
    bool is_embedded() const override { return m_contract && m_contract->get_embedded_byte() != 0; }
    void mark_column_drawing() override {
        if (m_contract)
            m_contract->set_layout_option(m_contract->get_layout_option() | 1);
    }
    // Graphics_cells_host: the drawings' scroll bars are the holder's.
    bool has_scroll_bars() const override { return m_bar_holder && m_bar_holder->has_scroll_bars(); }
    Scrollbar* create_scroll_bar(long id, int orientation) override {
        return m_bar_holder ? m_bar_holder->create_scroll_bar(id, orientation) : nullptr;
    }
    Scrollbar* find_scroll_bar(long id) override {
        return m_bar_holder ? m_bar_holder->find_scroll_bar(id) : nullptr;
    }
    void remove_scroll_bar(long id) override {
        if (m_bar_holder)
            m_bar_holder->remove_scroll_bar(id);
    }
    // The header and footer depths (sheet units, -1 keeps one) go to the contract, and the bands take
    // what the contract then holds; the rows are laid out again when a depth changed.
    void take_margins(std::int32_t header, std::int32_t footer);
    // What a loaded row shows and where: the rows before and after a change are compared by these.
    struct Row_look {
        decltype(Tree_data_item().identity()) key{};
        std::int32_t top = 0, height = 0;
        std::uint16_t tree = 0; // open, closed or with children: the row's expand mark
        bool marked = false;    // selected or the active row
        bool operator==(const Row_look&) const = default;
    };
    std::vector<Row_look> row_looks() const;
    void repaint_changed_rows(const std::vector<Row_look>& before,
                              const Sheet_table_presenter::Recomputed& recomputed);
    Sheet_hit hit_test_cells(POINT point) const;
    // The geometry the hit test reads: the current cell and the row selector's hot spot set, the
    // rows' expression types resolved as the cells show them.
    Sheet_geometry hit_geometry() const;
    // The press loop's parts. A press's hit-test mode: 0, or 1 where the presentation shows headlines
    // and is collected as a tree, with 2 added where its tree is not drawn on the headlines.
    std::uint32_t press_hit_mode() const noexcept;
    // The press's hit code: the hit test's, with 0x100 or 0x200 on a closed or open row's expand mark.
    std::uint32_t press_code(POINT point, const Sheet_hit& hit, std::uint32_t mode);
    // Fills the press record; its geometry is `g`, which must outlive the press's call.
    void fill_press_record(Mouse_manipulator_data& d, const Sheet_geometry& g, const Sheet_hit& hit,
                           std::uint32_t code, POINT point, Sheet_key_state mods, bool left);
    // The press loop calls these: the selection a press makes, its action, and each move of its drag.
    bool on_select(Mouse_manipulator_data& d) override;
    bool on_click(Mouse_manipulator_data& d) override;
    bool on_drag(Mouse_manipulator_data& d) override;
    // Auto-scroll while a press drags: the screen point in the holder's client coordinates, asked of
    // and handed to the holder.
    int get_autoscroll_status(POINT screen) override;
    void do_autoscroll(int status, POINT screen) override;
    void do_single_animated_scroll(int status, int step) override;
    POINT holder_client(POINT screen) const;
    // The second press of a double click on an expand mark opens or closes the row again.
    bool toggle_at_expand_mark(const Sheet_hit& hit, POINT point, Sheet_key_state mods);
    void run_header_script(const std::string& script, qItem* context);
    // A drag of a column's leading edge: the column takes the width; the margin's own column grows
    // only over the room the scrolled columns leave, any other takes it from the column before.
    void size_from_leading_edge(std::int32_t column, std::int32_t width);

    // A move with the button held after a press on a header: past the drag distance the column
    // animator takes the mouse until the button comes up, the column following the pointer from place
    // to place.
    void drag_column_header(POINT point);
    // After the animator's drop: the preset takes the new order and the column-order script runs.
    void finish_column_drag();

    Sheet_paint_source* m_source = nullptr;
    Sheet_table_presenter* m_presenter = nullptr;
    Hooks m_hooks;
    Sheet_paint_settings m_settings;
    Cell_font_cache m_fonts;
    // The handler of the running edit, made on the stack of start_edit for that edit; null outside.
    Spreadsheet_ascii_editor_handler* m_editor = nullptr;
    const iSearch_request* m_active_search = nullptr;
    Sheet_graphics_cells m_graphics;
    Graphics_container_array m_container_array;
    Sheet_scroll_bar_holder* m_bar_holder = nullptr;
    Spreadsheet_holder* m_spreadsheet_holder = nullptr;
    bool m_drawing_press = false;
    bool m_choice_list_mode = false;
    std::vector<Sheet_paint_record>* m_paint_log = nullptr;
    bool m_row_colour_focus = false;
    // A press on a drawing's shape: whether the drag goes along time or moves the shape's row.
    std::unique_ptr<Drawing_drag_latch> m_drag_latch;
    std::int32_t m_latch_row = -1;
    std::int32_t m_presentation_id = 0;
    POINT m_latch_point{0, 0};
    bool m_right_latch = false; // the latch follows a right press
    bool m_row_drag_right = false;
    bool m_row_drag_ctrl = false; // the row drag's press was made with Ctrl
    RECT m_client{0, 0, 0, 0};
    std::int32_t m_view_extent_px = 0;
    std::pair<std::int32_t, std::int32_t> m_size_pair{1, 1};
    std::array<std::int32_t, 4> m_tree_words{0, 0, 0, 0};
    RECT m_spare_rect{0, 0, 0, 0};
    CFitServer m_data_server{1, -1, 0, 0, 0};
    // Words the kernel keeps with the view that the table does not read itself.
    struct View_words {
        std::int32_t drag_word = 0;
        std::uint8_t edit_byte = 0;
        std::array<std::int32_t, 2> range{-1, -1};
        std::int32_t mark_word = 0;
        std::uint8_t mark_byte = 0;
        std::array<std::uint8_t, 2> bytes{0, 0};
        std::array<float, 2> scale{-1.0f, -1.0f};
        std::array<std::int32_t, 2> words{0, 0};
        std::uint8_t popup_mode = 0;
        std::uint8_t flag_byte = 0;
        std::int32_t spare_word = 0;
        std::uint8_t paint_flag = 0;
    } m_view_words;
    long_to_long_map m_id_map;
    std::int32_t m_zoom = 10000;
    bool runs_undo_redo_callback();
    ipointer<Presentation_contract> m_contract;
    ipointer<iData_set_spreadsheet> m_sheet;
    std::int32_t m_header = default_header_depth;
    std::int32_t m_footer = 0;
    std::int32_t m_column_scroll = 0;
    // Column resize under way.
    std::int32_t m_resize_column = -1;
    std::int32_t m_resize_start = 0; // the column's start along the column axis
    // Row (or corner) resize under way on the row selector's edges.
    std::int32_t m_resize_row = -1;
    std::int32_t m_resize_row_start = 0;    // the row's start along the row axis
    std::int32_t m_resize_cell_column = -1; // the corner's column
    // A press on a row that a drag may take along.
    std::int32_t m_press_row = -1;
    POINT m_press_point{0, 0};
    bool m_columns_resized = false;
    Sheet_rect m_press_cell{}; // the device rectangle of the pressed cell
    const Sheet_cell_settings* m_cell_settings = nullptr;
    const void* m_drag_partner = nullptr; // the holder's, given with the left press
    // A press on a column header: a click sorts by it, a drag moves the column to another place.
    std::int32_t m_header_press = -1;
    POINT m_header_point{0, 0};
    // The animator of the header drag that runs (it lives on the stack of the drag).
    Column_animator* m_column_drag = nullptr;
    bool m_columns_moved = false;
    std::shared_ptr<Spreadsheet_table*> m_self;
    // Made on the first popup; shared so that a popup still running when the table goes ends cleanly.
    std::shared_ptr<Sheet_cell_popups> m_popups;
};
