// The activities sheet's Delete and F3 on a real X server when the current row is scrolled out of
// view: Delete deletes nothing that is not shown, F3 brings the current row back and adds the new
// activity right after it. What the keys did shows in the sheet's rows, copied to the clipboard.
#include "walk_support.h"
#include "x_fixture.h"

#include <string>
#include <vector>

namespace x11test {

TEST_P(OnDisplay, DeleteSparesAScrolledAwayRowAndF3AddsTheActivityRightAfterIt) {
    const std::filesystem::path project = make_project("row-keys.qvp", numbered_activities(60));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The activities' codes, the sheet's first column, in the order the rows show them.
    const auto codes = [](const Sheet_rows& rows) {
        std::vector<std::string> out;
        for (std::size_t r = 0; r < rows.size(); ++r)
            out.push_back(cell(rows, r, 0));
        return out;
    };
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    ASSERT_TRUE(wait_ready());
    const Sheet_rows before = rows_when([](const Sheet_rows& r) { return r.size() == 60; });
    ASSERT_EQ(before.size(), 60u) << "the sheet does not show the 60 activities";
    // The first activity current, then the rows turned well past it with the wheel.
    input().key("ctrl+Home");
    for (int i = 0; i < 12; ++i)
        input().click(c.x + c.w * 3 / 4, c.y + c.h / 2, 5);
    ASSERT_TRUE(wait_ready());
    shot("first-row-scrolled-away");
    input().key("Delete");
    input().key("F3");
    ASSERT_TRUE(wait_ready());
    shot("after-delete-and-f3");
    const Sheet_rows after = rows_when([](const Sheet_rows& r) { return r.size() == 61; });
    ASSERT_EQ(after.size(), 61u) << "Delete deleted a row it did not show, or F3 added none";
    std::vector<std::string> expected = codes(before);
    std::vector<std::string> got = codes(after);
    EXPECT_EQ(got[0], expected[0]) << "the current activity stays first";
    // Without the new row the order is as it was.
    got.erase(got.begin() + 1);
    EXPECT_EQ(got, expected) << "the new activity is not right after the current one";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
