// The database commands' dialogs: what each takes on OK, the settings' refusal of what is not a number,
// and the commands run through the document's menu ids.
#include "document_test_support.h"

#include "document/app_settings_dialog.h"
#include "document/database_commands.h"
#include "document/database_dialogs.h"

#include "win32/tests/png_picture.h"

#include "mfc/afx_app.h"
#include "mfc/afx_cmdtarget.h"
#include "vqcore/bug_info.h"
#include "vqkernel/database/project_database.h"
#include "win32/win32_user.h"

#include "document/CAppIniSettings.h"
#include "win32/tests/list_box_lines.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string text_of(HWND dialog, int id) {
    char text[256] = {};
    ::GetWindowTextA(::GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

// The configuration's data sources, as a file beside the test.
class Data_sources : public ::testing::Test {
protected:
    void use(const std::string& entries) {
        const fs::path file =
            fs::temp_directory_path() / ("data_sources_" + std::to_string(::getpid()) + ".xml");
        {
            std::ofstream out(file);
            out << "<?xml version=\"1.0\"?><VQQartaEnvironment><section name=\"Default\">"
                << "<set name=\"DataSources\">" << entries << "</set></section></VQQartaEnvironment>";
        }
        ASSERT_TRUE(m_ini.Load(file.string().c_str()));
        fs::remove(file);
        SetIniSettings(&m_ini);
    }
    void TearDown() override { SetIniSettings(m_before); }
    CAbstractIniSettings* m_before = GetIniSettings();
    CAppIniSettings m_ini;
};

TEST_F(Data_sources, TheEngineChoiceListsTheSourcesAndAnswersTheChosenOnesDriver) {
    use(R"(<entry key="Server" value="postgresql"/><entry key="Local" value="sqlite"/>)"
        R"(<entry key="Old" value=""/>)");
    const struct {
        int line;
        const char* chosen;
        const char* driver;
    } cases[] = {
        {-2, "Local", "sqlite"}, {1, "Old (disabled)", ""}, {2, "Server", "postgresql"}, {-1, "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        CDbSelectDialog dialog;
        ASSERT_TRUE(dialog.Create(CDbSelectDialog::IDD));
        HWND list = ::GetDlgItem(dialog.m_hWnd, CDbSelectDialog::IDC_SOURCES);
        EXPECT_EQ(ctltest::list_box_lines(list),
                  (std::vector<std::string>{"Local", "Old (disabled)", "Server"}));
        EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 0) << "the first line is selected";
        if (c.line != -2)
            ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(c.line), 0);
        dialog.DestroyWindow();
        EXPECT_EQ(dialog.chosen(), c.chosen);
        EXPECT_EQ(CDbSelectDialog::driver_of(dialog.chosen()), c.driver);
    }
}

TEST_F(Data_sources, WithoutSourcesTheChoiceSaysSoAndAnswersNothing) {
    for (bool configured : {true, false}) {
        SCOPED_TRACE(configured);
        if (configured)
            use("");
        else
            SetIniSettings(nullptr);
        CDbSelectDialog dialog;
        ASSERT_TRUE(dialog.Create(CDbSelectDialog::IDD));
        HWND list = ::GetDlgItem(dialog.m_hWnd, CDbSelectDialog::IDC_SOURCES);
        EXPECT_EQ(ctltest::list_box_lines(list),
                  (std::vector<std::string>{" (data sources not registered)"}));
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        dialog.DestroyWindow();
        EXPECT_EQ(CDbSelectDialog::driver_of(dialog.chosen()), "");
    }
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
    // Asked again after a refused entry, the user finds what they typed.
    dialog.DestroyWindow();
    ASSERT_TRUE(dialog.Create(CModifyPassDlg::IDD));
    for (int i = 0; i < 3; ++i) {
        char shown[32] = {};
        ::GetWindowTextA(::GetDlgItem(dialog.m_hWnd, ids[i]), shown, sizeof shown);
        EXPECT_STREQ(shown, texts[i]);
    }
}

} // namespace

