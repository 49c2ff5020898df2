// The window base of the library's custom windows and controls. While the calling thread runs a
// script (its thread-heap record holds a script-machine context), invalidation does not reach the
// window system: the damage collects in a pending region and one update request, which the
// user-interface thread carries out at idle time, or UpdateWindow at once.
#pragma once

#include "mfc/afx_gdi.h"
#include "mfc/afx_wnd.h"
#include "vqcore/update_request.h"

#include <cstdint>

class CDocument;

class Common_wnd : public CWnd, public User_assistance_interface {
public:
    // The update-request code of a pending repaint.
    static constexpr std::uint32_t repaint_request = 0x1000;

    Common_wnd();
    ~Common_wnd() override;

    // Whether the calling thread paints deferred.
    static bool IsPaintingDeferred() noexcept;

    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    void ValidateRgn(CRgn* pRgn);
    void UpdateWindow();

    // Paints what is pending; answers 1 when something was painted.
    long update_content(long code, Update_content_commands* commands) override;
    long update_content(long code, long value1, long value2, h_target* target, int flag) override;

    // Whether a repaint is pending, and its bounds.
    bool HasPendingUpdate() const;
    bool GetPendingUpdateBox(RECT& box) const;

    // The document whose drawings the window shows, as the drawings it hosts register it: `on` 1 with
    // the document adds a registration, 0 takes one back (the document given is not read; an
    // unregistration without a registration is ignored). The last document registered stands while
    // any registration holds; none without one.
    void RegisterDocument(long on, CDocument* document);
    CDocument* GetRegisteredDocument() const noexcept {
        return m_nDocRegistrations > 0 ? m_pRegisteredDoc : nullptr;
    }
    int GetDocumentRegistrations() const noexcept { return m_nDocRegistrations; }

private:
    // Adds the region (or the whole client area when null) to the pending region.
    void AddPending(HRGN hRgn);
    // Paints the pending region now and forgets it.
    bool PaintPending();

    CRgn m_pendingRgn;
    CDocument* m_pRegisteredDoc = nullptr;
    int m_nDocRegistrations = 0;
};

// Popup placement. The work area of the screen (the desktop without its task bars).
RECT get_screen_rect();
// Places a popup of the size of `popup` (its own rectangle, offset ignored) next to `owner` (screen
// coordinates) inside `screen`: mode 1 below the owner, left-aligned, or above it when there is more
// room above than below and too little below; then shifted sideways to stay on the screen. The placed
// rectangle goes back into `popup`.
void calculate_popup_rect(RECT& popup, const RECT& owner, const RECT& screen, int mode);
