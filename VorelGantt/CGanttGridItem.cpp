#include "VorelGantt/CGanttGridItem.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CPointerToolGantt.h"

#include "figura/CEntityViewContext.h"
#include "figura/CGraphicsManager.h"
#include "figura/xdraw.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_wnd.h"
#include "print/Page_renderer.h"
#include "vqcore/informer.h"
#include "vqcore/variant.h"
#include "vqcore/vq_memory.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/focus/UserSelection.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>

using namespace vorel_gantt;

namespace {

constexpr std::uint32_t read_on_demand = iSensor_class::sensor_passive;

using Item = CGanttGridItem;

// clang-format off
iSensor_class gantt_item_sensors{nullptr, 53, 0, "CGanttGridItem",
    {
        {Item::tree_first, nullptr, 8, &sensor_calls<&CGanttGridItem::OnBandPlaceSensor>},
        {Item::band_width, nullptr, 8, &sensor_calls<&CGanttGridItem::OnBandWidthSensor>},
        {Item::band_pinned, nullptr, 8, &sensor_calls<&CGanttGridItem::OnBandPlaceSensor>},
        {Item::scale_percent, nullptr, read_on_demand, nullptr},
        {Item::tree_template, nullptr, read_on_demand, nullptr},
        {Item::line_height, nullptr, read_on_demand, nullptr},
        {Item::source_one_line_height, nullptr, read_on_demand, nullptr},
        {Item::source_two_line_height, nullptr, read_on_demand, nullptr},
        {Item::source_two_line_counts, nullptr, read_on_demand, nullptr},
        {Item::bold_summaries, nullptr, read_on_demand, nullptr},
        {Item::rows_pack, nullptr, read_on_demand, nullptr},
        {Item::row_style, nullptr, read_on_demand, nullptr},
        {Item::row_styles, nullptr, read_on_demand, nullptr},
        {Item::on_delete, nullptr, read_on_demand, nullptr},
        {Item::sort_keys, nullptr, read_on_demand, nullptr},
        {Item::on_f3, nullptr, read_on_demand, nullptr},
        {Item::row_numbers, nullptr, read_on_demand, nullptr},
        {Item::expand_state_kept, nullptr, read_on_demand, nullptr},
        {Item::row_number_width, nullptr, read_on_demand, nullptr},
        {Item::default_row_template, nullptr, read_on_demand, nullptr},
        {Item::row_style_template, nullptr, read_on_demand, nullptr},
        {Item::splitter_script, nullptr, read_on_demand, nullptr},
        {Item::scroll_bars, nullptr, read_on_demand, nullptr},
        {Item::row_window_start, nullptr, read_on_demand, nullptr},
        {Item::row_window_end, nullptr, read_on_demand, nullptr},
        {Item::row_window_on, nullptr, read_on_demand, nullptr},
        {Item::rows_source, nullptr, read_on_demand, nullptr},
        {Item::group_member, nullptr, read_on_demand, nullptr},
        {Item::columns, nullptr, read_on_demand, nullptr},
        {Item::summary_shapes, nullptr, read_on_demand, nullptr},
        {Item::column_template, nullptr, read_on_demand, nullptr},
        {Item::column_definitions, nullptr, read_on_demand, nullptr},
        {Item::day_pixels, nullptr, read_on_demand, nullptr},
        {Item::tree_style, nullptr, read_on_demand, nullptr},
        {Item::header_font, nullptr, read_on_demand, nullptr},
        {Item::scroll_x_start, nullptr, read_on_demand, nullptr},
        {Item::scroll_y_start, nullptr, read_on_demand, nullptr},
        {Item::scroll_x_script, nullptr, read_on_demand, nullptr},
        {Item::scroll_y_script, nullptr, read_on_demand, nullptr},
        // The chart's script hooks: the tree's length (541), the names of two date variables (542,
        // 543), two dates (551, 552), a hook (553) and three style values (500-502).
        {Item::tree_length_script, nullptr, read_on_demand, nullptr},
        {Item::date_variable_a, nullptr, read_on_demand, nullptr},
        {Item::date_variable_b, nullptr, read_on_demand, nullptr},
        {Item::date_551, nullptr, read_on_demand, nullptr},
        {Item::date_552, nullptr, read_on_demand, nullptr},
        {Item::hook_553, nullptr, read_on_demand, nullptr},
        {Item::value_500, nullptr, read_on_demand, nullptr},
        {Item::value_501, nullptr, read_on_demand, nullptr},
        {Item::value_502, nullptr, read_on_demand, nullptr},
        {Item::chart_size_script, nullptr, read_on_demand, nullptr},
        {Item::log_start_x, nullptr, read_on_demand, nullptr},
        {Item::log_start_y, nullptr, read_on_demand, nullptr},
        {Item::log_size_x, nullptr, read_on_demand, nullptr},
        {Item::log_size_y, nullptr, read_on_demand, nullptr},
    }};
// clang-format on

void report_script_error(const std::string& why) {
    if (informer)
        informer->SetStatusLineText(vq_string(("The Gantt page's script failed: " + why).c_str()));
}

kernel::script::Value self_of(qItem* item) {
    return item ? kernel::script::Value::from_object(kernel::binding::item_object(item))
                : kernel::script::Value();
}

// The items an expression over the project gives: a collection's, a type's (by its name), or one item.
std::vector<qItem*> items_of(const std::string& expression, qItem* project) {
    std::vector<qItem*> items;
    if (expression.empty())
        return items;
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v = vm.evaluate_ui(expression, self_of(project));
        if (qItem* one = kernel::binding::object_item(v.object())) {
            items.push_back(one);
            return items;
        }
        qCollection* c = kernel::binding::object_collection(v.object());
        if (c == nullptr && v.type() == kernel::script::Vt::text)
            if (qType* type = qEngine_resources::instance().get_qtype(std::string_view(v.raw_text())))
                c = type->GetQAllItemCollection();
        for (int i = 0; c != nullptr && i < c->GetElementsNo(); ++i)
            items.push_back(c->GetAt(i));
    } catch (const basic_exeption& e) {
        report_script_error(e.text());
    }
    return items;
}

} // namespace

