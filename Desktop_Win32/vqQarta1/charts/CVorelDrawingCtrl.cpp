#include "charts/CVorelDrawingCtrl.h"

#include "charts/Time_location_binding.h"
#include "charts/XY_chart_tool_base.h"
#include "figura/CDrawArea.h"
#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/CTLMultiChartDo.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqutil/CVQMenu.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr iSensor_handler vorel_on_view_sensor = &sensor_calls<&CVorelDrawingCtrl::OnViewSensorChanged>;

// Built before the application starts, so the class is found by its name from the first form on.
[[maybe_unused]] const iSensor_class& vorel_sensor_class_registered = CVorelDrawingCtrl::sensor_class();

// The charts of the thread that show lines, told when an object chosen elsewhere becomes the activated
// one.
using Chart_followers =
    kernel::focus::Activation_followers<CVorelDrawingCtrl, &CVorelDrawingCtrl::FollowFocus>;

// The multi-chart of the histogram line: a band beneath the chart's last location, as wide as its dates,
// this far from it and this high (hundredths of a millimetre). Off a time axis it has no band.
class Locations_band_multichart : public CTLMultiChartDo {
public:
    static constexpr long band_gap = 300, band_height = 2000;
    explicit Locations_band_multichart(CTimeLocShapeManager* manager) : CTLMultiChartDo(manager) {}

    RECT GetRect(const CDrawArea* pArea = nullptr, long = 0) const override {
        const auto* c = dynamic_cast<const CTimeLocShapeManager*>(GetShapeManager());
        if (c == nullptr || c->GetHorzAxeMode() != CTimeLocShapeManager::axis_time)
            return RECT{0, 0, 0, 0};
        const POINT first = c->TimeLoc2Draw(c->GetStartDate(), c->GetStartLocation());
        const POINT last = c->TimeLoc2Draw(c->GetEndDate(), c->GetEndLocation());
        const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
        const LONG gap = convHimetric2DP(band_gap, zoom), height = convHimetric2DP(band_height, zoom);
        // Beyond the last location, on the side away from the first.
        const bool down = last.y >= first.y;
        const LONG top = down ? last.y + gap : last.y - gap - height;
        return RECT{std::min(first.x, last.x), top, std::max(first.x, last.x), top + height};
    }
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override { return GetRect(pArea); }
};

} // namespace

iSensor_class& CVorelDrawingCtrl::sensor_class() {
    static iSensor_class c(
        &CEntityDrawingCtrl::sensor_class(), 13, 17, "CVorelDrawingCtrl",
        {
            {TLC_DATE_1, nullptr, 8, vorel_on_view_sensor},
            {TLC_NUMBER_1, nullptr, 8, vorel_on_view_sensor},
            {TLC_DATE_2, nullptr, 8, vorel_on_view_sensor},
            {TLC_NUMBER_2, nullptr, 8, vorel_on_view_sensor},
            {EGS_LOG_START_X_1, nullptr, 8, vorel_on_view_sensor},
            {EGS_LOG_START_Y_1, nullptr, 8, vorel_on_view_sensor},
            {EGS_LOG_SIZE_X_1, nullptr, 8, vorel_on_view_sensor},
            {EGS_LOG_SIZE_Y_1, nullptr, 8, vorel_on_view_sensor},
            {TLC_MARGIN_LEFT, nullptr, 8, vorel_on_view_sensor},
            {TLC_MARGIN_TOP, nullptr, 8, vorel_on_view_sensor},
            {TLC_MARGIN_RIGHT, nullptr, 8, vorel_on_view_sensor},
            {TLC_MARGIN_BOTTOM, nullptr, 8, vorel_on_view_sensor},
            {TL_VIEW_DATE, nullptr, 4, &sensor_calls<&CVorelDrawingCtrl::OnViewDateChanged>},
        });
    return c;
}

CVorelDrawingCtrl::CVorelDrawingCtrl(iSensor_class* derived)
    : CEntityDrawingCtrl(derived != nullptr ? derived : &sensor_class()) {
    sensor_set_sensor_class(&sensor_class(), derived);
    // The layout sets the physical rectangle itself.
    SetFollowDrawing(false);
}

CVorelDrawingCtrl::~CVorelDrawingCtrl() {
    Chart_followers::remove(this);
    LeaveView();
    // The tool leaves the area and the manager before the base lets them go.
    m_pChartTool.reset();
}

