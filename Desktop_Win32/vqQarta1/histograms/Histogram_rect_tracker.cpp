#include "histograms/Histogram_rect_tracker.h"

#include "histograms/Histogram_shape.h"

#include "figura/blend.h"
#include "figura/gdi_objects.h"
#include "figura/xdraw.h"
#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "win32/gdi_scoped.h"

#include <algorithm>

namespace histograms {

int Histogram_tracker_tool::OnLButtonDown(int x, int y, int convert) {
    CTool::OnLButtonDown(x, y, convert);
    if (auto* shape = dynamic_cast<Histogram_shape*>(GetContext().shape))
        shape->frame().refresh(true);
    return 0;
}

Histogram_rect_tracker::Histogram_rect_tracker() : CMultiChartPartTracker(16, kind) {
    add_button();
}

// A copy has its own button, pressing its own tool.
Histogram_rect_tracker::Histogram_rect_tracker(const Histogram_rect_tracker& other)
    : CMultiChartPartTracker(other), m_bRefreshButton(other.m_bRefreshButton) {
    m_items.clear();
    add_button();
}

void Histogram_rect_tracker::add_button() {
    STrackItem button;
    button.anchor = STrackItem::anchor_left | STrackItem::anchor_top;
    button.tool = &m_tool;
    button.id = Histogram_tracker_tool::tool_id;
    AddTrackItem(button);
}

RECT Histogram_rect_tracker::GetTrackItemRect(int nItem, const CDrawArea* pArea) const {
    const std::vector<STrackItem>& items = GetActiveTrackItemSet(pArea);
    if (nItem < 0 || static_cast<std::size_t>(nItem) >= items.size() ||
        items[static_cast<std::size_t>(nItem)].icon_id == 0)
        return RECT{0, 0, 0, 0};
    const POINT p = GetTrackItemPos(nItem, pArea);
    return RECT{p.x, p.y, p.x + button_width, p.y + button_height};
}

void Histogram_rect_tracker::Draw(HDC dc, CShape*, long nFlags, CDrawArea* pArea) {
    CShape* shape = GetCurrShape();
    if (shape == nullptr || dc == nullptr)
        return;
    xtrack::DrawRectCorners(dc, shape->GetRect(pArea, 0), 2, mark_colour, true, false);
    if ((nFlags & draw_no_additional_tools) == 0)
        DrawTrackerAdditionalTools(dc, pArea);
}

void Histogram_rect_tracker::draw_tool(HDC dc, STrackItem& item, LONG x, LONG y) {
    if (item.icon_id == -1)
        item.icon_id = refresh_icon;
    if (item.icon_id == 0) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
            frame != nullptr && frame->m_hWnd != nullptr)
            frame->SetMessageText(missing_icon_text);
        return;
    }
    RECT button{x, y, x + button_width, y + button_height};
    Gradient_mgr::instance().draw_color_gradient_shaded(dc, 0xFEFEFE, 60, button, 34, 0, 1);
    gdi.SetPen(dc, PS_SOLID, 1, mark_colour);
    gdi.SetBrush(dc, vq_transparent_color);
    ::Rectangle(dc, button.left, button.top, button.right, button.bottom);
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = ::SetTextColor(dc, 0x000000);
    ::DrawText(dc, "Refresh", -1, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(dc, colour);
    ::SetBkMode(dc, mode);
}

} // namespace histograms
