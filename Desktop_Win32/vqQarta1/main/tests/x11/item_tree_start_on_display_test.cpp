// The property explorer's item tree from the program's first start: the project window shows it with the
// project's items beside the pages, the View menu's toggle (command 33014) hides it, and the program
// started again keeps it hidden until the toggle shows it again. Where the tree stands is read from the
// program's own report of its controls, its items from the lines of text it shows.
#include "x_fixture.h"

#include <string>
#include <vector>

namespace x11test {
namespace {

TEST_P(OnDisplay, AFirstStartShowsTheItemTreeAndTheToggleIsKeptForTheNextStart) {
    const std::filesystem::path project = make_project("start.qvp", two_place_activities);
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    main = again(main->id);
    ASSERT_TRUE(main);
    std::optional<Box> tree;
    const auto tree_shown = [&] {
        const std::optional<Top_window> now = again(main->id);
        return now && (tree = control_box(*now, {}, item_tree_id, "Tree")).has_value();
    };
    ASSERT_TRUE(wait_until(tree_shown)) << "a first start shows no item tree; the program shows:\n"
                                        << describe_reported(*main);
    // The project, its six activities and its two places, a line each under the tree's title row.
    std::vector<int> lines;
    EXPECT_TRUE(wait_until([&] { return (lines = text_lines_in(*tree)).size() >= 1 + 1 + 6 + 2; }))
        << "the tree shows " << lines.size() << " lines of text, not the project's items";
    shot("first-start-tree");

    // The toggle hides the tree.
    input().key("alt+v");
    ASSERT_TRUE(wait_ready());
    input().key("a");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return !tree_shown(); })) << "the toggle did not hide the tree";
    shot("tree-hidden");
    ASSERT_TRUE(close_program().has_value()) << "the program did not end";

    // Started again, the project window keeps the tree hidden: its pages show, and no tree beside them.
    main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(main->id);
        return now && control_box(*now, "ListBox", page_list_id).has_value();
    })) << "no pages in the project window; the program shows:\n"
        << describe_reported(*main);
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(tree_shown()) << "the tree the user hid is shown again at the next start";
    shot("next-start-hidden");

    // The choice is the user's: the toggle brings the tree back.
    input().key("alt+v");
    ASSERT_TRUE(wait_ready());
    input().key("a");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until(tree_shown)) << "the toggle did not show the tree again";
    shot("tree-again");
}

} // namespace
} // namespace x11test
