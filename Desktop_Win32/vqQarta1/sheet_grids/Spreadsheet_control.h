// The spreadsheet control of run-time forms: a sheet frame over a collection of the item its page shows,
// found by the control's data expression ("self.Activities"), in the presentation the preset expression
// names (the collection's own name when it names none). It follows the page's item, and files dropped
// on it from other programs run the form's drop handler once per file, the row under the drop being
// "choice". The form's drag-and-drop scripts decide whether a row may be dragged out and run when a drag
// starts and when it ends without a drop, each for the page's item.
#pragma once

#include "sheet_view/Spreadsheet_frame.h"

#include "entity_grids/CFitDlgControl.h"
#include "forms/CDynControlsBuilder.h"
#include "forms/Collection_rows_control.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "figura/CVQDragNDropTool.h"

#include <cstdint>
#include <string>
#include <vector>

class Spreadsheet_control : public Spreadsheet_frame,
                            public CFitDlgControl,
                            public Collection_rows_control,
                            public Sheet_action_holder {
public:
    using Create_info = CDynControlsBuilder::Sheet_create_info;

    Spreadsheet_control();
    ~Spreadsheet_control() override;

    // The settings the form builder gathered, copied before the window exists.
    void SetCreateInfo(const Create_info& info) {
        m_info = info;
        set_menu_context(info.menu_context);
        set_filter_expression(info.combo_filter);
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
    // A form's spreadsheet: child, visible, clip children, tab stop and the sheet class's own bit 0x1000.
    static constexpr DWORD window_style = 0x52011000;
    void SetGridTypeId(std::int32_t id) noexcept { m_gridTypeId = id; }
    std::int32_t GetGridTypeId() const noexcept { return m_gridTypeId; }
    void SetOptionFlags(std::uint32_t flags) noexcept { m_optionFlags = flags; }
    std::uint32_t GetOptionFlags() const noexcept { return m_optionFlags; }
    void SetActionText(const std::string& text) {
        m_actionText = text;
        set_action_code_text(text);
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

    // The row actions' holder: the page's item, the items of the collection the control is bound to,
    // and the form's "_ppActionOnRowChoice" and "_ppActionOnRowSelect" texts.
    qItem* bound_item() override;
    bool bound_collection(std::vector<qItem*>& items) override;
    std::string event_expression(const std::string& name) override;

    // The "can drag" script answers for the page's item; an empty one lets every row go.
    bool can_start_row_drag() override;
    // As the owner of its frame: the window the control lies in.
    CWnd* get_host_window() override;
    // The form's "can drag", "on start" and "on cancel" scripts; the drag runs the last two for the
    // page's item.
    std::string row_drag_expression(IVQDragNdrop::Expression which) const override;
    // The control's item: the first of its sensors' container.
    qItem* drag_source_item() const override;
    void run_row_drag_script(const std::string& text, qItem* item) override;

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    // The sheet's cells take the control's state: a disabled control disables every cell.
    void OnStateChanged(int old_state) override;

private:
    void OnDropFiles(HDROP drop);

    Create_info m_info;
    Drag_drop_expressions m_dragDrop;
    std::int32_t m_gridTypeId = 0;
    int m_dataEntryMode = 0;
    std::uint32_t m_optionFlags = 0;
    std::string m_actionText;
    std::string m_dataExpression;
    qCollection* m_collection = nullptr;
};

// Gives the forms builder its maker of spreadsheet controls (at start-up, with the other grids).
void install_spreadsheet_control_maker();
