// Property sheets of the frame library: the page set a tab control builds from, tabs moved by dragging,
// the tab context menu and the bar's set-up page.
#include "frame_test_app.h"

#include "mfc/afx_menu.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQPropertySheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vqframe_test {
namespace {

// Pages on the bar set-up template, captioned by their id; ids above 100 have no page.
class CTestCreator : public CPageCreator {
public:
    CVQPage* CreatePage(std::uint64_t nPageId, CString& caption) override {
        if (nPageId > 100)
            return nullptr;
        ++made;
        if (caption.IsEmpty())
            caption = ("P" + std::to_string(nPageId)).c_str();
        return new CVQPage(CBarPropPg::IDD);
    }
    int made = 0;
};

class CTestSheet : public CVQPropertySheet {
public:
    CTestSheet() : CVQPropertySheet(Multi_tab_ctrl_info{}, FALSE, FALSE) {}
    void OnTabMovedTo(int nIndex) override { moved.push_back(nIndex); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(LOWORD(wParam));
        return CVQPropertySheet::OnCommand(wParam, lParam);
    }
    std::vector<int> moved;
    std::vector<UINT> commands;
};

class CRecordingContext : public CTabDnDContext {
public:
    BOOL CanDrop(CFitDlgTabCtrl* pTarget) override { return pTarget == accepted; }
    void Drop(const Tab_drag_info& info) override { drops.push_back(info); }
    CFitDlgTabCtrl* accepted = nullptr;
    std::vector<Tab_drag_info> drops;
};

class SheetTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        make_docking_main_frame();
    }
    CTestSheet* make_sheet(UINT id, std::vector<std::uint64_t> pages) {
        auto* sheet = new CTestSheet;
        EXPECT_TRUE(sheet->Create(m_main, "Pagine", id, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
        sheet->EnableDocking(CBRS_ALIGN_ANY);
        m_main->AddUserBar(sheet);
        m_main->DockControlBar(CBRS_ALIGN_LEFT, sheet, 0, 0);
        sheet->GetTabCtrl()->SetPageCreator(&m_creator);
        for (std::uint64_t page : pages)
            sheet->GetTabCtrl()->AddEnabledPage(page);
        sheet->PutPages(0);
        return sheet;
    }
    static std::vector<std::uint64_t> order(CFitDlgTabCtrl* tabs) {
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < tabs->GetPageCount(); ++i)
            ids.push_back(tabs->GetPageId(i));
        return ids;
    }
    CTestCreator m_creator;
};

TEST_F(SheetTest, PagesAreBuiltFromTheSetInItsOrder) {
    CTestSheet* sheet = make_sheet(61001, {3, 1, 200, 2});
    CFitDlgTabCtrl* tabs = sheet->GetTabCtrl();
    EXPECT_EQ(order(tabs), (std::vector<std::uint64_t>{3, 1, 2})) << "an id without a page is skipped";
    EXPECT_EQ(tabs->GetActivePageId(), 3u) << "no page asked for: the first";
    EXPECT_EQ(tabs->GetTabText(1), "P1");

    // A permanent page keeps the set's name and caption; putting again builds only what is new and
    // brings the asked page forward.
    tabs->AddPermanent(9, "nove", "Nove");
    const int made = m_creator.made;
    tabs->PutPages(9);
    EXPECT_EQ(m_creator.made, made + 1);
    EXPECT_EQ(tabs->GetTabText(3), "Nove");
    EXPECT_EQ(tabs->FindVisiblePage("nove"), tabs->GetPage(3));
    EXPECT_EQ(tabs->GetActivePageId(), 9u);

    // With only the set allowed, a page added beside it goes at the next put.
    tabs->AddPage("estranea", 0, 0, new CVQPage(CBarPropPg::IDD), TRUE);
    tabs->SetCreateOnlyFromSet(TRUE);
    tabs->PutPages(1);
    EXPECT_EQ(order(tabs), (std::vector<std::uint64_t>{3, 1, 2, 9}));
    EXPECT_EQ(tabs->GetActivePageId(), 1u);

    tabs->ResetContent();
    EXPECT_EQ(tabs->GetPageCount(), 0);
    EXPECT_EQ(tabs->GetSetSize(), 0u);
}

