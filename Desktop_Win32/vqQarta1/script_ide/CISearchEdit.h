// The incremental-search field: one for the whole program, an edit shown in the main frame's status
// bar right after the status text "Folding ISearch: ". Every change of its text goes to the editor that
// started the search (its controller); F3 asks the controller to search again; Enter, Escape or, when
// it took the focus, moving the focus away ends the search. The field's window lives from a start to
// the end of that search.
#pragma once

#include "mfc/afx_controls.h"
#include "vqcore/vq_string.h"

#include <functional>

class CISearchController;

class CISearchEdit : public CEdit {
public:
    enum : UINT { IDS_FOLDING_ISEARCH = 62667, IDS_READY = 32833 };
    enum : UINT { field_id = 1 };
    enum : int { box_width = 200 };

    // theSearchEdit.
    static CISearchEdit& instance();
    ~CISearchEdit() override;
    CISearchEdit(const CISearchEdit&) = delete;
    CISearchEdit& operator=(const CISearchEdit&) = delete;

    // How wide the main frame's status message is: the pixels it needs now, or -1 for the frame's
    // default. The main frame installs it at start-up.
    static void set_status_text_width(std::function<void(int)> handler);

    // Shows the field with `text` for `controller`, taking the focus when asked. False, and nothing
    // shown, when there is no main frame with a status bar to hold the field.
    bool Start(CISearchController* controller, const CString& text, bool take_focus);
    // Ends the search: the controller hears the final text, the field closes (by a posted WM_CLOSE or
    // at once), the focus goes back and the status text is "Pronto" again. `cancel` changes nothing.
    void End(bool cancel, bool close_by_message);
    CISearchController* GetController() const { return m_controller; }
    void SetController(CISearchController* controller) { m_controller = controller; }
    // A controller that goes away is never called again; its running search ends.
    void Forget(const CISearchController* controller);

    // The field is showing.
    bool IsOpen() const;
    vq_string GetText() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnChange();
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    CISearchEdit() = default;

    bool m_takesFocus = false;
    CISearchController* m_controller = nullptr;
    HWND m_previousFocus = nullptr;
};
