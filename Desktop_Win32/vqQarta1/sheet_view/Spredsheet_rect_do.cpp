#include "sheet_view/Spredsheet_rect_do.h"

#include "figura/CMLShapeManager.h"
#include "figura/gdi_objects.h"
#include "figura/xdraw.h"
#include "win32/win32_gdi.h"

#include <cstring>

Spredsheet_rect_do::Spredsheet_rect_do(CShapeManager* manager)
    : CEntityDrawObject(nullptr, data_layer, manager) {
    SetHimetricRect(RECT{0, 0, 0, 0});
}

Spredsheet_rect_do::~Spredsheet_rect_do() = default;

void Spredsheet_rect_do::set_size(long width, long height) {
    const RECT r = GetHimetricRect();
    SetHimetricRect(
        RECT{r.left, r.top, static_cast<LONG>(r.left + width), static_cast<LONG>(r.top + height)});
}

void Spredsheet_rect_do::set_top(long top) {
    const RECT r = GetHimetricRect();
    SetHimetricRect(
        RECT{r.left, static_cast<LONG>(top), r.right, static_cast<LONG>(top + (r.bottom - r.top))});
}

void Spredsheet_rect_do::set_left(long left) {
    const RECT r = GetHimetricRect();
    SetHimetricRect(
        RECT{static_cast<LONG>(left), r.top, static_cast<LONG>(left + (r.right - r.left)), r.bottom});
}

RECT Spredsheet_rect_do::GetDrawRect(const CDrawArea* area) const {
    RECT r = GetRect(area);
    ::InflateRect(&r, draw_margin, draw_margin);
    return r;
}

void Spredsheet_rect_do::Draw(HDC dc, long, CDrawArea* area) {
    const RECT r = GetRect(area);
    gdi.SetPen(dc, PS_NULL, 0, m_fill);
    gdi.SetBrush(dc, m_fill);
    ::Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    const COLORREF darker = xdraw::get_darker_color(m_fill, darker_by);
    LOGFONT font{};
    // 8 points in device pixels, negated: the character height.
    font.lfHeight = -static_cast<LONG>(convHimetric2DP(caption_points * 2540 / 72));
    std::strncpy(font.lfFaceName, "Arial", sizeof font.lfFaceName - 1);
    gdi.SetFont(dc, font, darker, m_fill);
    const UINT align = ::SetTextAlign(dc, 0);
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    const std::string& text = m_caption.str();
    ::ExtTextOut(dc, r.left + 5, r.top, ETO_CLIPPED, &r, text.c_str(), static_cast<UINT>(text.size()),
                 nullptr);
    ::SetBkMode(dc, mode);
    ::SetTextAlign(dc, align);
    gdi.SetPen(dc, PS_SOLID, 1, darker);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right, r.top);
    ::LineTo(dc, r.right, r.bottom);
    ::LineTo(dc, r.left, r.bottom);
    ::LineTo(dc, r.left, r.top);
}
