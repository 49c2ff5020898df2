#include "VorelGantt/CWFTaskDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/gantt_axis.h"

#include "figura/blend.h"
#include "figura/gdi_objects.h"
#include "vqcore/variant.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <algorithm>

using vorel_gantt::item_property;

CWFTaskDo::CWFTaskDo(iSensor_class* pSensorClass, CShapeManager* pManager)
    : CEntityDrawObject(pSensorClass ? pSensorClass : &sensor_class(), 20, pManager) {}

CWFTaskDo::~CWFTaskDo() = default;

iSensor_class& CWFTaskDo::sensor_class() {
    static iSensor_class sensors("CWFTaskDo", &CEntityDrawObject::base_sensor_class(), {});
    return sensors;
}

void CWFTaskDo::ReadData() {
    m_data = Task_data{};
    const qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    if (!item || item->is_deleted())
        return;
    m_data.start = item_property(item, "Start").GetDate();
    m_data.end = item_property(item, "End").GetDate();
    if (!m_data.start.IsNull() && !m_data.end.IsNull() && m_data.end < m_data.start)
        std::swap(m_data.start, m_data.end);
    const variant progress = item_property(item, "Progress");
    if (!progress.IsEmpty() && progress.GetType() != variant::vt_string) {
        try {
            m_data.progress = std::clamp(Var2Double(progress), 0.0, 100.0);
        } catch (...) {
            m_data.progress = 0.0; // a value that is no number shows no progress
        }
    }
    m_data.milestone = !m_data.start.IsNull() && m_data.start == m_data.end;
    const variant code = item_property(item, "Code");
    const variant name = item_property(item, "Name");
    if (code.GetType() == variant::vt_string)
        m_data.code = code.GetString().str();
    if (name.GetType() == variant::vt_string)
        m_data.name = name.GetString().str();
}

void CWFTaskDo::show_dates(vq_date start, vq_date end) noexcept {
    m_data.start = start;
    m_data.end = end;
    m_data.milestone = !start.IsNull() && start == end;
}

bool CWFTaskDo::RunScript(long script, std::string* error) {
    const CGanttDrawManager* m = gantt_manager();
    const std::string text = m ? m->task_script(script) : std::string();
    if (text.empty())
        return true;
    qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    if (!item || item->is_deleted()) {
        if (error)
            *error = "The task's activity is gone.";
        return false;
    }
    try {
        Qarta_vm_commander vm;
        kernel::script::Value result;
        vm.execute_ui(result, text, kernel::script::Value::from_object(kernel::binding::item_object(item)));
        return true;
    } catch (const basic_exeption& e) {
        if (error)
            *error = e.text();
    }
    return false;
}

bool CWFTaskDo::ChangeDates(vq_date start, vq_date end, bool change_duration, std::string* error) {
    {
        Qarta_vm_commander vm;
        vm.set_value(start_variable, kernel::binding::to_value(variant(start)));
        vm.set_value(end_variable, kernel::binding::to_value(variant(end)));
        vm.set_value(duration_variable, kernel::script::Value::from_bool(change_duration));
    }
    const bool ok = RunScript(date_change_script, error);
    // Whatever the script did, the bar shows the activity as it stands now.
    ReadData();
    return ok;
}

bool CWFTaskDo::OnDragEnded(long hit, std::string* error) {
    if (const CGanttDrawManager* m = gantt_manager(); !m || m->task_script(end_drag_script).empty())
        return true;
    {
        Qarta_vm_commander vm;
        vm.set_value(duration_variable, kernel::script::Value::from_bool(hit == 19 || hit == 22));
    }
    return RunScript(end_drag_script, error);
}

std::string CWFTaskDo::GetTip() const {
    const CGanttDrawManager* m = gantt_manager();
    qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    if (!m || m->task_tip().empty() || !item || item->is_deleted())
        return {};
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v = vm.evaluate_ui(
            m->task_tip(), kernel::script::Value::from_object(kernel::binding::item_object(item)));
        return kernel::binding::to_variant(v).ToString().str();
    } catch (const basic_exeption&) {
        return {}; // a tip that cannot be worked out is no tip
    }
}

CGanttDrawManager* CWFTaskDo::gantt_manager() const noexcept {
    return dynamic_cast<CGanttDrawManager*>(GetShapeManager());
}

COLORREF CWFTaskDo::fill_colour() const {
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->settings().bar_colour : Gantt_settings{}.bar_colour;
}

COLORREF CWFTaskDo::frame_colour() const {
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->settings().frame_colour : Gantt_settings{}.frame_colour;
}

