// The histogram on the chart: which histogram the thread's scripts see as focused as shapes gain and
// lose the focus, and the tracker's buttons by their icon.
#include "histograms/Histogram_rect_tracker.h"
#include "histograms/Histogram_shape.h"

#include "mfc/afx_gdi.h"
#include "qvm_os/thread_heap.h"

#include <gtest/gtest.h>

using namespace histograms;

namespace {

TEST(HistogramShape, FocusEventsSetAndClearTheThreadsFocusedHistogram) {
    Histogram_shape a(nullptr), b(nullptr);
    void*& focused = thread_heap()->focused_interface_element;
    focused = nullptr;
    struct Step {
        Histogram_shape* shape;
        long event;
        bool answer;
        const Histogram_frame* focused_after;
    };
    const Step steps[] = {
        {&a, 3005, true, &a.frame()},
        {&b, 3005, true, &b.frame()},
        // A shape that lost the focus after another took it leaves that one focused.
        {&a, 1, true, &b.frame()},
        {&b, 1, true, nullptr},
        {&a, 6, true, nullptr},
        {&a, 8, true, nullptr},
        {&a, 20, true, nullptr},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.shape->OnEvent(s.event, 0, 0), s.answer) << "event " << s.event;
        EXPECT_EQ(focused, s.focused_after) << "after event " << s.event;
    }
    {
        Histogram_shape gone(nullptr);
        gone.OnEvent(3005, 0, 0);
        EXPECT_EQ(focused, &gone.frame());
    }
    EXPECT_EQ(focused, nullptr) << "a destroyed histogram stays focused";
}

// A button of the default icon draws "Refresh" and takes the refresh icon; one without an icon is
// neither drawn nor pressed, and painting goes on without a message box.
TEST(HistogramRectTracker, AButtonWithoutIconIsNeitherDrawnNorHit) {
    HDC screen = GetDC(nullptr);
    CDC dc;
    dc.Attach(CreateCompatibleDC(screen));
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 60);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc.GetSafeHdc(), bitmap);
    const auto painted = [&] {
        int count = 0;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 30; ++y)
                count += GetPixel(dc.GetSafeHdc(), x, y) != 0xFFFFFFu;
        return count;
    };
    struct Case {
        long icon, icon_after;
        bool drawn;
    };
    for (const Case c :
         {Case{-1, Histogram_rect_tracker::refresh_icon, true}, Case{7, 7, true}, Case{0, 0, false}}) {
        const RECT all{0, 0, 200, 60};
        dc.FillSolidRect(&all, 0xFFFFFF);
        Histogram_rect_tracker tracker;
        STrackItem item;
        item.icon_id = c.icon;
        tracker.draw_tool(dc.GetSafeHdc(), item, 5, 5);
        EXPECT_EQ(item.icon_id, c.icon_after);
        EXPECT_EQ(painted() > 100, c.drawn) << "icon " << c.icon;
    }
    // Off a chart the shape's rectangle is empty: the button stands at its corner, (0, 0).
    Histogram_shape shape(nullptr);
    Histogram_rect_tracker tracker;
    tracker.SetShape(&shape);
    EXPECT_EQ(tracker.HitTest(2, 2, nullptr, nullptr), Histogram_tracker_tool::tool_id);
    tracker.RemoveAllTrackItems();
    STrackItem without_icon;
    without_icon.icon_id = 0;
    without_icon.id = Histogram_tracker_tool::tool_id;
    tracker.AddTrackItem(without_icon);
    EXPECT_EQ(tracker.HitTest(2, 2, nullptr, nullptr), 0);
    SelectObject(dc.GetSafeHdc(), old);
    DeleteObject(bitmap);
    DeleteDC(dc.Detach());
}

} // namespace
