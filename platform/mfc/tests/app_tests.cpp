// The application object: run loop and idle rounds, message pre-translation, settings, recent files.
#include "testapp_fixture.h"

#include "mfc/afx_command_line.h"

#include <gtest/gtest.h>

namespace testapp {
namespace {

class AppRunTest : public AppTest {
protected:
    // Everything queued, through the application's own pump.
    static void pump() {
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_QUIT)
            app().PumpMessage();
    }
};

TEST_F(AppRunTest, IdleRoundsRunUntilFalseAndRestartAfterAMessage) {
    CTestApp& a = app();
    a.m_recordIdle = true;
    a.m_idleRounds = 3;
    a.m_idleCounts.clear();
    // End of the first idle period: a message (counts restart); end of the second: quit.
    a.m_idleScript = {{WM_USER + 5, 0}, {WM_QUIT, 9}};
    EXPECT_EQ(a.Run(), 9);
    EXPECT_EQ(a.m_idleCounts, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
    a.m_recordIdle = false;
}

TEST_F(AppRunTest, IdleMessagesAreThoseThatShowActivity) {
    CWinThread& t = app();
    struct Case {
        UINT msg;
        POINT pt;
        BOOL idle;
    };
    const Case cases[] = {
        {WM_MOUSEMOVE, {10, 10}, TRUE},   // first move
        {WM_MOUSEMOVE, {10, 10}, FALSE},  // same place again: no activity
        {WM_MOUSEMOVE, {11, 10}, TRUE},   // moved
        {WM_NCMOUSEMOVE, {11, 10}, TRUE}, // another kind of move at the same place
        {WM_PAINT, {0, 0}, FALSE},        {WM_SYSTIMER, {0, 0}, FALSE},
        {WM_KEYDOWN, {0, 0}, TRUE},       {WM_USER, {0, 0}, TRUE},
    };
    for (const Case& c : cases) {
        MSG m{nullptr, c.msg, 0, 0, 0, c.pt};
        EXPECT_EQ(t.IsIdleMessage(&m), c.idle) << c.msg << " at " << c.pt.x;
    }
}

TEST_F(AppRunTest, PreTranslationWalksFromTheTargetUpToTheMainWindow) {
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    auto* frame = static_cast<CPlanFrame*>(frame_of(doc));
    CPlanView* view = view_of(doc);
    app().m_pMainWnd = frame;
    struct Case {
        bool viewEats;
        bool frameEats;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {false, false, {"pre:view", "pre:frame", "key:view"}},
        {true, false, {"pre:view"}},
        {false, true, {"pre:view", "pre:frame"}},
    };
    for (const Case& c : cases) {
        view->m_eatKeys = c.viewEats;
        frame->m_eatKeys = c.frameEats;
        log().clear();
        ASSERT_TRUE(view->PostMessage(WM_KEYDOWN, 'A', 0));
        pump();
        EXPECT_EQ(log(), c.want);
    }

    // A window outside the main window's tree: its own chain first, then the main window.
    CWnd outside;
    ASSERT_TRUE(outside.CreateEx(0, nullptr, "modeless", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    view->m_eatKeys = false;
    frame->m_eatKeys = true;
    log().clear();
    ASSERT_TRUE(outside.PostMessage(WM_KEYDOWN, 'B', 0));
    pump();
    EXPECT_EQ(log(), std::vector<std::string>{"pre:frame"});
    frame->m_eatKeys = false;
}

TEST_F(AppRunTest, QuitEndsThePumpWithItsCode) {
    ::PostQuitMessage(3);
    EXPECT_FALSE(app().PumpMessage());
    EXPECT_EQ(app().m_msgCur.wParam, 3u);
}

TEST_F(AppRunTest, MessageBoxesGoThroughTheApplication) {
    app().m_answers = {IDNO};
    EXPECT_EQ(AfxMessageBox("Overwrite?", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(IDR_MAIN), IDOK); // a string resource as the prompt
    EXPECT_EQ(app().m_prompts, (std::vector<std::string>{"Overwrite?", "Test Planner"}));
}

TEST_F(AppRunTest, ShellCommandsOpenOrCreateDocuments) {
    CPlanDoc* saved = new_doc();
    ASSERT_NE(saved, nullptr);
    saved->m_value = 5;
    ASSERT_TRUE(saved->DoSave(path("cmd.tpl").c_str()));
    app().CloseAllDocuments(FALSE);
    ASSERT_EQ(app().GetOpenDocumentCount(), 0);

    const std::string file = path("cmd.tpl");
    const char* argv[] = {"/usr/bin/planner", file.c_str()};
    app().SetArgs(2, argv);
    CCommandLineInfo info;
    app().ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_TRUE(app().ProcessShellCommand(info));
    ASSERT_EQ(app().GetOpenDocumentCount(), 1);

    CCommandLineInfo missing;
    missing.m_nShellCommand = CCommandLineInfo::FileOpen;
    missing.m_strFileName = path("absent.tpl").c_str();
    EXPECT_FALSE(app().ProcessShellCommand(missing));
    EXPECT_EQ(app().GetOpenDocumentCount(), 1);

    CCommandLineInfo nothing;
    nothing.m_nShellCommand = CCommandLineInfo::FileNothing;
    EXPECT_TRUE(app().ProcessShellCommand(nothing));
    EXPECT_EQ(app().GetOpenDocumentCount(), 1);
}

class SettingsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app().SetRegistryKey("VQ Test Maker");
    }
    void TearDown() override {
        delete app().m_pRecentFileList;
        app().m_pRecentFileList = nullptr;
        AppTest::TearDown();
    }
};

TEST_F(SettingsTest, ProfileValuesRoundTripThroughTheRegistry) {
    CWinApp& a = app();
    EXPECT_EQ(a.GetProfileInt("Window", "Width", 640), 640u);
    EXPECT_EQ(a.GetProfileString("Window", "Title", "none"), CString("none"));
    ASSERT_TRUE(a.WriteProfileInt("Window", "Width", 1024));
    ASSERT_TRUE(a.WriteProfileString("Window", "Title", "Piano lavori"));
    EXPECT_EQ(a.GetProfileInt("Window", "Width", 640), 1024u);
    EXPECT_EQ(a.GetProfileString("Window", "Title"), CString("Piano lavori"));
    // A string is not read as a number.
    EXPECT_EQ(a.GetProfileInt("Window", "Title", 7), 7u);
    ASSERT_TRUE(a.WriteProfileString("Window", "Title", nullptr));
    EXPECT_EQ(a.GetProfileString("Window", "Title", "gone"), CString("gone"));

    HKEY key = nullptr;
    ASSERT_EQ(
        ::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VQ Test Maker\\TestApp\\Window", 0, KEY_READ, &key), 0);
    ::RegCloseKey(key);
}

TEST_F(SettingsTest, RecentFilesKeepOrderAndPersist) {
    CWinApp& a = app();
    a.LoadStdProfileSettings(3);
    ASSERT_NE(a.m_pRecentFileList, nullptr);
    CRecentFileList& list = *a.m_pRecentFileList;
    EXPECT_EQ(list.GetSize(), 3);
    list.Add(path("a.tpl").c_str());
    list.Add(path("b.tpl").c_str());
    list.Add(path("c.tpl").c_str());
    list.Add(path("A.TPL").c_str()); // the same file in other letters moves up, it is not added twice
    EXPECT_EQ(list[0], CString(path("A.TPL").c_str()));
    EXPECT_EQ(list[1], CString(path("c.tpl").c_str()));
    EXPECT_EQ(list[2], CString(path("b.tpl").c_str()));
    list.Add(path("d.tpl").c_str()); // the oldest drops out
    EXPECT_EQ(list[2], CString(path("c.tpl").c_str()));
    list.Remove(0); // d goes; the rest move up
    EXPECT_EQ(list[0], CString(path("A.TPL").c_str()));
    EXPECT_EQ(list[1], CString(path("c.tpl").c_str()));
    EXPECT_TRUE(list[2].IsEmpty());
    a.SaveStdProfileSettings();

    EXPECT_EQ(a.GetProfileString("Recent File List", "File2"), CString(path("c.tpl").c_str()));
    EXPECT_EQ(a.GetProfileString("Recent File List", "File3", "none"), CString("none"));
    CRecentFileList again(0, "Recent File List", "File%d", 3);
    again.ReadList();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again[i], list[i]) << i;

    CString shown;
    ASSERT_TRUE(again.GetDisplayName(shown, 0, m_dir.c_str(), static_cast<int>(m_dir.string().size())));
    EXPECT_EQ(shown, CString("A.TPL")); // inside the current folder: the name alone
    EXPECT_FALSE(again.GetDisplayName(shown, 2, nullptr, 0));
}

TEST_F(SettingsTest, LongDisplayNamesKeepTheirFileName) {
    CRecentFileList list(0, "Recent File List", "File%d", 2, 20);
    list.Add("/very/long/folder/name/that/goes/on/report.tpl");
    CString shown;
    ASSERT_TRUE(list.GetDisplayName(shown, 0, nullptr, 0));
    EXPECT_LE(shown.GetLength(), 20);
    EXPECT_EQ(shown.Right(11), CString("/report.tpl"));
    EXPECT_EQ(shown.Find("..."), shown.GetLength() - 14);
}

TEST_F(SettingsTest, OpeningARecentFileThatIsGoneDropsItFromTheList) {
    CWinApp& a = app();
    a.LoadStdProfileSettings(4);
    a.m_pRecentFileList->Add(path("gone.tpl").c_str());
    EXPECT_TRUE(a.OnCmdMsg(ID_FILE_MRU_FILE1, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE((*a.m_pRecentFileList)[0].IsEmpty());
    EXPECT_EQ(app().m_prompts.size(), 1u); // the failure was reported
}

// A second application object (a plug-in module's, made while the program runs) leaves the program's
// application, thread and main window where they were, during its life and after it.
TEST_F(AppRunTest, ASecondApplicationTakesNothingOver) {
    CWinApp* program = AfxGetApp();
    CWinThread* thread = AfxGetThread();
    CWnd* main_window = AfxGetMainWnd();
    ASSERT_EQ(program, &app());
    {
        CWinApp module_app;
        EXPECT_EQ(AfxGetApp(), program);
        EXPECT_EQ(AfxGetThread(), thread);
        EXPECT_EQ(AfxGetMainWnd(), main_window);
    }
    EXPECT_EQ(AfxGetApp(), program);
    EXPECT_EQ(AfxGetThread(), thread);
    EXPECT_EQ(AfxGetMainWnd(), main_window);
}

} // namespace
} // namespace testapp