namespace {

class Database_options_dialogs : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_archive.m_nDocumentType = 0;
        m_archive.m_nDatabaseMode = 0;
    }
    void TearDown() override {
        m_archive.m_nDocumentType = 0;
        m_archive.m_nDatabaseMode = 0;
        Document_fixture::TearDown();
    }
};

bool checked(HWND w, int id) {
    return ::IsDlgButtonChecked(w, id) == BST_CHECKED;
}

bool enabled_item(HWND w, int id) {
    return ::IsWindowEnabled(::GetDlgItem(w, id)) != FALSE;
}

TEST_F(Database_options_dialogs, TheAccessModeFollowsTheDatabaseAndRulesCheckIn) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    vqdoc::Database_session session(*doc);
    session.bind("postgresql", "host=db;user=anna;password=Secret#1", nullptr, nullptr);
    struct Case {
        const char* what;
        std::uint32_t database_mode;
        int radio; // 0 none checked
        bool first_two_enabled;
        const char* status;
    } cases[] = {
        {"a local project", 0, 0, true, "Status: local project in binary file"},
        {"a data database", 0x2, CDbSettingDialog::IDC_MODE_NO_LOCKING, true,
         "Database engine: postgresql\nDatabase path: host=db;user=anna;password=****"},
        {"a developer database", 0x4 | 0x2, CDbSettingDialog::IDC_MODE_LOCAL_FILE, true, nullptr},
        {"a local file forced", 0x2 | (1u << 25), CDbSettingDialog::IDC_MODE_LOCAL_FILE, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_archive.m_nDatabaseMode = c.database_mode;
        CDbSettingDialog dialog(session);
        ASSERT_TRUE(dialog.Create(CDbSettingDialog::IDD));
        HWND w = dialog.m_hWnd;
        for (int id : {CDbSettingDialog::IDC_MODE_NO_LOCKING, CDbSettingDialog::IDC_MODE_LOCK_ON_EDIT,
                       CDbSettingDialog::IDC_MODE_LOCAL_FILE})
            EXPECT_EQ(checked(w, id), id == c.radio) << id;
        EXPECT_EQ(enabled_item(w, CDbSettingDialog::IDC_MODE_NO_LOCKING), c.first_two_enabled);
        EXPECT_EQ(enabled_item(w, CDbSettingDialog::IDC_MODE_LOCK_ON_EDIT), c.first_two_enabled);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(w, CDbSettingDialog::IDC_MODE_3)));
        if (c.status != nullptr) {
            EXPECT_EQ(text_of(w, CDbSettingDialog::IDC_STATUS), c.status);
        }
        const bool local_file = c.radio == CDbSettingDialog::IDC_MODE_LOCAL_FILE;
        EXPECT_EQ(checked(w, CDbSettingDialog::IDC_CHECK_IN_DISABLED), !local_file);
        EXPECT_EQ(enabled_item(w, CDbSettingDialog::IDC_CHECK_IN_DISABLED), local_file);
        EXPECT_FALSE(checked(w, CDbSettingDialog::IDC_LEAVE_MASTER));
        EXPECT_FALSE(enabled_item(w, CDbSettingDialog::IDC_LEAVE_MASTER));
        if (local_file && c.first_two_enabled) {
            // Away from the local file, check-in is refused and the master version is not left.
            ::CheckDlgButton(w, CDbSettingDialog::IDC_LEAVE_MASTER, BST_CHECKED);
            ::SendMessageA(::GetDlgItem(w, CDbSettingDialog::IDC_MODE_LOCK_ON_EDIT), BM_CLICK, 0, 0);
            EXPECT_TRUE(checked(w, CDbSettingDialog::IDC_CHECK_IN_DISABLED));
            EXPECT_FALSE(checked(w, CDbSettingDialog::IDC_LEAVE_MASTER));
            EXPECT_FALSE(enabled_item(w, CDbSettingDialog::IDC_CHECK_IN_DISABLED));
        }
        dialog.DestroyWindow();
    }
}

