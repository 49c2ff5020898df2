// Menus and accelerator tables built from the compiled resources, the frame that loads them, and the
// recent files written into the File menu.
#include "testapp_fixture.h"

#include "mfc/afx_menu.h"

#include "win32/gdi_scoped.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testapp {
namespace {

struct entry {
    int popup;
    int pos;
    UINT id; // 0: separator
    const char* text;
    UINT state; // MF_GRAYED / MF_CHECKED bits expected
};

TEST(MenuResource, BuildsTheBarWithItsPopupsEntriesAndStates) {
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(IDR_MAIN));
    ASSERT_EQ(bar.GetMenuItemCount(), 2);
    CString text;
    bar.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&File");
    bar.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&View");
    EXPECT_EQ(bar.GetSubMenu(0)->GetMenuItemCount(), 5);
    EXPECT_EQ(bar.GetSubMenu(1)->GetMenuItemCount(), 2);

    const entry cases[] = {
        {0, 0, 0xE100, "&New\tCtrl+N", 0},
        {0, 1, 0, "", 0},
        {0, 2, ID_FILE_MRU_FILE1, "Recent File", MF_GRAYED},
        {0, 4, ID_APP_EXIT, "E&xit", 0},
        {1, 0, ID_VIEW_TOOLBAR, "&Toolbar", MF_CHECKED},
        {1, 1, ID_MAIN_ONLY, "Main \"only\"\tF1", 0},
    };
    for (const entry& c : cases) {
        SCOPED_TRACE(std::to_string(c.popup) + "/" + std::to_string(c.pos));
        CMenu* popup = bar.GetSubMenu(c.popup);
        const UINT state = popup->GetMenuState(c.pos, MF_BYPOSITION);
        if (c.id == 0) {
            EXPECT_NE(state & MF_SEPARATOR, 0u);
            continue;
        }
        EXPECT_EQ(popup->GetMenuItemID(c.pos), c.id);
        popup->GetMenuString(c.pos, text, MF_BYPOSITION);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(state & (MF_GRAYED | MF_CHECKED), c.state);
    }
    EXPECT_FALSE(bar.LoadMenu(IDR_MAIN)); // already holds a menu
}

TEST(MenuResource, MissingOrMalformedResourcesGiveNothing) {
    for (const UINT id : {290u, 999u, 0x10000u + IDR_MAIN}) {
        SCOPED_TRACE(id);
        CMenu menu;
        EXPECT_FALSE(menu.LoadMenu(id));
        EXPECT_EQ(menu.m_hMenu, nullptr);
        EXPECT_EQ(mfc::rc::load_accelerators(id), nullptr);
    }
    CMenu byName;
    EXPECT_FALSE(byName.LoadMenu("201")); // names are not ids
    EXPECT_TRUE(byName.LoadMenu(MAKEINTRESOURCE(IDR_MAIN)));
}

TEST(MenuResource, AcceleratorTableHoldsKeysCommandsAndModifiers) {
    HACCEL table = mfc::rc::load_accelerators(IDR_MAIN);
    ASSERT_NE(table, nullptr);
    const ACCEL expected[] = {
        {FVIRTKEY | FCONTROL, 'N', 0xE100},
        {0, 0x0F, ID_APP_ONLY},
        {FVIRTKEY, VK_F1, ID_MAIN_ONLY},
        {FVIRTKEY | FSHIFT | FNOINVERT, VK_DELETE, 0xE120},
        {FALT, 'a', ID_ALL},
    };
    ACCEL got[8] = {};
    ASSERT_EQ(::CopyAcceleratorTableA(table, got, 8), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].fVirt, expected[i].fVirt);
        EXPECT_EQ(got[i].key, expected[i].key);
        EXPECT_EQ(got[i].cmd, expected[i].cmd);
    }
    ::DestroyAcceleratorTable(table);
}

class FrameResourceTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_main = new CMainFrame;
        ASSERT_TRUE(m_main->LoadFrame(IDR_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app().m_pMainWnd = m_main;
    }
    void TearDown() override {
        if (m_main != nullptr && ::IsWindow(m_main->m_hWnd))
            m_main->DestroyWindow();
        AppTest::TearDown();
    }
    CMainFrame* m_main = nullptr;
};