// The child window over the cell: it paints the chart through a back buffer and hands it the input.
class CGanttPageWindow : public CWnd {
public:
    explicit CGanttPageWindow(CGanttGridItem& item) : m_item(item) {}
    ~CGanttPageWindow() override = default;
    CGanttPageWindow(const CGanttPageWindow&) = delete;
    CGanttPageWindow& operator=(const CGanttPageWindow&) = delete;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        CGanttChart& chart = m_item.Chart();
        const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (message == print::print_pages_message()) {
            // A printout of the page: the rows from the first one, not the part in view; the pages
            // only counted, or the width the chart takes on paper, when wParam asks for that.
            auto* pages = reinterpret_cast<print::Page_renderer*>(lParam);
            if (pages == nullptr || !m_item.Init())
                return 0;
            if (wParam == print::print_width)
                return chart.PrintWidth();
            return chart.PrintPages(*pages, wParam == print::print_count);
        }
        switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            // The page is drawn whole in memory, and all of it goes to the window: what the chart
            // changes while it draws (bars of rows that left the view) needs no second paint.
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            const win32::Memory_dc memory(dc);
            HDC mem = memory.get();
            // The back buffer stays from paint to paint while the window keeps its size: a scroll
            // step paints into it rather than making and clearing a bitmap as large as the window.
            if (!m_back || m_back_size.cx != client.right || m_back_size.cy != client.bottom) {
                m_back.reset(::CreateCompatibleBitmap(dc, client.right, client.bottom));
                m_back_size = SIZE{client.right, client.bottom};
            }
            std::optional<win32::Selection> selected(std::in_place, mem, m_back.get());
            // The window is as large as the chart's cell and its pane shows only part of it: the
            // page is drawn and handed over only where the window can be seen.
            RECT shown{};
            if (::GetClipBox(dc, &shown) == NULLREGION || !::IntersectRect(&shown, &shown, &client))
                shown = RECT{0, 0, 0, 0};
            if (!::IsRectEmpty(&shown)) {
                ::SelectClipRgn(mem, win32::Region{::CreateRectRgnIndirect(&shown)}.get());
                win32::fill_solid(mem, shown, RGB(255, 255, 255));
                if (m_item.Init()) {
                    // The paint lays the chart out itself: no second paint is asked for.
                    layout(false);
                    chart.PaintWindow(mem, client);
                }
                ::BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, mem,
                         shown.left, shown.top, SRCCOPY);
            }
            selected.reset();
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_SIZE:
            layout();
            break;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            // A press focuses the page, as one focuses the grid; the cell takes it as the grid's.
            ::SetFocus(m_hWnd);
            m_item.OnLButtonDown(static_cast<unsigned>(wParam), m_item.ToGrid(pt));
            return 0;
        case WM_LBUTTONDBLCLK:
            ::SetFocus(m_hWnd);
            m_item.OnLButtonDblClk(static_cast<unsigned>(wParam), m_item.ToGrid(pt));
            return 0;
        case WM_MOUSEMOVE:
            m_item.OnMouseMove(static_cast<unsigned>(wParam), m_item.ToGrid(pt));
            return 0;
        case WM_RBUTTONDOWN:
            ::SetFocus(m_hWnd);
            if (m_item.OnRButtonDown(static_cast<unsigned>(wParam), m_item.ToGrid(pt)))
                return 0;
            break;
        case WM_LBUTTONUP:
            m_item.OnLButtonUp(static_cast<unsigned>(wParam), m_item.ToGrid(pt));
            return 0;
        case WM_MOUSEWHEEL:
            // Not taken, the wheel goes up to the grid.
            if (m_item.OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), pt))
                return 0;
            break;
        case WM_KEYDOWN:
            // What the cell does not take goes on to the window's own handling (Escape among it).
            if (m_item.OnKeyDown(static_cast<unsigned>(wParam), static_cast<unsigned>(HIWORD(lParam))))
                return 0;
            break;
        case WM_KEYUP:
            if (m_item.OnKeyUp(static_cast<unsigned>(wParam), static_cast<unsigned>(HIWORD(lParam))))
                return 0;
            break;
        case WM_CONTEXTMENU: {
            // The grid shows the cell's menu at the point (the focused cell's corner from the keyboard).
            auto* grid = dynamic_cast<CVQGrid*>(m_item.GetGrid());
            if (grid == nullptr || grid->GetSafeHwnd() == nullptr)
                break;
            POINT at = pt;
            if (at.x == -1 && at.y == -1)
                at = POINT{0, 0};
            else
                ::ScreenToClient(m_hWnd, &at);
            grid->ShowContextMenuFor(&m_item, m_item.ToGrid(at));
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != m_hWnd)
                chart.OnCaptureLost();
            break;
        case WM_SETCURSOR: {
            POINT at;
            ::GetCursorPos(&at);
            ::ScreenToClient(m_hWnd, &at);
            if (m_item.OnUpdateCursor(m_item.ToGrid(at)))
                return TRUE;
            break;
        }
        default:
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    // The page lays itself out in the part of the window its parents let show: a cell larger than the
    // pane it lies in keeps its scroll bars and splitter in view.
    void layout(bool relayout = true, bool forced = false) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        RECT shown = client;
        for (HWND up = ::GetParent(m_hWnd); up != nullptr; up = ::GetParent(up)) {
            RECT r;
            ::GetClientRect(up, &r);
            POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
            ::ClientToScreen(up, &corners[0]);
            ::ClientToScreen(up, &corners[1]);
            ::ScreenToClient(m_hWnd, &corners[0]);
            ::ScreenToClient(m_hWnd, &corners[1]);
            const RECT in_mine{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            if (!::IntersectRect(&shown, &shown, &in_mine))
                shown = RECT{0, 0, 0, 0};
        }
        if (::IsRectEmpty(&shown))
            shown = client;
        m_item.lay_out_in(shown, relayout, forced);
    }

private:
    CGanttGridItem& m_item;
    win32::Bitmap m_back; // kept from paint to paint while the size stays
    SIZE m_back_size{0, 0};
};

iSensor_class& CGanttGridItem::sensors_class() {
    return gantt_item_sensors;
}

CGanttGridItem::CGanttGridItem() : CGanttGridItem(nullptr, make_rect(0, 0, 0, 0)) {}

