#include "charts/Activity_line_shape.h"

#include "charts/Shape_arena.h"
#include "charts/Shape_property_record.h"
#include "figura/CDrawArea.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/activity_span.h"
#include "figura/gdi_objects.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int line_width = 2;
constexpr int milestone_half = 5;
constexpr int label_height = 16;
// A generous width per character, for the room a name takes.
constexpr int label_char_width = 8;

// The squared distance from p to the segment a-b.
double distance_sq_to_segment(POINT p, POINT a, POINT b) noexcept {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

RECT handle_around(POINT p) noexcept {
    const int h = CShape::handle_size / 2;
    return RECT{p.x - h, p.y - h, p.x + h + 1, p.y + h + 1};
}

// Lives as long as the process: lines are deleted by their managers until its very end.
Shape_arena& line_arena() {
    static Shape_arena* arena = new Shape_arena(sizeof(Activity_line_shape));
    return *arena;
}

} // namespace

void* Activity_line_shape::operator new(std::size_t size) {
    // A class derived from the line is larger: it comes from the heap.
    return size == sizeof(Activity_line_shape) ? line_arena().allocate() : ::operator new(size);
}

void Activity_line_shape::operator delete(void* p, std::size_t size) noexcept {
    if (size == sizeof(Activity_line_shape))
        line_arena().deallocate(p);
    else
        ::operator delete(p);
}

std::size_t Activity_line_shape::arena_objects() noexcept {
    return line_arena().live_objects();
}

Activity_line_shape::Activity_line_shape(CShapeManager* pManager) : CShape(pManager) {
    set_shape_kind(object_kind);
}

Activity_line_shape::~Activity_line_shape() = default;

std::string Activity_line_shape::GetName() const {
    return NameOf(GetDocumentItem());
}

std::string Activity_line_shape::NameOf(const qItem* activity) {
    variant v;
    return activity && activity->GetProperty(nullptr, "Name", v) ? v.ToString().str() : std::string();
}

bool Activity_line_shape::ReadPlacement(const qItem* activity, const Shape_property_record& record,
                                        Placement& out) {
    if (!activity)
        return false;
    const Activity_numbers& n = record.activity_numbers(activity->get_type());
    if (n.StartDate < 0 || n.EndDate < 0)
        return false;
    out.start.SetData(Shape_property_record::read_start_raw(activity, n));
    out.end.SetData(Shape_property_record::read_finish_raw(activity, n));
    out.end_is_last_day = n.end_is_last_day;
    out.startLocation = Shape_property_record::read_double(activity, n.StartLoc);
    out.endLocation = Shape_property_record::read_double(activity, n.EndLoc);
    out.colour = n.Color >= 0
                     ? static_cast<COLORREF>(Shape_property_record::read_long(activity, n.Color)) & 0xFFFFFF
                     : COLORREF{0};
    // The critical path stands out in the colour the Gantt charts give critical bars.
    if (n.Critical >= 0 && Shape_property_record::read_long(activity, n.Critical) != 0)
        out.colour = critical_colour;
    return true;
}

bool Activity_line_shape::ReadActivity(const qItem* activity, const Shape_property_record& record) {
    Placement p;
    if (!ReadPlacement(activity, record, p))
        return false;
    SetPoints(p.start, p.startLocation, p.end, p.endLocation);
    m_endIsLastDay = p.end_is_last_day;
    // A colour of 0 is the default: black lines would read as the raster.
    if (p.colour != 0)
        m_colour = p.colour;
    else if (m_colour == critical_colour) // no longer critical
        m_colour = default_colour;
    return true;
}

void Activity_line_shape::SetPoints(vq_date start, double startLocation, vq_date end, double endLocation) {
    m_start = start;
    m_end = end;
    m_startLoc = startLocation;
    m_endLoc = endLocation;
    forget_ends();
}

const CTimeLocShapeManager* Activity_line_shape::chart_manager() const {
    return dynamic_cast<const CTimeLocShapeManager*>(GetShapeManager());
}

