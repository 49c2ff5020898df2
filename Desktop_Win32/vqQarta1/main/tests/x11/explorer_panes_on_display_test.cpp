// The property explorer's panes on a real X server: the list of the repository's pages down its left,
// the info bar across the top right of the list, the context toolbar of the project's operations right
// under the info bar, and the page shown under both, as wide. Where each stands is read from the
// program's own report.
#include "x_fixture.h"

#include <string>

namespace x11test {
namespace {

TEST_P(OnDisplay, TheInfoBarTheContextToolbarAndThePageStandOneUnderTheOtherBesideThePagesList) {
    const std::filesystem::path project =
        make_project("panes.qvp", "dim a\na = self.Activities.CreateNewElement()\na.Name = \"Scavo\"\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    constexpr int info_bar_id = 0xFFFF;
    constexpr int context_toolbar_id = 100;
    constexpr int page_area_id = 0xE8F1;
    std::optional<Box> list, info, tools, page;
    ASSERT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(main->id);
        return now && (list = control_box(*now, "ListBox", page_list_id)).has_value() &&
               (info = control_box(*now, "VQInfoBarCtrl", info_bar_id)).has_value() &&
               (tools = control_box(*now, "ContextToolbarWnd", context_toolbar_id)).has_value() &&
               (page = control_box(*now, "VQFormsExplorer", page_area_id)).has_value();
    })) << "the explorer's panes are not all shown; the program shows:\n"
        << describe_reported(*main);
    shot("explorer-panes");
    EXPECT_EQ(list->y, info->y) << "the pages' list " << to_string(*list) << " and the info bar "
                                << to_string(*info) << " do not start at the same height";
    EXPECT_LE(list->right(), info->x) << "the info bar " << to_string(*info) << " covers the pages' list";
    EXPECT_EQ(info->h, 22) << to_string(*info);
    EXPECT_EQ(tools->y, info->bottom())
        << "the toolbar " << to_string(*tools) << " is not right under the info bar " << to_string(*info);
    EXPECT_EQ(tools->x, info->x);
    EXPECT_EQ(tools->right(), info->right());
    EXPECT_GE(page->y, tools->bottom())
        << "the page " << to_string(*page) << " is not under the toolbar " << to_string(*tools);
    EXPECT_EQ(page->x, info->x) << "the page " << to_string(*page) << " does not start under the info bar";
    EXPECT_EQ(page->right(), info->right());
    EXPECT_TRUE(program_running());
}

// The splitter between the item tree and the pages: dragged to the right, the tree keeps its width until
// the button is let go, then takes the drag, and the pages' list starts that much further right.
TEST_P(OnDisplay, DraggingTheSplitterWidensTheItemTreeWhenTheButtonIsLetGo) {
    const std::filesystem::path project = make_project("splitter.qvp", two_place_activities);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    std::optional<Box> tree, list;
    const auto read = [&] {
        const std::optional<Top_window> now = again(main->id);
        return now && (tree = control_box(*now, {}, item_tree_id, "Tree")).has_value() &&
               (list = control_box(*now, "ListBox", page_list_id)).has_value();
    };
    ASSERT_TRUE(wait_until(read)) << "no item tree beside the pages; the program shows:\n"
                                  << describe_reported(*main);
    const Box before = *tree;
    const int list_before = list->x;
    // The splitter's middle: a pixel right of the tree's edge and two more.
    const int x = before.right() + 3, y = before.y + before.h / 2;
    constexpr int moved = 60;
    input().press(x, y);
    input().move(x + moved / 2, y);
    input().move(x + moved, y);
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(read());
    EXPECT_EQ(tree->w, before.w) << "the tree took its width before the button was let go";
    shot("splitter-dragged");
    input().release();
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return read() && tree->w == before.w + moved; }))
        << "the tree " << to_string(*tree) << " did not take the drag from " << to_string(before);
    EXPECT_EQ(list->x, list_before + moved)
        << "the pages' list " << to_string(*list) << " did not move with it";
    shot("splitter-let-go");
    EXPECT_TRUE(program_running());
}

} // namespace
} // namespace x11test
