#include "VorelGantt/CProgressLineDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CWFTaskDo.h"
#include "VorelGantt/gantt_axis.h"

#include "figura/CGraphicsManager.h"
#include "figura/CSuperLineInfo.h"
#include "figura/Gantt_lanes.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "figura/gdi_objects.h"
#include "vqcore/number_text.h"
#include "vqcore/variant.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Two of the graphics library's events the line answers itself: the first needs nothing of it, the
// second has it drawn again.
constexpr long library_event_50 = 50;
constexpr long library_event_270 = 270;

double read_double(const variant& v, double fallback) {
    if (v.IsEmpty())
        return fallback;
    try {
        if (v.GetType() == variant::vt_string)
            return number_text::leading_double(v.GetString().view());
        return Var2Double(v);
    } catch (...) {
        return fallback;
    }
}

} // namespace

CProgressLineDo::CProgressLineDo(iSensor_class* pSensorClass, CGanttDrawManager* pManager)
    : CEntityDrawObject(pSensorClass ? pSensorClass : &sensor_class(), 20, pManager) {
    sensor_set_sensor_class(GetSensorClass());
    SetZOrder(z_order);
    if (pManager)
        pManager->set_progress_line(this);
}

CProgressLineDo::~CProgressLineDo() {
    if (CGanttDrawManager* m = manager(); m && m->progress_line() == this)
        m->set_progress_line(nullptr);
    link(nullptr, 0);
    for (Entry* e : m_entries)
        delete e;
    m_entries.remove_all();
    m_by_task.clear();
}

iSensor_class& CProgressLineDo::sensor_class() {
    // Flag 4: a value the line is placed or drawn by.
    static iSensor_class sensors(&CEntityDrawObject::base_sensor_class(), 6, 0, "CProgressLineDo",
                                 {
                                     {8000, nullptr, 4, &sensor_calls<&CProgressLineDo::OnStatusDateSensor>},
                                     {8001, nullptr, 4, &sensor_calls<&CProgressLineDo::OnVisibilitySensor>},
                                     {8002, nullptr, 4, &sensor_calls<&CProgressLineDo::OnLookSensor>},
                                     {8003, nullptr, 4, &sensor_calls<&CProgressLineDo::OnLookSensor>},
                                     {8004, nullptr, 4, &sensor_calls<&CProgressLineDo::OnLookSensor>},
                                     {8005, nullptr, 4, &sensor_calls<&CProgressLineDo::OnLayerSensor>},
                                 });
    return sensors;
}

CGanttDrawManager* CProgressLineDo::manager() const noexcept {
    return dynamic_cast<CGanttDrawManager*>(GetShapeManager());
}

void CProgressLineDo::SetDocumentItem(qItem* project) {
    if (project && project->is_deleted())
        project = nullptr;
    if (m_server.GetServerItem() == project) {
        read_values(false); // what changed since is drawn now, whether or not it was told yet
        set_hidden_from_visibility();
        return;
    }
    CEntityDrawObject::SetDocumentItem(project);
    link(nullptr, 0);
    m_server.SetServerItem(project);
    for (const iSensor_row& row : GetSensorClass()->rows())
        SensorSetExpression(row.id, "");
    if (project) {
        qEngine_resources::instance().fetch_templates().SetSensorsExpression(line_template, *this);
        link(&m_server, 0);
    }
    read_values(false);
    set_hidden_from_visibility();
    RedrawShape();
}

void CProgressLineDo::set_hidden_from_visibility() {
    SetShapeFlags(shape_flags::hidden, !m_visible);
}

void CProgressLineDo::OnVisibilityChanged() {
    read_values(false);
    set_hidden_from_visibility();
    RedrawShape();
}

void CProgressLineDo::InvalidateLayer(long nLayer) {
    CEntityDrawObject::InvalidateLayer(nLayer);
    RedrawShape();
}

bool CProgressLineDo::update_position_and_width() {
    const vq_date was_status = m_status;
    const double was_width = m_width_pt;
    read_values(false);
    return !(m_status == was_status) || m_width_pt != was_width;
}

void CProgressLineDo::OnStatusDateSensor(long, long, long, void*) {
    update_position_and_width();
    if (CShapeManager* m = GetShapeManager())
        m->UpdateAllAreas(0, 0, nullptr);
}

