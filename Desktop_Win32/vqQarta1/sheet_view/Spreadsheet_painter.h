// The spreadsheet painter: draws a sheet into a device context pass by pass (background, selection,
// cells, row and grid lines, header and summary bands) over the areas that need it, and each cell by its
// cell type. It is built on the stack for one paint:
//
//     Spreadsheet_painter painter(dc, source, fonts, settings, layout, client, update);
//     painter.paint(queued_commands, Spreadsheet_painter::all_passes);
//
// The areas come from the repaint commands the refresh planner queued (scroll commands move the pixels
// first) together with the update rectangle of the paint message, so an exposed part of the window is
// painted even when commands are queued. At most five areas are kept; a sixth makes the whole update
// rectangle one area.
//
// The painter owns no data: it reads the sheet through a Sheet_paint_source and its fonts from the
// table's Cell_font_cache. With a log attached it also records what it drew, so that tests and tools
// can see the passes and the cell routines at work.
#pragma once

#include "sheet_view/Cell_font_cache.h"
#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Sheet_geometry.h"

#include "sheet_presenter/Sheet_clip_guard.h"

#include "win32/win32_gdi.h"

#include "qvm_os/process_point.h"

#include "vqcore/variant.h"
#include "vqkernel/kernel_handles.h"
#include "vqkernel/presentation/Color_intervals.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CZadIvoruDoc;
class Column_definition;
class Gantt_grouping_criterions;
class Presentation_contract;
class Spreadsheet_table;
struct Presentation_default_font;
class qItem;
class Update_content_commands;
struct Tree_data_item;

// Cell types as the cell-type name table numbers them.
enum Sheet_cell_type : std::uint8_t {
    cell_text = 1,
    cell_combobox = 2,
    cell_checkbox = 3,
    cell_tree = 4,
    cell_icon = 5,
    cell_ltree = 6,
    cell_graphics = 7,
    cell_sample = 8,
    cell_numbering = 9,
    cell_date = 10,
    cell_color = 11,
    cell_sline = 12,
    cell_bitmap = 13,
    cell_windows_line = 14,
    cell_pattern = 15,
    cell_dictionary_box = 16,
    cell_circle = 17,
    cell_font = 18,
    cell_ribbon = 19,
    cell_conditional_text = 20,
    cell_conditional_circle = 21,
};

// What the painter reads of a sheet. Rows and columns count from 0 in the data window.
class Sheet_paint_source {
public:
    virtual ~Sheet_paint_source();
    virtual std::int32_t column_count() const = 0;
    // Null past the end.
    virtual Column_definition* column(std::int32_t index) = 0;
    virtual std::int32_t row_count() const = 0;
    // The row's record of the data index; null for a window entry without one.
    virtual const Tree_data_item* row_record(std::int32_t row) = 0;
    // Height along the row axis in sheet units.
    virtual std::int32_t row_height(std::int32_t row) = 0;
    // The cell's value; an item reference is given as its display text.
    virtual variant cell_value(std::int32_t column, std::int32_t row) = 0;
    // Evaluates an expression in the user-interface context of the calling kernel thread: with the
    // row's item as its source when the row holds a repository item (row -1: no context), and with
    // the value bound to the variable "accumulator_value" when one is given. False when it cannot be
    // evaluated (no script machine, a script error); out is then untouched.
    virtual bool evaluate_ui(const std::string& expression, std::int32_t row, variant& out,
                             const variant* accumulator = nullptr);
    // The cell's icon, null for none (the source owns it). A source that gives none has the painter draw
    // the icon Spreadsheet_painter::get_cell_icon names.
    virtual HICON cell_icon(std::int32_t column, std::int32_t row);
    // The icon number the row keeps of its item (the display icon the rows' icon refresh found); 0 for
    // none.
    virtual std::int32_t row_icon(std::int32_t row);
    // The text of the column's expression of that id for the row's kind of row; empty for none.
    virtual std::string cell_expression_text(std::int32_t column, std::int32_t row, int id);
    // A bitmap of the document by identifier, null when there is none (the source owns it).
    virtual HBITMAP bitmap(std::int32_t id);
    // Whether the sheet is of fixed kind: its tree text then starts right after the node unless the
    // column shows icons.
    virtual bool is_fixed_kind() const;
    // The cell type a row's kind chooses for a source whose rows take their cells' expression set by
    // their kind (a name and value table); 0: the column's own type.
    virtual std::uint8_t cell_type_of_row_kind(const Column_definition& column,
                                               const Tree_data_item* row) const;
    // The caption of a column's definition, as written.
    virtual std::string caption_text(std::int32_t column);
    // The items of the rows under a row (its sub-entries), in tree order, by handle; none by default.
    virtual std::vector<kernel::handle_t> sub_entry_items(std::int32_t row);
    // As evaluate_ui, with the item of that handle as the source (none when it is gone).
    virtual bool evaluate_ui_for(const std::string& expression, kernel::handle_t item, variant& out);
    // Whether the row's next entry at its level exists (a following sibling).
    virtual bool has_following_sibling(std::int32_t row);
    // The incremental search: the row it reached, -1 for none, and its text. By default what the
    // table marked for the paint.
    virtual std::int32_t search_row();
    virtual std::string search_text();
    void mark_search(std::int32_t row, std::string text) {
        m_search_row = row;
        m_search_text = std::move(text);
    }
    // The attributes of the row's group (back colour, label, picture, lines, label font) as the
    // presentation keeps them from one paint to the next; null when it keeps none. The source owns them.
    virtual const Group_attributes* group_attributes(std::int32_t row);
    // The attributes of the group row of that group key among the rows before the first one held;
    // null when none is found there.
    virtual const Group_attributes* group_attributes_above(std::uint32_t group_key);
    // Whether the presentation names a groups-attributes handler that can fill them.
    virtual bool has_groups_attributes_handler();
    // The display text of the group a group row stands for; empty for other rows.
    virtual std::string group_text(std::int32_t row);
    // The back colour of the row's group attributes; false without them.
    bool group_back_colour(std::int32_t row, COLORREF& colour);
    // The column's accumulated value shown in the summary band, as text; empty for none.
    virtual std::string summary_text(std::int32_t column);
    // Where the presentation's grouping criterions start their ribbon columns; null: one level after
    // the other.
    virtual const Gantt_grouping_criterions* grouping_criterions();
    // The rows shown beyond the rows the source holds, nearest first: before its first row (direction
    // -1) or after its last (+1), up to and with the first for which `is_last` answers true, or to the
    // end of the data. None by default: the source holds every row.
    using Row_test = std::function<bool(const Tree_data_item&)>;
    virtual std::vector<Tree_data_item> rows_outside(int direction, const Row_test& is_last);