CGanttGridItem::CGanttGridItem(CWnd* grid, const RECT& rect)
    : CGraphicItem(grid, rect), m_own_chart(CreateChart()), m_chart(*m_own_chart),
      m_pointer_tool(std::make_unique<CGanttDrawManager::Pointer>()) {
    sensor_set_sensor_class(&gantt_item_sensors);
    m_chart.SetHostItem(this);
    // The drawing is the cell's from the start: the chart shows it once it is set up.
    InitShapeManager();
    DrawArea().RegisterObserver(this);
}

std::unique_ptr<CShapeManager> CGanttGridItem::CreateShapeManager(CGraphicsManager* graphics) {
    auto manager = std::make_unique<CGanttDrawManager>(nullptr, graphics);
    manager->attach_chart(&m_chart);
    // Made for a cell, the manager does without the flag it sets for itself when it is made.
    manager->SetManagerFlags(0, CEntityShapeManager::draws_own_objects);
    auto* pointer = static_cast<CGanttDrawManager::Pointer*>(m_pointer_tool.get());
    pointer->bind(manager.get());
    manager->set_pointer_tool(pointer);
    return manager;
}

void CGanttGridItem::OnDrawAreaEvent(CDrawArea& area, long event) {
    if (event == draw_area_event::selection_changed && &area == &DrawArea()) {
        // An area that had no shapes selected and still has none leaves the document's selection (the
        // rows' or another view's) as it is.
        const bool any = DrawArea().GetSelectionCount() > 0;
        if (any || m_area_selection_shown)
            SyncUserSelection(false, true);
        m_area_selection_shown = any;
        return;
    }
    if (event != draw_area_event::relayout || !m_chart.IsInitialised())
        return;
    m_chart.Layout(false);
    if (CShapeManager* manager = area.GetShapeManager()) {
        manager->DispatchEvent2Shapes(0, shape_event::view_moved, &area, 0);
        manager->DispatchEvent2Shapes(0, shape_event::view_resized, &area, 0);
    }
    m_chart.Invalidate(&m_chart.GetItemRect(), true);
}

std::unique_ptr<CGanttChart> CGanttGridItem::CreateChart() {
    return std::make_unique<CGanttChart>(nullptr);
}

CVQGridItem* CGanttGridItem::Clone() const {
    auto* copy = new (std::nothrow) CGanttGridItem(GetGrid(), GetRect());
    if (copy == nullptr)
        return nullptr;
    copy->SetGrabbedRect(get_grabbed_rect());
    if (CFitServer* server = GetServer())
        copy->link(server, 0, 0);
    // Reading an expression makes no change to the cell.
    auto& self = const_cast<CGanttGridItem&>(*this);
    if (self.get_sensors_container() != nullptr && copy->get_sensors_container() != nullptr)
        for (const iSensor_row& row : gantt_item_sensors.rows())
            if (std::string text = self.SensorGetExpression(row.id); !text.empty())
                copy->SensorSetExpression(row.id, text);
    return copy;
}

CGanttGridItem::~CGanttGridItem() {
    // The window goes first: it must not paint a chart that is going.
    if (m_window && m_window->GetSafeHwnd() != nullptr)
        m_window->DestroyWindow();
    m_window.reset();
    DrawArea().UnregisterObserver(this);
    // The manager outlives the cell's pointer tool: it goes back to its own.
    if (auto* manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager()))
        manager->set_pointer_tool(nullptr);
    if (m_master != nullptr)
        m_master->RemoveSlaveCell(this);
    for (const Slave_cell& slave : m_slaves)
        slave.cell->m_master = nullptr;
}

bool CGanttGridItem::IsInAutoScrollZone(long x, long y, long& zone) {
    if (m_chart.HasScrollBars())
        return false;
    return DrawArea().IsInAutoScrollZone(make_point(x, y), zone);
}

void CGanttGridItem::AddSlaveCell(CGanttGridItem* slave, bool horizontal, bool vertical) {
    if (slave == nullptr || slave == this || slave->m_master == this)
        return;
    if (slave->m_master != nullptr)
        slave->m_master->RemoveSlaveCell(slave);
    m_slaves.push_back(Slave_cell{slave, horizontal, vertical});
    slave->m_master = this;
}

void CGanttGridItem::RemoveSlaveCell(CGanttGridItem* slave) {
    const auto gone = std::remove_if(m_slaves.begin(), m_slaves.end(),
                                     [slave](const Slave_cell& s) { return s.cell == slave; });
    if (gone == m_slaves.end())
        return;
    m_slaves.erase(gone, m_slaves.end());
    slave->m_master = nullptr;
}

bool CGanttGridItem::IsHorzSlave(const CGanttGridItem* slave) const {
    return std::any_of(m_slaves.begin(), m_slaves.end(),
                       [slave](const Slave_cell& s) { return s.cell == slave && s.horizontal; });
}

bool CGanttGridItem::IsVertSlave(const CGanttGridItem* slave) const {
    return std::any_of(m_slaves.begin(), m_slaves.end(),
                       [slave](const Slave_cell& s) { return s.cell == slave && s.vertical; });
}

void CGanttGridItem::ScrollSlaveCells(POINT top_left) {
    for (const Slave_cell& slave : m_slaves) {
        CDrawArea& area = slave.cell->DrawArea();
        POINT at = area.GetLogTopLeft();
        if (slave.horizontal)
            at.x = top_left.x;
        if (slave.vertical)
            at.y = top_left.y;
        area.SetLogTopLeft(at);
        if (CShapeManager* manager = area.GetShapeManager())
            manager->DispatchEvent2Shapes(0, shape_event::view_moved, &area, 0);
    }
}

void CGanttGridItem::AlignSlaveCells(long left) {
    if (m_slaves.empty())
        return; // nothing follows: the grid is not painted again for it (the layout runs from paints)
    for (const Slave_cell& slave : m_slaves) {
        CDrawArea& area = slave.cell->DrawArea();
        const RECT p0 = area.GetPhysicalRect();
        const RECT v0 = area.GetVisibleLogRect();
        RECT p = p0;
        p.left = left;
        area.SetPhysicalRect(p, false);
        area.SetLogDrawingRect(area.Medium2AreaLP(p));
        slave.cell->SetAreaRange(nullptr);
        const RECT v = area.GetVisibleLogRect();
        if ((!::EqualRect(&p, &p0) || !::EqualRect(&v, &v0)) && area.GetShapeManager() != nullptr)
            area.GetShapeManager()->DispatchEvent2Shapes(0, shape_event::view_moved, &area,
                                                         reinterpret_cast<long>(&v));
    }
    if (CWnd* grid = GetGrid(); grid != nullptr && grid->GetSafeHwnd() != nullptr)
        ::InvalidateRect(grid->GetSafeHwnd(), nullptr, TRUE);
}

