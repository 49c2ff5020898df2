// The project window's quick guide page on a real X server: its web view shows the help folder's guide,
// Tab and Enter follow a link to the full guide, and Backspace and Shift+Backspace move back and
// forward.
#include "x_fixture.h"

#include <optional>
#include <string>

namespace x11test {
namespace {

// The browser inside a web view, and the title of each page as its window's text.
constexpr int browser_id = 0xE900;
constexpr const char* guide_title = "Guida rapida";
constexpr const char* full_guide_title = "Vorel - Guida";

} // namespace

TEST_P(OnDisplay, TheQuickGuidePageShowsTheGuideAndFollowsItsLinksBackAndForth) {
    const std::filesystem::path project = make_project("guide.qvp");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the tree";
    // "Guida rapida", the twenty-first entry.
    ASSERT_TRUE(choose_page(*tree, 20)) << "the quick guide's entry was not chosen";
    std::optional<Box> view;
    ASSERT_TRUE(wait_until([&] {
        return (view = control_box(*main, {}, browser_id, guide_title)).has_value();
    })) << describe_reported(*main);
    ASSERT_TRUE(wait_ready());
    shot("guide");
    EXPECT_GT(distinct_colours(dpy(), *view), 2) << "the page shows its text";

    // A click in the page's right margin gives it the keyboard; the third link is the full guide.
    input().click(view->x + view->w - 24, view->y + view->h / 2);
    for (int i = 0; i < 3; ++i)
        input().key("Tab");
    shot("link-reached");
    input().key("Return");
    EXPECT_TRUE(wait_until([&] { return control_box(*main, {}, browser_id, full_guide_title).has_value(); }))
        << describe_reported(*main);
    shot("full-guide");

    input().key("BackSpace");
    EXPECT_TRUE(wait_until([&] { return control_box(*main, {}, browser_id, guide_title).has_value(); }))
        << "Backspace did not go back\n"
        << describe_reported(*main);
    input().key("shift+BackSpace");
    EXPECT_TRUE(wait_until([&] { return control_box(*main, {}, browser_id, full_guide_title).has_value(); }))
        << "Shift+Backspace did not go forward\n"
        << describe_reported(*main);
    shot("forward-again");
}

} // namespace x11test
