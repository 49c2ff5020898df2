// The tracker of a selected histogram: its corner marks and the button that refreshes it.
#pragma once

#include "figura/CMultiChartPartTracker.h"

namespace histograms {

// The button a selected histogram shows at its top-left corner: a press takes the presentation anew
// and draws the histogram again.
class Histogram_tracker_tool : public CTool {
public:
    static constexpr long tool_id = 60241;
    Histogram_tracker_tool() noexcept : CTool(tool_id) {}
    int OnLButtonDown(int x, int y, int convert) override;
};

// Follows a selected histogram: corner marks around it and the "Refresh" button. The graphics manager
// keeps one, as tracker kind 1.
class Histogram_rect_tracker : public CMultiChartPartTracker {
public:
    static constexpr long kind = 1;
    static constexpr LONG button_width = 80, button_height = 20;
    static constexpr COLORREF mark_colour = 0xFF6464;
    // The icon a button of the default icon (-1) takes.
    static constexpr long refresh_icon = 2020;
    static constexpr const char* missing_icon_text = "Brak ikony";
    Histogram_rect_tracker();
    Histogram_rect_tracker(const Histogram_rect_tracker& other);
    Histogram_rect_tracker& operator=(const Histogram_rect_tracker&) = delete;

    // Corner marks around the histogram, then (unless the flags hold draw_no_additional_tools) the
    // button.
    void Draw(HDC dc, CShape* pShape, long nFlags, CDrawArea* pArea) override;
    // The button's rectangle; an empty one for a button without an icon (id 0), which is neither
    // drawn nor pressed.
    RECT GetTrackItemRect(int nItem, const CDrawArea* pArea) const override;
    // Draws one button at (x, y). A button without an icon is not drawn: painting must not stop for a
    // message box, so the status bar says so instead.
    void draw_tool(HDC dc, STrackItem& item, LONG x, LONG y) override;

    // The tracker shows its refresh button (always, for a histogram).
    bool shows_refresh_button() const noexcept { return m_bRefreshButton; }

private:
    void add_button();
    bool m_bRefreshButton = true;
    Histogram_tracker_tool m_tool;
};

} // namespace histograms
