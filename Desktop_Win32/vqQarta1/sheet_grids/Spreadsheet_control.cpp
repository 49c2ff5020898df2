#include "sheet_grids/Spreadsheet_control.h"

#include "sheet_view/Sheet_operation_context.h"
#include "sheet_view/Sheet_paste_target.h"
#include "sheet_view/Spreadsheet_control_window.h"

#include "figura/CEntityDocItem.h"
#include "figura/menu_manager.h"

#include "forms/CTypeFolder.h"
#include "forms/Dropped_files_handler.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/operations/User_operation_info.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <vector>

namespace {
// The data-bound control's state sensor.
constexpr long state_sensor = 1000;
} // namespace

Spreadsheet_control::Spreadsheet_control() {
    // The frame asks the control what it cannot answer itself (the window the control lies in, the
    // form's drag scripts), and the active row's moves reach the control's published server.
    m_frame.set_owner_assistance(this);
    m_frame.set_owner_drag_drop(this);
    m_frame.set_back_buffer(&m_back);
    // A cell menu's item commands come from the control's server: the menu, with the selected item's
    // handle and the source type's code (0 for none).
    m_frame.set_owner_menu_commands([this](HMENU menu, qItem* selected, const qType* source_type) {
        type_folders::Menu_record record{1, menu};
        const long item = selected ? static_cast<long>(selected->get_handle()) : 0;
        const long type = source_type ? static_cast<long>(source_type->get_type_code()) : 0;
        (void)CallServer(static_cast<long>(type_folders::request_fill_menu), 1, &record, nullptr, 0, item,
                         type);
    });
}

Spreadsheet_control::~Spreadsheet_control() {
    // No request queued for the control may outlive it; the frame lets go of the control first.
    m_frame.set_update_target(nullptr);
    if (Update_request_list* list = thread_update_requests())
        (void)list->take(static_cast<User_assistance_interface*>(this));
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = m_frame.table_presenter())
        presenter->set_action_holder(nullptr);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    m_frame.detach_host_window();
    m_frame.set_source_evaluator(nullptr);
    m_frame.source_client().link(nullptr, 0, 0);
    m_frame.set_owner_drag_drop(nullptr);
    m_frame.set_owner_assistance(nullptr);
    m_frame.set_back_buffer(nullptr);
    m_back.release();
    m_published.link(nullptr, 0, 0);
    m_selection_server.reset();
}

BOOL Spreadsheet_control::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style) {
    if (!Spreadsheet_control_window::register_class() ||
        !CreateEx(WS_EX_COMPOSITED, Spreadsheet_control_window::window_class, "", style, rect, parent, id))
        return FALSE;
    m_frame.attach_host_window(m_hWnd);
    Link_tool_client::register_window(m_hWnd, this);
    // Files dropped from other programs are taken only where the form names a handler for them.
    if (!m_info.drop_files_action.empty())
        ::DragAcceptFiles(m_hWnd, TRUE);
    return TRUE;
}

CWnd* Spreadsheet_control::get_host_window() {
    return m_hWnd != nullptr ? CWnd::GetParent() : nullptr;
}

std::string Spreadsheet_control::PresentationName() const {
    return !m_info.preset_expression.empty() ? m_info.preset_expression : CollectionName(m_dataExpression);
}