// The page requests, their servers and the control's own server part.
TEST_F(SheetTest, TheRequestsOfThePageSetMakeTheTabsAndGiveEachPageItsServer) {
    CTestSheet* sheet = make_sheet(61002, {});
    CFitDlgTabCtrl* tabs = sheet->GetTabCtrl();
    CFitServer first, second, third;
    CPagesSet& set = tabs->GetPagesSet();
    set.AddPage(4, &first, "a", "");
    set.AddPage(static_cast<std::uint64_t>(-1), &second, "", ""); // an item without a page
    set.AddPage(200, &second, "", "");                            // no page for it
    set.AddPage(2, &second, "b", "");
    set.AddPage(4, &third, "c", "");
    ASSERT_NE(set.Find(2), nullptr);
    EXPECT_EQ(set.Find(2)->server, &second);
    EXPECT_EQ(set.Find(7), nullptr);

    tabs->PrepareContextAllowedPages();
    EXPECT_EQ(order(tabs), (std::vector<std::uint64_t>{4, 2}))
        << "the requests in the set's order, once each";
    EXPECT_EQ(tabs->GetActivePageId(), 4u);

    // Server mode 0: every page shows the control's own server; a second ask is no new server.
    BOOL isNew = FALSE;
    EXPECT_EQ(tabs->GetPageServer(2, isNew), static_cast<CFitServer*>(tabs));
    EXPECT_TRUE(isNew);
    EXPECT_EQ(tabs->GetPageServer(2, isNew), static_cast<CFitServer*>(tabs));
    EXPECT_FALSE(isNew);

    // Server mode 1: the server of the page's request (the first of several), none without a request.
    tabs->SetServerMode(1);
    EXPECT_EQ(tabs->GetPageServer(2, isNew), &second);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(tabs->GetPageServer(4, isNew), &first);
    EXPECT_EQ(tabs->GetPageServers(4), (std::vector<CFitServer*>{&first, &third}));
    EXPECT_EQ(tabs->GetPageServer(9, isNew), nullptr);
    // A request whose server went gives the page none, never the freed one.
    auto gone = std::make_unique<CFitServer>();
    set.AddPage(6, gone.get(), "d", "");
    EXPECT_EQ(tabs->GetPageServers(6).size(), 1u);
    gone.reset();
    EXPECT_TRUE(tabs->GetPageServers(6).empty());
    EXPECT_EQ(tabs->GetPageServer(6, isNew), nullptr);

    // The external observer is kept for the pages, with its channel.
    CFitServer observer;
    tabs->SetExternObserver(&observer, 3);
    EXPECT_EQ(tabs->GetExternObserver(), &observer);
    EXPECT_EQ(tabs->GetExternObserverChannel(), 3);

    // Clients link to the control as to any data server.
    CFitClient client;
    client.link(tabs, 0);
    EXPECT_EQ(tabs->get_clients().size(), 1u);
    client.link(nullptr, 0);

    // The tabs go with ResetContent; the requests stay until the set is emptied.
    tabs->ResetContent();
    EXPECT_EQ(tabs->GetPageCount(), 0);
    EXPECT_EQ(set.GetCount(), 6);
    set.RemoveAll();
    EXPECT_EQ(set.GetCount(), 0);
}

TEST_F(SheetTest, TabsMoveBeforeTheTabTheyAreDroppedOn) {
    struct Case {
        const char* what;
        int from;
        int onto;
        std::vector<std::uint64_t> expected;
        int moved_to; // -1: nothing moved and the sheet heard nothing
    };
    const Case cases[] = {
        {"onto itself", 1, 1, {1, 2, 3, 4}, -1},      {"just behind itself", 1, 2, {1, 2, 3, 4}, -1},
        {"to the front", 2, 0, {3, 1, 2, 4}, 0},      {"forward", 0, 3, {2, 3, 1, 4}, 2},
        {"past the last tab", 1, 4, {1, 3, 4, 2}, 3},
    };
    for (const Case& c : cases) {
        CTestSheet* sheet = make_sheet(61010, {1, 2, 3, 4});
        CFitDlgTabCtrl* tabs = sheet->GetTabCtrl();
        tabs->ActivatePage(2);
        const std::uint64_t active = tabs->GetActivePageId();
        EXPECT_EQ(tabs->DropTab(c.from, tabs, c.onto), c.moved_to >= 0) << c.what;
        EXPECT_EQ(order(tabs), c.expected) << c.what;
        EXPECT_EQ(tabs->GetActivePageId(), active) << c.what << ": the shown page stays shown";
        EXPECT_EQ(sheet->moved, c.moved_to >= 0 ? std::vector<int>{c.moved_to} : std::vector<int>{})
            << c.what;
        m_main->DeleteUserBar(sheet, TRUE);
    }
}

TEST_F(SheetTest, ASharedContextDecidesDropsOnTheTargetsItAccepts) {
    CTestSheet* a = make_sheet(61020, {1, 2});
    CTestSheet* b = make_sheet(61021, {5});
    CRecordingContext context;
    a->GetTabCtrl()->SetExternalDnDContext(&context);
    EXPECT_FALSE(a->GetTabCtrl()->DropTab(0, b->GetTabCtrl(), 0)) << "no context accepts: no drop";
    context.accepted = b->GetTabCtrl();
    EXPECT_TRUE(a->GetTabCtrl()->DropTab(1, b->GetTabCtrl(), 1));
    ASSERT_EQ(context.drops.size(), 1u);
    EXPECT_EQ(context.drops[0].source, a->GetTabCtrl());
    EXPECT_EQ(context.drops[0].target, b->GetTabCtrl());
    EXPECT_EQ(context.drops[0].source_index, 1);
    EXPECT_EQ(context.drops[0].target_index, 1);
    EXPECT_EQ(order(a->GetTabCtrl()), (std::vector<std::uint64_t>{1, 2}))
        << "the context moves pages, not the control";
}

