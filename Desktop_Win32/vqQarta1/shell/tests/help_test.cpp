// Help: one viewer at a time on the page of a topic, popup texts, the context-help walk, and a missing
// help file said as such.
#include "services_test_support.h"
#include "shell/help.h"
#include "shell_test_support.h"

#include "win32/win32_help.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace shell {
using Window_help_topic = shell::Help_service::Window_help_topic;
}

namespace {

class Help : public Shell_temp_dir {
protected:
    void SetUp() override {
        Shell_temp_dir::SetUp();
        // The opener records what it was asked to open and stays up like a viewer.
        m_log = path("opened.txt");
        write(path("opener.sh"), "#!/bin/sh\necho \"$$ $@\" >> '" + m_log + "'\nexec sleep 30\n");
        ::chmod(path("opener.sh").c_str(), 0755);
        m_help.set_opener({path("opener.sh")});
        m_helpFile = path("proj.chm");
        write(m_helpFile, "help");
        m_help.set_sources(sources());
    }
    void TearDown() override {
        m_help.CloseHelpViewer();
        // Every viewer started is collected before the test ends.
        std::ifstream in(m_log);
        unsigned long pid = 0;
        std::string rest;
        while (in >> pid && std::getline(in, rest))
            wait_until_collected(pid);
        Shell_temp_dir::TearDown();
    }
    shell::Help_service::Sources sources() {
        shell::Help_service::Sources s;
        s.has_project_document = [this] { return m_hasProject; };
        s.project_help_file = [this] { return m_hasProject ? vq_string(m_helpFile) : vq_string(); };
        s.menu_topic = [](UINT id) { return id == 33001 ? 1234 : 0; };
        s.current_document_help_file = [this] { return m_hasProject ? vq_string(m_helpFile) : vq_string(); };
        return s;
    }
    // The lines the opener wrote, once `count` of them are there.
    std::vector<std::string> opened(std::size_t count) {
        std::vector<std::string> lines;
        for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(25); std::chrono::steady_clock::now() < give_up;) {
            lines.clear();
            std::ifstream in(m_log);
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line.substr(line.find(' ') + 1));
            if (lines.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }
    static bool running(DWORD pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return false;
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
    }

    shell::Help_service m_help;
    std::string m_log;
    std::string m_helpFile;
    bool m_hasProject = true;
    // The text and the top-left corner of the help engine's popup; empty when none is up.
    std::string popup() const {
        HWND w = m_help.popup_window();
        if (w == nullptr || !::IsWindow(w))
            return std::string();
        RECT r{};
        ::GetWindowRect(w, &r);
        return win32::detail::help_popup_text(w) + "@" + std::to_string(r.left) + "," + std::to_string(r.top);
    }
};

TEST_F(Help, ATopicOpensItsPageAndANewRequestEndsTheViewerBefore) {
    write(path("proj/1234.htm"), "<html>Fondazioni</html>");
    m_help.ShowHelpTopic(1234, POINT{0, 0}, vq_string());
    ASSERT_NE(m_help.viewer_process(), nullptr);
    const DWORD first = ::GetProcessId(m_help.viewer_process());
    ASSERT_EQ(opened(1), std::vector<std::string>{path("proj/1234.htm")});
    EXPECT_TRUE(running(first));

    // A menu command without a topic shows nothing and leaves the viewer alone.
    m_help.WinHelp(0x10000 | 33002, 0);
    EXPECT_TRUE(running(first));
    // A topic without its own page opens the help file; the first viewer was ended first.
    m_help.WinHelp(0x10000 | 33001, 0);
    EXPECT_EQ(opened(2).size(), 2u) << "a menu command's topic";
    EXPECT_FALSE(running(first));
    m_help.ShowHelpTopic(77, POINT{0, 0}, vq_string());
    EXPECT_EQ(opened(3),
              (std::vector<std::string>{path("proj/1234.htm"), path("proj/1234.htm"), m_helpFile}));
    const DWORD last = ::GetProcessId(m_help.viewer_process());
    m_help.CloseHelpViewer();
    EXPECT_EQ(m_help.viewer_process(), nullptr);
    for (int i = 0; i < 100 && running(last); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running(last));
}

TEST_F(Help, WithoutAProjectTheTopicNumberIsShownAndF1OpensTheProgramsOwnPage) {
    m_hasProject = false;
    m_help.set_show_topic_id(true);
    Recording_informer boxes;
    m_help.ShowHelpTopic(17, POINT{0, 0}, vq_string());
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"Help topic id: 17"});
    EXPECT_EQ(m_help.viewer_process(), nullptr);
    // Help on a menu command without a project shows nothing at all, not even the topic number.
    m_help.WinHelp(0x10000 | 33001, 0);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(m_help.viewer_process(), nullptr);
    // No project, no topic: F1 opens the page that comes with the program.
    write(path("bin/help/Vorel.html"), "<html>Guida</html>");
    m_help.set_program_folder(vq_string(path("bin/")));
    m_help.ShowContextHelp(nullptr);
    EXPECT_EQ(opened(1), std::vector<std::string>{path("bin/help/Vorel.html")});
    m_help.OnHelpContents(vq_string(path("bin")));
    EXPECT_EQ(opened(2).back(), path("bin/help/Vorel.html"));
}