    // The current cell's device rectangle and zone code as the last paint's selection pass found
    // them; zone 0 before any paint showed the current row.
    struct Focus_cell {
        Sheet_rect rect{};
        std::uint32_t zone = 0;
    };
    void set_focus_cell(const Sheet_rect& rect, std::uint32_t zone) noexcept { m_focus = {rect, zone}; }
    const Focus_cell& focus_cell() const noexcept { return m_focus; }

private:
    std::int32_t m_search_row = -1;
    std::string m_search_text;
    Focus_cell m_focus;
};

// The column and row spans of the source's sheet, as the geometry takes them.
std::vector<Sheet_view_column> sheet_view_columns(Sheet_paint_source& source);
std::vector<Sheet_view_row> sheet_view_rows(Sheet_paint_source& source);

// The presentation's switches and colours that the passes obey.
struct Sheet_paint_settings {
    bool row_lines = true;
    COLORREF row_line_colour = CLR_INVALID; // CLR_INVALID: the system's button shadow, solid, 1 wide
    int row_line_width = 1, row_line_style = PS_SOLID;
    bool grid_lines = true;
    COLORREF grid_colour = CLR_INVALID;
    int grid_width = 1, grid_style = PS_SOLID;
    COLORREF header_colour = CLR_INVALID; // CLR_INVALID: the system's button face
    bool tree_lines = true;
    bool tree_icons = true;
    bool show_numbers = true;
    std::int32_t numbering_base = 0;
    bool mark_not_editable = false;
    bool bold_summary_lines = false;
    bool show_headlines = false;
    bool tree_on_headlines = false; // headline labels drawn as tree cells
    bool collected_as_tree = false; // the rows are collected as a tree (headlines open and close groups)
    std::int32_t marked_column = -1;
    std::int32_t focus_cell_mode = 0; // 0 lets the current cell show its drop-down button
    bool screen = true;               // printers and metafiles draw no selection and no marks
    std::int32_t selected_first_column = -1, selected_last_column = -1; // -1: every column

    // The row-line pen, the grid pen and the header colour that the presentation's cell styles give;
    // what they do not give is the default.
    void take_line_styles(const Presentation_default_font& styles);
};

// Column fitting: while it is attached, the painter records the widest text it draws in the column,
// each row counted once, with the tree indentation of tree cells.
struct Sheet_column_fit {
    std::int32_t column = -1;
    std::int32_t width = 0;     // device pixels
    std::vector<bool> measured; // by row of the data window
};

// The width in sheet units the column needs for the widest text the painter draws in it over the rows
// in view, with the cell margins; 0 when it draws no text there.
std::int32_t measure_column_fit(Sheet_paint_source& source, Cell_font_cache& fonts,
                                const Sheet_paint_settings& settings, const Spreadsheet_layout& layout,
                                const Sheet_rect& client, std::int32_t column, std::int32_t ratio_x = 0,
                                std::int32_t ratio_y = 0);

// One thing the painter drew, for a log.
struct Sheet_paint_record {
    std::string op;
    Sheet_rect rect{};
    std::string text;
    std::int32_t column = -1, row = -1;
    std::uint32_t value = 0; // a colour, a mask or a cell type, by op
};

// Logical units per inch of a device context along x (or y): its resolution, or the screen's 96 when its
// mapping scales the logical unit (a printer's page drawn in screen pixels, a zoomed preview).
std::int32_t logical_dpi(HDC dc, bool vertical);
// HIMETRIC units that 10000 logical units of the device measure along x (or y): a printer or a metafile
// is drawn at its own scale.
std::int32_t device_himetric_ratio(HDC dc, bool vertical);
// Printers and metafiles are not screens: they show no selection and no expand marks.
bool is_non_screen_device(HDC dc);
bool is_metafile_device(HDC dc);

// The longest leading part of the search text found in the cell text, letter case ignored: its start
// and end in the cell text; both 0 when either text is empty.
void find_search_match(const std::string& search, const std::string& text, std::int32_t& start,
                       std::int32_t& end);

// The extent of the first `length` bytes of a text in the device context's font.
SIZE get_text_extent(HDC dc, const char* text, int length);

// An ellipse in the bounding rectangle with the device context's pen and brush.
void draw_ellipse(HDC dc, int left, int top, int right, int bottom);

