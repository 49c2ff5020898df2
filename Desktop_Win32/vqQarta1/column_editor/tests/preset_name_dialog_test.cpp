// The dialog that names a saved preset: it opens on "Initial" with the whole name selected, and OK
// keeps what was typed.
#include "column_editor/Preset_editor__name.h"

#include "win32/tests/png_picture.h"

#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path out_dir() {
    const char* env = std::getenv("VQ_PNG_OUT");
    return env ? fs::path(env) : fs::temp_directory_path();
}

TEST(PresetNameDialog, OpensOnTheDefaultNameSelectedAndKeepsWhatIsTyped) {
    Preset_editor__name dialog;
    ASSERT_TRUE(dialog.Create(Preset_editor__name::IDD));
    HWND edit = ::GetDlgItem(dialog.m_hWnd, Preset_editor__name::IDC_NAME);
    ASSERT_NE(edit, nullptr);
    char text[64] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "Initial");
    DWORD from = 99, to = 99;
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 7u);

    dialog.RedrawWindow(nullptr, nullptr,
                        RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    const fs::path png = out_dir() / "preset_name_dialog.png";
    ASSERT_TRUE(win32::save_window_png(dialog.m_hWnd, png.c_str()));
    ctltest::Picture picture(png.string());
    EXPECT_TRUE(picture.ok());

    ::SetWindowTextA(edit, "Wide columns");
    dialog.OnOK();
    EXPECT_STREQ(dialog.get_name().c_str(), "Wide columns");
}

TEST(PresetNameDialog, AGivenNameIsShownAndAnEmptyOneAccepted) {
    Preset_editor__name dialog;
    dialog.set_name(vq_string("Short"));
    ASSERT_TRUE(dialog.Create(Preset_editor__name::IDD));
    HWND edit = ::GetDlgItem(dialog.m_hWnd, Preset_editor__name::IDC_NAME);
    char text[64] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "Short");
    ::SetWindowTextA(edit, "");
    dialog.OnOK();
    EXPECT_TRUE(dialog.get_name().IsEmpty());
}

} // namespace
