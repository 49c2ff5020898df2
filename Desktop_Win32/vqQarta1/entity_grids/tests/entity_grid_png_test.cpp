// A picture of an entity grid with a column of each cell kind and an open drop-down, saved as a PNG
// and read back at a few points that prove what it shows.
#include "entity_fixture.h"
#include "win32/tests/png_picture.h"

#include "win32/win32_gdi.h"

#include <filesystem>
#include <unistd.h>

namespace {

using namespace entitytest;
using ctltest::Picture;

// A point of the grid's client area in the parent window's picture.
POINT in_picture(HWND grid, HWND top, POINT p) {
    ClientToScreen(grid, &p);
    ScreenToClient(top, &p);
    return p;
}

class EntityGridPicture : public Planning_grid {};

TEST_F(EntityGridPicture, ShowsEveryCellKindAndAnOpenDropDown) {
    make_grid(680, 230);
    activity(1)->SetProperty(thread, "Calendar", variant(project->get_collection("Calendars")->GetAt(0)));
    grid->RereadRows(-1, 1, 1);
    grid->EnableMultiFocus(true);
    grid->SelectDataRow(3, true);
    ASSERT_TRUE(grid->SetFocusToData(col_calendar, 1));
    SendMessageA(grid->m_hWnd, WM_KEYDOWN, VK_F4, 0);
    auto* list = dynamic_cast<CEntityListGridItem*>(cell(col_calendar, 1));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->IsDroppedDown());
    UpdateWindow(parent);
    grid->RepaintNow();
    UpdateWindow(list->GetDropDown().GetWindow());

    const auto saved = saved_picture(parent, "entity_grid.png");
    const ctltest::Picture& pic = *saved;
    ASSERT_TRUE(pic.ok());

    // The palette cell of row 0 shows its green swatch.
    const RECT swatch = cell(col_color, 0)->GetRect();
    EXPECT_EQ(
        pic.at(in_picture(grid->m_hWnd, parent, POINT{swatch.left + 10, (swatch.top + swatch.bottom) / 2})),
        RGB(0, 0xC0, 0));
    // The check cell of row 0 (done) carries ink in its box; row 2's box is empty.
    auto inked = [&](long row) {
        const RECT box = dynamic_cast<CEntityCheckGridItem*>(cell(col_done, row))->GetBoxRect();
        int n = 0;
        for (int y = box.top + 1; y < box.bottom - 1; ++y)
            for (int x = box.left + 1; x < box.right - 1; ++x)
                n += pic.at(in_picture(grid->m_hWnd, parent, POINT{x, y})) !=
                     (GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(inked(0), 5);
    EXPECT_EQ(inked(2), 0);
    // The selected row is painted in the selection colour.
    const RECT selected = cell(col_code, 3)->GetRect();
    EXPECT_EQ(pic.at(in_picture(grid->m_hWnd, parent, POINT{selected.right - 4, selected.top + 3})),
              GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF);
    // The drop-down lies below the focused cell with its current entry ("Standard") highlighted.
    RECT drop{};
    GetWindowRect(list->GetDropDown().GetWindow(), &drop);
    POINT current{drop.left + 60, drop.top + 1 + Cell_drop_down::entry_height + 3};
    ScreenToClient(parent, &current);
    EXPECT_EQ(pic.at(current), GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF);
}

} // namespace