// The brush origin of a device context, and setting it (answering the one before).
POINT get_brush_origin(HDC dc);
POINT set_brush_origin(HDC dc, int x, int y);
POINT set_brush_origin_point(HDC dc, POINT origin);

// The light colour a group gets without a groups-attributes handler, from one draw of the generator.
COLORREF random_group_colour(unsigned (*next)());

// The selection fill of a row background: half the saturation, 94 % of the lightness.
COLORREF selection_colour(COLORREF background);

class Spreadsheet_painter : public Sheet_geometry {
public:
    enum : std::uint32_t {
        flag_row_colour_focus = 1,
        flag_search_active = 2,
        flag_whole_area = 4,
        flag_list_highlight = 8,
    };
    enum : std::uint32_t {
        pass_background = 1,
        pass_row_lines = 2,
        pass_cells = 4,
        pass_selection = 8,
        pass_header = 16,
        pass_summary = 64,
        pass_fixed = 128,
        all_passes = 4095,
    };
    // Cell flags handed to the cell routines.
    enum : std::uint32_t {
        cell_align_mask = 0xF,
        cell_current_row = 0x10,
        cell_current_column = 0x20,
        cell_shows_icon = 0x100,
        cell_marked_column = 0x200,
        cell_not_editable = 0x400,
        cell_hash = 0x800,
        cell_headline = 0x1000,
        cell_screen_icons = 0x2000,
        cell_suppress_zero = 0x4000,
        cell_hide_on_summary = 0x8000,
    };
    // Zones of the ribbon and headline passes: the scrolled columns, the frozen ones, the right margin.
    enum : std::uint32_t { zone_scrolled = 0, zone_frozen_columns = 32, zone_margin_columns = 128 };
    // Band codes of the header and summary bands: what a band of a zone draws besides its background
    // and column separators.
    enum : std::uint32_t {
        band_leading_line = 2,
        band_content = 4,
        band_scrolled = 8,
        band_captions = 16,
        band_values = 32,
        band_scrolled_header = 28,
        band_scrolled_summary = 44,
        band_frozen_header = 20,
        band_frozen_summary = 0,
        band_margin_header = 22,
        band_margin_summary = 2,
    };
    // Options of group attributes that the ribbons and headlines obey.
    enum : std::uint32_t {
        group_picture_on_clipped = 0x4,
        group_picture_on_white = 0x8,
        group_horizontal_label = 0x200,
        group_label_on_clipped = 0x400,
        group_label_side = 0x30000,
        group_picture_shown = 0x80000,
        group_label_shown = 0x100000,
        group_own_font = 0x1000000,
        group_bold = 0x2000000,
        group_italic = 0x4000000,
        group_underline = 0x8000000,
    };
    // Drawing switches of the layout's mask word beside the pass bits.
    enum : std::uint32_t {
        switch_tree_lines = 0x100,
        switch_not_editable_marks = 0x400,
        switch_tree_icons = 0x800,
    };
    // The pass mask a paint takes from the sheet's layout: its mask word, all passes for 0.
    static std::uint32_t layout_pass_mask(const Spreadsheet_layout& layout) noexcept;
    static constexpr int max_dirty = 5;
    // Column expressions of a RIBBON column.
    static constexpr int expression_ribbon_level = 63;
    // The column's colour intervals (a definition the column-property names do not list).
    static constexpr int expression_color_intervals = 45;
    static constexpr int expression_ribbon_label_space = 71;
    // Whether a ribbon's label is drawn (headlines hidden and the label shown), and its angle (0 or
    // -90 degrees) and alignment (1 centre, 2 far end along the text; 4 middle, 8 far side across).
    static bool ribbon_label_orientation(std::uint32_t options, bool headlines_shown, bool transposed,
                                         std::int32_t& angle, std::uint32_t& align) noexcept;

    // Ratios of 0 take the device's own resolution. A printer or metafile device context draws as a
    // non-screen device whatever the settings say.
    Spreadsheet_painter(HDC dc, Sheet_paint_source& source, Cell_font_cache& fonts,
                        const Sheet_paint_settings& settings, const Spreadsheet_layout& layout,
                        const Sheet_rect& client, const Sheet_rect& update, std::uint32_t flags = 0,
                        std::int32_t ratio_x = 0, std::int32_t ratio_y = 0);
    // The table's painter of one paint, over the table's source, fonts, settings, layout and contract at
    // the screen's ratios, with the paint's client and update rectangles and its update region (kept for
    // the passes; may be none). With flag 2 the running search's text is the table's (get_search_text),
    // matched in the current cell when the current row is one of the sheet's. The table has a source.
    Spreadsheet_painter(HDC dc, Spreadsheet_table& table, const Sheet_rect& client, const Sheet_rect& update,
                        HRGN region, std::uint32_t flags);
    ~Spreadsheet_painter();
    Spreadsheet_painter(const Spreadsheet_painter&) = delete;
    Spreadsheet_painter& operator=(const Spreadsheet_painter&) = delete;

    void set_log(std::vector<Sheet_paint_record>* log) noexcept { m_log = log; }
    // The table that paints through this painter, and the paint's update region; none for another painter.
    Spreadsheet_table* table() const noexcept { return m_table; }
    HRGN update_region() const noexcept { return m_region; }
    // The running search's text as this paint marks it in the current cell; empty when none is marked.
    const std::string& search_text() const noexcept { return m_search_text; }
    // Called with dx and dy for every scroll command the paint carries out.
    void set_scroll_hook(std::function<void(int, int)> hook) { m_scroll_hook = std::move(hook); }