CShapeManager* CVorelDrawingCtrl::CreateShapeManager(CVQSuperDoc* document, qItem* data_object,
                                                     const std::string& template_name, long manager_id,
                                                     bool& created) {
    // A type that is no time-location chart makes no chart: the draw area is not made.
    CTimeLocShapeManager* manager =
        PrepareTLShapeManager(document, data_object, template_name, manager_id, created);
    if (manager == nullptr)
        return nullptr;
    // The chart's axes are its own; a manager shared with another drawing keeps its settings.
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    charts::parse_chart_axes(templates.GetTemplateField(template_name, axes_field), m_axes);
    if (!created)
        return manager;
    // The chart's extent and margins are bound in HIMETRIC; its calculation takes them to the drawing's
    // pixels at the zoom of the area it shows in.
    {
        auto path = std::make_unique<CCalculationPath>(CMultiLayerCalcManager::layer_himetric,
                                                       CMultiLayerCalcManager::layer_logical);
        const CTimeLocShapeManager* zoom_of = manager;
        path->Add(std::make_unique<CHimetric2Draw>([zoom_of] { return zoom_of->GetCurrentZoom(); }));
        manager->AddCalculationPath(std::move(path));
    }
    const std::string presentation = templates.GetTemplateField(template_name, presentation_field);
    manager->set_presentation_name(presentation);
    manager->set_default_presentation_name(presentation);
    manager->set_shapes_source_var(templates.GetTemplateField(template_name, shapes_source_field));
    manager->SetAxeModes(m_axes.horz_mode, m_axes.vert_mode);
    charts::Chart_axis_unit unit;
    if (charts::parse_chart_axis_unit(templates.GetTemplateField(template_name, location_unit_field), unit))
        manager->set_location_unit(unit.factor, unit.name);
    for (const bool horizontal : {true, false}) {
        const char* field = horizontal ? horz_value_unit_field : vert_value_unit_field;
        charts::Chart_axis_unit value_unit;
        if (charts::parse_chart_axis_unit(templates.GetTemplateField(template_name, field), value_unit))
            manager->set_linear_axis_unit(horizontal, value_unit.factor, value_unit.name);
    }
    return manager;
}

CTimeLocShapeManager* CVorelDrawingCtrl::GetChartManager() const {
    return dynamic_cast<CTimeLocShapeManager*>(GetShapeManager());
}

XY_chart_tool_base* CVorelDrawingCtrl::GetChartTool() const {
    return dynamic_cast<XY_chart_tool_base*>(m_pChartTool.get());
}

bool CVorelDrawingCtrl::CreateDrawArea() {
    const bool had = GetDrawArea() != nullptr;
    if (!CEntityDrawingCtrl::CreateDrawArea())
        return false;
    if (!had)
        CreateChartTool();
    return true;
}

void CVorelDrawingCtrl::CreateChartTool() {
    CTimeLocShapeManager* manager = GetChartManager();
    CDrawArea* area = GetDrawArea();
    if (manager == nullptr || area == nullptr || manager->get_default_presentation_name().empty())
        return;
    CGraphicsManager* graphics = manager->GetGraphManager();
    if (graphics == nullptr)
        return;
    m_pChartTool = graphics->create_collection_tool(charts::chart_tool_id(m_axes));
    XY_chart_tool_base* tool = GetChartTool();
    if (tool == nullptr) {
        m_pChartTool.reset();
        return;
    }
    tool->set_shape_manager(manager);
    tool->set_draw_area(area);
    tool->set_server_item(SensorItem(EDC_DATA_OBJECT));
    tool->attach_to_ui_thread();
    tool->set_elements_appeared([this] { TakePendingFocus(); });
    tool->collect_shapes(0);
    AddHistogramLine();
    area->UpdateArea(0, 0, nullptr);
    Chart_followers::add(this);
}

bool CVorelDrawingCtrl::FollowFocus(qItem* item, Multiselection_container* chooser) {
    XY_chart_tool_base* tool = GetChartTool();
    CDrawingControlArea* area = GetDrawArea();
    if (tool == nullptr || area == nullptr || m_hWnd == nullptr || item == nullptr ||
        static_cast<Multiselection_container*>(area) == chooser)
        return false;
    const std::uint32_t choice = chooser != nullptr ? chooser->hand_choice_of(item) : 0;
    CShape* shape = tool->find_shape_by_item(item);
    CShapeManager* manager = area->GetShapeManager();
    if (shape == nullptr || manager == nullptr || !manager->HoldsShape(shape)) {
        m_pendingFocus = {static_cast<std::int32_t>(item->get_type_code()),
                          static_cast<std::int32_t>(item->get_id_lo()), choice};
        return false;
    }
    m_pendingFocus = {};
    return ShowFollowed(*shape, choice);
}