void CWFTaskDo::diamond(const RECT& r, POINT (&points)[4]) noexcept {
    const LONG cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    points[0] = POINT{cx, r.top};
    points[1] = POINT{r.right, cy};
    points[2] = POINT{cx, r.bottom};
    points[3] = POINT{r.left, cy};
}

void CWFTaskDo::Draw(HDC dc, long, CDrawArea*) {
    const RECT r = GetRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const Gantt_settings s = gantt_manager() ? gantt_manager()->settings() : Gantt_settings{};
    if (m_data.milestone) {
        POINT points[4];
        diamond(r, points);
        gdi.SetPen(dc, PS_SOLID, 1, s.milestone_colour);
        gdi.SetBrush(dc, s.milestone_colour);
        ::Polygon(dc, points, 4);
        return;
    }
    const COLORREF fill = fill_colour();
    // Rounded corners: an ellipse of that share of the bar's thickness.
    const LONG thickness = IsHorizontal() ? r.bottom - r.top : r.right - r.left;
    const int round = static_cast<int>(thickness * s.corner_radius / 100);
    if (s.shadow) {
        RECT shade = r;
        ::OffsetRect(&shade, 2, 2);
        gdi.SetPen(dc, PS_NULL, 0, 0);
        gdi.SetBrush(dc, RGB(160, 160, 160));
        ::RoundRect(dc, shade.left, shade.top, shade.right + 1, shade.bottom + 1, round, round);
    }
    auto paint = [&](HDC target) {
        const int saved = ::SaveDC(target);
        if (round > 1) {
            HRGN clip = ::CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, round, round);
            ::ExtSelectClipRgn(target, clip, RGN_AND);
            ::DeleteObject(clip);
        }
        if (s.gradient)
            Gradient_mgr::instance().draw_color_gradient_shaded(target, fill, 50, r, IsHorizontal() ? 34 : 33,
                                                                0, 1);
        else {
            HBRUSH brush = ::CreateSolidBrush(fill);
            ::FillRect(target, &r, brush);
            ::DeleteObject(brush);
        }
        // The progress: a darker band through the middle of the bar, from its start.
        if (m_data.progress > 0.0) {
            RECT done = r;
            if (IsHorizontal()) {
                done.right = r.left + static_cast<LONG>((r.right - r.left) * m_data.progress / 100.0);
                const LONG third = (r.bottom - r.top) / 3;
                done.top += third;
                done.bottom -= third;
            } else {
                done.bottom = r.top + static_cast<LONG>((r.bottom - r.top) * m_data.progress / 100.0);
                const LONG third = (r.right - r.left) / 3;
                done.left += third;
                done.right -= third;
            }
            if (done.right > done.left && done.bottom > done.top) {
                HBRUSH brush = ::CreateSolidBrush(s.progress_colour);
                ::FillRect(target, &done, brush);
                ::DeleteObject(brush);
            }
        }
        ::RestoreDC(target, saved);
        if (round > 1) {
            gdi.SetPen(target, PS_SOLID, 1, frame_colour());
            ::SelectObject(target, ::GetStockObject(NULL_BRUSH));
            ::RoundRect(target, r.left, r.top, r.right, r.bottom, round, round);
            return;
        }
        HBRUSH frame = ::CreateSolidBrush(frame_colour());
        ::FrameRect(target, &r, frame);
        ::DeleteObject(frame);
    };
    if (s.fade_alpha > 0) {
        CBlendDC blend(dc, s.fade_alpha, r);
        paint(blend);
    } else
        paint(dc);
}

long CWFTaskDo::HitTest(int x, int y, long, long nPrecision, HitTestInfo* pInfo, CDrawArea*) {
    RECT r = GetRect();
    const LONG slack = std::max<long>(nPrecision, 0);
    ::InflateRect(&r, slack, slack);
    if (!::PtInRect(&r, POINT{x, y}))
        return 0;
    if (pInfo) {
        pInfo->shape = this;
        pInfo->code = 1;
        pInfo->text = m_data.code.empty() ? m_data.name : m_data.code + " " + m_data.name;
    }
    return 1;
}

CTracker* CWFTaskDo::GetTracker(CDrawArea*) {
    // Link handles only where the link tools are there to drag them.
    CWFTaskTracker& links = CWFTaskTracker::links();
    links.SetShape(this);
    if (links.GetTool(CWFTaskTracker::start_link_handle, 0, nullptr))
        return &links;
    CWFTaskTracker& plain = CWFTaskTracker::plain();
    plain.SetShape(this);
    return &plain;
}