    // The "Icon expression" of a column, and the icon of a group row that holds no item.
    static constexpr int expression_icon = 20;
    static constexpr int expression_draw_hash = 67;
    static constexpr std::int32_t group_row_icon = 27;
    // The icon of a row for a column, an icon number (empty: none). None in a sheet of fixed kind when
    // the column shows no icons. A row that holds a repository item gets what the column's "Icon
    // expression" gives for the item, or the item's display icon when the column has none; a row that
    // holds another item gets the icon number it keeps; a group row without item gets icon 27.
    static variant get_cell_icon(Sheet_paint_source& source, std::int32_t column, std::int32_t row);
    // No value, a value of no type, or an empty text.
    static bool is_value_empty(const variant& value) noexcept;

    // Column expressions the cell values read.
    enum : int {
        expression_source = 1,
        expression_format = 3,
        expression_state = 19,
        expression_no_not_editable_mark = 65,
        expression_acc_format = 72,
    };
    // The string resource of the NUMBERING columns' caption.
    static constexpr unsigned caption_numbering_string = 39;
    // The variable that holds a summary row's value while its accumulator format runs.
    static constexpr const char* accumulator_variable = "accumulator_value";
    // The value of a cell. An item reference becomes the item's display text and the item is handed
    // back (a reference to an item that is gone: an empty text, no item, nothing formatted). With a
    // row record and a text, the text gets the value written for display: on a summary row by the
    // column's "Acc format expression" when that writes one, else by its "Format expression"; the
    // text stays as it is when no format applies. A column past the sheet's gives no value.
    variant& get_cell_value(variant& value, std::int32_t column, std::int32_t row, qItem** item = nullptr,
                            const Tree_data_item* record = nullptr, variant* text = nullptr);
    // Dates and numbers through the column's "Format expression" for the row: a text result is the
    // pattern, written into the text in the text's own kind. Anything else leaves the text unchanged.
    void format_cell_value(const variant& value, std::int32_t row, const Tree_data_item* record,
                           variant& text, std::int32_t column);
    // Numbers through the column's "Acc format expression", the value standing for
    // "accumulator_value": a text result is the text. False when nothing was written.
    bool format_accumulator_value(const variant& value, std::int32_t row, const Tree_data_item* record,
                                  variant* text, std::int32_t column);
    // Whether the cell is not editable: the row holds a live kernel item, the column does not forbid
    // the mark (expression 65) and its "State expression" gives a whole number other than 0 for it.
    bool is_cell_not_editable(std::int32_t column, std::int32_t row);
    // The value a tree cell shows: on a group row the group's name where the row is a headline and the
    // column displays group names, else nothing; on any other row get_cell_value's.
    variant& get_group_or_cell_value(variant& value, std::int32_t column, std::int32_t row,
                                     const Tree_data_item& record);
    // The caption of a column's header cell: "#" for a NUMBERING column; a caption that starts with
    // '@' is an expression and shows its value (as written when it fails).
    std::string get_caption_text(std::int32_t column);
    // The captions and sort marks of a header band, and the accumulated values of a summary band, of
    // the columns first to last; `from` and `to` bound the band along the row axis in sheet units.
    void draw_captions(std::int32_t from, std::int32_t to, std::int32_t first_column,
                       std::int32_t last_column);
    void draw_summary_values(std::int32_t from, std::int32_t to, std::int32_t first_column,
                             std::int32_t last_column);
    // Measures the texts drawn in the fit's column while it is attached.
    void set_column_fit(Sheet_column_fit* fit) noexcept { m_fit = fit; }

    // Takes the sheet's commands (repaints and scrolls; others stay queued, in order) and paints.
    void paint(Update_content_commands* commands, std::uint32_t pass_mask = all_passes);
    // Adds an area; the sixth makes the update rectangle the only area. False when it was ignored.
    bool add_dirty(const Sheet_rect& rect, std::uint32_t mask);
    int dirty_count() const noexcept { return m_dirty_count; }
    std::uint32_t painter_flags() const noexcept { return m_flags; }
    Sheet_rect get_dirty_union() const noexcept;
    Sheet_rect intersect_painted_bounds(const Sheet_rect& rect) const noexcept;
    // The device context painted on and the clip in force on it, for whatever draws over the cells.
    Sheet_dc_holder& dc_holder() noexcept { return m_holder; }
    const Sheet_dc_holder& dc_holder() const noexcept { return m_holder; }
    // Draws again the two grid lines that bound a cell (rows both -1: the column over the bands) along
    // the column axis, over whatever was painted on them after the cells; false when grid lines are
    // hidden or the cell has no rectangle.
    bool redraw_cell_edges(std::int32_t column, std::int32_t row, std::uint32_t bands = 0);
    // How a row shows behind a drawing laid over it, as the background and row-line passes show it
    // under the cells: its ground (0x1000000 for none) and the line along its leading edge when the
    // row has one of its own (a row attribute's pen, its group's border).
    struct Row_band {
        COLORREF ground = 0x1000000;
        bool own_line = false;
        COLORREF line_colour = 0;
        int line_width = 1, line_style = 0;
        COLORREF group_colour = 0x1000000; // a group row's back colour
    };
    Row_band row_band(std::int32_t row);
    // The background a cell of the row shows under a selection: its row attribute's, white for none
    // and for the headline rows of a sheet whose groups have a handler.
    COLORREF get_cell_background_colour(const Tree_data_item* record, std::int32_t row);

