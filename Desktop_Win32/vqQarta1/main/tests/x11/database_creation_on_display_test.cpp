// Creating a database from the Database menu on a real X server: the driver, the database and the login
// are asked for, then where the project goes; cancelling that last question leaves no database behind.
#include "x_fixture.h"

namespace x11test {

TEST_P(OnDisplay, ACancelledDatabaseCreationLeavesNoDatabase) {
    const std::optional<Top_window> main = start_on_project("nodb.qvp");
    ASSERT_TRUE(main);
    const std::optional<Top_window> save = project_file_for_new_database(0, true);
    ASSERT_TRUE(save);
    shot("project-file-asked");
    EXPECT_TRUE(database_files(m_scratch).empty())
        << "a database was made before the project file was chosen";
    input().key("Escape");
    EXPECT_TRUE(wait_gone(save->id)) << "Esc does not close the file prompt";
    EXPECT_TRUE(wait_ready()) << "the program did not settle after the prompt closed";
    shot("cancelled");
    EXPECT_TRUE(database_files(m_scratch).empty()) << "the cancelled creation left a database";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
