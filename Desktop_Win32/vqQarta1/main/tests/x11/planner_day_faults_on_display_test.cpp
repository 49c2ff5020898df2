// Small things of a planner's day on a real X server, from a fresh home: the first Save As starts in
// the user's documents folder, not where the program happened to be started, and the main window
// grows from the grip in its bottom right corner.
#include "x_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace x11test {
namespace {

class PlannerDayFaults : public OnDisplay {
protected:
    // Escape on the start sheet of a fresh start, then Ctrl+N and Enter: a new blank project in the main
    // window, which comes back; none when a step failed.
    std::optional<Top_window> new_blank_project() {
        std::optional<Top_window> main = wait_main_window();
        EXPECT_TRUE(main) << "no main window appeared";
        if (!main)
            return std::nullopt;
        if (const std::optional<Top_window> sheet = wait_new_window({main->id})) {
            point_at(*sheet);
            input().key("Escape");
            EXPECT_TRUE(wait_gone(sheet->id));
        }
        point_at(*main);
        input().key("ctrl+n");
        const std::optional<Top_window> new_sheet = wait_new_window({main->id});
        EXPECT_TRUE(new_sheet) << "Ctrl+N did not bring the start sheet";
        if (!new_sheet)
            return std::nullopt;
        point_at(*new_sheet);
        input().key("Return");
        EXPECT_TRUE(wait_gone(new_sheet->id));
        return again(main->id);
    }
};

} // namespace

// The desktop's user folders name the documents folder: a new project's first Save As starts there,
// and the name typed alone is saved there.
TEST_P(PlannerDayFaults, TheFirstSaveAsStartsInTheUsersDocumentsFolder) {
    const std::filesystem::path documents = m_home / "Documenti";
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(m_home / "config");
    std::ofstream(m_home / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n";
    start_program();
    const std::optional<Top_window> main = new_blank_project();
    ASSERT_TRUE(main);
    shot("new-project");
    point_at(*main);
    const std::set<Window> known = known_windows();
    input().key("ctrl+s");
    const std::optional<Top_window> save = wait_new_window_titled(known, "Save As");
    ASSERT_TRUE(save) << "Ctrl+S on a new project did not ask for a file name";
    shot("save-as");
    point_at(*save);
    input().type("cantiere");
    input().key("Return");
    const std::filesystem::path expected = documents / "cantiere.qvp";
    EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(expected); }))
        << "the project was not saved in the documents folder; in the home folder: "
        << std::filesystem::exists(m_home / "cantiere.qvp");
    shot("saved");
    EXPECT_TRUE(wait_gone(save->id));
    EXPECT_TRUE(program_running());
}

// A drag from the grip at the right end of the status bar makes the main window larger by as much as the
// pointer went, with or without a window manager.
TEST_P(PlannerDayFaults, TheMainWindowGrowsFromTheGripInItsCorner) {
    start_program({make_project("corner.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    const Box before = main->client;
    ASSERT_LT(before.x + before.w + 120, screen().w) << "no room to grow: " << to_string(before);
    ASSERT_LT(before.y + before.h + 90, screen().h) << "no room to grow: " << to_string(before);
    shot("before");
    // Inside the window's own frame, on the status bar's grip.
    const int x = before.x + before.w - 9, y = before.y + before.h - 9;
    input().drag(x, y, x + 100, y + 70);
    ASSERT_TRUE(wait_ready());
    std::optional<Top_window> after;
    EXPECT_TRUE(wait_until([&] {
        after = again(main->id);
        return after && after->client.w >= before.w + 80 && after->client.h >= before.h + 50;
    })) << "before "
        << to_string(before) << ", after " << (after ? to_string(after->client) : "none");
    shot("after");
    if (after) {
        EXPECT_LE(after->client.w, before.w + 110);
        EXPECT_LE(after->client.h, before.h + 80);
    }
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, PlannerDayFaults, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "openbox" : "bare");
                         });

} // namespace x11test