TEST_F(Database_options_dialogs, OkSetsTheNamesTheCheckInAndABoundedCache) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    vqdoc::Database_session session(*doc);
    m_archive.m_nDatabaseMode = 0x4;
    struct Case {
        const char* cache;
        bool use_current;
        bool check_in_disabled;
        std::uint32_t cache_after;
    } cases[] = {
        {"50", false, true, 10000}, // 100 at least, then the session's own bound
        {"200000", true, false, 100000},
        {"40000", false, false, 40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cache);
        CDbSettingDialog dialog(session);
        ASSERT_TRUE(dialog.Create(CDbSettingDialog::IDD));
        HWND w = dialog.m_hWnd;
        ::SetDlgItemTextA(w, CDbSettingDialog::IDC_CACHE_SIZE, c.cache);
        ::CheckDlgButton(w, CDbSettingDialog::IDC_USE_CURRENT_NAMES,
                         c.use_current ? BST_CHECKED : BST_UNCHECKED);
        ::CheckDlgButton(w, CDbSettingDialog::IDC_CHECK_IN_DISABLED,
                         c.check_in_disabled ? BST_CHECKED : BST_UNCHECKED);
        ::SetDlgItemTextA(w, CDbSettingDialog::IDC_COMPUTER_NAME, "cantiere-7");
        ::SetDlgItemTextA(w, CDbSettingDialog::IDC_USER_NAME, "bruno");
        dialog.OnOK();
        EXPECT_EQ(dialog.m_nCacheSize, std::stoi(c.cache) < 100 ? 100 : std::min(std::stoi(c.cache), 100000));
        EXPECT_EQ(session.options().cache_size, c.cache_after);
        EXPECT_EQ(m_archive.IsDocTypeSet(CDbSettingDialog::type_named_user), !c.use_current);
        EXPECT_EQ(m_archive.IsDocTypeSet(CDbSettingDialog::type_check_in_disabled), c.check_in_disabled);
        if (!c.use_current) {
            EXPECT_EQ(session.current_computer_name(), "cantiere-7");
            EXPECT_EQ(session.current_user_name(), "bruno");
        }
        dialog.DestroyWindow();
        // The next opening shows what was set.
        CDbSettingDialog again(session);
        EXPECT_EQ(again.m_nUseCurrentNames, c.use_current ? 1 : 0);
        EXPECT_EQ(again.m_nCheckInDisabled, c.check_in_disabled ? 1 : 0);
    }
}

TEST_F(Database_options_dialogs, TheUserOptionsCorrectNegativesApplyAndSave) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    doc->SetPathName(path("site.qvp").c_str(), FALSE);
    vqdoc::Database_session session(*doc);
    session.bind("postgresql", "host=db;password=Secret#1", nullptr, nullptr);
    doc->SetItemRefreshRate(40000);
    session.options().cache_size = 30000;
    struct Case {
        const char *refresh, *cache, *buffer;
        std::uint32_t refresh_ms, cache_after, buffer_after;
    } cases[] = {
        {"-5", "60000", "800", 20000, 60000, 800},
        {"30", "-3", "800", 30000, 10000, 800}, // a negative cache is 0, then the session's bound
        {"3000000000", "60000", "800", 40000, 40000, 40000}, // not a number: refused, nothing taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refresh);
        const vqdoc::Database_options before = session.options();
        const long refresh_before = doc->GetItemRefreshRate();
        CUserDbSettingDialog dialog(session);
        ASSERT_TRUE(dialog.Create(CUserDbSettingDialog::IDD));
        HWND w = dialog.m_hWnd;
        EXPECT_EQ(text_of(w, CUserDbSettingDialog::IDC_STATUS), "host=db; password=****");
        EXPECT_EQ(text_of(w, CUserDbSettingDialog::IDC_REFRESH), std::to_string(refresh_before / 1000));
        EXPECT_EQ(text_of(w, CUserDbSettingDialog::IDC_CACHE), std::to_string(before.cache_size));
        ::SetDlgItemTextA(w, CUserDbSettingDialog::IDC_REFRESH, c.refresh);
        ::SetDlgItemTextA(w, CUserDbSettingDialog::IDC_CACHE, c.cache);
        ::SetDlgItemTextA(w, CUserDbSettingDialog::IDC_BUFFER, c.buffer);
        fs::remove(path("site.qvp"));
        dialog.OnOK();
        const bool taken = c.buffer_after != 40000;
        if (taken) {
            EXPECT_EQ(doc->GetItemRefreshRate(), c.refresh_ms);
            EXPECT_EQ(session.options().cache_size, c.cache_after);
            EXPECT_EQ(session.options().read_buffer, c.buffer_after);
        } else {
            EXPECT_EQ(doc->GetItemRefreshRate(), refresh_before);
            EXPECT_EQ(session.options().cache_size, before.cache_size);
        }
        EXPECT_EQ(fs::exists(path("site.qvp")), taken) << "OK saves the project";
        dialog.DestroyWindow();
    }
}

} // namespace