CVQGridItem* CGanttGridItem::create(void*, CVQGridItem* current) {
    if (current != nullptr && current->IsExactly("CGanttGridItem"))
        return current;
    return new (std::nothrow) CGanttGridItem();
}

void CGanttGridItem::on_data_server_changed(CFitServer* server, long a, long b) {
    CGraphicItem::on_data_server_changed(server, a, b);
    m_chart.BindToGridItem(this, server);
}

qItem* CGanttGridItem::Project() const {
    CFitServer* server = GetServer();
    qItem* item = server ? server->GetServerItem() : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}

HWND CGanttGridItem::Window() const {
    return m_window ? m_window->GetSafeHwnd() : nullptr;
}

std::string CGanttGridItem::sensor_text(long id) {
    if (get_sensors_container() == nullptr || SensorIdToIdx(id) < 0)
        return {};
    return SensorGetExpression(id);
}

long CGanttGridItem::sensor_long(long id, long fallback) {
    const std::string text = sensor_text(id);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() ? v : fallback;
}

long CGanttGridItem::band_width_value(long fallback) {
    if (get_sensors_container() == nullptr || SensorIdToIdx(band_width) < 0 ||
        !SensorHasExpression(band_width))
        return fallback;
    try {
        const variant v = SensorGetValue(band_width);
        if (v.IsEmpty())
            return fallback;
        return v.ToLong();
    } catch (...) {
        return fallback; // a text that is no number leaves the band as it is
    }
}

void CGanttGridItem::OnBandWidthSensor() {
    if (!m_chart.IsInitialised())
        return;
    const long width = band_width_value(-1);
    if (width >= 0)
        m_chart.SetBandHimetric(width);
}

void CGanttGridItem::OnBandPlaceSensor() {
    if (m_chart.IsInitialised())
        m_chart.SetBandPlace(sensor_long(tree_first, 0) != 0, sensor_long(band_pinned, 0) != 0);
}

bool CGanttGridItem::place_window() {
    CWnd* grid = GetGrid();
    if (grid == nullptr || grid->GetSafeHwnd() == nullptr)
        return false;
    RECT r = get_grabbed_rect();
    if (::IsRectEmpty(&r))
        r = GetRect();
    if (::IsRectEmpty(&r))
        return false;
    if (!m_window) {
        m_window = std::make_unique<CGanttPageWindow>(*this);
        LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
        if (!m_window->CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, grid, 0)) {
            m_window.reset();
            return false;
        }
    } else {
        m_window->MoveWindow(&r, TRUE);
    }
    return true;
}

void CGanttGridItem::SetRect(const RECT& rect) {
    CGraphicItem::SetRect(rect);
    UpdateLayout(false);
}

void CGanttGridItem::OnGridMessage(long code) {
    if (code == optimal_size_message) {
        // The script's answer and its failure alike leave the layout to follow.
        if (Qvm_interpreter* vm = m_chart.DocumentInterpreter())
            (void)vm->EvaluateCode(optimal_size_script);
        UpdateLayout(true);
        return;
    }
    CGraphicItem::OnGridMessage(code);
    UpdateLayout();
}

void CGanttGridItem::UpdateLayout(bool forced) {
    if (place_window())
        m_window->layout(true, forced);
}

void CGanttGridItem::lay_out_in(const RECT& shown, bool relayout, bool forced) {
    // The page's cell shows through its window: its physical rectangle is the part of the window its
    // panes let show, and so are its visible part and its safe item rectangle.
    const RECT p0 = m_physical;
    const RECT v0 = DrawArea().GetVisibleLogRect();
    m_physical = m_physical_visible = m_safe_item = shown;
    if (forced || shown.right - shown.left != p0.right - p0.left ||
        shown.bottom - shown.top != p0.bottom - p0.top)
        SetAreaRange(nullptr);
    m_chart.SetRects(m_physical, m_physical_visible, m_safe_item, relayout);
    const RECT v = DrawArea().GetVisibleLogRect();
    if (!::EqualRect(&v, &v0))
        if (CShapeManager* manager = DrawArea().GetShapeManager())
            manager->DispatchEvent2Shapes(0, shape_event::view_moved, &DrawArea(),
                                          reinterpret_cast<long>(&v));
    if (m_chart.HasScrollBars()) {
        m_chart.PublishChartSize();
        // The initial position the sensors give comes back when the cell is laid out anew as asked
        // (its template loaded), not at each change of the window's size.
        if (m_initialised && forced)
            m_chart.ApplyInitialScroll();
    }
}

RECT CGanttGridItem::CalcOwnPhysicalRect() {
    // The band's side of the rectangle moves in by the band of sensor 3 (HIMETRIC at 96 dots an
    // inch, at the area's zoom).
    RECT r = m_physical;
    const long himetric = std::max(0L, band_width_value(0));
    const auto e = static_cast<long>(
        static_cast<double>(std::lround(static_cast<double>(himetric) * 0.03779527559055118)) *
        static_cast<double>(DrawArea().GetZoom()));
    const bool first = sensor_long(tree_first, 0) != 0;
    if (m_chart.TimeAxisHorizontal()) {
        if (first)
            r.left = m_safe_item.left + (m_safe_item.left == r.left ? e : 0);
        else
            r.right = m_safe_item.right - (m_safe_item.right == r.right ? e : 0);
    } else if (first) {
        r.bottom = m_safe_item.bottom - (m_safe_item.bottom == r.bottom ? e : 0);
    } else {
        r.top = m_safe_item.top + (m_safe_item.top == r.top ? e : 0);
    }
    return r;
}

