// The MDI layout: a main frame with an MDI client, child frames with views over documents.
#include "testapp_fixture.h"

#include "win32/input_injection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace testapp {
namespace {

class MdiTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_main = new CMainFrame;
        ASSERT_TRUE(m_main->LoadFrame(IDR_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_main->MoveWindow(0, 0, 640, 480);
        app().m_pMainWnd = m_main;
        m_main->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        app().m_answers.assign(8, IDNO);
        if (m_main != nullptr && CWnd::FromHandlePermanent(m_mainHwnd()) == m_main)
            m_main->SendMessage(WM_CLOSE);
        AppTest::TearDown();
    }
    HWND m_mainHwnd() const { return m_main != nullptr ? m_main->m_hWnd : nullptr; }
    CPlanDoc* new_child_doc() { return static_cast<CPlanDoc*>(mdi_template()->OpenDocumentFile(nullptr)); }
    CMainFrame* m_main = nullptr;
};

TEST_F(MdiTest, ChildFramesLiveInTheClientAndTheLastOpenedIsActive) {
    CPlanDoc* one = new_child_doc();
    CPlanDoc* two = new_child_doc();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    CFrameWnd* child1 = frame_of(one);
    CFrameWnd* child2 = frame_of(two);
    EXPECT_TRUE(child1->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)));
    EXPECT_EQ(::GetParent(child1->m_hWnd), m_main->m_hWndMDIClient);
    EXPECT_EQ(m_main->MDIGetActive(), child2);
    EXPECT_EQ(m_main->GetActiveFrame(), child2);
    EXPECT_EQ(child2->GetTopLevelFrame(), m_main);

    CString title;
    child1->GetWindowText(title);
    EXPECT_EQ(title, one->GetTitle());
    m_main->GetWindowText(title);
    EXPECT_EQ(title, "Test Planner - " + two->GetTitle());
    child1->ActivateFrame();
    EXPECT_EQ(m_main->MDIGetActive(), child1);
    m_main->GetWindowText(title);
    EXPECT_EQ(title, "Test Planner - " + one->GetTitle());

    // Tool bar along the top, status bar along the bottom, the MDI client in between.
    CRect client, mdi, tool, status;
    m_main->GetClientRect(&client);
    ::GetWindowRect(m_main->m_hWndMDIClient, &mdi);
    m_main->ScreenToClient(&mdi);
    m_main->m_wndToolBar.GetWindowRect(&tool);
    m_main->ScreenToClient(&tool);
    m_main->m_wndStatusBar.GetWindowRect(&status);
    m_main->ScreenToClient(&status);
    EXPECT_EQ(tool, CRect(0, 0, client.right, tool.bottom));
    EXPECT_GT(tool.Height(), 0);
    EXPECT_EQ(status, CRect(0, status.top, client.right, client.bottom));
    EXPECT_GT(status.Height(), 0);
    EXPECT_EQ(mdi, CRect(0, tool.bottom, client.right, status.top));

    one->m_text = "Fondazioni";
    two->m_text = "Strutture";
    m_main->RedrawWindow(nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    if (const char* dir = std::getenv("VQ_MFC_PNG_DIR"))
        win32::save_window_png(m_main->m_hWnd, (std::filesystem::path(dir) / "mfc_testapp.png").c_str());
    EXPECT_TRUE(win32::save_window_png(m_main->m_hWnd, path("app.png").c_str()));
    EXPECT_GT(std::filesystem::file_size(path("app.png")), 0u);
}

TEST_F(MdiTest, CommandsReachTheActiveChildBeforeTheMainFrame) {
    CPlanDoc* doc = new_child_doc();
    ASSERT_NE(doc, nullptr);
    struct Case {
        UINT id;
        const char* who;
    };
    const Case cases[] = {{ID_ALL, "V"},       {ID_DOC_UP, "D"},   {ID_FRAME_UP, "C"},
                          {ID_MAIN_ONLY, "M"}, {ID_APP_ONLY, "A"}, {ID_NOBODY, ""}};
    for (const Case& c : cases) {
        log().clear();
        m_main->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        std::vector<std::string> want;
        if (*c.who != '\0')
            want.push_back(c.who);
        EXPECT_EQ(log(), want) << c.id;
    }
    // Without a child the main frame and the application remain.
    frame_of(doc)->SendMessage(WM_CLOSE);
    ASSERT_EQ(m_main->MDIGetActive(), nullptr);
    log().clear();
    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FRAME_UP, 0), 0);
    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ALL, 0), 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"M", "A"}));
}

