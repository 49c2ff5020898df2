#include "VorelGantt/CGanttTaskDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CLocationGanttLinkAdapter.h"
#include "VorelGantt/CTaskDescription.h"

#include "figura/CDrawArea.h"
#include "figura/CEntityViewContext.h"
#include "figura/CGLocLinRect.h"
#include "figura/CGTLRect.h"
#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/Vorel_resources.h"
#include "figura/gantt_codes.h"
#include "qvm_os/qvm_tss.h"
#include "vqcore/variant_compare.h"
#include "vqcore/vq_number.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/Doc_port_object.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {
// Events of the library after which a task's bar may have another size (the meaning is the
// library's); the task takes its corner radius again.
constexpr long library_event_51 = 51;
constexpr long library_event_101 = 101;
} // namespace

CGanttTaskDo::CGanttTaskDo(iSensor_class* pSensorClass, CShapeManager* pManager, long nKind)
    : CWFTaskDo(pSensorClass ? pSensorClass : &sensor_class(), pManager), m_kind(nKind) {
    set_shape_kind(static_cast<short>(object_kind % 30000));
}

CGanttTaskDo::~CGanttTaskDo() {
    m_descriptions.clear(); // they read through the task's server, which goes with the base
    m_task_steps.reset();
    m_task_step_port.reset();
}

CShape* GanttActivityConnector::GetActivity() {
    return m_task;
}

void* GanttActivityConnector::GetThreadData() {
    Qarta_data_record* record = qarta_data.get();
    return record ? record->document : nullptr;
}

long GanttActivityConnector::GetActivityCenter(long, long) {
    return m_task ? m_task->GetRowCenterDP() : 0;
}

bool CGanttTaskDo::task_step_switch() const {
    const CGanttDrawManager* m = gantt_manager();
    return m && m->task_step_settings().shown;
}

long CGanttTaskDo::task_step_height() const {
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->convHimetric2DP(static_cast<double>(m->task_step_settings().height)) : 0;
}

void CGanttTaskDo::RebuildTaskSteps() {
    m_task_steps_made = true;
    m_task_steps_item = m_nItem;
    // The bound step data and its watch are taken as they stand now, so that they watch what they read
    // from here on: left unread, their first values would come at the next idle pass as changes,
    // making the steps again and painting the page a second time for each bar that came into view.
    for (const long bound : {10120L, 10121L})
        if (has_sensor_expression(bound))
            static_cast<void>(sensor_value(bound));
    if (!task_step_switch() || !IsTimeMode()) {
        m_task_steps.reset();
        m_task_step_port.reset();
        return;
    }
    if (!m_task_steps) {
        // A connector that could not be made is none; a container that could not be made leaves the
        // task without steps (it owns the connector once made).
        auto* connector = new (std::nothrow) GanttActivityConnector(this);
        m_task_steps.reset(new (std::nothrow) TaskStepContainer(GetShapeManager(), connector));
        if (!m_task_steps) {
            delete connector;
            return;
        }
    }
    // The step data: what the 10120 expression gives on the activity, taken only as a collection of
    // items (the task reads it through a port of its own) or a document port, never as a number.
    // An activity without steps may have no step collection yet: the bar makes none (most have
    // none), and hears of the first step through 10121.
    CVQDocPort* port = nullptr;
    qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    const std::string text = has_sensor_expression(10120) ? SensorGetExpression(10120) : std::string();
    // A value that names a document port names it by the port's checked handle, never its address.
    const variant named = text.empty() ? variant() : sensor_value(10120);
    if (named.GetType() == variant::vt_long && named.GetLong() > 0)
        port = dynamic_cast<CVQDocPort*>(
            CFitFace::from_fit_handle(static_cast<kernel::handle_t>(named.GetLong())));
    if (!port && item && !item->is_deleted() && !text.empty()) {
        try {
            Qarta_vm_commander vm;
            const kernel::script::Value v =
                vm.evaluate_ui(text, kernel::script::Value::from_object(kernel::binding::item_object(item)));
            if (qCollection* steps = kernel::binding::find_object_collection(v.object())) {
                if (!m_task_step_port)
                    m_task_step_port = std::make_unique<CVQCollectionDocPort>(steps, 0);
                else
                    m_task_step_port->SetCollection(steps);
                port = m_task_step_port.get();
            } else
                port = kernel::binding::object_doc_port(v.object());
        } catch (const basic_exeption&) {
            port = nullptr; // no step data: no steps
        }
    }
    m_task_steps->ReadTaskSteps(port);
    // Read now, 10121 watches what it reads (taking the template again forgets that).
    m_task_steps_seen = has_sensor_expression(10121) ? sensor_value(10121) : variant();
}