bool Spreadsheet_control::Rebind(std::string* error) {
    qCollection* collection = FindCollection(GetEvaluatorItem(), m_dataExpression, error);
    if (collection == m_collection && (collection == nullptr || m_frame.is_open()))
        return collection != nullptr;
    m_collection = collection;
    if (collection == nullptr) {
        m_frame.close();
        return false;
    }
    if (GetSafeHwnd() == nullptr)
        return true;
    // The form says whether the sheet takes several rows at once; a failing expression leaves one.
    if (!m_info.multi_select.empty()) {
        kernel::script::Value on;
        m_frame.set_multi_select(EvaluateOn(GetEvaluatorItem(), on, m_info.multi_select, VM_EVALUATE) &&
                                 !on.is_invalid() && !on.is_nullish() && kernel::script::to_long(on) != 0);
    }
    if (!m_frame.open(collection, PresentationName())) {
        if (error != nullptr)
            *error = m_frame.last_error();
        return false;
    }
    // The presenter takes the control's state from the frame as it opens.
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = m_frame.table_presenter())
        presenter->set_action_holder(this);
    // The form's double-click scripts: a row's runs on the row's item, the header's on the form's.
    Spreadsheet_table::Hooks& hooks = m_frame.table().hooks();
    hooks.row_double_click = [this](Spreadsheet_table&, std::int32_t, std::int32_t) {
        Data_set_spreadsheet_presenter_with_sensors* presenter = m_frame.table_presenter();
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

std::int32_t Spreadsheet_control::set_presentation(iData_set_spreadsheet* sheet,
                                                   Spreadsheet_manipulator_knob* knob) {
    if (m_hWnd != nullptr) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        m_frame.lay_out_client(client.right - client.left, client.bottom - client.top);
    }
    const ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_data_sheet(sheet);
    // A table of rows (an editor's) keeps its columns in a preset of its own.
    auto* table = dynamic_cast<iTable_spreadsheet*>(sheet);
    Column_preset_definition* preset = sheet != nullptr ? sheet->get_column_preset() : nullptr;
    if (preset == nullptr && table != nullptr)
        preset = &table->get_column_preset();
    if (sheet != nullptr)
        contract->set_column_preset(preset);
    if (knob != nullptr)
        contract->set_knob(knob);
    // A table's rows are its own: the presenter shows them as they are, as a list of ready rows.
    if (table != nullptr) {
        Presentation_resolver resolver(contract.get());
        if (auto* presenter =
                static_cast<Data_set_spreadsheet_presenter_with_sensors*>(resolver.get_presenter()))
            presenter->bind(table->get_active_set(), preset, nullptr);
    }
    // Nothing of the page's collection is shown any more.
    m_collection = nullptr;
    return m_frame.attach_contract(contract.get());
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
    return {};
}

bool Spreadsheet_control::UpdateState(bool) {
    // Only hidden counts for the window: a disabled sheet stays shown and takes the focus, and its
    // cells take the state from the raw value.
    const int state = EvaluateState() == state_hidden ? state_hidden : state_normal;
    ApplyWindowState(state);
    const bool changed = state != GetControlState();
    if (changed)
        SetControlState(state);
    m_frame.apply_control_state(raw_state_value());
    return changed;
}

int Spreadsheet_control::raw_state_value() {
    // The state sensor's own value, never a number made of something else.
    const int idx = SensorIdToIdx(state_sensor);
    if (idx < 0 || !SensorHasExpression(state_sensor))
        return -1;
    const variant value = SensorGetValue_Idx(idx);
    if (value.GetType() != variant::vt_long)
        return -1;
    return value.IsFlagOn(variant::flag_invalid) ? 0 : static_cast<int>(value.GetLong());
}

void Spreadsheet_control::refresh_control_state() {
    if (const int idx = SensorIdToIdx(state_sensor); idx >= 0 && !SensorIsValid_Idx(idx))
        RequestStateUpdate();
    m_frame.set_control_state(raw_state_value());
}

void Spreadsheet_control::initialize(int mode) {
    if (m_initialised || m_hWnd == nullptr)
        return;
    m_initialised = true;
    m_frame.set_presentation_id(static_cast<std::int32_t>(GetControlId()));
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_frame.lay_out_client(client.right - client.left, client.bottom - client.top);
    m_frame.set_update_target(this);
    // The frame's source reads through the control: "self" in its expression is the control's item.
    m_frame.source_client().link(this, 0, 0);
    m_frame.set_source_evaluator(this);
    if (!m_sourceExpression.empty())
        m_frame.set_source_expression(m_sourceExpression);
    m_frame.activate(mode);
    (void)Rebind();
}

bool Spreadsheet_control::OnPageFirstShow(int reserved) {
    CFitDlgControl::OnPageFirstShow(reserved);
    initialize(1);
    return true;
}

void Spreadsheet_control::OnPageHide(int reserved) {
    CFitDlgControl::OnPageHide(reserved);
    m_frame.deactivate(static_cast<std::uint32_t>(reserved));
}

void Spreadsheet_control::OnPageShowAgain(int reserved) {
    CFitDlgControl::OnPageShowAgain(reserved);
    refresh_control_state();
    m_frame.activate(reserved);
}

void Spreadsheet_control::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    refresh_control_state();
    // The item the control's data server now shows: the presentation's knob may take it; otherwise the
    // control opens the sheet afresh over that item's collection.
    qItem* item = server ? server->GetServerItem() : nullptr;
    if (m_frame.report_sensor_value(item ? variant(item) : variant()) == 0)
        Rebind();
}

