#include "sheet_view/Spreadsheet_xy_sheet_cell.h"

#include "document/CRureVevDoc.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Frame_update_batch.h"
#include "sheet_view/Sheet_context_menu.h"
#include "sheet_view/Sheet_print.h"
#include "sheet_view/Spreadsheet_painter.h"

#include "figura/CGraphicsManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Graphics_container.h"
#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "print/Page_renderer.h"
#include "print/Printer_info.h"
#include "vqcore/number_text.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The keys a mouse message's flags give as down (its flags never say Alt).
Sheet_key_state mouse_key_state(unsigned flags) noexcept {
    return Sheet_key_state{(flags & MK_SHIFT) != 0, (flags & MK_CONTROL) != 0, false};
}

constexpr std::uint32_t read_at_start = 0x401;
constexpr std::uint32_t acts_on_change = 0x8;
constexpr std::uint8_t graphics_cell_type = 7;
constexpr int himetric_per_inch = 2540;
constexpr int screen_dpi = 96;

using Cell = Spreadsheet_xy_sheet_cell;

// clang-format off
iSensor_class cell_sensors{nullptr, 20, 0, "Spreadsheet_xy_cell",
    {
        {Cell::source, nullptr, read_at_start, nullptr},
        {Cell::preset, nullptr, read_at_start, nullptr},
        {Cell::on_new_element, nullptr, read_at_start, nullptr},
        {Cell::on_f4, nullptr, read_at_start, nullptr},
        {Cell::on_row_double_click, nullptr, read_at_start, nullptr},
        {Cell::reserved, nullptr, read_at_start, nullptr},
        {Cell::on_row_select, nullptr, read_at_start, nullptr},
        {Cell::laid_downwards, nullptr, acts_on_change, &Cell::on_layout_sensor},
        {Cell::fit_from_item_edge, nullptr, acts_on_change, &Cell::on_fit_sensor},
        {Cell::placeholder_shown, nullptr, acts_on_change, &Cell::on_look_sensor},
        {Cell::placeholder_colour, nullptr, acts_on_change, &Cell::on_look_sensor},
        {Cell::placeholder_text, nullptr, acts_on_change, &Cell::on_look_sensor},
        {Cell::graphics_id, nullptr, acts_on_change, &Cell::on_look_sensor},
        {Cell::arrow_from, nullptr, acts_on_change, &Cell::on_look_sensor},
        {Cell::arrow_to, nullptr, acts_on_change, &Cell::on_look_sensor},
        {Cell::fit_width, nullptr, acts_on_change, &Cell::on_fit_sensor},
        {Cell::fit_to_far_edge, nullptr, acts_on_change, &Cell::on_fit_sensor},
        {Cell::commands, nullptr, read_at_start, nullptr},
        {Cell::on_delete_element, nullptr, read_at_start, nullptr},
        {Cell::filter, nullptr, read_at_start, nullptr},
    }};
// clang-format on

Cell* cell_of(CFitClient* client) {
    return dynamic_cast<Cell*>(client);
}

std::int32_t to_himetric(std::int32_t pixels) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixels) * himetric_per_inch / screen_dpi);
}

// Grid coordinates in HIMETRIC: times the XY factory's scale divider, at the screen's 96 dpi.
Sheet_rect himetric_of(const RECT& r, int divider = 1) {
    return {to_himetric(r.left * divider), to_himetric(r.top * divider), to_himetric(r.right * divider),
            to_himetric(r.bottom * divider)};
}

Sheet_rect sheet_rect_of(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

thread_local std::vector<Cell*> t_cells_of_thread;

// The arrows' colours (COLORREF) for the cell an arrow joins from and the cell it joins to.
constexpr COLORREF arrow_from_colour = 0x19DA80;
constexpr COLORREF arrow_to_colour = 0x19DADA;
// Length of the printing probe along the rows: any length a row fits in lays every row out once.
constexpr std::int32_t print_probe_length = 20000;

POINT xy_rect_centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Where an arrow from `from` meets the rectangle: the middle of the edge that faces it.
POINT xy_arrow_end(POINT from, const RECT& to) {
    const POINT c = xy_rect_centre(to);
    const long dx = c.x - from.x, dy = c.y - from.y;
    if (std::labs(dx) * (to.bottom - to.top) >= std::labs(dy) * (to.right - to.left))
        return {dx >= 0 ? to.left : to.right, c.y};
    return {c.x, dy >= 0 ? to.top : to.bottom};
}

// A curve bowed to the left of its way, ending in an open arrow head.
void xy_draw_curve_arrow(HDC dc, POINT from, POINT to, COLORREF colour) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    if (length < 1.0)
        return;
    const double bow = length / 5.0;
    const double cx = (from.x + to.x) / 2.0 - dy / length * bow,
                 cy = (from.y + to.y) / 2.0 + dx / length * bow;
    constexpr int steps = 24;
    POINT curve[steps + 1];
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, u = 1.0 - t;
        curve[i] = {static_cast<LONG>(std::lround(u * u * from.x + 2 * u * t * cx + t * t * to.x)),
                    static_cast<LONG>(std::lround(u * u * from.y + 2 * u * t * cy + t * t * to.y))};
    }
    const win32::Pen coloured{::CreatePen(PS_SOLID, 1, colour)};
    const win32::Selection pen(dc, coloured.get());
    ::Polyline(dc, curve, steps + 1);
    // The head follows the curve's last direction.
    const double hx = to.x - cx, hy = to.y - cy;
    const double h = std::max(std::hypot(hx, hy), 1.0);
    constexpr double head = 8.0;
    for (const double side : {-0.5, 0.5}) {
        const double ax = -hx / h * head - side * hy / h * head, ay = -hy / h * head + side * hx / h * head;
        POINT wing[2] = {
            to, {static_cast<LONG>(std::lround(to.x + ax)), static_cast<LONG>(std::lround(to.y + ay))}};
        ::Polyline(dc, wing, 2);
    }
}

} // namespace

