// The property explorer's item tree on a real X server: with the "xtree" setting the project window shows
// the project's items in a tree left of the pages, a click on an item brings its page, and the View
// menu's toggle hides the tree and gives its room back to the pages.
#include "x_fixture.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace x11test {
namespace {

// Lets the program show the explorer's item tree: the setting in the user's registry store.
void allow_item_tree(const std::filesystem::path& home) {
    const std::filesystem::path store = home / ".config" / "vq-win32" / "registry.txt";
    std::filesystem::create_directories(store.parent_path());
    const bool fresh = !std::filesystem::exists(store);
    std::ofstream out(store, std::ios::app);
    if (fresh)
        out << "vq-registry 1\n";
    out << "[HKEY_CURRENT_USER\\Software\\Mirelon\\Vorel 11.1 MR2]\n"
        << "dword \"xtree\" 00000001\n";
}

} // namespace

TEST_P(OnDisplay, TheItemTreeBesideThePagesShowsTheClickedItemsPage) {
    const std::filesystem::path project = make_project("tree.qvp", two_place_activities);
    allow_item_tree(m_home);
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    main = again(main->id);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The pages' list starts right of the tree (250 pixels and the splitter's gap), its first entry
    // chosen; where it starts without the tree, the tree's rows stand.
    const Box pages{c.x + 262, c.y + 30, 140, c.h - 60};
    std::optional<std::pair<int, int>> chosen_page;
    ASSERT_TRUE(wait_until([&] { return (chosen_page = highlighted_run(dpy(), pages, 20)).has_value(); }))
        << "no chosen page right of the tree";
    const Box tree{c.x + 2, pages.y, 240, pages.h};
    constexpr int row_h = 15;
    const int first_row = chosen_page->first + row_h;
    // The row of the tree that shows the focus frame, from the tree's top; -1 when none does. The frame
    // is the selection blue while the tree has the keyboard focus, the shadow grey after: its top edge is
    // the first line of the rows' inner part (clear of the tree's border, branch lines and title row) that
    // holds a long run of either colour.
    const auto framed_row = [&](const Box& box) {
        const Box rows{box.x + 60, box.y + first_row, 150, 20 * row_h};
        const std::vector<unsigned long> px = screen_pixels(dpy(), rows);
        for (int y = 0; y < rows.h && !px.empty(); ++y)
            for (const unsigned long colour : {0x0078D7UL, 0xA0A0A0UL}) {
                int run = 0;
                for (int x = 0; x < rows.w && run < 100; ++x)
                    run = (px[static_cast<std::size_t>(y * rows.w + x)] & 0xFFFFFF) == colour ? run + 1 : 0;
                if (run >= 100)
                    return first_row + y;
            }
        return -1;
    };
    EXPECT_TRUE(wait_until([&] { return std::abs(framed_row(tree) - first_row) <= 2; }))
        << "the tree does not start on the project: frame at " << framed_row(tree) << ", project at " << first_row;
    shot("tree-beside-pages");

    // The tree lists the project (under a title row), its six activities, then its two places: a click on
    // the first place chooses it in the tree, and the pages show its own page, no entry of their list.
    const int pier = first_row + 7 * row_h;
    input().click(tree.x + 60, tree.y + pier + row_h / 2);
    ASSERT_TRUE(wait_until([&] { return std::abs(framed_row(tree) - pier) <= 2; }))
        << "the clicked place is not chosen in the tree: frame at " << framed_row(tree) << ", place at " << pier;
    EXPECT_TRUE(wait_until([&] { return !highlighted_run(dpy(), pages, 20).has_value(); }))
        << "the pages still show the project's entry";
    shot("place-shown");

    // The View menu's toggle hides the tree: the pages take its room; again, and it is back as it was.
    const auto toggle_tree = [&] {
        input().key("alt+v");
        ASSERT_TRUE(wait_ready());
        input().key("a");
        ASSERT_TRUE(wait_ready());
    };
    toggle_tree();
    EXPECT_TRUE(wait_until([&] { return framed_row(tree) < 0; })) << "the tree is still shown";
    shot("tree-hidden");
    toggle_tree();
    EXPECT_TRUE(wait_until([&] { return std::abs(framed_row(tree) - pier) <= 2; }))
        << "the tree did not come back with its chosen place: frame at " << framed_row(tree) << ", place at "
        << pier;
    shot("tree-again");
}

} // namespace x11test