void CGanttTaskDo::watch_task_steps() {
    // The steps' own changes (a date moved, a drag undone, the first step of an activity that had
    // none) reach the task through 10121. A read here may come between a change and its delivery,
    // which then finds nothing changed: the steps are made again when the value is not the one they
    // were made with.
    if (!m_task_steps || !has_sensor_expression(10121))
        return;
    if (!same_variant_value(sensor_value(10121), m_task_steps_seen))
        RebuildTaskSteps();
}

void CGanttTaskDo::ensure_task_steps() {
    if (!m_task_steps_made || m_task_steps_item != m_nItem)
        RebuildTaskSteps();
}

bool CGanttTaskDo::HasTaskSteps() const {
    return m_task_steps && task_step_switch() && IsTimeMode();
}

void CGanttTaskDo::DrawTaskSteps(HDC dc, long flags, CDrawArea* area) {
    ensure_task_steps();
    if (HasTaskSteps())
        m_task_steps->DrawTaskSteps(dc, flags, area, task_step_height());
}

RECT CGanttTaskDo::GetTaskStepsRect(const RECT& rect, long) {
    ensure_task_steps();
    return HasTaskSteps() ? m_task_steps->GetTaskStepsRect(rect, task_step_height()) : rect;
}

long CGanttTaskDo::HitTestTaskSteps(int x, int y, long, HitTestInfo* info, CDrawArea*) {
    ensure_task_steps();
    if (!HasTaskSteps())
        return 0;
    const long code = m_task_steps->HitTest(x, y, task_step_height());
    if (code && info) {
        info->shape = this;
        info->code = code;
        info->text = m_task_steps->tip(code);
    }
    return code;
}

void CGanttTaskDo::HighLightTaskSteps(HDC dc, CDrawArea* area) {
    if (HasTaskSteps())
        m_task_steps->HighLight(dc, area, task_step_height());
}

void CGanttTaskDo::BeforeMoveTaskStep(long hit) {
    ensure_task_steps();
    if (hit >= TaskStepContainer::step_code_base && HasTaskSteps())
        m_task_steps->BeforeMove(hit - TaskStepContainer::step_code_base);
}

void CGanttTaskDo::MoveTaskStep(long hit, long distance, CDrawArea* area) {
    if (hit >= TaskStepContainer::step_code_base && HasTaskSteps())
        m_task_steps->MoveTaskStep(hit - TaskStepContainer::step_code_base, distance, area);
}

void CGanttTaskDo::RebuildDescriptions() {
    m_descriptions.clear();
    CGanttDrawManager* m = gantt_manager();
    m_desc_made = true;
    m_desc_generation = m ? m->description_generation() : 0;
    m_desc_item = m_nItem;
    m_desc_flag = false;
    try {
        const variant flag = sensor_value(9100);
        m_desc_flag = !flag.IsEmpty() && Var2Double(flag) != 0.0;
    } catch (...) {
        m_desc_flag = false;
    }
    if (!m || !m_nItem || (GetShapeFlags() & 0x20000) || m_kind == kind_no_descriptions)
        return;
    for (const auto& info : m->description_infos())
        if (info->IsInFilter(*this))
            m_descriptions.push_back(std::make_unique<CTaskDescription>(nullptr, this, *info));
}

void CGanttTaskDo::ensure_descriptions() {
    const CGanttDrawManager* m = gantt_manager();
    if (!m_desc_made || m_desc_item != m_nItem || (m && m->description_generation() != m_desc_generation)) {
        RebuildDescriptions();
        return;
    }
    bool flag = false;
    try {
        const variant v = sensor_value(9100);
        flag = !v.IsEmpty() && Var2Double(v) != 0.0;
    } catch (...) {
        flag = false;
    }
    if (flag != m_desc_flag)
        RebuildDescriptions();
}

std::size_t CGanttTaskDo::description_count() {
    ensure_descriptions();
    return m_descriptions.size();
}

void CGanttTaskDo::DrawText(HDC dc, CDrawArea*) {
    if (m_kind == kind_no_descriptions)
        return;
    ensure_descriptions();
    const bool vertical = !IsHorizontal();
    for (const auto& d : m_descriptions)
        if (std::labs(d->pixel_height()) > 5)
            d->Draw(dc, vertical);
}

std::string CGanttTaskDo::GetTip() const {
    if (GetShapeFlags() & 0x20000)
        return {};
    const std::string expression = Vorel_resources::instance().GetActivityTipExpr();
    if (expression.empty())
        return {};
    auto& self = const_cast<CGanttTaskDo&>(*this); // the kernel evaluates through a non-const client
    variant result;
    try {
        self.Evaluate(result, expression, "", 64);
    } catch (const basic_exeption&) {
        return {}; // a tip that cannot be worked out is no tip
    }
    return Var2String(result).str();
}