TEST_F(MdiTest, IdleUpdatesSetToolBarButtonsAndStatusPanes) {
    CToolBar& bar = m_main->m_wndToolBar;
    ASSERT_EQ(bar.GetCount(), 5);
    EXPECT_EQ(bar.GetItemID(2), static_cast<UINT>(ID_SEPARATOR));
    EXPECT_EQ(bar.CommandToIndex(ID_UI_NONE), 3);
    auto enabled = [&](UINT id) { return ::SendMessageA(bar.m_hWnd, TB_ISBUTTONENABLED, id, 0) != 0; };
    auto checked = [&](UINT id) { return ::SendMessageA(bar.m_hWnd, TB_ISBUTTONCHECKED, id, 0) != 0; };

    // No document: the application's command handlers keep their buttons enabled, unchecked.
    app().OnIdle(0);
    EXPECT_TRUE(enabled(ID_UI_VIEW));
    EXPECT_FALSE(checked(ID_UI_VIEW));
    EXPECT_FALSE(enabled(ID_UI_NONE));
    EXPECT_TRUE(enabled(ID_FILE_NEW));
    EXPECT_EQ(m_main->m_wndStatusBar.GetPaneText(1), CString("DOC"));

    // With a document its view and the document answer through the active child.
    ASSERT_NE(new_child_doc(), nullptr);
    app().OnIdle(0);
    EXPECT_TRUE(enabled(ID_UI_VIEW));
    EXPECT_TRUE(checked(ID_UI_VIEW));
    EXPECT_FALSE(enabled(ID_UI_DOC_OFF));
    EXPECT_FALSE(enabled(ID_UI_NONE));
    EXPECT_TRUE(enabled(ID_FILE_NEW));
    EXPECT_EQ(m_main->m_wndStatusBar.GetPaneText(1), CString("")); // disabled pane shows nothing

    m_main->SetMessageText("Pronto");
    EXPECT_EQ(m_main->m_wndStatusBar.GetPaneText(0), CString("Pronto"));
    m_main->SetMessageText(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(m_main->m_wndStatusBar.GetPaneText(0), CString("Ready"));
}

TEST_F(MdiTest, ClosingTheMainFrameAsksForEveryModifiedDocument) {
    CPlanDoc* one = new_child_doc();
    CPlanDoc* two = new_child_doc();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    one->SetModifiedFlag();
    two->SetModifiedFlag();
    const int before = CPlanDoc::s_live;

    app().m_answers = {IDNO, IDCANCEL}; // the second answer stops the closing
    HWND main = m_main->m_hWnd;
    m_main->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(main));
    EXPECT_EQ(CPlanDoc::s_live, before);
    EXPECT_EQ(app().m_prompts.size(), 2u);

    app().m_answers = {IDNO, IDNO, IDNO};
    m_main->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_EQ(CPlanDoc::s_live, before - 2);
    EXPECT_EQ(app().m_pMainWnd, nullptr);
    m_main = nullptr;
    MSG m;
    EXPECT_TRUE(::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)); // the program ends
}

TEST_F(MdiTest, ArrangeCommandsWorkWhileThereIsAWindowToArrange) {
    auto enabled = [&](UINT id) {
        CRecordingCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(m_main, TRUE);
        return ui.m_enabled;
    };
    for (UINT id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT})
        EXPECT_EQ(enabled(id), FALSE) << id;
    CPlanDoc* one = new_child_doc();
    CPlanDoc* two = new_child_doc();
    ASSERT_NE(two, nullptr);
    for (UINT id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT})
        EXPECT_EQ(enabled(id), TRUE) << id;
    auto rects = [&] {
        CRect a, b;
        ::GetWindowRect(frame_of(one)->m_hWnd, &a);
        ::GetWindowRect(frame_of(two)->m_hWnd, &b);
        return std::pair{a, b};
    };
    m_main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
    auto [a, b] = rects();
    CRect both;
    EXPECT_FALSE(both.IntersectRect(&a, &b)) << "tiled windows do not overlap";
    m_main->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE);
    std::tie(a, b) = rects();
    EXPECT_TRUE(both.IntersectRect(&a, &b)) << "cascaded windows overlap";
    EXPECT_NE(a.TopLeft(), b.TopLeft());
}

TEST_F(MdiTest, StatusBarFollowsTheLockKeysAndTheMenu) {
    auto caps_on = [&] {
        CRecordingCmdUI ui;
        ui.m_nID = ID_INDICATOR_CAPS;
        ui.DoUpdate(m_main, FALSE);
        return ui.m_enabled;
    };
    const BOOL before = caps_on();
    for (const BOOL expected : {before ? FALSE : TRUE, before}) {
        win32::inject_key(VK_CAPITAL, true);
        win32::inject_key(VK_CAPITAL, false);
        win32::pump_messages();
        EXPECT_EQ(caps_on(), expected);
    }

    // A menu opened from the keyboard and closed again leaves the idle text behind.
    m_main->SetMessageText("Busy");
    ::SetFocus(m_main->m_hWnd);
    win32::inject_key(VK_MENU, true);
    win32::inject_key('F', true);
    win32::inject_key('F', false);
    win32::inject_key(VK_MENU, false);
    for (int i = 0; i < 2; ++i) {
        win32::inject_key(VK_ESCAPE, true);
        win32::inject_key(VK_ESCAPE, false);
    }
    win32::pump_messages();
    EXPECT_EQ(m_main->m_wndStatusBar.GetPaneText(0), CString("Ready"));
}