namespace {

using App_settings = Document_fixture;

// The line of a combo whose item data is `data`; -1 when none has it.
int line_of(HWND combo, long data) {
    const auto count = ::SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data)
            return static_cast<int>(i);
    return -1;
}

TEST_F(App_settings, TheDataTypeIsALocalTypeOrARepositorysDefinition) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const auto types = CAppSettingsDlg::local_types();
    const auto project =
        std::find_if(types.begin(), types.end(), [](const auto& t) { return t.second == "tl_Project"; });
    ASSERT_NE(project, types.end());
    for (const auto& t : types)
        EXPECT_TRUE(t.first != 1 && t.first != 2) << t.second;
    const std::vector<CAppSettingsDlg::Repository_entry> repositories = {{"planning.qvrs", 1},
                                                                         {"base.qvrs", 2}};
    struct Case {
        const char* what;
        long given;
        int shown_choice;                 // the radio checked at opening
        long pick_local, pick_repository; // item data to select (0: leave), after switching to...
        int switch_to;                    // -1 leave the radio, else the radio to click
        long answer;
    } cases[] = {
        {"none: nothing selected, as in repository, unchanged", 0, 0, 0, 0, -1, 0},
        {"a local type stays", project->first, 1, 0, 0, -1, project->first},
        {"a repository's type", 0, 0, 0, 2, -1, -2},
        {"from a repository to a local type", -1, 0, project->first, 0, 1, project->first},
        {"to a repository with none chosen keeps the type", project->first, 1, 0, 0, 0, project->first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAppSettingsDlg dialog;
        dialog.m_nDataType = c.given;
        dialog.m_pDocument = doc;
        dialog.m_repositories = repositories;
        ASSERT_TRUE(dialog.Create(CAppSettingsDlg::IDD));
        HWND w = dialog.m_hWnd;
        HWND local = ::GetDlgItem(w, CAppSettingsDlg::IDC_LOCAL_TYPES);
        HWND repository = ::GetDlgItem(w, CAppSettingsDlg::IDC_REPOSITORIES);
        EXPECT_EQ(::SendMessageA(local, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(types.size()));
        EXPECT_EQ(::SendMessageA(repository, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(::IsDlgButtonChecked(w, CAppSettingsDlg::IDC_LOCAL_TYPE), c.shown_choice == 1 ? 1u : 0u);
        EXPECT_EQ(::IsDlgButtonChecked(w, CAppSettingsDlg::IDC_AS_IN_REPOSITORY),
                  c.shown_choice == 0 ? 1u : 0u);
        EXPECT_EQ(::IsWindowEnabled(local) != FALSE, c.shown_choice == 1);
        EXPECT_EQ(::IsWindowEnabled(repository) != FALSE, c.shown_choice == 0);
        const int local_line = c.given > 0 ? line_of(local, c.given) : -1;
        const int repository_line = c.given < 0 ? line_of(repository, -c.given) : -1;
        EXPECT_EQ(::SendMessageA(local, CB_GETCURSEL, 0, 0), local_line);
        EXPECT_EQ(::SendMessageA(repository, CB_GETCURSEL, 0, 0), repository_line);
        if (c.switch_to >= 0) {
            const int radio =
                c.switch_to == 1 ? CAppSettingsDlg::IDC_LOCAL_TYPE : CAppSettingsDlg::IDC_AS_IN_REPOSITORY;
            ::SendMessageA(::GetDlgItem(w, radio), BM_CLICK, 0, 0);
            EXPECT_EQ(::IsWindowEnabled(local) != FALSE, c.switch_to == 1);
            EXPECT_EQ(::IsWindowEnabled(repository) != FALSE, c.switch_to == 0);
            if (c.switch_to == 0)
                ::SendMessageA(repository, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        }
        if (c.pick_local != 0)
            ::SendMessageA(local, CB_SETCURSEL, static_cast<WPARAM>(line_of(local, c.pick_local)), 0);
        if (c.pick_repository != 0)
            ::SendMessageA(repository, CB_SETCURSEL,
                           static_cast<WPARAM>(line_of(repository, c.pick_repository)), 0);
        dialog.OnOK();
        EXPECT_EQ(dialog.m_nDataType, c.answer);
        dialog.DestroyWindow();
    }
}

TEST_F(App_settings, OkWritesTheBackupSettingsAndAChangedWarningLevelOnly) {
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    CBugInfo::m_nSystemWarningLevel = 2;
    app->WriteProfileInt("Settings", "WarningLevel", 9);
    app->WriteProfileInt("Settings", "SaveInvBackup", 1);
    app->WriteProfileString("Settings", "InvBackupPath", "/tmp/old");
    app->WriteProfileInt("Settings", "DontActivateEmptyOutput", 0);
    {
        CAppSettingsDlg dialog;
        ASSERT_TRUE(dialog.Create(CAppSettingsDlg::IDD));
        HWND w = dialog.m_hWnd;
        EXPECT_EQ(::SendDlgItemMessageA(w, CAppSettingsDlg::IDC_WARNING_LEVEL, CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(::SendDlgItemMessageA(w, CAppSettingsDlg::IDC_WARNING_LEVEL, CB_GETCOUNT, 0, 0), 5);
        char folder[64] = {};
        ::GetDlgItemTextA(w, CAppSettingsDlg::IDC_BACKUP_FOLDER, folder, sizeof folder);
        EXPECT_STREQ(folder, "/tmp/old");
        // Clearing the backup disables its folder and its browse button.
        ::SendMessageA(::GetDlgItem(w, CAppSettingsDlg::IDC_SAVE_BACKUP), BM_CLICK, 0, 0);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, CAppSettingsDlg::IDC_BACKUP_FOLDER)));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, CAppSettingsDlg::IDC_BROWSE)));
        ::SendMessageA(::GetDlgItem(w, CAppSettingsDlg::IDC_QUIET_OUTPUT), BM_CLICK, 0, 0);
        dialog.OnOK();
        dialog.DestroyWindow();
    }
    EXPECT_EQ(app->GetProfileInt("Settings", "WarningLevel", 0), 9u) << "the level did not change";
    EXPECT_EQ(app->GetProfileInt("Settings", "SaveInvBackup", 7), 0u);
    EXPECT_EQ(app->GetProfileInt("Settings", "DontActivateEmptyOutput", 7), 1u);
    EXPECT_STREQ(static_cast<const char*>(app->GetProfileString("Settings", "InvBackupPath", "x")),
                 "/tmp/old");
    {
        CAppSettingsDlg dialog;
        ASSERT_TRUE(dialog.Create(CAppSettingsDlg::IDD));
        ::SendDlgItemMessageA(dialog.m_hWnd, CAppSettingsDlg::IDC_WARNING_LEVEL, CB_SETCURSEL, 4, 0);
        dialog.OnOK();
        dialog.DestroyWindow();
    }
    EXPECT_EQ(CBugInfo::m_nSystemWarningLevel, 4);
    EXPECT_EQ(app->GetProfileInt("Settings", "WarningLevel", 0), 4u);
}

} // namespace
