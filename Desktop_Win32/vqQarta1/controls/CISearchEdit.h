// The incremental-search field: a small edit shown in the main frame's status bar after "Folding
// ISearch: " while an editor searches as the user types. Enter, Escape or (when it took the focus)
// focus loss ends the search.
#pragma once

#include "mfc/afx_controls.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_string.h"

class CISearchController;

class CISearchEdit : public CEdit {
public:
    CISearchEdit() = default;
    ~CISearchEdit() override;

    // Shows the field with `text` in the status bar of `frame` (the application's main frame when null)
    // for `controller`; always true.
    bool Start(CISearchController* controller, CString text, bool take_focus, CFrameWnd* frame = nullptr);
    // Reports the final text to the controller and closes the field (by a posted WM_CLOSE or at once).
    void End(bool cancel, bool close_by_message);
    CISearchController* GetController() const { return m_pController; }
    // The controller that goes away leaves no dangling pointer behind.
    void SetController(CISearchController* controller) { m_pController = controller; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    afx_msg void TextChanged();

private:
    CFrameWnd* m_pFrame = nullptr;
    bool m_bTakesFocus = false;
    bool m_bEnding = false;
    CISearchController* m_pController = nullptr;
    HWND m_hPreviousFocus = nullptr;
};

// The application's one search field.
CISearchEdit& the_search_edit();
