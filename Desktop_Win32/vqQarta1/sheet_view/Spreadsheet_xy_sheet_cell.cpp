#include "sheet_view/Spreadsheet_xy_sheet_cell.h"

#include "document/CRureVevDoc.h"
#include "sheet_view/Spreadsheet_painter.h"

#include "mfc/afx_gdi.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint32_t read_at_start = 0x401;
constexpr std::uint32_t acts_on_change = 0x8;
constexpr std::uint8_t graphics_cell_type = 7;
constexpr int himetric_per_inch = 2540;
constexpr int screen_dpi = 96;

using Cell = Spreadsheet_xy_sheet_cell;

iSensor_class cell_sensors{
    "Spreadsheet_xy_cell",
    nullptr,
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

Cell* cell_of(CFitClient* client) {
    return dynamic_cast<Cell*>(client);
}

std::int32_t to_himetric(std::int32_t pixels) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixels) * himetric_per_inch / screen_dpi);
}

Sheet_rect himetric_of(const RECT& r) {
    return {to_himetric(r.left), to_himetric(r.top), to_himetric(r.right), to_himetric(r.bottom)};
}

Sheet_rect sheet_rect_of(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

iSensor_class& Spreadsheet_xy_sheet_cell::sensors_class() {
    return cell_sensors;
}

Spreadsheet_xy_sheet_cell::Spreadsheet_xy_sheet_cell(iSensor_class* sensors, CWnd* grid, const RECT& rect,
                                                     int first, int second)
    : Spreadsheet_xy_cell(grid, rect, first, second) {
    m_frame.set_scroll_bars(false);
    if (sensors != nullptr)
        sensor_set_sensor_class(sensors);
}

Spreadsheet_xy_sheet_cell::Spreadsheet_xy_sheet_cell()
    : Spreadsheet_xy_sheet_cell(nullptr, nullptr, RECT{0, 0, 0, 0}, 1, 2) {}

Spreadsheet_xy_sheet_cell::~Spreadsheet_xy_sheet_cell() {
    // A request still queued for the cell must not outlive it.
    if (Update_request_list* list = thread_update_requests())
        (void)list->take(this);
    // The frame goes first: its window and sheet must not outlive the cell it draws into.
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
        return std::atof(value.GetString().c_str());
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
    return p;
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
    m_state |= frame_activated;
    if (collection != nullptr) {
        // The preset names the presentation the sheet shows; a renewal opens it afresh.
        if (sheet_open() && (m_state & graphic_invalid))
            m_frame.close();
        if (!sheet_open() && !m_frame.open(collection, m_parameters.preset_expression))
            m_error = m_frame.last_error();
        else
            m_state |= frame_opened;
    } else if (!sheet_open()) {
        m_error = "The cell has no collection to show.";
    }
    if (m_frame.GetSafeHwnd() == nullptr)
        m_frame.lay_out_client(rect.right - rect.left, rect.bottom - rect.top);
    m_state = (m_state & ~graphic_invalid) | initialised;
    return sheet_open();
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
    if (pDC != nullptr)
        draw(pDC->GetSafeHdc(), true);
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

bool Spreadsheet_xy_sheet_cell::OnLButtonDown(unsigned flags, POINT point) {
    if (!sheet_open())
        return false;
    const RECT& r = GetRect();
    m_frame.table().on_left_button_down(POINT{point.x - r.left, point.y - r.top},
                                        Sheet_key_state{(flags & 0x4) != 0, (flags & 0x8) != 0, false});
    m_frame.table().on_left_button_up(POINT{point.x - r.left, point.y - r.top});
    return true;
}

bool Spreadsheet_xy_sheet_cell::OnLButtonDblClk(unsigned flags, POINT point) {
    if (!sheet_open())
        return false;
    const RECT& r = GetRect();
    m_frame.table().on_left_double_click(POINT{point.x - r.left, point.y - r.top},
                                         Sheet_key_state{(flags & 0x4) != 0, (flags & 0x8) != 0, false});
    return true;
}

bool Spreadsheet_xy_sheet_cell::OnKeyDown(unsigned key, unsigned) {
    return sheet_open() && m_frame.table().on_key_down(key, Sheet_key_state{});
}

bool Spreadsheet_xy_sheet_cell::OnChar(unsigned ch) {
    return sheet_open() && m_frame.table().on_char(static_cast<char32_t>(ch), Sheet_key_state{});
}

long Spreadsheet_xy_sheet_cell::OnGridMessage(int message, std::int32_t zoom) {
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
        m_frame.table().set_zoom(zoom);
        m_parameters.zoom = m_frame.table().zoom();
        break;
    default:
        break;
    }
    return 0;
}

bool Spreadsheet_xy_sheet_cell::OnCommand(int id) {
    if (id >= 1028 && id <= 1030)
        return true;
    // The frame's own menu remembers the column it was opened on; a command from elsewhere works on
    // the current column.
    return m_frame.run_command(id);
}

long Spreadsheet_xy_sheet_cell::on_update_code(long code) {
    if (!xy_cell_refits_on(static_cast<std::uint32_t>(code)))
        return 0;
    m_fitted_extent = 0;
    OnGridMessage(1);
    return 1;
}

bool Spreadsheet_xy_sheet_cell::fit_graphics_column() {
    Spreadsheet_table& table = m_frame.table();
    Sheet_paint_source* sheet = table.source();
    Sheet_table_presenter* presenter = table.presenter();
    if (sheet == nullptr || presenter == nullptr)
        return false;
    std::int32_t target = -1;
    for (std::int32_t c = 0; c < sheet->column_count() && target < 0; ++c) {
        const Column_definition* column = sheet->column(c);
        if (column != nullptr && column->is_visible() && column->get_cell_type() == graphics_cell_type)
            target = c;
    }
    if (target < 0)
        return false;
    const bool downwards = sensor_truth(laid_downwards);
    const RECT& rect = GetRect();
    const std::int32_t set_width = static_cast<std::int32_t>(sensor_number(fit_width) * 1000.0);
    Xy_fit_request request;
    request.mode = (downwards ? 4 : 0) + (sensor_truth(fit_to_far_edge) ? 2 : 0) +
                   (sensor_truth(fit_from_item_edge) ? 1 : 0);
    request.term = m_fitted_extent != 0 ? m_fitted_extent - sheet->column(target)->get_width() : set_width;
    const Sheet_rect himetric = himetric_of(rect);
    m_fitted_extent = downwards ? himetric.bottom - himetric.top : himetric.right - himetric.left;
    request.grabbed_himetric = request.item_himetric = himetric;
    request.grabbed_pixels = request.item_pixels = sheet_rect_of(rect);
    request.grabbed_grid = request.item_grid = sheet_rect_of(rect);
    const Xy_fit_result result = xy_fit_graphics_column(request);
    m_fit_limits = result;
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
    const int across = table.layout().kind >= 4 ? client.right - client.left : client.bottom - client.top;
    return std::max(table.to_sheet(across) - table.header_depth(), 0);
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
    m_frame.table().presenter()->scroll_rows(0, amount);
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
        const Sheet_view_geometry geometry = table.geometry();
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

void Spreadsheet_xy_sheet_cell::on_layout_sensor(CFitClient* client, long, long, long, void*) {
    Cell* cell = cell_of(client);
    if (cell == nullptr || !(cell->m_state & frame_opened))
        return;
    cell->m_parameters.option_word = cell->sensor_truth(laid_downwards) ? 5 : 2;
    cell->invalidate_graphic();
    cell->redraw();
}

void Spreadsheet_xy_sheet_cell::on_fit_sensor(CFitClient* client, long, long, long, void*) {
    if (Cell* cell = cell_of(client))
        cell->fit_graphics_column();
}

void Spreadsheet_xy_sheet_cell::on_look_sensor(CFitClient* client, long, long, long, void*) {
    if (Cell* cell = cell_of(client))
        cell->redraw();
}