    // The columns and rows a rectangle in sheet units meets, the last row extended over the headline
    // bands and zero-height rows after it and one row more.
    void find_cell_range(const Sheet_rect& sheet);
    std::int32_t first_column() const noexcept { return m_first_column; }
    std::int32_t last_column() const noexcept { return m_last_column; }
    std::int32_t first_row() const noexcept { return m_first_row; }
    std::int32_t last_row() const noexcept { return m_last_row; }
    // Where the range's first column and first row begin, in sheet units (x and y, swapped in a
    // transposed sheet); the geometry's row origin before any range was found.
    Sheet_point first_cell_origin() const noexcept { return m_first_origin; }
    // How many rows after the row are painted with it: zero-height rows and headline bands, and the
    // row after them. A row without a record of its own counts as the row with a record before it
    // (as a row of height when none comes before). The rows are read under a shared hold of the
    // presentation's active set, when the contract has one.
    std::int32_t extra_rows_after(std::int32_t row);
    // The presentation the painted table shows (not owned; null: none). Its "Show headlines", "Show
    // tree on headlines" and "Gantt grouping expressions amount" settings and the style of its tree
    // iteration are the painter's from then on.
    void set_contract(Presentation_contract* contract);
    // How many grouping levels the presentation's Gantt grouping has; 0 without a presentation.
    std::int32_t grouping_count() const noexcept { return m_grouping_count; }
    // The style of the presentation's tree iteration: its level word and its options; 1 and 0 when it
    // has none.
    struct Tree_style {
        std::uint16_t level = 1;
        std::uint32_t options = 0;
    };
    const Tree_style& tree_style() const noexcept { return m_tree_style; }
    // Whether the presentation names a groups-attributes handler that can fill the groups' attributes.
    bool has_groups_attributes_handler();
    // A group row that only its headline band shows: headlines are shown and the presentation has a
    // groups-attributes handler.
    bool is_headline_row(const Tree_data_item* rec);
    // A group row the cell pass met, for the headline pass: its row and how many group keys of the
    // presentation's grouping it carries.
    struct Headline {
        std::int32_t row = -1;
        std::int32_t keys = 0;
    };
    const std::vector<Headline>& headlines() const noexcept { return m_headlines; }
    void register_headline(std::int32_t row, const Tree_data_item& rec);

    // Draws one cell; true when its value is not empty.
    bool draw_cell_content(std::int32_t column, std::int32_t row, const Sheet_rect& cell,
                           std::uint32_t flags);
    // Rows up to and including the row that are drawn as headline bands.
    std::int32_t count_headlines_before(std::int32_t row);
    // Where a text lands in a cell by the alignment bits; with the hash flag a text longer than the
    // cell becomes as many '#' characters.
    Sheet_point fit_text(std::string& text, const Sheet_rect& cell, std::uint32_t align, bool hash);
    // The group colour of a group row, the same through one painter's life.
    COLORREF group_colour(std::int32_t row);
    // The colour of a group key path, the same through one painter's life.
    COLORREF key_colour(std::uint32_t key);
    // The level number of a group row: the place (1 = first) of its deepest key in its key path; 0 for
    // any other row.
    std::int32_t group_level_number(std::int32_t row);
    // The group keys of a row by grouping level: its own when it carries them, else those of the group
    // rows above that enclose it, each criterion's key moved on to the level its origin names when the
    // grouping criterions give one. 0 where a level has no key.
    static constexpr std::int32_t key_path_length = 12;
    using Key_path = std::array<std::uint32_t, key_path_length>;
    const Key_path& key_path(std::int32_t row);
    // The group attributes of a row: the sheet's, else a light colour of the painter's own for the key.
    const Group_attributes& get_group_attributes(std::int32_t row, std::uint32_t fallback_key);
    // The grouping level a group row's headline stands for: its criterion's origin when the grouping
    // criterions move it, else its tree level.
    std::int32_t headline_level(std::int32_t row);
    // A line's pen: colour, width in pixels and style.
    struct Sheet_pen {
        COLORREF colour = 0;
        int width = 1;
        int style = PS_SOLID;
        bool operator==(const Sheet_pen&) const = default;
    };
    // The line a row's attribute draws at its edge: its font record's background part read as a pen
    // (style, width, colour). False when the record has no background part.
    bool row_attribute_pen(std::int32_t row, Sheet_pen& pen);
    // What the font cache reads of a row: its item and the value of the sheet's row-attribute column.
    Cell_font_row font_row(const Tree_data_item* rec, std::int32_t row);