Activity_line_shape::Ends Activity_line_shape::ends() const {
    const CShapeManager* owner = GetShapeManager();
    // A stamp is never 0 and never another manager's, so a kept pair stands only for this mapping.
    const std::uint64_t stamp = owner ? owner->GetMappingStamp() : 0;
    const float zoom = stamp ? owner->GetCurrentZoom() : 0.0f;
    if (stamp && stamp == m_endsStamp && zoom == m_endsZoom)
        return m_ends;
    const CTimeLocShapeManager* m = chart_manager();
    if (!m)
        return Ends{POINT{0, 0}, POINT{0, 0}};
    m_ends = Ends{m->TimeLoc2Draw(m_start, m_startLoc), m->TimeLoc2Draw(m_end, m_endLoc)};
    m_endsStamp = m->GetMappingStamp();
    m_endsZoom = m->GetCurrentZoom();
    return m_ends;
}

POINT Activity_line_shape::StartPoint() const {
    return ends().start;
}

POINT Activity_line_shape::EndPoint() const {
    return ends().end;
}

RECT Activity_line_shape::GetRect(const CDrawArea*, long) const {
    const POINT a = StartPoint(), b = EndPoint();
    RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (IsMilestone())
        ::InflateRect(&r, milestone_half, milestone_half);
    return r;
}

RECT Activity_line_shape::GetDrawRect(const CDrawArea* pArea) const {
    RECT r = GetRect(pArea);
    const POINT a = StartPoint(), b = EndPoint();
    // The name sits right of the middle of the line, above it.
    const LONG mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const RECT label{mx + 4, my - label_height - 2,
                     mx + 8 + label_char_width * static_cast<LONG>(GetName().size()), my};
    ::UnionRect(&r, &r, &label);
    ::InflateRect(&r, handle_size, handle_size);
    return r;
}

void Activity_line_shape::Draw(HDC dc, long, CDrawArea* pArea) {
    const auto [a, b] = ends();
    DrawActivity(dc, pArea, a, b, m_colour, IsMilestone(), GetDocumentItem());
}

void Activity_line_shape::DrawActivity(HDC dc, CDrawArea* pArea, POINT a, POINT b, COLORREF colour,
                                       bool milestone, const qItem* activity) {
    // A dense view draws a stroke once however many lines share it, and only the names that have room.
    if (pArea && !pArea->ClaimStroke(a, b, milestone ? -line_width : line_width, colour))
        return;
    gdi.SetPen(dc, PS_SOLID, line_width, colour);
    ::MoveToEx(dc, a.x, a.y, nullptr);
    ::LineTo(dc, b.x, b.y);
    if (milestone) {
        gdi.SetBrush(dc, colour);
        const POINT diamond[4] = {{a.x, a.y - milestone_half},
                                  {a.x + milestone_half, a.y},
                                  {a.x, a.y + milestone_half},
                                  {a.x - milestone_half, a.y}};
        ::Polygon(dc, diamond, 4);
    }
    if (const std::string name = NameOf(activity); !name.empty()) {
        const LONG mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        const RECT label{mx + 4, my - label_height,
                         mx + 4 + label_char_width * static_cast<LONG>(name.size()), my};
        if (pArea && !pArea->ClaimLabelRoom(label))
            return;
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(0x30, 0x30, 0x30));
        ::TextOut(dc, label.left, label.top, name.c_str(), static_cast<int>(name.size()));
    }
}

void Activity_line_shape::DrawTracker(HDC dc, long, CDrawArea*) {
    const win32::Brush black{::CreateSolidBrush(RGB(0, 0, 0))};
    for (const POINT p : {StartPoint(), EndPoint()}) {
        const RECT h = handle_around(p);
        ::FillRect(dc, &h, black.get());
    }
}

void Activity_line_shape::HighLight(HDC dc, CDrawArea*) {
    const POINT a = StartPoint(), b = EndPoint();
    gdi.SetPen(dc, PS_SOLID, line_width + 4, RGB(0xC8, 0xDC, 0xFF));
    ::MoveToEx(dc, a.x, a.y, nullptr);
    ::LineTo(dc, b.x, b.y);
    gdi.SetPen(dc, PS_SOLID, line_width, m_colour);
    ::MoveToEx(dc, a.x, a.y, nullptr);
    ::LineTo(dc, b.x, b.y);
}