long Spreadsheet_control::update_content(long code, Update_content_commands* commands) {
    if (commands == nullptr)
        return 0;
    // Publishing the selected item is the control's own; the other commands are its knob's.
    Update_content_commands knobs(this, commands->due_tick());
    bool publish = false;
    while (std::unique_ptr<Update_content_command> command = commands->take_first())
        if (command->code() == code_publish_item)
            publish = true;
        else
            knobs.add_command(std::move(command));
    if (publish)
        publish_selected_item();
    const ipointer<Presentation_contract> shown(m_frame.table().contract());
    Spreadsheet_manipulator_knob* knob = shown ? shown->get_knob() : nullptr;
    if (knob == nullptr || knobs.command_count() == 0)
        return 0;
    // The knob may refill its table meanwhile: the shown contract is kept until it is done.
    const ipointer<Spreadsheet_manipulator_knob> keep(knob);
    const long done = knob->run_update_commands(static_cast<std::uint32_t>(code), &knobs, this, 0);
    // What the knob refilled or refreshed is drawn again.
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return done;
}

CFitServer* Spreadsheet_control::item_server(qItem* item) {
    if (item == nullptr || (item->get_type_code() & kernel::type_class_mask) != kernel::type_class_repository)
        return nullptr;
    return CEntityDocItem::CreateItemCommunicator(item);
}

void Spreadsheet_control::publish_selected_item() {
    const iSelection_set& selection = iSelection_set::instance();
    if ((m_definitionStyle & style_selection_mode) != 0 && selection.count() > 0) {
        // One server over every selected item, in the order they were selected.
        std::vector<CFitServer*> items;
        for (const Selected_item& s : selection.items())
            if (CFitServer* one = item_server(dynamic_cast<qItem*>(s.object.get())))
                items.push_back(one);
        auto many = std::make_unique<CFitServer>(1, -1, 0, 0, 0);
        many->SetMultiDataServers(0, static_cast<long>(items.size()) - 1);
        many->SetDataRoutingMode(1);
        for (std::size_t i = 0; i < items.size(); ++i)
            many->link(items[i], 0, static_cast<long>(i));
        m_published.link(many.get(), 0, 0);
        m_selection_server = std::move(many);
        return;
    }
    m_published.link(item_server(m_frame.get_selected_item()), 0, 0);
    m_selection_server.reset();
}

bool Spreadsheet_control::CanStartDrag() {
    if (m_dragDrop.can_drag.empty())
        return true;
    // A script that fails keeps the rows where they are.
    kernel::script::Value answer;
    return EvaluateOn(GetEvaluatorItem(), answer, m_dragDrop.can_drag, VM_EVALUATE) && !answer.is_invalid() &&
           !answer.is_nullish() && kernel::script::to_long(answer) != 0;
}

