// Message maps and command routing: view, document, template, frame, application; update handlers.
#include "testapp_fixture.h"

#include <gtest/gtest.h>

namespace testapp {
namespace {

class RoutingTest : public AppTest {};

TEST_F(RoutingTest, CommandGoesToTheFirstTargetAlongViewDocTemplateFrameApp) {
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    CFrameWnd* frame = frame_of(doc);
    struct Case {
        UINT id;
        const char* who; // "" when nobody handles it
    };
    const Case cases[] = {
        {ID_ALL, "V"},          {ID_DOC_UP, "D"}, {ID_TPL_UP, "T"},          {ID_FRAME_UP, "F"},
        {ID_APP_ONLY, "A"},     {ID_NOBODY, ""},  {ID_RANGE_FIRST, "V1100"}, {ID_RANGE_LAST, "V1109"},
        {ID_RANGE_LAST + 1, ""}};
    for (const Case& c : cases) {
        log().clear();
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        std::vector<std::string> want;
        if (*c.who != '\0')
            want.push_back(c.who);
        EXPECT_EQ(log(), want) << "command " << c.id;
    }
}

TEST_F(RoutingTest, UpdateHandlersSetTheItemAndTheFirstEntryWins) {
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    CFrameWnd* frame = frame_of(doc);
    struct Case {
        UINT id;
        BOOL enabled;
        int check;
        BOOL answered;
    };
    const Case cases[] = {
        {ID_UI_VIEW, TRUE, 1, TRUE},       // view handler enables and checks
        {ID_UI_DOC_OFF, FALSE, -1, TRUE},  // document handler disables
        {ID_UI_CMD_ONLY, TRUE, -1, FALSE}, // no update handler, but a command handler: enabled
        {ID_UI_NONE, FALSE, -1, FALSE},    // no handler at all: disabled
        {ID_UI_TWICE, FALSE, -1, TRUE},    // second entry of the same id never reached
    };
    for (const Case& c : cases) {
        CRecordingCmdUI ui;
        ui.m_nID = c.id;
        EXPECT_EQ(ui.DoUpdate(frame, TRUE), c.answered) << c.id;
        EXPECT_EQ(ui.m_enabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_check, c.check) << c.id;
    }
}

TEST_F(RoutingTest, CommandDisabledByItsUpdateHandlerIsNotCarriedOut) {
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    CFrameWnd* frame = frame_of(doc);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_UI_DOC_OFF, 0), 0);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_UI_VIEW, 1 /* accelerator */), 0);
    EXPECT_EQ(log(), std::vector<std::string>{"A:ui-view"});
}

// A window with plain, registered, notification and reflected entries.
UINT g_registered = ::RegisterWindowMessageA("vq-mfc-test-registered");

class CMapWnd : public CWnd {
public:
    std::vector<std::string> seen;

protected:
    afx_msg LRESULT OnUser1(WPARAM wp, LPARAM) {
        seen.push_back("user1:" + std::to_string(wp));
        return 11;
    }
    afx_msg LRESULT OnUser1Again(WPARAM, LPARAM) {
        seen.push_back("user1-again");
        return 0;
    }
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM lp) {
        seen.push_back("registered");
        return lp * 2;
    }
    afx_msg void OnNotifyClick(NMHDR* hdr, LRESULT* result) {
        seen.push_back("click:" + std::to_string(hdr->idFrom));
        *result = 7;
    }
    afx_msg void OnSize(UINT, int cx, int cy) {
        seen.push_back("size:" + std::to_string(cx) + "x" + std::to_string(cy));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMapWnd, CWnd)
ON_MESSAGE(WM_USER + 1, OnUser1)
ON_MESSAGE(WM_USER + 1, OnUser1Again)
ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
ON_NOTIFY(NM_CLICK, 77, OnNotifyClick)
ON_WM_SIZE()
END_MESSAGE_MAP()

class CReflectingChild : public CWnd {
public:
    int reflected = 0;

protected:
    afx_msg void OnReflectedClick(NMHDR*, LRESULT* result) {
        ++reflected;
        *result = 3;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingChild, CWnd)
ON_NOTIFY_REFLECT(NM_CLICK, OnReflectedClick)
END_MESSAGE_MAP()

TEST_F(RoutingTest, WindowMapEntriesCrackParametersAndReturnResults) {
    CMapWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "map", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    wnd.seen.clear();

    EXPECT_EQ(wnd.SendMessage(WM_USER + 1, 5, 0), 11);
    EXPECT_EQ(wnd.SendMessage(g_registered, 0, 21), 42);
    wnd.MoveWindow(0, 0, 120, 90);
    CRect client;
    wnd.GetClientRect(&client);

    NMHDR hdr{nullptr, 77, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&hdr)), 7);
    hdr.idFrom = 78; // no entry for this id
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 78, reinterpret_cast<LPARAM>(&hdr)), 0);

    const std::vector<std::string> want = {
        "user1:5", "registered",
        "size:" + std::to_string(client.Width()) + "x" + std::to_string(client.Height()), "click:77"};
    EXPECT_EQ(wnd.seen, want);
}

