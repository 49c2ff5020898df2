// The property explorer's ways of going to an item, its sensors (title and context toolbar), the link
// that follows the active page's item, the layout of its panes and the splitter between the item tree
// and the pages.
#include "frame_test_support.h"
#include "shell_test_support.h"

#include "desktop/Desktops.h"
#include "figura/ui_settings.h"
#include "forms/CContextToolbarWnd.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class Explorer_panes : public Explored_window_test {
protected:
    void SetUp() override {
        Explored_window_test::SetUp();
        m_uiMode = GetUIMode();
    }
    void TearDown() override {
        SetUIMode(m_uiMode);
        desktops::set_enabled(false);
        Explored_window_test::TearDown();
    }
    CVQPropertyExplorer* explorer() {
        if (m_explorer == nullptr)
            if (CRureVevChildFrame* frame = open_window())
                m_explorer = frame->GetExplorer();
        return m_explorer;
    }
    // A window's place in the explorer's client coordinates.
    CRect place_of(const CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        explorer()->ScreenToClient(&r);
        return r;
    }
    CVQPropertyExplorer* m_explorer = nullptr;
    int m_uiMode = 0;
};

// A page that lets the user go, and counts how often it was asked.
class Counting_page : public CVQExplorerPage {
public:
    Counting_page() : CVQExplorerPage("Generale") {}
    bool CanUnlink() override {
        ++asked;
        return true;
    }
    int asked = 0;
};

TEST_F(Explorer_panes, EachWayOfGoingToAnItemKeepsTheHistoryAsItSays) {
    ASSERT_NE(explorer(), nullptr);
    struct Case {
        const char* what;
        int mode;
        int entries; // after two ordinary steps and the third item
        bool only_the_item;
    } const cases[] = {
        {"an ordinary step", CVQPropertyExplorer::explore_step, 3, false},
        {"a move through the history", CVQPropertyExplorer::explore_history_move, 2, false},
        {"a step that restarts the history", CVQPropertyExplorer::explore_restart, 1, true},
        {"a higher restarting mode", 4, 1, true},
    };
    CHistory& history = explorer()->GetHistory();
    for (const Case& c : cases) {
        history.Clear();
        explorer()->ExploreItem(CVQPropertyExplorer::explore_history_move, nullptr, 0);
        qItem* first = new_item();
        qItem* third = new_item();
        explorer()->ExploreItem(CVQPropertyExplorer::explore_step, first, 0);
        explorer()->ExploreItem(CVQPropertyExplorer::explore_step, new_item(), 0);
        explorer()->ExploreItem(c.mode, third, 0);
        EXPECT_EQ(explorer()->GetExploredItem(), third) << c.what;
        ASSERT_EQ(history.GetCount(), c.entries) << c.what;
        if (c.only_the_item)
            EXPECT_EQ(history.GetKernelItemAt(0), third) << c.what;
        else
            EXPECT_EQ(history.GetKernelItemAt(0), first) << c.what;
    }
}

TEST_F(Explorer_panes, TheShownItemIsExploredAgainOnlyWhereTheInterfaceModeAsks) {
    ASSERT_NE(explorer(), nullptr);
    auto owned = std::make_unique<Counting_page>();
    Counting_page* page = owned.get();
    explorer()->AddPage(std::move(owned));
    qItem* item = new_item();
    explorer()->ExploreItem(CVQPropertyExplorer::explore_step, item, 0);
    const int asked = page->asked;
    ASSERT_GT(asked, 0);
    SetUIMode(m_uiMode & ~2);
    explorer()->ExploreItem(CVQPropertyExplorer::explore_step, item, 0);
    EXPECT_EQ(page->asked, asked) << "the item on show is not explored again";
    EXPECT_EQ(explorer()->GetHistory().GetCount(), 1);
    SetUIMode(m_uiMode | 2);
    explorer()->ExploreItem(CVQPropertyExplorer::explore_step, item, 0);
    EXPECT_GT(page->asked, asked) << "with bit 1 of the interface mode it is";
}

