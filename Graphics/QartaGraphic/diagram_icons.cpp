#include "diagram_icons.h"

#include "figura/icon_manager.h"
#include "win32/gdi_scoped.h"

#include <algorithm>

bool DoDrawIcon(HDC dc, long nIconId, const RECT& rect, COLORREF colour) {
    RECT r = rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // A square in the middle of the rectangle.
    const LONG side = std::min(r.right - r.left, r.bottom - r.top);
    if (nIconId == 0 || side < 2)
        return false;
    const LONG x = r.left + (r.right - r.left - side) / 2, y = r.top + (r.bottom - r.top - side) / 2;
    const auto at = [&](int px, int py) { return POINT{x + side * px / 16, y + side * py / 16}; };
    if (nIconId < diagram_icon::document || nIconId > diagram_icon::statement) {
        SIZE size{0, 0};
        HICON icon = icon_manager.GetIconHandleById(nIconId, side, side, CIconManager::scale_to_size, &size);
        return icon != nullptr && ::DrawIconEx(dc, x, y, icon, side, side, 0, nullptr, DI_NORMAL);
    }
    const win32::Pen pen{::CreatePen(PS_SOLID, std::max<int>(1, side / 16), colour)};
    const win32::Brush white{::CreateSolidBrush(RGB(255, 255, 255))};
    const win32::Brush solid{::CreateSolidBrush(colour)};
    const win32::Saved_dc saved(dc);
    ::SelectObject(dc, pen.get());
    ::SelectObject(dc, white.get());
    switch (nIconId) {
    case diagram_icon::document: {
        // A page with its corner folded, and three lines of text.
        const POINT page[] = {at(3, 1), at(10, 1), at(13, 4), at(13, 15), at(3, 15)};
        ::Polygon(dc, page, 5);
        const POINT fold[] = {at(10, 1), at(10, 4), at(13, 4)};
        ::Polyline(dc, fold, 3);
        for (int line : {7, 10, 13}) {
            const POINT a = at(5, line), b = at(11, line);
            ::MoveToEx(dc, a.x, a.y, nullptr);
            ::LineTo(dc, b.x, b.y);
        }
        break;
    }
    case diagram_icon::person: {
        // A head over shoulders.
        ::SelectObject(dc, solid.get());
        const POINT h0 = at(5, 1), h1 = at(11, 7);
        ::Ellipse(dc, h0.x, h0.y, h1.x, h1.y);
        const POINT b0 = at(2, 8), b1 = at(14, 20);
        ::Chord(dc, b0.x, b0.y, b1.x, b1.y, b1.x, at(0, 14).y, b0.x, at(0, 14).y);
        break;
    }
    case diagram_icon::sequence: {
        // Three steps one under the other, joined.
        for (int row : {1, 6, 11}) {
            const POINT a = at(4, row), b = at(12, row + 4);
            ::Rectangle(dc, a.x, a.y, b.x, b.y);
        }
        break;
    }
    case diagram_icon::folder: {
        const POINT tab[] = {at(1, 3), at(6, 3), at(8, 5), at(15, 5), at(15, 14), at(1, 14)};
        ::SelectObject(dc, solid.get());
        ::Polygon(dc, tab, 6);
        break;
    }
    case diagram_icon::statement: {
        // A step: a box with an arrow out of it.
        const POINT a = at(1, 3), b = at(10, 13);
        ::Rectangle(dc, a.x, a.y, b.x, b.y);
        ::SelectObject(dc, solid.get());
        const POINT arrow[] = {at(11, 5), at(15, 8), at(11, 11)};
        ::Polygon(dc, arrow, 3);
        break;
    }
    default:
        break;
    }
    return true;
}
