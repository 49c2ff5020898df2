// The extended list box: a list box that shows a tip for the item under the mouse.
#pragma once

#include "mfc/afx_controls.h"
#include "mfc/afx_string.h"

#include <string>

class CExListBox : public CListBox {
    DECLARE_DYNAMIC(CExListBox)
public:
    // The tip of item nIndex; by default the item's own text. An empty text shows no tip.
    virtual CString GetItemTipText(int nIndex) const;

    // The item under a point of the client area, or -1 over empty space.
    int ItemFromClientPoint(CPoint point) const;
    // The tool is the item under the point, its rectangle the item's, its text asked for when shown.
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

protected:
    // Tips are on from the moment the list box is attached to its window.
    void PreSubclassWindow() override;
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    // The tip window copies the text at once; this only has to outlive the notification.
    std::string m_tipText;
};
