// A cell being edited in the activities sheet on a real X server: the wheel moves the sheet's rows either
// way, and the editor moves with its cell, keeping what was typed, until Return ends the edit.
#include "x_fixture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace x11test {
namespace {

class CellEditorScrollOnDisplay : public OnDisplay {
protected:
    // The running edit as the program reports it: the editor and the cell it edits.
    struct Edit {
        Box editor, cell;
        std::string text;
    };
    std::optional<Edit> edit(const Top_window& w) const {
        std::optional<Box> editor, cell;
        std::string text;
        for (const Reported_window& r : reported(w)) {
            if (r.cls == "SheetCellEditor") {
                editor = r.box;
                text = r.text;
            } else if (r.cls == "SheetEditedCell") {
                cell = r.box;
            }
        }
        if (!editor || !cell)
            return std::nullopt;
        return Edit{*editor, *cell, text};
    }
};

bool same_box(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST_P(CellEditorScrollOnDisplay, TheEditorMovesWithItsCellAndKeepsTheText) {
    const std::optional<Top_window> main =
        open_project_window(make_project("edit-scroll.qvp", "dim i, a\n"
                                                            "for i = 1 to 120\n"
                                                            "  a = self.Activities.CreateNewElement()\n"
                                                            "  a.Code = \"C\" & i\n"
                                                            "  a.Name = \"Attività \" & i\n"
                                                            "next"));
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // A row halfway down the sheet; its code cell is edited.
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    ASSERT_TRUE(wait_ready());
    input().key("Home");
    input().key("F2");
    input().type("zq");
    ASSERT_TRUE(wait_ready());
    std::optional<Edit> before = edit(*main);
    ASSERT_TRUE(before) << describe_reported(*main);
    EXPECT_TRUE(same_box(before->editor, before->cell)) << "the editor lies over its cell";
    shot("editing");

    struct Step {
        const char* what;
        std::function<void()> scroll;
    };
    const std::vector<Step> steps = {
        {"a notch of the wheel towards the user",
         [&] { input().wheel(c.x + c.w * 3 / 4, c.y + c.h / 2, true); }},
        {"two notches away from the user",
         [&] {
             input().wheel(c.x + c.w * 3 / 4, c.y + c.h / 2, false);
             input().wheel(c.x + c.w * 3 / 4, c.y + c.h / 2, false);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.scroll();
        ASSERT_TRUE(wait_ready());
        const std::optional<Edit> now = edit(*main);
        ASSERT_TRUE(now) << "the edit ended";
        EXPECT_TRUE(same_box(now->editor, now->cell))
            << "editor at " << now->editor.y << ", its cell at " << now->cell.y;
        EXPECT_NE(now->cell.y, before->cell.y) << "the rows did not move";
        EXPECT_EQ(now->text, before->text) << "the typed text";
        before = now;
    }
    shot("scrolled");
    // The edit goes on where it stands.
    input().type("3");
    ASSERT_TRUE(wait_ready());
    const std::optional<Edit> typed = edit(*main);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->text.substr(typed->text.size() - 3), "zq3");
    input().key("Return");
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(edit(*main)) << "Return ends the edit";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, CellEditorScrollOnDisplay, ::testing::Values(false), manager_name);

} // namespace
} // namespace x11test
