#include "sheet_grids/Spreadsheet_control.h"

#include "sheet_view/Sheet_paste_target.h"

#include "forms/Dropped_files_handler.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <vector>

Spreadsheet_control::Spreadsheet_control() {
    // The control answers for its frame what the frame cannot: its window's parent, and the update
    // codes its batches stand for.
    set_owner_assistance(static_cast<Spreadsheet_frame*>(this));
}

CWnd* Spreadsheet_control::get_host_window() {
    return CWnd::GetParent();
}

Spreadsheet_control::~Spreadsheet_control() {
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = table_presenter())
        presenter->set_action_holder(nullptr);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

std::string Spreadsheet_control::PresentationName() const {
    return !m_info.preset_expression.empty() ? m_info.preset_expression : CollectionName(m_dataExpression);
}

bool Spreadsheet_control::Rebind(std::string* error) {
    qCollection* collection = FindCollection(GetEvaluatorItem(), m_dataExpression, error);
    if (collection == m_collection && (collection == nullptr || is_open()))
        return collection != nullptr;
    m_collection = collection;
    if (collection == nullptr) {
        close();
        return false;
    }
    if (GetSafeHwnd() == nullptr)
        return true;
    // The form says whether the sheet takes several rows at once; a failing expression leaves one.
    if (!m_info.multi_select.empty()) {
        kernel::script::Value on;
        set_multi_select(EvaluateOn(GetEvaluatorItem(), on, m_info.multi_select, VM_EVALUATE) &&
                         !on.is_invalid() && !on.is_nullish() && kernel::script::to_long(on) != 0);
    }
    if (!open(collection, PresentationName())) {
        if (error != nullptr)
            *error = last_error();
        return false;
    }
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = table_presenter()) {
        presenter->set_action_holder(this);
        presenter->set_control_state(GetControlState());
    }
    // The form's double-click scripts: a row's runs on the row's item, the header's on the form's.
    Spreadsheet_table::Hooks& hooks = table().hooks();
    hooks.row_double_click = [this](Spreadsheet_table&, std::int32_t, std::int32_t) {
        Data_set_spreadsheet_presenter_with_sensors* presenter = table_presenter();
        return presenter && !m_info.row_dblclick_action.empty() &&
               presenter->run_action_on_selected_entry(GetEvaluatorItem(), m_info.row_dblclick_action);
    };
    hooks.header_double_click = [this](Spreadsheet_table&, std::int32_t) {
        if (m_info.header_dblclick_action.empty())
            return;
        // Its value is not wanted; a failing script changes nothing.
        kernel::script::Value ignored;
        (void)EvaluateOn(GetEvaluatorItem(), ignored, m_info.header_dblclick_action, VM_EXECUTE);
    };
    return true;
}

qItem* Spreadsheet_control::bound_item() {
    return GetEvaluatorItem();
}

bool Spreadsheet_control::bound_collection(std::vector<qItem*>& items) {
    items.clear();
    if (m_collection == nullptr)
        return false;
    for (int i = 0; i < m_collection->GetElementsNo(); ++i)
        if (qItem* item = m_collection->GetAt(i))
            items.push_back(item);
    return true;
}

std::string Spreadsheet_control::event_expression(const std::string& name) {
    if (name == "_ppActionOnRowChoice")
        return m_info.row_choice_action;
    if (name == "_ppActionOnRowSelect")
        return m_info.row_select_action;
    if (name == "_ppActionOnF4")
        return m_info.f4_action;
    if (name == "_ppActionOnNewElement")
        return m_info.new_element_action;
    if (name == "_ppActionOnDeleteElement")
        return m_info.delete_element_action;
    return {};
}

void Spreadsheet_control::OnStateChanged(int old_state) {
    CFitDlgControl::OnStateChanged(old_state);
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = table_presenter())
        presenter->set_control_state(GetControlState());
}

void Spreadsheet_control::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    // The item the control's data server now shows: the presentation's knob may take it; otherwise the
    // control opens the sheet afresh over that item's collection.
    qItem* item = server ? server->GetServerItem() : nullptr;
    if (report_sensor_value(item ? variant(item) : variant()) == 0)
        Rebind();
}

bool Spreadsheet_control::can_start_row_drag() {
    if (m_dragDrop.can_drag.empty())
        return true;
    // A script that fails keeps the rows where they are.
    kernel::script::Value answer;
    return EvaluateOn(GetEvaluatorItem(), answer, m_dragDrop.can_drag, VM_EVALUATE) && !answer.is_invalid() &&
           !answer.is_nullish() && kernel::script::to_long(answer) != 0;
}

std::string Spreadsheet_control::row_drag_expression(IVQDragNdrop::Expression which) const {
    switch (which) {
    case IVQDragNdrop::Expression::can_drag:
        return m_dragDrop.can_drag;
    case IVQDragNdrop::Expression::on_start:
        return m_dragDrop.on_start_dragging;
    case IVQDragNdrop::Expression::on_cancel:
        return m_dragDrop.on_cancel_dragging;
    }
    return {};
}

qItem* Spreadsheet_control::drag_source_item() const {
    return GetEvaluatorItem();
}

void Spreadsheet_control::run_row_drag_script(const std::string& text, qItem* item) {
    if (text.empty())
        return;
    // Its value is not wanted; a failing script leaves the drag as it is.
    kernel::script::Value ignored;
    (void)EvaluateOn(item, ignored, text, VM_EXECUTE);
}

LRESULT Spreadsheet_control::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return Spreadsheet_frame::WindowProc(message, wParam, lParam);
}

void Spreadsheet_control::OnDropFiles(HDROP drop) {
    // A disabled or hidden control runs nothing; the drop is finished all the same.
    const std::string handler = GetControlState() > state_normal ? std::string() : m_info.drop_files_action;
    drop_files(drop, handler, GetEvaluatorItem());
}

namespace {

Grid_control make_spreadsheet_control(CWnd* host, const RECT& rect, const CControlDef& def, CVQSuperDoc*,
                                      const CDynControlsBuilder::Sheet_create_info& info,
                                      const CDynControlsBuilder::Sheet_settings& settings) {
    Grid_control made;
    auto sheet = std::make_unique<Spreadsheet_control>();
    sheet->SetCreateInfo(info);
    sheet->GetDragDropExpressions() = settings.drag_drop;
    if (!sheet->CreateSheetWindow(host, rect, static_cast<UINT>(def.id), def.text.c_str(),
                                  Spreadsheet_control::window_style)) {
        made.error = "the spreadsheet's window could not be made";
        return made;
    }
    if (!info.drop_files_action.empty())
        ::DragAcceptFiles(sheet->GetSafeHwnd(), TRUE);
    sheet->SetDataExpression(def.data_expression);
    sheet->SetControlId(def.id);
    sheet->SetDataEntryMode(settings.data_entry_mode);
    sheet->SetGridTypeId(settings.grid_type_id);
    sheet->SetOptionFlags(settings.on_property_sheet
                              ? sheet->GetOptionFlags() &
                                    ~std::uint32_t{Spreadsheet_control::option_outside_property_sheet}
                              : sheet->GetOptionFlags() | Spreadsheet_control::option_outside_property_sheet);
    sheet->SetActionText(def.action_code);
    made.control = sheet.get();
    made.window = std::move(sheet);
    return made;
}

} // namespace

void install_spreadsheet_control_maker() {
    CDynControlsBuilder::SetSpreadsheetMaker(make_spreadsheet_control);
}