TEST_F(SheetTest, ContextMenuListsThePagesAndTogglesThem) {
    CTestSheet* sheet = make_sheet(61030, {1, 2, 3});
    CFitDlgTabCtrl* tabs = sheet->GetTabCtrl();
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    sheet->DoContextMenu(&menu, CPoint(0, 0));
    ASSERT_GE(menu.GetMenuItemCount(), 4);
    EXPECT_EQ(menu.GetMenuItemID(0), CFitDlgTabCtrl::FIRST_PAGE_COMMAND);
    EXPECT_EQ(menu.GetMenuState(1, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(menu.GetMenuItemID(menu.GetMenuItemCount() - 1), CVQPropertySheet::ID_BAR_PROPERTIES);
    menu.DestroyMenu();

    // A page command hides the shown page and the next one comes forward; again shows it.
    EXPECT_TRUE(tabs->IsPageCommand(9002));
    EXPECT_FALSE(tabs->IsPageCommand(9003)) << "beyond the pages";
    sheet->SendMessage(WM_COMMAND, 9000, 0);
    EXPECT_FALSE(tabs->IsTabVisible(0));
    EXPECT_EQ(tabs->GetActivePageId(), 2u);
    sheet->SendMessage(WM_COMMAND, 9000, 0);
    EXPECT_TRUE(tabs->IsTabVisible(0));
}

TEST_F(SheetTest, FullActivePageModeGivesThePageTheWholeControl) {
    CTestSheet* sheet = make_sheet(61040, {1, 2});
    CFitDlgTabCtrl* tabs = sheet->GetTabCtrl();
    const CRect with_tabs = tabs->GetPageRect();
    tabs->SetFullActivePageMode(1, TRUE);
    EXPECT_EQ(tabs->GetTabRowHeight(), 0);
    EXPECT_LT(tabs->GetPageRect().top, with_tabs.top);
    EXPECT_EQ(tabs->HitTestTab(CPoint(10, 5)), -1) << "no tabs to click";
    tabs->SetFullActivePageMode(0, TRUE);
    EXPECT_EQ(tabs->GetPageRect(), with_tabs);
}

TEST_F(SheetTest, BarPageSetsTitleAndKey) {
    CTestSheet* sheet = make_sheet(61050, {1});
    CModalSheet setup(Multi_tab_ctrl_info{}, "Setup");
    sheet->AddSetupPages(&setup);
    ASSERT_EQ(setup.GetTabCtrl()->GetPageCount(), 1);
    auto* page = DYNAMIC_DOWNCAST(CBarPropPg, setup.GetTabCtrl()->GetPage(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSetupBar(), sheet);
    ASSERT_TRUE(page->CreateAsChild(m_main));
    CString title;
    page->GetDlgItemText(CBarPropPg::IDC_TITLE, title);
    EXPECT_EQ(title, "Pagine");
    struct Case {
        const char* key;
        BOOL ctrl;
        signed char expected_key;
        BYTE expected_modifiers;
    };
    const Case cases[] = {{"p", TRUE, 'P', 0x2}, {"", TRUE, 0, 0}, {"ab", FALSE, 0, 0}, {"7", FALSE, '7', 0}};
    for (const Case& c : cases) {
        page->SetDlgItemText(CBarPropPg::IDC_TITLE, "Attività");
        page->SetDlgItemText(CBarPropPg::IDC_KEY, c.key);
        ::CheckDlgButton(page->GetSafeHwnd(), CBarPropPg::IDC_CTRL, c.ctrl ? BST_CHECKED : BST_UNCHECKED);
        page->OnOK();
        EXPECT_EQ(sheet->GetTitle(), "Attività") << c.key;
        EXPECT_EQ(sheet->GetActivationKey(), c.expected_key) << c.key;
        EXPECT_EQ(sheet->GetActivationModifiers(), c.expected_modifiers) << c.key;
    }
    page->DestroyWindow();
}

TEST_F(SheetTest, CaptionButtonClickSendsItsCommand) {
    class CButtonSheet : public CTestSheet {
    public:
        void OnPrepareButtons() override {
            m_buttons.clear();
            m_buttons.push_back(SCaptionButton{CRect(100, 3, 116, 19), 40});
        }
    };
    auto* sheet = new CButtonSheet;
    ASSERT_TRUE(sheet->Create(m_main, "Bottone", 61060, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    m_main->AddUserBar(sheet);
    ASSERT_EQ(sheet->GetCaptionButtons().size(), 1u);
    EXPECT_EQ(sheet->HitTestButton(CPoint(105, 10)), 0);
    EXPECT_EQ(sheet->HitTestButton(CPoint(90, 10)), -1);
    sheet->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(105, 10));
    EXPECT_TRUE(sheet->IsButtonPressed());
    sheet->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(105, 10));
    EXPECT_FALSE(sheet->IsButtonPressed());
    drain();
    EXPECT_EQ(sheet->commands, std::vector<UINT>{40});
}

} // namespace
} // namespace vqframe_test
