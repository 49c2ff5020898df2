#include "VorelGantt/CWFTaskTracker.h"

#include "VorelGantt/CWFTaskDo.h"

#include "figura/CGraphicsManager.h"
#include "figura/gdi_objects.h"
#include "win32/win32_gdi.h"

#include <dlfcn.h>

namespace {

// The plug-in's own module, whose resources hold the handles' icons and cursors.
void* plugin_module() noexcept {
    Dl_info info{};
    static const int anchor = 0;
    return dladdr(&anchor, &info) != 0 ? info.dli_fbase : nullptr;
}

} // namespace

CWFTaskTracker::CWFTaskTracker(bool bLinkHandles, bool bCrewHandle)
    : CSimpleRectTracker(16), m_bLinkHandles(bLinkHandles), m_bCrewHandle(bCrewHandle) {
    for (int n = 3; n <= 6; ++n)
        SetSwitch(n, false);
    set_dll_instance(plugin_module());
    fetch_link_tools();
}

CWFTaskTracker::~CWFTaskTracker() = default;

// Each is made at its first use, when the graphics library whose tools it fetches is there: objects
// of the module made with the program's statics could come before the library's own.
CWFTaskTracker& CWFTaskTracker::full() {
    static CWFTaskTracker tracker(true, true);
    return tracker;
}

CWFTaskTracker& CWFTaskTracker::links() {
    static CWFTaskTracker tracker(true, false);
    return tracker;
}

CWFTaskTracker& CWFTaskTracker::plain() {
    static CWFTaskTracker tracker(false, false);
    return tracker;
}

void CWFTaskTracker::fetch_link_tools() {
    if (!m_pStartLinkTool || !m_pEndLinkTool)
        if (Graph_resources* resources = Graph_resources::get_instance();
            resources && resources->m_pGraphicsManager) {
            m_pStartLinkTool = resources->m_pGraphicsManager->GetTool(tool_start_link);
            m_pEndLinkTool = resources->m_pGraphicsManager->GetTool(tool_end_link);
        }
}

CTool* CWFTaskTracker::link_tool(bool start) {
    if (!m_bLinkHandles)
        return nullptr;
    fetch_link_tools();
    return start ? m_pStartLinkTool : m_pEndLinkTool;
}

void CWFTaskTracker::SetShape(CShape* pShape) {
    CSimpleRectTracker::SetShape(pShape);
    fetch_link_tools();
    for (int n = 1; n <= 4; ++n)
        SetSwitch(n, true);
    RemoveAllTrackItems(0);
    const auto* task = dynamic_cast<const CWFTaskDo*>(pShape);
    const bool h = task ? task->IsHorizontal() : true;
    const bool f = task ? task->IsScaleForward() : true;
    auto add = [this](long anchor, long dx, long dy, long kind, CTool* tool, long id) {
        STrackItem item;
        item.anchor = anchor;
        item.dx = dx;
        item.dy = dy;
        item.kind = kind;
        item.tool = tool;
        item.id = id;
        AddTrackItem(item, 0);
    };
    if (m_bLinkHandles) {
        const long out = f ? 12 : -12;
        if (m_bCrewHandle)
            add(0x3C, -12, -1, 1000, m_pStartLinkTool, start_link_handle);
        else if (h)
            add(0x36, -out, 50, 1000, m_pStartLinkTool, start_link_handle);
        else
            add(0x39, 50, -out, 1000, m_pStartLinkTool, start_link_handle);
        if (h)
            add(0x96, out, 50, 1000, m_pEndLinkTool, end_link_handle);
        else
            add(0x69, 50, out, 1000, m_pEndLinkTool, end_link_handle);
    }
    if (m_bCrewHandle)
        add(0x6C, -12, 1, 1001, &m_crewLinkTool, crew_link_handle);
}

long CWFTaskTracker::CalculateHitTestValue(int x, int y, long nCandidate, HitTestInfo* pInfo,
                                           CDrawArea* pArea) {
    auto* task = dynamic_cast<CWFTaskDo*>(GetCurrShape());
    long raw = 0;
    if (!(nCandidate == 22 && !(task && task->AllowsHitCode22())))
        raw = CSimpleRectTracker::CalculateHitTestValue(x, y, nCandidate, pInfo, pArea);
    const RECT r = GetTrackerRect(pArea);
    const bool h = task ? task->IsHorizontal() : true;
    const bool milestone_moves = task && task->IsMilestone() && x < r.left;
    switch (raw) {
    case 1:
        return 1;
    case 16:
        return h ? 1 : 17;
    case 17:
        return h ? 17 : 1;
    case 18:
        return h ? 1 : (milestone_moves ? 1 : 19);
    case 19:
        return h ? (milestone_moves ? 1 : 19) : 1;
    default:
        return 0;
    }
}

CTool* CWFTaskTracker::GetTool(long nHitCode, long nFlags, CDrawArea* pArea) {
    if (nHitCode >= 16 && nHitCode <= 23) {
        CShape* shape = GetCurrShape();
        CShapeManager* manager = shape ? shape->GetShapeManager() : nullptr;
        CGraphicsManager* graphics = manager ? manager->GetGraphManager() : nullptr;
        return graphics ? graphics->GetTool(tool_task_sizer) : nullptr;
    }
    return CSimpleRectTracker::GetTool(nHitCode, nFlags, pArea);
}

void DrawExternalLinkMarker(HDC dc, RECT& r) {
    gdi.SetBrush(dc, RGB(0, 255, 255), 0, 3);
    gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 255, 255));
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    const LONG w = r.right - r.left;
    r.left += w / 5;
    r.top += w / 5;
    r.right -= w / 3;
    r.bottom -= w / 3;
    const int width = std::max(1, 2 * ::GetDeviceCaps(dc, LOGPIXELSX) / 96);
    gdi.SetPen(dc, PS_SOLID, width, RGB(0, 0, 255));
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right, r.bottom);
    const LONG head = (r.right - r.left) / 5 - 1;
    ::MoveToEx(dc, r.right, r.bottom, nullptr);
    ::LineTo(dc, r.left + head, r.bottom);
    ::MoveToEx(dc, r.right, r.bottom, nullptr);
    ::LineTo(dc, r.right, r.top + head);
}
