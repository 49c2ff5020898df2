// Help on a field on a real X server: F1 on the project page's name box opens the page of that field's
// topic in the project's help, through the desktop's opener.
#include "x_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace x11test {
namespace {

std::string help_topics_bytes_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An environment variable set for as long as the object lives.
class Help_topics_env {
public:
    Help_topics_env(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~Help_topics_env() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    Help_topics_env(const Help_topics_env&) = delete;
    Help_topics_env& operator=(const Help_topics_env&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// A place found on the screen, in the client's coordinates; y < 0 when none was found.
struct Help_topics_spot {
    int x = -1, y = -1, w = 0;
};

// The chosen entry of the explorer's list of pages: the first line of the left part, from the list's
// left edge, that is mostly the highlight colour (a grey level near 111).
Help_topics_spot help_topics_chosen_entry(const std::vector<int>& grey, int width, int height, int from_x) {
    for (int y = 0; y < height; ++y) {
        int run_start = -1;
        for (int x = std::max(0, from_x); x < std::min(width, from_x + width / 2); ++x) {
            const int g = grey[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                               static_cast<std::size_t>(x)];
            const bool lit = g >= 105 && g <= 118;
            if (lit && run_start < 0)
                run_start = x;
            if (!lit && run_start >= 0) {
                if (x - run_start >= 80)
                    return {run_start, y, x - run_start};
                run_start = -1;
            }
        }
    }
    return {};
}

// The first edit box of the page right of the tree: the first white run at least 50 pixels wide that is
// still white two lines lower.
Help_topics_spot help_topics_first_box(const std::vector<int>& grey, int width, int height, int from_x,
                                       int to_x) {
    const auto white = [&](int x, int y) {
        return grey[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                    static_cast<std::size_t>(x)] == 255;
    };
    to_x = std::min(to_x, width);
    for (int y = 0; y + 2 < height; ++y) {
        int run_start = -1;
        for (int x = from_x; x <= to_x; ++x) {
            const bool lit = x < to_x && white(x, y) && white(x, y + 2);
            if (lit && run_start < 0)
                run_start = x;
            if (!lit && run_start >= 0) {
                if (x - run_start >= 50)
                    return {run_start, y, x - run_start};
                run_start = -1;
            }
        }
    }
    return {};
}

} // namespace

TEST_P(OnDisplay, F1OnTheProjectsNameOpensThatFieldsHelpPage) {
    // The desktop's opener of this session writes down what it was asked to open.
    const std::filesystem::path tools = m_scratch / "tools";
    std::filesystem::create_directories(tools);
    const std::filesystem::path opened = m_scratch / "opened.txt";
    {
        std::ofstream script(tools / "xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
    }
    std::filesystem::permissions(tools / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const Help_topics_env own_path("PATH", tools.string() + ":" + (path ? path : "/usr/bin:/bin"));

    std::optional<Top_window> main =
        open_project_window(make_project("topics.qvp", "self.Name = \"Argine\""));
    ASSERT_TRUE(main);
    const Box c = main->client;
    Help_topics_spot first;
    ASSERT_TRUE(wait_until([&] {
        first = help_topics_chosen_entry(grey_levels(dpy(), c), c.w, c.h,
                                         control_box(*main, "ListBox", page_list_id).value_or(c).x - c.x);
        return first.y >= 0;
    })) << "the explorer's tree shows no chosen entry";
    const int tree_right = first.x + first.w;
    Help_topics_spot box;
    ASSERT_TRUE(wait_until([&] {
        box = help_topics_first_box(grey_levels(dpy(), c), c.w, c.h, tree_right + 4, tree_right + 200);
        return box.y > first.y;
    })) << "the project page shows no name box";
    input().click(c.x + box.x + box.w / 2, c.y + box.y + 6);
    ASSERT_TRUE(wait_ready());
    shot("name-box-focused");
    input().key("F1");
    const bool asked = wait_until([&] { return std::filesystem::exists(opened); });
    shot("f1-on-name");
    ASSERT_TRUE(asked) << "F1 on the name box opened nothing";
    std::string page = help_topics_bytes_of(opened);
    page = page.substr(0, page.find('\n'));
    const std::filesystem::path shown(page);
    EXPECT_EQ(shown.filename(), "101.htm") << page;
    EXPECT_EQ(shown.parent_path().filename(), "Vorel") << page;
    EXPECT_NE(help_topics_bytes_of(shown).find("Nome del progetto"), std::string::npos)
        << "the page opened is not the name's help";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
