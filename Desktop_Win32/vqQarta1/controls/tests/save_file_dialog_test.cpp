// The program's save dialog: a name in a folder that does not exist is refused while the dialog is
// still open, and a name in a folder that exists is taken with the filter's extension.
#include "controls/Save_file_dialog.h"

#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int id_name = 102;

class Save_file_dialog_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "save_dialog_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        win32::set_standard_dialog_hook(nullptr);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path m_dir;
};

TEST_F(Save_file_dialog_test, NameInAFolderThatDoesNotExistIsRefusedAndTheDialogStays) {
    std::vector<std::string> seen;
    win32::set_standard_dialog_hook([&](const char* kind, HWND dlg) {
        seen.emplace_back(kind);
        if (std::string(kind) == "message") {
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return;
        }
        SetDlgItemTextA(dlg, id_name, "nofolder/ab");
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Still open after the refusal: a name it can write is taken.
        ASSERT_TRUE(IsWindow(dlg));
        SetDlgItemTextA(dlg, id_name, "ab");
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    const std::string initial = (m_dir / "*.qvp").string();
    Save_file_dialog dialog("qvp", "Files Progetto (*.qvp)|*.qvp||", initial.c_str(), "", nullptr);
    ASSERT_EQ(dialog.run(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"save", "message"})) << "the refusal is told in a box";
    EXPECT_EQ(fs::path(dialog.get_file_name().str()), m_dir / "ab.qvp");
    EXPECT_FALSE(fs::exists(m_dir / "nofolder"));
}

} // namespace
