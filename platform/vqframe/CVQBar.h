// The frame library's bars: a captioned control bar that remembers its sizes and places for docking and
// floating, and the dock bar that lays such bars out in two places per edge.
#pragma once

#include "mfc/afx_bars.h"
#include "mfc/afx_dock.h"

// Extended bar style bits (GetBarStyleEx).
#define VQBS_FLOATED_BY_USER 0x1000 // shown floating by the user's command
#define VQBS_KEEP_SIZE 0x0200       // keeps its size beside a neighbour
// Docking-style bit: pinned in panel mode.
#define VQ_DOCK_PINNED 0x0100

class CVQBar : public CControlBar {
    DECLARE_DYNAMIC(CVQBar)
public:
    // What GetToggleBarState answers.
    enum EToggleState {
        TOGGLE_HIDDEN = 0,
        TOGGLE_FLOATING = 1,
        TOGGLE_FLOATING_FOCUSED = 2,
        TOGGLE_DOCKED = 3,
        TOGGLE_DOCKED_FOCUSED = 4
    };

    CVQBar();
    ~CVQBar() override;

    // A bar with a caption showing lpszTitle; dwStyle's CBRS_ALIGN_* bits give its first edge.
    virtual BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT);
    void EnableDocking(DWORD dwDockStyle);
    void EnableDockingView(BOOL bEnable) noexcept { m_bDockingView = bEnable; }
    BOOL IsDockingViewEnabled() const noexcept { return m_bDockingView; }

    // ---- Sizes. A docked size is (width, height) for the orientation; an extent of 0 along the edge
    // shares what the edge has left. bKeep also remembers it as the last docked size.
    void SetDockedSize(BOOL bHorz, CSize size, BOOL bKeep);
    CSize GetDockedSize(BOOL bHorz) const noexcept { return m_szDocked[bHorz ? 1 : 0]; }
    CSize GetLastDockedSize(BOOL bHorz) const noexcept { return m_szLastDocked[bHorz ? 1 : 0]; }
    void SetDefaultDockedSize(CSize size) noexcept { m_szDefaultDocked = size; }
    CSize GetDefaultDockedSize() const noexcept { return m_szDefaultDocked; }
    void SetDocked(BOOL bHorz, BOOL bDocked) noexcept { m_bWasDocked[bHorz ? 1 : 0] = bDocked != FALSE; }
    BOOL WasDocked(BOOL bHorz) const noexcept { return m_bWasDocked[bHorz ? 1 : 0]; }
    void SetDockedWithNeighbour(BOOL bHorz, BOOL bOn) noexcept {
        m_bWithNeighbour[bHorz ? 1 : 0] = bOn != FALSE;
    }
    BOOL WasDockedWithNeighbour(BOOL bHorz) const noexcept { return m_bWithNeighbour[bHorz ? 1 : 0]; }
    void SetLastDockingSizeWithNeighbour(BOOL bHorz, CSize size) noexcept {
        m_szWithNeighbour[bHorz ? 1 : 0] = size;
    }
    CSize GetLastDockingSizeWithNeighbour(BOOL bHorz) const noexcept {
        return m_szWithNeighbour[bHorz ? 1 : 0];
    }
    // Share of the docking area, in percent, when the bar has no size of its own.
    void SetDefPercentDockingSize(BOOL bHorz, int nPercent) noexcept { m_nPercent[bHorz ? 1 : 0] = nPercent; }
    int GetDefPercentDockingSize(BOOL bHorz) const noexcept { return m_nPercent[bHorz ? 1 : 0]; }
    void SetBarSizes(CSize szFloat, CSize szHorz, CSize szVert);
    void GetBarSizes(CSize& szFloat, CSize& szHorz, CSize& szVert) const;
    void SetDockedMaximum(CSize size) noexcept { m_szDockedMax = size; }
    CSize GetDockedMaximum() const noexcept { return m_szDockedMax; }

    // ---- Places and styles.
    void SetDockArea(int nArea) noexcept { m_nDockArea = nArea; }
    int GetDockArea() const noexcept { return m_nDockArea; }
    void SetDockingStyle(DWORD dwStyle) noexcept { m_dwDockingStyle = dwStyle; }
    DWORD GetDockingStyle() const noexcept { return m_dwDockingStyle; }
    DWORD GetBarStyleEx() const noexcept { return m_dwStyleEx; }
    void SetBarStyleEx(DWORD dwBits, BOOL bOn, int nReserved = 0);
    void SetPinned(BOOL bPinned) noexcept { m_bPinned = bPinned; }
    BOOL IsPinned() const noexcept { return m_bPinned; }
    // With the trace on, a floating bar that is not pinned hides once the focus, having been inside
    // it, goes elsewhere.
    void DisableFloatingBarFocusTrace();
    void EnableFloatingBarFocusTrace();
    BOOL IsFloatingBarFocusTraceOn() const noexcept { return m_bFocusTrace; }
    void SetActivationKey(signed char chKey, BYTE nModifiers) noexcept {
        m_chActivationKey = chKey;
        m_nActivationModifiers = nModifiers;
    }
    signed char GetActivationKey() const noexcept { return m_chActivationKey; }
    BYTE GetActivationModifiers() const noexcept { return m_nActivationModifiers; }
    void SetTitle(LPCTSTR lpszTitle);
    const CString& GetTitle() const noexcept { return m_strTitle; }

    // ---- Floating.
    void SetAbsoluteFloatingPosition(CPoint point) noexcept { m_ptFloatAbs = point; }
    CPoint GetAbsoluteFloatingPosition() const noexcept { return m_ptFloatAbs; }
    // The position relative to the dock site's window, kept so that the bar follows its frame.
    void SetRelativePositionFromAbsolute(CPoint point);
    CPoint GetRelativeFloatingPosition() const noexcept { return m_ptFloatRel; }
    void SetFloatSize(CSize size) noexcept { m_szFloat = size; }
    CSize GetFloatSize() const noexcept { return m_szFloat; }
    void SetLastFloatingSize(CSize size) noexcept { m_szLastFloating = size; }
    CSize GetLastFloatingSize() const noexcept { return m_szLastFloating; }
    void SetHasFloated(BOOL bFloated) noexcept { m_bHasFloated = bFloated ? 1 : 0; }
    BOOL HasFloated() const noexcept { return m_bHasFloated != 0; }

    // 0 hidden, 1 floating, 2 floating with the focus inside, 3 docked, 4 docked with the focus inside.
    int GetToggleBarState() const;
    // Whether the focus window is the bar or inside it.
    BOOL HasFocusInside() const;
    // Puts the bar's first child window over the area under the caption; nFlags 1 also gives it the
    // focus when the bar is visible.
    void SetChildPosition(int nFlags);
    // Brings the bar's look and child up to date after a change of place or state.
    virtual void ActualizeBar(int nFlags);
    // The area under the caption (client coordinates).
    virtual CRect GetInsideRect() const;
    virtual CRect GetCaptionRect() const;
    // The strip along the edge facing the frame's free area by which the user sizes a docked bar
    // (client coordinates); empty while the bar floats.
    CRect GetSizingEdgeRect() const;
    // A press on the sizing edge sizes the docked bar; anywhere else on the bar it moves the bar.
    void BeginDrag(CPoint ptScreen) override;

    // While bars are being made from a saved layout, neighbours do not give way.
    static void SetBarsLoading(bool bLoading) noexcept { s_bBarsLoading = bLoading; }
    static bool IsBarsLoading() noexcept { return s_bBarsLoading; }
    static bool m_bDockumentLoaded;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // The timer that watches the focus for the trace.
    static constexpr UINT_PTR FOCUS_TRACE_TIMER = 0x7A51;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    // Follows the pointer from ptScreen until the button comes up, giving the docked bar the extent
    // that puts its sizing edge under the pointer, within what leaves the frame some room; Escape or
    // the right button put the old extent back.
    void TrackDockedSize(CPoint ptScreen);
    // The edge the bar is docked on (CBRS_ALIGN_*), 0 while it floats.
    DWORD DockedEdge() const;
    // The frame every docked bar keeps round its client area, and its caption band's height.
    static constexpr int bar_border = 2;
    static constexpr int bar_caption_cy = 18;
    // Inside the border: the caption band along the top of client, or the whole inside.
    static CRect caption_band(CRect client);
    static CRect inside_border(CRect client);
    // What of inside lies below the caption band (empty rather than inverted).
    CRect below_caption(CRect inside) const;
    // Called by the trace's timer.
    virtual void CheckFocusTrace();

    CString m_strTitle;
    CSize m_szDocked[2]{CSize(200, 0), CSize(0, 150)}; // [0] vertical, [1] horizontal
    CSize m_szLastDocked[2]{CSize(200, 0), CSize(0, 150)};
    CSize m_szDefaultDocked{200, 150};
    bool m_bWasDocked[2]{false, false};
    bool m_bWithNeighbour[2]{false, false};
    CSize m_szWithNeighbour[2]{CSize(0, 0), CSize(0, 0)};
    int m_nPercent[2]{50, 50};
    CSize m_szDockedMax{0, 0};
    int m_nDockArea = 1;
    DWORD m_dwDockingStyle = CBRS_ALIGN_LEFT;
    DWORD m_dwStyleEx = 0;
    BOOL m_bPinned = FALSE;
    BOOL m_bFocusTrace = FALSE;
    bool m_bTraceHadFocus = false;
    BOOL m_bDockingView = TRUE;
    signed char m_chActivationKey = 0;
    BYTE m_nActivationModifiers = 0;
    CPoint m_ptFloatAbs{0, 0};
    CPoint m_ptFloatRel{0, 0};
    CSize m_szFloat{200, 200};
    CSize m_szLastFloating{200, 200};
    BYTE m_bHasFloated = 0;

    static bool s_bBarsLoading;

    DECLARE_MESSAGE_MAP()
};