TEST_F(RoutingTest, ChildNotificationIsReflectedToTheChildFirst) {
    CMapWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, nullptr));
    CReflectingChild child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 77));
    parent.seen.clear();
    NMHDR hdr{child.m_hWnd, 77, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&hdr)), 3);
    EXPECT_EQ(child.reflected, 1);
    EXPECT_TRUE(parent.seen.empty()); // the parent's own entry is not reached
}

TEST_F(RoutingTest, HandleMapsTellPermanentFromTemporaryObjects) {
    CWnd owned;
    ASSERT_TRUE(owned.CreateEx(0, nullptr, "owned", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    HWND raw =
        ::CreateWindowExA(0, AFX_WND, "raw", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(CWnd::FromHandle(owned.m_hWnd), &owned);
    CWnd* temp = CWnd::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    EXPECT_EQ(CWnd::FromHandle(raw), temp); // the same wrapper until the thread idles
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(raw)); // a temporary wrapper never destroys its window

    CWnd adopter;
    ASSERT_TRUE(adopter.SubclassWindow(raw));
    EXPECT_FALSE(CWnd().Attach(raw)); // one object per window
    EXPECT_EQ(CWnd::FromHandle(raw), &adopter);
    EXPECT_EQ(adopter.UnsubclassWindow(), raw);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    ::DestroyWindow(raw);

    HWND h = owned.m_hWnd;
    EXPECT_TRUE(owned.DestroyWindow());
    EXPECT_EQ(owned.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

} // namespace
} // namespace testapp

namespace testapp {
namespace {

TEST_F(RoutingTest, OpeningAPopupRunsTheUpdateHandlersOfItsEntries) {
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    CFrameWnd* frame = frame_of(doc);
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    const UINT ids[] = {ID_UI_VIEW, ID_UI_DOC_OFF, ID_UI_CMD_ONLY, ID_UI_NONE, ID_UI_TWICE};
    for (UINT id : ids)
        popup.AppendMenu(MF_STRING, id, "item");
    popup.AppendMenu(MF_SEPARATOR);
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
    struct Case {
        UINT id;
        bool grayed;
        bool checked;
    };
    const Case cases[] = {{ID_UI_VIEW, false, true},
                          {ID_UI_DOC_OFF, true, false},
                          {ID_UI_CMD_ONLY, false, false},
                          {ID_UI_NONE, true, false},
                          {ID_UI_TWICE, true, false}};
    for (const Case& c : cases) {
        const UINT state = popup.GetMenuState(c.id, MF_BYCOMMAND);
        EXPECT_EQ((state & MF_GRAYED) != 0, c.grayed) << c.id;
        EXPECT_EQ((state & MF_CHECKED) != 0, c.checked) << c.id;
    }
}

} // namespace
} // namespace testapp

namespace testapp {
namespace {

TEST(ResourceTest, CompiledResourcesAreFoundByIdAndModule) {
    CString s;
    EXPECT_TRUE(s.LoadString(IDR_MAIN));
    EXPECT_EQ(s, CString("Test Planner"));
    EXPECT_TRUE(s.LoadString(300));
    EXPECT_EQ(s, CString("Quote \" and backslash \\ kept"));
    EXPECT_FALSE(s.LoadString(4242));
    EXPECT_TRUE(s.IsEmpty());
    char buf[5];
    EXPECT_EQ(AfxLoadString(IDR_MAIN, buf, sizeof buf), 4); // cut to fit, terminated
    EXPECT_STREQ(buf, "Test");

    HINSTANCE module = mfc::rc::module_handle("mfc_tests");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDR_MAIN), MAKEINTRESOURCE(mfc::rc::menu)), module);
    std::size_t size = 0;
    const unsigned char* menu = mfc::rc::find_blob(mfc::rc::menu, IDR_MAIN, size);
    ASSERT_NE(menu, nullptr);
    const std::string text(reinterpret_cast<const char*>(menu), size);
    EXPECT_NE(text.find("MENUITEM \"&New\\tCtrl+N\", 0xE100"), std::string::npos);
    EXPECT_EQ(mfc::rc::find_blob(mfc::rc::dialog, IDR_MAIN, size), nullptr);
    // A header after the id stays as the first line of the text.
    const unsigned char* dialog = mfc::rc::find_blob(mfc::rc::dialog, 100, size);
    ASSERT_NE(dialog, nullptr);
    const std::string dialogText(reinterpret_cast<const char*>(dialog), size);
    EXPECT_EQ(dialogText.substr(0, dialogText.find('\n')), "0, 0, 180, 60");
    EXPECT_NE(dialogText.find("CAPTION \"Informazioni\""), std::string::npos);
}

} // namespace
} // namespace testapp