RECT CGanttGridItem::CalcPhysicalRect() {
    RECT r = DrawArea().GetPhysicalRect();
    const RECT own = CalcOwnPhysicalRect();
    if (m_master == nullptr || !m_master->IsHorzSlave(this)) {
        r.left = own.left;
        r.right = own.right;
    }
    if (m_master == nullptr || !m_master->IsVertSlave(this)) {
        r.top = own.top;
        r.bottom = own.bottom;
    }
    return r;
}

void CGanttGridItem::SetAreaRange(const Print_area_info* print) {
    if (!m_initialised)
        return;
    m_chart.SetPrinting(print != nullptr);
    CGanttDrawManager* manager = m_chart.Manager();
    if (!m_chart.HasScrollBars()) {
        // A plain cell: the drawing keeps the scale the manager lays out at the zoom.
        if (manager != nullptr)
            manager->SetUserSheetSizeMode(false);
        return;
    }
    if (manager == nullptr || DrawArea().GetShapeManager() != manager)
        return;
    RECT r = CalcPhysicalRect();
    if (print == nullptr) {
        r.right -= CGanttChart::scroll_bar_thickness;
        r.bottom -= CGanttChart::scroll_bar_thickness;
    }
    const double zoom = DrawArea().GetZoom() > 0 ? static_cast<double>(DrawArea().GetZoom()) : 1.0;
    const double cm_per_pixel = 2.54 / (zoom * 96.0);
    const double height = static_cast<double>(std::max<long>(0, r.bottom - r.top)) * cm_per_pixel;
    const double cell_width = static_cast<double>(std::max<long>(0, r.right - r.left)) * cm_per_pixel;
    // The span's days (with the scale's room around them) at the zoom, unless the cell is wider; a
    // cell that follows a master takes the master's zoom over its own width.
    double width = 0;
    if (m_master == nullptr)
        width = std::max(m_chart.ScaleRangeDays() / m_chart.SpecialZoom(), cell_width);
    else
        width = m_master->Chart().SpecialZoom() * 0.01 * cell_width;
    manager->SetUserSheetSizeMode(true);
    manager->SetUserSheetSize(width, height);
    manager->set_day_pixels(m_chart.SheetDayPixels());
    // The sheet's logical rectangle, as the sensors place it, else the scale's width over the rows.
    const long size_y = sensor_long(log_size_y, 0), size_x = sensor_long(log_size_x, 0);
    const long start_y = sensor_long(log_start_y, 0), start_x = sensor_long(log_start_x, 0);
    RECT sheet = make_rect(start_x, start_y, start_x + size_x, start_y + size_y);
    if (size_x == 0 || size_y == 0) {
        const RECT whole = m_chart.GetWholeRect();
        sheet = make_rect(start_x, start_y, start_x + m_chart.SheetWidthPx(),
                          start_y + std::max<long>(0, whole.bottom - whole.top));
    }
    if (sheet.right < sheet.left)
        std::swap(sheet.left, sheet.right);
    if (sheet.bottom < sheet.top)
        std::swap(sheet.top, sheet.bottom);
    // A scale that runs backwards counts its logical units from minus its width up to its start.
    if (m_chart.ScaleReversed())
        ::OffsetRect(&sheet, -(sheet.right - sheet.left), 0);
    // The view stays on the sheet: along a horizontal time its right does not pass the sheet's right,
    // along a vertical one its left is not before the sheet's left.
    RECT view = DrawArea().GetLogDrawingRect();
    const long w = view.right - view.left;
    long left = view.left;
    if (m_chart.TimeAxisHorizontal()) {
        if (view.right > sheet.right)
            left = std::max<long>(sheet.left, sheet.right - w);
    } else if (view.left < sheet.left) {
        left = sheet.left;
    }
    ::OffsetRect(&view, left - view.left, 0);
    DrawArea().SetLogDrawingRect(view);
    DrawArea().SetLogTopLeft(make_point(view.left, DrawArea().GetLogTopLeft().y));
}

void CGanttGridItem::PreparePrintArea(const Print_area_info& print) {
    DrawArea().SetOutputDC(print.dc);
    RECT rects[3] = {m_physical, m_physical_visible, m_safe_item};
    if (print.dc != nullptr)
        for (RECT& r : rects)
            ::LPtoDP(print.dc, reinterpret_cast<POINT*>(&r), 2);
    m_chart.SetRects(rects[0], rects[1], rects[2], false);
    SetAreaRange(&print);
}

double CGanttGridItem::GetTimeScale() {
    CGanttDrawManager* manager = m_chart.Manager();
    if (manager == nullptr || DrawArea().GetShapeManager() != manager || m_master != nullptr)
        return -1;
    double range = 0;
    if (manager->IsLocationMode())
        range = manager->GetEndLocation() - manager->GetStartLocation() + 10;
    else
        range = static_cast<double>(m_chart.SpanDays());
    const RECT& p = DrawArea().GetPhysicalRect();
    const long width = p.right - p.left - (m_chart.HasScrollBars() ? CGanttChart::scroll_bar_thickness : 0);
    if (width <= 0)
        return -1;
    return range * static_cast<double>(DrawArea().GetZoom()) * 96.0 / (static_cast<double>(width) * 2.54);
}

void CGanttGridItem::LayOutSlaveAreas() {
    for (const Slave_cell& slave : m_slaves)
        slave.cell->DrawArea().OnAreaEvent(draw_area_event::layout);
}

bool CGanttGridItem::OnMouseWheel(unsigned keys, short delta, POINT screen) {
    if (!m_chart.IsInitialised() || !m_chart.settings().scroll_bars)
        return false;
    HWND hwnd = Window();
    if (hwnd == nullptr)
        return false;
    POINT at = screen;
    ::ScreenToClient(hwnd, &at);
    m_chart.OnMouseWheel(keys, delta, at);
    return true;
}

long CGanttGridItem::SplitterCursor() const {
    return m_chart.TimeAxisHorizontal() ? splitter_cursor_sideways : splitter_cursor_up_down;
}

bool CGanttGridItem::HasTimeAxisOrientation(bool horizontal) const {
    return horizontal == m_chart.TimeAxisHorizontal();
}

POINT CGanttGridItem::ToPage(POINT grid_point) const {
    CWnd* grid = GetGrid();
    if (HWND hwnd = Window(); hwnd != nullptr && grid != nullptr && grid->GetSafeHwnd() != nullptr)
        ::MapWindowPoints(grid->GetSafeHwnd(), hwnd, &grid_point, 1);
    return grid_point;
}