    // Zones of the cell pass: the scrolling data area, the frozen columns, the right-margin columns.
    enum : std::uint32_t { cells_scrolling = 0, cells_frozen = 8, cells_margin = 16 };
    // The cell pass over one zone, clipped to it; any other code, and a zone the sheet lacks, paints
    // nothing.
    void paint_cells(std::uint32_t zone);

private:
    struct Dirty {
        Sheet_rect rect;
        std::uint32_t mask;
    };
    void log(const char* op, const Sheet_rect& r, std::string_view text = {}, std::uint32_t value = 0,
             std::int32_t column = -1, std::int32_t row = -1);
    void select_font(const Cell_font& font);
    bool take_update_commands(Update_content_commands* commands);
    void paint_area(std::uint32_t pass_mask);
    void paint_background();
    void paint_selection();
    // The cells of a range of one zone, laid out from `start`, the logical point at which the range's
    // first cell begins; rows both negative take every row.
    void paint_cell(Sheet_point start, std::uint32_t zone, std::int32_t first_row, std::int32_t last_row,
                    std::int32_t first_column, std::int32_t last_column);
    void paint_row_lines();
    // The scrolled columns' header band (pass bit 16) and summary band (64).
    void paint_header_bands(std::uint32_t mask);
    // The fixed zones: the frozen columns (zone bit 32) and the right-margin columns (128), each with
    // its row and column lines, cells, ribbons, headlines and bands.
    void paint_grid(std::uint32_t zones);
    void paint_fixed_zone(std::uint32_t zone, std::int32_t first, std::int32_t last);
    // A single row repainted below headline bands of lower levels starts at the top of their stack.
    void start_at_group_stack();
    // The widths of the visible columns from the first scrolling one to the last visible one.
    std::int32_t data_zone_width() const noexcept;
    struct Ribbon_segment {
        std::int32_t column = -1, first = 0, last = 0; // rows of the data window
        std::int32_t level = 0;                        // the column's ribbon level
        // The level number of the group row that heads it (group_level_number): the place of the
        // key that reached the column's level, which is that level itself.
        std::int32_t level_number = 0;
        std::uint32_t key = 0; // the group key path, hashed
        bool start_in_view = false, end_in_view = false;
        Sheet_rect full{}, clipped{}, label{}, picture{}, picture_area{};
        std::int32_t label_width = 0, label_height = 0; // the label measured over its base, unturned
        std::uint32_t side = 0;                         // the label band's side on the screen
        Key_path path{}; // the group keys of its rows, the first `level` of them its own
    };
    // The segments the cell pass filed in one RIBBON column, in the order they were first met.
    struct Ribbon_segment_list {
        std::vector<Ribbon_segment> segments;
        // The segment whose first `length` keys equal the path's; null for none.
        Ribbon_segment* find(const Key_path& path, std::int32_t length);
        Ribbon_segment& add(const Key_path& path, std::int32_t length);
    };
    // A cell's place in the sheet: its column and its row.
    struct Cell_address {
        std::int32_t column = -1, row = -1;
    };
    // A RIBBON cell draws nothing: it files its row under its group's segment of the column. The cell's
    // rectangle and flags are those every cell routine gets; filing needs neither.
    void draw_ribbon_cell(const Column_definition& column, const Sheet_rect& cell,
                          const Tree_data_item* record, Cell_address at, std::uint32_t flags);
    // The columns of a zone that the current area paints; false when it has none.
    bool zone_columns(std::uint32_t zone, std::int32_t& first, std::int32_t& last) const noexcept;
    void paint_headlines(std::uint32_t zone);
    void draw_headline(std::int32_t row, const Tree_data_item& rec, std::uint32_t zone);
    void paint_ribbons(std::uint32_t zone);
    void draw_ribbon_segment(Ribbon_segment& s, Column_definition& column);
    // The segment of a RIBBON column at the given level that holds the row; false for none.
    bool find_ribbon(std::int32_t column, std::int32_t level, std::int32_t row, Ribbon_segment& s);
    // The rows of a segment from its first and last entry: on to the row before the next group row of
    // its level number or a lower one (its end then in view), back to the group row of its level number
    // that heads it (its start in view unless that row is scrolled partly out above).
    void find_ribbon_rows(Ribbon_segment& s);
    // The group row that heads a segment and gives its attributes.
    const Group_attributes& ribbon_attributes(const Ribbon_segment& s);
    // The rows shown before the source's first row, nearest first, back to the outermost group row
    // that encloses it; asked for once.
    const std::vector<Tree_data_item>& rows_before();
    // The length along the row axis of a row the source does not hold.
    std::int32_t outside_row_extent(const Tree_data_item& rec);
    // The lengths of the segment's rows beyond the source's rows, before its first and after its last;
    // the tree level of its group row, 0 when none is known.
    void ribbon_outside_extent(const Ribbon_segment& s, std::int32_t& before, std::int32_t& after);
    // The outer ribbon whose group starts (previous) or ends (next) at the same row as the segment's:
    // the run of group rows of ever lower levels just before the segment (after it) names how many
    // ribbon columns out it lies. False without one.
    bool find_previous_ribbon(const Ribbon_segment& s, Ribbon_segment& out);
    bool find_next_ribbon(const Ribbon_segment& s, Ribbon_segment& out);
    bool find_outer_ribbon(const Ribbon_segment& s, int step, Ribbon_segment& out);
    Sheet_pen grid_pen() const noexcept;
    // The row-line and grid pens; false when the layout hides those lines.
    bool get_border_line_pen(Sheet_pen& pen) const noexcept;
    bool select_grid_pen(Sheet_pen& pen) const noexcept;
    COLORREF get_header_colour() const noexcept;
    static Sheet_pen border_pen(const Group_attributes& a) noexcept;
    void line(Sheet_point a, Sheet_point b, const Sheet_pen& pen);
    void place_ribbon_label(Ribbon_segment& s, const Group_attributes& a, std::int32_t label_space);
    void place_ribbon_picture(Ribbon_segment& s, const Group_attributes& a, bool has_label);
    void select_group_font(const Group_attributes& a, std::int32_t extra_escapement);
    // A text turned by the escapement (tenths of a degree, counter-clockwise), broken between words into
    // lines that fit the rectangle's length, placed by the alignment in the text's own directions and
    // clipped to `clip`.
    void draw_turned_text(const std::string& text, const Sheet_rect& rect, std::uint32_t align,
                          std::int32_t escapement, const Sheet_rect& clip);
    COLORREF grid_colour() const noexcept;
    void paint_band(std::uint32_t code, std::int32_t first_column, std::int32_t last_column,
                    std::int32_t from, std::int32_t to);
    void measure_for_fit(const std::string& text);
    // The sort mark of a header cell after its caption (placed at `at`, `extent` its size).
    // Each shown column's cell of a header or summary band, in the band's font, as the cell being painted.
    template <class Each>
    void for_each_band_cell(std::int32_t from, std::int32_t to, std::int32_t first, std::int32_t last,
                            Each each);
    // A header or summary band's text in its cell, clipped to it; answers where it starts and its size.
    Sheet_point draw_band_text(const Sheet_rect& cell, std::string& text, SIZE& size);
    void draw_sort_mark(const Sheet_rect& cell, Sheet_point at, SIZE extent, std::uint32_t sort);
    // The header or summary cell of a column, the last visible column reaching the sheet's end.
    Sheet_rect band_cell(std::int32_t column, std::int32_t from, std::int32_t to) const noexcept;
    Sheet_rect cell_device_rect(std::int32_t column, std::int32_t row) const noexcept;
    // The part of the column axis the column's zone owns (frozen, scrolled or margin columns), across the
    // row axis from `from` to `to`, in device units: what a scrolled column may paint over.
    Sheet_rect zone_device_span(std::int32_t column, std::int32_t from, std::int32_t to) const noexcept;
    Sheet_rect row_device_rect(std::int32_t row) const noexcept;

