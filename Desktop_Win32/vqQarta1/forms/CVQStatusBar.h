// The main frame's status bar: a pane may carry a hint that shows as a tooltip while the mouse rests on
// it and that a click copies to the clipboard; a flat look of its own when the interface mode asks.
#pragma once

#include "mfc/afx_bars.h"
#include "vqcore/vq_string.h"

#include <map>

class CVQStatusBar : public CStatusBar {
    DECLARE_DYNAMIC(CVQStatusBar)
public:
    // The tooltip id the hints are shown under.
    static constexpr int hint_tooltip_id = 487515;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);

    void SetPaneHint(int nIndex, const vq_string& hint);
    // The pane's hint; empty for a pane without one.
    virtual vq_string GetPaneHint(int nIndex);
    // The first pane with a hint under the point (client coordinates), -1 when none.
    int HintPaneAt(POINT point);

protected:
    afx_msg LRESULT OnPaintMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDownMessage(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    virtual void OnPaint();
    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

protected:
    CString m_strText;

private:
    std::map<int, vq_string> m_hints;
};

// The point the hint handler saw last (program-wide, as the handler remembers it).
POINT status_bar_last_hint_point();
