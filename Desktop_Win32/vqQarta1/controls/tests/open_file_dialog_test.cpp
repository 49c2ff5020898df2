// The program's file dialogs: the filter always ends as the system dialog needs, the buffer is sized by
// whether several files may be chosen, several files come back as their folder or as full paths, and a
// cancelled dialog answers 2 and runs again.
#include "controls/Open_file_dialog.h"
#include "controls/Save_file_dialog.h"

#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int file_name_box = 102;

// A dialog whose buffer holds the given bytes, as the system dialog leaves it.
class Answered_dialog : public File_dialog {
public:
    explicit Answered_dialog(const std::string& bytes) : File_dialog("", "", "", nullptr, 0) {
        set_file_buffer(bytes.size() + 1, nullptr);
        std::copy(bytes.begin(), bytes.end(), file_buffer.get());
    }
    int run() override { return not_confirmed; }
};

TEST(File_dialog, FiltersEndWithTwoNulsAndAnswersAreReadWithinTheBuffer) {
    const struct {
        const char* filter;
        std::string expected;
    } filters[] = {
        {"Projects (*.qvp)|*.qvp|", std::string("Projects (*.qvp)\0*.qvp\0\0", 24)},
        {"Projects (*.qvp)|*.qvp||", std::string("Projects (*.qvp)\0*.qvp\0\0", 24)},
        {"Projects (*.qvp)|*.qvp", std::string("Projects (*.qvp)\0*.qvp\0\0", 24)}, // no closing '|'
        {nullptr, std::string("\0\0", 2)},
    };
    for (const auto& c : filters)
        EXPECT_EQ(File_dialog::system_filter(c.filter), c.expected) << (c.filter ? c.filter : "null");

    const struct {
        std::string buffer;
        const char* name;
        const char* names;
    } answers[] = {
        {std::string("/p/a.qvp\0\0", 10), "/p/a.qvp", "/p/a.qvp"},
        {std::string("/p\0a.qvp\0b.qvp\0c.qvp\0\0", 22), "/p", "/p/a.qvp|/p/b.qvp|/p/c.qvp"},
        {std::string("/p\0a.qvp", 8), "/p", "/p/a.qvp"}, // no terminator: stops at the buffer's end
        {std::string("\0", 1), "", ""},
    };
    for (const auto& c : answers) {
        const Answered_dialog dialog(c.buffer);
        EXPECT_EQ(dialog.get_file_name().str(), c.name);
        EXPECT_EQ(dialog.get_file_names('|').str(), c.names);
    }
}

TEST(File_dialog, TheBufferAndStyleFollowWhetherSeveralFilesMayBeChosen) {
    const Open_file_dialog one("qvp", "P|*.qvp|", "/p/a.qvp", "/p", nullptr);
    EXPECT_EQ(one.file_buffer_size(), Open_file_dialog::one_name_room);
    EXPECT_EQ(one.description().Flags & OFN_EXPLORER, 0u);
    EXPECT_EQ(one.get_file_name().str(), "/p/a.qvp") << "the initial name is in the buffer";
    const Open_file_dialog several("qvp", "P|*.qvp|", nullptr, "/p", nullptr,
                                   Open_file_dialog::default_flags | OFN_ALLOWMULTISELECT);
    EXPECT_EQ(several.file_buffer_size(), Open_file_dialog::several_names_room);
    EXPECT_NE(several.description().Flags & OFN_EXPLORER, 0u);
    EXPECT_EQ(several.get_file_name().str(), "");
    const std::string long_name(Save_file_dialog::name_room + 10, 'x');
    const Save_file_dialog save("qvp", "P|*.qvp|", long_name.c_str(), "/p", nullptr, OFN_HIDEREADONLY);
    EXPECT_EQ(save.description().Flags, static_cast<DWORD>(OFN_HIDEREADONLY)) << "flags pass unchanged";
    EXPECT_EQ(save.get_file_name().str().size(), Save_file_dialog::name_room - 1) << "cut to fit, terminated";
}

class File_dialog_run : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "open_dialog_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        for (const char* n : {"a.qvp", "b.qvp", "c.qvp"})
            std::ofstream(dir / n) << "x";
    }
    void TearDown() override {
        win32::set_standard_dialog_hook(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static void answer(const char* typed) {
        static std::string text;
        text = typed;
        win32::set_standard_dialog_hook([](const char*, HWND dlg) {
            if (text.empty()) {
                EndDialog(dlg, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dlg, file_name_box, text.c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    }
    fs::path dir;
};

TEST_F(File_dialog_run, SeveralFilesComeBackAsTheirFolderOrAsFullPaths) {
    answer("\"a.qvp\" \"b.qvp\" \"c.qvp\"");
    Open_file_dialog several("qvp", "Projects|*.qvp||", "", dir.string().c_str(), nullptr,
                             Open_file_dialog::default_flags | OFN_ALLOWMULTISELECT);
    ASSERT_EQ(several.run(), File_dialog::confirmed);
    EXPECT_EQ(fs::path(several.get_file_name().str()), dir);
    const std::string d = dir.string();
    EXPECT_EQ(several.get_file_names('|').str(), d + "/a.qvp|" + d + "/b.qvp|" + d + "/c.qvp");

    answer("b.qvp");
    Open_file_dialog one("qvp", "Projects|*.qvp||", "", dir.string().c_str(), nullptr);
    ASSERT_EQ(one.run(), File_dialog::confirmed);
    EXPECT_EQ(one.get_file_name().str(), (dir / "b.qvp").string());
}

TEST_F(File_dialog_run, ACancelledDialogAnswersTwoKeepsItsBufferAndRunsAgain) {
    answer("");
    Open_file_dialog dialog("qvp", "Projects|*.qvp||", "start.qvp", dir.string().c_str(), nullptr);
    EXPECT_EQ(dialog.run(), File_dialog::not_confirmed);
    EXPECT_EQ(dialog.get_file_name().str(), "start.qvp");
    dialog.reset();
    EXPECT_EQ(dialog.get_file_name().str(), "");
    EXPECT_EQ(dialog.description().lpstrInitialDir, nullptr);
    answer((dir / "c.qvp").string().c_str());
    ASSERT_EQ(dialog.run(), File_dialog::confirmed);
    EXPECT_EQ(dialog.get_file_name().str(), (dir / "c.qvp").string());
}

} // namespace
