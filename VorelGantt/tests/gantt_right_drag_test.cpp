// The right button on a Gantt sheet's bars: a right press on a bar held and moved across the rows
// drags the bar's row, as the left button does; moved along time it moves nothing; a right click
// leaves the rows where they are.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"

#include "knobs_gantt_tools/Gantt_pointer_tool.h"

#include "figura/CGraphicsManager.h"
#include "figura/gantt_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Gantt_right_drag : public gantt_test::Gantt_sheet_fixture {
protected:
    Gantt_right_drag() : Gantt_sheet_fixture(160) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        qCollection* activities = add_site();
        ASSERT_NE(activities, nullptr);
        a = add_dated(activities, "A", vq_date(2027, 1, 1), 0, 9);
        b = add_dated(activities, "B", vq_date(2027, 1, 1), 20, 29);
        show(site, {a, b});
        table.hooks().row_drag = [this](Spreadsheet_table&, std::int32_t row, POINT) {
            dragged.push_back(row);
        };
        paint();
        ASSERT_NE(manager(), nullptr);
    }
    // The middle of a bar.
    POINT on(qItem* item) {
        const RECT r = manager()->find_task(item->get_handle())->GetRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    RECT bar(qItem* item) { return manager()->find_task(item->get_handle())->GetRect(); }

    qItem *a = nullptr, *b = nullptr;
    std::vector<std::int32_t> dragged;
};

TEST_F(Gantt_right_drag, TheProgramOffersTheGanttPointerUnderItsNumber) {
    CGraphicsManager* graphics = manager()->GetGraphManager();
    ASSERT_NE(graphics, nullptr);
    auto* pointer = dynamic_cast<Gantt_pointer_tool*>(graphics->GetTool(gantt_tool::pointer));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetToolId(), 60508);
    EXPECT_NE(pointer->GetToolFlags() & Gantt_pointer_tool::option_gantt, 0u);
}

TEST_F(Gantt_right_drag, ARightDragAcrossTheRowsDragsTheBarsRowAndAlongTimeNothing) {
    const POINT p = on(b);
    struct Case {
        const char* what;
        std::vector<POINT> moves; // with the right button held
        bool released;            // a move without the button last
        std::vector<std::int32_t> want;
    } cases[] = {
        {"not yet known", {{p.x + 2, p.y + 4}}, false, {}},
        {"across the rows", {{p.x + 1, p.y + 2}, {p.x + 1, p.y - 8}}, false, {1}},
        {"along time", {{p.x + 12, p.y}, {p.x + 12, p.y + 20}}, false, {}},
        {"a click", {}, true, {}},
    };
    for (const Case& k : cases) {
        dragged.clear();
        const RECT before = bar(b);
        EXPECT_TRUE(table.on_right_button_down(p)) << k.what << ": the drawing takes the press";
        for (const POINT& m : k.moves)
            table.on_right_button_drag(m, true);
        if (k.released)
            table.on_right_button_drag(p, false);
        EXPECT_EQ(dragged, k.want) << k.what;
        const RECT after = bar(b);
        EXPECT_TRUE(after.left == before.left && after.right == before.right) << k.what << ": the bar stays";
        table.on_right_button_drag(p, false); // the button comes up
        EXPECT_FALSE(table.right_drag_pending()) << k.what;
    }
}

TEST_F(Gantt_right_drag, ARightPressOffTheBarsOrALeftPressStartsNoRightDrag) {
    const RECT ra = bar(a);
    const POINT ground{ra.right + 60, on(a).y};
    // The ground's menu of tools is chosen from at once.
    CGanttDrawManager::set_menu_chooser([](HMENU, POINT, HWND) { return 0; });
    table.on_right_button_down(ground);
    CGanttDrawManager::set_menu_chooser(nullptr);
    EXPECT_FALSE(table.right_drag_pending()) << "no bar under the press";
    table.on_right_button_down(on(a));
    ASSERT_TRUE(table.right_drag_pending());
    table.on_left_button_down(on(b), {});
    EXPECT_FALSE(table.right_drag_pending()) << "a left press ends the right gesture";
    table.on_left_button_up(on(b));
}

} // namespace