TEST_F(MdiTest, HelpGoesToTheFocusChainThenToTheApplication) {
    HWND focus = ::CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_main->m_hWnd,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(focus, nullptr);
    ::SetFocus(focus);
    app().m_help.clear();
    m_main->SendMessage(WM_COMMAND, ID_HELP);
    EXPECT_EQ(app().m_help, std::vector<DWORD_PTR>{(HID_BASE_RESOURCE + IDR_MAIN) | (HELP_CONTEXT << 24)})
        << "nothing chosen: help on the frame";

    // With a menu item chosen, help is about its command.
    m_main->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_NEW, MF_HILITE),
                        reinterpret_cast<LPARAM>(::GetMenu(m_main->m_hWnd)));
    app().m_help.clear();
    m_main->SendMessage(WM_COMMAND, ID_HELP);
    EXPECT_EQ(app().m_help, std::vector<DWORD_PTR>{(HID_BASE_COMMAND + ID_FILE_NEW) | (HELP_CONTEXT << 24)});
    m_main->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    ::DestroyWindow(focus);
}

} // namespace
} // namespace testapp

namespace testapp {
namespace {

class MdiWindowsTest : public MdiTest {
protected:
    // Ctrl (and Shift) with the key, through the application's pump as a user's keys go.
    void press_with_ctrl(UINT key, bool shift = false) {
        ::SetFocus(m_main->m_hWnd);
        win32::inject_key(VK_CONTROL, true);
        if (shift)
            win32::inject_key(VK_SHIFT, true);
        win32::inject_key(key, true);
        win32::inject_key(key, false);
        if (shift)
            win32::inject_key(VK_SHIFT, false);
        win32::inject_key(VK_CONTROL, false);
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_QUIT)
            app().PumpMessage();
    }
    static CString caption(CWnd* w) {
        CString text;
        w->GetWindowText(text);
        return text;
    }
};

TEST_F(MdiWindowsTest, FurtherWindowsOfADocumentAreNumberedUntilOneIsLeft) {
    CPlanDoc* doc = new_child_doc();
    ASSERT_NE(doc, nullptr);
    CFrameWnd* first = frame_of(doc);
    const CString title = doc->GetTitle();
    EXPECT_EQ(caption(first), title);

    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOW_NEW, 0), 0);
    CMDIChildWnd* second = m_main->MDIGetActive();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetActiveDocument(), doc);
    EXPECT_EQ(caption(first), title + ":1");
    EXPECT_EQ(caption(second), title + ":2");
    EXPECT_EQ(caption(m_main), "Test Planner - " + title + ":2");
    // Another document's only window has no number.
    CPlanDoc* other = new_child_doc();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(caption(frame_of(other)), other->GetTitle());

    // Closing one of the two windows leaves the document open, its last window unnumbered.
    const int live = CPlanDoc::s_live;
    second->SendMessage(WM_CLOSE);
    EXPECT_EQ(CPlanDoc::s_live, live);
    EXPECT_EQ(caption(first), title);
    EXPECT_TRUE(app().m_prompts.empty());
}

TEST_F(MdiWindowsTest, CtrlF6AndCtrlTabCycleTheChildrenAndCtrlF4ClosesTheActiveOne) {
    CPlanDoc* one = new_child_doc();
    CPlanDoc* two = new_child_doc();
    CPlanDoc* three = new_child_doc();
    ASSERT_TRUE(one != nullptr && two != nullptr && three != nullptr);
    std::vector<CMDIChildWnd*> seen{m_main->MDIGetActive()};
    struct Case {
        const char* what;
        UINT key;
        bool shift;
    };
    const Case cycle[] = {{"Ctrl+F6", VK_F6, false}, {"Ctrl+Tab", VK_TAB, false}, {"Ctrl+F6", VK_F6, false}};
    for (const Case& c : cycle) {
        press_with_ctrl(c.key, c.shift);
        seen.push_back(m_main->MDIGetActive());
        EXPECT_NE(seen.back(), seen[seen.size() - 2]) << c.what;
    }
    // Three steps forward come back round to the window the cycle started from.
    EXPECT_EQ(seen.back(), seen.front());
    EXPECT_NE(seen[1], seen[2]);
    press_with_ctrl(VK_F6, true);
    EXPECT_EQ(m_main->MDIGetActive(), seen[2]) << "Ctrl+Shift+F6 goes back";

    // Ctrl+F4 closes the active child; a modified document's last window asks first.
    m_main->MDIActivate(frame_of(two));
    two->SetModifiedFlag();
    app().m_answers = {IDCANCEL};
    press_with_ctrl(VK_F4);
    EXPECT_EQ(app().m_prompts.size(), 1u);
    EXPECT_EQ(m_main->MDIGetActive(), frame_of(two)) << "cancelled: the window stays";
    const int live = CPlanDoc::s_live;
    app().m_answers = {IDNO};
    press_with_ctrl(VK_F4);
    EXPECT_EQ(CPlanDoc::s_live, live - 1);
    EXPECT_NE(m_main->MDIGetActive(), nullptr);
}

} // namespace
} // namespace testapp
