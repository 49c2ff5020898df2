// The column editor's working copy of one presentation: the edited column preset, the general
// settings and the levels of the tree preview, with every property read and written by the display
// name the editor shows for it. Values cross as variants; writing an expression only replaces its
// text, it never compiles it.
#pragma once

#include "column_editor/Column_editing_presenters.h"
#include "column_editor/Column_editor_knobs.h"
#include "column_editor/Editor_sheet.h"

#include "sheet_view/Sheet_context_menu.h"

#include "forms/vcCombo_box.h"
#include "forms/vcSplitter.h"

#include "figura/Common_wnd.h"

#include "mfc/afx_wnd.h"

#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/presentation/tree_preview.h"

#include "vqcore/dynamic_array.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Column_editor_link;
class Presentation_contract;
class Presentation_header;
class iTable_spreadsheet;
class qType;
class vcButton;

// Registers the window class "ColumnEditorDialog"; the program does it once at start-up.
bool register_column_editor_window_class();

// The editor is its own window: three spreadsheet panes (the column templates at the left, the columns
// of the edited preset, and below them the properties of what is selected) and windowless buttons for
// the presets, the column operations, the templates, "OK" and "Anuluj". A splitter bar between the
// upper panes and the property pane moves the boundary between them.
class Column_editor : public Common_wnd,
                      public vcSplitter_host,
                      public column_knobs::Owner,
                      private Combo_presenter {
public:
    static constexpr const char* window_class = "ColumnEditorDialog";
    // The title when string 63085 cannot be read.
    static constexpr const char* title = "Impostaazioni foglio elettronico";
    // Pane and control ids.
    enum : int {
        id_template_pane = 100,
        id_column_pane = 101,
        id_property_pane = 103,
        id_templates_label = 102,
        id_preset_combo = 9,
        id_save = 10,
        id_save_as = 11,
        id_delete_preset = 12,
        id_ok = 13,
        id_cancel = 14,
        id_new = 20,
        id_delete = 21,
        id_up = 22,
        id_down = 23,
        id_to_templates = 30,
        id_all_to_templates = 31,
        id_from_template = 32,
        id_all_from_templates = 33,
        id_switch = 34,
        id_splitter = 35,
    };
    // The smallest size the layout follows.
    static constexpr int min_width = 650, min_height = 450;

    // How a read value is to be shown.
    enum Value_kind : int { value_plain = 0, value_true_false = 1, value_table_name = 2 };
    // What "OK" changed: nothing, the presentation, or its data collection as well.
    enum Result : int { result_nothing = 0, result_presentation = 1, result_data = 2 };
    // A presentation without a data source of its own.
    static constexpr int source_none = 1000;

    Column_editor();
    // An editor of the presentation. A resolver over the source object's contract gives the
    // instructions in force (those the presentation has for the source when the calling view's header
    // is given, else any it can find or build) and the column preset; without a source object the
    // presentation's own are used, as open takes them. Never fails: a presentation, instructions (for a
    // source other than source_none) or a column preset missing leaves the editor invalid, and run
    // answers 0. A presentation without data source takes its expression-set count from the contract's
    // data collector.
    Column_editor(Presentation_header* header, const Source_descriptor* descriptor, int source_kind,
                  Presentation_contract* source, Presentation_header* shown = nullptr);
    ~Column_editor() override;
    Column_editor(const Column_editor&) = delete;
    Column_editor& operator=(const Column_editor&) = delete;

    // Binds the editor to a presentation: a copy of its active column preset becomes the working preset,
    // and its general settings and column templates (made when it has none) are edited in place. A
    // source other than source_none collects its rows by the presentation's active collector instructions
    // of that kind (of that descriptor when one is given; without such, by the first it has; without any,
    // the editor has no data levels). False, with the editor left invalid, without a presentation or
    // without any column preset to edit.
    // When neither the presentation nor its repositories have a column preset, the header the calling
    // view shows, when given, lends its own: it becomes the presentation's default under the name "AUTO ".
    bool open(Presentation_header* header, int source_kind = source_none,
              const Source_descriptor* descriptor = nullptr, Presentation_header* shown = nullptr);
    // An editor opened on the presentation and run: what run answers (0 when it cannot be opened).
    static int edit(Presentation_header* header, const Source_descriptor* descriptor, int source_kind,
                    Presentation_header* shown);
    bool is_valid() const noexcept { return m_pHeader != nullptr; }
    Presentation_contract* get_source_object() const noexcept { return m_pSource; }
    const Source_descriptor* get_source_descriptor() const noexcept { return m_pDescriptor; }
    int get_source_kind() const noexcept { return m_nSourceKind; }

    // ---- the window ----

    // Shows the editor's window modally over the program's main window: 0 when the editor is invalid,
    // the window could not be made, or it was left with "Anuluj" or its close box; otherwise what "OK"
    // changed (result_presentation or result_data, or 0 when it changed nothing).
    int run();
    // The window over the owner at the window rectangle; false when it cannot be made.
    bool create(HWND owner);
    // Runs until "OK", "Anuluj" or the close box end it; the loop's result (1 when one of them did).
    int run_modal_loop();
    // What "OK" found changed; 0 until it is pressed.
    int result() const noexcept { return m_result; }
    // The window becomes a cx x cy rectangle centred on the screen, never larger than the screen;
    // without one it is 1000 x 500.
    void set_window_size(int cx, int cy) noexcept;
    RECT get_window_rect() const noexcept { return m_windowRect; }
    // The window took a new size: the rectangle keeps its top-left corner.
    void set_window_extent(int cx, int cy) noexcept {
        m_windowRect.right = m_windowRect.left + cx;
        m_windowRect.bottom = m_windowRect.top + cy;
    }
    // Whether the columns table of layout 1 is built with its option flag 0x80 (the type column without
    // flag 0x20 of its own); the column editor's is, whatever is asked of it.
    virtual bool get_table_option() const { return true; }
    virtual void set_table_option(bool) {}
    // The column editor lists no rows of its own: it has no row source, writes no row and maps no
    // visible column.
    virtual bool has_row_source() const { return false; }
    virtual void write_row(int, int, int) {}
    virtual Column_definition* get_visible_column(int, int) { return nullptr; }
    virtual int get_visible_column_index(int, int) const { return -1; }
    // A button's command (nothing before the window is made).
    virtual void on_command(int id);
    // Switches to the saved preset of that name; the window, when there is one, shows it (the column list
    // only in layout 1).
    virtual void load_preset(const vq_string& name);
    // The column pane read into the preset; "Up" (1) or "Down" (2) on its selected column, the pane
    // following it; ">" and ">>" of layout 1 (the template pane's selected template, or all of them,
    // after the selected column). Nothing before the window is made.
    virtual void commit_table_edits(Column_preset_definition& preset);
    virtual void move_column(int direction);
    virtual void insert_selected_template();
    virtual void insert_all_templates();

    // Refresh requests for the panes. None refills a pane itself: each is queued for its pane in the
    // calling thread's update-request list (merged with the pane's pending request, the older commands
    // first) and the list's window is woken; the pane's knob carries it out at idle time.
    // The column pane: the tree layout from the instructions, else the columns of the working preset;
    // flag bit 0 selects the cell moved by the deltas again.
    void post_update_content(Auto_collector_instructions* instructions, std::uint32_t flags, int column_delta,
                             int row_delta);
    // The template pane: the templates, else the attributes (flag bit 1) or associations (bit 2) of the
    // item type; flag bit 0 keeps the selected row.
    void post_template_update(qType* item_type, Column_templates_definition* templates, std::uint32_t flags);
    // The property pane: the level's data options, else the column's properties for the expression set
    // (-1: the column itself), else nothing; flag bit 3 keeps the rows, bits 4 and 5 the selected row.
    virtual void post_property_update(Tree_preview_item* level, Column_definition* column, int set,
                                      std::uint32_t flags);
    // The panes' pending requests are carried out now, each by its knob.
    void carry_out_pending_updates();
    Editor_sheet& column_pane() noexcept { return m_columns; }
    Editor_sheet& property_pane() noexcept { return m_properties; }
    Editor_sheet& template_pane() noexcept { return m_templates; }
    Virtual_control* control(int id) const;
    // The text the preset combo shows: the preset saved, chosen or deleted last.
    const vq_string& preset_name() const noexcept { return m_preset_name; }

    // What the user is asked; tests answer instead. The preset list menu answers the chosen index or
    // -1, the question IDYES or IDNO, the name dialog IDOK with the name or IDCANCEL.
    struct Prompts {
        std::function<int(const std::vector<vq_string>& names, POINT screen)> choose_preset;
        std::function<int(const char* text, const char* caption)> ask;
        std::function<int(vq_string& name)> name_preset;
    };
    Prompts& prompts() noexcept { return m_prompts; }

    // Places the panes and controls for an outer window size (nothing below the smallest size unless
    // forced: the window's own first layout).
    void relayout(int width, int height, bool force = false);

    // vcSplitter_host
    HWND splitter_host_window() const override { return m_hWnd; }
    Common_wnd* splitter_host_wnd() override { return this; }
    int virtual_control_count() const override { return m_controls.count(); }
    Virtual_control* virtual_control_at(int i) const override { return m_controls.at(i); }
    // The splitter moved the window's contents.
    void splitter_layout_changed() override;
    bool is_layout_changed() const noexcept { return m_bLayoutChanged; }

    // The preset combo: a click opens the list of the saved presets, the row chosen is loaded.
    vcCombo_box* preset_combo() const noexcept { return m_preset_combo; }

    // column_knobs::Owner
    Column_editor& editor() override { return *this; }
    Editor_sheet& columns_pane() override { return m_columns; }
    Editor_sheet& properties_pane() override { return m_properties; }
    Editor_sheet& templates_pane() override { return m_templates; }
    std::vector<int>& sorted_templates() override { return m_template_rows; }
    int templates_content() const override { return m_templates_content; }
    void set_templates_content(int content) override { m_templates_content = content; }
    qType* root_type() override;
    // The column editor builds with flag 0x80 when its table option says so; the simple one when its own
    // switch is on.
    bool sets_build_flag() override { return is_simple() ? m_flag_word != 0 : get_table_option(); }

    // The simple editor: its "<" button deletes the selected column.
    bool is_simple() const noexcept { return m_bSimple; }
    int get_layout() const noexcept { return m_nLayout; }
    void set_layout(int layout) noexcept { m_nLayout = layout == 2 ? 2 : 1; }

    // The working copy of the column preset.
    Column_preset_definition& preset() noexcept { return m_preset; }
    General_spreadsheet_presentation_settings& settings() noexcept { return *m_pSettings; }
    Column_templates_definition& templates() noexcept { return *m_pTemplates; }
    dynamic_array<Tree_preview_item>& tree_levels() noexcept { return m_levels; }

    // A property of a column (and of one of its expression sets). An unknown name, or a column that
    // the preset does not have, reads as null with kind 0; writing it returns false and changes nothing.
    variant get_column_property_by_name(const vq_string& name, int column, int set, int* kind);
    bool set_column_property_by_name(const vq_string& name, const variant& value, int column, int set);

    // A general setting; an unknown name reads as null and is not written.
    variant get_general_setting_by_name(const vq_string& name, int* kind);
    void set_general_setting_by_name(const vq_string& name, const variant& value);

    // A data option of a tree-preview level; an unknown name or level reads as null and is not written.
    variant get_column_data_option_by_name(const vq_string& name, int level);
    // The same readers over the column, the settings or the level themselves.
    static variant column_property_of(const Column_definition& column, const vq_string& name, int set,
                                      int* kind);
    static variant general_setting_of(General_spreadsheet_presentation_settings& settings,
                                      const vq_string& name, int* kind);
    static variant data_option_of(const Tree_preview_item& level, const vq_string& name);
    void set_column_data_option_by_name(const vq_string& name, const variant& value, int level);

    // ---- columns (the selected column is an index of the working preset, -1 for none) ----

    // A new visible "TEXT" column after the selected one (at the end without selection); its index.
    int new_column(int selected);
    // Removes the selected column; false, with the message shown, when it is the only one.
    bool delete_column(int selected);
    // Swaps the selected column with the one before (direction 1) or after (2); false when it cannot.
    bool move_column(int selected, int direction);
    // Templates: the selected column copied in when no template has its caption ("<"), every column
    // so ("<<"), a template copied in after the selected column (">"), and all of them (">>").
    void copy_column_to_templates(int selected);
    void copy_all_columns_to_templates();
    void insert_template_column(int position, int template_index);
    void insert_all_templates(int selected);

    // "OK": what changed, written into the presentation's active preset. "Anuluj": the general settings
    // and templates go back to what they were when the editor opened, and the components that choosing
    // a saved preset replaced are put back; presets saved or deleted meanwhile stay so.
    // The column table, when given, is read into the working preset (and the levels) first.
    int apply(const iTable_spreadsheet* table = nullptr);
    void cancel();
    bool display_settings_changed() const;
    // Whether the rows are collected otherwise now: new instructions, compiled from the levels, then
    // collect them.
    bool apply_data_collection_changes(const iTable_spreadsheet* table = nullptr);
    // Instructions compiled from the levels (read back from the table in layout 2); null without levels.
    std::unique_ptr<Auto_collector_instructions>
    compile_collector_instructions(const iTable_spreadsheet* table);
    // The message a refused operation shows; the default shows nothing.
    void set_message_sink(void (*sink)(const char* text)) noexcept { m_pMessage = sink; }

    // ---- the column pane, read back ----
    //
    // Layout 1: a row per preset column: caption, the expression of each set, width, cell type,
    // visible, show icon. Layout 2: row 0 the captions (column 1 the header cell of the presentation),
    // row k the data level k-1 with its tree definition (column 1) and expression set (column 2), then a
    // column per preset column.

    // The preset column and the expression set (layout 2: the level) the table's selection names; -1
    // for none.
    int get_selected_column_index(const iTable_spreadsheet& table) const;
    int get_selected_property_index(const iTable_spreadsheet& table) const;
    bool is_header_type_cell_selected(const iTable_spreadsheet& table) const;
    // Writes the table's captions, expressions and (layout 1) column settings into the preset; an
    // emptied expression cell removes the expression.
    void commit_table_edits(const iTable_spreadsheet& table, Column_preset_definition& preset) const;
    // Layout 1: one row of the table into its column, the first property_count properties of the row.
    void read_row_into_column(const iTable_spreadsheet& table, int row, Column_definition& column,
                              int property_count) const;
    // The properties a row of layout 1 holds: the caption, one expression per set, width, cell type,
    // visible and show icon.
    int get_property_count() const noexcept { return m_nExpressionSets + 5; }
    // Layout 2: the levels' captions, parent links and expression sets as the table shows them.
    void read_tree_from_table(const iTable_spreadsheet& table);

    // ---- drop-down lists of the panes ----

    struct Choice_list {
        vq_string caption;
        std::vector<vq_string> rows;
        bool changed = false; // false: the list stays as it was
    };
    // The 21 cell types, "TEXT" to "CONDITIONAL CIRCLE".
    static Choice_list fill_cell_type_list();
    // The names a property-pane cell offers. In the name column (0): the general settings (header cell
    // selected), a column's properties (all of them with an expression set, else the six of the column
    // itself), or a level's data options. In the value column (1): the choices of the named property.
    static Choice_list fill_choice_list(int pane_column, const vq_string& row_property, bool header_selected,
                                        bool column_selected, bool set_selected, bool level_selected);

    // ---- saved presets ----

    // The presentation's active column preset, activated from a default when it has none; null when none
    // can be found.
    Column_preset_definition* get_active_preset();
    // The names of the saved presets: the presentation's own, then its base repositories'.
    std::vector<vq_string> fill_preset_list();
    // A copy of the saved preset of that name becomes the presentation's active preset; it, or null.
    Column_preset_definition* activate_saved_preset(const vq_string& name);
    // Switches the presentation and the working preset to the saved preset of that name.
    bool select_preset(const vq_string& name);
    // Saves the working preset and the settings under the name ("Initial": as the defaults).
    void save_preset_under(const vq_string& name);
    // Removes a saved preset, made the presentation's active one first: the presentation keeps using it.
    bool delete_preset(const vq_string& name);
    bool is_preset_replaced() const noexcept { return m_bPresetReplaced; }

    // ---- data levels: the tree preview, one expression set per level ----

    // The instructions the presentation collects its rows by; null for a source of its own.
    Auto_collector_instructions* get_collector_instructions() const noexcept { return m_pInstructions; }
    // The levels as the instructions give them become the editor's.
    void build_tree_preview(const Auto_collector_instructions* instructions);
    bool has_tree_preview() const noexcept { return m_bHasTree; }
    // Builds the levels from the editor's instructions unless it has them (or has no instructions).
    void ensure_tree_preview();
    // The type the presentation's source lists items of (sources owned by an item and tree definitions
    // with typed rows); null otherwise.
    qType* get_source_item_type() const;
    // Layout 2, the level of a selected tree-definition row: "Up" (1) or "Down" (2). The rows the
    // selection moves, negative upwards; 0 when nothing moved.
    int move_level(const iTable_spreadsheet& table, int direction);
    // "Delete" on a level: refused for level 0 and levels without a type.
    bool delete_level(int level);

    int get_expression_set_count() const noexcept { return m_nExpressionSets; }
    void set_expression_set_count(int count) noexcept { m_nExpressionSets = count; }
    // Removes a level with its sub-levels, their expression sets and every expression of those sets;
    // the other levels and sets close the gap.
    void remove_level(int level);
    // Swaps the level's block (it and its sub-levels) with the previous or next sibling's block; the
    // number of rows the level travelled, 0 when nothing moved. Level 0 and levels without item type
    // stay where they are.
    int move_level_up(int level);
    int move_level_down(int level);
    // Exchanges two adjacent ranges of expression sets (first..last each, a before b) in every column,
    // and the matching expression-set indexes and parent links of the levels.
    void swap_expression_set_ranges(int a_first, int a_last, int b_first, int b_last);
    void swap_level_links(int a_first, int a_last, int b_first, int b_last);
    // Copies, into set, every column's expression written for the type; the set of the first level
    // that lists the type, 0 when none does.
    int copy_level_expressions(std::uint32_t type_id, int set);
    // A new level reached from a parent level through an association (parent -1: a top level at the
    // end), listing the named type; false when the parent does not exist.
    bool add_navigation_level(int parent, const vq_string& association, const vq_string& type_name);
    // The level lists another type, reached through the association.
    void retarget_level(int level, const vq_string& association, const vq_string& type_name);

protected:
    void set_simple(bool simple) noexcept { m_bSimple = simple; }

    // Window messages.
    int on_create(LPCREATESTRUCT cs);
    void on_paint();
    BOOL on_erase_background(CDC* dc);
    void on_window_pos_changed(WINDOWPOS* pos);
    void on_l_button_down(UINT flags, CPoint point);
    void on_l_button_up(UINT flags, CPoint point);
    void on_mouse_move(UINT flags, CPoint point);
    void on_close();
    afx_msg int OnCreate(LPCREATESTRUCT cs) { return on_create(cs); }
    afx_msg void OnPaint() { on_paint(); }
    afx_msg BOOL OnEraseBkgnd(CDC* dc) { return on_erase_background(dc); }
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos) { on_window_pos_changed(pos); }
    afx_msg void OnLButtonDown(UINT flags, CPoint point) { on_l_button_down(flags, point); }
    afx_msg void OnLButtonUp(UINT flags, CPoint point) { on_l_button_up(flags, point); }
    afx_msg void OnMouseMove(UINT flags, CPoint point) { on_mouse_move(flags, point); }
    afx_msg void OnClose() { on_close(); }
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM count);
    DECLARE_MESSAGE_MAP()