TEST_F(Explorer_panes, TheTitleSensorAndThePageItemLinkFollowTheExploredItem) {
    ASSERT_NE(explorer(), nullptr);
    explorer()->AddPage("Generale");
    qItem* item = new_item();
    explorer()->ExploreItem(CVQPropertyExplorer::explore_step, item, 0);
    CString title;
    explorer()->GetTitle(title);
    EXPECT_EQ(std::string(title), CVQPropertyExplorer::OneLineTitle(item->GetDisplayText().str()));
    // Only a run-time page has an item for the second client: this page of the explorer's own is none.
    EXPECT_FALSE(explorer()->LinkActivePageItem());
    EXPECT_EQ(explorer()->GetPageItemLink().GetServer(0), nullptr);
    // The info bar's sensors read the explored item too.
    EXPECT_EQ(explorer()->GetInfoBar()->GetServer(0), &explorer()->GetDataServer());
    // The pages show another item of their own accord: the explorer follows them.
    qItem* shown = new_item();
    explorer()->OnItemShown(shown, -1);
    EXPECT_EQ(explorer()->GetExploredItem(), shown);
    EXPECT_EQ(explorer()->GetHistory().GetCount(), 2);
    // Nothing explored: an empty title.
    explorer()->ExploreItem(CVQPropertyExplorer::explore_step, nullptr, 0);
    explorer()->GetTitle(title);
    EXPECT_STREQ(title, "");
}

// The port's root path, set through the data server, comes before the explored item in the title.
TEST_F(Explorer_panes, TheRootPathSetThroughTheServerLeadsTheTitle) {
    ASSERT_NE(explorer(), nullptr);
    ASSERT_NE(explorer()->GetDocPort(), nullptr);
    qItem* item = new_item();
    explorer()->ExploreItem(CVQPropertyExplorer::explore_step, item, 0);
    CVQPropertyExplorer::CVQExplorerServer& server = explorer()->GetDataServer();
    EXPECT_EQ(server.SetData(CVQPropertyExplorer::data_root_path, variant("Cantiere\\Nord")), 1);
    EXPECT_EQ(explorer()->GetRootPath(), (std::vector<std::string>{"Cantiere", "Nord"}));
    void* answer = nullptr;
    EXPECT_EQ(server.CallServer(CVQPropertyExplorer::data_root_path, 0, nullptr, &answer, 0, 0, 0), 1);
    EXPECT_EQ(answer, &explorer()->GetRootPath());
    CString title;
    explorer()->GetTitle(title);
    EXPECT_EQ(std::string(title),
              "\\Cantiere\\Nord " + CVQPropertyExplorer::OneLineTitle(item->GetDisplayText().str()));
}

// The item tree shows a port the project document made for its request: the project's item on top, its
// own items open below it; the port goes with the explorer.
TEST_F(Explorer_panes, TheItemTreeShowsThePortTheProjectMadeForIt) {
    ASSERT_NE(explorer(), nullptr);
    CSuperDocPort* port = explorer()->GetDocPort();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->GetDocument(), m_doc);
    EXPECT_EQ(port->GetFlags() & 0x40000, 0x40000UL) << "every port the document makes for a view has it";
    EXPECT_EQ(port->GetExpandLevel(), 1);
    EXPECT_FALSE(port->IsAutoDeleteing());
    const std::uint32_t handle = port->get_fit_handle();
    for (HWND frame : m_frames)
        ::DestroyWindow(frame);
    m_frames.clear();
    drain();
    EXPECT_EQ(CFitFace::from_fit_handle(handle), nullptr);
}

TEST_F(Explorer_panes, TheContextToolbarStateIsTheExpressionsNumber) {
    ASSERT_NE(explorer(), nullptr);
    explorer()->ExploreItem(CVQPropertyExplorer::explore_step, new_item(), 0);
    struct Case {
        const char* expression;
        long state;
    } const cases[] = {
        {"0", 0}, {"7", 7}, {"2.9", 2}, {"\"12\"", 12}, {"\"nessuno\"", 0}, {"", 0}, {"1", 1},
    };
    for (const Case& c : cases) {
        m_doc->SetContextToolbarStateExpr(c.expression);
        explorer()->RefreshFromDocument(true);
        EXPECT_EQ(explorer()->GetContextToolbarState(), c.state) << c.expression;
    }
}

