// Dock bars: the strips along a frame's edges (and inside a floating mini frame) that hold control bars
// in rows. A frame lays its dock bars out like any other bar; each dock bar then places its rows.
#pragma once

#include "mfc/afx_bars.h"

// One dock bar per edge of a frame, made by CFrameWnd::EnableDocking; a floating one lives in a mini frame.
//
// m_arrBars holds the docked bars row by row: entry 0 is null and a null entry ends each row, so a dock
// bar with two rows of one bar each holds {null, a, null, b, null}. A bar's place within its row is
// where its window stands; the layout keeps it there unless a bar before it pushes it on.
class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(BOOL bFloating = FALSE);
    ~CDockBar() override;

    // dwStyle's CBRS_ALIGN_* bit names the edge (any one for a floating dock bar: its bars' orientation).
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);

    // Takes pBar from wherever it is docked. With lpRect (screen coordinates) the bar goes where the
    // rectangle lies: into the row its centre falls in, else into a new row before or after the others,
    // and along the row where the rectangle starts, so that a saved layout comes back as it was; without
    // it the bar starts a new last row.
    virtual void DockControlBar(CControlBar* pBar, LPCRECT lpRect = nullptr);
    // Where a bar let go by the mouse at lpRect (screen coordinates) is docked: where it was let go
    // along a row it joins, at the beginning of a row it makes of its own.
    CRect DroppedBarRect(LPCRECT lpRect) const;
    // Forgets pBar; a floating dock bar left with no visible bar hides its mini frame.
    virtual BOOL RemoveControlBar(CControlBar* pBar);

    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    // Index of pBar in m_arrBars, -1 when it is not here.
    int FindBar(CControlBar* pBar) const;
    // Top and bottom dock bars hold horizontal rows.
    BOOL IsHorz() const;
    BOOL IsDockBar() const override { return TRUE; }

    // Lays the rows out for an edge of nLength pixels (the row length; unbounded rows take their
    // bars' own length); answers (longest row, depth of all rows) in the dock bar's orientation, i.e.
    // cx is along the edge. With bMove the bars are moved into place.
    virtual CSize CalcBarsLayout(int nLength, BOOL bMove);
    // The screen rectangle in which a bar dragged by the mouse docks here: the dock bar's own
    // rectangle, widened towards the frame's inside so that an empty edge can be hit too.
    virtual CRect GetDockingRect() const;
    // Where in m_arrBars a bar with the given rectangle (client coordinates of the dock bar) goes;
    // a new row is started when bNewRow is set on return.
    virtual int Insert(const CRect& rcBar, BOOL& bNewRow) const;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

    CPtrArray m_arrBars;
    BOOL m_bFloating;
    // Set for the dock bars a frame makes for itself: they go with their windows.
    BOOL m_bAutoDelete = FALSE;

protected:
    // The bar's own size in this dock bar's orientation, unstretched.
    CSize BarSize(CControlBar* pBar) const;
    void PostNcDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg void OnDestroy();
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

namespace mfc::detail {
// The dock bar id for the edge named by the CBRS_ALIGN_* bits of dwStyle (the first of top, bottom,
// left, right that is set), 0 when none is.
UINT dock_bar_id_for(DWORD dwStyle);
// The CBRS_ALIGN_* bit of a dock bar id, 0 for other ids.
DWORD align_for_dock_bar_id(UINT nID);
} // namespace mfc::detail