private:
    friend class Column_editor_link;
    // Combo_presenter of the preset combo: the saved presets' names become the preset list's rows; the
    // chosen one goes to the preset list's presenter.
    bool prepare(Open_combo_request& request, LONG extra[2]) override;
    bool accept(Open_combo_request& request) override;
    // The row the user picks of the names, from a menu under the point (screen coordinates); -1 for none.
    int pick_preset(const std::vector<vq_string>& names, POINT at);
    // The three list tables (presets, cell types, choices) with their presenters, the panes' knobs with
    // their tables and the panes' presenters over the editor, their edits routed to them.
    void create_list_tables();
    void create_knobs();

    // The enabled state of the owner and of the main window's other top-level windows, before the loop.
    void record_window_states(HWND owner);
    // Before the window is made the recorded windows are disabled; after the loop they get their states
    // back.
    void disable_other_windows(HWND owner);
    void restore_window_states();
    void create_controls();
    // What the window has pending is painted now.
    void update_now();
    Virtual_control* add_button(int id, const char* caption, const RECT& r, unsigned long style);
    void paint_background(HDC dc, const RECT& client);
    void repaint_control(Virtual_control* c);
    // The mouse over the windowless controls: a button goes down on the controls under the point, the
    // pressed control is released (its command carried out), the hot controls follow the point.
    void press_control_at(UINT flags, POINT p);
    void release_pressed_control();
    void track_mouse(POINT p);
    // Every control under the point is hot, every other one not.
    void update_hot_controls(POINT p);

    // Pane contents.
    void fill_column_pane(int select_column, int select_row);
    // Flag bit 0: the current row stays selected.
    void fill_template_pane(std::uint32_t flags = 0);
    // The simple editor's property pane lists the column of the columns pane's cell (and its set).
    void list_properties_of_cell(int column, int row);
    // A row inserted into the properties table below the current one becomes current.
    void show_inserted_property_row();
    // The property pane lists again what it lists, keeping its place: queued, or carried out at once.
    void post_property_relisting();
    void relist_properties();
    // The column pane's knob hears of the current cell again (after a refill) and the panes follow.
    void report_current_cell();
    void refill_columns_keeping(int row_delta);
    void on_column_selected(int column, int row);
    bool column_choices(int column, int row, Sheet_choice_request& request);
    bool property_choices(int column, int row, Sheet_choice_request& request);
    int selected_template_index() const;
    // The property the property pane's row names (its first column).
    vq_string get_property_name_of_row(int row) const;
    // The member and its type name in the template pane's selected row; false without one.
    bool selected_member(vq_string& name, vq_string& type_name) const;
    // Layout 2: ">" with attributes listed, ">" and ">>" with associations listed.
    void insert_attribute_reference();
    void add_navigation_level();
    void retarget_level();

    // The column pane into the working preset and, in the tree layout, into the levels.
    void read_panes_back();
    // Commands.
    void save_preset();
    void save_preset_as();
    void delete_preset();
    // "OK": what changed goes into the presentation, and the loop ends with 1.
    void apply_and_end();
    void switch_orientation();

    // Binds the editor to the presentation, the instructions and the found preset (see open).
    bool bind(Presentation_header* header, int source_kind, Auto_collector_instructions* instructions,
              Column_preset_definition* found);
    int level_block_end(int level) const noexcept;
    void swap_blocks(int a_first, int a_last, int b_first, int b_last);

    void show_message(const char* text) const;

    Presentation_header* m_pHeader = nullptr;
    Presentation_contract* m_pSource = nullptr;
    const Source_descriptor* m_pDescriptor = nullptr; // the caller's
    int m_nSourceKind = source_none;
    int m_nLayout = 1;
    Column_preset_key m_presetKey;
    Column_preset_definition m_preset;
    General_spreadsheet_presentation_settings m_ownSettings;
    Column_templates_definition m_ownTemplates;
    General_spreadsheet_presentation_settings* m_pSettings = &m_ownSettings;
    Column_templates_definition* m_pTemplates = &m_ownTemplates;
    dynamic_array<Tree_preview_item> m_levels{3};
    bool m_bHasTree = false;
    int m_nExpressionSets = 0;
    Auto_collector_instructions* m_pInstructions = nullptr;
    // What the presentation had when the editor opened, for change detection and "Anuluj".
    std::unique_ptr<Column_preset_definition> m_startPreset;
    std::unique_ptr<Auto_collector_instructions> m_startInstructions;
    std::unique_ptr<General_spreadsheet_presentation_settings> m_startSettings;
    std::unique_ptr<Column_templates_definition> m_startTemplates;
    bool m_bPresetReplaced = false;
    bool m_bDataChanged = false;
    bool m_bLayoutChanged = false;
    bool m_bSimple = false;
    bool m_bMadeSettings = false; // the settings and templates were made by opening the editor
    bool m_bMadeTemplates = false;
    RECT m_windowRect{0, 0, 0, 0}; // 1000 x 500 centred from construction
    void (*m_pMessage)(const char*) = nullptr;

    // The window's panes and controls.
    Editor_sheet m_templates, m_columns, m_properties;
    Virtual_control_list m_controls;
    vcSplitter* m_splitter = nullptr;
    vcCombo_box* m_preset_combo = nullptr;
    Virtual_control* m_pressed = nullptr;
    Prompts m_prompts;
    vq_string m_preset_name;
    // The panes' knobs, owned by the panes' tables.
    Column_spreadsheet_knob* m_column_knob = nullptr;
    Property_spreadsheet_knob* m_property_knob = nullptr;
    Template_spreadsheet_knob* m_template_knob = nullptr;
    // The template pane's rows: indexes of the templates, sorted by caption.
    std::vector<int> m_template_rows;
    int m_templates_content = column_knobs::content_nothing;
    int m_result = 0;
    bool m_ended = false;
    std::unique_ptr<Column_editor_interface> m_link;
    ipointer<Column_editor_presenter> m_column_presenter, m_property_presenter, m_template_presenter;
    // The saved presets' names, the rows the preset list offers.
    ipointer<iTable_spreadsheet> m_preset_list;
    ipointer<Preset_combobox_presenter> m_preset_presenter;
    // The rows the cell-type and the property drop-down lists offer, each shown through a presenter
    // of its own without owner.
    ipointer<iTable_spreadsheet> m_cell_type_list, m_choice_list;
    ipointer<Column_editor_presenter> m_cell_type_presenter, m_choice_presenter;
    long m_flag_word = 0;
    std::map<HWND, bool> m_window_states;
};

// A level's tree-definition text: the caption, then optionally "-->" and the parent link.
void parse_tree_definition_text(const vq_string& text, vq_string& caption, int& parent_link);

// Replaces the text of the column's definition (set, id), or adds the definition with that text.
void set_column_expression_text(Column_definition& column, int set, int id, const variant& value);