TEST_F(Explorer_panes, WithDesktopsTheExplorerMakesItsContextToolbarAndAZeroStateHidesIt) {
    ASSERT_NE(explorer(), nullptr);
    explorer()->RefreshFromDocument(true);
    EXPECT_EQ(explorer()->GetContextToolbar(), nullptr) << "no toolbar while desktops are off";
    desktops::set_enabled(true);
    m_doc->SetContextToolbarStateExpr("0");
    explorer()->RefreshFromDocument(true);
    CContextToolbarWnd* toolbar = explorer()->GetContextToolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(::GetParent(toolbar->GetSafeHwnd()), explorer()->GetSafeHwnd());
    EXPECT_EQ(::GetDlgCtrlID(toolbar->GetSafeHwnd()),
              static_cast<int>(CVQPropertyExplorer::IDC_CONTEXT_TOOLBAR));
    EXPECT_NE(toolbar->GetStyleEx() & CContextToolbarWnd::style_etched, 0U);
    EXPECT_TRUE(explorer()->GetInfoBar()->IsForceVisible());
    EXPECT_FALSE(toolbar->IsWindowVisible());
    EXPECT_EQ(toolbar->GetButtonCount(), 0);
    // The same toolbar stays on the next refresh.
    explorer()->RefreshFromDocument(true);
    EXPECT_EQ(explorer()->GetContextToolbar(), toolbar);
}

// An explorer over an outside data server shows what that server links it to and has no tree to toggle.
TEST_F(Explorer_panes, AnExplorerOverAnOutsideServerHasNoTreeOfItsOwn) {
    CFitServer outside;
    CVQPropertyExplorer over(m_doc, &outside);
    EXPECT_FALSE(over.HasOwnTree());
    EXPECT_EQ(over.GetDataServer().GetServer(1), &outside);
    over.OnToggleTree();
    EXPECT_FALSE(over.IsTreeShown());
    CVQPropertyExplorer own(m_doc);
    EXPECT_TRUE(own.HasOwnTree());
    EXPECT_EQ(own.GetDataServer().GetServer(1), nullptr);
}

// The info bar on top (22 pixels, 16 in the compact mode), the pages under it; a shown context toolbar
// (etched: 28 pixels) between them.
TEST_F(Explorer_panes, ThePanesStandOneUnderTheOther) {
    ASSERT_NE(explorer(), nullptr);
    desktops::set_enabled(true);
    explorer()->RefreshFromDocument(true);
    CContextToolbarWnd* toolbar = explorer()->GetContextToolbar();
    ASSERT_NE(toolbar, nullptr);
    explorer()->GetInfoBar()->ShowWindow(SW_SHOW);
    struct Case {
        const char* what;
        int mode_bits;
        bool toolbar_shown;
        int bar_height, pages_top; // pages_top from the bar's top
    } const cases[] = {
        {"plain", 0, false, 22, 2 + 22},
        {"plain with the toolbar", 0, true, 22, 2 + 22 + 28},
        {"compact", 4, false, 16, 16 + 1 - 1},
        {"compact with the toolbar", 4, true, 16, 16 + 28 - 1},
    };
    for (const Case& c : cases) {
        SetUIMode((m_uiMode & ~6) | c.mode_bits);
        toolbar->ShowWindow(c.toolbar_shown ? SW_SHOW : SW_HIDE);
        explorer()->SetChildPosition(true);
        const CRect client = explorer()->GetBarClientRect();
        const CRect bar = place_of(*explorer()->GetInfoBar());
        EXPECT_EQ(bar.top, client.top) << c.what;
        EXPECT_EQ(bar.left, client.left + 2) << c.what;
        EXPECT_EQ(bar.right, client.right) << c.what;
        EXPECT_EQ(bar.Height(), c.bar_height) << c.what;
        CRect info;
        explorer()->GetInfoBarRect(info, false);
        EXPECT_EQ(info, bar) << c.what;
        if (c.toolbar_shown) {
            const CRect tools = place_of(*toolbar);
            EXPECT_EQ(tools.top, bar.bottom) << c.what;
            EXPECT_EQ(tools.Height(), CVQPropertyExplorer::etched_context_toolbar_height) << c.what;
        }
        const CRect pages = place_of(explorer()->GetDocumentList());
        EXPECT_EQ(pages.top, client.top + c.pages_top) << c.what;
        EXPECT_EQ(pages.bottom, client.bottom) << c.what;
        EXPECT_EQ(pages.left, client.left + 2) << c.what;
        // The page area, where the desktops' transitions land, in either coordinates.
        CRect area, screen;
        explorer()->GetPageAreaRect(area, false);
        explorer()->GetPageAreaRect(screen, true);
        EXPECT_EQ(area, pages) << c.what;
        explorer()->ClientToScreen(&area);
        EXPECT_EQ(screen, area) << c.what;
    }
}