bool CVorelDrawingCtrl::ShowFollowed(CShape& shape, std::uint32_t choice) {
    CDrawingControlArea* area = GetDrawArea();
    // The line may show its handles already (the sheet activated its row by itself before the planner
    // chose it): the choice still brings it into view.
    bool changed = area->ShowFollowedShape(&shape);
    // A row the planner chose in another window brings its line into view, once for each choice. A sheet
    // also activates rows by itself (its first as it opens, its row again after a save); the view then
    // stays where the planner put it.
    if (choice != 0 && choice != m_nFollowedChoice) {
        m_nFollowedChoice = choice;
        const RECT view = ViewRect();
        const POINT at = drawing_view::RevealTopLeft(area->GetLogTopLeft(), shape.GetDrawRect(area),
                                                     area->GetLogicalRect(), view);
        if (at.x != area->GetLogTopLeft().x || at.y != area->GetLogTopLeft().y) {
            ScrollTo(at.x, at.y);
            changed = true;
        }
    }
    if (changed)
        area->UpdateArea(0, 0, nullptr);
    return changed;
}

void CVorelDrawingCtrl::TakePendingFocus() {
    XY_chart_tool_base* tool = GetChartTool();
    CDrawingControlArea* area = GetDrawArea();
    if (m_pendingFocus.type == 0 || tool == nullptr || area == nullptr)
        return;
    CShape* shape = tool->find_shape_by_key(m_pendingFocus.type, m_pendingFocus.id);
    CShapeManager* manager = area->GetShapeManager();
    if (shape == nullptr || manager == nullptr || !manager->HoldsShape(shape))
        return;
    const std::uint32_t choice = m_pendingFocus.choice;
    m_pendingFocus = {};
    ShowFollowed(*shape, choice);
}

void CVorelDrawingCtrl::AddHistogramLine() {
    CTimeLocShapeManager* manager = GetChartManager();
    const std::string presentation = qEngine_resources::instance().get_templates().GetTemplateField(
        GetSensorsTemplate(), histogram_line_field);
    if (manager == nullptr || presentation.empty())
        return;
    // The histogram's draw object comes from whoever registered it; without one the chart has no line.
    std::unique_ptr<CShape> shape = CreateRegisteredDrawObject(histogram_draw_object, manager);
    auto* part = dynamic_cast<CMultiChartPartDo*>(shape.get());
    auto* sensors = dynamic_cast<CFitClient*>(shape.get());
    if (part == nullptr || sensors == nullptr)
        return;
    // The chart's own multi-chart, of one line for the chart's object, on which a part may lie.
    qItem* data = SensorItem(EDC_DATA_OBJECT);
    auto multichart = std::make_unique<Locations_band_multichart>(manager);
    CTLMultiChartLine* line = multichart->add_line(data, 0);
    line->SensorSetValue(CTLMultiChartLine::MCLS_SHAPE, variant(1));
    manager->SetDrawAreaServer(this);
    std::string quoted = "\"";
    for (const char c : presentation)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    sensors->SensorSetExpression(3, quoted + "\"");
    part->SetDocumentItem(data);
    // The multi-chart is the chart's, not an item's: the part goes on its line here.
    part->SetMultiChartPartData(line, line->GetMultiChartLineNo());
    CTLMultiChartDo* held = multichart.get();
    manager->AddShape(std::move(multichart));
    held->update_z_order(part);
    manager->AddShape(std::move(shape));
}

void CVorelDrawingCtrl::DestroyDrawing() {
    Chart_followers::remove(this);
    m_pendingFocus = {};
    m_pChartTool.reset();
    // Its shapes may outlive the drawing: they must not ask it for its object any more.
    if (CTimeLocShapeManager* manager = GetChartManager();
        manager != nullptr && manager->GetDrawAreaServer() == this)
        manager->SetDrawAreaServer(nullptr);
    CEntityDrawingCtrl::DestroyDrawing();
}

void CVorelDrawingCtrl::InitDrawingRect() {
    m_bDateBound = !SensorGetExpression(TL_VIEW_DATE).empty();
    if (m_bDateBound)
        JoinView(SensorGetExpression(TL_VIEW_DATE));
    UpdateLayout();
}