const std::vector<Spreadsheet_xy_sheet_cell*>& Spreadsheet_xy_sheet_cell::cells_of_thread() {
    return t_cells_of_thread;
}

iSensor_class& Spreadsheet_xy_sheet_cell::sensors_class() {
    return cell_sensors;
}

Spreadsheet_xy_sheet_cell::Spreadsheet_xy_sheet_cell(iSensor_class* sensors, CWnd* grid, const RECT& rect,
                                                     int first, int second)
    : Spreadsheet_xy_cell(grid, rect, first, second) {
    t_cells_of_thread.push_back(this);
    m_frame.set_scroll_bars(false);
    m_frame.set_table_flag(false);
    // The cell's own menu replaces the frame's, and its commands come back to the cell.
    m_frame.set_menu_owner(
        {[](const Sheet_context_menu::Request& r) { return Sheet_context_menu::build_for_xy_cell(r); },
         [this](int id) { return OnCommand(id); }});
    if (sensors != nullptr)
        sensor_set_sensor_class(sensors);
}

Spreadsheet_xy_sheet_cell::Spreadsheet_xy_sheet_cell()
    : Spreadsheet_xy_sheet_cell(nullptr, nullptr, RECT{0, 0, 0, 0}, 1, 2) {}

Spreadsheet_xy_sheet_cell::~Spreadsheet_xy_sheet_cell() {
    std::erase(t_cells_of_thread, this);
    if (m_state & printer_registered)
        Printer_info::instance().unregister_spreadsheet_cell(this);
    // A request still queued for the cell must not outlive it.
    if (Update_request_list* list = thread_update_requests())
        (void)list->take(this);
    // The frame goes first: its window and sheet must not outlive the cell it draws into.
    m_frame.deactivate(3);
    m_frame.set_owner_assistance(nullptr);
    m_frame.close();
    if (m_frame.GetSafeHwnd() != nullptr)
        m_frame.DestroyWindow();
}

Spreadsheet_xy_sheet_cell* Spreadsheet_xy_sheet_cell::Clone() const {
    return new Spreadsheet_xy_sheet_cell();
}

CVQGridItem* Spreadsheet_xy_sheet_cell::create() {
    return new (std::nothrow) Spreadsheet_xy_sheet_cell(&cell_sensors, nullptr, RECT{0, 0, 0, 0}, 1, 2);
}

void install_spreadsheet_xy_cells() {
    // The grid items of the sheet kinds (5, 7, 13) are made by the chart plug-in, which asks the
    // document for this cell.
    CRureVevDoc::SetSpreadsheetXYCellCreator(&Spreadsheet_xy_sheet_cell::create);
}

std::int32_t Spreadsheet_xy_sheet_cell::sensor_integer(long id) {
    if (get_sensors_container() == nullptr || SensorIdToIdx(id) < 0)
        return 0;
    return xy_sensor_integer(SensorGetValue(id));
}

double Spreadsheet_xy_sheet_cell::sensor_number(long id) {
    if (get_sensors_container() == nullptr || SensorIdToIdx(id) < 0)
        return 0.0;
    const variant value = SensorGetValue(id);
    if (value.IsFlagOn(variant::flag_invalid) || value.IsEmpty())
        return 0.0;
    if (value.GetType() == variant::vt_string)
        return number_text::leading_double(value.GetString().view());
    try {
        return Var2Double(value);
    } catch (...) {
        return 0.0; // a value that is no number (an item, a list) fits nothing
    }
}

std::string Spreadsheet_xy_sheet_cell::sensor_text(long id) {
    if (get_sensors_container() == nullptr || SensorIdToIdx(id) < 0)
        return {};
    const variant value = SensorGetValue(id);
    return value.IsFlagOn(variant::flag_invalid) || value.IsEmpty() ? std::string() : Var2String(value).str();
}

