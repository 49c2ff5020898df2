#include "figura/CTextComponent.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void CTextComponent::Draw(HDC dc, long, CDrawArea* pArea) {
    if (m_pOwner != nullptr)
        DrawIn(dc, m_pOwner->GetRect(pArea), pArea != nullptr ? pArea->GetZoom() : 1.0f);
}

void CTextComponent::DrawIn(HDC dc, const RECT& rect, float zoom) {
    if (dc == nullptr || m_cell.text.empty())
        return;
    LOGFONTA font{};
    const long points = m_cell.points > 0 ? m_cell.points : 8;
    // At least a pixel high, however far the area is zoomed out.
    font.lfHeight = -std::max(1L, std::lround(points * 96.0 / 72.0 * (zoom > 0 ? zoom : 1.0f)));
    font.lfWeight = 400;
    std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", "Arial");
    const win32::Font made(::CreateFontIndirect(&font));
    const win32::Selection selected(dc, made.get());
    const COLORREF old_colour = ::SetTextColor(dc, m_cell.colour);
    const int old_mode = ::SetBkMode(dc, TRANSPARENT);
    RECT box = rect;
    ::DrawText(dc, m_cell.text.c_str(), static_cast<int>(m_cell.text.size()), &box,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    ::SetBkMode(dc, old_mode);
    ::SetTextColor(dc, old_colour);
}