    // The cell's icon at the tree step's size: the source's own, else the icon manager's image of what
    // get_cell_icon names; null for none.
    HICON cell_icon_handle(std::int32_t column, std::int32_t row);
    // The layout asks for not-editable marks and the cell is not editable.
    bool should_mark_not_editable(std::int32_t column, std::int32_t row);
    // A square icon of the tree step for the cell: one less than the cell's height when the cell is at
    // least a tree step high and the icon would not fit; a lower cell keeps the tree step (its clip cuts
    // the icon).
    std::int32_t fit_icon_size(const Sheet_rect& cell) const noexcept;
    // Cell routines.
    // Selects the cell's font and answers its column's alignment nibble.
    std::uint8_t select_cell_font(std::int32_t column, std::int32_t row, const Tree_data_item* record);
    // The column font of the row's expression set (ordinary or group rows).
    std::int32_t column_font_index(std::int32_t column, const Tree_data_item* record, bool group);
    // A group row in a column that displays group names.
    bool is_group_value_shown(const Column_definition& def, const Tree_data_item* rec) const;
    // The group's text on such a row (the value when the group has none), else the cell's value.
    variant get_group_or_cell_value(const Column_definition& def, std::int32_t column, std::int32_t row,
                                    const Tree_data_item* rec, variant value);
    // A whole-number expression of the column for the row's expression set.
    static std::int32_t row_expression_long(const Column_definition& def, const Tree_data_item* rec, int id);
    bool draw_text_cell(const variant& value, const variant& display, const Sheet_rect& cell, HICON icon,
                        std::uint32_t flags);
    bool draw_dropdown_cell(const variant& value, const variant& display, const Sheet_rect& cell, HICON icon,
                            std::uint32_t flags);
    void draw_checkbox_cell(const variant& value, const Sheet_rect& cell);
    // A SAMPLE cell: the Source expression evaluated for the item of each row under the row, each
    // result followed by ", ".
    void draw_sample_cell(const std::string& expression, const Sheet_rect& cell, std::int32_t row,
                          std::uint32_t flags);
    bool draw_icon_cell(const variant& value, const variant& display, const Sheet_rect& cell, HICON icon,
                        std::uint32_t flags);
    // The icon turned with the sheet (transposed: 90 degrees when also reversed, else 270; reversed
    // only: 180); the painter keeps the turned copy for its life. The icon itself when the sheet is
    // upright or the icon cannot be read.
    HICON rotate_icon(HICON icon);
    std::int32_t icon_angle() const noexcept;
    void draw_color_cell(const variant& value, const Sheet_rect& cell, std::uint32_t flags);
    void draw_pattern_cell(const variant& value, const Sheet_rect& cell, std::uint32_t flags);
    void draw_windows_line_cell(const variant& value, const Sheet_rect& cell, std::uint32_t flags);
    void draw_sline_cell(const variant& value, const Sheet_rect& cell, std::uint32_t flags);
    void draw_bitmap_cell(const variant& value, const Sheet_rect& cell, std::uint32_t flags);
    // A super line's or a bitmap's cell that holds the "<none>" entry shows it as text: true when it did.
    bool drew_none_entry(const variant& value, const Sheet_rect& cell, std::uint32_t flags);
    void draw_circle_cell(const variant& value, const Sheet_rect& cell, std::uint32_t flags);
    // The colour interval of the column (in the row's expression set) that holds the number, or null.
    // The calling thread's document (the one its kernel thread serves), null when it has none.
    static CZadIvoruDoc* thread_document();
    const Color_intervals::Interval* get_interval(std::int32_t column, std::int32_t row, long number);
    // The text colour, or the colour of the column's interval that holds the value as a whole number.
    COLORREF conditional_colour(std::int32_t column, std::int32_t row, const variant& value);
    // The value as text in that colour, and a circle in it hanging from the cell's top edge.
    void draw_conditional_text_cell(const variant& value, const Sheet_rect& cell, std::int32_t column,
                                    std::int32_t row, std::uint32_t flags);
    void draw_conditional_circle_cell(const variant& value, const Sheet_rect& cell, std::int32_t column,
                                      std::int32_t row, std::uint32_t flags);
    // A tree cell; a headline label gives its own text instead of the cell's value.
    void draw_tree_cell(std::int32_t column, std::int32_t row, const Tree_data_item& record,
                        const Sheet_rect& cell, std::uint32_t flags, const std::string* label = nullptr);
    void draw_circle(const Sheet_rect& inset, COLORREF colour, std::uint32_t align);
    void draw_dropdown_button(const Sheet_rect& cell, std::uint32_t flags);
    enum : int { mark_left = 1, mark_right = 2 };
    void draw_not_editable_mark(Sheet_point corner, int side);
    void draw_search_text(const std::string& text, const Sheet_rect& cell, std::uint32_t align);
    void draw_node_mark(const Sheet_rect& box, bool open);
    // A tree node's icon with its corner at the point (the open or the closed one).
    void draw_node_icon(Sheet_point corner, bool open);
    static constexpr std::int32_t node_icon_width = 530, node_icon_height = 425;
    // The icon of a group row without rows under it, with its corner at the point.
    void draw_group_row_icon(Sheet_point corner);
    static constexpr int group_row_icon_id = 61001;
    // Fills the band from one corner to the other with the halftone brush, its origin aligned.
    void fill_dotted_line(Sheet_point from, Sheet_point to);
    // The dotted lines of a tree cell that join the row with its parent and its siblings.
    void draw_tree_lines(const Sheet_rect& cell, const Tree_data_item& record, std::int32_t row);
    void fill(const Sheet_rect& r, COLORREF colour);
    void line(Sheet_point a, Sheet_point b, COLORREF colour, int width = 1, int style = PS_SOLID);
    // A polygon with a one-pixel outline of one colour, filled with another.
    void fill_polygon(const POINT* points, int count, COLORREF outline, COLORREF inside);
    // A text run at the point, left and top aligned, measured for column fitting; drawn plainly, or
    // with the ExtTextOut options (ETO_CLIPPED: clipped to the rectangle).
    void text_out(Sheet_point at, const std::string& text);
    void ext_text_out(Sheet_point at, const std::string& text, UINT options, const Sheet_rect& clip);
    void frame_3d(const Sheet_rect& r, COLORREF top_left, COLORREF bottom_right);
    bool is_search_row(std::int32_t row) const noexcept;
    bool current_cell_button(std::uint32_t flags) const noexcept;
    Sheet_point along(Sheet_point p, std::int32_t c, std::int32_t r) const noexcept;
    std::int32_t margin() const noexcept;

