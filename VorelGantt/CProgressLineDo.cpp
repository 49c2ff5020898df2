#include "VorelGantt/CProgressLineDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/gantt_axis.h"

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
#include <unordered_map>

namespace {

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
}

CProgressLineDo::~CProgressLineDo() {
    link(nullptr, 0);
    for (Entry* e : m_entries)
        delete e;
    m_entries.remove_all();
}

iSensor_class& CProgressLineDo::sensor_class() {
    // Flag 4: a value the line is placed or drawn by; a change reads them again and redraws.
    static iSensor_class sensors(&CEntityDrawObject::base_sensor_class(), 6, 0, "CProgressLineDo",
                                 {
                                     {8000, nullptr, 4, &sensor_calls<&CProgressLineDo::OnValueSensor>},
                                     {8001, nullptr, 4, &sensor_calls<&CProgressLineDo::OnValueSensor>},
                                     {8002, nullptr, 4, &sensor_calls<&CProgressLineDo::OnValueSensor>},
                                     {8003, nullptr, 4, &sensor_calls<&CProgressLineDo::OnValueSensor>},
                                     {8004, nullptr, 4, &sensor_calls<&CProgressLineDo::OnValueSensor>},
                                     {8005, nullptr, 4, &sensor_calls<&CProgressLineDo::OnLayerSensor>},
                                 });
    return sensors;
}

CGanttDrawManager* CProgressLineDo::manager() const noexcept {
    return dynamic_cast<CGanttDrawManager*>(GetShapeManager());
}

void CProgressLineDo::set_project(qItem* project) {
    if (project && project->is_deleted())
        project = nullptr;
    if (m_server.GetServerItem() == project) {
        read_values(false); // what changed since is drawn now, whether or not it was told yet
        return;
    }
    link(nullptr, 0);
    m_server.SetServerItem(project);
    for (const iSensor_row& row : GetSensorClass()->rows())
        SensorSetExpression(row.id, "");
    if (project) {
        qEngine_resources::instance().fetch_templates().SetSensorsExpression(line_template, *this);
        link(&m_server, 0);
    }
    // Set as the chart is laid out for its paint: that paint draws the line.
    read_values(false);
}

void CProgressLineDo::OnValueSensor(long, long, long, void*) {
    read_values();
}

void CProgressLineDo::OnLayerSensor(long, long, long, void*) {}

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
        const variant date = SensorGetExpression(8000).empty() ? vorel_gantt::item_property(project, "StatusDate")
                                                               : value(8000);
        if (date.GetType() == variant::vt_date)
            m_status = date.GetDate();
    }
    m_visible = SensorGetExpression(8001).empty() || bound_whole_number(value(8001)) != 0;
    m_colour = SensorGetExpression(8002).empty() ? default_colour
                                                 : static_cast<COLORREF>(bound_whole_number(value(8002))) & 0xFFFFFF;
    m_width_pt = std::clamp(read_double(value(8003), default_width_pt), 0.0, 72.0);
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
        for (const auto& e : m_entries)
            if (e->task.get() == static_cast<h_target*>(face))
                return true;
        if (bound_whole_number(task->sensor_value(9100)) != 0)
            return true;
        auto entry = std::make_unique<Entry>();
        entry->task = static_cast<CFitClient*>(task);
        m_entries.push_back(entry.get());
        entry.release();
        m_needs_sort = true;
        return true;
    }
    case gantt_event::task_removed: {
        // Asked while the task is being destroyed: only its identity is compared.
        const h_target* target = CFitFace::from_fit_handle(static_cast<kernel::handle_t>(a));
        if (!target)
            return true;
        for (std::int32_t i = 0; i < m_entries.get_count(); ++i)
            if (Entry* e = m_entries.get_at(i); e->task.get() == target) {
                m_entries.remove_at(i);
                delete e;
                break;
            }
        return true;
    }
    case gantt_event::task_layer_invalidated:
    case gantt_event::task_progress_changed:
        return true;
    default:
        return CEntityDrawObject::OnEvent(nCode, a, b);
    }
}

