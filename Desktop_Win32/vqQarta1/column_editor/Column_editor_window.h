// The column editor's window: three spreadsheet panes (the column templates at the left, the columns
// of the edited preset, and below them the properties of what is selected) and windowless buttons for
// the presets, the column operations, the templates, "OK" and "Anuluj". A splitter bar between the
// upper panes and the property pane moves the boundary between them.
#pragma once

#include "column_editor/Column_editing_presenters.h"
#include "column_editor/Column_editor.h"
#include "column_editor/Column_editor_knobs.h"
#include "column_editor/Editor_sheet.h"

#include "forms/vcCombo_box.h"
#include "forms/vcSplitter.h"

#include "figura/Common_wnd.h"

#include "mfc/afx_wnd.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class vcButton;
class Column_editor_window_link;

// Registers the window class "ColumnEditorDialog"; the program does it once at start-up.
bool register_column_editor_window_class();

class Column_editor_window : public Common_wnd,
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

    explicit Column_editor_window(Column_editor& editor);
    ~Column_editor_window() override;
    Column_editor_window(const Column_editor_window&) = delete;
    Column_editor_window& operator=(const Column_editor_window&) = delete;

    // The window over the owner at the editor's window rectangle; false when it cannot be made.
    bool create(HWND owner);
    // Runs until "OK", "Anuluj" or the close box end it; the loop's result (1 when one of them did).
    int run_modal_loop();
    // What "OK" found changed; 0 until it is pressed.
    int result() const noexcept { return m_result; }

    // A button's command.
    void on_command(int id);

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
    // Switches to the saved preset of that name and shows it (the column list only in layout 1).
    void load_preset(const vq_string& name);
    // The selected column one place up (1) or down (2), the pane following it.
    void move_selected_column(int direction);
    // Layout 1, ">": the template pane's selected template after the selected column; ">>": all of them.
    void insert_selected_template();
    void insert_all_templates();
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
    int virtual_control_count() const override { return m_controls.count(); }
    Virtual_control* virtual_control_at(int i) const override { return m_controls.at(i); }
    void splitter_layout_changed() override;

    // The preset combo: a click opens the list of the saved presets, the row chosen is loaded.
    vcCombo_box* preset_combo() const noexcept { return m_preset_combo; }

    // column_knobs::Owner
    Column_editor& editor() override { return m_editor; }
    Editor_sheet& columns_pane() override { return m_columns; }
    Editor_sheet& properties_pane() override { return m_properties; }
    Editor_sheet& templates_pane() override { return m_templates; }
    std::vector<int>& sorted_templates() override { return m_template_rows; }
    int templates_content() const override { return m_templates_content; }
    void set_templates_content(int content) override { m_templates_content = content; }
    qType* root_type() override;
    // The column editor builds with flag 0x80 when its table option says so; the simple one when its own
    // switch is on.
    bool sets_build_flag() override {
        return m_editor.is_simple() ? m_flag_word != 0 : m_editor.get_table_option();
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnClose();
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM count);
    DECLARE_MESSAGE_MAP()

private:
    friend class Column_editor_window_link;
    // Combo_presenter of the preset combo: the saved presets' names become the preset list's rows; the
    // chosen one goes to the preset list's presenter.
    bool prepare(Open_combo_request& request, LONG extra[2]) override;
    bool accept(Open_combo_request& request) override;
    // The row the user picks of the names, from a menu under the point (screen coordinates); -1 for none.
    int pick_preset(const std::vector<vq_string>& names, POINT at);
    // The panes' presenters over the editor, their edits routed to them.
    void attach_presenters();

    // The enabled state of the owner and of the main window's other top-level windows, before the loop.
    void record_window_states(HWND owner);
    void create_controls();
    // What the window has pending is painted now.
    void update_now();
    vcButton* add_button(int id, const char* caption, const RECT& r, unsigned long style);
    void paint_background(HDC dc, const RECT& client);
    void repaint_control(Virtual_control* c);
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
    // The property pane lists again what it lists, keeping its place.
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
    void apply();
    void cancel();
    void switch_orientation();

    Column_editor& m_editor;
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