// Dragging the splitter gives the item tree the width where it was let go; past either edge it stops 5
// pixels inside the client area.
TEST_F(Explorer_panes, TheSplitterSetsTheTreesWidthAtButtonUp) {
    m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, 1);
    ASSERT_NE(explorer(), nullptr);
    explorer()->ShowItemTree(true);
    ASSERT_TRUE(explorer()->IsTreeShown());
    const CRect client = explorer()->GetBarClientRect();
    struct Case {
        const char* what;
        int to_x;
    } const cases[] = {
        {"a little to the right", 0},
        {"past the right edge", 5000},
        {"past the left edge", -5000},
    };
    for (const Case& c : cases) {
        explorer()->SetChildPosition(true);
        const CRect splitter = explorer()->GetSplitterRect();
        ASSERT_FALSE(splitter.IsRectEmpty()) << c.what;
        const int from = splitter.CenterPoint().x;
        const int to = c.to_x == 0 ? std::min(from + 30, static_cast<int>(client.right) - 20) : c.to_x;
        const int y = splitter.CenterPoint().y;
        const int before = explorer()->GetTreeWidth();
        explorer()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, y));
        explorer()->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<short>(to), y));
        EXPECT_EQ(explorer()->GetTreeWidth(), before) << c.what << ": the width waits for button up";
        explorer()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<short>(to), y));
        const int x = std::clamp(to, static_cast<int>(client.left) + 5, static_cast<int>(client.right) - 5);
        EXPECT_EQ(explorer()->GetTreeWidth(), x - static_cast<int>(client.left) - 5) << c.what;
    }
    m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, 0);
}

// The first start on a user's store gives the application's key the tree's "xtree" value, so the item
// tree shows; a value already there, the user's 0 too, is left as it is.
TEST_F(Explorer_panes, TheFirstStartAllowsTheItemTreeAndKeepsAValueAlreadyThere) {
    std::string dir = (std::filesystem::temp_directory_path() / "xtree_setting_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    Scoped_env config("XDG_CONFIG_HOME", dir);
    // A key of the test's own, which no earlier test wrote to.
    const std::string key = "Xtree probe " + std::to_string(::getpid());
    m_app->SetRegistryKey(key.c_str());
    EXPECT_FALSE(CVQPropertyExplorer::IsItemTreeAllowed());
    EXPECT_TRUE(CVQPropertyExplorer::InstallItemTreeSetting(*m_app)) << "a fresh store";
    EXPECT_TRUE(CVQPropertyExplorer::IsItemTreeAllowed());
    EXPECT_FALSE(CVQPropertyExplorer::InstallItemTreeSetting(*m_app)) << "the second start";
    ASSERT_TRUE(m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, 0));
    EXPECT_FALSE(CVQPropertyExplorer::InstallItemTreeSetting(*m_app)) << "the user's 0";
    EXPECT_FALSE(CVQPropertyExplorer::IsItemTreeAllowed());

    // A project without its item shows no tree: that is no choice of the user's, and the last window
    // closing keeps the user's own for the next start.
    ASSERT_TRUE(m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, 1));
    ASSERT_TRUE(m_app->WriteProfileInt(CVQPropertyExplorer::tree_shown_section,
                                       CVQPropertyExplorer::tree_shown_setting, 1));
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(CVQPropertyExplorer::GetInstanceCount(), 1);
    EXPECT_FALSE(frame->GetExplorer()->IsItemTreeShown());
    frame->DestroyWindow();
    drain();
    ASSERT_EQ(CVQPropertyExplorer::GetInstanceCount(), 0);
    EXPECT_EQ(m_app->GetProfileInt(CVQPropertyExplorer::tree_shown_section,
                                   CVQPropertyExplorer::tree_shown_setting, 7),
              1u);
    std::filesystem::remove_all(dir);
}

} // namespace