std::int32_t CProgressLineDo::status_coordinate() const {
    const CGanttDrawManager* m = manager();
    return m ? m->axis().at(m_status) : 0;
}

void CProgressLineDo::refresh_entries(std::int32_t s) {
    CGanttDrawManager* m = manager();
    if (!m)
        return;
    // The rows the manager laid out last, by the activities they show.
    std::unordered_map<std::uint32_t, const Graphics_row*> rows;
    for (const Graphics_row& row : m->laid_rows().rows) {
        if (!row.item)
            continue;
        rows.emplace(row.item, &row);
        for (const std::uint32_t hosted : row.hosted)
            rows.emplace(hosted, &row);
    }
    const bool across = m->is_across();
    const vorel_gantt::Time_axis& axis = m->axis();
    for (const auto& e : m_entries) {
        auto* task = dynamic_cast<CGanttTaskDo*>(static_cast<CFitClient*>(e->task.get()));
        if (!task || !task->GetShapeManager())
            continue;
        const auto found = rows.find(task->get_item());
        if (found == rows.end())
            continue; // no row now: the entry keeps what it had
        const RECT r = task->GetRect();
        const auto& d = task->data();
        if (!e->placed || e->row_key != found->second->start)
            m_needs_sort = true;
        e->placed = true;
        e->row_start = found->second->start;
        e->row_end = found->second->end;
        e->row_key = found->second->start;
        e->percent = static_cast<std::int32_t>(std::clamp(d.progress, 0.0, 100.0));
        e->task_start = across ? r.top : r.left;
        e->band_row = bound_whole_number(task->sensor_value(8401)) != 0;
        if (e->band_row || d.start.IsNull()) {
            e->progress = s;
            continue;
        }
        // Where the work stands: the task's progress date when it gives one, else its dates
        // interpolated by the per cent complete.
        const variant at = task->sensor_value(8014);
        if (at.GetType() == variant::vt_date && !at.GetDate().IsNull()) {
            e->progress = axis.at(at.GetDate());
        } else {
            const std::int32_t t0 = axis.at(d.start), t1 = axis.at(d.end.IsNull() ? d.start : d.end);
            e->progress = t0 + static_cast<std::int32_t>(std::lround((t1 - t0) * d.progress / 100.0));
        }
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
    const auto point = [across](std::int32_t t, std::int32_t r) { return across ? POINT{r, t} : POINT{t, r}; };
    std::vector<POINT> points;
    points.push_back(point(s, r0));
    std::int32_t t = s, r = r0;
    POINT pending = point(s, r0);
    for (std::size_t i = 0; !straight && i < sorted.size();) {
        std::size_t j = i;
        while (j < sorted.size() && sorted[j]->row_key == sorted[i]->row_key)
            ++j;
        const Entry* chosen = choose(sorted.data() + i, sorted.data() + j, s, reversed);
        if (!chosen || !chosen->task.get()) {
            points.push_back(point(s, r));
            t = s;
        } else {
            // Every task bar of this chart agrees to bend the line.
            points.push_back(point(t, chosen->row_start));
            points.push_back(point(chosen->progress, chosen->row_start));
            points.push_back(point(chosen->progress, chosen->row_end));
            t = chosen->progress;
            r = chosen->row_end;
            pending = point(s, chosen->row_end);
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
    return walk(sorted, s, r0, r1, across, m->settings().straight_progress_line, false);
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
    if (last > first)
        ::Polyline(dc, line.data() + first, static_cast<int>(last - first + 1));
    // The status date itself, thin and straight.
    gdi.SetPen(dc, PS_SOLID, 1, m_colour);
    ::MoveToEx(dc, line.front().x, line.front().y, nullptr);
    ::LineTo(dc, line.back().x, line.back().y);
    ::RestoreDC(dc, saved);
}