POINT CGanttGridItem::ToGrid(POINT page_point) const {
    CWnd* grid = GetGrid();
    if (HWND hwnd = Window(); hwnd != nullptr && grid != nullptr && grid->GetSafeHwnd() != nullptr)
        ::MapWindowPoints(hwnd, grid->GetSafeHwnd(), &page_point, 1);
    return page_point;
}

bool CGanttGridItem::OnLButtonDown(unsigned flags, POINT point) {
    return DoOnLButtonDown(flags, point);
}

bool CGanttGridItem::DoOnLButtonDown(unsigned flags, POINT point) {
    if (IsChartEmpty())
        return CGraphicItem::OnLButtonDown(flags, point);
    const POINT p = ToPage(point);
    CGanttTree& tree = m_chart.Tree();
    const CInternalScrollers* tree_bars = tree.GetScrollers();
    const CInternalScrollers* chart_bars = m_chart.GetScrollers();
    // The scroll bars, the splitter and the tree take the press as their own.
    if ((tree_bars && tree_bars->IsOverBar(p)) || (chart_bars && chart_bars->IsOverBar(p)) ||
        m_chart.IsOnSplitter(p.x, p.y) || ::PtInRect(&m_chart.TreeBand(), p)) {
        m_chart.OnLButtonDown(flags, p);
        return true;
    }
    // The chart area's press; a tool that takes it over clears the pressed state.
    m_pressed = true;
    m_chart.OnLButtonDown(flags, p);
    return true;
}

bool CGanttGridItem::OnLButtonUp(unsigned flags, POINT point) {
    m_pressed = false;
    const bool used = m_chart.OnLButtonUp(flags, ToPage(point));
    SaveExpandState();
    return used;
}

bool CGanttGridItem::OnLButtonDblClk(unsigned flags, POINT point) {
    // A second press that the chart has no use for as a double click is a press of its own (the start
    // of another drag).
    if (!m_chart.OnLButtonDblClk(flags, ToPage(point)))
        return DoOnLButtonDown(flags, point);
    return true;
}

bool CGanttGridItem::OnMouseMove(unsigned flags, POINT point) {
    const POINT p = ToPage(point);
    const HWND hwnd = Window();
    // A drag the page holds the mouse for hears every move; otherwise the chart's bars keep the arrow.
    if (hwnd == nullptr || ::GetCapture() != hwnd)
        if (const CInternalScrollers* bars = m_chart.GetScrollers(); bars && bars->IsOverBar(p)) {
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); // NOLINT(performance-no-int-to-ptr)
            return true;
        }
    return m_chart.OnMouseMove(flags, p);
}

bool CGanttGridItem::OnRButtonDown(unsigned flags, POINT point) {
    return m_chart.OnRButtonDown(flags, ToPage(point));
}

bool CGanttGridItem::OnKeyDown(unsigned key, unsigned flags) {
    if (!IsChartEmpty() && m_chart.Tree().SelectedRowCount() > 0) {
        if (key != VK_ESCAPE) {
            // The tree's key: the cell's own handling does not hear it.
            m_chart.OnKeyDown(key);
            SaveExpandState();
            return true;
        }
        // Escape clears the selection (or gives up a drag) and still reaches the cell's own handling.
        m_chart.OnKeyDown(key);
        return CGraphicItem::OnKeyDown(key, flags);
    }
    // The chart area's own keys: + and - zoom the time scale, Escape gives up a drag.
    if (!IsChartEmpty() && (key == VK_ADD || key == VK_OEM_PLUS || key == VK_SUBTRACT ||
                            key == VK_OEM_MINUS || key == VK_ESCAPE)) {
        const bool zoom = key != VK_ESCAPE;
        m_chart.OnKeyDown(key);
        if (zoom)
            return true;
    }
    return CGraphicItem::OnKeyDown(key, flags);
}

bool CGanttGridItem::OnKeyUp(unsigned key, unsigned flags) {
    if (!IsChartEmpty() && m_chart.Tree().SelectedRowCount() > 0)
        m_chart.OnKeyUp(key);
    return CGraphicItem::OnKeyUp(key, flags);
}

bool CGanttGridItem::OnUpdateCursor(POINT point) {
    const POINT at = ToPage(point);
    // Over the chart's own scroll bars the pointer is the arrow, whatever lies under them.
    if (const CInternalScrollers* bars = m_chart.GetScrollers(); bars && bars->IsOverBar(at)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); // NOLINT(performance-no-int-to-ptr)
        return true;
    }
    if (m_chart.CursorAt(at) == 1) {
        // The split-bar cursors are the platform's size cursors of the same arrows.
        LPCSTR cursor = SplitterCursor() == splitter_cursor_up_down
                            ? IDC_SIZENS  // NOLINT(performance-no-int-to-ptr)
                            : IDC_SIZEWE; // NOLINT(performance-no-int-to-ptr)
        ::SetCursor(::LoadCursor(nullptr, cursor));
        return true;
    }
    if (m_chart.HasTree() && m_chart.Tree().UpdateCursor(at))
        return true;
    // Elsewhere the page's own cursor, the arrow.
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); // NOLINT(performance-no-int-to-ptr)
    return true;
}

int CGanttGridItem::DoBuildContextMenu(CMenu* menu, POINT point, long flag) {
    (void)flag;
    // The cell is the grid's current one (the grid keeps the cell it builds the menu for); the page
    // takes the focus.
    if (HWND hwnd = Window())
        ::SetFocus(hwnd);
    if (menu == nullptr || !m_chart.IsInitialised())
        return 0;
    const POINT p = ToPage(point);
    CGanttTree& tree = m_chart.Tree();
    const int before = menu->GetMenuItemCount();
    if (CGanttTreeColumn* column = tree.HeaderColumnAtPoint(p)) {
        column->CallServer(context_menu_request, 1, menu, nullptr, 0, 0, 0);
    } else {
        if (!::PtInRect(&m_chart.TreeBand(), p))
            return 0;
        CGanttTreeRow* row = tree.RowAtPoint(p.x, p.y, false);
        if (row == nullptr)
            return 1;
        if (const RECT button = row->GetButtonRect(); row->branch_state != leaf && ::PtInRect(&button, p))
            return 1;
        if (!row->IsSelected()) {
            tree.SelectRow(row, false);
            m_chart.Invalidate();
        }
        // The row's commands are its item's: the row's server adds them.
        if (CVQDocItem* server = row->GetServerDocItem())
            server->CallServer(context_menu_request, 1, menu, nullptr, 0, 0, 0);
    }
    if (menu->GetMenuItemCount() > before)
        menu->AppendMenu(MF_SEPARATOR, 0, nullptr);
    return 1;
}