void CGanttTaskDo::RefreshAll() {
    CWFTaskDo::RefreshAll();
    RebuildDescriptions();
    RebuildTaskSteps();
    RebuildDescriptions();
    UpdateCornerRadius();
    if (CGanttDrawManager* m = gantt_manager())
        m->register_task(*this);
}

RECT CGanttTaskDo::GetTextRect(const RECT* bar) {
    RECT r = bar ? *bar : GetRect();
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    ensure_descriptions();
    bool outside = false;
    for (const auto& d : m_descriptions)
        outside = outside || d->layout().outside;
    if (!outside)
        return r;
    HDC dc = ::GetDC(nullptr);
    const bool vertical = !IsHorizontal();
    const RECT base = r;
    for (const auto& d : m_descriptions) {
        RECT box;
        if (d->layout().outside && d->GetBoundingRect(box, dc, vertical, bar ? &base : nullptr))
            ::UnionRect(&r, &r, &box);
    }
    ::ReleaseDC(nullptr, dc);
    return r;
}

int CGanttTaskDo::Evaluate(variant& result, std::string_view expression, std::string_view context,
                           long flags) {
    CEntityViewContext view(GetShapeManager(), this, flags);
    return CFitClient::Evaluate(result, expression, context, flags);
}

void CGanttTaskDo::OnIgnoredSensor(long, long, long, void*) {}

void CGanttTaskDo::OnTaskStepsSensor(long, long, long, void*) {
    RebuildTaskSteps();
    OnSensorChanged(false);
}

iSensor_class& CGanttTaskDo::sensor_class() {
    // 10100 the tree's refresh request, 10101 the bracket outline, 8013 a look that moves the
    // progress line, 10110/10111 the locations of location mode, 10120 the task steps (10121 a
    // value that changes with them: their number and dates), 10133 the faded look switched off.
    static iSensor_class sensors(&CWFTaskDo::sensor_class(), 10, 84, "CGanttTaskDo",
                                 {
                                     {10100, nullptr, 1, nullptr},
                                     {10101, nullptr, 1, nullptr},
                                     {8013, nullptr, 8, &sensor_calls<&CWFTaskDo::OnProgressSensor>},
                                     {10102, nullptr, 1028, &sensor_calls<&CGanttTaskDo::OnIgnoredSensor>},
                                     {10103, nullptr, 1028, &sensor_calls<&CGanttTaskDo::OnIgnoredSensor>},
                                     {10110, nullptr, 4, &sensor_calls<&CWFTaskDo::OnPositionSensor>},
                                     {10111, nullptr, 4, &sensor_calls<&CWFTaskDo::OnPositionSensor>},
                                     {10120, nullptr, 4, &sensor_calls<&CGanttTaskDo::OnTaskStepsSensor>},
                                     {10121, nullptr, 8, &sensor_calls<&CGanttTaskDo::OnTaskStepsSensor>},
                                     {10133, nullptr, 8, &sensor_calls<&CWFTaskDo::OnStyleSensor>},
                                 });
    return sensors;
}

bool CGanttTaskDo::IsHorizontal() const {
    // The chart's main axis (location in a chart by location, else time) runs along x.
    const CGanttDrawManager* m = gantt_manager();
    if (!m)
        return true;
    return m->GetHorzAxeMode() ==
           (IsLocationMode() ? CTimeLocShapeManager::axis_location : CTimeLocShapeManager::axis_time);
}

namespace {

// A group's colour made darker, so that its bar shows on a ground of the same colour: each channel
// taken to `percent` of itself.
COLORREF shade_of(COLORREF colour, int percent) noexcept {
    const auto channel = [&](int shift) { return ((colour >> shift) & 0xFF) * percent / 100; };
    return RGB(channel(0), channel(8), channel(16));
}

bool has_colour(const Gantt_summary_values& v) noexcept {
    return (v.colour & 0xFF000000) == 0;
}

} // namespace

void CGanttTaskDo::ReadData() {
    if (!m_summary_bar) {
        CWFTaskDo::ReadData();
        if (m_tracking) {
            m_data.start = m_tracked.start;
            m_data.end = m_tracked.finish;
            m_data.start_location = m_tracked.first;
            m_data.end_location = m_tracked.second;
            UpdatePrimitive(true);
        }
        watch_task_steps();
        return;
    }
    m_data = Task_data{};
    m_data.start = m_summary.start;
    m_data.end = m_summary.finish;
    m_data.summary = true;
}

vq_date CGanttTaskDo::GetStartDate() {
    return m_tracking ? m_tracked.start : CWFTaskDo::GetStartDate();
}

vq_date CGanttTaskDo::GetEndDate() {
    return m_tracking ? m_tracked.finish : CWFTaskDo::GetEndDate();
}

bool CGanttTaskDo::IsProgressVisible() {
    return !m_tracking && CWFTaskDo::IsProgressVisible();
}