void CVorelDrawingCtrl::SetManagerScale(const charts::Chart_extent& extent) {
    CTimeLocShapeManager* manager = GetChartManager();
    if (manager == nullptr)
        return;
    vq_date start, end;
    charts::read_chart_dates(SensorItem(EDC_DATA_OBJECT), start, end);
    double from = 0.0, to = 0.0;
    std::vector<charts::Location_mark> marks;
    charts::read_chart_locations(SensorItem(EDC_DATA_OBJECT), from, to, &marks);
    const bool time_along = m_axes.horz_mode == charts::axis_mode_time;
    // The chart's dates span its extent along the time axis (hundredths of a millimetre, so / 1000 in cm),
    // its locations the extent across.
    const long span = time_along ? extent.size_x : extent.size_y;
    const long loc_span = time_along ? extent.size_y : extent.size_x;
    const double minutes_per_himetric =
        charts::density_for_sheet(start, end, span / 1000.0, charts::default_minutes_per_himetric);
    const double loc_density = loc_span > 0 ? (to - from) / loc_span : 1.0;
    manager->SetAxeModes(m_axes.horz_mode, m_axes.vert_mode);
    manager->SetReversed(m_axes.horizontal_reversed(), m_axes.vertical_reversed());
    manager->SetDateRange(start, end);
    manager->SetLocationRange(from, to);
    manager->SetDensities(1.0, 1.0, minutes_per_himetric, loc_density);
    std::vector<CTimeLocShapeManager::Location_mark> manager_marks;
    manager_marks.reserve(marks.size());
    for (const charts::Location_mark& m : marks)
        manager_marks.push_back(CTimeLocShapeManager::Location_mark{m.chainage, m.name});
    manager->SetLocationMarks(std::move(manager_marks));
}

void CVorelDrawingCtrl::UpdateLayout() {
    CDrawArea* area = GetDrawArea();
    if (area == nullptr)
        return;
    // The four spare sensors are read so that a change of them lays the chart out again.
    (void)SensorNumber(TLC_NUMBER_1);
    (void)SensorNumber(TLC_NUMBER_2);
    (void)SensorDate(TLC_DATE_1);
    (void)SensorDate(TLC_DATE_2);
    if (charts::has_value_axis(m_axes)) {
        UpdateValueLayout(*area);
        return;
    }

    charts::Chart_extent extent;
    extent.start_x = SensorNumber(EGS_LOG_START_X_1);
    extent.start_y = SensorNumber(EGS_LOG_START_Y_1);
    extent.size_x = SensorNumber(EGS_LOG_SIZE_X_1);
    extent.size_y = SensorNumber(EGS_LOG_SIZE_Y_1);
    extent.margin_left = SensorNumber(TLC_MARGIN_LEFT);
    extent.margin_top = SensorNumber(TLC_MARGIN_TOP);
    extent.margin_right = SensorNumber(TLC_MARGIN_RIGHT);
    extent.margin_bottom = SensorNumber(TLC_MARGIN_BOTTOM);
    // Without a bound time size the chart's dates span it at the axis's own density (a day a centimetre).
    const bool time_along = m_axes.horz_mode == charts::axis_mode_time;
    if ((time_along ? extent.size_x : extent.size_y) <= 0) {
        vq_date start, end;
        charts::read_chart_dates(SensorItem(EDC_DATA_OBJECT), start, end);
        const long span = static_cast<long>((end - start) / charts::default_minutes_per_himetric);
        (time_along ? extent.size_x : extent.size_y) = span;
    }
    // Across time the chart fills its window: the locations spread over what the margins leave, and a
    // resize lays them out again.
    {
        const RECT view = ViewRect();
        const long across = time_along ? view.bottom - view.top : view.right - view.left;
        if (across > 0)
            charts::fill_across_time(extent, static_cast<long>(convDP2Himetric(across, area->GetZoom())),
                                     time_along);
    }
    SetManagerScale(extent);
    if (CTimeLocShapeManager* manager = GetChartManager())
        manager->RecalcTLDensities(false);

    // The extent is in the chart's HIMETRIC layer; the manager's calculation takes it to the device layer.
    const float zoom = area->GetZoom();
    const CMultiLayerCalcManager* calc =
        GetShapeManager() != nullptr ? GetShapeManager()->GetCalcManager() : nullptr;
    const auto to_device = [zoom, calc](LONG& x, LONG& y) {
        double dx = x, dy = y;
        if (Linear2Linear(calc, CMultiLayerCalcManager::layer_himetric, CMultiLayerCalcManager::layer_logical,
                          dx, dy)) {
            x = static_cast<LONG>(std::lround(dx));
            y = static_cast<LONG>(std::lround(dy));
            return;
        }
        x = convHimetric2DP(x, zoom);
        y = convHimetric2DP(y, zoom);
    };
    const charts::Chart_rects rects = charts::layout_time_location(extent, to_device, m_axes);
    area->SetPhysicalRect(rects.physical, true);
    area->SetLogicalRect(rects.drawing);
    area->SetLogTopLeft(rects.top_left);
    FitView();
    area->SetMultiTrackerId(multi_tracker_kind);

    if (m_bDateBound) {
        if (CMultiLayerCalcManager* calc =
                GetShapeManager() != nullptr ? GetShapeManager()->GetCalcManager() : nullptr)
            calc->OnInvalidateLayer(CMultiLayerCalcManager::layer_logical);
        if (const CTimeLocShapeManager* manager = GetChartManager())
            ScrollToDate(charts::clamp_view_date(ViewDate(), manager->GetStartDate(), manager->GetEndDate()));
    }
    InvalidateAll();
}

