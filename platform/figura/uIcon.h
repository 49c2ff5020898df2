// An icon's picture kept at one size and turned by quarter turns, made once from an icon and drawn as
// often as wanted (the tree glyphs of the charts turn with a chart whose time runs down the page).
#pragma once

#include "win32/win32_gdi.h"

#include <vector>

class uIcon {
public:
    uIcon() = default;
    ~uIcon();
    uIcon(const uIcon&) = delete;
    uIcon& operator=(const uIcon&) = delete;

    // A copy of the icon's picture at that size (the nearest source pixel for each); false, and the
    // picture empty, without an icon or for a size that is not positive. The icon stays its owner's.
    bool reset(HICON icon, SIZE size);
    // The picture turned counter-clockwise by the degrees (a multiple of 90; others round down to one).
    void set_rotation(int degrees);
    int rotation() const noexcept { return m_rotation; }
    bool is_empty() const noexcept { return m_handle == nullptr; }
    // The turned picture's size.
    SIZE size() const noexcept;
    HICON handle() const noexcept { return m_handle; }
    // With its top left at (x, y), in a box of cx x cy pixels (its own size for 0).
    void draw(HDC dc, int x, int y, int cx = 0, int cy = 0) const;

private:
    void make();
    void release() noexcept;

    SIZE m_size{0, 0};
    int m_rotation = 0;
    std::vector<COLORREF> m_colour, m_mask; // unturned, row by row
    HICON m_handle = nullptr;
};
