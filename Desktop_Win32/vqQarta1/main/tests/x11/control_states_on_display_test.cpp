// Control states on a real X server: the project page's activity icons, disabled by their state
// expression while the project is locked, ignore the mouse; on an unlocked project the same click picks
// an icon.
#include "x_fixture.h"

#include <algorithm>

namespace x11test {

TEST_P(OnDisplay, ActivityIconsDisabledByTheirStateIgnoreClicks) {
    const std::string activities = "dim i, a\n"
                                   "for i = 1 to 3\n"
                                   "  a = self.Activities.CreateNewElement()\n"
                                   "  a.Code = \"K\" & i\n"
                                   "  a.Name = \"Task \" & i\n"
                                   "next\n";
    struct Case {
        const char* file;
        bool locked;
    } const cases[] = {{"locked.qvp", true}, {"unlocked.qvp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path project =
            make_project(c.file, activities + (c.locked ? "self.Locked = true" : "self.Locked = false"));
        const std::optional<Top_window> main = open_project_window(project);
        ASSERT_TRUE(main);
        // The project page's icon set, where the program reports it (right under the frame of the
        // project's settings): its first icons.
        std::optional<Box> set;
        ASSERT_TRUE(wait_until([&] { return (set = control_box(*main, "CIconSetCtrl", 11)).has_value(); }))
            << "the project page shows no icon set";
        const Box icons{set->x, set->y, std::min(300, set->w), std::min(50, set->h)};
        std::vector<int> before;
        // Drawn once its icons are in: the picture is the same on both sides of a ready answer.
        ASSERT_TRUE(wait_until([&] {
            const std::vector<int> then = grey_levels(dpy(), icons);
            if (std::count(then.begin(), then.end(), 255) == static_cast<long>(then.size()) || !wait_ready())
                return false;
            before = grey_levels(dpy(), icons);
            return before == then;
        }));
        shot(std::string(c.locked ? "locked" : "unlocked") + "-before");
        input().click(icons.x + 24, icons.y + 20);
        if (c.locked) {
            // Once the program has handled the click and painted, the icons must look as before.
            EXPECT_TRUE(wait_ready()) << "the program did not settle after the click";
            shot("locked-clicked");
            EXPECT_EQ(grey_levels(dpy(), icons), before) << "a disabled icon set answered the click";
        } else {
            EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), icons) != before; }))
                << "the click picked no icon";
            shot("unlocked-clicked");
        }
        EXPECT_TRUE(program_running());
        EXPECT_EQ(close_program(), 0);
    }
}

} // namespace x11test