TEST_F(Help, AMissingHelpFileOrOpenerIsSaidAndNothingStarts) {
    Recording_informer boxes;
    EXPECT_FALSE(m_help.StartHelpViewer(vq_string(path("none.chm")), -1));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0], "File della guida non trovato: \"" + path("none.chm") + "\"");
    EXPECT_EQ(m_help.viewer_process(), nullptr);
    // Without the page beside the program, "Sommario" says that the help is not installed.
    m_help.OnHelpContents(vq_string(path("empty")));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1], "La guida non è installata.");

    struct Case {
        const char* what;
        std::string opener;
        const char* said;
    };
    write(path("fails.sh"), "#!/bin/sh\nexit 3\n");
    ::chmod(path("fails.sh").c_str(), 0755);
    const Case cases[] = {
        {"no opener installed", path("no-such-opener"), "non c'è"},
        {"the opener finds no browser", path("fails.sh"), "non ha trovato un programma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_help.set_opener({c.opener});
        const std::size_t before = boxes.boxes.size();
        EXPECT_FALSE(m_help.StartHelpViewer(vq_string(m_helpFile), -1));
        ASSERT_EQ(boxes.boxes.size(), before + 1);
        EXPECT_NE(boxes.boxes.back().find(c.said), std::string::npos) << boxes.boxes.back();
        EXPECT_NE(boxes.boxes.back().find(m_helpFile), std::string::npos) << "where the page is";
    }
}

TEST_F(Help, WithoutADesktopOpenerTheProgramsOwnWindowShowsAnHtmlPage) {
    write(path("fails.sh"), "#!/bin/sh\nexit 3\n");
    ::chmod(path("fails.sh").c_str(), 0755);
    write(path("bin/help/Vorel.html"), "<html>Guida</html>");
    struct Case {
        const char* what;
        std::string opener;
        std::string page;
        bool window_shows; // what the program's window answers when offered the page
        bool offered;
        bool said;
    };
    const Case cases[] = {
        {"no opener, a page", path("no-such-opener"), path("bin/help/Vorel.html"), true, true, false},
        {"an opener that finds no browser", path("fails.sh"), path("bin/help/Vorel.html"), true, true, false},
        {"a page the window cannot show", path("no-such-opener"), path("bin/help/Vorel.html"), false, true,
         true},
        {"a compiled help file is not offered", path("no-such-opener"), m_helpFile, true, false, true},
        {"an opener that took the page", path("opener.sh"), path("bin/help/Vorel.html"), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording_informer boxes;
        std::vector<std::string> offered;
        m_help.set_opener({c.opener});
        m_help.set_own_viewer([&](const std::string& page) {
            offered.push_back(page);
            return c.window_shows;
        });
        EXPECT_EQ(m_help.StartHelpViewer(vq_string(c.page), -1), !c.said);
        EXPECT_EQ(offered, c.offered ? std::vector<std::string>{c.page} : std::vector<std::string>{});
        EXPECT_EQ(boxes.boxes.size(), c.said ? 1u : 0u);
        m_help.CloseHelpViewer();
    }
}

TEST_F(Help, ContextHelpWalksUpToTheWindowThatDeclaresATopic) {
    write(path("cs.txt"),
          ".topic 16\nAltro\n.topic 17\nLa data di inizio\ndell'attivita'.\n.topic 18\nFine\n");
    HWND top = ::CreateWindowExA(0, "Static", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND group = ::CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 200, 100, top, nullptr, nullptr, nullptr);
    HWND field = ::CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 50, 20, group, nullptr, nullptr, nullptr);
    std::vector<HWND> asked;
    shell::Help_service::Sources s = sources();
    s.window_topic = [&](HWND w) {
        asked.push_back(w);
        shell::Window_help_topic answer;
        if (w == group) {
            answer.decided = true;
            answer.topic = 17;
            answer.popup_file = "cs.txt";
        }
        return answer;
    };
    m_help.set_sources(s);
    shell::Help_info info;
    info.hItemHandle = field;
    info.MousePos = POINT{40, 50};
    m_help.ShowContextHelp(&info);
    EXPECT_EQ(asked, (std::vector<HWND>{field, group}));
    EXPECT_EQ(popup(), "La data di inizio\ndell'attivita'.@40,50");
    EXPECT_EQ(m_help.viewer_process(), nullptr);
    // The popup goes at the next key.
    ::SendMessageA(m_help.popup_window(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(popup(), "");

    // A topic the popup file lacks opens the help file instead.
    s.window_topic = [&](HWND w) {
        shell::Window_help_topic answer;
        answer.decided = w == group;
        answer.topic = 99;
        answer.popup_file = "cs.txt";
        return answer;
    };
    m_help.set_sources(s);
    m_help.ShowContextHelp(&info);
    EXPECT_EQ(opened(1), std::vector<std::string>{m_helpFile});

    // A popup file is looked for only beside the help file.
    write(path("sub/cs.txt"), ".topic 17\nAltrove\n");
    m_help.ShowHelpTopic(17, POINT{1, 2}, vq_string("sub/cs.txt"));
    EXPECT_EQ(opened(2).size(), 2u);
    m_help.ShowHelpTopic(17, POINT{1, 2}, vq_string("../cs.txt"));
    EXPECT_EQ(popup(), "");
    EXPECT_EQ(opened(3).size(), 3u);
    ::DestroyWindow(top);
}

} // namespace
