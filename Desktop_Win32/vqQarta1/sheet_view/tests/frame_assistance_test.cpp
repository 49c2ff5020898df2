// What the spreadsheet frame answers the assistance engine while it animates: drawing straight into
// the window (a fill, a band scrolled by copying from a back buffer), and its questions before a
// presentation is open and about its owner.
#include "sheet_view/Spreadsheet_frame.h"

#include "sheet_fixture.h"

#include "mfc/afx_wnd.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

// A frame given a back buffer, as the control that owns one gives it.
class Buffered_frame : public Spreadsheet_frame {
public:
    HDC get_back_buffer_dc() override { return back; }
    HDC back = nullptr;
};

class Owner : public User_assistance_interface {
public:
    CWnd* get_parent_window() override { return window; }
    CWnd* window = nullptr;
};

class FrameAssistance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(frame.CreateFrame(&parent, RECT{0, 0, 200, 100}, 1));
        paint(RECT{0, 0, 200, 100}, RGB(255, 255, 255));
    }
    void TearDown() override {
        frame.DestroyWindow();
        parent.DestroyWindow();
    }
    void paint(const RECT& r, COLORREF colour) {
        HDC dc = ::GetDC(frame.m_hWnd);
        HBRUSH b = ::CreateSolidBrush(colour);
        ::FillRect(dc, &r, b);
        ::DeleteObject(b);
        ::ReleaseDC(frame.m_hWnd, dc);
    }
    COLORREF pixel(int x, int y) {
        HDC dc = ::GetDC(frame.m_hWnd);
        const COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(frame.m_hWnd, dc);
        return c;
    }
    CWnd parent;
    Buffered_frame frame;
};

TEST_F(FrameAssistance, ABandScrollsByCopyingFromTheBackBufferAndFillsItsSides) {
    const COLORREF grey = RGB(90, 90, 90), white = RGB(255, 255, 255), green = RGB(0, 160, 0);
    // The band 10..190 x 20..60: the source 50 wide goes to x 60, so 10..60 and 110..190 are filled.
    const RECT band{10, 20, 190, 60};
    const RECT source{0, 0, 50, 40};
    const POINT to{60, 20};

    // Without a back buffer (the frame's own answer) only the sides are filled.
    frame.blit_band(band, source, to, grey);
    EXPECT_EQ(pixel(20, 30), grey);
    EXPECT_EQ(pixel(80, 30), white) << "no pixels copied";
    EXPECT_EQ(pixel(150, 30), grey);
    EXPECT_EQ(pixel(5, 30), white) << "nothing outside the band";

    sheet_test::Offscreen buffer(100, 100);
    const RECT all{0, 0, 100, 100};
    HBRUSH b = ::CreateSolidBrush(green);
    ::FillRect(buffer.dc, &all, b);
    ::DeleteObject(b);
    frame.back = buffer.dc;
    paint(RECT{0, 0, 200, 100}, white);
    frame.blit_band(band, source, POINT{10, 20}, grey);
    EXPECT_EQ(pixel(30, 30), green) << "copied at the destination";
    EXPECT_EQ(pixel(100, 30), grey) << "the right part after the copy";
    EXPECT_EQ(pixel(10, 70), white) << "a destination at the band's left leaves no left part";
    frame.back = nullptr;

    frame.fill_rect(RECT{0, 80, 200, 100}, green);
    EXPECT_EQ(pixel(100, 90), green);
}

TEST_F(FrameAssistance, WithoutAPresentationOrOwnerTheAnswersAreEmpty) {
    Presentation_info_record record;
    EXPECT_EQ(frame.get_presentation_info(&record), 0);
    EXPECT_EQ(record.contract, nullptr);
    RECT area{1, 2, 3, 4};
    EXPECT_FALSE(frame.get_view_area(area));
    EXPECT_EQ(area.left, 1) << "left alone";
    EXPECT_EQ(frame.get_parent_window(), nullptr);
    Owner owner;
    owner.window = &parent;
    frame.set_owner_assistance(&owner);
    EXPECT_EQ(frame.get_parent_window(), &parent);
}

} // namespace
