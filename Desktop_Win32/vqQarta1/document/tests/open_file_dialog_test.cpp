// The program's open dialog: its filter always ends as the system dialog needs, its answer is read
// within the buffer, and several files typed in quotes come back as full paths.
#include "document/Open_file_dialog.h"

#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Open_file_dialog, FiltersEndWithTwoNulsAndAnswersAreReadWithinTheBuffer) {
    const struct {
        const char* filter;
        std::string expected;
    } filters[] = {
        {"Projects (*.qvp)|*.qvp||", std::string("Projects (*.qvp)\0*.qvp\0\0", 24)},
        {"Projects (*.qvp)|*.qvp", std::string("Projects (*.qvp)\0*.qvp\0\0", 24)}, // no closing '|'
        {nullptr, std::string("\0\0", 2)},
    };
    for (const auto& c : filters)
        EXPECT_EQ(Open_file_dialog::system_filter(c.filter), c.expected) << (c.filter ? c.filter : "null");

    const struct {
        std::string buffer;
        std::vector<std::string> expected;
    } answers[] = {
        {std::string("/p/a.qvp\0\0", 10), {"/p/a.qvp"}},
        {std::string("/p\0a.qvp\0b.qvp\0\0", 16), {"/p/a.qvp", "/p/b.qvp"}},
        {std::string("/p\0a.qvp", 8), {"/p/a.qvp"}}, // no terminator: stops at the buffer's end
        {std::string("\0", 1), {}},
    };
    for (const auto& c : answers)
        EXPECT_EQ(Open_file_dialog::split_selection(c.buffer.data(), c.buffer.size()), c.expected);
}

TEST(Open_file_dialog, SeveralFilesTypedInQuotesComeBackAsFullPaths) {
    std::string tmpl = (fs::temp_directory_path() / "open_dialog_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    for (const char* n : {"a.qvp", "b.qvp"})
        std::ofstream(dir / n) << "x";
    win32::set_standard_dialog_hook([](const char* kind, HWND dlg) {
        if (std::string(kind) != "open") {
            EndDialog(dlg, IDCANCEL);
            return;
        }
        SetDlgItemTextA(dlg, 102, "\"a.qvp\" \"b.qvp\"");
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Open_file_dialog several("qvp", "Projects|*.qvp||", "", dir.string().c_str(), nullptr,
                             Open_file_dialog::default_flags | OFN_ALLOWMULTISELECT);
    ASSERT_EQ(several.run(), 1);
    EXPECT_EQ(several.get_file_names(),
              (std::vector<std::string>{(dir / "a.qvp").string(), (dir / "b.qvp").string()}));

    win32::set_standard_dialog_hook([](const char*, HWND dlg) {
        SetDlgItemTextA(dlg, 102, "b.qvp");
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Open_file_dialog one("qvp", "Projects|*.qvp||", "", dir.string().c_str(), nullptr);
    ASSERT_EQ(one.run(), 1);
    EXPECT_EQ(one.get_file_name(), (dir / "b.qvp").string());
    win32::set_standard_dialog_hook(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