TEST_F(FrameResourceTest, LoadFrameSetsTheMenuAndTranslatesItsAccelerators) {
    HMENU bar = ::GetMenu(m_main->m_hWnd);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, m_main->m_hMenuDefault);
    EXPECT_EQ(::GetMenuItemCount(bar), 2);
    ASSERT_NE(m_main->m_hAccelTable, nullptr);

    struct key {
        UINT message;
        WPARAM key;
        BOOL eaten;
        const char* logged;
    } cases[] = {
        {WM_KEYDOWN, VK_F1, TRUE, "M"},        // virtual key to the main frame's handler
        {WM_CHAR, 0x0F, TRUE, "A"},            // control character routed on to the application
        {WM_KEYDOWN, 'N', FALSE, nullptr},     // needs Ctrl
        {WM_KEYUP, VK_F1, FALSE, nullptr},     // releases are not commands
        {WM_MOUSEMOVE, VK_F1, FALSE, nullptr}, // nor is anything but a key
    };
    for (const key& c : cases) {
        SCOPED_TRACE(c.key);
        log().clear();
        MSG msg{m_main->m_hWnd, c.message, c.key, 0, 0, {0, 0}};
        EXPECT_EQ(m_main->PreTranslateMessage(&msg), c.eaten);
        if (c.logged != nullptr)
            EXPECT_EQ(log(), std::vector<std::string>{c.logged});
        else
            EXPECT_TRUE(log().empty());
    }
}

TEST_F(FrameResourceTest, ToolBarButtonsTakeTheirImagesFromTheBitmapStrip) {
    auto images = reinterpret_cast<HIMAGELIST>(m_main->m_wndToolBar.SendMessage(TB_GETIMAGELIST));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(::ImageList_GetImageCount(images), 4);
    int cx = 0, cy = 0;
    ASSERT_TRUE(::ImageList_GetIconSize(images, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 15);

    const win32::Memory_dc memory{nullptr};
    const win32::Bitmap surface{::CreateBitmap(16, 15, 1, 32, nullptr)};
    const win32::Selection selected{memory.get(), surface.get()};
    HDC dc = memory.get();
    struct pixel {
        int image, x, y;
        COLORREF expected;
    } cases[] = {
        {2, 8, 7, RGB(0, 0, 255)}, // each picture its own step of the strip
        {3, 0, 0, RGB(255, 255, 0)},
        {0, 3, 2, RGB(255, 0, 0)},
        {0, 3, 12, RGB(255, 255, 255)}, // light grey lets the background through
    };
    for (const pixel& c : cases) {
        SCOPED_TRACE(c.image);
        RECT all{0, 0, 16, 15};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(::ImageList_Draw(images, c.image, dc, 0, 0, ILD_TRANSPARENT));
        EXPECT_EQ(::GetPixel(dc, c.x, c.y), c.expected);
    }
}

TEST_F(FrameResourceTest, RecentFilesReplaceThePlaceholderInTheFileMenu) {
    CRecentFileList* saved = app().m_pRecentFileList;
    auto list = std::make_unique<CRecentFileList>(0, "Recent File List", "File%d", 4);
    app().m_pRecentFileList = list.get();
    CMenu* file = CMenu::FromHandle(::GetSubMenu(::GetMenu(m_main->m_hWnd), 0));
    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < file->GetMenuItemCount(); ++i) {
            CString s;
            file->GetMenuString(i, s, MF_BYPOSITION);
            out.push_back(std::to_string(file->GetMenuItemID(i)) + ":" + s.str());
        }
        return out;
    };
    const std::string mru1 = std::to_string(ID_FILE_MRU_FILE1), mru2 = std::to_string(ID_FILE_MRU_FILE1 + 1);

    // Nothing recent: the placeholder stays, greyed.
    mfc::detail::update_menu_items(file, m_main, TRUE);
    EXPECT_EQ(names()[2], mru1 + ":Recent File");
    EXPECT_NE(file->GetMenuState(2, MF_BYPOSITION) & MF_GRAYED, 0u);

    const std::filesystem::path cwd = std::filesystem::current_path();
    list->Add((cwd / "one.tpl").string().c_str());
    list->Add((cwd / "a&b.tpl").string().c_str());
    for (int round = 0; round < 2; ++round) { // a second opening rewrites, never duplicates
        SCOPED_TRACE(round);
        mfc::detail::update_menu_items(file, m_main, TRUE);
        const std::vector<std::string> expected = {"57600:&New\tCtrl+N", "0:", mru1 + ":&1 a&&b.tpl",
                                                   mru2 + ":&2 one.tpl", "0:", "57665:E&xit"};
        EXPECT_EQ(names(), expected);
        EXPECT_EQ(file->GetMenuState(2, MF_BYPOSITION) & MF_GRAYED, 0u);
        EXPECT_EQ(file->GetMenuState(3, MF_BYPOSITION) & MF_GRAYED, 0u);
    }

    list->Remove(1);
    mfc::detail::update_menu_items(file, m_main, TRUE);
    EXPECT_EQ(file->GetMenuItemCount(), 5);
    EXPECT_EQ(names()[2], mru1 + ":&1 a&&b.tpl");

    list->Remove(0);
    mfc::detail::update_menu_items(file, m_main, TRUE);
    EXPECT_EQ(file->GetMenuItemCount(), 5);
    EXPECT_EQ(names()[2], mru1 + ":Recent File");
    EXPECT_NE(file->GetMenuState(2, MF_BYPOSITION) & MF_GRAYED, 0u);
    app().m_pRecentFileList = saved;
}

} // namespace
} // namespace testapp
