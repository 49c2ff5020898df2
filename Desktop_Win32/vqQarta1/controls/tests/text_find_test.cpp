// The find dialog's search: direction, wrapping once round the text, a selected match passed over, case,
// and the lines to mark.
#include "controls/CExtMenu.h"
#include "controls/CFitIconButton.h"
#include "controls/text_find.h"

#include "win32/input_injection.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

using controls::Find_request;
using controls::Text_match;

const std::vector<std::string> text{
    "dim a",     // 0
    "",          // 1
    "A = a + 1", // 2
    "print a",   // 3
    "end",       // 4
};

TEST(FindNext, DirectionsWrapAndSelections) {
    struct Case {
        const char* name;
        Find_request request;
        std::optional<Text_match> match;
    } const cases[] = {
        {"down from the caret in its line", {"a", true, true, 2, 1, false}, Text_match{2, 4}},
        {"down past an empty line to a line's first character",
         {"print", true, true, 0, 5, false},
         Text_match{3, 0}},
        {"a selected match is passed over", {"a", true, true, 2, 4, true}, Text_match{3, 6}},
        {"the caret right at a match finds it", {"a", true, true, 2, 4, false}, Text_match{2, 4}},
        {"down wraps to the first line", {"dim", true, true, 3, 0, false}, Text_match{0, 0}},
        {"up takes the last match before the caret", {"a", true, false, 2, 8, false}, Text_match{2, 4}},
        {"up from the first line goes on at the last", {"end", true, false, 0, 0, false}, Text_match{4, 0}},
        {"up from a selected match finds the one before", {"a", true, false, 3, 6, true}, Text_match{2, 4}},
        {"case folded", {"A", false, true, 2, 1, false}, Text_match{2, 4}},
        {"case kept: only the capital, found after a full pass",
         {"A", true, true, 2, 1, false},
         Text_match{2, 0}},
        {"the start line as a whole after a full pass", {"dim", true, true, 0, 2, false}, Text_match{0, 0}},
        {"nowhere", {"loop", false, true, 1, 0, false}, std::nullopt},
        {"an empty text does nothing", {"", false, true, 1, 0, false}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controls::find_next(text, c.request), c.match) << c.name;
}

TEST(FindNext, MarkAllLines) {
    EXPECT_EQ(controls::lines_containing(text, "A", false), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(controls::lines_containing(text, "A", true), (std::vector<int>{2}));
    EXPECT_TRUE(controls::lines_containing(text, "", true).empty());
}

TEST(FitIconButton, GivesTheFocusBackAndDropsTheDefaultLook) {
    CFitIconButton b(0x10042);
    EXPECT_EQ(b.GetIconId(), 0x42u);
    EXPECT_FALSE(b.GetKeepFocus());
    EXPECT_FALSE(b.GetKeepDefaultStyle());
}

TEST(ExtMenu, EntriesTheManagerLeavesAreMeasuredAsOtherMenus) {
    CExtMenu menu(nullptr, 3);
    EXPECT_EQ(menu.GetOption(), 3);
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 10, "Open");
    menu.CheckMenu(1); // owner-drawn from here on
    MEASUREITEMSTRUCT m{};
    m.CtlType = ODT_MENU;
    m.itemID = 10;
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    ASSERT_TRUE(::GetMenuItemInfoA(menu.m_hMenu, 0, TRUE, &info));
    m.itemData = info.dwItemData;
    menu.MeasureItem(&m);
    EXPECT_GT(m.itemWidth, 0u);
    EXPECT_GT(m.itemHeight, 0u);
}

} // namespace
