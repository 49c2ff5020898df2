// The property explorer's item tree on a new project: the start sheet's "Nuovo progetto" page makes the
// project's window before the project's item, and once the item is there the tree shows it beside the
// pages as the user last left the tree (shown on a fresh start). Hidden by the View menu's toggle, it
// stays hidden on the next start's new project. Where the tree stands is read from the program's own
// report of its controls, its lines from the text it shows.
#include "x_fixture.h"

#include <string>
#include <vector>

namespace x11test {
namespace {

class NewProjectTree : public OnDisplay {
protected:
    // Escape on the start sheet of a start, then Ctrl+N (the start sheet on its "Nuovo progetto" page)
    // and Enter, its OK: the main window with the new project; none when a step failed.
    std::optional<Top_window> new_project() {
        const std::optional<Top_window> main = new_blank_project();
        if (!main)
            return std::nullopt;
        // The project window stands once its pages do.
        EXPECT_TRUE(wait_until([&] {
            const std::optional<Top_window> now = again(main->id);
            return now && control_box(*now, "ListBox", page_list_id).has_value();
        })) << "the new project shows no pages";
        EXPECT_TRUE(wait_ready());
        return again(main->id);
    }

    std::optional<Box> tree_box(const Top_window& main) const {
        const std::optional<Top_window> now = again(main.id);
        return now ? control_box(*now, {}, item_tree_id, "Tree") : std::nullopt;
    }
};

TEST_P(NewProjectTree, ShowsTheNewProjectsItemAndFollowsTheUsersChoiceAtTheNextStart) {
    start_program();
    std::optional<Top_window> main = new_project();
    ASSERT_TRUE(main);
    std::optional<Box> tree;
    EXPECT_TRUE(wait_until([&] { return (tree = tree_box(*main)).has_value(); }))
        << "the new project's window shows no item tree; the program shows:\n"
        << describe_reported(*main);
    ASSERT_TRUE(tree);
    // The tree's title row and the project under it.
    std::vector<int> lines;
    EXPECT_TRUE(wait_until([&] { return (lines = text_lines_in(*tree)).size() >= 2; }))
        << "the tree shows " << lines.size() << " lines of text, not the project's item";
    shot("new-project-tree");

    // The user hides it; the next start's new project keeps it hidden.
    input().key("alt+v");
    ASSERT_TRUE(wait_ready());
    input().key("a");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return !tree_box(*main).has_value(); }))
        << "the toggle did not hide the tree";
    ASSERT_TRUE(close_program().has_value()) << "the program did not end";

    start_program();
    main = new_project();
    ASSERT_TRUE(main);
    EXPECT_FALSE(tree_box(*main).has_value()) << "the tree the user hid is shown on the next new project";
    shot("next-start-hidden");
    // And the toggle brings it back with the project's item.
    input().key("alt+v");
    ASSERT_TRUE(wait_ready());
    input().key("a");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return (tree = tree_box(*main)).has_value(); }))
        << "the toggle did not show the tree again";
    if (tree) {
        EXPECT_TRUE(wait_until([&] { return text_lines_in(*tree).size() >= 2; }));
    }
    shot("tree-again");
}

INSTANTIATE_TEST_SUITE_P(X, NewProjectTree, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
