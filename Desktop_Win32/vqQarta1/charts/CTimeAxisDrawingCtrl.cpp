#include "charts/CTimeAxisDrawingCtrl.h"

#include "figura/CTimeLocShapeManager.h"

#include "charts/Time_location_binding.h"
#include "figura/CDrawArea.h"
#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/Shape_live_ptr.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

namespace {

void time_axis_on_ignored(CFitClient*, long, long, long, void*) {}

// A manager that is bound to the data itself delivers its changed values at once; the library's own
// managers keep no bound values of their own.
void kick_manager_timers(CShapeManager& manager) {
    if (auto* client = dynamic_cast<CFitClient*>(&manager))
        client->TimersKick(CTimeAxisDrawingCtrl::timer_kick_code, 0, 0, 0);
}

[[maybe_unused]] const iSensor_class& time_axis_sensor_class_registered =
    CTimeAxisDrawingCtrl::sensor_class();

} // namespace

iSensor_class& CTimeAxisDrawingCtrl::sensor_class() {
    static iSensor_class c(
        &CEntityDrawingCtrl::sensor_class(), 6, 17, "CTimeAxisDrawingCtrl",
        {
            {TAC_SENSOR_510, nullptr, 8, &time_axis_on_ignored},
            {TAC_SENSOR_511, nullptr, 8, &time_axis_on_ignored},
            {TL_VIEW_DATE, nullptr, 4, &sensor_calls<&CTimeAxisDrawingCtrl::OnViewDateChanged>},
            {TAC_AXIS_HEIGHT, nullptr, 8, &sensor_calls<&CTimeAxisDrawingCtrl::OnAxisHeightChanged>},
            {TAC_USER_SHEET_SIZE, nullptr, 8, &sensor_calls<&CTimeAxisDrawingCtrl::OnSheetSizeModeChanged>},
            {TAC_CLICK_ACTION, nullptr, 129, nullptr},
        });
    return c;
}

CTimeAxisDrawingCtrl::CTimeAxisDrawingCtrl(iSensor_class* derived)
    : CEntityDrawingCtrl(derived != nullptr ? derived : &sensor_class()) {
    sensor_set_sensor_class(&sensor_class(), derived);
    // TAB moves on to the next control of the page.
    SetTabToArea(false);
}

CTimeAxisDrawingCtrl::~CTimeAxisDrawingCtrl() {
    LeaveView();
}

CTimeLocShapeManager* CTimeAxisDrawingCtrl::GetTimeLocShapeManager() const {
    return dynamic_cast<CTimeLocShapeManager*>(GetShapeManager());
}

CShapeManager* CTimeAxisDrawingCtrl::CreateShapeManager(CVQSuperDoc* document, qItem* data_object,
                                                        const std::string& template_name, long manager_id,
                                                        bool& created) {
    created = false;
    const bool shared = manager_id != 0 && manager_id != -1;
    const std::string type_name =
        qEngine_resources::instance().get_templates().GetTemplateField(template_name, "DOManagerTypeName");
    Graph_resources* resources = Graph_resources::get_instance();
    CGraphicsManager* graphics = resources != nullptr ? resources->m_pGraphicsManager : nullptr;
    CShapeManager* manager = nullptr;
    if (!shared && type_name.empty() && document != nullptr && data_object != nullptr &&
        graphics != nullptr) {
        if (std::unique_ptr<CTimeLocShapeManager> made =
                PrepareTLShapeManager(time_location_manager_name, graphics)) {
            manager = made.release();
            created = true;
        }
    }
    if (manager == nullptr)
        manager =
            CEntityDrawingCtrl::CreateShapeManager(document, data_object, template_name, manager_id, created);
    // A shared manager keeps the scale of the drawing it is shared with.
    if (auto* chart = dynamic_cast<CTimeLocShapeManager*>(manager); chart != nullptr && created) {
        chart->SetAxeModes(CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location);
        chart->SetReversed(false, false);
        chart->SetLocationRange(0.0, 1.0);
        chart->SetDensities(1.0, 1.0, charts::default_minutes_per_himetric, 1.0);
        chart->SetWeekLabels(true);
    }
    return manager;
}

bool CTimeAxisDrawingCtrl::DateAt(long x, vq_date& date) const {
    double location = 0.0;
    return Draw2TimeLoc(GetDrawArea(), x, x, date, location, nullptr);
}

