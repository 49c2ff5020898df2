// The spreadsheet control of run-time forms: a sheet frame over a collection of the item its page shows,
// found by the control's data expression ("self.Activities"), in the presentation the preset expression
// names (the collection's own name when it names none). It follows the page's item, and files dropped
// on it from other programs run the form's drop handler once per file, the row under the drop being
// "choice". The form's drag-and-drop scripts decide whether a row may be dragged out and run when a drag
// starts and when it ends without a drop, each for the page's item.
#pragma once

#include "sheet_view/Spreadsheet_control_maker.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "entity_grids/CFitDlgControl.h"
#include "forms/CDynControlsBuilder.h"
#include "forms/Collection_rows_control.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "figura/CVQDragNDropTool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Spreadsheet_control : public CWnd,
                            public CFitDlgControl,
                            public User_assistance_interface,
                            public IVQDragNdrop,
                            public Link_tool_client,
                            public Collection_rows_control,
                            public Sheet_action_holder,
                            public Spreadsheet_control_pane {
public:
    using Create_info = CDynControlsBuilder::Sheet_create_info;

    Spreadsheet_control();
    ~Spreadsheet_control() override;
    Spreadsheet_control(const Spreadsheet_control&) = delete;
    Spreadsheet_control& operator=(const Spreadsheet_control&) = delete;

    // The frame that draws and edits the sheet in the control's window.
    Spreadsheet_frame& frame() noexcept override { return m_frame; }
    const Spreadsheet_frame& frame() const noexcept { return m_frame; }
    HWND hwnd() const override { return m_hWnd; }

    // The control's window: of the sheet's class ("SpreadsheetWndClass"), composited, with no text;
    // it accepts dropped files when the form names a drop handler. The frame draws into it.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style);
    // What the sheet shows the rows of: the expression the frame's source sensor watches, handed over
    // when the control is initialised.
    void set_source_expression(const std::string& expression) { m_sourceExpression = expression; }
    const std::string& source_expression() const noexcept { return m_sourceExpression; }
    void set_parameters(const Spreadsheet_parameters& parameters) { m_frame.set_parameters(&parameters); }
    // Shows a data sheet its maker filled (an editor's), in the columns the sheet holds, with the knob
    // when one is given: a new presentation contract over it goes to the frame. 0 when it shows nothing.
    std::int32_t set_presentation(iData_set_spreadsheet* sheet,
                                  Spreadsheet_manipulator_knob* knob = nullptr) override;

    // The settings the form builder gathered, copied before the window exists.
    // The builder's one-shot request to force the presentation's settings flag is taken here.
    void SetCreateInfo(const Create_info& info) {
        m_info = info;
        m_info.settings_flag_request = nullptr;
        Spreadsheet_parameters parameters = *m_frame.get_parameters();
        parameters.menu_context = static_cast<std::int32_t>(info.menu_context);
        parameters.filter_expression = info.combo_filter;
        parameters.take_force_settings_flag(info.settings_flag_request);
        // The sheet's presenter runs the form's scripts of the new-item, F4 and Delete keys.
        parameters.action_on_new_element = info.new_element_action;
        parameters.action_on_f4 = info.f4_action;
        parameters.action_on_delete_element = info.delete_element_action;
        m_frame.set_parameters(&parameters);
    }
    const Create_info& GetCreateInfo() const noexcept { return m_info; }
    void SetDataExpression(const std::string& expression) { m_dataExpression = expression; }
    const std::string& GetDataExpression() const noexcept { return m_dataExpression; }
    // The form's drag-and-drop scripts: can drag, on start and on cancel run here; can drop and on drop
    // are kept with them.
    Drag_drop_expressions& GetDragDropExpressions() noexcept { return m_dragDrop; }
    const Drag_drop_expressions& GetDragDropExpressions() const noexcept { return m_dragDrop; }
    // The grid type of the form that made it (0: none), the option bits and the action text of its
    // definition.
    enum : std::uint32_t { option_outside_property_sheet = 0x4 };
    // The definition's style bits the control reads: a context menu without the item commands, and the
    // selection mode (the control serves its whole selection to the controls that follow it).
    enum : std::uint32_t { style_no_item_commands = 0x40, style_selection_mode = 0x200 };
    void SetDefinitionStyle(std::uint32_t style) noexcept {
        m_definitionStyle = style;
        m_frame.set_menu_style(style & (style_no_item_commands | style_selection_mode));
    }
    std::uint32_t GetDefinitionStyle() const noexcept { return m_definitionStyle; }
    // A form's spreadsheet: child, visible, clip children, tab stop and the sheet class's own bit 0x1000.
    static constexpr DWORD window_style = 0x52011000;
    void SetGridTypeId(std::int32_t id) noexcept { m_gridTypeId = id; }
    std::int32_t GetGridTypeId() const noexcept { return m_gridTypeId; }
    void SetOptionFlags(std::uint32_t flags) noexcept { m_optionFlags = flags; }
    std::uint32_t GetOptionFlags() const noexcept { return m_optionFlags; }
    void SetActionText(const std::string& text) {
        m_actionText = text;
        m_frame.set_action_code_text(text);
    }
    // The data-entry mode of the form's style flags; the sheet's own editing does not depend on it.
    void SetDataEntryMode(int mode) noexcept { m_dataEntryMode = mode; }
    int GetDataEntryMode() const noexcept { return m_dataEntryMode; }
    const std::string& GetActionText() const noexcept { return m_actionText; }
    // The presentation shown over the collection.
    std::string PresentationName() const;
    // Opens the sheet over the collection of the item the page shows now; false (with the reason)
    // when the expression names no collection of it or the repository has no such presentation.
    bool Rebind(std::string* error = nullptr);
    qCollection* GetBoundCollection() const override { return m_collection; }
    HWND GetControlHwnd() const override { return m_hWnd; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Repeated mouse moves at one point pass once; then the frame's own handling (Tab in the sheet).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The row actions' holder: the page's item, the items of the collection the control is bound to,
    // and the form's "_ppActionOnRowChoice" and "_ppActionOnRowSelect" texts.
    qItem* bound_item() override;
    bool bound_collection(std::vector<qItem*>& items) override;
    std::string event_expression(const std::string& name) override;

    // ---- as a data-bound control
    // The state expression shows or hides the window (a disabled control stays shown, its cells
    // disabled: the sensor's raw value goes to the frame and the shown presentation); answers whether
    // the recorded state changed.
    bool UpdateState(bool force) override;
    // The server the controls that follow this one link to: it serves the selected row's item (or,
    // in selection mode, every selected item).
    CFitServer* GetLinkServer() override { return &m_published; }
    CFitServer& published_server() noexcept { return m_published; }
    // The page's first show initialises the control; a hidden page suspends its frame, a page shown
    // again resumes it.
    bool OnPageFirstShow(int reserved) override;
    void OnPageHide(int reserved) override;
    void OnPageShowAgain(int reserved) override;
    // The state sensor's value as the frame takes it: the integer, 0 for an integer marked not valid,
    // -1 for anything else or no value.
    int raw_state_value();
    void refresh_control_state();
    // Initialises the frame over the control's window (the page's first show does it).
    void initialize(int mode);

    // ---- as a user-assistance target
    // Code 0x4001: the active row moved to another item, which the published server now serves. The
    // other commands go to the shown presentation's knob (run_update_commands), with the control.
    static constexpr std::uint32_t code_publish_item = 0x4001;
    long update_content(long code, Update_content_commands* commands) override;
    CWnd* get_host_window() override;
    // The memory context of the control's back buffer, which the frame paints the sheet into before the
    // screen (a dragged row's or column's picture is taken from it); none before the first paint.
    HDC get_capture_dc() override { return m_back.dc(); }
    const Spreadsheet_frame::Back_buffer& back_buffer() const noexcept { return m_back; }

    // ---- as a drag-and-drop window: the form's scripts decide, the frame does the rest.
    // The "can drag" script answers for the page's item; an empty one lets every row go.
    bool CanStartDrag() override;
    std::string drag_expression(Expression which) const override;
    // The control's item: the first of its sensors' container.
    qItem* get_drag_source_item() const override;
    void run_drag_script(const std::string& text, qItem* item) override;
    int find_paste_target(std::uint32_t flags, Clipboard_destination_info& info) override;
    int GetAutoScrollStatus(POINT client) override {
        return m_frame.row_drop_target().GetAutoScrollStatus(client);
    }
    void DoAutoScroll(int status, POINT client) override {
        m_frame.row_drop_target().DoAutoScroll(status, client);
    }
    void do_single_animated_scroll(int status, int step) override {
        m_frame.row_drop_target().do_single_animated_scroll(status, step);
    }
    // A sheet that keeps its own selection puts it on the drag clipboard; any other gives nothing.
    Row_drag_items put_on_drag_clipboard(const Row_drag_contract& contract) override;
    bool can_paste(const Row_drag_items& items, POINT client, unsigned flags) override {
        return m_frame.row_drop_target().can_paste(items, client, flags);
    }
    bool paste(const Row_drag_items& items, POINT client, unsigned flags) override {
        return m_frame.row_drop_target().paste(items, client, flags);
    }
    void on_before_drop(const Row_drag_contract& contract) override {
        m_frame.row_drop_target().on_before_drop(contract);
    }
    void on_after_drop(const Row_drag_contract& contract) override {
        m_frame.row_drop_target().on_after_drop(contract);
    }
    CEntityDocItem* GetDropTarget(POINT client) override {
        return m_frame.row_drop_target().GetDropTarget(client);
    }
    bool can_paste_remote(const std::vector<Drag_item_record>& items, POINT client) override {
        return m_frame.row_drop_target().can_paste_remote(items, client);
    }
    bool paste_remote(const Clipboard_items_info& items, POINT client) override {
        return m_frame.row_drop_target().paste_remote(items, client);
    }

    // ---- as a link-tool client: the drawings of the sheet.
    long find_link_target(POINT point, Link_target_tool& tool, long extra, CGraphItemArea*& area) override {
        return m_frame.table().find_link_target(point, tool, extra, area);
    }

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;

private:
    void OnDropFiles(HDROP drop);
    // The server of one item: its communicator when it is an item of the repository's classes.
    static CFitServer* item_server(qItem* item);
    void publish_selected_item();

    Create_info m_info;
    Drag_drop_expressions m_dragDrop;
    std::int32_t m_gridTypeId = 0;
    int m_dataEntryMode = 0;
    std::uint32_t m_optionFlags = 0;
    std::uint32_t m_definitionStyle = 0;
    std::string m_actionText;
    std::string m_dataExpression;
    std::string m_sourceExpression;
    qCollection* m_collection = nullptr;
    // What the controls that follow this one link to, and in selection mode the server of the
    // selection it links to.
    CFitServer m_published{1, -1, 0, 0, 0};
    std::unique_ptr<CFitServer> m_selection_server;
    bool m_initialised = false;
    // The picture of the window the frame paints into; a change of the window's size marks it invalid.
    Spreadsheet_frame::Back_buffer m_back;
    // Last: it draws into the control's window and goes before it.
    Spreadsheet_frame m_frame;
};

// Gives the forms builder its maker of spreadsheet controls, and the editors theirs of their panes (at
// start-up, with the other grids).
void install_spreadsheet_control_maker();