// A dock bar whose edge rows hold two places: bars of the first place line up from the start of the edge
// (top or left), bars of the second from its end.
class CVQDockBar : public CDockBar {
    DECLARE_DYNAMIC(CVQDockBar)
public:
    explicit CVQDockBar(BOOL bFloating = FALSE);
    ~CVQDockBar() override;

    // Docks the bar at place 0 (first) or 1 (second) of row nRow, counted among the rows that hold
    // frame-library bars; past the last of them the bar starts a new last row.
    void DockControlBarAtPlace(CControlBar* pBar, int nRow, int nPlace);
    // Row and position in the row of the bar; FALSE when it is not docked here.
    BOOL GetBarPos(CControlBar* pBar, int& nRow, int& nPos) const;
    // Tells the docked frame-library bars where they are now.
    void ActualizeBars(int nFlags);
    // Places the bars at once for the dock bar's present size.
    void RecalcBarsLayout();

    CSize CalcBarsLayout(int nLength, BOOL bMove) override;
};

namespace vqframe::detail {
// Docks the bar in the row and at the place (0 first, 1 second) of the frame's dock bar for the edge of
// dwStyle.
void dock_at_place(CFrameWnd* pFrame, DWORD dwStyle, CControlBar* pBar, int nRow, int nPlace);
// A frame-library dock bar for the edge.
CDockBar* make_dock_bar(CFrameWnd* pFrame, UINT nID, DWORD dwAlign);
} // namespace vqframe::detail
