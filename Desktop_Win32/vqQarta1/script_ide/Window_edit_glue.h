// The window glue of a viewer that shows in a window of its own: the viewer's client rectangle and its
// device contexts are those of the window (`Window`, a CWnd that derives from this glue); while the
// window is not made, an empty rectangle and a memory context.
#pragma once

#include "script_ide/CEditViewer.h"

template <class Window> class Window_edit_glue : public CTextEditMsgInterface {
public:
    void GetClientRect(RECT* rc) override { GetWindowClientRect(glue_hwnd(), rc); }
    CDC* CreateDC() override { return CreateWindowDC(glue_hwnd()); }
    bool ReleaseDC(CDC* dc) override { return ReleaseWindowDC(glue_hwnd(), dc); }

private:
    HWND glue_hwnd() const { return static_cast<const Window*>(this)->GetSafeHwnd(); }
};
