#include "figura/CTrackTool.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Drag_loop.h"
#include "figura/edit_tools.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/script_interpreter.h"
#include "win32/gdi_scoped.h"

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Keeps the loop semaphore raised while a tool runs its own message loop.
class Tool_loop_guard {
public:
    Tool_loop_guard() noexcept { ++tool_message_loop_semaphore; }
    ~Tool_loop_guard() { --tool_message_loop_semaphore; }
    Tool_loop_guard(const Tool_loop_guard&) = delete;
    Tool_loop_guard& operator=(const Tool_loop_guard&) = delete;
};

RECT track_tool_normalised(POINT a, POINT b) noexcept {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

// ---- track tool --------------------------------------------------------------------------------------

CTrackTool::~CTrackTool() = default;

void CTrackTool::InitPrimitives() {
    m_track.last = m_track.current = m_track.start;
    m_track.dx = m_track.dy = 0;
    m_track.total_dx = m_track.total_dy = 0;
    m_track.moved = false;
}

std::vector<CShape*> CTrackTool::tracked_shapes() const {
    return pressed_or_selected_shapes();
}

std::vector<CShape*> CTrackTool::pressed_or_selected_shapes() const {
    std::vector<CShape*> shapes;
    CDrawArea* area = m_track.area;
    if (!area)
        return shapes;
    if (m_track.hit_code >= shape_hit::top) {
        if (m_track.shape && m_track.shape->CanBeTracked(area))
            shapes.push_back(m_track.shape);
        return shapes;
    }
    for (int i = 0; i < area->GetSelectionCount(); ++i)
        if (CShape* shape = area->GetSelectedAt(i); shape->CanBeTracked(area))
            shapes.push_back(shape);
    if (shapes.empty() && m_track.shape && m_track.shape->CanBeTracked(area))
        shapes.push_back(m_track.shape);
    return shapes;
}

void CTrackTool::NofifyObjectsOnBeginTracking() {
    InitPrimitives();
    for (CShape* shape : tracked_shapes())
        shape->OnBeginTracking(1, m_track.area);
}

void CTrackTool::NofifyObjectsOnEndTracking() {
    for (CShape* shape : tracked_shapes())
        shape->OnEndTracking(1, m_track.area);
}

void CTrackTool::DoMove() {
    CDrawArea* area = m_track.area;
    if (!area)
        return;
    CShapeManager* manager = area->GetShapeManager();
    const std::vector<CShape*> shapes = tracked_shapes();
    const long code = m_track.hit_code >= shape_hit::top ? m_track.hit_code : shape_hit::body;
    CShapeUpdateInfo damage;
    if (manager)
        manager->OnBeforeSingleTrack();
    for (CShape* shape : shapes) {
        damage.Add(shape);
        shape->Track(m_track.dx, m_track.dy, code, area);
        damage.Add(shape);
    }
    if (manager)
        manager->OnAfterSingleTrack();
    area->UpdateGlobal(0, 2, &damage);
}

void CTrackTool::step_to(POINT logical) {
    if (!m_bTracking)
        return;
    m_track.current = logical;
    m_track.dx = logical.x - m_track.last.x;
    m_track.dy = logical.y - m_track.last.y;
    if (m_track.dx == 0 && m_track.dy == 0)
        return;
    m_track.moved = true;
    DoMove();
    m_track.total_dx += m_track.dx;
    m_track.total_dy += m_track.dy;
    m_track.last = logical;
}

void CTrackTool::end_tracking(bool bCommit) {
    if (!m_bTracking)
        return;
    m_bEnding = true;
    m_bCommitting = bCommit;
    if (!bCommit && m_track.moved) {
        // Everything goes back the whole way it came.
        m_track.dx = -m_track.total_dx;
        m_track.dy = -m_track.total_dy;
        DoMove();
        m_track.total_dx = m_track.total_dy = 0;
    }
    NofifyObjectsOnEndTracking();
    m_bTracking = false;
    m_bEnding = false;
}

int CTrackTool::OnLButtonDown(int x, int y, int convert) {
    const SToolInitInfo& context = GetContext();
    if (!context.area || m_bTracking)
        return tool_result::none;
    const POINT p = Convert(x, y, convert);
    m_track = STrackContext{};
    m_track.area = context.area;
    m_track.start = p;
    HitTestInfo info;
    if (CShape* hit = context.area->HitTest(p.x, p.y, 0, 2, &info)) {
        m_track.shape = hit;
        m_track.hit_code = info.code;
    } else if (context.shape) {
        m_track.shape = context.shape;
        m_track.hit_code = shape_hit::body;
    }
    m_bTracking = true;
    NofifyObjectsOnBeginTracking();
    if (!m_bModal || !context.window)
        return tool_result::none;
    return RunMessageLoop();
}

int CTrackTool::RunMessageLoop() {
    const SToolInitInfo& context = GetContext();
    HWND window = context.window;
    if (!m_bTracking || !window)
        return tool_result::none;
    Tool_loop_guard guard;
    if (::GetCapture() != window)
        ::SetCapture(window);
    const Drag_loop_end end = run_drag_message_loop(window, [this](const MSG& msg) {
        const POINT client{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        step_to(Convert(client.x, client.y, 1));
        long zone = 0;
        if (m_track.area && m_track.area->IsInAutoScrollZone(client, zone))
            m_track.area->OnAutoScroll(zone);
        // A move without the button: it came up where this loop could not see it.
        return (msg.wParam & MK_LBUTTON) != 0;
    });
    if (end.stopped && ::GetCapture() == window)
        ::ReleaseCapture();
    if (!end.dropped && !end.stopped) {
        end_tracking(false);
        return tool_result::none;
    }
    if (end.dropped)
        step_to(Convert(GET_X_LPARAM(end.release.lParam), GET_Y_LPARAM(end.release.lParam), 1));
    const bool moved = m_track.moved;
    end_tracking(true);
    return moved ? tool_result::tracking_ended : tool_result::clicked;
}

int CTrackTool::OnMouseMove(int x, int y, int flag) {
    if (!m_bTracking)
        return tool_result::none;
    step_to(Convert(x, y, flag));
    return 1;
}

int CTrackTool::OnLButtonUp(int x, int y, int convert) {
    if (!m_bTracking)
        return tool_result::none;
    step_to(Convert(x, y, convert));
    const bool moved = m_track.moved;
    end_tracking(true);
    return moved ? tool_result::tracking_ended : tool_result::clicked;
}

int CTrackTool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_bTracking)
        return tool_result::none;
    end_tracking(false);
    return 1;
}