Spreadsheet_xy_sheet_cell::Frame_parameters Spreadsheet_xy_sheet_cell::frame_parameters() {
    Frame_parameters p;
    if (get_sensors_container() != nullptr) {
        p.source_expression = SensorGetExpression(source);
        p.preset_expression = SensorGetExpression(preset);
        p.action_on_new_element = SensorGetExpression(on_new_element);
        p.action_on_f4 = SensorGetExpression(on_f4);
        p.action_on_row_dbl_click = SensorGetExpression(on_row_double_click);
        p.action_on_row_select = SensorGetExpression(on_row_select);
        p.commands_expression = SensorGetExpression(commands);
        p.action_on_delete_element = SensorGetExpression(on_delete_element);
        p.filter_expression = SensorGetExpression(filter);
    }
    p.option_word = sensor_truth(laid_downwards) ? 5 : 2;
    p.zoom = m_frame.table().zoom();
    if (const CVQXYItemFactory* factory = xy_factory()) {
        p.zoom = factory->GetZoom() * 100;
        p.embedded = factory->IsFixedDensity();
    }
    return p;
}

CVQXYItemFactory* Spreadsheet_xy_sheet_cell::xy_factory() const {
    auto* grid = dynamic_cast<CVQGrid*>(GetGrid());
    return grid != nullptr ? dynamic_cast<CVQXYItemFactory*>(grid->GetFactory()) : nullptr;
}

bool Spreadsheet_xy_sheet_cell::sheet_open() const noexcept {
    return m_frame.is_open();
}

bool Spreadsheet_xy_sheet_cell::Init(qCollection* collection) {
    if (m_state & initialised)
        return sheet_open();
    m_error.clear();
    const RECT& rect = GetRect();
    CWnd* grid = GetGrid();
    m_frame.set_owner_assistance(this);
    if (m_frame.GetSafeHwnd() == nullptr && grid != nullptr && grid->GetSafeHwnd() != nullptr)
        m_frame.CreateFrame(grid, rect, 0);
    m_parameters = frame_parameters();
    Spreadsheet_parameters given;
    given.preset_expression = m_parameters.preset_expression;
    given.action_on_new_element = m_parameters.action_on_new_element;
    given.action_on_f4 = m_parameters.action_on_f4;
    given.action_on_row_dbl_click = m_parameters.action_on_row_dbl_click;
    given.action_on_header_dbl_click = m_parameters.action_on_header_dbl_click;
    given.action_on_row_select = m_parameters.action_on_row_select;
    given.action_on_row_choice = m_parameters.action_on_row_choice;
    given.multi_select = m_parameters.multi_select;
    given.action_on_delete_element = m_parameters.action_on_delete_element;
    given.commands_expression = m_parameters.commands_expression;
    given.secondary_text = m_parameters.secondary_text;
    given.option_word = m_parameters.option_word;
    given.zoom = m_parameters.zoom;
    given.embedded = m_parameters.embedded;
    given.no_scroll_position_saving = m_parameters.no_scroll_position_saving;
    given.filter_expression = m_parameters.filter_expression;
    m_frame.set_parameters(&given);
    if (xy_factory() != nullptr)
        m_frame.table().set_zoom(m_frame.get_parameters()->zoom);
    // The fitting switch is read once here, so that its sensor has a value before the first fitting.
    (void)sensor_integer(fit_from_item_edge);
    // The cell's sheet is a view holder of the thread without taking the active place from the grid.
    m_frame.activate(Spreadsheet_frame::activate_quiet);
    m_state |= frame_activated;
    // The preset names the presentation the sheet shows, over the collection the grid gives or else
    // the one the source sensor gives; a renewal opens it afresh. A source that now gives another
    // collection opens that one.
    const bool has_source = collection != nullptr || !m_parameters.source_expression.empty();
    if (sheet_open() && (m_state & graphic_invalid) && has_source) {
        qCollection* shown = collection != nullptr ? collection : evaluate_source();
        if (shown != nullptr && shown == m_frame.collection())
            m_frame.renew_contract(Frame_update_batch::renew_mask_server, 0);
        else
            m_frame.close();
    }
    // The expression is evaluated on the shown collection's owner: a text counts by its leading number.
    m_frame.set_multi_select(Spreadsheet_table::evaluate_multi_select(
        m_parameters.multi_select, collection != nullptr ? collection->get_owner() : nullptr));
    // The cell's row double-click script runs on the row's item, with the cell's item as its target.
    m_cell_settings.row_double_click = m_parameters.action_on_row_dbl_click;
    m_cell_settings.context_item = GetEvaluatorItem();
    m_frame.table().set_cell_settings(&m_cell_settings);
    if (!sheet_open()) {
        qCollection* shown = collection != nullptr ? collection : evaluate_source();
        if (shown != nullptr && !m_frame.open(shown, m_parameters.preset_expression))
            m_error = m_frame.last_error();
    }
    if (sheet_open() && has_source)
        m_state |= frame_opened;
    if (m_frame.GetSafeHwnd() == nullptr)
        m_frame.lay_out_client(rect.right - rect.left, rect.bottom - rect.top);
    if (m_parameters.embedded && !(m_state & printer_registered)) {
        Printer_info::instance().register_spreadsheet_cell(this);
        m_state |= printer_registered;
        m_frame.set_refuses_focus(true);
    }
    m_state = (m_state & ~graphic_invalid) | initialised;
    return sheet_open();
}

