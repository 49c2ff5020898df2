// Two versions of a text compared for the planner: identical ones are only said to be so; different ones
// open the comparison window maximised over the screen, both texts side by side, and F8 walks the
// changes without closing it.
#include "x_fixture.h"

#include <algorithm>

namespace x11test {
namespace {

class ComparisonPanel : public OnDisplay {};

TEST_P(ComparisonPanel, IdenticalVersionsAreOnlySaidToBeSo) {
    const std::filesystem::path project = make_project("uguali.qvp", "self.Name = \"Cantiere\"");
    const std::string text = "\"scavo e getto\"";
    start_program({project.string(), "-e", "system.ShowDiffPanel(false, " + text + ", " + text + ")"});
    const std::optional<Top_window> box =
        wait_window([](const Top_window& w) { return w.transient_for != 0; });
    shot("identical");
    ASSERT_TRUE(box) << "identical versions showed no message";
    const std::vector<Reported_window> shown = reported(*box);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Reported_window& r) {
        return r.text.find("Two versions are identical.") != std::string::npos;
    })) << describe_reported(*box);
    point_at(*box);
    input().key("Return");
    EXPECT_TRUE(wait_gone(box->id)) << "Enter does not close the message";
    for (const Top_window& w : windows())
        EXPECT_NE(w.title, "Show differences") << "identical versions opened the comparison";
    EXPECT_TRUE(program_running());
}

TEST_P(ComparisonPanel, DifferentVersionsOpenSideBySideAndF8WalksTheChanges) {
    const std::filesystem::path project = make_project("diverse.qvp", "self.Name = \"Cantiere\"");
    const std::string left = "\"scavo e getto\"";
    const std::string right = "\"scavo e getto rapido\"";
    start_program({project.string(), "-e", "system.ShowDiffPanel(false, " + left + ", " + right + ", 1, 2)"});
    const std::optional<Top_window> panel =
        wait_window([](const Top_window& w) { return w.title == "Show differences"; });
    ASSERT_TRUE(panel) << "different versions opened no comparison";
    wait_ready();
    shot("comparison");
    // Opened maximised: it covers most of the screen.
    EXPECT_GE(panel->outer.w, screen().w * 9 / 10) << to_string(panel->outer);
    EXPECT_GE(panel->outer.h, screen().h * 8 / 10) << to_string(panel->outer);
    const std::vector<Reported_window> shown = reported(*panel);
    const auto control = [&](int id) {
        return std::find_if(shown.begin(), shown.end(),
                            [id](const Reported_window& r) { return r.id == id; });
    };
    ASSERT_NE(control(1), shown.end()) << describe_reported(*panel);
    ASSERT_NE(control(2), shown.end()) << describe_reported(*panel);
    EXPECT_LT(control(1)->box.x, control(2)->box.x) << "the left text stands left of the right one";
    EXPECT_GT(control(1)->box.w, panel->client.w / 3) << "the panels follow the maximised window";

    const std::optional<Box> left_panel = control_box(*panel, "", 1);
    ASSERT_TRUE(left_panel);
    // The one line differs: both panels show it on the changed lines' yellow band, across the row.
    for (int id : {1, 2}) {
        const std::optional<Box> box = control_box(*panel, "", id);
        ASSERT_TRUE(box);
        int yellow = 0;
        for (unsigned long p : screen_pixels(dpy(), Box{box->x, box->y + 8, box->w, 1}))
            yellow += (p & 0xFFFFFF) == 0xFFF0AA ? 1 : 0;
        EXPECT_GT(yellow, box->w / 2) << "panel " << id << " does not mark its changed line";
    }
    input().click(left_panel->x + 20, left_panel->y + 10);
    input().key("F8");
    input().key("shift+F8");
    shot("walked");
    EXPECT_TRUE(again(panel->id)) << "F8 closed the comparison";
    EXPECT_TRUE(program_running());
    point_at(*panel);
    input().key("Escape");
}

INSTANTIATE_TEST_SUITE_P(X, ComparisonPanel, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
