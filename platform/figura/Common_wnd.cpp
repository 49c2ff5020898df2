#include "figura/Common_wnd.h"

#include "qvm_os/thread_heap.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

Common_wnd::Common_wnd() = default;

Common_wnd::~Common_wnd() {
    // A request still queued for this window must not outlive it.
    if (Update_request_list* list = thread_update_requests())
        (void)list->take(this);
}

void Common_wnd::RegisterDocument(long on, CDocument* document) {
    if (on != 0) {
        m_pRegisteredDoc = document;
        ++m_nDocRegistrations;
        return;
    }
    if (m_nDocRegistrations > 0 && --m_nDocRegistrations == 0)
        m_pRegisteredDoc = nullptr;
}

bool Common_wnd::IsPaintingDeferred() noexcept {
    const Qvm_thread_heap* heap = thread_heap();
    return heap && heap->vm != nullptr;
}

void Common_wnd::AddPending(HRGN hRgn) {
    if (!m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const win32::Region added{CreateRectRgn(0, 0, 0, 0)};
    if (hRgn)
        CombineRgn(added.get(), hRgn, nullptr, RGN_COPY);
    else
        SetRectRgn(added.get(), client.left, client.top, client.right, client.bottom);
    if (!m_pendingRgn.m_hObject)
        m_pendingRgn.CreateRectRgn(0, 0, 0, 0);
    CombineRgn(static_cast<HRGN>(m_pendingRgn), static_cast<HRGN>(m_pendingRgn), added.get(), RGN_OR);
    request_content_update(this, repaint_request);
}

void Common_wnd::Invalidate(BOOL bErase) {
    if (IsPaintingDeferred())
        AddPending(nullptr);
    else
        CWnd::Invalidate(bErase);
}

void Common_wnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    if (!IsPaintingDeferred()) {
        CWnd::InvalidateRect(lpRect, bErase);
        return;
    }
    if (!lpRect) {
        AddPending(nullptr);
        return;
    }
    const win32::Region rgn{CreateRectRgnIndirect(lpRect)};
    AddPending(rgn.get());
}

void Common_wnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
    HRGN rgn = pRgn ? static_cast<HRGN>(*pRgn) : nullptr;
    if (IsPaintingDeferred())
        AddPending(rgn);
    else if (m_hWnd)
        ::InvalidateRgn(m_hWnd, rgn, bErase);
}

void Common_wnd::ValidateRect(LPCRECT lpRect) {
    if (!IsPaintingDeferred()) {
        CWnd::ValidateRect(lpRect);
        return;
    }
    if (!m_pendingRgn.m_hObject || !m_hWnd)
        return;
    RECT cut{};
    if (lpRect)
        cut = *lpRect;
    else
        ::GetClientRect(m_hWnd, &cut);
    const win32::Region rgn{CreateRectRgnIndirect(&cut)};
    CombineRgn(static_cast<HRGN>(m_pendingRgn), static_cast<HRGN>(m_pendingRgn), rgn.get(), RGN_DIFF);
}

void Common_wnd::ValidateRgn(CRgn* pRgn) {
    HRGN rgn = pRgn ? static_cast<HRGN>(*pRgn) : nullptr;
    if (!IsPaintingDeferred()) {
        if (m_hWnd)
            ::ValidateRgn(m_hWnd, rgn);
        return;
    }
    if (!m_pendingRgn.m_hObject || !m_hWnd)
        return;
    if (!rgn) {
        ValidateRect(nullptr);
        return;
    }
    CombineRgn(static_cast<HRGN>(m_pendingRgn), static_cast<HRGN>(m_pendingRgn), rgn, RGN_DIFF);
}

void Common_wnd::UpdateWindow() {
    if (!IsPaintingDeferred()) {
        CWnd::UpdateWindow();
        return;
    }
    std::unique_ptr<Update_content_commands> request;
    if (Update_request_list* list = thread_update_requests())
        request = list->take(this);
    if (request)
        update_content(0, request.get());
}

bool Common_wnd::PaintPending() {
    if (!m_pendingRgn.m_hObject)
        return false;
    RECT box{};
    const bool empty = GetRgnBox(static_cast<HRGN>(m_pendingRgn), &box) == NULLREGION;
    if (!empty && m_hWnd) {
        ::InvalidateRgn(m_hWnd, static_cast<HRGN>(m_pendingRgn), TRUE);
        ::UpdateWindow(m_hWnd);
    }
    m_pendingRgn.DeleteObject();
    return !empty && m_hWnd;
}

long Common_wnd::update_content(long, Update_content_commands*) {
    return PaintPending() ? 1 : 0;
}

long Common_wnd::update_content(long, long, long, h_target*, int) {
    return PaintPending() ? 1 : 0;
}

bool Common_wnd::HasPendingUpdate() const {
    RECT box{};
    return GetPendingUpdateBox(box);
}

bool Common_wnd::GetPendingUpdateBox(RECT& box) const {
    box = RECT{};
    if (!m_pendingRgn.m_hObject)
        return false;
    return GetRgnBox(static_cast<HRGN>(m_pendingRgn), &box) != NULLREGION;
}

RECT get_screen_rect() {
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
    return screen;
}

void calculate_popup_rect(RECT& popup, const RECT& owner, const RECT& screen, int mode) {
    (void)mode; // every popup of the program drops from its owner (mode 1)
    const LONG width = popup.right - popup.left, height = popup.bottom - popup.top;
    RECT r{owner.left, owner.bottom, owner.left + width, owner.bottom + height};
    const LONG below = screen.bottom - owner.bottom;
    const LONG above = owner.top - screen.top;
    if (height > below && above > below) {
        r.bottom = owner.top;
        r.top = owner.top - height;
    }
    if (r.right > screen.right) {
        r.left -= r.right - screen.right;
        r.right = screen.right;
    }
    if (r.left < screen.left) {
        r.right += screen.left - r.left;
        r.left = screen.left;
    }
    popup = r;
}
