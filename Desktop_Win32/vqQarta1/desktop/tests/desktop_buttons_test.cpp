// The desktop buttons: which opened items share a button as the row fills, where the buttons stand,
// the order Alt with an arrow key walks them in, and what a button's paint tells about its caption.
// Also the expand-to-level prompt's reading of its text.
#include "desktop/CDesktopButton.h"
#include "desktop/Desktop_layout.h"
#include "desktop/Expand_to_level_dialog.h"
#include "display/paint.h"

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using desktop_layout::Entry;
using Buttons = std::vector<std::vector<long>>;

// Entries with ids 1.. in order, of the types the letters name, visited in that order.
std::vector<Entry> entries_of(const std::string& types) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < types.size(); ++i)
        entries.push_back({static_cast<long>(i + 1), std::string(1, types[i]), static_cast<long>(i + 1)});
    return entries;
}

TEST(Desktop_buttons, TypesShareAButtonOnlyWhenTheRowIsCrowded) {
    struct Case {
        const char* what;
        std::string types;
        int avail;
        Buttons expected;
    };
    const Case cases[] = {
        {"five items in a 1000-pixel band: one button each", "ABCAB", 1000, {{1}, {2}, {3}, {4}, {5}}},
        {"twelve of three types: the most frequent type folds first, newest visit first",
         "AABABACBAACB",
         1000,
         {{10, 9, 6, 4, 2, 1}, {3}, {5}, {7}, {8}, {11}, {12}}},
        {"two types folding before the row fits",
         "AAAAAABBBBBC",
         300,
         {{6, 5, 4, 3, 2, 1}, {11, 10, 9, 8, 7}, {12}}},
        {"no grouping possible: every item keeps its own button",
         "ABCDEFGHIJKLMNO",
         160,
         {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {12}, {13}, {14}, {15}}},
        {"nothing opened", "", 1000, {}},
        {"a band too narrow for one button still gives one", "AA", -20, {{2, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop_layout::plan_buttons(entries_of(c.types), c.avail), c.expected) << c.what;
}

TEST(Desktop_buttons, ButtonsStandRightAlignedAndTheOldestHideWhenTheyDoNotFit) {
    // A 1000-pixel band: five buttons 100 wide, one pixel apart, the last ending at the pane's edge.
    desktop_layout::Row row = desktop_layout::lay_out(5, 1150, 20, true);
    EXPECT_EQ(row.width, 100);
    EXPECT_EQ(row.first_visible, 0);
    ASSERT_EQ(row.rects.size(), 5U);
    EXPECT_EQ(row.rects[4].left, 1150 - 101);
    EXPECT_EQ(row.rects[4].right, 1150 - 1);
    EXPECT_EQ(row.rects[0].left, 1150 - 5 * 101);
    EXPECT_EQ(row.rects[0].top, 1);
    EXPECT_EQ(row.rects[0].bottom, 20);
    // Without the gaps they touch and take the full height.
    row = desktop_layout::lay_out(3, 450, 20, false);
    EXPECT_EQ(row.width, 100);
    EXPECT_EQ(row.rects[0].left, 150);
    EXPECT_EQ(row.rects[2].right, 450);
    EXPECT_EQ(row.rects[2].bottom - row.rects[2].top, 20);
    // Fifteen buttons in 160 pixels: 16 wide, the five oldest hidden.
    row = desktop_layout::lay_out(15, 310, 20, false);
    EXPECT_EQ(row.width, 16);
    EXPECT_EQ(row.first_visible, 5);
    EXPECT_EQ(row.rects[14].right, 310);
}

TEST(Desktop_buttons, AltArrowsWalkTheButtonsAndWrapRound) {
    const Buttons row = {{1}, {2, 3}, {4}};
    struct Case {
        long from, previous, next;
    };
    const Case cases[] = {
        {1, 4, 3}, // from the first button: back round to the last, on to the next button's last entry
        {2, 1, 3}, // inside a group: to its neighbour entries
        {3, 2, 4},   {4, 3, 1}, // from the last: on round to the first
        {9, -1, -1},            // an entry no button holds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop_layout::previous_in_button_order(row, c.from), c.previous) << c.from;
        EXPECT_EQ(desktop_layout::next_in_button_order(row, c.from), c.next) << c.from;
    }
    // With a single button the arrows stay put, except inside a group.
    EXPECT_EQ(desktop_layout::next_in_button_order({{5}}, 5), -1);
    EXPECT_EQ(desktop_layout::previous_in_button_order({{5}}, 5), -1);
    EXPECT_EQ(desktop_layout::next_in_button_order({{5, 6}}, 5), 6);
    EXPECT_EQ(desktop_layout::next_in_button_order({{5, 6}}, 6), -1);
}

TEST(Desktop_buttons, APaintTellsWhetherTheCaptionWasCutAndShowsTheHighlight) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 20);
    ::SelectObject(dc, bitmap);
    CDesktopButton button(7);
    const RECT narrow{0, 0, 40, 20}, wide{0, 0, 200, 20};
    button.SetCaption("Excavation of the north wing", 0);
    button.Draw(dc, narrow);
    EXPECT_TRUE(button.IsCaptionTruncated());
    button.Draw(dc, wide);
    EXPECT_FALSE(button.IsCaptionTruncated());
    // A caption of megabytes (a project's name) is cut by the paint, and measured only as far as the
    // button shows it.
    std::string huge;
    while (huge.size() < (std::size_t(4) << 20))
        huge += "Scavo della sede nord, lotto " + std::to_string(huge.size()) + " ";
    button.SetCaption(huge, 0);
    const std::uint64_t before = display::shaped_characters();
    button.Draw(dc, wide);
    EXPECT_TRUE(button.IsCaptionTruncated());
    EXPECT_LT(display::shaped_characters() - before, 20000u);
    // Highlighted by the switch keys, the tab takes the selection colour.
    button.SetCaption("", 0);
    button.SetHighlight(true, 7);
    button.Draw(dc, wide);
    EXPECT_EQ(::GetPixel(dc, 100, 14), ::GetSysColor(COLOR_HIGHLIGHT));
    button.SetHighlight(false, -1);
    button.Draw(dc, wide);
    EXPECT_NE(::GetPixel(dc, 100, 14), ::GetSysColor(COLOR_HIGHLIGHT));
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
    ::ReleaseDC(nullptr, screen);
}

TEST(Desktop_buttons, TheExpandPromptReadsALevelOfAtMostTwoDigits) {
    struct Case {
        const char* text;
        bool ok;
        int level;
    };
    const Case cases[] = {{"1", true, 1}, {"12", true, 12}, {" 3 ", true, 3},  {"0", true, 0},
                          {"", false, 0}, {"a", false, 0},  {"123", false, 0}, {"-1", false, 0}};
    for (const Case& c : cases) {
        int level = -7;
        EXPECT_EQ(Expand_to_level_dialog::ParseLevel(CString(c.text), level), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(level, c.level) << c.text;
        }
    }
}

} // namespace
