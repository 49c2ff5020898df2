// What the controls' windows share: their window classes (drawn by the control itself, so the
// procedure is the default one) and a solid fill.
#pragma once

#include "mfc/afx_resource.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <optional>
#include <string>

namespace controls {

// A string resource of the program's modules; empty when there is none.
inline std::string resource_string(UINT id) {
    char text[256] = {};
    AfxLoadString(id, text, sizeof text);
    return text;
}

// Registers the class once per name; later calls do nothing.
inline void register_control_class(const char* name, UINT style, int background_colour_index) {
    WNDCLASSA existing{};
    if (::GetClassInfoA(nullptr, name, &existing))
        return;
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background_colour_index));
    wc.lpszClassName = name;
    ::RegisterClassA(&wc);
}

// A tool hit-test answer that makes the whole window the tool, with `tip` (kept by the caller for as
// long as the tip shows) as its text; -1, no tool, without a tip.
inline INT_PTR whole_window_tool(HWND wnd, std::string& tip, POINT point, TOOLINFOA* info) {
    if (tip.empty())
        return -1;
    if (info != nullptr) {
        info->hwnd = wnd;
        info->uId = reinterpret_cast<UINT_PTR>(wnd);
        info->uFlags |= TTF_IDISHWND;
        ::GetClientRect(wnd, &info->rect);
        info->lpszText = tip.data();
    }
    return point.x;
}

// Where a mouse message's point is on the screen.
inline POINT screen_point_of(const MSG& msg) {
    POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ::ClientToScreen(msg.hwnd, &p);
    return p;
}

// Whether a screen point is on the window.
inline bool window_holds(HWND wnd, POINT screen) {
    RECT r{};
    ::GetWindowRect(wnd, &r);
    return ::PtInRect(&r, screen) != FALSE;
}

// What a popup whose owner drives it answers itself: no frame, the presses and keys left to the owner
// (0), and no background erased, the painting covering it (1). Nothing for any other message.
inline std::optional<LRESULT> owner_driven_popup_answer(UINT message) {
    switch (message) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return std::nullopt;
    }
}

inline void fill(HDC dc, const RECT& r, COLORREF c) {
    win32::fill_solid(dc, r, c);
}

// Answers WM_PAINT by drawing into a buffer the size of the client area first, so a repaint never
// flickers; draw gets the buffer's device context.
template <class Draw> void paint_buffered(HWND wnd, Draw&& draw) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(wnd, &ps);
    RECT client{};
    ::GetClientRect(wnd, &client);
    {
        const win32::Memory_bitmap buffer(dc, client.right > 1 ? client.right : 1,
                                          client.bottom > 1 ? client.bottom : 1);
        draw(buffer.dc());
        ::BitBlt(dc, 0, 0, client.right, client.bottom, buffer.dc(), 0, 0, SRCCOPY);
    }
    ::EndPaint(wnd, &ps);
}

} // namespace controls
