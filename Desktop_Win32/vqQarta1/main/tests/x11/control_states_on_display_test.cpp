// Control states on a real X server: the project page's activity icons, disabled by their state
// expression while the project is locked, ignore the mouse; on an unlocked project the same click picks
// an icon.
#include "x_fixture.h"

#include <algorithm>

namespace x11test {
namespace {

// The first white run at least 50 pixels wide right of the explorer's tree that is still white two lines
// lower: the project page's name box. y < 0 when none is found.
struct Control_states_spot {
    int x = -1, y = -1;
};

Control_states_spot control_states_name_box(const std::vector<int>& grey, int width, int height) {
    const auto white = [&](int x, int y) { return grey[static_cast<std::size_t>(y * width + x)] == 255; };
    // The tree takes the window's left part; the page starts right of it.
    for (int y = 0; y + 2 < height; ++y) {
        int run_start = -1;
        for (int x = width / 5; x < width / 2; ++x) {
            const bool lit = white(x, y) && white(x, y + 2);
            if (lit && run_start < 0)
                run_start = x;
            if (!lit && run_start >= 0) {
                if (x - run_start >= 50)
                    return {run_start, y};
                run_start = -1;
            }
        }
    }
    return {};
}

} // namespace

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
        const Box client = main->client;
        Control_states_spot name;
        ASSERT_TRUE(wait_until([&] {
            name = control_states_name_box(grey_levels(dpy(), client), client.w, client.h);
            return name.y >= 0;
        })) << "the project page shows no name box";
        // The icon set lies 150 pixels below the name box and 104 left of it (its design place, right
        // under the frame of the project's settings).
        const Box icons{client.x + name.x - 104, client.y + name.y + 150, 300, 50};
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