void CProgressLineDo::OnVisibilitySensor(long, long, long, void*) {
    OnVisibilityChanged();
}

void CProgressLineDo::OnLookSensor(long, long, long, void*) {
    update_position_and_width();
    RedrawShape();
}

void CProgressLineDo::OnLayerSensor(long, long, long, void*) {
    // The line moves to the layer it names now, keeping its order there.
    read_values(false);
    CShapeManager* m = GetShapeManager();
    if (!m || !m->HoldsShape(this) || GetDrawLayerId() == m_layer)
        return;
    if (std::unique_ptr<CShape> self = m->RemoveShape(this))
        m->AddShape(std::move(self), m_layer);
    RedrawShape();
}

void CProgressLineDo::read_values(bool redraw) {
    const vq_date was_status = m_status;
    const bool was_visible = m_visible;
    const COLORREF was_colour = m_colour;
    const double was_width = m_width_pt;
    qItem* project = m_server.GetServerItem();
    const auto value = [&](long id) {
        if (!project || SensorGetExpression(id).empty())
            return variant();
        try {
            return SensorGetValue(id);
        } catch (...) {
            return variant();
        }
    };
    // The status date: the template's, else the project's own.
    m_status = vq_date();
    if (project) {
        const variant date = SensorGetExpression(8000).empty()
                                 ? vorel_gantt::item_property(project, "StatusDate")
                                 : value(8000);
        if (date.GetType() == variant::vt_date)
            m_status = date.GetDate();
    }
    m_visible = SensorGetExpression(8001).empty() || bound_whole_number(value(8001)) != 0;
    m_colour = SensorGetExpression(8002).empty()
                   ? default_colour
                   : static_cast<COLORREF>(bound_whole_number(value(8002))) & 0xFFFFFF;
    m_width_pt = std::clamp(read_double(value(8003), default_width_pt), 0.0, 72.0);
    m_scaling = std::clamp(read_double(value(8004), 0.0), 0.0, 1.0e5);
    m_layer = bound_whole_number(value(8005));
    // A value told again unchanged (the project's other data changed) costs no repaint.
    const bool changed = !(m_status == was_status) || m_visible != was_visible || m_colour != was_colour ||
                         m_width_pt != was_width;
    if (redraw && changed)
        RedrawShape();
}

int CProgressLineDo::width_pixels() const noexcept {
    return std::max(1, static_cast<int>(std::lround(m_width_pt * 96.0 / 72.0)));
}

RECT CProgressLineDo::GetRect(const CDrawArea*, long) const {
    return m_rect;
}

bool CProgressLineDo::OnEvent(long nCode, long a, long b) {
    switch (nCode) {
    case gantt_event::task_refreshed: {
        // The task comes by its checked handle: a number that names no task of this chart is ignored.
        CFitFace* face = CFitFace::from_fit_handle(static_cast<kernel::handle_t>(a));
        auto* task = dynamic_cast<CGanttTaskDo*>(face);
        if (!task || task->GetShapeManager() != GetShapeManager())
            return true;
        // A faded task stays off the line; a task announced twice is kept once.
        const h_target* target = static_cast<h_target*>(face);
        if (const auto known = m_by_task.find(target);
            known != m_by_task.end() && known->second->task.get() == target)
            return true;
        if (task->IsFaded())
            return true;
        auto entry = std::make_unique<Entry>();
        entry->task = static_cast<CFitClient*>(task);
        m_entries.push_back(entry.get());
        m_by_task[target] = entry.release();
        m_needs_sort = true;
        return true;
    }
    case gantt_event::task_removed: {
        // Asked while the task is being destroyed: only its identity is compared.
        const h_target* target = CFitFace::from_fit_handle(static_cast<kernel::handle_t>(a));
        if (!target)
            return true;
        const auto known = m_by_task.find(target);
        if (known == m_by_task.end() || known->second->task.get() != target)
            return true;
        Entry* gone = known->second;
        m_by_task.erase(known);
        for (std::int32_t i = 0; i < m_entries.get_count(); ++i)
            if (m_entries.get_at(i) == gone) {
                m_entries.remove_at(i);
                break;
            }
        delete gone;
        return true;
    }
    case gantt_event::task_layer_invalidated:
    case gantt_event::task_progress_changed:
    case library_event_50:
        return true;
    case library_event_270:
        RedrawShape();
        return true;
    default:
        return CEntityDrawObject::OnEvent(nCode, a, b);
    }
}

