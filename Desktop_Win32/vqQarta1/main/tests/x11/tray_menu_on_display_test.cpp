// A project's reminder in the notification area on a real X server: "Remind me" of an activity leaves
// the project's icon (a corner window where no tray runs, titled with the reminder) and its message
// window; the right button on the icon brings the project's tray menu, whose "Cancella i promemoria"
// takes every reminder away, the icon and the message window with them.
#include "x_fixture.h"

#include <set>
#include <string>

namespace x11test {

TEST_P(OnDisplay, TheTrayIconsMenuClearsTheProjectsReminders) {
    const std::filesystem::path project = make_project("reminders.qvp", two_place_activities);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box band = sheet_name_band(main->client);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));

    // "Remind me", the activity's fourth operation from the top, on the second row.
    const std::optional<Top_window> operations = operations_menu_on_second_row(band);
    ASSERT_TRUE(operations) << "no Operations menu";
    for (int i = 0; i < 3; ++i)
        input().key("Down");
    std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> note = wait_new_window_titled(known, "vqQarta tray message window");
    ASSERT_TRUE(note) << "no message window";
    std::optional<Top_window> icon;
    const auto find_icon = [&] {
        for (const Window w : known_windows())
            if (known.count(w) == 0)
                if (std::optional<Top_window> t = again(w); t && t->title.rfind("Promemoria: ", 0) == 0)
                    icon = t;
        return icon.has_value();
    };
    ASSERT_TRUE(wait_until(find_icon)) << "no icon for the reminder";
    shot("reminder-icon");

    // The message window stands over most of the corner icon; its right edge stays free.
    const std::optional<Top_window> menu =
        context_menu_at(icon->client.x + icon->client.w - 4, icon->client.y + icon->client.h / 2);
    ASSERT_TRUE(menu) << "the icon's right button brought no menu";
    shot("tray-menu");
    input().key("Home");
    input().key("Return");
    EXPECT_TRUE(wait_gone(menu->id));
    EXPECT_TRUE(wait_gone(icon->id)) << "the icon stayed after its menu cleared the reminders";
    EXPECT_TRUE(wait_gone(note->id)) << "the message window stayed with no message in it";
    shot("reminders-cleared");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
