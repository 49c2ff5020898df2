// The help engine's text popups: which text a popup shows, where, what it refuses, and that one popup
// is up at a time and goes at the next key or click.
#include "win32/win32_gdi.h"
#include "win32/win32_help.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class HelpPopup : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("help_popup_" + std::to_string(::getpid()));
        fs::create_directories(dir / "guida");
        write(dir / "guida.chm", "help");
        write(dir / "cs.txt", ".topic 16\nAltro\n.topic 17\nInizio\ndell'attivita'\r\n\n.topic 18\nFine\n");
        write(dir / "guida" / "campi.txt", ".topic 5\nCampo\n");
    }
    void TearDown() override {
        for (HWND w : shown)
            if (::IsWindow(w))
                ::DestroyWindow(w);
        fs::remove_all(dir);
    }
    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    HWND show(const std::string& popup_file, UINT topic, const char* text = nullptr, int size = -1) {
        HH_POPUP record;
        if (size >= 0)
            record.cbStruct = size;
        record.idString = topic;
        record.pszText = text;
        record.pt = POINT{40, 50};
        record.clrBackground = RGB(250, 250, 200);
        record.rcMargins = RECT{2, 2, 2, 2};
        record.pszFont = "Arial 9";
        const std::string argument = (dir / "guida.chm").string() + "::/" + popup_file;
        HWND w = HtmlHelpA(::GetDesktopWindow(), argument.c_str(), HH_DISPLAY_TEXT_POPUP,
                           reinterpret_cast<DWORD_PTR>(&record));
        if (w != nullptr)
            shown.push_back(w);
        return w;
    }
    fs::path dir;
    std::vector<HWND> shown;
};

TEST_F(HelpPopup, ShowsTheTopicTextOfThePopupFileBesideTheHelpFile) {
    struct Case {
        const char* what;
        const char* file;
        UINT topic;
        const char* text;
        const char* expected;
    } const cases[] = {
        {"a topic of the file beside the help file, line ends trimmed", "cs.txt", 17, nullptr,
         "Inizio\ndell'attivita'"},
        {"the first topic ends at the next", "cs.txt", 16, nullptr, "Altro"},
        {"the folder named like the help file", "campi.txt", 5, nullptr, "Campo"},
        {"a text given in the record wins", "cs.txt", 99, "Testo diretto", "Testo diretto"},
    };
    for (const Case& c : cases) {
        HWND w = show(c.file, c.topic, c.text);
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_EQ(win32::detail::help_popup_text(w), c.expected) << c.what;
        RECT r{};
        ::GetWindowRect(w, &r);
        EXPECT_EQ(r.left, 40) << c.what;
        EXPECT_EQ(r.top, 50) << c.what;
        EXPECT_GT(r.bottom - r.top, 4) << c.what;
        EXPECT_TRUE(::IsWindowVisible(w)) << c.what;
    }
}

TEST_F(HelpPopup, RefusesWhatItCannotShow) {
    struct Case {
        const char* what;
        const char* file;
        UINT topic;
        int size;
    } const cases[] = {
        {"a topic the file lacks", "cs.txt", 99, -1},
        {"a missing popup file", "nessuno.txt", 17, -1},
        {"a name with a path in it", "../cs.txt", 17, -1},
        {"a name reaching into a folder", "guida/campi.txt", 5, -1},
        {"a record of another size", "cs.txt", 17, 52 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(c.file, c.topic, nullptr, c.size), nullptr) << c.what;
    HH_POPUP record;
    EXPECT_EQ(HtmlHelpA(nullptr, "x.chm::/cs.txt", 0x0001, reinterpret_cast<DWORD_PTR>(&record)), nullptr)
        << "another command";
    EXPECT_EQ(HtmlHelpA(nullptr, "x.chm::/cs.txt", HH_DISPLAY_TEXT_POPUP, 0), nullptr) << "no record";
}

TEST_F(HelpPopup, OnePopupAtATimeClosedByAKeyOrAClick) {
    HWND first = show("cs.txt", 17);
    ASSERT_NE(first, nullptr);
    HWND second = show("cs.txt", 18);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(::IsWindow(first)) << "a new popup replaces the one that was up";
    EXPECT_EQ(win32::detail::help_popup_text(first), "");
    ::SendMessageA(second, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(::IsWindow(second));
    HWND third = show("cs.txt", 16);
    ASSERT_NE(third, nullptr);
    ::SendMessageA(third, WM_LBUTTONDOWN, 0, 0);
    EXPECT_FALSE(::IsWindow(third));
}

} // namespace
