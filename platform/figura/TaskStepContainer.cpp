#include "figura/TaskStepContainer.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CShape.h"
#include "figura/gantt_codes.h"
#include "figura/gdi_objects.h"
#include "vqcore/variant.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int minutes_per_day = 24 * 60;
// Ports with more items than this are no step data: a task shows at most this many steps.
constexpr int max_steps = 1000;

variant property_of(const qItem* item, const char* name) {
    if (!item || !item->get_type())
        return variant();
    const int number = item->get_type()->get_property_no(name);
    return number < 0 ? variant() : item->get_property(number);
}

bool shape_property(CShape* shape, long id, variant& out) {
    auto* object = dynamic_cast<CEntityDrawObject*>(shape);
    return object && object->getProperty(id, out, nullptr, nullptr);
}

} // namespace

TaskStepContainer::TaskStepContainer(CShapeManager* manager, ActivityConnector* connector)
    : m_manager(manager), m_connector(connector) {}

TaskStepContainer::~TaskStepContainer() {
    delete m_connector;
}

void TaskStepContainer::ReadTaskSteps(CVQDocPort* port) {
    m_port = port ? port->get_fit_handle() : 0;
    m_has_port = port != nullptr;
    read_now();
}

void TaskStepContainer::read_now() {
    m_steps.clear();
    m_read = true;
    m_stamp = kernel::current_change_stamp();
    CVQDocPort* port =
        m_has_port ? dynamic_cast<CVQDocPort*>(CFitFace::from_fit_handle(m_port)) : nullptr;
    if (!port)
        return;
    int n = 0;
    for (Doc_item* d = port->ReadFirst(); d && n < max_steps; d = port->ReadNext(d), ++n) {
        qItem* item = d->GetQItem();
        if (!item || item->is_deleted())
            continue;
        Step step;
        step.item = item->get_handle();
        const variant name = property_of(item, Task_step_settings::name_property);
        if (name.GetType() == variant::vt_string)
            step.name = name.GetString().str();
        const variant date = property_of(item, Task_step_settings::date_property);
        if (date.GetType() == variant::vt_date)
            step.date = date.GetDate();
        m_steps.push_back(std::move(step));
    }
}

const std::vector<TaskStepContainer::Step>& TaskStepContainer::steps() {
    if (!m_read || (m_active && m_stamp != kernel::current_change_stamp()))
        read_now();
    return m_steps;
}

TaskStepContainer::Task_place TaskStepContainer::task_place() const {
    Task_place t;
    CShape* shape = m_connector && m_connector->IsActive() ? m_connector->GetActivity() : nullptr;
    if (!shape)
        return t;
    t.bar = shape->GetRect();
    if (t.bar.left > t.bar.right)
        std::swap(t.bar.left, t.bar.right);
    if (t.bar.top > t.bar.bottom)
        std::swap(t.bar.top, t.bar.bottom);
    variant v;
    if (shape_property(shape, gantt_property::horizontal, v) && !v.IsEmpty())
        t.horizontal = v.ToBool();
    if (shape_property(shape, gantt_property::start_date, v) && v.GetType() == variant::vt_date)
        t.start = v.GetDate();
    if (shape_property(shape, gantt_property::end_date, v) && v.GetType() == variant::vt_date)
        t.end = v.GetDate();
    t.valid = !t.start.IsNull() && !t.end.IsNull() && !::IsRectEmpty(&t.bar);
    return t;
}

long TaskStepContainer::position_of(const Task_place& t, vq_date date) noexcept {
    const long lo = t.horizontal ? t.bar.left : t.bar.top;
    const long hi = t.horizontal ? t.bar.right : t.bar.bottom;
    const std::int64_t span = std::int64_t{t.end.GetData()} - t.start.GetData();
    if (span <= 0)
        return (lo + hi) / 2;
    const std::int64_t at = std::clamp<std::int64_t>(std::int64_t{date.GetData()} - t.start.GetData(), 0, span);
    return lo + static_cast<long>(std::llround(static_cast<double>(at) * (hi - lo) / static_cast<double>(span)));
}

RECT TaskStepContainer::mark_rect(std::size_t i, long h) {
    const std::vector<Step>& all = steps();
    const Task_place t = task_place();
    if (i >= all.size() || all[i].date.IsNull() || !t.valid || h <= 0)
        return RECT{0, 0, 0, 0};
    const long at = position_of(t, all[i].date);
    const long half = std::max(1L, h / 2);
    // Across the bar, the mark stands on the row's middle as the connector tells it, else the bar's.
    const long middle = m_connector ? m_connector->GetActivityCenter(0, 0) : 0;
    const long c = middle ? middle : (t.horizontal ? (t.bar.top + t.bar.bottom) / 2 : (t.bar.left + t.bar.right) / 2);
    const auto L = [](long v) { return static_cast<LONG>(v); };
    if (t.horizontal)
        return RECT{L(at - half), L(c - half), L(at + half + 1), L(c - half + h + 1)};
    return RECT{L(c - half), L(at - half), L(c - half + h + 1), L(at + half + 1)};
}

