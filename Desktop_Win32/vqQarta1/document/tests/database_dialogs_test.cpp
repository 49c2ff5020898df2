// The database commands' dialogs: what each takes on OK, the settings' refusal of what is not a number,
// and the commands run through the document's menu ids.
#include "document_test_support.h"

#include "document/app_settings_dialog.h"
#include "document/database_commands.h"
#include "document/database_dialogs.h"

#include "win32/tests/png_picture.h"

#include "mfc/afx_cmdtarget.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;

std::string text_of(HWND dialog, int id) {
    char text[256] = {};
    ::GetWindowTextA(::GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

TEST(Database_dialogs, TheDriverChoiceOffersTheEmbeddedDriverFirstAndGivesThePickedOne) {
    CDbSelectDialog dialog({"postgresql", "sqlite"});
    ASSERT_TRUE(dialog.Create(CDbSelectDialog::IDD));
    HWND list = ::GetDlgItem(dialog.m_hWnd, CDbSelectDialog::IDC_DRIVERS);
    EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1) << "sqlite is the default";
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    dialog.OnOK();
    EXPECT_EQ(dialog.chosen(), "postgresql");
}

TEST(Database_dialogs, TheLoginShowsMarksAndKeepsNoPasswordInTheBox) {
    CDbLoginDialog dialog;
    ASSERT_TRUE(dialog.Create(CDbLoginDialog::IDD));
    HWND password = ::GetDlgItem(dialog.m_hWnd, CDbLoginDialog::IDC_PASSWORD);
    EXPECT_TRUE(::GetWindowLongA(password, GWL_STYLE) & ES_PASSWORD);
    ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CDbLoginDialog::IDC_USER), "anna");
    ::SetWindowTextA(password, "Secret#1");
    const char* env = std::getenv("VQ_PNG_OUT");
    const fs::path png = (env ? fs::path(env) : fs::temp_directory_path()) / "database_login_dialog.png";
    dialog.RedrawWindow(nullptr, nullptr,
                        RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    ASSERT_TRUE(win32::save_window_png(dialog.m_hWnd, png.c_str()));
    EXPECT_TRUE(ctltest::Picture(png.string()).ok());
    dialog.OnOK();
    EXPECT_EQ(dialog.user(), "anna");
    EXPECT_EQ(dialog.password(), "Secret#1");
    EXPECT_EQ(text_of(dialog.m_hWnd, CDbLoginDialog::IDC_PASSWORD), "");
}

TEST(Database_dialogs, ThePasswordChangeTakesTheThreeFields) {
    CModifyPassDlg dialog;
    ASSERT_TRUE(dialog.Create(CModifyPassDlg::IDD));
    const int ids[] = {CModifyPassDlg::IDC_OLD, CModifyPassDlg::IDC_NEW, CModifyPassDlg::IDC_REPEATED};
    const char* texts[] = {"Old#pass1", "New#pass2", "New#pass3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(::GetWindowLongA(::GetDlgItem(dialog.m_hWnd, ids[i]), GWL_STYLE) & ES_PASSWORD);
        ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, ids[i]), texts[i]);
    }
    dialog.OnOK();
    EXPECT_EQ(dialog.old_password(), "Old#pass1");
    EXPECT_EQ(dialog.new_password(), "New#pass2");
    EXPECT_EQ(dialog.repeated(), "New#pass3");
}

TEST(Database_dialogs, SettingsTakeWholeNumbersOnlyAndKeepTheirBounds) {
    struct Case {
        const char *cache, *buffer, *refresh;
        bool taken;
        std::uint32_t cache_after, buffer_after, refresh_ms_after;
    } cases[] = {
        {"60000", "800", "30", true, 60000, 800, 30000},
        {"5000", "100", "3", true, 10000, 500, 20000}, // below the bounds: the defaults
        {"abc", "800", "30", false, 25000, 700, 40000},
        {"60000", "-1", "30", false, 25000, 700, 40000},
        {"60000", "800", "", false, 25000, 700, 40000},
        {"60000", "800", "5000000", false, 25000, 700, 40000}, // would wrap in milliseconds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cache) + " " + c.buffer + " " + c.refresh);
        vqdoc::Database_options before;
        before.read_buffer = 700;
        before.item_refresh_ms = 40000;
        CDbSettingDialog dialog(before);
        ASSERT_TRUE(dialog.Create(CDbSettingDialog::IDD));
        EXPECT_EQ(text_of(dialog.m_hWnd, CDbSettingDialog::IDC_CACHE), "25000");
        EXPECT_EQ(text_of(dialog.m_hWnd, CDbSettingDialog::IDC_REFRESH), "40");
        ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CDbSettingDialog::IDC_CACHE), c.cache);
        ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CDbSettingDialog::IDC_BUFFER), c.buffer);
        ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CDbSettingDialog::IDC_REFRESH), c.refresh);
        dialog.OnOK();
        EXPECT_EQ(text_of(dialog.m_hWnd, CDbSettingDialog::IDC_ERROR).empty(), c.taken);
        EXPECT_EQ(dialog.options().cache_size, c.cache_after);
        EXPECT_EQ(dialog.options().read_buffer, c.buffer_after);
        EXPECT_EQ(dialog.options().item_refresh_ms, c.refresh_ms_after);
        dialog.DestroyWindow();
    }
}

} // namespace

namespace {

using App_settings = Document_fixture;

TEST_F(App_settings, TheDocumentTypeIsChosenAmongTheEntityTypesOrNone) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    (void)doc;
    const auto types = CAppSettingsDlg::entity_types();
    const auto project =
        std::find_if(types.begin(), types.end(), [](const auto& t) { return t.second == "tl_Project"; });
    ASSERT_NE(project, types.end());
    for (const auto& t : types)
        EXPECT_EQ(
            qEngine_resources::instance().get_qtype(static_cast<std::uint32_t>(t.first))->is_script_class(),
            false)
            << t.second;
    struct Case {
        long current;
        int pick; // combo index, 0 is "(none)"
        long chosen;
    } cases[] = {
        {project->first, -1, project->first}, // as offered: the current type selected
        {project->first, 0, 0},
        {0, static_cast<int>(project - types.begin()) + 1, project->first},
    };
    for (const auto& c : cases) {
        CAppSettingsDlg dialog(c.current);
        ASSERT_TRUE(dialog.Create(CAppSettingsDlg::IDD));
        HWND combo = ::GetDlgItem(dialog.m_hWnd, CAppSettingsDlg::IDC_DOCUMENT_TYPE);
        EXPECT_EQ(::SendMessageA(combo, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(types.size() + 1));
        if (c.pick >= 0)
            ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
        dialog.OnOK();
        EXPECT_EQ(dialog.document_type_id(), c.chosen) << c.pick;
        dialog.DestroyWindow();
    }
}

} // namespace
