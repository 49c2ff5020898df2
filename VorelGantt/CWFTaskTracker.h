// The tracker around a selected task bar. Only the bar's two ends along the time axis stretch it
// (17 its start end, 19 its finish end); the other handles move it or are no handles at all, and a
// milestone caught by its finish handle left of the bar moves. With link handles it adds a handle
// beside each end from which a new link is dragged (257 from the start, 258 from the finish), and
// with the crew handle a third (259).
#pragma once

#include "figura/CSimpleRectTracker.h"
#include "figura/CTool.h"
#include "figura/edit_tools.h"

class CWFTaskTracker : public CSimpleRectTracker {
public:
    enum : long { start_link_handle = 257, end_link_handle = 258, crew_link_handle = 259 };
    enum : long { tool_task_sizer = 60510, tool_start_link = 60501, tool_end_link = 60502 };

    CWFTaskTracker(bool bLinkHandles, bool bCrewHandle);
    ~CWFTaskTracker() override;
    CWFTaskTracker(const CWFTaskTracker&) = delete;
    CWFTaskTracker& operator=(const CWFTaskTracker&) = delete;

    bool has_link_handles() const noexcept { return m_bLinkHandles; }
    // The tool of the start (or end) link handle, fetched from the graphics manager while the tracker
    // has none yet; null without link handles or such a tool.
    CTool* link_tool(bool start);

    // The tool of the crew link handle: the tracker's own, with no template of its own.
    const CLinkTool& crew_link_tool() const noexcept { return m_crewLinkTool; }

    // Rebuilds the track items for the shape's orientation. The link tools, fetched when the tracker is
    // made, are fetched again here while they are missing: a module loaded before the program's
    // graphics manager registers its tools finds none at first.
    void SetShape(CShape* pShape) override;
    long CalculateHitTestValue(int x, int y, long nCandidate, HitTestInfo* pInfo, CDrawArea* pArea) override;
    CTool* GetTool(long nHitCode, long nFlags, CDrawArea* pArea) override;

    // The three trackers of the task bars: with link and crew handles, with link handles, plain. They
    // go at the module's end in the reverse order of their making.
    static CWFTaskTracker& full();
    static CWFTaskTracker& links();
    static CWFTaskTracker& plain();

private:
    void fetch_link_tools();
    CTool* m_pStartLinkTool = nullptr;
    CTool* m_pEndLinkTool = nullptr;
    CLinkTool m_crewLinkTool{0, 0};
    bool m_bLinkHandles;
    bool m_bCrewHandle;
};

// Marks a task end linked to a task outside the chart: a cyan square with a blue arrow to its lower
// right corner. `r` (device units, 10 by 10 as a rule) is left shrunk to where the arrow runs.
void DrawExternalLinkMarker(HDC dc, RECT& r);