COLORREF CGanttTaskDo::frame_colour() const {
    if (m_summary_bar && has_colour(m_summary))
        return shade_of(m_summary.colour, 35);
    return CWFTaskDo::frame_colour();
}

COLORREF CGanttTaskDo::fill_colour() const {
    if (m_summary_bar && has_colour(m_summary))
        return shade_of(m_summary.colour, 60);
    const CGanttDrawManager* m = gantt_manager();
    if (IsCritical())
        return m ? m->settings().critical_colour : Gantt_settings{}.critical_colour;
    return CWFTaskDo::fill_colour();
}

std::int32_t CGanttTaskDo::location_key(double chainage) noexcept {
    const double v = 100.0 * std::trunc(chainage);
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::int32_t CGanttTaskDo::GetStartKey() const {
    if (IsLocationMode())
        return location_key(std::min(GetStartLocation(), GetEndLocation()));
    return const_cast<CGanttTaskDo*>(this)->UsesFixedRange() ? m_span_start : m_data.start.GetData();
}

std::int32_t CGanttTaskDo::GetEndKey() const {
    if (IsLocationMode())
        return location_key(std::max(GetStartLocation(), GetEndLocation()));
    return const_cast<CGanttTaskDo*>(this)->UsesFixedRange() ? m_span_end : m_data.end.GetData();
}

bool CGanttTaskDo::IsTimeMode() const {
    return !IsLocationMode();
}

bool CGanttTaskDo::IsScaleForward() const {
    const CGanttDrawManager* m = gantt_manager();
    if (!m)
        return true;
    return IsLocationMode() ? !m->IsLocScalaReversed() : !m->IsTimeScalaReversed();
}

void CGanttTaskDo::MeasureSpan(long cross_extent) {
    // The lanes give the thickness the bar will have; until it has it, that thickness stands for
    // its own across the rows, from where the bar begins across them.
    if (cross_extent != 0 && GetShapeManager()) {
        m_cross_override_set = true;
        m_cross_override = cross_extent;
    }
    RECT r = GetRect();
    if (m_cross_override_set) {
        LONG& low = IsHorizontal() ? r.top : r.left;
        LONG& high = IsHorizontal() ? r.bottom : r.right;
        low = std::min(low, high);
        high = static_cast<LONG>(low + m_cross_override);
    }
    // With the descriptions that stand outside the bar, measured on the bar as thick as asked.
    const RECT t = GetTextRect(&r);
    m_cross_override_set = false;
    if (IsHorizontal()) {
        m_span_start = t.left;
        m_span_end = t.right;
    } else {
        m_span_start = -t.bottom;
        m_span_end = -t.top;
    }
}

bool CGanttTaskDo::AddItem(std::uint32_t handle) {
    const qItem* item = handle ? qItem::from_handle(handle) : nullptr;
    if (!item || item->is_deleted())
        return false;
    m_represented.push_back(handle);
    return true;
}

bool CGanttTaskDo::ContainsItem(std::uint32_t handle) const noexcept {
    return std::find(m_represented.begin(), m_represented.end(), handle) != m_represented.end();
}

std::size_t CGanttTaskDo::RemoveItem(std::uint32_t handle) {
    const auto it = std::find(m_represented.begin(), m_represented.end(), handle);
    if (it != m_represented.end())
        m_represented.erase(it);
    return m_represented.size();
}

std::uint32_t CGanttTaskDo::owner_key() const {
    qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    qCollection* collection = item ? item->get_owner_collection() : nullptr;
    qItem* owner = collection ? collection->get_owner() : nullptr;
    return owner ? owner->get_handle() : m_nItem;
}

void CGanttTaskDo::set_row_extent(long first, long last) {
    RECT r = CWFTaskDo::GetRect(); // the layout's box, not a milestone's grown one
    if (IsHorizontal()) {
        r.top = static_cast<LONG>(first);
        r.bottom = static_cast<LONG>(last);
    } else {
        r.left = static_cast<LONG>(first);
        r.right = static_cast<LONG>(last);
    }
    const RECT before = GetDrawRect();
    place(r);
    NotifyLinks();
    RedrawShape(before);
}

void CGanttTaskDo::NotifyLinks() {
    // The records are taken first: a link routed again may move its record to another connector,
    // which changes the list walked.
    const std::vector<Link_info_pair*> records = m_connector.records();
    bool told = false;
    for (const Link_info_pair* record : records)
        if (record && record->link) {
            record->link->OnEvent(gantt_event::link_follow, 0, 0);
            told = true;
        }
    if (CGanttDrawManager* m = told ? gantt_manager() : nullptr)
        m->link_moved();
}

void CGanttTaskDo::DefaultChangePosRoutine(long nId, long nStage, long nFlags, void* pSubject) {
    CWFTaskDo::DefaultChangePosRoutine(nId, nStage, nFlags, pSubject);
    NotifyLinks();
}

bool CGanttTaskDo::ChangePosition(long hit, long position, long distance, CDrawArea* pArea) {
    bool changed = false;
    if (IsLocationMode()) {
        if (!change_location(hit, position, distance))
            return false; // refused, or no kind of drag that moves the bar
        changed = true;
    } else
        changed = CWFTaskDo::ChangePosition(hit, position, distance, pArea);
    UpdateCornerRadius();
    NotifyLinks();
    return changed;
}

bool CGanttTaskDo::change_location(long hit, long position, long distance) {
    // A task shown faded stays where it is; so does one without its rectangle by location.
    const CGLocLinRect* first = calculator().GetLocLinRectAt(0);
    if (!first || IsFaded())
        return false;
    const double start = first->GetLocStart(), extent = first->GetLocExtent();
    const CGanttDrawManager* m = gantt_manager();
    const bool horizontal = IsHorizontal();
    // A position or a distance along the chart's main axis, as a location.
    const auto location_at = [&](long along) {
        double location = 0.0, linear = 0.0;
        vorel::Draw2LocLinear(m, horizontal ? along : 0, horizontal ? 0 : along, location, linear);
        return location;
    };
    double new_start = start, new_end = start + extent;
    switch (hit) {
    case 1:
    case 16: {
        double delta = 0.0, across = 0.0;
        vorel::DrawVector2LocLinear(m, horizontal ? distance : 0, horizontal ? 0 : distance, delta, across);
        new_start = start + delta;
        new_end = new_start + extent;
        break;
    }
    case 17:
        new_start = location_at(position);
        break;
    case 18:
    case 19:
    case 22:
        new_end = location_at(position);
        break;
    default:
        return false;
    }
    ChangeLocations(new_start, new_end); // the script's result does not matter here
    return true;
}

void CGanttTaskDo::InitializePrimitives() {
    if (!IsLocationMode()) {
        CWFTaskDo::InitializePrimitives();
        return;
    }
    CMultiLayerCalcObject& calc = calculator();
    calc.SetCalcManager(GetShapeManager() ? GetShapeManager()->GetCalcManager() : nullptr);
    calc.SetDataLayer(calc_layer::location_linear);
    calc.SetCalcFlags(3, true);
    calc.Add(CGLocLinRect::TakeFromCache(0));
}

void CGanttTaskDo::UpdatePrimitive(bool invalidate) {
    if (!IsLocationMode()) {
        CWFTaskDo::UpdatePrimitive(invalidate);
        return;
    }
    if (CGLocLinRect* bar = calculator().GetLocLinRect(0)) {
        const double start = GetStartLocation();
        bar->SetLocStart(start);
        bar->SetLocExtent(GetEndLocation() - start);
    }
    if (invalidate)
        calculator().Invalidate(false);
}

bool CGanttTaskDo::UsesFixedRange() {
    return !IsLocationMode() && CWFTaskDo::UsesFixedRange();
}

void CGanttTaskDo::SetRect(const RECT& rect, CDrawArea* pArea, long nLayer) {
    if (!IsLocationMode()) {
        CWFTaskDo::SetRect(rect, pArea, nLayer);
        return;
    }
    double location = 0.0, linear = 0.0;
    vorel::Draw2LocLinear(gantt_manager(), rect.left, rect.top, location, linear);
    SetValue(variant(vq_number(location, 2)), location1_variable);
    SetValue(variant(vq_number(location, 2)), location2_variable);
    RunScript(location_change_script);
    for (const long id : {10110L, 10111L})
        if (const long idx = SensorIdToIdx(id); idx >= 0)
            SensorInvalidate_Idx(idx);
    ReadData();
}

void CGanttTaskDo::UpdateCornerRadius() {
    const CGanttDrawManager* m = gantt_manager();
    const long percent = m ? m->settings().corner_radius : 0;
    const RECT r = GetRect();
    const double width = std::fabs(static_cast<double>(r.right) - r.left);
    const double height = std::fabs(static_cast<double>(r.bottom) - r.top);
    const double thickness = IsHorizontal() ? height : width, length = IsHorizontal() ? width : height;
    m_corner_radius = static_cast<long>(
        std::trunc(static_cast<double>(percent) * std::min(thickness, length * 0.5) * 0.01));
}

void CGanttTaskDo::GetLogFont(LOGFONT& font) {
    m_font.SetPixSize(gantt_manager());
    font = m_font;
    if (!IsHorizontal())
        font.lfEscapement = 900;
}

void CGanttTaskDo::SetDocumentItem(qItem* item) {
    CWFTaskDo::SetDocumentItem(item);
    SetShapeFlags(1, IsFaded());
}

void CGanttTaskDo::place(const RECT& rect) {
    CWFTaskDo::place(rect);
    const bool H = IsHorizontal();
    const LONG first = H ? rect.top : rect.left, last = H ? rect.bottom : rect.right;
    if (CGLocLinRect* bar = IsLocationMode() ? calculator().GetLocLinRect(0) : nullptr) {
        bar->SetLinStart(static_cast<double>(first));
        bar->SetLinExtent(static_cast<double>(last) - static_cast<double>(first));
    } else if (CGTLRect* span = IsLocationMode() ? nullptr : calculator().GetGTLRect(0)) {
        const CGanttDrawManager* m = gantt_manager();
        span->TopLeft().location = m ? m->convDP2Himetric(first) : static_cast<double>(first);
        span->BottomRight().location = m ? m->convDP2Himetric(last) : static_cast<double>(last);
    }
    // The layout lays the bar out as events 10500 and 10501 do: its corners follow its new size.
    UpdateCornerRadius();
}

bool CGanttTaskDo::OnEvent(long nCode, long a, long b) {
    switch (nCode) {
    case library_event_51:
    case library_event_101:
    case gantt_event::bar_corner_changed:
        UpdateCornerRadius();
        return CWFTaskDo::OnEvent(nCode, a, b);
    case gantt_event::set_row_extent:
        // The primitive across the rows: by location its linear start and extent, by time the
        // locations of its corners.
        if (CGLocLinRect* bar = IsLocationMode() ? calculator().GetLocLinRect(0) : nullptr) {
            bar->SetLinStart(static_cast<double>(a));
            bar->SetLinExtent(static_cast<double>(b));
        } else if (CGTLRect* span = IsLocationMode() ? nullptr : calculator().GetGTLRect(0)) {
            span->TopLeft().location = static_cast<double>(a);
            span->BottomRight().location = static_cast<double>(a) + static_cast<double>(b);
        }
        calculator().Invalidate(false);
        set_row_extent(a, a + std::max(0L, b)); // lays the bar out (its corners follow), tells the links
        return true;
    case gantt_event::shift_across_rows: {
        if (CGLocLinRect* bar = IsLocationMode() ? calculator().GetLocLinRect(0) : nullptr)
            bar->SetLinStart(bar->GetLinStart() + static_cast<double>(a));
        else if (CGTLRect* span = IsLocationMode() ? nullptr : calculator().GetGTLRect(0)) {
            span->TopLeft().location += static_cast<double>(a);
            span->BottomRight().location += static_cast<double>(a);
        }
        calculator().Invalidate(false);
        long first = 0, last = 0;
        row_span(first, last);
        set_row_extent(first + a, last + a);
        return true;
    }
    case gantt_event::wake:
        restore_sensors();
        if (m_task_steps)
            m_task_steps->activate_sensors();
        for (const auto& d : m_descriptions)
            if (iSensors_container* c = d->get_sensors_container())
                c->clear_flag(iSensors_container::head_asleep);
        m_task_steps.reset(); // made again from what the data says now
        // Everything read again, the descriptions and steps made again; back on its chart, the
        // progress line, which let it go when it slept, takes it in again (10000).
        RefreshAll();
        RedrawShape();
        return true;
    case gantt_event::rebuild_task_steps:
        RebuildTaskSteps();
        return true;
    case gantt_event::notify_links:
        NotifyLinks();
        return true;
    case gantt_event::sleep:
        if (m_task_steps)
            m_task_steps->deactivate_sensors();
        // The descriptions stay, asleep: they watch nothing and hear nothing until the task wakes,
        // which makes them again.
        for (const auto& d : m_descriptions)
            deactivate_sensors(d->get_sensors_container());
        if (CGanttDrawManager* m = gantt_manager())
            m->PutEvent(gantt_event::task_removed, this);
        // Waking makes the steps and the bound values again from what the data says then.
        m_task_steps.reset();
        m_task_step_port.reset();
        m_task_steps_made = false;
        release_sensors();
        return true;
    case gantt_event::measure_span:
        MeasureSpan(a);
        return true;
    case gantt_event::add_represented_item:
        return AddItem(static_cast<std::uint32_t>(a));
    case gantt_event::summary_values: {
        const auto* values = reinterpret_cast<const Gantt_summary_values*>(a);
        if (!values)
            return false; // no record: nothing to track
        m_tracking = true;
        m_tracked = *values;
        // A bar of no activity is a group's summary: it shows the record as its own data.
        if (!m_nItem) {
            m_summary_bar = true;
            m_summary = *values;
        }
        ReadData();
        if (b)
            RedrawShape();
        return true;
    }
    case gantt_event::rebuild_descriptions:
        RebuildDescriptions();
        RedrawShape();
        return true;
    case gantt_event::link_drag_begin:
    case gantt_event::link_drag_to:
    case gantt_event::link_drag_end: {
        CGanttDrawManager* m = gantt_manager();
        return m && m->rubber_link(*this, nCode, a, b);
    }
    default:
        return CWFTaskDo::OnEvent(nCode, a, b);
    }
}

std::vector<POINT> CGanttTaskDo::get_link_drag_points() const {
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    return m && m->rubber_item() == get_item() ? m->rubber_line() : std::vector<POINT>{};
}

Graphics_pen CGanttTaskDo::get_link_drag_pen() const {
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    return Graphics_pen{m ? m->settings().link_colour : Gantt_settings{}.link_colour, 1, PS_DOT};
}

bool CGanttTaskDo::getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) {
    switch (nId) {
    case gantt_property::start_key:
        out = variant(static_cast<int>(GetStartKey()));
        return true;
    case gantt_property::end_key:
        out = variant(static_cast<int>(GetEndKey()));
        return true;
    case gantt_property::horizontal:
        out = variant(IsHorizontal());
        return true;
    case gantt_property::is_gantt_task:
        out = variant(true);
        return true;
    case gantt_property::owner_key:
        out = variant(static_cast<long>(owner_key()));
        return true;
    case gantt_property::task_start_date:
        out = variant(m_data.start);
        return true;
    case gantt_property::task_end_date:
        out = variant(m_data.end);
        return true;
    case gantt_property::start_location:
    case gantt_property::end_location: {
        double location = 0.0;
        if (IsLocationMode()) {
            location = nId == gantt_property::start_location ? GetStartLocation() : GetEndLocation();
        } else {
            try {
                const variant v = sensor_value(nId == gantt_property::start_location ? 10110 : 10111);
                location = v.IsEmpty() ? 0.0 : Var2Double(v);
            } catch (...) {
                location = 0.0; // no number: no location
            }
        }
        out = variant(vq_number(location));
        return true;
    }
    case gantt_property::nearer_end: {
        if (!pPoint)
            return false;
        const RECT r = GetRect();
        const long at = IsHorizontal() ? pPoint->x : pPoint->y;
        const long lo = IsHorizontal() ? r.left : r.top, hi = IsHorizontal() ? r.right : r.bottom;
        out = variant(static_cast<int>(std::labs(at - lo) <= std::labs(hi - at) ? 17 : 19));
        return true;
    }
    default:
        return CWFTaskDo::getProperty(nId, out, pPoint, pArea);
    }
}

