// The File menu's text export on a real X server: the project's activities sheet is written as
// tab-separated text where the user says, a header line of captions and a line per activity.
#include "walk_support.h"
#include "x_fixture.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace x11test {

TEST_P(OnDisplay, TheFileMenuExportsTheActivitiesAsText) {
    const std::filesystem::path project =
        make_project("exported.qvp", "dim i, a\n"
                                     "for i = 1 to 3\n"
                                     "  a = self.Activities.CreateNewElement()\n"
                                     "  a.Code = \"E\" & i\n"
                                     "  a.Name = \"Export \" & i\n"
                                     "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    point_at(*main);
    // Nuovo, Apri, Chiudi, (separator), Salva, Salva con nome, Esporta come testo.
    input().key("alt+f");
    for (int i = 0; i < 5; ++i)
        input().key("Down");
    shot("export-menu");
    const std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
    ASSERT_TRUE(save) << "the export command did not ask where to write";
    shot("export-save-as");
    point_at(*save);
    input().type("acts");
    input().key("Return");
    std::filesystem::path written;
    EXPECT_TRUE(wait_until([&] {
        written = find_file(m_scratch, "acts.txt");
        return !written.empty() && std::filesystem::file_size(written) > 0;
    })) << "no acts.txt was written";
    std::ifstream in(written);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("Codice\tNome\t", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("\nE2\tExport 2\t"), std::string::npos) << text.str();
    EXPECT_TRUE(program_running());
}

} // namespace x11test
