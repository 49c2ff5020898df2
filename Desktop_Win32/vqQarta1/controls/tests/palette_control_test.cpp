// The palette control: its zones and hit test, picks written through UserInput, paging through the
// groups, the keyboard's moves, the drop-down mode, the grey cells and a picture of it.
#include "controls/CPaletteControl.h"

#include "controls/tests/served_item_fixture.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The parent of a drop-down palette: it hears how the drop-down ended.
class Drop_host : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CLOSE) {
            closes.push_back(static_cast<int>(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> closes;
};

class PaletteTest : public Served_item_fixture<> {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ASSERT_TRUE(serve_on_page("form", 0, 0, 960, 120));
        palette = std::make_unique<CPaletteControl>(nullptr, &manager);
        palette->link(&server, 0, 0);
        ASSERT_TRUE(palette->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 934, 54}, &host, 5));
    }
    void TearDown() override {
        palette.reset();
        Served_item_fixture<>::TearDown();
    }
    void click(POINT p, bool left = true) {
        palette->SendMessage(left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
        palette->SendMessage(left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    void key(UINT vk, int repeat = 1) { palette->SendMessage(WM_KEYDOWN, vk, static_cast<LPARAM>(repeat)); }
    long days() const { return item->get_property_i32(thread, duration); }
    long anything() const { return item->get_property(any).ToLong(); }
    UINT colour_key(int g, int r, int c) const { return static_cast<UINT>(g * 60 + r * 12 + c + 1); }

    CColorManager manager;
    std::unique_ptr<CPaletteControl> palette;
};

TEST_F(PaletteTest, ZonesNeededSizeAndHitTest) {
    const SIZE needed = palette->GetNeededSize(); // 7 groups of 12 by 5 cells of 10 by 10
    EXPECT_EQ(needed.cx, (12 * 10 + 2) * 7 + 56 + 24);
    EXPECT_EQ(needed.cy, 54);
    struct Case {
        const char* what;
        POINT point;
        int zone;
        POINT relative;
    } const cases[] = {
        {"the first colour cell", {63 + 7, 2 + 3}, CPaletteControl::zone_colors, {7, 3}},
        {"the grey column", {25 + 12, 2 + 8}, CPaletteControl::zone_grey, {12, 8}},
        {"the swatch box", {4 + 5, 2 + 5}, CPaletteControl::zone_swatch, {5, 5}},
        {"the left arrow", {48 + 2, 10}, CPaletteControl::zone_left_arrow, {2, 8}},
        {"the right arrow", {930 - 1, 10}, CPaletteControl::zone_right_arrow, {11, 8}},
        {"the filler", {4 + 1, 2 + 30}, CPaletteControl::zone_filler, {1, 9}},
        {"the margin", {1, 1}, CPaletteControl::zone_none, {0, 0}},
        {"outside the window", {-3, 5}, CPaletteControl::zone_outside, {0, 0}},
    };
    for (const Case& c : cases) {
        POINT rel{};
        EXPECT_EQ(palette->HitTest(c.point, &rel), c.zone) << c.what;
        if (c.zone != CPaletteControl::zone_none && c.zone != CPaletteControl::zone_outside) {
            EXPECT_EQ(rel.x, c.relative.x) << c.what;
            EXPECT_EQ(rel.y, c.relative.y) << c.what;
        }
    }
}

TEST_F(PaletteTest, PicksReachTheirDestinationsAsUserInput) {
    const POINT no_colour{25 + 2, 2 + 2};    // grey cell 0
    const POINT white{25 + 12, 2 + 2};       // the right column's top: the last grey cell
    const POINT first_colour{63 + 2, 2 + 2}; // group 0, row 0, column 0
    const POINT gap{63 + 121, 2 + 2};        // the strip after group 0's last column: column 12
    struct Case {
        const char* what;
        const char* data;
        const char* action;
        POINT point;
        bool left;
        long days;
        long anything;
    } const cases[] = {
        {"no colour is a colour like any", "self.Duration", "", no_colour, true, 0x10000000, 0},
        {"the last grey cell is white", "self.Duration", "", white, true, 0xFFFFFF, 0},
        {"a destination taking UserInput in any case", "self.Duration", "self.Duration = userinput + 1",
         first_colour, true, static_cast<long>(manager.GetColorAt(0, 0)) + 1, 0},
        {"a plain destination", "", "self.Duration", first_colour, true,
         static_cast<long>(manager.GetColorAt(0, 0)), 0},
        {"the gap gives the index the formula gives", "self.Duration", "", gap, true,
         static_cast<long>(manager.GetColorAt(12, 0)), 0},
        {"a right click without a secondary assigns nothing", "self.Duration", "", white, false, 3, 0},
        {"a right click picks the secondary", "self.Duration; self.Anything", "", white, false, 3, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        item->set_property(thread, duration, variant(3L));
        item->set_property(thread, any, variant(0L));
        thread->commit_transaction();
        CPaletteControl p(nullptr, &manager);
        p.link(&server, 0, 0);
        ASSERT_TRUE(p.Create(WS_CHILD | WS_VISIBLE, RECT{0, 60, 934, 114}, &host, 6));
        p.SetDefinition(c.data, c.action);
        p.SendMessage(c.left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, MAKELPARAM(c.point.x, c.point.y));
        EXPECT_EQ(days(), c.days) << c.what;
        EXPECT_EQ(anything(), c.anything) << c.what;
    }
}

TEST_F(PaletteTest, ArrowsPageThroughTheGroupsThatDoNotFit) {
    palette->SetSize(400, 54); // room for about three groups
    const CPaletteControl::Zones z = palette->GetZones();
    const POINT right{z.right_arrow.left + 2, 10}, left{z.left_arrow.left + 2, 10};
    for (int expected : {1, 2, 3, 4, 4}) {
        click(right);
        EXPECT_EQ(palette->GetFirstVisibleGroup(), expected);
    }
    EXPECT_EQ(palette->GetPaletteFlags() &
                  (CPaletteControl::flag_left_pressed | CPaletteControl::flag_right_pressed),
              0u);
    palette->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(right.x, right.y));
    palette->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(left.x, left.y)); // released elsewhere: nothing
    EXPECT_EQ(palette->GetFirstVisibleGroup(), 4);
    for (int expected : {3, 2, 1, 0, 0}) {
        click(left);
        EXPECT_EQ(palette->GetFirstVisibleGroup(), expected);
    }
}

TEST_F(PaletteTest, KeysMoveTheSelectionAcrossGroupsAndTheGreyColumn) {
    const auto grey = [this](int cell) { return palette->MakeKey(cell, true); };
    struct Case {
        const char* what;
        UINT from;
        UINT vk;
        int repeat;
        UINT to;
    } const cases[] = {
        {"left of the first column: the grey column's right half", colour_key(0, 2, 0), VK_LEFT, 1,
         grey(10 - 2 - 1)},
        {"and right from there back", grey(7), VK_RIGHT, 1, colour_key(0, 2, 0)},
        {"a repeat of three crosses the group boundary", colour_key(1, 0, 1), VK_LEFT, 3,
         colour_key(0, 0, 10)},
        {"right past the last column of the last group stays there", colour_key(6, 1, 11), VK_RIGHT, 2,
         colour_key(6, 1, 11)},
        {"right across into the next group", colour_key(0, 1, 11), VK_RIGHT, 1, colour_key(1, 1, 0)},
        {"home goes to the grey column", colour_key(3, 4, 5), VK_HOME, 1, grey(4)},
        {"end goes to the last column of the last group", grey(8), VK_END, 1, colour_key(6, 1, 11)},
        {"up from the top row stays", colour_key(0, 0, 3), VK_UP, 1, colour_key(0, 0, 3)},
        {"down", colour_key(0, 0, 3), VK_DOWN, 1, colour_key(0, 1, 3)},
        {"up the left grey column stops at the top", grey(0), VK_UP, 1, grey(0)},
        {"up the right grey column climbs", grey(6), VK_UP, 1, grey(7)},
        {"down the right grey column stops at its bottom", grey(5), VK_DOWN, 1, grey(5)},
    };
    for (const Case& c : cases) {
        palette->SetSelectionKey(c.from);
        key(c.vk, c.repeat);
        EXPECT_EQ(palette->GetSelectionKey(), c.to) << c.what;
    }
}

TEST_F(PaletteTest, EveryGreyCellIsFoundAgainFromItsColour) {
    const int n = 2 * palette->GetGroupRows();
    for (int cell = 0; cell < n; ++cell) {
        const COLORREF c = palette->GetGreyCellColor(cell);
        int found = -1;
        EXPECT_TRUE(palette->KeyToCell(palette->FindColorKey(c), found));
        EXPECT_EQ(found, cell) << "cell " << cell;
    }
    int found = -1;
    palette->KeyToCell(palette->FindColorKey(RGB(0, 0, 0)), found);
    EXPECT_EQ(found, 1);
    palette->KeyToCell(palette->FindColorKey(RGB(255, 255, 255)), found);
    EXPECT_EQ(found, n - 1);
}

TEST_F(PaletteTest, ADropDownKeepsThePickAndTellsItsParentHowItEnded) {
    Drop_host dialog;
    ASSERT_TRUE(
        dialog.CreateEx(0, nullptr, "drop", WS_POPUP | WS_VISIBLE, 0, 200, 960, 80, nullptr, nullptr));
    CPaletteControl p(nullptr, &manager);
    p.link(&server, 0, 0);
    ASSERT_TRUE(p.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 934, 54}, &dialog, 7));
    p.StartDropDown("self.Duration");
    EXPECT_EQ(::GetCapture(), p.m_hWnd);
    EXPECT_EQ(p.SendMessage(WM_GETDLGCODE, 0, 0), 0x1000085);
    p.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(63 + 2, 2 + 2));
    EXPECT_EQ(p.GetCloseResult(), CPaletteControl::result_accepted);
    EXPECT_EQ(p.GetPrimaryValue(), manager.GetColorAt(0, 0));
    EXPECT_EQ(days(), 3); // kept, not written
    EXPECT_NE(::GetCapture(), p.m_hWnd);
    p.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(-5, -5)); // outside: cancelled
    EXPECT_EQ(p.GetCloseResult(), CPaletteControl::result_cancelled);
    p.SetSelectionKey(colour_key(0, 0, 4));
    key(VK_SPACE); // the test's palette is not in drop-down mode: nothing
    MSG enter{p.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(palette->PreTranslateMessage(&enter) == FALSE); // another window's Enter is not taken
    EXPECT_TRUE(p.PreTranslateMessage(&enter));
    EXPECT_EQ(p.GetPrimaryValue(), manager.GetColorAt(4, 0));
    EXPECT_EQ((std::vector<int>{1, 2, 1}), dialog.closes);
    // Enter outside drop-down mode is consumed and picks nothing.
    palette->SetDefinition("self.Duration", "");
    palette->SetSelectionKey(colour_key(0, 0, 4));
    MSG own{palette->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(palette->PreTranslateMessage(&own));
    EXPECT_EQ(days(), 3);
    p.DestroyWindow();
    dialog.DestroyWindow();
}

TEST_F(PaletteTest, TipsNameTheColoursOnlyOverTheColourArea) {
    UINT id = 99;
    EXPECT_EQ(palette->GetToolTipText(POINT{63 + 2, 2 + 2}, &id), manager.GetColorName(0, false));
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(palette->GetToolTipText(POINT{25 + 2, 2 + 2}, &id), "");
    EXPECT_EQ(id, 0u);
}

TEST_F(PaletteTest, PictureOfThePalette) {
    palette->SetDefinition("self.Duration", "");
    host.UpdateWindow();
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("palette.png");
    ASSERT_TRUE(win32::save_window_png(host.m_hWnd, path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.at(63 + 4, 2 + 4), manager.GetColorAt(0, 0));        // the first colour
    EXPECT_EQ(pic.at(63 + 122 + 4, 2 + 4), manager.GetColorAt(60, 0)); // group 1 after the gap
    EXPECT_EQ(pic.at(63 + 120, 2 + 4), ::GetSysColor(COLOR_BTNFACE));  // the gap
    EXPECT_EQ(pic.at(25 + 10 + 4, 2 + 4), RGB(255, 255, 255));         // the last grey cell
    EXPECT_EQ(pic.at(25 + 9 - 1, 2 + 3 + 1), RGB(0, 0, 0));            // the folded page's edge
}

// The swatches sit at fixed client points: the secondary from (8, 8) to (16, 16) under the primary
// from (4, 4) to (12, 12); a scroll arrow's frame is raised and sunken while the arrow is pressed.
TEST_F(PaletteTest, SwatchesAndArrowsAsPainted) {
    palette->SetDefinition("self.Duration\nself.Anything", "");
    item->set_property(thread, duration, variant(static_cast<long>(RGB(200, 0, 0))));
    item->set_property(thread, any, variant(static_cast<long>(RGB(0, 0, 200))));
    thread->commit_transaction();
    palette->on_data_server_changed(nullptr, 0, 0);
    const CPaletteControl::Zones z = palette->GetZones();
    const auto picture = [this](const char* name) {
        palette->Invalidate(FALSE);
        host.UpdateWindow();
        win32::pump_messages();
        const std::string path = ctltest::png_out_path(name);
        EXPECT_TRUE(win32::save_window_png(host.m_hWnd, path.c_str()));
        return ctltest::Picture(path);
    };
    const auto brightness = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
    {
        ctltest::Picture pic = picture("palette_swatches.png");
        ASSERT_TRUE(pic.ok());
        EXPECT_EQ(pic.at(5, 5), RGB(200, 0, 0)) << "the primary swatch";
        EXPECT_EQ(pic.at(14, 14), RGB(0, 0, 200)) << "the secondary swatch, below and right of it";
        EXPECT_GT(brightness(pic.at(z.left_arrow.left + 5, z.left_arrow.top)),
                  brightness(pic.at(z.left_arrow.left + 5, z.left_arrow.bottom - 1)))
            << "a raised arrow";
    }
    palette->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(z.left_arrow.left + 3, 10));
    {
        ctltest::Picture pic = picture("palette_arrow_pressed.png");
        ASSERT_TRUE(pic.ok());
        EXPECT_LT(brightness(pic.at(z.left_arrow.left + 5, z.left_arrow.top)),
                  brightness(pic.at(z.left_arrow.left + 5, z.left_arrow.bottom - 1)))
            << "pressed, the arrow is sunken";
    }
    palette->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(z.left_arrow.left + 3, 10));
}

// The grid's colours have no names: over them, as over the grey column, the hit test finds no tool
// and leaves no text behind; the tool it would give is this window's.
TEST_F(PaletteTest, NamelessColoursGiveNoTip) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(manager.GetColorName(0, false).empty());
    EXPECT_EQ(palette->OnToolHitTest(CPoint(63 + 2, 2 + 2), &info), -1);
    EXPECT_EQ(info.lpszText, nullptr);
    EXPECT_EQ(info.hwnd, palette->m_hWnd);
    EXPECT_EQ(info.uId, 1u) << "the colour's tool id, index + 1";
    EXPECT_EQ(palette->OnToolHitTest(CPoint(25 + 2, 2 + 2), &info), -1) << "no tip over the grey column";
    EXPECT_EQ(info.uId, 0u);
}

} // namespace