void CGanttTaskDo::SetSubLine(long line) {
    m_sub_line = line;
    // The bar's place is computed again, and drawn again where it stands.
    UpdatePrimitive(true);
    if (CShapeManager* manager = GetShapeManager()) {
        const CShapeUpdateInfo info(this);
        manager->RedrawRects(info);
    }
}

bool CGanttTaskDo::NeedsManagerRefresh() {
    return bound_whole_number(sensor_value(10100)) != 0;
}

bool CGanttTaskDo::HasTopBrackets() {
    return bound_whole_number(sensor_value(10101)) != 0;
}

std::size_t CGanttTaskDo::RemovePin(Pin_adapter* pin) {
    if (auto it = std::find(m_pins.begin(), m_pins.end(), pin); it != m_pins.end())
        m_pins.erase(it);
    return m_pins.size();
}

long CGanttTaskDo::GetRowPosDevice() const {
    const RECT r = CWFTaskDo::GetRect();
    return IsHorizontal() ? r.top : r.left;
}

long CGanttTaskDo::GetRowExtentDevice() const {
    if (m_cross_override_set)
        return m_cross_override;
    const RECT r = CWFTaskDo::GetRect();
    return IsHorizontal() ? r.bottom - r.top : r.right - r.left;
}

RECT CGanttTaskDo::GetRect(const CDrawArea* pArea, long nFlag) const {
    RECT r = CWFTaskDo::GetRect(pArea, nFlag);
    if (!IsMilestone())
        return r;
    auto& self = const_cast<CGanttTaskDo&>(*this); // the bound values are read through a non-const client
    const bool H = IsHorizontal();
    const long position = GetRowPosDevice(), extent = GetRowExtentDevice();
    (H ? r.top : r.left) = static_cast<LONG>(position);
    (H ? r.bottom : r.right) = static_cast<LONG>(position + extent);
    double factor = 1.0;
    if (self.ReplacesBarByImage()) {
        CVQImageBase* image = nullptr;
        if (self.IsProgressVisible() && display_settings().completed)
            image = self.completed_image();
        if (!image)
            image = self.bar_image();
        if (image)
            factor = H ? image->GetScaleFactor() : image->GetScaleFactorRev();
    }
    const auto half = static_cast<LONG>(std::trunc(factor * static_cast<double>(extent) * 0.5));
    if (H) {
        r.left -= half;
        r.right += half;
    } else {
        r.top -= half;
        r.bottom += half;
    }
    return r;
}

