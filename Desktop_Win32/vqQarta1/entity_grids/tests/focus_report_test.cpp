// What an entity grid reports of its focus: taking the keyboard focus, losing it, and a focused item
// that became none.
#include "entity_fixture.h"

#include "vqgrid/CFitGrid.h"
#include "vqframe/CFocusState.h"

namespace {

using namespace entitytest;

struct Heard {
    int enters = 0;
    HWND lost = nullptr;
    int leaves = 0;
    CFitGrid* grid = nullptr;
};
Heard heard;

class Focus_report : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        heard = Heard{};
        CFitGrid::Focus_hooks hooks;
        hooks.set_focus = [](CFitGrid* g, HWND lost) {
            ++heard.enters;
            heard.lost = lost;
            heard.grid = g;
        };
        hooks.focus_item_lost = [](CFitGrid* g) {
            ++heard.leaves;
            heard.grid = g;
        };
        before = CFitGrid::GetFocusHooks();
        CFitGrid::SetFocusHooks(hooks);
        make_grid();
    }
    void TearDown() override {
        CFitGrid::SetFocusHooks(before);
        Planning_grid::TearDown();
    }
    CFitGrid::Focus_hooks before;
};

TEST_F(Focus_report, KeyboardFocusComesAndGoes) {
    SetFocus(parent);
    SetFocus(grid->m_hWnd);
    EXPECT_EQ(heard.enters, 1);
    EXPECT_EQ(heard.lost, parent);
    EXPECT_EQ(heard.grid, static_cast<CFitGrid*>(grid));
    SetFocus(parent);
    EXPECT_EQ(QartaMainViewFocusState::GetRemembered(), grid->m_hWnd);
    EXPECT_EQ(heard.leaves, 0);
}

TEST_F(Focus_report, AFocusedItemThatBecameNoneIsReported) {
    struct Case {
        const char* what;
        long row; // -1: every element goes
        int leaves;
    } cases[] = {
        {"another element", 3, 0},
        {"the placeholder row", 6, 1},
        {"back to an element", 2, 1},
        {"every element gone", -1, 2},
    };
    for (const Case& c : cases) {
        if (c.row >= 0) {
            focus(col_code, c.row);
        } else {
            while (activities->GetElementsNo() > 0)
                activities->DeleteElement(thread, activities->GetAt(0));
            control->GetFactory()->SetPlaceholderRow(false);
            grid->RereadRows(-1, 1, 1);
        }
        EXPECT_EQ(heard.leaves, c.leaves) << c.what;
    }
}

} // namespace