void CTimeAxisDrawingCtrl::LayoutAxis() {
    CDrawArea* area = GetDrawArea();
    // Without a time-location manager there is no time to lay out.
    CTimeLocShapeManager* chart = GetTimeLocShapeManager();
    if (area == nullptr || chart == nullptr)
        return;
    // The manager's dates are those of the axis's data object.
    vq_date start, end;
    charts::read_chart_dates(SensorItem(EDC_DATA_OBJECT), start, end);
    if (!(chart->GetStartDate() == start) || !(chart->GetEndDate() == end))
        chart->SetDateRange(start, end);
    start = chart->GetStartDate();
    end = chart->GetEndDate();
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    const long width = client.right - client.left;
    const long height = client.bottom - client.top;
    const long h = charts::axis_height(SensorNumber(TAC_AXIS_HEIGHT), height);
    if (width == 0 || height == 0)
        return;

    m_userSheet = SensorNumber(TAC_USER_SHEET_SIZE) != 0;
    chart->SetUserSheetSizeMode(m_userSheet);
    if (m_userSheet) {
        // The whole range fits the window.
        const charts::Sheet_size_cm sheet = charts::user_sheet_size(client);
        chart->SetUserSheetSize(sheet.width, sheet.height);
        chart->RecalcTLDensities(true);
        const RECT drawing{client.left, client.top, client.right, static_cast<LONG>(h)};
        area->SetLogicalRect(drawing);
        area->SetLogTopLeft(POINT{client.left, client.top});
        area->SetPhysicalRect(drawing, true);
    } else {
        chart->RecalcTLDensities(true);
        long x1 = 0, x2 = 0, y = 0;
        TimeLoc2Draw(area, start, 0.0, x1, y);
        TimeLoc2Draw(area, end, 0.0, x2, y);
        const RECT drawing{static_cast<LONG>(x1), 0, static_cast<LONG>(x2), static_cast<LONG>(h)};
        area->SetLogicalRect(drawing);
        area->SetPhysicalRect(drawing, true);
    }
    if (CMultiLayerCalcManager* calc = chart->GetCalcManager())
        calc->OnInvalidateLayer(CMultiLayerCalcManager::layer_logical);
    chart->DispatchEvent2Shapes(0, event_axis_laid_out, nullptr, 0);
}

void CTimeAxisDrawingCtrl::UpdateLayout() {
    if (CShapeManager* manager = GetShapeManager();
        manager != nullptr && manager->GetCalcManager() != nullptr)
        manager->GetCalcManager()->OnInvalidateLayer(CMultiLayerCalcManager::layer_logical);
    LayoutAxis();
    if (const CTimeLocShapeManager* chart = GetTimeLocShapeManager())
        ScrollToDate(charts::clamp_view_date(ViewDate(), chart->GetStartDate(), chart->GetEndDate()));
    InvalidateAll();
}

void CTimeAxisDrawingCtrl::InitDrawingRect() {
    if (const std::string bound = SensorGetExpression(TL_VIEW_DATE); !bound.empty())
        JoinView(bound);
    UpdateLayout();
    (void)SensorDate(TL_VIEW_DATE);
}

void CTimeAxisDrawingCtrl::ScrollToDate(vq_date date) {
    long x = 0, y = 0;
    if (TimeLoc2Draw(GetDrawArea(), date, 0.0, x, y))
        charts::scroll_view_to_x(*this, x);
}

void CTimeAxisDrawingCtrl::ScrollTo(long x, long y) {
    CDrawArea* area = GetDrawArea();
    if (area == nullptr)
        return;
    POINT p{static_cast<LONG>(x), static_cast<LONG>(y)};
    ClampTopLeft(p);
    vq_date date;
    const bool dated = DateAt(p.x, date);
    area->SetLogTopLeft(p);
    // The view moves, not the data.
    if (dated)
        MoveView(date);
    UpdateScrollBars(true);
    if (CShapeManager* manager = GetShapeManager())
        manager->DispatchEvent2Shapes(0, event_view_moved, area, 0);
}

void CTimeAxisDrawingCtrl::Deactivate(bool keep_updating) {
    StoreViewDate();
    CEntityDrawingCtrl::Deactivate(keep_updating);
}