qCollection* Spreadsheet_xy_sheet_cell::evaluate_source() {
    const std::string text = get_sensors_container() != nullptr ? SensorGetExpression(source) : std::string();
    if (text.empty()) {
        m_error = "The cell has no collection to show.";
        return nullptr;
    }
    try {
        Qarta_vm_commander vm;
        qItem* item = GetEvaluatorItem();
        const kernel::script::Value self =
            item != nullptr ? kernel::script::Value::from_object(kernel::binding::item_object(item))
                            : kernel::script::Value();
        const kernel::script::Value shown = vm.evaluate_ui(text, self);
        if (qCollection* collection = kernel::binding::object_collection(shown.object()))
            return collection;
        m_error = "The cell's source \"" + text + "\" gives no collection.";
    } catch (const basic_exeption& e) {
        m_error = "The cell's source \"" + text + "\" failed: " + e.text();
    }
    return nullptr;
}

void Spreadsheet_xy_sheet_cell::SetRect(const RECT& rect) {
    Spreadsheet_xy_cell::SetRect(rect);
    OnGridMessage(1);
}

void Spreadsheet_xy_sheet_cell::redraw() {
    if (m_frame.GetSafeHwnd() != nullptr)
        m_frame.Invalidate(FALSE);
    CWnd* grid = GetGrid();
    if (grid != nullptr && grid->GetSafeHwnd() != nullptr)
        InvalidateRect(grid->GetSafeHwnd(), &GetRect(), FALSE);
}

void Spreadsheet_xy_sheet_cell::Draw(CDC* pDC) {
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    // A grid opens the cell's sheet when it first draws the cell, once its data item is bound.
    CWnd* grid = GetGrid();
    if (!is_initialised() && grid != nullptr && grid->GetSafeHwnd() != nullptr && GetRect().left >= 0)
        Init();
    draw(pDC->GetSafeHdc(), !is_non_screen_device(pDC->GetSafeHdc()));
}

void Spreadsheet_xy_sheet_cell::draw(HDC dc, bool screen) {
    const RECT& rect = GetRect();
    if (dc == nullptr)
        return;
    if (screen && sensor_truth(placeholder_shown)) {
        xy_draw_placeholder(dc, rect, static_cast<COLORREF>(sensor_integer(placeholder_colour)),
                            sensor_text(placeholder_text));
        return;
    }
    if (!sheet_open() || (screen && m_frame.GetSafeHwnd() != nullptr))
        return; // on screen the frame's window paints the sheet itself
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
    m_frame.draw(dc);
    RestoreDC(dc, saved);
}

POINT Spreadsheet_xy_sheet_cell::to_sheet(POINT grid_point) const noexcept {
    const RECT& r = GetRect();
    return POINT{grid_point.x - r.left, grid_point.y - r.top};
}

bool Spreadsheet_xy_sheet_cell::OnLButtonDown(unsigned flags, POINT point) {
    if (!sheet_open())
        return false;
    m_frame.table().on_left_button_down(to_sheet(point), mouse_key_state(flags));
    Spreadsheet_xy_cell::OnLButtonDown(flags, point);
    return true;
}

bool Spreadsheet_xy_sheet_cell::OnMouseMove(unsigned flags, POINT point) {
    if (!sheet_open())
        return false;
    m_frame.table().on_mouse_move(to_sheet(point), (flags & MK_LBUTTON) != 0);
    return true;
}

bool Spreadsheet_xy_sheet_cell::OnLButtonUp(unsigned flags, POINT point) {
    if (!sheet_open())
        return false;
    m_frame.table().on_left_button_up(to_sheet(point));
    Spreadsheet_xy_cell::OnLButtonUp(flags, point);
    return true;
}

bool Spreadsheet_xy_sheet_cell::OnLButtonDblClk(unsigned flags, POINT point) {
    if (!sheet_open())
        return false;
    m_frame.table().on_left_double_click(to_sheet(point), mouse_key_state(flags));
    Spreadsheet_xy_cell::OnLButtonDblClk(flags, point);
    return true;
}

bool Spreadsheet_xy_sheet_cell::OnKeyDown(unsigned key, unsigned flags) {
    const bool taken = sheet_open() && m_frame.table().on_key_down(key, sheet_key_state_now());
    return Spreadsheet_xy_cell::OnKeyDown(key, flags) || taken;
}

