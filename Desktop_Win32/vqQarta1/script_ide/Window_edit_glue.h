// The window glue of a viewer that shows in a window of its own: the viewer's client rectangle and its
// device contexts are those of the window (`Window`, a CWnd that derives from this glue); while the
// window is not made, an empty rectangle and a memory context.
#pragma once

#include "script_ide/CEditViewer.h"

#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

template <class Window> class Window_edit_glue : public CTextEditMsgInterface {
public:
    void GetClientRect(RECT* rc) override { GetWindowClientRect(glue_hwnd(), rc); }
    CDC* CreateDC() override { return CreateWindowDC(glue_hwnd()); }
    bool ReleaseDC(CDC* dc) override { return ReleaseWindowDC(glue_hwnd(), dc); }

protected:
    // Answers the window's WM_PAINT: the viewer shows the editor's text over the whole client area,
    // after `before` (what the window prepares for it); without a viewer or an editor the area takes
    // the window colour.
    template <class Before> LRESULT paint_viewer(CEditViewer* viewer, Before&& before) {
        const HWND hwnd = glue_hwnd();
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        if (viewer != nullptr && m_pEditor != nullptr) {
            CDC cdc;
            cdc.Attach(dc);
            before();
            viewer->UpdateVisibleLines(client);
            viewer->Paint(&cdc, client, RECT{0, 0, 0, 0});
            cdc.Detach();
        } else {
            win32::fill_solid(dc, client, ::GetSysColor(COLOR_WINDOW));
        }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    LRESULT paint_viewer(CEditViewer* viewer) {
        return paint_viewer(viewer, [] {});
    }

private:
    HWND glue_hwnd() const { return static_cast<const Window*>(this)->GetSafeHwnd(); }
};
