#pragma once

#include "figura/CSimpleRectTracker.h"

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
class Histogram_rect_tracker : public CSimpleRectTracker {
public:
    static constexpr long kind = 1;
    static constexpr LONG button_width = 80, button_height = 20;
    static constexpr COLORREF mark_colour = 0xFF6464;
    Histogram_rect_tracker();
    Histogram_rect_tracker(const Histogram_rect_tracker& other);
    Histogram_rect_tracker& operator=(const Histogram_rect_tracker&) = delete;

    void Draw(HDC dc, CDrawArea* pArea) override;
    RECT GetTrackItemRect(int nItem, const CDrawArea* pArea) const override;
    // The band is neither moved nor resized: only its body and the button answer.
    long CalculateHitTestValue(int x, int y, long nCandidate, HitTestInfo* pInfo, CDrawArea* pArea) override;

private:
    void add_button();
    Histogram_tracker_tool m_tool;
};

} // namespace histograms