    // The thread's profiling section as the paint found it, put back when the painter goes.
    const Process_point m_profiling_section;
    Sheet_dc_holder m_holder;
    Presentation_contract* m_contract = nullptr;
    // Both painters' construction: the table's painter names its table and update region.
    Spreadsheet_painter(HDC dc, Sheet_paint_source& source, Cell_font_cache& fonts,
                        const Sheet_paint_settings& settings, const Spreadsheet_layout& layout,
                        const Sheet_rect& client, const Sheet_rect& update, std::uint32_t flags,
                        std::int32_t ratio_x, std::int32_t ratio_y, Spreadsheet_table* table, HRGN region);

    Sheet_paint_source& m_source;
    Cell_font_cache& m_fonts;
    Sheet_paint_settings m_settings;
    std::uint32_t m_flags;
    Sheet_rect m_client, m_update;
    Spreadsheet_table* m_table = nullptr;
    HRGN m_region = nullptr;
    Dirty m_dirty[max_dirty];
    int m_dirty_count = 0;
    Sheet_rect m_painted{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
    std::uint32_t m_area_mask;
    Sheet_rect m_area{};
    std::int32_t m_first_column = 0, m_last_column = -1, m_first_row = 0, m_last_row = -1;
    Sheet_point m_first_origin{};
    std::int32_t m_cell_column = -1, m_cell_row = -1, m_cell_level = -1;
    // Where a tree cell's text starts past the cell's margin, for column fitting; -1 outside tree cells.
    std::int32_t m_tree_text_lead = -1;
    std::string m_search_text;
    std::int32_t m_search_row = -1; // the row the search marks, -1 for none
    std::int32_t m_search_start = 0, m_search_end = 0;
    std::int32_t m_headline_row = -1, m_headline_count = 0;
    std::int32_t m_escapement = 0;
    std::int32_t m_step = 0;                    // the tree step in pixels
    std::vector<std::uint8_t> m_resolved_types; // a type-0 column's type, per cell pass only
    std::map<std::uint32_t, COLORREF> m_group_colours;
    std::map<std::uint32_t, Group_attributes> m_own_groups; // groups the sheet keeps no attributes of
    Sheet_column_fit* m_fit = nullptr;
    std::vector<Headline> m_headlines; // group rows met by the cell pass, each once
    std::int32_t m_grouping_count = 0;
    Tree_style m_tree_style;
    std::vector<Key_path> m_key_paths;     // by row, made on first use
    std::map<std::int32_t, Ribbon_segment_list> m_ribbons; // by column, kept for the painter's life
    std::vector<Tree_data_item> m_rows_before;
    bool m_rows_before_taken = false;
    std::vector<Sheet_paint_record>* m_log = nullptr;
    std::function<void(int, int)> m_scroll_hook;
    HGDIOBJ m_old_font = nullptr;
    std::map<HICON, HICON> m_turned_icons;                           // the icons turned with the sheet, owned
    std::map<std::string, Color_intervals, std::less<>> m_intervals; // read once per definition text
};
