// The clip a painter narrows around each thing it draws on a device context, and puts back after.
#pragma once

#include "sheet_presenter/Sheet_geometry.h"

#include "win32/win32_gdi.h"

// The device context and the clip the painter has selected on it; all -1 while it selected none.
struct Sheet_dc_holder {
    HDC dc = nullptr;
    Sheet_rect clip{-1, -1, -1, -1};
    bool metafile = false;
    bool clip_unknown() const noexcept {
        return clip.left == -1 && clip.top == -1 && clip.right == -1 && clip.bottom == -1;
    }
};

// Mode 1 gives the intersection of a and b, mode 2 their union, any other mode a copy of b; the result
// is written to out, which is returned.
inline Sheet_rect& combine_rects(Sheet_rect& out, const Sheet_rect& a, const Sheet_rect& b,
                                 int mode) noexcept {
    out = mode == 1 ? sheet_paint::intersect(a, b) : mode == 2 ? sheet_paint::unite(a, b) : b;
    return out;
}

// Narrows (mode 1), widens (mode 2) or replaces the clip for the guard's life. An empty rectangle or
// an empty result leaves the guard disabled: the caller then draws nothing.
class Sheet_clip_guard {
public:
    Sheet_clip_guard(Sheet_dc_holder& holder, const Sheet_rect& rect, int mode = 1,
                     const Sheet_rect* limit = nullptr);
    ~Sheet_clip_guard() { restore(); }
    Sheet_clip_guard(const Sheet_clip_guard&) = delete;
    Sheet_clip_guard& operator=(const Sheet_clip_guard&) = delete;
    bool enabled() const noexcept { return m_enabled; }
    const Sheet_rect& clip() const noexcept { return m_holder.clip; }
    void restore();
    static void select_clip_rect(HDC dc, const Sheet_rect& rect);

private:
    Sheet_dc_holder& m_holder;
    Sheet_rect m_saved{-1, -1, -1, -1};
    int m_saved_dc = 0;
    bool m_enabled = false;
    bool m_was_unknown = false;
};
