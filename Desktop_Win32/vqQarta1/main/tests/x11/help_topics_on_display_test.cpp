// Help on a field on a real X server: F1 on the project page's name box opens the page of that field's
// topic in the project's help, through the desktop's opener.
#include "walk_support.h"
#include "x_fixture.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace x11test {

TEST_P(OnDisplay, F1OnTheProjectsNameOpensThatFieldsHelpPage) {
    // The desktop's opener of this session writes down what it was asked to open.
    const Recording_opener opener(m_scratch);
    const std::filesystem::path& opened = opener.record();

    std::optional<Top_window> main =
        open_project_window(make_project("topics.qvp", "self.Name = \"Argine\""));
    ASSERT_TRUE(main);
    const Box c = main->client;
    const std::optional<Screen_spot> first_spot = chosen_page_entry(*main);
    ASSERT_TRUE(first_spot) << "the explorer's tree shows no chosen entry";
    const Screen_spot first = *first_spot;
    const int tree_right = first.x + first.w;
    Screen_spot box;
    ASSERT_TRUE(wait_until([&] {
        box = first_edit_box(grey_levels(dpy(), c), c.w, c.h, tree_right + 4, tree_right + 200);
        return box.y > first.y;
    })) << "the project page shows no name box";
    input().click(c.x + box.x + box.w / 2, c.y + box.y + 6);
    ASSERT_TRUE(wait_ready());
    shot("name-box-focused");
    input().key("F1");
    const bool asked = wait_until([&] { return std::filesystem::exists(opened); });
    shot("f1-on-name");
    ASSERT_TRUE(asked) << "F1 on the name box opened nothing";
    std::string page = file_bytes(opened);
    page = page.substr(0, page.find('\n'));
    const std::filesystem::path shown(page);
    EXPECT_EQ(shown.filename(), "101.htm") << page;
    EXPECT_EQ(shown.parent_path().filename(), "Vorel") << page;
    EXPECT_NE(file_bytes(shown).find("Nome del progetto"), std::string::npos)
        << "the page opened is not the name's help";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
