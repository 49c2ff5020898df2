// Dialogs a project script opens for the user: the folder dialog shows the script's folder, the user
// goes into a folder of it and takes it, and the script writes its export there.
#include "x_fixture.h"

namespace x11test {

TEST_P(OnDisplay, AScriptAsksForAFolderAndExportsIntoTheChosenOne) {
    const std::filesystem::path project = make_project("folder.qvp", "self.Name = \"Cantiere\"");
    const std::filesystem::path out = m_scratch / "out";
    std::filesystem::create_directories(out / "site");
    const std::string script =
        "f = system.BrowseForFolder(\"Export the activities to\", \"" + out.string() +
        "\", 0)\n"
        "if f <> \"\" then\n"
        "system.ExportPresentationToText(self.Activities, \"Activities\", f & \"acts.txt\")\n"
        "end if";
    start_program({project.string(), "-e", script});
    const std::optional<Top_window> dialog =
        wait_window([](const Top_window& w) { return w.title == "Sfoglia cartelle"; });
    ASSERT_TRUE(dialog) << "the script's folder dialog did not come";
    wait_ready();
    shot("folder-dialog");
    EXPECT_GE(dialog->client.w, 300);
    EXPECT_GE(dialog->client.h, 250);
    EXPECT_TRUE(dialog->outer.inside(screen())) << to_string(dialog->outer);
    EXPECT_FALSE(dialog->override_redirect) << "the folder dialog is a dialog, not a popup";
    // The list under the folder's path shows its one folder first: a double click goes into it, Enter
    // takes it. The dialog's inside is 295 pixels high under whatever caption it has.
    point_at(*dialog);
    const int inside_top = dialog->client.y + dialog->client.h - 295;
    input().double_click(dialog->client.x + 60, inside_top + 80);
    shot("folder-entered");
    input().key("Return");
    EXPECT_TRUE(wait_gone(dialog->id)) << "Enter does not take the folder";
    EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(out / "site" / "acts.txt"); }))
        << "the export was not written into the chosen folder";
    EXPECT_FALSE(std::filesystem::exists(out / "acts.txt")) << "the export went to the folder it opened on";
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    shot("exported");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