bool Spreadsheet_xy_sheet_cell::OnSysKeyDown(unsigned key, unsigned flags) {
    m_frame.on_sys_key_down();
    return Spreadsheet_xy_cell::OnSysKeyDown(key, flags);
}

bool Spreadsheet_xy_sheet_cell::OnChar(unsigned ch) {
    const bool taken =
        sheet_open() && m_frame.table().on_char(static_cast<char32_t>(ch), sheet_key_state_now());
    return Spreadsheet_xy_cell::OnChar(ch) || taken;
}

bool Spreadsheet_xy_sheet_cell::OnRButtonDown(unsigned, POINT point) {
    if (!sheet_open())
        return false;
    const POINT client = to_sheet(point);
    CWnd* grid = GetGrid();
    HWND owner = grid != nullptr ? grid->GetSafeHwnd() : nullptr;
    // The grid's window holds the mouse while the sheet takes the press; a press the sheet takes
    // (a drag of rows or of a drawing) opens no menu.
    if (owner != nullptr)
        ::SetCapture(owner);
    const bool taken = m_frame.table().on_right_button_down(client);
    if (owner != nullptr && ::GetCapture() == owner)
        ::ReleaseCapture();
    if (taken)
        return true;
    // The menu is the cell's: the grid's focus moves to it first.
    if (auto* xy_grid = dynamic_cast<CVQGrid*>(grid))
        xy_grid->SetFocusFor(this);
    POINT screen = point;
    if (owner != nullptr)
        ::ClientToScreen(owner, &screen);
    if (const int chosen = m_frame.track_context_menu(client, screen, owner))
        OnCommand(chosen);
    return true;
}

long Spreadsheet_xy_sheet_cell::OnGridMessage(int message, std::int32_t zoom, HDC dc) {
    switch (message) {
    case 1:
    case 16: {
        const RECT& rect = GetRect();
        if (m_frame.GetSafeHwnd() != nullptr)
            m_frame.MoveWindow(&rect, TRUE);
        else
            m_frame.lay_out_client(rect.right - rect.left, rect.bottom - rect.top);
        fit_graphics_column();
        break;
    }
    case 6:
        // The frame's parameters take the zoom, for the sheets the cell opens later.
        m_frame.table().set_zoom(zoom);
        break;
    case 7: {
        // Every sheet of the thread that shows this cell's presentation refreshes at the next idle.
        const std::string& name = m_frame.presentation_name();
        if (name.empty())
            break;
        for (Spreadsheet_frame* frame : Spreadsheet_frame::frames_of_thread())
            if (frame->is_open() && frame->presentation_name() == name)
                request_content_update(frame, 0x1008);
        break;
    }
    case 8:
        if (dc != nullptr)
            draw_arrows(dc);
        break;
    default:
        break;
    }
    Spreadsheet_xy_cell::OnGridMessage(static_cast<long>(message));
    return 0;
}

void Spreadsheet_xy_sheet_cell::OnGridMessage(long code) {
    const CVQXYItemFactory* factory = xy_factory();
    const std::int32_t zoom = factory != nullptr ? factory->GetZoom() * 100 : 10000;
    CWnd* grid = GetGrid();
    if (code == 8 && grid != nullptr && grid->GetSafeHwnd() != nullptr) {
        const win32::Window_dc screen(grid->GetSafeHwnd());
        OnGridMessage(static_cast<int>(code), zoom, screen.get());
        return;
    }
    OnGridMessage(static_cast<int>(code), zoom, nullptr);
}

bool Spreadsheet_xy_sheet_cell::OnCommand(int id) {
    using M = Sheet_context_menu;
    // The menu manager's own entries (those the item commands added) go to it first.
    if (id > 0 && menu_manager.ExecuteAction(static_cast<unsigned>(id), 1))
        return true;
    switch (id) {
    case 1028:
    case 1029:
    case 1030:
        return true;
    case M::cmd_settings:
    case M::cmd_edit_columns:
    case M::cmd_reset_to_default:
    case M::cmd_reset_gantt:
    case M::cmd_remove_presets:
    case M::cmd_copy_as_text:
    case M::cmd_expand_all:
    case M::cmd_collapse_all:
    case M::cmd_expand_selection:
    case M::cmd_collapse_selection:
    case M::cmd_expand_selection_to_level:
    case M::cmd_expand_all_to_level:
    case M::cmd_fill:
    case M::cmd_incremental_search:
        // The search starts on the column the menu was opened on.
        m_frame.run_command(id, id == M::cmd_incremental_search ? m_frame.menu_column() : -1);
        return true;
    default:
        return false; // freezing columns, copying and pasting rows are the grid's
    }
}

long Spreadsheet_xy_sheet_cell::on_command(long code) {
    if (!xy_cell_refits_on(static_cast<std::uint32_t>(code)))
        return 0;
    m_fitted_extent = 0;
    OnGridMessage(1);
    return 1;
}

