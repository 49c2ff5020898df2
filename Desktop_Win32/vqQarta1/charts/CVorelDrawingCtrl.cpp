#include "charts/CVorelDrawingCtrl.h"

#include "charts/Time_location_binding.h"
#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"

namespace {

constexpr iSensor_handler vorel_on_view_sensor = &sensor_calls<&CVorelDrawingCtrl::OnViewSensorChanged>;

// Built before the application starts, so the class is found by its name from the first form on.
[[maybe_unused]] const iSensor_class& vorel_sensor_class_registered = CVorelDrawingCtrl::sensor_class();

} // namespace

iSensor_class& CVorelDrawingCtrl::sensor_class() {
    static iSensor_class c(
        "CVorelDrawingCtrl", &CEntityDrawingCtrl::sensor_class(),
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

CVorelDrawingCtrl::~CVorelDrawingCtrl() = default;

void CVorelDrawingCtrl::InitDrawingRect() {
    m_bDateBound = !SensorGetExpression(TL_VIEW_DATE).empty();
    UpdateLayout();
}

void CVorelDrawingCtrl::RecalcTimeScale(const charts::Chart_extent& extent) {
    CDrawArea* area = GetDrawArea();
    vq_date start, end;
    charts::read_chart_dates(SensorItem(EDC_DATA_OBJECT), start, end);
    const bool time_along = m_axes.horz_mode == charts::axis_mode_time;
    const long span = time_along ? extent.size_x : extent.size_y;
    const long first = time_along ? extent.start_x : extent.start_y;
    const float zoom = area != nullptr ? area->GetZoom() : 1.0f;
    m_scale.start = start;
    m_scale.end = end;
    m_scale.zoom = zoom;
    m_scale.reversed = m_axes.time_reversed;
    // The chart's dates span its extent along the time axis (hundredths of a millimetre, so / 1000 in cm),
    // and its start lies at the extent's start.
    m_scale.minutes_per_himetric =
        charts::density_for_sheet(start, end, span / 1000.0, charts::default_minutes_per_himetric);
    m_scale.origin = convHimetric2DP(first, zoom);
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

    charts::Chart_extent extent;
    extent.start_x = SensorNumber(EGS_LOG_START_X_1);
    extent.start_y = SensorNumber(EGS_LOG_START_Y_1);
    extent.size_x = SensorNumber(EGS_LOG_SIZE_X_1);
    extent.size_y = SensorNumber(EGS_LOG_SIZE_Y_1);
    extent.margin_left = SensorNumber(TLC_MARGIN_LEFT);
    extent.margin_top = SensorNumber(TLC_MARGIN_TOP);
    extent.margin_right = SensorNumber(TLC_MARGIN_RIGHT);
    extent.margin_bottom = SensorNumber(TLC_MARGIN_BOTTOM);
    RecalcTimeScale(extent);

    const float zoom = area->GetZoom();
    const auto to_device = [zoom](LONG& x, LONG& y) {
        x = convHimetric2DP(x, zoom);
        y = convHimetric2DP(y, zoom);
    };
    const charts::Chart_rects rects = charts::layout_time_location(extent, to_device, m_axes);
    area->SetPhysicalRect(rects.physical, true);
    area->SetLogicalRect(rects.drawing);
    area->SetLogTopLeft(rects.top_left);
    FitView();

    if (m_bDateBound) {
        if (CMultiLayerCalcManager* calc =
                GetShapeManager() != nullptr ? GetShapeManager()->GetCalcManager() : nullptr)
            calc->OnInvalidateLayer(CMultiLayerCalcManager::layer_logical);
        ScrollToDate(charts::clamp_view_date(SensorDate(TL_VIEW_DATE), m_scale.start, m_scale.end));
    }
    InvalidateAll();
}

void CVorelDrawingCtrl::ScrollToDate(vq_date date) {
    charts::scroll_view_to_date(*this, m_scale, date);
}

void CVorelDrawingCtrl::ScrollTo(long x, long y) {
    CDrawArea* area = GetDrawArea();
    if (!m_bDateBound || area == nullptr) {
        CEntityDrawingCtrl::ScrollTo(x, y);
        return;
    }
    POINT p{static_cast<LONG>(x), static_cast<LONG>(y)};
    ClampTopLeft(p);
    const vq_date date = m_scale.x_to_date(p.x);
    area->SetLogTopLeft(p);
    // The bound value comes back through the view-date sensor, which aligns the view on the date.
    charts::write_back_date(*this, SensorGetExpression(TL_VIEW_DATE), date);
    UpdateScrollBars(true);
}

void CVorelDrawingCtrl::OnViewSensorChanged() {
    UpdateLayout();
}

void CVorelDrawingCtrl::OnViewDateChanged() {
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
