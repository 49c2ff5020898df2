// The property explorer's item tree on a real X server: the project window shows the project's items in a
// tree left of the pages, a click on an item brings its page, and the View menu's toggle hides the tree
// and gives its room back to the pages. Where the tree and the pages stand is read from the program's own
// report of its controls.
#include "x_fixture.h"

#include <cstdlib>
#include <string>

namespace x11test {

TEST_P(OnDisplay, TheItemTreeBesideThePagesShowsTheClickedItemsPage) {
    const std::filesystem::path project = make_project("tree.qvp", two_place_activities);
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    main = again(main->id);
    ASSERT_TRUE(main);
    // The tree and the pages' list as the program places them: the list right of the tree.
    std::optional<Box> tree, pages;
    ASSERT_TRUE(wait_until([&] {
        return (tree = control_box(*main, {}, item_tree_id, "Tree")).has_value() &&
               (pages = control_box(*main, "ListBox", page_list_id)).has_value();
    })) << "no item tree beside the pages; the program shows:\n"
        << describe_reported(*main);
    EXPECT_GE(pages->x, tree->right())
        << "the pages' list " << to_string(*pages) << " overlaps the tree " << to_string(*tree);
    EXPECT_TRUE(wait_until([&] {
        return highlighted_run(dpy(), *pages, std::max(0, pages->w - 40)).has_value();
    })) << "no chosen page right of the tree";
    constexpr int row_h = 15;
    // The row of the tree that shows the focus frame, from the tree's top; -1 when none does. The frame
    // is the selection blue while the tree has the keyboard focus, the shadow grey after: a line of the
    // rows' part (below the tree's border and title row, clear of the branch lines) that holds a long run
    // of either colour, with another such line a row lower, its bottom edge.
    const auto framed_row = [&] {
        const Box rows{tree->x + 60, tree->y + row_h, std::min(150, tree->w - 70), tree->h - row_h};
        const std::vector<unsigned long> px = screen_pixels(dpy(), rows);
        const auto edge = [&](int y, unsigned long colour) {
            int run = 0;
            for (int x = 0; x < rows.w && run < 100; ++x)
                run = (px[static_cast<std::size_t>(y) * static_cast<std::size_t>(rows.w) +
                          static_cast<std::size_t>(x)] &
                       0xFFFFFF) == colour
                          ? run + 1
                          : 0;
            return run >= 100;
        };
        for (int y = 0; y + row_h < rows.h && !px.empty(); ++y)
            for (const unsigned long colour : {0x0078D7UL, 0xA0A0A0UL})
                if (edge(y, colour) && (edge(y + row_h - 1, colour) || edge(y + row_h - 2, colour)))
                    return row_h + y;
        return -1;
    };
    // The tree starts on the project: its first row, right under the title row, is framed.
    int first_row = -1;
    EXPECT_TRUE(wait_until([&] { return (first_row = framed_row()) >= 0; }))
        << "no row of the tree is framed";
    EXPECT_LE(first_row, 2 * row_h + 4) << "the tree does not start on the project";
    shot("tree-beside-pages");

    // The tree lists the project, its six activities, then its two places: a click on the first place
    // chooses it in the tree, and the pages show its own page, no entry of their list.
    const int pier = first_row + 7 * row_h;
    input().click(tree->x + 60, tree->y + pier + row_h / 2);
    ASSERT_TRUE(wait_until([&] { return std::abs(framed_row() - pier) <= 2; }))
        << "the clicked place is not chosen in the tree: frame at " << framed_row() << ", place at " << pier;
    EXPECT_TRUE(wait_until([&] {
        return !highlighted_run(dpy(), *pages, std::max(0, pages->w - 40)).has_value();
    })) << "the pages still show the project's entry";
    shot("place-shown");

    // The View menu's toggle hides the tree: the program no longer shows it and the pages take its room;
    // again, and it is back as it was.
    const auto toggle_tree = [&] {
        input().key("alt+v");
        ASSERT_TRUE(wait_ready());
        input().key("a");
        ASSERT_TRUE(wait_ready());
    };
    toggle_tree();
    std::optional<Box> wider;
    EXPECT_TRUE(wait_until([&] {
        return !control_box(*main, {}, item_tree_id, "Tree") &&
               (wider = control_box(*main, "ListBox", page_list_id)).has_value() && wider->x < pages->x;
    })) << "the tree is still shown, or the pages did not take its room";
    EXPECT_EQ(framed_row(), -1);
    shot("tree-hidden");
    toggle_tree();
    EXPECT_TRUE(wait_until([&] { return control_box(*main, {}, item_tree_id, "Tree") == tree; }))
        << "the tree did not come back where it was";
    EXPECT_TRUE(wait_until([&] { return std::abs(framed_row() - pier) <= 2; }))
        << "the tree did not come back with its chosen place: frame at " << framed_row() << ", place at "
        << pier;
    shot("tree-again");
}

} // namespace x11test