std::int32_t Spreadsheet_xy_sheet_cell::graphics_column() {
    Sheet_paint_source* sheet = m_frame.table().source();
    for (std::int32_t c = 0; sheet != nullptr && c < sheet->column_count(); ++c) {
        const Column_definition* column = sheet->column(c);
        if (column != nullptr && column->is_visible() && column->get_cell_type() == graphics_cell_type)
            return c;
    }
    return -1;
}

RECT Spreadsheet_xy_sheet_cell::get_physical_rect_for_slaves() {
    m_fitted_extent = 0;
    RECT rect = GetRect();
    const std::int32_t target = graphics_column();
    if (target < 0)
        return rect;
    const std::int64_t himetric = std::max(m_frame.table().source()->column(target)->get_width(), 0);
    const LONG width = static_cast<LONG>(himetric * screen_dpi / himetric_per_inch);
    const bool downwards = sensor_truth(laid_downwards);
    const bool from_far_edge = sensor_truth(fit_to_far_edge);
    LONG& low = downwards ? rect.top : rect.left;
    LONG& high = downwards ? rect.bottom : rect.right;
    // The rectangle never turns inside out, however wide the column was made.
    if (from_far_edge)
        low = std::min(low + width, high);
    else
        high = std::max(high - width, low);
    return rect;
}

bool Spreadsheet_xy_sheet_cell::fit_graphics_column() {
    Spreadsheet_table& table = m_frame.table();
    Sheet_paint_source* sheet = table.source();
    Sheet_table_presenter* presenter = table.presenter();
    if (sheet == nullptr || presenter == nullptr)
        return false;
    const std::int32_t target = graphics_column();
    if (target < 0)
        return false;
    const bool downwards = sensor_truth(laid_downwards);
    // G, the cells the item spans (the XY factory lays an XY item over all of them), and I, the raster
    // cell it sits in; a cell no factory laid out is its own raster cell.
    const RECT& grabbed = GetRect();
    const RECT item = GetRasterCell();
    const std::int32_t set_width = static_cast<std::int32_t>(sensor_number(fit_width) * 1000.0);
    Xy_fit_request request;
    request.mode = (downwards ? 4 : 0) + (sensor_truth(fit_to_far_edge) ? 2 : 0) +
                   (sensor_truth(fit_from_item_edge) ? 1 : 0);
    // A printed page's layout (fixed density) always fits by the set width and remembers nothing.
    const CVQXYItemFactory* factory = xy_factory();
    const bool fixed_density = factory != nullptr && factory->IsFixedDensity();
    request.term = !fixed_density && m_fitted_extent != 0
                       ? m_fitted_extent - sheet->column(target)->get_width()
                       : set_width;
    const int divider = factory != nullptr ? factory->GetScaleDivider() : 1;
    const Sheet_rect himetric = himetric_of(grabbed, divider);
    if (!fixed_density)
        m_fitted_extent = downwards ? himetric.bottom - himetric.top : himetric.right - himetric.left;
    request.grabbed_himetric = himetric;
    request.item_himetric = himetric_of(item, divider);
    // The edge tests compare G and I brought to screen pixels alike: the grid's pixels compare the same.
    request.grabbed_pixels = request.grabbed_grid = sheet_rect_of(grabbed);
    request.item_pixels = request.item_grid = sheet_rect_of(item);
    const Xy_fit_result result = xy_fit_graphics_column(request);
    m_fit_limits = result;
    table.set_limits(result.limit_mask,
                     RECT{result.limits.left, result.limits.top, result.limits.right, result.limits.bottom});
    presenter->set_column_width(target, std::max(result.width, 0));
    return true;
}

std::int32_t Spreadsheet_xy_sheet_cell::get_current_rows_no() {
    return sheet_open() ? m_frame.table().geometry().row_count() : 0;
}

std::int32_t Spreadsheet_xy_sheet_cell::get_active_rows_area_height() {
    if (!sheet_open())
        return 0;
    const Spreadsheet_table& table = m_frame.table();
    const RECT& client = table.client();
    const int across = table.layout().kind() >= 4 ? client.right - client.left : client.bottom - client.top;
    return std::max(table.to_sheet(across) - table.header_depth() - table.footer_depth(), 0);
}

std::int32_t Spreadsheet_xy_sheet_cell::get_vertical_shift() {
    return sheet_open() ? m_frame.table().presenter()->state().row_scroll : 0;
}

std::int32_t Spreadsheet_xy_sheet_cell::get_header_height() {
    return sheet_open() ? m_frame.table().header_depth() : 0;
}

bool Spreadsheet_xy_sheet_cell::shift_rows(std::int32_t amount) {
    if (!sheet_open())
        return false;
    m_frame.table().scroll_rows(0, amount);
    redraw();
    return true;
}

