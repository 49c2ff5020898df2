// Creating a database from the Database menu on a real X server: the driver, the database and the login
// are asked for, then where the project goes; cancelling that last question leaves no database behind.
#include "x_fixture.h"

namespace x11test {
namespace {

// Every database file under the folder.
std::vector<std::filesystem::path> database_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".vqdb")
            found.push_back(it->path());
    return found;
}

} // namespace

TEST_P(OnDisplay, ACancelledDatabaseCreationLeavesNoDatabase) {
    const std::optional<Top_window> main = start_on_project("nodb.qvp");
    ASSERT_TRUE(main);
    const std::optional<Top_window> drivers = open_driver_choice();
    ASSERT_TRUE(drivers) << "Alt+D, Enter did not bring the driver choice";
    const std::optional<Top_window> name = choose_embedded_driver(*drivers);
    ASSERT_TRUE(name) << "no question for the database";
    shot("database-name");
    point_at(*name);
    std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> login = wait_new_window_titled(known, "Accesso");
    ASSERT_TRUE(login) << "no login";
    point_at(*login);
    input().type("anna");
    input().key("Tab");
    input().type("Secret#1");
    shot("login");
    known = known_windows();
    input().key("Return");
    const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
    ASSERT_TRUE(save) << "the project file was not asked for";
    shot("project-file-asked");
    EXPECT_TRUE(database_files(m_scratch).empty())
        << "a database was made before the project file was chosen";
    point_at(*save);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(save->id)) << "Esc does not close the file prompt";
    EXPECT_TRUE(wait_ready()) << "the program did not settle after the prompt closed";
    shot("cancelled");
    EXPECT_TRUE(database_files(m_scratch).empty()) << "the cancelled creation left a database";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