// ---- pointer tool ------------------------------------------------------------------------------------

CPointerTool::~CPointerTool() = default;

RECT CPointerTool::GetBandRect() const noexcept {
    return track_tool_normalised(m_bandStart, m_bandEnd);
}

namespace {

// A dotted rectangle over the logical one, drawn in the tool's window by inverting what is there:
// drawn twice, it is gone.
void draw_inverted_rect(const SToolInitInfo& context, const RECT& logical) {
    if (!context.window || !context.area || logical.right == logical.left || logical.bottom == logical.top)
        return;
    HDC dc = ::GetDC(context.window);
    if (!dc)
        return;
    const RECT r = context.area->AreaLP2Medium(logical);
    {
        const win32::Pen pen(::CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
        const win32::Selection pen_selected(dc, pen.get());
        const win32::Selection brush_selected(dc, ::GetStockObject(NULL_BRUSH));
        const int rop = ::SetROP2(dc, R2_NOTXORPEN);
        ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        ::SetROP2(dc, rop);
    }
    ::ReleaseDC(context.window, dc);
}

} // namespace

void CPointerTool::draw_band(const RECT& logical) const {
    draw_inverted_rect(GetContext(), logical);
}

int CPointerTool::RunTool(int x, int y, CTool* pTool, CTracker* pTracker, CShape* pShape) {
    if (!pTool)
        return 0;
    SToolInitInfo context = GetContext();
    context.tracker = pTracker;
    context.shape = pShape;
    pTool->InitContext(context);
    const int r = pTool->OnLButtonDown(x, y, 0);
    if (auto* track = dynamic_cast<CTrackTool*>(pTool);
        r == tool_result::none && track && track->IsTracking())
        m_pDragging = track;
    if (r & tool_result::tracking_ended)
        OnLButtonUp(x, y, 0);
    return (r & tool_result::not_moved) ? 2 : 1;
}

void CPointerTool::after_drag(int result, CShape* shape, bool bWasSelected, bool bShift) {
    CDrawArea* area = GetContext().area;
    if (result == 2 && area && bWasSelected && !bShift && area->IsSelected(shape))
        area->SelectShape(shape, true, false);
}

int CPointerTool::OnLButtonDown(int x, int y, int convert) {
    CDrawArea* area = GetContext().area;
    if (!area)
        return tool_result::none;
    if (IToolMessageSource* source = GetMessageSourceObject())
        source->OnToolPressBegin(*this);
    const POINT p = Convert(x, y, convert);
    const bool ctrl = TestKeyState(tool_key::ctrl) < 0;
    const bool shift = TestKeyState(tool_key::shift) < 0;
    HitTestInfo info;
    CShape* shape = area->HitTest(p.x, p.y, 0, 2, &info);
    if (!shape) {
        if (!ctrl && !shift) {
            area->UnselectAll();
            // A click beside every shape of a chart leaves the chart itself chosen.
            area->SelectAreaItem();
        }
        m_bBanding = true;
        m_bandStart = m_bandEnd = p;
        return 1;
    }
    CTool* tracker = info.tool ? info.tool : area->GetGraphicsManager()->GetTool(CDrawArea::track_tool_id);
    if (info.code >= shape_hit::top)
        return RunTool(p.x, p.y, tracker, nullptr, shape);
    if (ctrl) {
        if (area->IsSelected(shape))
            area->UnselectShape(shape);
        else
            area->SelectShape(shape, false, true);
        if (IToolMessageSource* source = GetMessageSourceObject())
            source->OnToolPressEnd(*this);
        return 1;
    }
    const bool was_selected = area->IsSelected(shape);
    if (!was_selected)
        area->SelectShape(shape, !shift, shift);
    m_pPressed = shape;
    m_bPressedWasSelected = was_selected;
    m_bPressShift = shift;
    const int r = RunTool(p.x, p.y, tracker, nullptr, shape);
    if (!m_pDragging)
        after_drag(r, shape, was_selected, shift);
    return r;
}

int CPointerTool::OnMouseMove(int x, int y, int flag) {
    CDrawArea* area = GetContext().area;
    if (!area)
        return tool_result::none;
    if (m_pDragging)
        return m_pDragging->OnMouseMove(x, y, flag);
    const POINT p = Convert(x, y, flag);
    if (m_bBanding) {
        draw_band(GetBandRect());
        m_bandEnd = p;
        draw_band(GetBandRect());
        return 1;
    }
    HitTestInfo info;
    CShape* shape = area->HitTest(p.x, p.y, shape_hit::kind_handles | shape_hit::kind_any_body, 2, &info);
    if (shape && info.code >= shape_hit::top)
        area->SetSystemCursor(info.cursor ? info.cursor : 32512);
    else
        area->SetSystemCursor(shape ? 32646 : 32512);
    area->HiLightFigure(shape);
    return tool_result::none;
}

int CPointerTool::OnLButtonUp(int x, int y, int convert) {
    CDrawArea* area = GetContext().area;
    int result = tool_result::none;
    if (CTrackTool* drag = m_pDragging) {
        m_pDragging = nullptr;
        const int r = drag->OnLButtonUp(x, y, convert);
        after_drag((r & tool_result::not_moved) ? 2 : 1, m_pPressed, m_bPressedWasSelected, m_bPressShift);
        result = r;
    }
    if (m_bBanding && area) {
        draw_band(GetBandRect());
        m_bandEnd = Convert(x, y, convert);
        m_bBanding = false;
        const bool add = TestKeyState(tool_key::ctrl) < 0 || TestKeyState(tool_key::shift) < 0;
        area->SelectShapesInRect(GetBandRect(), add);
        result = 1;
    }
    m_bBanding = false;
    if (IToolMessageSource* source = GetMessageSourceObject())
        source->OnToolPressEnd(*this);
    return result;
}

// ---- link tool ---------------------------------------------------------------------------------------

CLinkTool::~CLinkTool() = default;

namespace {

// A shape the tool keeps from one message to the next, answered only while the manager that held it
// when it was kept still holds it.
CShape* still_held(CShape* shape, const CShapeManager* held_in, const CDrawArea* area) noexcept {
    if (!shape)
        return nullptr;
    if (!held_in)
        return shape;
    const CShapeManager* now = area ? area->GetShapeManager() : nullptr;
    return now == held_in && held_in->HoldsShape(shape) ? shape : nullptr;
}

} // namespace

std::string CLinkTool::GetTemplateString(const char* field) const {
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    const long id = GetLinkTemplate();
    return id > 0 && templates.is_template(id) ? templates.GetTemplateField(id, field) : std::string();
}

CShape* CLinkTool::GetTrackedShape() const noexcept {
    return still_held(m_pTracked, m_pTrackedIn, GetTrackContext().area);
}

void CLinkTool::SetTrackedShape(CShape* pShape) noexcept {
    m_pTracked = pShape;
    const CDrawArea* area = GetTrackContext().area;
    m_pTrackedIn = pShape && area ? area->GetShapeManager() : nullptr;
}

CShape* CLinkTool::GetLinkTarget(POINT logical, long& hit) const {
    hit = 0;
    const STrackContext& track = GetTrackContext();
    if (!track.area)
        return nullptr;
    HitTestInfo info;
    CShape* target = track.area->HitTest(logical.x, logical.y, shape_hit::kind_any_body, 2, &info);
    if (!target || target == GetTrackedShape())
        return nullptr;
    hit = info.code;
    return target;
}

CShape* CLinkTool::get_link_target(POINT logical, long& hit, CDrawArea** ppTargetArea) const {
    CShape* target = GetLinkTarget(logical, hit);
    if (ppTargetArea)
        *ppTargetArea = target ? GetTrackContext().area : nullptr;
    return target;
}

int CLinkTool::OnBeginTracking(int x, int y, int nFlags) {
    CInsertFigureTool::OnBeginTracking(x, y, nFlags);
    SetTrackedShape(GetTrackContext().shape);
    return 0;
}

void CLinkTool::NofifyObjectsOnBeginTracking() {
    // The pressed shape stays where it is: only the line follows the mouse.
    InitPrimitives();
    m_bLineShown = false;
    const STrackContext& track = GetTrackContext();
    OnBeginTracking(track.start.x, track.start.y, 0);
}

void CLinkTool::draw_line(POINT to) const {
    const SToolInitInfo& context = GetContext();
    const STrackContext& track = GetTrackContext();
    if (!context.window || !context.area)
        return;
    HDC dc = ::GetDC(context.window);
    if (!dc)
        return;
    const POINT from = context.area->AreaLP2Medium(track.start), end = context.area->AreaLP2Medium(to);
    {
        const win32::Pen pen(::CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
        const win32::Selection pen_selected(dc, pen.get());
        const int rop = ::SetROP2(dc, R2_NOTXORPEN);
        ::MoveToEx(dc, from.x, from.y, nullptr);
        ::LineTo(dc, end.x, end.y);
        ::SetROP2(dc, rop);
    }
    ::ReleaseDC(context.window, dc);
}

void CLinkTool::DoMove() {
    if (m_bLineShown)
        draw_line(m_lineEnd);
    m_bLineShown = false;
    if (IsEnding())
        return;
    m_lineEnd = GetTrackContext().current;
    draw_line(m_lineEnd);
    m_bLineShown = true;
}

CShape* CLinkTool::FindTarget(POINT logical) const {
    long hit = 0;
    return GetLinkTarget(logical, hit);
}

void CLinkTool::EndLinkAction() {
    CShape* tracked = GetTrackedShape();
    const STrackContext& track = GetTrackContext();
    if (!tracked || !track.area)
        return;
    long hit = 0;
    CShape* target = CanLinkBetweenViews() ? get_link_target(track.current, hit, nullptr)
                                           : GetLinkTarget(track.current, hit);
    CShapeManager* manager = track.area->GetShapeManager();
    if (target && manager)
        manager->CreateLink(tracked, target, GetLinkTemplate());
}

void CLinkTool::NofifyObjectsOnEndTracking() {
    if (m_bLineShown)
        draw_line(m_lineEnd);
    m_bLineShown = false;
    const STrackContext& track = GetTrackContext();
    if (IsCommitting() && track.moved)
        EndLinkAction();
    SetTrackedShape(nullptr);
}

// ---- figure insertion tool ---------------------------------------------------------------------------

CInsertFigureTool::~CInsertFigureTool() = default;

RECT CInsertFigureTool::GetInsertRect() const noexcept {
    return track_tool_normalised(m_start, m_end);
}

int CInsertFigureTool::ResetTracking() {
    m_nTrackingValue = 0;
    return 0;
}

int CInsertFigureTool::OnBeginTracking(int x, int y, int) {
    ResetTracking();
    m_start = m_end = POINT{x, y};
    m_pInserted = nullptr;
    m_bFeedback = false;
    m_pCreated = nullptr;
    m_pCreatedIn = nullptr;
    if (CShape* created = CreateShapes(x, y)) {
        const CDrawArea* area = GetTrackContext().area ? GetTrackContext().area : GetContext().area;
        m_pCreated = created;
        m_pCreatedIn = area ? area->GetShapeManager() : nullptr;
    }
    return 0;
}

CShape* CInsertFigureTool::CreateShapes(int, int) {
    return nullptr;
}

CShape* CInsertFigureTool::GetCreatedShape() const noexcept {
    const CDrawArea* area = GetTrackContext().area ? GetTrackContext().area : GetContext().area;
    return still_held(m_pCreated, m_pCreatedIn, area);
}

CEntityShapeManager* CInsertFigureTool::GetEntityShapeManager() const noexcept {
    const CDrawArea* area = GetTrackContext().area ? GetTrackContext().area : GetContext().area;
    return area ? dynamic_cast<CEntityShapeManager*>(area->GetShapeManager()) : nullptr;
}

void CInsertFigureTool::draw_feedback() const {
    draw_inverted_rect(GetContext(), GetInsertRect());
}

void CInsertFigureTool::NofifyObjectsOnBeginTracking() {
    InitPrimitives();
    const STrackContext& track = GetTrackContext();
    OnBeginTracking(track.start.x, track.start.y, 0);
}

void CInsertFigureTool::DoMove() {
    CShape* created = GetCreatedShape();
    // The rectangle shown so far goes before the end moves.
    if (m_bFeedback && !created)
        draw_feedback();
    m_end = GetTrackContext().current;
    m_nTrackingValue = std::max(std::labs(m_end.x - m_start.x), std::labs(m_end.y - m_start.y));
    if (created) {
        // The figure of the press grows from the press to the mouse.
        CDrawArea* area = GetTrackContext().area;
        const RECT r = GetInsertRect();
        if (!area || r.right == r.left || r.bottom == r.top)
            return;
        CShapeUpdateInfo damage(created);
        created->SetRect(r, area);
        damage.Add(created);
        area->UpdateGlobal(0, 2, &damage);
        return;
    }
    draw_feedback();
    m_bFeedback = true;
}

void CInsertFigureTool::NofifyObjectsOnEndTracking() {
    if (m_bFeedback)
        draw_feedback();
    m_bFeedback = false;
    // Taking a drag back moves the end home again first: the rectangle is gone by then.
    if (IsCommitting())
        OnEndTracking();
    else
        OnCancelTracking();
}

CShape* CInsertFigureTool::OnEndTracking() {
    m_pInserted = nullptr;
    CDrawArea* area = GetTrackContext().area;
    CShapeManager* manager = area ? area->GetShapeManager() : nullptr;
    if (CShape* created = GetCreatedShape()) {
        // The figure of the press is the one inserted, whatever size the drag gave it.
        m_pCreated = nullptr;
        m_pInserted = created;
        if (area) {
            area->SelectShape(created, true, false);
            CShapeUpdateInfo damage(created);
            area->UpdateGlobal(0, 2, &damage);
        }
        return m_pInserted;
    }
    m_pCreated = nullptr;
    const RECT r = GetInsertRect();
    if (!manager || r.right == r.left || r.bottom == r.top)
        return nullptr;
    std::unique_ptr<CShape> figure = CreateRegisteredDrawObject(GetTemplate(), manager);
    if (!figure)
        return nullptr;
    figure->SetRect(r, area);
    m_pInserted = manager->AddShape(std::move(figure));
    if (m_pInserted) {
        area->SelectShape(m_pInserted, true, false);
        CShapeUpdateInfo damage(m_pInserted);
        area->UpdateGlobal(0, 2, &damage);
    }
    return m_pInserted;
}

void CInsertFigureTool::OnCancelTracking() {
    // The figure of a press given up goes again.
    if (CShape* created = GetCreatedShape()) {
        CDrawArea* area = GetTrackContext().area;
        if (CShapeManager* manager = area ? area->GetShapeManager() : nullptr) {
            CShapeUpdateInfo damage(created);
            manager->DeleteShape(created);
            area->UpdateGlobal(0, 2, &damage);
        }
    }
    m_pCreated = nullptr;
    m_pCreatedIn = nullptr;
    ResetTracking();
    m_start = m_end;
}

// ---- range selection -----------------------------------------------------------------------------

CSelectRangeTool::~CSelectRangeTool() = default;
CDelayedInsertTool::~CDelayedInsertTool() = default;

RECT CSelectRangeTool::GetRangeRect() const noexcept {
    return track_tool_normalised(GetFirstCorner(), GetSecondCorner());
}

CEntityShapeManager* CSelectRangeTool::GetEntityShapeManager() const noexcept {
    const CDrawArea* area = GetContext().area;
    return area ? dynamic_cast<CEntityShapeManager*>(area->GetShapeManager()) : nullptr;
}

void CSelectRangeTool::SetRangeParametersInBasic() const {
    Qarta_vm_commander vm;
    for (int i = 0; i < 4; ++i)
        vm.set_value(range_variables[i],
                     kernel::script::Value::from_long(static_cast<std::int32_t>(m_range[i])));
}

void CSelectRangeTool::ShowRange(bool bShow) {
    if (bShow == m_bShown)
        return;
    draw_inverted_rect(GetContext(), GetRangeRect());
    m_bShown = bShow;
}

void CSelectRangeTool::EndRange(bool bComplete) {
    if (!m_bSelecting)
        return;
    ShowRange(false);
    m_bSelecting = false;
    if (bComplete)
        OnRangeSelected();
}

int CSelectRangeTool::OnLButtonDown(int x, int y, int convert) {
    EndRange(false);
    const POINT p = Convert(x, y, convert);
    m_range[0] = m_range[2] = p.x;
    m_range[1] = m_range[3] = p.y;
    m_bSelecting = true;
    return tool_result::none;
}

void CSelectRangeTool::move_range_end(int x, int y, int convert) {
    const POINT p = Convert(x, y, convert);
    ShowRange(false);
    m_range[2] = p.x;
    m_range[3] = p.y;
}

int CSelectRangeTool::OnMouseMove(int x, int y, int flag) {
    if (!m_bSelecting)
        return tool_result::none;
    move_range_end(x, y, flag);
    ShowRange(true);
    return 1;
}

int CSelectRangeTool::OnLButtonUp(int x, int y, int convert) {
    if (!m_bSelecting)
        return tool_result::none;
    move_range_end(x, y, convert);
    EndRange(true);
    return tool_result::tracking_ended;
}

int CSelectRangeTool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_bSelecting)
        return tool_result::none;
    EndRange(false);
    return 1;
}

bool CDelayedInsertTool::IsContextValid() const {
    return GetContext().area != nullptr || GetContext().tracker != nullptr;
}

void CDelayedInsertTool::OnRangeSelected() {
    if (IsContextValid())
        insert_in_range();
}
