// Where bars go back into the dock bars of a frame: collected while a set of bars is brought back from
// saved layouts, then docked together, so that each bar finds the bars recorded before it in its row.
#pragma once

#include "mfc/afx_frame.h"

#include <vector>

class CDockingInfo {
public:
    struct Entry {
        CControlBar* bar = nullptr;
        int dock_bar_id = 0;
        int row = 0;
        int position = 0;
        BOOL visible = TRUE;
        bool has_rect = false;
        CRect rect{0, 0, 0, 0};
    };

    // The bar belongs in the dock bar of that control id, in its row `row` at place `position` (both
    // counted from the rows and places recorded with it). lpRect (screen coordinates), when given, is
    // where the bar stood: the first bar of a row goes where its rectangle lies. A bar added again keeps
    // only its last entry.
    void AddControlBar(CControlBar* pBar, int nDockBarID, int nRow, int nPos, BOOL bVisible,
                       LPCRECT lpRect = nullptr);
    const std::vector<Entry>& GetEntries() const noexcept { return m_entries; }

    // Docks every bar of the set into its dock bar, dock bar by dock bar in the order of rows and
    // places; the rows start after the rows the dock bar already holds. Bars whose dock bar the frame
    // does not have stay where they are. The set is empty afterwards.
    void DockBars(CFrameWnd* pFrame);

private:
    std::vector<Entry> m_entries;
};