bool Spreadsheet_xy_sheet_cell::go_to_page(int page) {
    if (!sheet_open() || page < 1)
        return false;
    Spreadsheet_table& table = m_frame.table();
    const std::int32_t was = table.get_scroll_position(Spreadsheet_table::vertical_bar);
    table.scroll_bar(Spreadsheet_table::vertical_bar, 1, 0);
    const std::int32_t area = get_active_rows_area_height();
    for (int p = 1; p < page; ++p) {
        // A page moves on by the rows it shows whole, so no row is cut between two pages.
        const Sheet_geometry geometry = table.geometry();
        std::int32_t whole = 0;
        for (std::int32_t r = 0; r < geometry.row_count(); ++r) {
            const std::int32_t h = table.source()->row_height(r);
            if (whole + h > area)
                break;
            whole += h;
        }
        const std::int32_t before = table.presenter()->row_bar_position();
        table.presenter()->scroll_rows(0, std::max(whole, 1));
        if (table.presenter()->row_bar_position() == before) {
            // The sheet ends before that page: it stays where it was.
            table.scroll_bar(Spreadsheet_table::vertical_bar, 1, was);
            return false;
        }
    }
    redraw();
    return true;
}

std::int32_t Spreadsheet_xy_sheet_cell::calculate_print_required_width() {
    if (!is_initialised())
        Init();
    Sheet_paint_source* sheet = m_frame.table().source();
    if (sheet == nullptr)
        return 0;
    std::int64_t width = 0;
    for (std::int32_t c = 0; c < sheet->column_count(); ++c) {
        const Column_definition* column = sheet->column(c);
        if (column != nullptr && column->is_visible() && column->get_cell_type() != graphics_cell_type)
            width += std::max(column->get_width(), 0);
    }
    // Each drawing of the sheet adds the width of its time-location sheet, in HIMETRIC as the columns.
    const Sheet_graphics_cells& drawings = m_frame.table().graphics_cells();
    for (int i = 0; i < drawings.count(); ++i) {
        const Graphics_container* container = drawings.at(i).container.get();
        const auto* manager = container != nullptr
                                  ? dynamic_cast<const CTimeLocShapeManager*>(container->get_shape_manager())
                                  : nullptr;
        if (manager == nullptr)
            continue;
        double width_cm = 0.0, height_cm = 0.0;
        manager->GetSheetCmSize(width_cm, height_cm);
        if (width_cm > 0.0 && width_cm < 1.0e6)
            width += static_cast<std::int64_t>(width_cm * 1000.0);
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(width, 0x7FFFFFFF));
}

Sheet_paint_source* Spreadsheet_xy_sheet_cell::printed_sheet() {
    if (!is_initialised())
        Init();
    Sheet_paint_source* sheet = m_frame.table().source();
    return sheet_open() ? sheet : nullptr;
}

std::int32_t Spreadsheet_xy_sheet_cell::calculate_print_required_height() {
    Sheet_paint_source* sheet = printed_sheet();
    if (sheet == nullptr)
        return 0;
    Spreadsheet_table& table = m_frame.table();
    const Sheet_rect cell = himetric_of(GetRect());
    const bool transposed = table.layout().kind() >= 4;
    const std::int32_t across = transposed ? cell.bottom - cell.top : cell.right - cell.left;
    std::int64_t height = table.header_depth();
    walk_sheet_row_pages(table, std::max(across, 1), print_probe_length,
                         [&](std::int32_t first, std::int32_t last) {
                             for (std::int32_t r = first; r <= last; ++r)
                                 height += std::max(sheet->row_height(r), 0);
                             return true;
                         });
    return static_cast<std::int32_t>(std::min<std::int64_t>(height, 0x7FFFFFFF));
}

int Spreadsheet_xy_sheet_cell::calculate_paginated_scene_pages_no(std::int32_t width, std::int32_t height) {
    if (!is_initialised())
        Init();
    Spreadsheet_table& table = m_frame.table();
    if (!sheet_open() || width <= 0 || height <= 0)
        return 0;
    const bool transposed = table.layout().kind() >= 4;
    const std::int32_t rows_room = (transposed ? width : height) - table.header_depth();
    if (rows_room <= 0)
        return 0;
    const int pages = walk_sheet_row_pages(table, transposed ? height : width, rows_room,
                                           [](std::int32_t, std::int32_t) { return true; });
    return std::max(pages, 1); // a sheet without rows still prints its header
}

