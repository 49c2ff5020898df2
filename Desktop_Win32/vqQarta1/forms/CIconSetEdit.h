// The one-line edit laid over an icon-set cell's label while the user renames it (F2). Enter, Down, a
// click outside it or the loss of the focus hand the text to the icon set; Escape abandons the edit.
#pragma once

#include "mfc/afx_controls.h"

class CIconSetCtrl;

class CIconSetEdit : public CEdit {
public:
    explicit CIconSetEdit(CIconSetCtrl& owner) : m_owner(owner) {}

    // Opens over the label rectangle (two pixels deeper), the whole text selected, holding the focus
    // and the mouse.
    BOOL Create(int left, int top, int right, int bottom, const CString& text);
    // Ends once: with commit the owner gets the text; the owner takes the focus back and the window goes.
    void EndEdit(bool commit);
    bool IsDone() const noexcept { return m_done; }

protected:
    // A dialog must not take Enter, Escape or Tab away from the editor.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    CIconSetCtrl& m_owner;
    bool m_done = false;
};