std::int32_t CProgressLineDo::status_coordinate() const {
    // The status date as a point of time at location 0, placed by the chart.
    const CGanttDrawManager* m = manager();
    long x = 0, y = 0;
    if (!m || !m->TimeLoc2Logical(m_status, 0.0, x, y))
        return 0;
    return static_cast<std::int32_t>(m->is_across() ? y : x);
}

void CProgressLineDo::refresh_entries(std::int32_t s) {
    CGanttDrawManager* m = manager();
    CGraphicsManager* graphics = m ? m->GetGraphManager() : nullptr;
    auto* arranger =
        graphics ? dynamic_cast<Tool_action_observer*>(graphics->get_custom_tool(gantt_tool::task_arranger))
                 : nullptr;
    if (!arranger)
        return; // the entries keep where they were
    const bool across = m->is_across();
    for (const auto& e : m_entries) {
        auto* task = dynamic_cast<CWFTaskDo*>(e->task.get());
        if (!task || !task->GetShapeManager())
            continue;
        const RECT r = task->GetRect();
        long a = 0, b = 0;
        if (!arranger->get_task_row_band(task, a, b))
            continue; // no row now: the entry keeps what it had
        e->placed = true;
        e->row_start = static_cast<std::int32_t>(m->convHimetric2DP(static_cast<double>(a)));
        e->row_end = static_cast<std::int32_t>(m->convHimetric2DP(static_cast<double>(b)));
        e->row_key = static_cast<std::int32_t>(a);
        e->percent = static_cast<std::int32_t>(std::clamp(task->GetProgressPercent(), 0L, 100L));
        // Along time the bar starts at its leading edge (its top when time runs down the chart).
        e->task_start = across ? r.top : r.left;
        e->band_row = task->IsBandRow();
        e->progress =
            e->band_row ? s : static_cast<std::int32_t>(across ? task->GetProgressY() : task->GetProgressX());
        m_needs_sort = true;
    }
}

const CProgressLineDo::Entry* CProgressLineDo::choose(const Entry* const* first, const Entry* const* last,
                                                      std::int32_t s, bool reversed) {
    const std::int64_t e = reversed ? -1 : 1;
    const auto before = [&](std::int32_t t) { return e * t <= e * s; };
    // A task not finished whose work stands at or before the status date: the one furthest behind.
    const Entry* behind = nullptr;
    for (const Entry* const* it = first; it != last; ++it) {
        const Entry* x = *it;
        if (x->percent < 100 && before(x->progress) && (!behind || e * x->progress < e * behind->progress))
            behind = x;
    }
    if (behind)
        return behind;
    // Otherwise only the tasks not wholly before the status date count.
    int n = 0, k = 0, z = 0;
    const Entry *complete = nullptr, *open = nullptr;
    for (const Entry* const* it = first; it != last; ++it) {
        const Entry* x = *it;
        if (!(e * x->task_start > e * s || e * x->progress > e * s))
            continue;
        ++n;
        if (x->percent >= 100) {
            ++k;
            if (!complete || e * x->progress > e * complete->progress)
                complete = x;
        } else {
            if (x->percent <= 0)
                ++z;
            if (!open || e * x->progress < e * open->progress)
                open = x;
        }
    }
    if (n == 0 || z == n)
        return nullptr;
    if (k == n)
        return complete;
    if (k > 0 && complete && open)
        return complete->progress < open->progress ? complete : open;
    return open;
}