int Spreadsheet_xy_sheet_cell::print(print::Page_renderer& pages, std::vector<Sheet_paint_record>* log) {
    Sheet_paint_source* sheet = printed_sheet();
    if (sheet == nullptr)
        return 0;
    Spreadsheet_table& table = m_frame.table();
    const Sheet_rect cell = himetric_of(GetRect());
    const SIZE printable{cell.right - cell.left, cell.bottom - cell.top};
    const Spreadsheet_layout layout = table.layout();
    const bool transposed = layout.kind() >= 4;
    const std::int32_t column_room = transposed ? printable.cy : printable.cx;
    const std::int32_t rows_room =
        (transposed ? printable.cx : printable.cy) - layout[Spreadsheet_layout::header_size];
    const std::vector<Sheet_print_band> bands = sheet_print_bands(*sheet, column_room);
    if (bands.empty() || rows_room <= 0)
        return 0;
    // The cell shows the columns that fit it, as on screen.
    int printed = 0;
    walk_sheet_row_pages(table, column_room, rows_room, [&](std::int32_t first, std::int32_t last) {
        HDC page = pages.BeginPage();
        if (page == nullptr)
            return false;
        paint_sheet_page(page, printable, *sheet, table.fonts(), table.settings(), layout, bands.front(),
                         first, last, log);
        if (!pages.EndPage())
            return false;
        ++printed;
        return true;
    });
    return printed;
}

bool Spreadsheet_xy_sheet_cell::print_to_emf(HDC dc, int page, std::vector<Sheet_paint_record>* log) {
    if (dc == nullptr || page == 0 || page < -1)
        return false;
    Sheet_paint_source* sheet = printed_sheet();
    if (sheet == nullptr)
        return false;
    Spreadsheet_table& table = m_frame.table();
    const Sheet_rect cell = himetric_of(GetRect());
    const Spreadsheet_layout layout = table.layout();
    const bool transposed = layout.kind() >= 4;
    const std::int32_t column_room = transposed ? cell.bottom - cell.top : cell.right - cell.left;
    std::int32_t page_length = transposed ? cell.right - cell.left : cell.bottom - cell.top;
    // The whole scene is one page that the header and every row fit in; a cell's length more than
    // they need lets the presenter load the last row whole as well.
    if (page == -1)
        page_length =
            std::max(calculate_print_required_height(), layout[Spreadsheet_layout::header_size] + 1) +
            std::max(page_length, 0);
    const std::int32_t rows_room = page_length - layout[Spreadsheet_layout::header_size];
    const std::vector<Sheet_print_band> bands = sheet_print_bands(*sheet, column_room);
    if (bands.empty() || rows_room <= 0)
        return false;
    const SIZE printable = transposed ? SIZE{page_length, column_room} : SIZE{column_room, page_length};
    const int wanted = page == -1 ? 1 : page;
    int walked = 0;
    bool drawn = false;
    walk_sheet_row_pages(table, column_room, rows_room, [&](std::int32_t first, std::int32_t last) {
        if (++walked < wanted)
            return true;
        paint_sheet_page(dc, printable, *sheet, table.fonts(), table.settings(), layout, bands.front(), first,
                         last, log);
        drawn = true;
        return false;
    });
    return drawn;
}

Spreadsheet_xy_sheet_cell* Spreadsheet_xy_sheet_cell::find_cell_by_graphics_id(long id) {
    // Reading a graphics id runs its sensor's script, which may make or drop cells: walk a copy.
    const std::vector<Cell*> cells = t_cells_of_thread;
    for (Cell* cell : cells)
        if (cell != this && std::ranges::find(t_cells_of_thread, cell) != t_cells_of_thread.end() &&
            cell->GetGrid() == GetGrid() && cell->get_graphics_id() == id)
            return cell;
    return nullptr;
}

void Spreadsheet_xy_sheet_cell::draw_arrows(HDC dc) {
    if (dc == nullptr || is_non_screen_device(dc) || sensor_truth(placeholder_shown))
        return;
    const POINT from = xy_rect_centre(GetRect());
    const std::pair<long, COLORREF> arrows[] = {{arrow_from, arrow_from_colour}, {arrow_to, arrow_to_colour}};
    for (const auto& [sensor, colour] : arrows) {
        const std::int32_t id = sensor_integer(sensor);
        if (id == 0)
            continue;
        if (Cell* other = find_cell_by_graphics_id(id))
            xy_draw_curve_arrow(dc, from, xy_arrow_end(from, other->GetRect()), colour);
    }
}

void Spreadsheet_xy_sheet_cell::on_layout_sensor(CFitClient* client, long, long, long, void*) {
    Cell* cell = cell_of(client);
    if (cell == nullptr || !(cell->m_state & frame_opened))
        return;
    cell->m_parameters.option_word = cell->sensor_truth(laid_downwards) ? 5 : 2;
    // The sheet is laid out anew in the other direction: its columns are renewed at the next idle pass,
    // over the collection it shows, whoever gave it.
    cell->m_frame.set_option_word(cell->m_parameters.option_word);
    cell->m_frame.post_update(Frame_update_batch::code_renew_columns);
}

void Spreadsheet_xy_sheet_cell::on_fit_sensor(CFitClient* client, long, long, long, void*) {
    if (Cell* cell = cell_of(client))
        cell->fit_graphics_column();
}

void Spreadsheet_xy_sheet_cell::on_look_sensor(CFitClient* client, long, long, long, void*) {
    if (Cell* cell = cell_of(client))
        cell->redraw();
}
