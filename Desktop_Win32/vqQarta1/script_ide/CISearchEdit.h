// The incremental-search box: one process-wide edit in the main frame's status bar, right of the text
// "Folding ISearch: ", that hands every change of its text to a search controller. Enter, Escape or,
// when it took the focus, moving the focus away ends the search.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_user.h"

#include <string>

class CISearchController;

class CISearchEdit {
public:
    enum : UINT { IDS_FOLDING_ISEARCH = 62795 };
    enum : int { box_width = 200 };

    static CISearchEdit& instance();
    ~CISearchEdit();
    CISearchEdit(const CISearchEdit&) = delete;
    CISearchEdit& operator=(const CISearchEdit&) = delete;

    // Opens the box for `controller` with `text`, taking the focus when asked. False when there is no
    // main frame with a status bar to hold it.
    bool Start(CISearchController* controller, const vq_string& text, bool focus);
    // Closes the box (IDOK for Enter, IDCANCEL for Escape): the controller hears it, the focus goes
    // back where it was and the message text is cleared.
    void Close(int result);
    // A controller that goes away closes the box without being called again.
    void Forget(const CISearchController* controller);

    bool IsOpen() const;
    CISearchController* GetController() const { return m_pController; }
    HWND GetSafeHwnd() const;
    vq_string GetText() const;

private:
    CISearchEdit() = default;
    static LRESULT CALLBACK box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    bool create_box(HWND bar, int x);
    void text_maybe_changed();

    HWND m_hWnd = nullptr;
    HWND m_hBar = nullptr;
    WNDPROC m_pEditProc = nullptr;
    CISearchController* m_pController = nullptr;
    HWND m_hPrevFocus = nullptr;
    std::string m_strLast;
    bool m_bOpen = false;
    // The box took the focus when it opened; losing it then ends the search.
    bool m_bTookFocus = false;
};
