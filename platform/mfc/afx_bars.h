// Control bars along the edges of a frame: the tool bar and the status bar. A bar takes its strip from
// the frame's free client area when the frame lays out (or sits in a dock bar, see afx_dock.h), and
// updates its items from the command handlers when the thread idles.
#pragma once

#include "mfc/afx_dock_styles.h"
#include "mfc/afx_frame.h"
#include "win32/win32_controls.h"

#include <functional>
#include <vector>

#define ID_SEPARATOR 0
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class CDockBar;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    // The edges (CBRS_ALIGN_*) the bar may dock to; its frame must have enabled docking there too.
    void EnableDocking(DWORD dwDockStyle);
    BOOL IsFloating() const;
    // The frame the bar sits in now: its mini frame while it floats, else its dock site.
    CFrameWnd* GetDockingFrame() const;
    virtual BOOL IsDockBar() const { return FALSE; }
    void DelayShow(BOOL bShow);
    BOOL IsVisible() const;
    // Height (top and bottom bars) or width (side bars) the bar needs; stretched, the other extent
    // is unbounded, else it is the bar's own length.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // Runs the update handlers of the bar's items against pTarget.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    // The bar's dock bar changed edge or the bar started or stopped floating (new CBRS_ALIGN_* bits
    // and CBRS_FLOATING already in the style).
    virtual void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle);
    // Moves the bar with the mouse from ptScreen (the button held) until the button comes up: dropped
    // over the docking rectangle of a dock bar on an edge the bar allows, it docks there at the
    // dropped rectangle; elsewhere it floats there. Escape, the right button or a lost capture leave it
    // where it was, and so does a move of less than a few pixels.
    virtual void BeginDrag(CPoint ptScreen);
    // Holds the capture and hands each pointer position (screen coordinates) to onMove until the left
    // button comes up (TRUE, ptLast the last position) or Escape, the right button, a lost capture or
    // the end of the program cancel (FALSE).
    BOOL TrackCaptured(CPoint& ptLast, const std::function<void(CPoint)>& onMove);

    // The frame whose layout places the bar and whose list holds it.
    CFrameWnd* m_pDockSite = nullptr;
    // The dock bar holding the bar (a floating one inside a mini frame), null when not docked.
    CDockBar* m_pDockBar = nullptr;
    void* m_pDockContext = nullptr;
    DWORD m_dwDockStyle = 0;

protected:
    // Whether a press at this client point takes hold of the bar itself rather than an item of it.
    virtual BOOL IsDragArea(CPoint point) const;
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    BOOL CreateBar(LPCTSTR lpszClass, DWORD dwStyle, CWnd* pParentWnd, UINT nID);
    CWnd* GetParentFrameSafe() const;
    afx_msg void OnDestroy();
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    DWORD m_dwStyle = 0;
    DECLARE_MESSAGE_MAP()
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                  UINT nID = AFX_IDW_TOOLBAR);
    // Buttons of the given ids in order; ID_SEPARATOR makes a gap.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    // The buttons of the TOOLBAR resource of that id ("BUTTON <id>" and "SEPARATOR" lines, after an
    // optional "<image width>, <image height>" line), their images from the BITMAP of the same id.
    BOOL LoadToolBar(UINT nIDResource);
    // Button images from a PNG strip in the BITMAP resource of that id, one image per width step.
    BOOL LoadBitmap(UINT nIDResource);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    int GetCount() const;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    // Between and around the buttons.
    BOOL IsDragArea(CPoint point) const override;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // Create, then the control's own styles (such as SBARS_SIZEGRIP) added to the window.
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id, its text the string of that id; ID_SEPARATOR panes start empty. The first
    // pane stretches.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    struct Pane {
        UINT id;
        UINT style;
        int width;
        CString text;
    };
    void UpdateParts();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    std::vector<Pane> m_panes;
    DECLARE_MESSAGE_MAP()
};

// A bar whose controls come from a DIALOG resource; their commands go to the frame, and each control
// with an id is enabled by the update handlers of that command.
class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    CSize m_sizeDefault;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