namespace {

// A triangle pointing across the bar (down a bar along x, right a bar along y) in its box.
void mark_points(const RECT& r, bool horizontal, POINT (&p)[3]) {
    if (horizontal) {
        p[0] = POINT{r.left, r.top};
        p[1] = POINT{r.right - 1, r.top};
        p[2] = POINT{(r.left + r.right - 1) / 2, r.bottom - 1};
    } else {
        p[0] = POINT{r.left, r.top};
        p[1] = POINT{r.left, r.bottom - 1};
        p[2] = POINT{r.right - 1, (r.top + r.bottom - 1) / 2};
    }
}

constexpr COLORREF mark_fill = RGB(255, 176, 0);
constexpr COLORREF mark_line = RGB(96, 48, 0);

} // namespace

void TaskStepContainer::DrawTaskSteps(HDC dc, long, CDrawArea*, long h) {
    const std::size_t n = steps().size();
    const bool horizontal = task_place().horizontal;
    for (std::size_t i = 0; i < n; ++i) {
        const RECT r = mark_rect(i, h);
        if (::IsRectEmpty(&r))
            continue;
        POINT p[3];
        mark_points(r, horizontal, p);
        gdi.SetPen(dc, PS_SOLID, 1, mark_line);
        gdi.SetBrush(dc, mark_fill);
        ::Polygon(dc, p, 3);
    }
}

RECT TaskStepContainer::GetTaskStepsRect(const RECT& rect, long h) {
    RECT out = rect;
    const std::size_t n = steps().size();
    for (std::size_t i = 0; i < n; ++i) {
        const RECT r = mark_rect(i, h);
        if (!::IsRectEmpty(&r))
            ::UnionRect(&out, &out, &r);
    }
    return out;
}

long TaskStepContainer::HitTest(int x, int y, long h) {
    const std::size_t n = steps().size();
    for (std::size_t i = n; i-- > 0;) {
        RECT r = mark_rect(i, h);
        if (::IsRectEmpty(&r))
            continue;
        ::InflateRect(&r, 1, 1);
        if (::PtInRect(&r, POINT{x, y}))
            return step_code_base + static_cast<long>(i);
    }
    return 0;
}

void TaskStepContainer::HighLight(HDC dc, CDrawArea*, long h) {
    if (m_moving < 0)
        return;
    RECT r = mark_rect(static_cast<std::size_t>(m_moving), h);
    if (::IsRectEmpty(&r))
        return;
    ::InflateRect(&r, 2, 2);
    gdi.SetPen(dc, PS_DOT, 1, mark_line);
    ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void TaskStepContainer::BeforeMove(long index) {
    m_moving = -1;
    m_moving_item = 0;
    m_move_pixels = 0;
    m_wrote = false;
    m_error.clear();
    const std::vector<Step>& all = steps();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size() || all[index].date.IsNull())
        return;
    m_moving = index;
    m_moving_item = all[index].item;
    m_move_origin = all[index].date;
}

bool TaskStepContainer::MoveTaskStep(long index, long distance, CDrawArea*) {
    if (index != m_moving || m_moving < 0 || !m_error.empty())
        return false;
    m_move_pixels += distance;
    const Task_place t = task_place();
    if (!t.valid)
        return false;
    const long extent = t.horizontal ? t.bar.right - t.bar.left : t.bar.bottom - t.bar.top;
    const std::int64_t span = std::int64_t{t.end.GetData()} - t.start.GetData();
    if (extent <= 0 || span <= 0)
        return false;
    // Whole days from where the drag began, kept within the task's dates.
    const double minutes = static_cast<double>(m_move_pixels) * static_cast<double>(span) / extent;
    const auto days = static_cast<std::int64_t>(std::llround(minutes / minutes_per_day));
    const std::int64_t want = std::clamp<std::int64_t>(std::int64_t{m_move_origin.GetData()} + days * minutes_per_day,
                                                       t.start.GetData(), t.end.GetData());
    const vq_date date = vq_date::FromData(static_cast<std::int32_t>(want));
    qItem* item = m_moving_item ? qItem::from_handle(m_moving_item) : nullptr;
    if (!item || item->is_deleted()) {
        m_error = "The step is gone.";
        return false;
    }
    const variant now = property_of(item, Task_step_settings::date_property);
    if (now.GetType() == variant::vt_date && now.GetDate() == date)
        return false;
    const auto* source = dynamic_cast<const Task_step_settings_source*>(m_manager);
    std::string script = source ? source->task_step_settings().move_script : std::string();
    if (script.empty())
        script = Task_step_settings::default_move_script;
    try {
        Qarta_vm_commander vm;
        vm.set_value("g_dtDate1", kernel::binding::to_value(variant(date)));
        kernel::script::Value result;
        vm.execute_ui(result, script, kernel::script::Value::from_object(kernel::binding::item_object(item)));
    } catch (const basic_exeption& e) {
        m_error = e.text();
        read_now();
        return false;
    }
    m_wrote = true;
    read_now();
    return true;
}

std::string TaskStepContainer::tip(long code) {
    const std::vector<Step>& all = steps();
    const long i = code - step_code_base;
    if (i < 0 || static_cast<std::size_t>(i) >= all.size())
        return {};
    return all[static_cast<std::size_t>(i)].name;
}