void CVorelDrawingCtrl::UpdateValueLayout(CDrawArea& area) {
    CTimeLocShapeManager* manager = GetChartManager();
    if (manager == nullptr)
        return;
    const RECT view = ViewRect();
    const float zoom = area.GetZoom();
    const auto margin = [&](long id) { return static_cast<LONG>(convHimetric2DP(SensorNumber(id), zoom)); };
    const RECT margins{margin(TLC_MARGIN_LEFT), margin(TLC_MARGIN_TOP), margin(TLC_MARGIN_RIGHT),
                       margin(TLC_MARGIN_BOTTOM)};
    // The bound extent, else what the window leaves beside the margins.
    SIZE size{static_cast<LONG>(SensorNumber(EGS_LOG_SIZE_X_1)),
              static_cast<LONG>(SensorNumber(EGS_LOG_SIZE_Y_1))};
    if (size.cx <= 0)
        size.cx = static_cast<LONG>(
            convDP2Himetric(std::max<long>(view.right - view.left - margins.left - margins.right, 1), zoom));
    if (size.cy <= 0)
        size.cy = static_cast<LONG>(
            convDP2Himetric(std::max<long>(view.bottom - view.top - margins.top - margins.bottom, 1), zoom));
    vq_date start, end;
    charts::read_chart_dates(SensorItem(EDC_DATA_OBJECT), start, end);
    double loc_from = 0.0, loc_to = 0.0;
    charts::read_chart_locations(SensorItem(EDC_DATA_OBJECT), loc_from, loc_to, nullptr);
    const auto range = [&](int mode) {
        if (mode == charts::axis_mode_time)
            return charts::Value_axis_range{static_cast<double>(start.GetData() & 0x7fffffff),
                                            static_cast<double>(end.GetData() & 0x7fffffff)};
        if (mode == charts::axis_mode_location)
            return charts::Value_axis_range{loc_from, loc_to};
        return charts::Value_axis_range{static_cast<double>(SensorNumber(TLC_NUMBER_1)),
                                        static_cast<double>(SensorNumber(TLC_NUMBER_2))};
    };
    const charts::Value_chart_layout layout =
        charts::layout_value_chart(range(m_axes.horz_mode), range(m_axes.vert_mode), size, zoom, margins);
    const double time_density = m_axes.horz_mode == charts::axis_mode_time   ? layout.horz_density
                                : m_axes.vert_mode == charts::axis_mode_time ? layout.vert_density
                                                                             : 1.0;
    const double loc_density = m_axes.horz_mode == charts::axis_mode_location   ? layout.horz_density
                               : m_axes.vert_mode == charts::axis_mode_location ? layout.vert_density
                                                                                : 1.0;
    manager->SetAxeModes(m_axes.horz_mode, m_axes.vert_mode);
    manager->SetReversed(false, true);
    manager->SetDateRange(start, end);
    manager->SetLocationRange(loc_from, loc_to);
    manager->SetDensities(layout.horz_density, layout.vert_density, time_density, loc_density);
    const RECT& d = layout.drawing;
    area.SetPhysicalRect(RECT{0, 0, d.right - d.left, d.bottom - d.top}, true);
    area.SetLogicalRect(d);
    area.SetLogTopLeft(POINT{d.left, d.top});
    FitView();
    area.SetMultiTrackerId(multi_tracker_kind);
    InvalidateAll();
}

