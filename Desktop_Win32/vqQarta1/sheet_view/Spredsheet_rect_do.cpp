#include "sheet_view/Spredsheet_rect_do.h"

#include "figura/gdi_objects.h"
#include "figura/xdraw.h"

#include "win32/win32_gdi.h"

#include <algorithm>
#include <cstring>

Spredsheet_rect_do::Spredsheet_rect_do(CShapeManager* manager) : CShape(manager) {
    set_shape_kind(object_kind);
}

void Spredsheet_rect_do::set_rect(const RECT& r) noexcept {
    m_rect = RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                  std::max(r.top, r.bottom)};
}

RECT Spredsheet_rect_do::GetDrawRect() const noexcept {
    return RECT{m_rect.left - draw_margin, m_rect.top - draw_margin, m_rect.right + draw_margin,
                m_rect.bottom + draw_margin};
}

void Spredsheet_rect_do::Draw(HDC dc) const {
    if (dc == nullptr)
        return;
    const RECT& r = m_rect;
    HBRUSH fill = ::CreateSolidBrush(m_fill);
    ::FillRect(dc, &r, fill);
    ::DeleteObject(fill);

    const COLORREF dark = xdraw::get_darker_color(m_fill, shade);
    CGDIState state;
    if (!m_caption.empty()) {
        LOGFONT lf{};
        lf.lfHeight = -::MulDiv(8, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
        lf.lfWeight = FW_NORMAL;
        std::strncpy(lf.lfFaceName, "Arial", sizeof(lf.lfFaceName) - 1);
        gdi.SetFont(dc, lf, dark, vq_transparent_color, &state);
        const UINT align = ::SetTextAlign(dc, TA_LEFT | TA_TOP);
        const int mode = ::SetBkMode(dc, TRANSPARENT);
        ::ExtTextOut(dc, r.left + 5, r.top, ETO_CLIPPED, &r, m_caption.c_str(),
                     static_cast<UINT>(m_caption.size()), nullptr);
        ::SetBkMode(dc, mode);
        ::SetTextAlign(dc, align);
    }
    gdi.SetPen(dc, PS_SOLID, 1, dark, &state);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right - 1, r.top);
    ::LineTo(dc, r.right - 1, r.bottom - 1);
    ::LineTo(dc, r.left, r.bottom - 1);
    ::LineTo(dc, r.left, r.top);
}