std::string Spreadsheet_control::drag_expression(IVQDragNdrop::Expression which) const {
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

qItem* Spreadsheet_control::get_drag_source_item() const {
    return GetEvaluatorItem();
}

void Spreadsheet_control::run_drag_script(const std::string& text, qItem* item) {
    if (text.empty())
        return;
    // Its value is not wanted; a failing script leaves the drag as it is.
    kernel::script::Value ignored;
    (void)EvaluateOn(item, ignored, text, VM_EXECUTE);
}

Row_drag_items Spreadsheet_control::put_on_drag_clipboard(const Row_drag_contract& contract) {
    Row_drag_items items;
    std::vector<kernel::handle_t> handles;
    if (!contract.own_selection || !m_frame.table().put_custom_selection_to_clipboard(handles))
        return items;
    // Only items the kernel still knows travel, each with its type.
    for (const kernel::handle_t h : handles)
        if (qItem* item = qItem::from_handle(h))
            items.records.push_back({h, item->get_type_code()});
    return items;
}

int Spreadsheet_control::find_paste_target(std::uint32_t flags, Clipboard_destination_info& info) {
    return m_frame.table().find_paste_target(flags, info);
}

LRESULT Spreadsheet_control::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_frame.GetSafeHwnd() == nullptr)
        return CWnd::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE: {
        // The sheet takes arrows, characters and every key, Tab among them, except the Tab that
        // leaves it at a column end: that one the dialog takes and moves the focus on.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the message asked about
        const auto* asked = reinterpret_cast<const MSG*>(lParam);
        if (asked != nullptr && asked->message == WM_KEYDOWN && asked->wParam == VK_TAB &&
            m_frame.is_at_column_end(::GetKeyState(VK_SHIFT) < 0))
            return Spreadsheet_control_window::dialog_code & ~static_cast<LRESULT>(DLGC_WANTTAB);
        return Spreadsheet_control_window::dialog_code;
    }
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_SIZE:
        // The next paint builds the buffer afresh at the new size; the frame takes the new room.
        m_back.invalidate();
        return m_frame.WindowProc(message, wParam, lParam);
    case WM_MEASUREITEM:
    case WM_DRAWITEM: {
        // The menu items the program's menu manager draws are its own.
        CVQMenuManager* manager = GetMenuManager();
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's record
        const auto* type = reinterpret_cast<const UINT*>(lParam);
        if (manager != nullptr && type != nullptr && *type == ODT_MENU) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's record
            auto* measured = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's record
            auto* drawn = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
            if (message == WM_MEASUREITEM ? manager->MeasureItem(measured) : manager->DrawItem(drawn))
                return TRUE;
        }
        return m_frame.WindowProc(message, wParam, lParam);
    }
    case WM_TIMER:
        // A hidden sheet's timers wait until it shows again.
        if (!::IsWindowVisible(m_hWnd))
            return CWnd::DefWindowProc(message, wParam, lParam);
        return m_frame.WindowProc(message, wParam, lParam);
    case WM_EXITMENULOOP:
        if (CVQMenuManager* manager = GetMenuManager())
            manager->OnExitMenuLoop(wParam == FALSE);
        return m_frame.WindowProc(message, wParam, lParam);
    case WM_COMMAND:
        // A command of the program's menus runs as their action before the sheet hears of it; a user
        // operation the action leaves is carried out in the sheet's context. A command of the sheet's
        // own item menu is the sheet's: the program's operation menu numbers its commands alike.
        if (HIWORD(wParam) == 0 && !m_frame.owns_item_command(LOWORD(wParam)))
            if (CVQMenuManager* manager = GetMenuManager()) {
                User_operation_info operation;
                manager->SetUserOperationRecord(&operation);
                const bool executed = manager->ExecuteAction(LOWORD(wParam), 1);
                const bool left = manager->HasUserOperation();
                manager->SetUserOperationRecord(nullptr);
                if (executed) {
                    if (left)
                        (void)Sheet_operation_context(m_frame).run_user_operation(operation, 0);
                    return 0;
                }
            }
        return m_frame.WindowProc(message, wParam, lParam);
    case WM_KILLFOCUS: {
        const LRESULT result = m_frame.WindowProc(message, wParam, lParam);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries a window handle
        RememberMainViewFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return result;
    }
    case WM_NCDESTROY: {
        // The frame lets the window go before it is gone.
        const LRESULT result = m_frame.WindowProc(message, wParam, lParam);
        m_frame.detach_host_window();
        return result;
    }
    default:
        // Everything else is the frame's: painting, keys, the mouse, timers, focus and the menus.
        return m_frame.WindowProc(message, wParam, lParam);
    }
}

BOOL Spreadsheet_control::PreTranslateMessage(MSG* pMsg) {
    if (pMsg != nullptr && pMsg->hwnd == m_hWnd && m_frame.GetSafeHwnd() != nullptr)
        return m_frame.PreTranslateMessage(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

void Spreadsheet_control::OnDropFiles(HDROP drop) {
    // A disabled or hidden control runs nothing; the drop is finished all the same.
    const std::string handler = GetControlState() > state_normal ? std::string() : m_info.drop_files_action;
    m_frame.drop_files(drop, handler, GetEvaluatorItem());
}

namespace {

Grid_control make_form_spreadsheet_control(CWnd* host, const RECT& rect, const CControlDef& def, CVQSuperDoc*,
                                           const CDynControlsBuilder::Sheet_create_info& info,
                                           const CDynControlsBuilder::Sheet_settings& settings) {
    Grid_control made;
    auto sheet = std::make_unique<Spreadsheet_control>();
    sheet->SetCreateInfo(info);
    sheet->GetDragDropExpressions() = settings.drag_drop;
    sheet->SetDefinitionStyle(def.style);
    if (!sheet->Create(host, rect, static_cast<UINT>(def.id), Spreadsheet_control::window_style)) {
        made.error = "the spreadsheet's window could not be made";
        return made;
    }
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

// An editor's pane: a control of the given style in a window of the editor's own.
std::unique_ptr<Spreadsheet_control_pane> make_pane_control(HWND parent, const RECT& rect, int id,
                                                            DWORD style) {
    auto control = std::make_unique<Spreadsheet_control>();
    if (!control->Create(CWnd::FromHandle(parent), rect, static_cast<UINT>(id), style))
        return nullptr;
    return control;
}

} // namespace

void install_spreadsheet_control_maker() {
    CDynControlsBuilder::SetSpreadsheetMaker(make_form_spreadsheet_control);
    set_spreadsheet_control_maker(make_pane_control);
}