int CGanttTaskDo::GetOutline(POINT* points, CDrawArea* pArea, long left, long top, long right, long bottom) {
    if (!points)
        return 0;
    if (ReplacesBarByImage())
        return CWFTaskDo::GetOutline(points, pArea, left, top, right, bottom);
    const Outline kind = outline_kind();
    const RECT box{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                   static_cast<LONG>(bottom)};
    POINT made[8];
    const int n = outline(box, kind, IsHorizontal(), IsScaleForward(), made);
    std::copy_n(made, n, points);
    return n;
}

long CGanttTaskDo::GetRowCenterDP() const {
    // The middle of the bar's rows, the halving truncated, then in device units.
    const CGanttDrawManager* m = gantt_manager();
    if (!m)
        return 0;
    auto* self = const_cast<CGanttTaskDo*>(this); // the row values are read through the sensors
    const long middle = self->GetRowExtent() / 2 + self->GetRowPos();
    return IsLocationMode() ? middle : m->convHimetric2DP(static_cast<double>(middle));
}

long CGanttTaskDo::GetRowPos() {
    if (const CGLocLinRect* bar = IsLocationMode() ? calculator().GetLocLinRect(0) : nullptr)
        return static_cast<long>(std::trunc(bar->GetLinStart()));
    if (const CGTLRect* span = IsLocationMode() ? nullptr : calculator().GetGTLRect(0))
        return static_cast<long>(std::trunc(span->GetTopLeft().location));
    return 0;
}