std::vector<POINT> CProgressLineDo::walk(const std::vector<const Entry*>& sorted, std::int32_t s,
                                         std::int32_t r0, std::int32_t r1, bool across, bool straight,
                                         bool reversed) {
    const auto point = [across](std::int32_t t, std::int32_t r) {
        return across ? POINT{r, t} : POINT{t, r};
    };
    std::vector<POINT> points;
    points.push_back(point(s, r0));
    std::int32_t t = s, r = r0;
    POINT pending = point(s, r0);
    bool bent = false;
    for (std::size_t i = 0; !straight && i < sorted.size();) {
        std::size_t j = i;
        while (j < sorted.size() && sorted[j]->row_key == sorted[i]->row_key)
            ++j;
        const Entry* chosen = choose(sorted.data() + i, sorted.data() + j, s, reversed);
        auto* task = chosen ? dynamic_cast<CWFTaskDo*>(chosen->task.get()) : nullptr;
        if (!chosen || !chosen->task.get()) {
            points.push_back(point(s, r));
            t = s;
        } else if (task && !task->IsAllowed(0)) {
            // A task that will not bend the line is passed over; once the line has bent, one that is
            // no Gantt task ends it at the status date.
            if (bent && !task->IsGanttTask()) {
                points.push_back(point(s, r));
                break;
            }
        } else {
            points.push_back(point(t, chosen->row_start));
            points.push_back(point(chosen->progress, chosen->row_start));
            points.push_back(point(chosen->progress, chosen->row_end));
            t = chosen->progress;
            r = chosen->row_end;
            pending = point(s, chosen->row_end);
            bent = true;
        }
        i = j;
    }
    points.push_back(pending);
    points.push_back(point(s, r1));
    return points;
}

std::vector<POINT> CProgressLineDo::points() {
    CGanttDrawManager* m = manager();
    if (!m || m_status.IsNull() || m->range().empty() || ::IsRectEmpty(&m_rect))
        return {};
    const std::int32_t s = status_coordinate();
    refresh_entries(s);
    if (m_needs_sort) {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const auto& a, const auto& b) { return a->row_key < b->row_key; });
        m_needs_sort = false;
    }
    // Entries not yet placed in a row take no part.
    std::vector<const Entry*> sorted;
    sorted.reserve(m_entries.size());
    for (const Entry* e : m_entries)
        if (e->placed)
            sorted.push_back(e);
    const bool across = m->is_across();
    const std::int32_t r0 = across ? m_rect.left : m_rect.top, r1 = across ? m_rect.right : m_rect.bottom;
    return walk(sorted, s, r0, r1, across, m->settings().straight_progress_line, m->IsTimeScalaReversed());
}

void CProgressLineDo::Draw(HDC dc, long, CDrawArea*) {
    if (!m_visible)
        return;
    const std::vector<POINT> line = points();
    if (line.size() < 2)
        return;
    const int saved = ::SaveDC(dc);
    const int width = width_pixels();
    gdi.SetPen(dc, PS_SOLID, width, m_colour);
    // The line runs through every row shown; only its legs that reach the clip are stroked, with one
    // more each side so that their joins stay as the whole line has them.
    std::size_t first = 0, last = line.size() - 1;
    if (RECT clip{}; ::GetClipBox(dc, &clip) != ERROR) {
        ::InflateRect(&clip, width + 1, width + 1);
        const auto reaches = [&](std::size_t i) {
            const POINT a = line[i], b = line[i + 1];
            return std::max(a.x, b.x) >= clip.left && std::min(a.x, b.x) < clip.right &&
                   std::max(a.y, b.y) >= clip.top && std::min(a.y, b.y) < clip.bottom;
        };
        std::size_t lo = line.size(), hi = 0;
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            if (reaches(i)) {
                lo = std::min(lo, i);
                hi = i + 1;
            }
        if (lo < line.size()) {
            first = lo > 0 ? lo - 1 : 0;
            last = std::min(hi + 1, line.size() - 1);
        } else {
            first = last = 0; // no leg reaches it
        }
    }
    if (last > first) {
        const int count = static_cast<int>(last - first + 1);
        const CGanttDrawManager* m = manager();
        if (const CSuperLineInfo* styled = m ? m->GetReportSuperLine() : nullptr;
            styled && m->IsReportSuperLineActive()) {
            const long size = m->convSLScaling2DP(m_scaling);
            styled->DrawPolyLineLP(dc, line.data() + first, count, size, size, size, 1,
                                   CSuperLineInfo::draw_line, m->IsTimeScalaReversed() ? 0 : 1);
        } else {
            ::Polyline(dc, line.data() + first, count);
        }
    }
    // The status date itself, thin and straight.
    gdi.SetPen(dc, PS_SOLID, 1, m_colour);
    ::MoveToEx(dc, line.front().x, line.front().y, nullptr);
    ::LineTo(dc, line.back().x, line.back().y);
    ::RestoreDC(dc, saved);
}
