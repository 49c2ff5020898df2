#include "VorelGantt/Gantt_description_shape.h"

#include "figura/gantt_codes.h"
#include "figura/gdi_objects.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

bool Gantt_description_shape::OnEvent(long code, long a, long b) {
    switch (code) {
    case gantt_event::description_owner:
        m_owner = a;
        m_rebound = b != 0;
        return true;
    case gantt_event::description_move_to: {
        RECT box = GetRect();
        const long height = box.bottom - box.top;
        ::OffsetRect(&box, a - box.left, b - height / 2 - box.top);
        SetRect(box);
        return true;
    }
    default:
        return CShape::OnEvent(code, a, b);
    }
}

void Gantt_description_shape::Draw(HDC dc, long, CDrawArea*) {
    if (CanBeDrawn(nullptr))
        draw_at(dc, GetRect(), false);
}

void Gantt_description_shape::draw_at(HDC dc, const RECT& box, bool carried) const {
    gdi.SetPen(dc, carried ? PS_DOT : PS_SOLID, 1, RGB(120, 120, 120));
    {
        const win32::Brush ground{::CreateSolidBrush(RGB(255, 250, 205))};
        const win32::Selection brush(dc, ground.get());
        ::Rectangle(dc, box.left, box.top, box.right, box.bottom);
    }
    RECT inner = box;
    ::InflateRect(&inner, -2, -1);
    ::SetTextColor(dc, RGB(40, 40, 40));
    ::DrawText(dc, m_text.c_str(), static_cast<int>(m_text.size()), &inner,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}
