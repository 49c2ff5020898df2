// The File menu's Save As Template, as a planner reaches it: the template is written where the typed
// name says, and the project file it came from stays as it was.
#include "walk_support.h"
#include "x_fixture.h"

#include <fstream>
#include <iterator>

namespace x11test {
TEST_P(OnDisplay, SaveAsTemplateFromTheFileMenuWritesTheTypedTemplate) {
    const std::filesystem::path project = make_project("source.qvp");
    const std::string before = file_bytes(project);
    ASSERT_FALSE(before.empty());
    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    point_at(*main);
    // Nuovo, Apri, Chiudi, (separator), Salva, Salva come, Esporta come testo, Save As Template.
    input().key("alt+f");
    for (int i = 0; i < 6; ++i)
        input().key("Down");
    const std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> dialog = wait_new_dialog(known);
    shot("save-as-template");
    ASSERT_TRUE(dialog) << "Alt+F, Down x6, Enter brought no dialog";

    // The name field has the focus with its proposal selected: typing replaces it.
    const std::filesystem::path wanted = projects() / "modello.qvt";
    point_at(*dialog);
    input().type(wanted.string());
    input().key("Return");
    const bool written = wait_until([&] { return std::filesystem::exists(wanted); });
    shot("after-save");
    EXPECT_TRUE(written) << "the template was not written at " << wanted;
    EXPECT_TRUE(wait_gone(dialog->id));
    EXPECT_EQ(file_bytes(project), before) << "the project file changed";
}

} // namespace x11test