long Activity_line_shape::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo,
                                  CDrawArea* pArea) {
    const POINT p{x, y};
    const POINT a = StartPoint(), b = EndPoint();
    const bool selected = pArea && pArea->IsSelected(this);
    const bool handles = nKind == 0 || (nKind & shape_hit::kind_handles) != 0;
    const bool any_body = nKind == 0 || (nKind & shape_hit::kind_any_body) != 0;
    const bool selected_body = (nKind & shape_hit::kind_selected_body) != 0;
    const long slack = std::max<long>(nPrecision, 0) + hit_slack;
    long code = shape_hit::none;
    if (handles && selected && CanBeTracked(pArea)) {
        for (const auto& [end, hit] :
             {std::pair{a, long{shape_hit::top_left}}, std::pair{b, long{shape_hit::bottom_right}}}) {
            RECT box = handle_around(end);
            ::InflateRect(&box, static_cast<int>(nPrecision), static_cast<int>(nPrecision));
            if (code == shape_hit::none && ::PtInRect(&box, p))
                code = hit;
        }
    }
    if (code == shape_hit::none && (any_body || (selected_body && selected))) {
        const double reach = IsMilestone() ? slack + milestone_half : slack;
        if (distance_sq_to_segment(p, a, b) <= reach * reach)
            code = shape_hit::body;
    }
    if (code != shape_hit::none && pInfo) {
        pInfo->shape = this;
        pInfo->code = code;
        pInfo->cursor = code == shape_hit::body ? 0 : 32646; // IDC_SIZEALL on an end
    }
    return code;
}

int Activity_line_shape::DaysForPixels(long pixels) const {
    const CTimeLocShapeManager* m = chart_manager();
    if (!m)
        return 0;
    const bool across = m->GetHorzAxeMode() == CTimeLocShapeManager::axis_time;
    const POINT a = m->TimeLoc2Draw(m_start, m_startLoc);
    const POINT b = m->TimeLoc2Draw(m_start + vq_date::minutes_per_day, m_startLoc);
    const double per_day = across ? b.x - a.x : b.y - a.y;
    if (per_day == 0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(pixels) / per_day));
}

bool Activity_line_shape::OnBeginTracking(long, CDrawArea*) {
    m_drag = std::make_unique<Drag>(Drag{m_start, m_end, 0, 0});
    return true;
}

bool Activity_line_shape::Track(long dx, long dy, long nHitCode, CDrawArea*) {
    if (!m_drag)
        return false;
    const CTimeLocShapeManager* m = chart_manager();
    const bool across = !m || m->GetHorzAxeMode() == CTimeLocShapeManager::axis_time;
    m_drag->dx += across ? dx : dy;
    m_drag->hit = nHitCode;
    const int minutes = DaysForPixels(m_drag->dx) * vq_date::minutes_per_day;
    const bool moves_start = nHitCode == shape_hit::body || nHitCode == shape_hit::top_left;
    const bool moves_end = nHitCode == shape_hit::body || nHitCode == shape_hit::bottom_right;
    m_start = moves_start ? m_drag->start + minutes : m_drag->start;
    m_end = moves_end ? m_drag->end + minutes : m_drag->end;
    forget_ends();
    // A handle never takes its end past the other: a line of days keeps one, a milestone none.
    const int least = std::min(vq_date::minutes_per_day, m_drag->end - m_drag->start);
    if (m_end - m_start < least) {
        if (nHitCode == shape_hit::top_left)
            m_start = m_end - least;
        else
            m_end = m_start + least;
    }
    return true;
}

bool Activity_line_shape::OnEndTracking(long, CDrawArea*) {
    if (!m_drag)
        return false;
    const Drag began = *m_drag;
    m_drag.reset();
    qItem* activity = GetDocumentItem();
    if (!activity || activity->is_deleted() || (m_start == began.start && m_end == began.end))
        return true;
    qThread* thread = Qarta_server::get_current_calling_thread();
    // The later date first, so that no moment has an end before its start.
    const bool later = m_start > began.start || m_end > began.end;
    // An End that is the last day takes the day the line now ends in.
    const vq_date end = m_endIsLastDay ? activity_span::last_day_of(m_end) : m_end;
    const std::pair<const char*, vq_date> writes[2] = {{"End", end}, {"Start", m_start}};
    for (int i = 0; i < 2; ++i) {
        const auto& [name, date] = writes[later ? i : 1 - i];
        activity->SetProperty(thread, name, variant(date));
    }
    if (thread)
        thread->commit_transaction();
    return true;
}

std::string Activity_line_shape::GetShapeToolTip(POINT) const {
    const std::string name = GetName();
    if (name.empty())
        return std::string();
    return name + " " + m_start.GetFormattedDate("dd.MM.yyyy").c_str() + " - " +
           m_end.GetFormattedDate("dd.MM.yyyy").c_str();
}
