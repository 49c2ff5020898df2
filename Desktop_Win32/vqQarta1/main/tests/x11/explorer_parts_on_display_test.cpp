// The property explorer's parts on a real X server: the info bar across the top of the explorer, the
// context toolbar of the project's operations right under it, and the repository's pages under both, all
// from the same left edge and as wide. Where each stands is read from the program's own report.
#include "x_fixture.h"

#include <string>

namespace x11test {
namespace {

TEST_P(OnDisplay, TheInfoBarTheContextToolbarAndThePagesStandOneUnderTheOther) {
    const std::filesystem::path project =
        make_project("parts.qvp", "dim a\na = self.Activities.CreateNewElement()\na.Name = \"Scavo\"\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    constexpr int info_bar_id = 0xFFFF;
    constexpr int context_toolbar_id = 100;
    std::optional<Box> info, tools, pages;
    ASSERT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(main->id);
        return now && (info = control_box(*now, "VQInfoBar", info_bar_id)).has_value() &&
               (tools = control_box(*now, "ContextToolbarWnd", context_toolbar_id)).has_value() &&
               (pages = control_box(*now, "ListBox", page_list_id)).has_value();
    })) << "the explorer's parts are not all shown; the program shows:\n"
        << describe_reported(*main);
    shot("explorer-parts");
    EXPECT_EQ(info->h, 22) << to_string(*info);
    EXPECT_EQ(tools->y, info->bottom()) << "the toolbar " << to_string(*tools) << " is not right under the info bar "
                                        << to_string(*info);
    EXPECT_GE(pages->y, tools->bottom()) << "the pages' list " << to_string(*pages) << " is not under the toolbar "
                                         << to_string(*tools);
    EXPECT_EQ(tools->x, info->x);
    EXPECT_EQ(pages->x, info->x) << "the pages' list " << to_string(*pages) << " does not start under the info bar";
    EXPECT_EQ(tools->right(), info->right());
    EXPECT_TRUE(program_running());
}

} // namespace
} // namespace x11test
