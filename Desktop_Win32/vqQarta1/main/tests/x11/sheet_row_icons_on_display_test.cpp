// The activities sheet on a real X server shows each activity's icon in its name cell: a critical
// activity shows the warning sign, the others no icon, as the program reports its cells.
#include "x_fixture.h"

#include <map>
#include <optional>
#include <string>

namespace x11test {
namespace {

class SheetRowIconsOnDisplay : public OnDisplay {};

TEST_P(SheetRowIconsOnDisplay, EachActivityRowShowsItsActivitysIcon) {
    const std::optional<Top_window> main =
        open_project_window(make_project("row-icons.qvp", "dim i, a\n"
                                                          "for i = 1 to 3\n"
                                                          "  a = self.Activities.CreateNewElement()\n"
                                                          "  a.Code = \"I\" & i\n"
                                                          "  a.Name = \"Icona \" & i\n"
                                                          "  if i = 2 then\n"
                                                          "    a.Critical = true\n"
                                                          "  end if\n"
                                                          "next"));
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    // The icon of each shown row's name cell, by the name.
    std::map<std::string, int> icons;
    ASSERT_TRUE(wait_until([&] {
        icons.clear();
        for (const Reported_window& r : reported(*main))
            if (r.cls == "SheetCellIcon" && r.box.inside(main->client))
                icons[r.text] = r.id;
        return !icons.empty();
    })) << "the sheet reports no icons of its rows:\n"
        << describe_reported(*main);
    shot("row-icons");
    EXPECT_EQ(icons.size(), 1u) << "only the critical activity's row shows an icon";
    ASSERT_TRUE(icons.count("Icona 2")) << describe_reported(*main);
    EXPECT_EQ(icons["Icona 2"], 32515) << "the warning sign";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, SheetRowIconsOnDisplay, ::testing::Values(false), manager_name);

} // namespace
} // namespace x11test