vq_date CTimeAxisDrawingCtrl::DataViewDate() {
    return SensorDate(TL_VIEW_DATE);
}

void CTimeAxisDrawingCtrl::FollowViewDate(vq_date date) {
    CShapeManager* manager = GetShapeManager();
    if (manager == nullptr)
        return;
    LayoutAxis();
    ScrollToDate(date);
    manager->DispatchEvent2Shapes(0, event_view_moved, GetDrawArea(), 0);
    if (CDrawArea* area = GetDrawArea())
        area->UpdateArea(0, 0, nullptr);
}

void CTimeAxisDrawingCtrl::OnViewDateChanged() {
    // A new date in the data wins over where the page's view was moved to.
    if (!TakeDataViewDate(SensorDate(TL_VIEW_DATE)))
        return;
    CShapeManager* manager = GetShapeManager();
    if (manager == nullptr)
        return;
    kick_manager_timers(*manager);
    LayoutAxis();
    ScrollToDate(SensorDate(TL_VIEW_DATE));
    manager->DispatchEvent2Shapes(0, event_view_moved, GetDrawArea(), 0);
    // A repaint only: laying the area out again would pull the date back into the chart's range.
    if (CDrawArea* area = GetDrawArea())
        area->UpdateArea(0, 0, nullptr);
}

void CTimeAxisDrawingCtrl::OnAxisHeightChanged() {
    LayoutAxis();
    FitView();
}

void CTimeAxisDrawingCtrl::OnSheetSizeModeChanged() {
    CShapeManager* manager = GetShapeManager();
    if (manager == nullptr)
        return;
    LayoutAxis();
    UpdateScrollBars(true);
    manager->DispatchEvent2Shapes(0, event_view_moved, GetDrawArea(), 0);
    InvalidateAll();
}

void CTimeAxisDrawingCtrl::RunClickAction(POINT client) {
    CDrawArea* area = GetDrawArea();
    if (area == nullptr)
        return;
    const POINT logical = area->Medium2AreaLP(client);
    const std::string action = SensorGetExpression(TAC_CLICK_ACTION);
    vq_date date;
    // Without a time-location manager no date lies under the mouse.
    if (action.empty() || !DateAt(logical.x, date))
        return;
    charts::set_script_date(*this, charts::view_date_variable, date);
    kernel::script::Value result;
    Evaluate(result, action, VM_EXECUTE);
}

void CTimeAxisDrawingCtrl::PublishVisibleEndDate() {
    CDrawArea* area = GetDrawArea();
    vq_date date;
    double location = 0.0;
    if (area != nullptr && Draw2TimeLoc(area, area->GetVisibleLogRect().right, 0, date, location, nullptr))
        charts::set_script_date(*this, charts::visible_end_variable, date);
}

void CTimeAxisDrawingCtrl::OnKeyDownAction(UINT key, UINT repeat, UINT flags) {
    PublishVisibleEndDate();
    CEntityDrawingCtrl::OnKeyDownAction(key, repeat, flags);
}

void CTimeAxisDrawingCtrl::UpdateNow() {
    if (CShapeManager* manager = GetShapeManager()) {
        manager->OnIdle();
        kick_manager_timers(*manager);
        Shapes_read_context walk;
        for (CShape* shape = manager->get_last(walk); shape != nullptr; shape = manager->get_prev(walk)) {
            auto* timed = dynamic_cast<CEntityDrawObject*>(shape);
            variant dependent(false);
            if (timed != nullptr &&
                timed->getProperty(time_dependent_property, dependent, nullptr, nullptr) &&
                dependent.ToLong() != 0)
                timed->TimersKick(timer_kick_code, 0, 0, nullptr);
        }
        walk.end_walk();
    }
    CEntityDrawingCtrl::UpdateNow();
}

void CTimeAxisDrawingCtrl::OnLButtonDownMessage(UINT flags, POINT point) {
    RunClickAction(point);
    // The click action may have taken the mouse elsewhere (a dialog, a message box).
    if (GetKeyState(VK_LBUTTON) < 0)
        CEntityDrawingCtrl::OnLButtonDownMessage(flags, point);
}

LRESULT CTimeAxisDrawingCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE)
        LayoutAxis();
    return CEntityDrawingCtrl::WindowProc(message, wParam, lParam);
}