long CGanttTaskDo::GetRowExtent() {
    if (const CGLocLinRect* bar = IsLocationMode() ? calculator().GetLocLinRect(0) : nullptr)
        return static_cast<long>(std::trunc(bar->GetLinExtent()));
    if (const CGTLRect* span = IsLocationMode() ? nullptr : calculator().GetGTLRect(0))
        return static_cast<long>(std::trunc(span->GetBottomRight().location - span->GetTopLeft().location));
    return 0;
}

bool CGanttTaskDo::IsLocationMode() const {
    const CGanttDrawManager* m = gantt_manager();
    return m && m->IsLocationMode();
}

bool CGanttTaskDo::HasZeroLineWidth() {
    const variant v = sensor_value(8201);
    try {
        return v.IsEmpty() || Var2Double(v) == 0.0;
    } catch (...) {
        return true; // a value that is no number reads 0
    }
}

long CGanttTaskDo::GetCornerRadius() const {
    return m_corner_radius;
}

bool CGanttTaskDo::HasShadow() const {
    const CGanttDrawManager* m = gantt_manager();
    return m && m->settings().shadow;
}

int CGanttTaskDo::GetFadeAlpha() const {
    // 10133 switches the faded look off for the task: it is drawn opaque.
    auto& self = const_cast<CGanttTaskDo&>(*this); // the bound values are read through a non-const client
    if (bound_whole_number(self.sensor_value(10133)) != 0)
        return 0;
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->settings().fade_alpha : 0;
}

