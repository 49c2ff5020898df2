#include "sheet_view/Spredsheet_rect_do.h"

#include "figura/CMLShapeManager.h"
#include "figura/gdi_objects.h"
#include "figura/xdraw.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <cstring>

Spredsheet_rect_do::Spredsheet_rect_do(CShapeManager* manager)
    : CEntityDrawObject(nullptr, data_layer, manager) {
    set_shape_kind(object_kind);
    SetShapeFlags(do_flag, true);
    SetZOrder(z_order);
    SetHimetricRect(RECT{0, 0, 0, 0});
}

Spredsheet_rect_do::~Spredsheet_rect_do() = default;

void Spredsheet_rect_do::set_position(LONG left, LONG top) {
    const RECT r = GetHimetricRect();
    SetHimetricRect(RECT{left, top, left + (r.right - r.left), top + (r.bottom - r.top)});
}

void Spredsheet_rect_do::set_size(LONG width, LONG height) {
    const RECT r = GetHimetricRect();
    SetHimetricRect(RECT{r.left, r.top, r.left + width, r.top + height});
}

void Spredsheet_rect_do::invalidate_layer() const {
    if (CShapeManager* manager = GetShapeManager())
        if (CMultiLayerCalcManager* calc = manager->GetCalcManager())
            calc->OnInvalidateLayer(CMultiLayerCalcManager::layer_logical);
}

RECT Spredsheet_rect_do::GetDrawRect(const CDrawArea* area) const {
    RECT r = GetRect(area);
    ::InflateRect(&r, draw_margin, draw_margin);
    return r;
}

void Spredsheet_rect_do::Draw(HDC dc, long, CDrawArea* area) {
    if (dc == nullptr)
        return;
    const RECT r = GetRect(area);
    win32::fill_solid(dc, r, m_fill);

    const COLORREF dark = xdraw::get_darker_color(m_fill, shade);
    CGDIState state;
    LOGFONT lf{};
    lf.lfHeight = -::MulDiv(caption_points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, "Arial", sizeof(lf.lfFaceName) - 1);
    gdi.SetFont(dc, lf, dark, vq_transparent_color, &state);
    const UINT align = ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    const std::string text = m_caption.str();
    ::ExtTextOut(dc, r.left + caption_indent, r.top, ETO_CLIPPED, &r, text.c_str(),
                 static_cast<UINT>(text.size()), nullptr);
    ::SetBkMode(dc, mode);
    ::SetTextAlign(dc, align);

    gdi.SetPen(dc, PS_SOLID, 1, dark, &state);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right - 1, r.top);
    ::LineTo(dc, r.right - 1, r.bottom - 1);
    ::LineTo(dc, r.left, r.bottom - 1);
    ::LineTo(dc, r.left, r.top);
}