bool CVorelDrawingCtrl::FillContextMenu(CVQMenu& menu, POINT client) {
    if (!CEntityDrawingCtrl::FillContextMenu(menu, client))
        return false;
    if (GetChartTool() == nullptr)
        return true;
    const int count = menu.GetMenuItemCount();
    if (count > 0 && menu.GetMenuItemID(count - 1) != 0)
        menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    menu.AppendMenu(MF_STRING, chart_columns_command, "Colonne del grafico...");
    menu.AppendMenu(MF_STRING, presentation_columns_command, "Colonne della presentazione...");
    menu.AppendMenu(MF_STRING, full_refresh_command, "Raccogli di nuovo");
    menu.AppendMenu(MF_STRING, successor_columns_command, "Colonne dei successori...");
    menu.AppendMenu(MF_STRING, successor_collector_command, "Raccogli come i successori");
    return true;
}

BOOL CVorelDrawingCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    XY_chart_tool_base* tool = GetChartTool();
    if (tool != nullptr && HIWORD(wParam) == 0) {
        switch (LOWORD(wParam)) {
        case chart_columns_command:
            tool->edit_chart_columns();
            return TRUE;
        case presentation_columns_command:
            tool->edit_presentation_columns();
            return TRUE;
        case full_refresh_command:
            tool->request_full_refresh();
            return TRUE;
        case successor_columns_command:
            tool->edit_successor_columns();
            return TRUE;
        case successor_collector_command:
            tool->apply_successor_collector();
            return TRUE;
        default:
            break;
        }
    }
    return CEntityDrawingCtrl::OnCommand(wParam, lParam);
}

LRESULT CVorelDrawingCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CEntityDrawingCtrl::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE && GetDrawArea() != nullptr)
        UpdateLayout();
    return result;
}

void CVorelDrawingCtrl::ScrollToDate(vq_date date) {
    long x = 0, y = 0;
    if (TimeLoc2Draw(GetDrawArea(), date, 0.0, x, y))
        charts::scroll_view_to_x(*this, x);
}

void CVorelDrawingCtrl::ScrollTo(long x, long y) {
    CDrawArea* area = GetDrawArea();
    if (!m_bDateBound || area == nullptr) {
        CEntityDrawingCtrl::ScrollTo(x, y);
        return;
    }
    POINT p{static_cast<LONG>(x), static_cast<LONG>(y)};
    ClampTopLeft(p);
    vq_date date;
    double location = 0.0;
    const bool dated = Draw2TimeLoc(area, p.x, p.x, date, location, nullptr);
    area->SetLogTopLeft(p);
    // The view moves, not the data: writing the date at each step would make every scroll a change of
    // the project, with all that follows one.
    if (dated)
        MoveView(date);
    UpdateScrollBars(true);
    if (CShapeManager* manager = GetShapeManager())
        manager->DispatchEvent2Shapes(0, 50, area, 0);
}

void CVorelDrawingCtrl::Deactivate(bool keep_updating) {
    StoreViewDate();
    CEntityDrawingCtrl::Deactivate(keep_updating);
}

vq_date CVorelDrawingCtrl::DataViewDate() {
    return SensorDate(TL_VIEW_DATE);
}

void CVorelDrawingCtrl::FollowViewDate(vq_date date) {
    CShapeManager* manager = GetShapeManager();
    if (manager == nullptr)
        return;
    ScrollToDate(date);
    manager->DispatchEvent2Shapes(0, 50, GetDrawArea(), 0);
    if (CDrawArea* area = GetDrawArea())
        area->UpdateArea(0, 0, nullptr);
}

void CVorelDrawingCtrl::OnViewSensorChanged() {
    UpdateLayout();
}

void CVorelDrawingCtrl::OnViewDateChanged() {
    // A new date in the data wins over where the page's view was moved to.
    if (!TakeDataViewDate(SensorDate(TL_VIEW_DATE)))
        return;
    CShapeManager* manager = GetShapeManager();
    if (manager == nullptr)
        return;
    // Only the drawing bounds this date, not the chart's range.
    ScrollToDate(SensorDate(TL_VIEW_DATE));
    manager->DispatchEvent2Shapes(0, 50, GetDrawArea(), 0);
    // A repaint only: laying the area out again would pull the date back into the chart's range.
    if (CDrawArea* area = GetDrawArea())
        area->UpdateArea(0, 0, nullptr);
}