void CGanttGridItem::ShowPlaceholderMessage() {
    CWnd* grid = GetGrid();
    ::MessageBox(Window() ? Window()
                 : grid   ? grid->GetSafeHwnd()
                          : nullptr,
                 placeholder_text, nullptr, MB_OK);
}

void CGanttGridItem::Draw(CDC* pDC) {
    // On a screen the window over the cell paints the page; the grid only has to make it once it has a
    // place.
    if (!m_window)
        UpdateLayout(false);
    HDC dc = pDC != nullptr ? pDC->GetSafeHdc() : nullptr;
    if (dc == nullptr || !Output_device_kinds::is_non_screen(dc) || !m_chart.IsInitialised() ||
        IsChartEmpty())
        return;
    // On paper (or in a metafile) the cell draws the page at its place in pixels: the bars in the
    // chart area and the tree in its band, with the chart's drawing as the current view.
    const CEntityViewContext view(m_chart.Manager(), nullptr, 0);
    const int saved = ::SaveDC(dc);
    ::SetMapMode(dc, MM_TEXT);
    RECT cell = get_grabbed_rect();
    if (::IsRectEmpty(&cell))
        cell = GetRect();
    ::OffsetViewportOrgEx(dc, cell.left, cell.top, nullptr);
    m_chart.PaintTo(dc);
    ::RestoreDC(dc, saved);
}

void CGanttGridItem::Update() {
    qItem* project = Project();
    const kernel::handle_t handle = project ? project->get_handle() : 0;
    if (handle == m_project)
        return;
    m_project = handle;
    m_saved_states.clear();
    ReloadContent();
    if (HWND hwnd = Window())
        ::InvalidateRect(hwnd, nullptr, FALSE);
}

void CGanttGridItem::ReloadContent() {
    if (!m_chart.IsInitialised())
        return; // the first Init reads the content
    const bool defined = IsCellCompletelyDefined();
    if (m_cell_defined || !defined) {
        // What the cell showed goes: its rows with their shapes, and the drawing's shapes, which the
        // next lay-out makes again.
        CGanttTree& tree = m_chart.Tree();
        tree.DeleteAllRows();
        tree.source().set(nullptr, {});
        if (CGanttDrawManager* manager = m_chart.Manager(); manager != nullptr && manager->shapes_loaded())
            manager->Reinitialize(manager->laid_across());
    }
    // Another project: the rows are read afresh with its expand state.
    if (defined)
        Init();
    m_cell_defined = defined;
}

bool CGanttGridItem::run_row_script(const std::string& script, qItem* item) {
    try {
        Qarta_vm_commander vm;
        kernel::script::Value result;
        vm.execute_ui(result, script, self_of(item));
        return true;
    } catch (const basic_exeption& e) {
        // The planner learns why; the remaining rows are left as they are.
        report_script_error(e.text());
        return false;
    }
}

bool CGanttGridItem::Init() {
    qItem* project = Project();
    if (project == nullptr || !m_window)
        return m_chart.HasTree() && m_chart.Tree().source().activities() != nullptr;
    if (!m_chart.IsInitialised()) {
        CGanttChart::Settings s;
        s.band_himetric = band_width_value(0); // an empty band width: no band
        s.tree_first = sensor_long(tree_first, 0) != 0;
        s.band_pinned = sensor_long(band_pinned, 0) != 0;
        s.scale_percent = sensor_long(scale_percent, s.scale_percent);
        s.line_height = sensor_long(line_height, s.line_height);
        s.source_one_line_height = sensor_long(source_one_line_height, 0);
        s.source_two_line_height = sensor_long(source_two_line_height, 0);
        s.source_two_line_counts = sensor_long(source_two_line_counts, 0) != 0;
        s.bold_summaries = sensor_long(bold_summaries, 0) != 0;
        s.rows_pack = sensor_long(rows_pack, 0) != 0;
        s.scroll_bars = sensor_long(scroll_bars, 1) != 0;
        s.day_pixels = sensor_long(day_pixels, s.day_pixels);
        s.splitter_script = sensor_text(splitter_script);
        // The rows' looks: one for each row style item (the default one is the project's, below).
        m_chart.row_presentation_template = sensor_long(row_style_template, 0);
        // A collection of styles, or the name of the type whose items are the styles; none, every row
        // looks as the default.
        if (std::string styles = sensor_text(row_styles); !styles.empty())
            m_chart.row_presentation_items = [this, styles = std::move(styles)]() {
                return items_of(styles, Project());
            };
        // The chart reads its settings, tree style and header font from its own sensors.
        m_chart.SetDrawArea(&DrawArea(), m_window->GetSafeHwnd());
        DrawArea().ModifyAreaFlags(draw_area_flag, true);
        // The cell's manager is there from the start: the sheet is sized before the chart sets
        // itself up over it.
        m_initialised = true;
        SetAreaRange(nullptr);
        m_chart.Init(m_window.get(), s);
        m_cell_defined = IsCellCompletelyDefined();
        m_chart.Tree().SetSortKeys(parse_sort_keys(sensor_text(sort_keys)));
        m_chart.Tree().SetRowStyleExpression(sensor_text(row_style));
        m_chart.RefreshRowPresentations();
        if (std::string definitions = sensor_text(column_definitions); !definitions.empty()) {
            // Each column reads its definition item through the columns' template.
            CGanttTree::Column_sources sources;
            sources.definitions = [this, definitions] { return items_of(definitions, Project()); };
            if (std::string numbers = sensor_text(row_number_definition); !numbers.empty())
                sources.row_number_definition = [this, numbers]() -> qItem* {
                    const std::vector<qItem*> items = items_of(numbers, Project());
                    return items.empty() ? nullptr : items.front();
                };
            sources.template_id = sensor_long(column_template, 0);
            sources.row_numbers = sensor_long(row_numbers, 0) != 0;
            m_chart.Tree().SetColumnSources(std::move(sources));
        } else {
            std::string columns_spec = sensor_text(columns);
            if (columns_spec.empty())
                columns_spec = "Name|Name|4200;Code|Code|1500;Start|Start|2300;End|End|2300";
            m_chart.Tree().SetColumns(columns_spec);
            m_chart.Tree().SetRowNumberColumn(sensor_long(row_numbers, 0) != 0,
                                              sensor_long(row_number_width, 800));
        }
        m_chart.Tree().SetSummaryShapes(sensor_long(summary_shapes, 0) != 0);
        m_chart.Tree().SetRowScripts(
            sensor_text(on_delete), sensor_text(on_f3),
            [this](const std::string& script, qItem* item) { return run_row_script(script, item); });
        m_chart.on_rows_changed = [this] { PublishSelection(); };
    }
    CGanttTree& tree = m_chart.Tree();
    if (tree.source().activities() == nullptr) {
        qCollection* activities = nullptr;
        const std::string source = sensor_text(rows_source);
        try {
            Qarta_vm_commander vm;
            const kernel::script::Value v =
                vm.evaluate_ui(source.empty() ? "self.Activities" : source, self_of(project));
            activities = kernel::binding::object_collection(v.object());
        } catch (const basic_exeption&) {
            activities = nullptr;
        }
        if (activities == nullptr)
            return false;
        m_chart.SetUpDefaultRowPresentation(project, sensor_long(default_row_template, 0));
        tree.source().set(activities, sensor_text(group_member));
        // A tree template binds the tree's own sensors over the project; then they steer it.
        if (const long bound = sensor_long(tree_template, 0); bound != 0 && !tree.IsBound()) {
            tree.Bind(project, bound);
            tree.Init();
        } else {
            tree.RebuildRows(true);
        }
        if (sensor_long(expand_state_kept, 0) != 0) {
            variant kept;
            if (project->GetProperty(nullptr, expand_state_property, kept) &&
                kept.GetType() == variant::vt_memory)
                tree.LoadRowsExpandState(kept.GetMemory());
            m_saved_states = tree.ExpandStates();
        }
        if (m_window)
            m_window->layout();
        // The sheet spans the rows' days.
        SetAreaRange(nullptr);
        m_chart.ApplyRowWindow(sensor_long(row_window_start, 0), sensor_long(row_window_end, 0),
                               sensor_long(row_window_on, 0) != 0);
        m_chart.ApplyInitialScroll();
    }
    return true;
}