bool CGanttTaskDo::IsRoundedBar() const {
    // A milestone, a summary and a bracket keep their cut outlines.
    auto& self = const_cast<CGanttTaskDo&>(*this); // the bound values are read through a non-const client
    return !IsMilestone() && GetCornerRadius() != 0 && !self.IsSummaryBar() && !self.HasTopBrackets();
}

long CGanttTaskDo::GetLineColor() {
    const CGanttDrawManager* m = gantt_manager();
    if (m && m->GetCriticalPathVisible() && IsCritical())
        return static_cast<long>(m->GetCriticalPathColor());
    return CWFTaskDo::GetLineColor();
}

long CGanttTaskDo::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) {
    const long code = CWFTaskDo::HitTest(x, y, nKind, nPrecision, pInfo, pArea);
    if (!pInfo)
        return code;
    if (code == shape_hit::body) {
        // The body hands the press to the program's mover.
        CShapeManager* shapes = GetShapeManager();
        CGraphicsManager* graphics = shapes ? shapes->GetGraphManager() : nullptr;
        *pInfo = HitTestInfo{};
        pInfo->shape = this;
        pInfo->tool = graphics ? graphics->GetTool(gantt_tool::mover) : nullptr;
        pInfo->code = code;
        if (pArea && pArea->IsSelected(this))
            pInfo->cursor = 32646; // moves every way
    } else if ((code == 17 || code == 19) && !IsHorizontal())
        pInfo->cursor = 32645; // the ends of a bar that runs down
    return code;
}

bool CGanttTaskDo::UsesGradientFill() const {
    const CGanttDrawManager* m = gantt_manager();
    return m && m->settings().gradient;
}