void CGanttGridItem::PublishSelection() {
    auto* grid = dynamic_cast<CVQGrid*>(GetGrid());
    CDocument* document = grid && grid->GetFactory() ? grid->GetFactory()->GetDocument() : nullptr;
    if (document == nullptr)
        return;
    // The items of the selected rows are the document's selection. A group row of the page's own source
    // stands for the value its activities share, no item of the plan; a row of a port stands for its node.
    std::vector<qItem*> items;
    if (!m_chart.HasTree())
        return;
    for (const CGanttTreeRow* row : m_chart.Tree().SelectedRows())
        if (qItem* item = row->IsGroup() && row->GetServerDocItem() == nullptr ? nullptr : row->Item())
            items.push_back(item);
    if (items == UserSelection::For(document).get_items())
        return;
    UserSelection::RemoveAll(document, false);
    for (qItem* item : items)
        UserSelection::AddItem(document, item, false);
    UserSelection::UpdateUI(document);
}

void CGanttGridItem::SyncUserSelection(bool keep, bool update_ui) {
    auto* grid = dynamic_cast<CVQGrid*>(GetGrid());
    CDocument* document = grid && grid->GetFactory() ? grid->GetFactory()->GetDocument() : nullptr;
    if (document == nullptr)
        return;
    UserSelection::RemoveAll(document, false);
    if (!keep) {
        std::vector<CShape*> shapes;
        for (int i = 0; i < DrawArea().GetSelectionCount(); ++i)
            if (CShape* shape = DrawArea().GetSelectedAt(i))
                shapes.push_back(shape);
        // Across the rows with the pointer tool's comparisons: by their tops, or their lefts with the
        // rows side by side (a comparison answers -1 only for a shape strictly before the other).
        const auto compare = m_chart.HasTree() && m_chart.Tree().VerticalLayout() ? &compare_shapes_by_left
                                                                                  : &compare_shapes_by_top;
        std::stable_sort(shapes.begin(), shapes.end(),
                         [compare](CShape* a, CShape* b) { return compare(&a, &b) < 0; });
        for (CShape* shape : shapes)
            if (qItem* item = shape->GetDocumentItem())
                UserSelection::AddItem(document, item, false);
    }
    if (update_ui)
        UserSelection::UpdateUI(document);
}

void CGanttGridItem::SaveExpandState() {
    if (!m_chart.IsInitialised() || sensor_long(expand_state_kept, 0) == 0)
        return;
    qItem* project = Project();
    if (project == nullptr)
        return;
    std::vector<std::int32_t> states = m_chart.Tree().ExpandStates();
    if (states == m_saved_states)
        return;
    try {
        if (project->SetProperty(nullptr, expand_state_property, variant(write_expand_blob(states))))
            m_saved_states = std::move(states);
    } catch (const basic_exeption&) {
        // A project type without the property keeps nothing.
    }
}

namespace {

void build_page_menu(CVQGridItem& item, CMenu& menu) {
    auto* grid = dynamic_cast<CVQGrid*>(item.GetGrid());
    if (auto* page = dynamic_cast<CGanttGridItem*>(&item); page != nullptr && grid != nullptr)
        page->DoBuildContextMenu(&menu, grid->GetMenuPoint(), 1);
}

} // namespace

namespace vorel_gantt {

void register_gantt_page() {
    Grid_item_creators::instance().register_creator(CGanttGridItem::grid_item_kind, &CGanttGridItem::create);
    // The grid's context menu over the page: the cell's entries at the point it opens at.
    register_grid_item_menu("CGanttGridItem", {&build_page_menu, nullptr});
}

} // namespace vorel_gantt
