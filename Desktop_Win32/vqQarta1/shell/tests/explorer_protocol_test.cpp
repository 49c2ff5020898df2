// The property explorer's answers as a data server, its moves through the history, its title and the
// guard that keeps the user on a page that may not be left.
#include "frame_test_support.h"

#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

using CVQExplorerServer = CVQPropertyExplorer::CVQExplorerServer;

namespace {

class Explorer_protocol : public Explored_window_test {
protected:
    CVQPropertyExplorer* explorer() {
        if (m_explorer == nullptr)
            if (CRureVevChildFrame* frame = open_window())
                m_explorer = frame->GetExplorer();
        return m_explorer;
    }
    bool enabled(long code) {
        CFitDataInfo info;
        info.m_bEnabled = !info.m_bEnabled;
        EXPECT_EQ(explorer()->GetDataServer().GetDataInfo(info, code), 1);
        return info.IsEnabled();
    }
    CVQPropertyExplorer* m_explorer = nullptr;
};

// A page that refuses to be left, as one holding an edit it cannot take back.
class Refusing_page : public CVQExplorerPage {
public:
    Refusing_page() : CVQExplorerPage("Vincolata") {}
    bool CanUnlink() override {
        ++asked;
        return false;
    }
    int asked = 0;
};

TEST_F(Explorer_protocol, BackAndForwardMoveThroughTheHistoryAndAreEnabledOnlyWhereTheyLead) {
    ASSERT_NE(explorer(), nullptr);
    CVQExplorerServer& server = explorer()->GetDataServer();
    qItem* first = new_item();
    qItem* second = new_item();
    EXPECT_FALSE(enabled(CVQPropertyExplorer::data_go_back));
    explorer()->ExploreItem(0, first, 1);
    explorer()->ExploreItem(0, second, 1);
    EXPECT_TRUE(enabled(CVQPropertyExplorer::data_go_back));
    EXPECT_FALSE(enabled(CVQPropertyExplorer::data_go_forward));

    EXPECT_EQ(server.SetData(CVQPropertyExplorer::data_go_back, variant(1L)), 1);
    EXPECT_EQ(explorer()->GetExploredItem(), first);
    EXPECT_FALSE(enabled(CVQPropertyExplorer::data_go_back));
    EXPECT_TRUE(enabled(CVQPropertyExplorer::data_go_forward));
    // Going back records no new step: forward leads to the second item again.
    EXPECT_EQ(explorer()->GetHistory().GetCount(), 2);
    EXPECT_EQ(server.SetData(CVQPropertyExplorer::data_go_forward, variant(1L)), 1);
    EXPECT_EQ(explorer()->GetExploredItem(), second);
    // At the end nothing moves.
    explorer()->GoForward();
    EXPECT_EQ(explorer()->GetExploredItem(), second);
}

TEST_F(Explorer_protocol, CtrlClickOnTheBarGoesForwardAndCtrlShiftClickBack) {
    ASSERT_NE(explorer(), nullptr);
    qItem* first = new_item();
    qItem* second = new_item();
    explorer()->ExploreItem(0, first, 1);
    explorer()->ExploreItem(0, second, 1);
    // Over the pages: no grip of the bar there.
    const CRect inside = explorer()->GetInsideRect();
    const LPARAM at = MAKELPARAM(inside.right - 20, inside.CenterPoint().y);
    explorer()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL | MK_SHIFT, at);
    EXPECT_EQ(explorer()->GetExploredItem(), first);
    explorer()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at);
    EXPECT_EQ(explorer()->GetExploredItem(), second);
    // A plain click moves nothing.
    explorer()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at);
    EXPECT_EQ(explorer()->GetExploredItem(), second);
}

TEST_F(Explorer_protocol, APageThatMayNotBeLeftKeepsTheHistoryWhereItIs) {
    ASSERT_NE(explorer(), nullptr);
    qItem* first = new_item();
    qItem* second = new_item();
    explorer()->ExploreItem(0, first, 1);
    explorer()->ExploreItem(0, second, 1);
    auto guard = std::make_unique<Refusing_page>();
    Refusing_page* page = guard.get();
    explorer()->AddPage(std::move(guard));
    EXPECT_FALSE(explorer()->CanLeavePages());
    EXPECT_FALSE(explorer()->IsCheckingPages()); // cleared on the way out
    explorer()->GoBack();
    EXPECT_EQ(explorer()->GetExploredItem(), second);
    // Nor is another item explored: no new step either.
    explorer()->ExploreItem(0, new_item(), 1);
    EXPECT_EQ(explorer()->GetExploredItem(), second);
    EXPECT_EQ(explorer()->GetHistory().GetCount(), 2);
    EXPECT_GE(page->asked, 3);
}

TEST_F(Explorer_protocol, GoingToAHistoryEntryAnswersItsItemAndAnUnknownIdLandsOnNone) {
    ASSERT_NE(explorer(), nullptr);
    qItem* first = new_item();
    qItem* second = new_item();
    explorer()->ExploreItem(0, first, 1);
    const long firstId = static_cast<long>(explorer()->GetHistory().GetCurrentEntryId());
    explorer()->ExploreItem(0, second, 1);
    const long secondId = static_cast<long>(explorer()->GetHistory().GetCurrentEntryId());

    EXPECT_EQ(explorer()->GoToHistoryEntry(firstId, false), first);
    EXPECT_EQ(explorer()->GetExploredItem(), first);
    EXPECT_EQ(static_cast<long>(explorer()->GetHistory().GetCurrentEntryId()), firstId);
    EXPECT_EQ(focus_activator.focused_object(), first) << "the kernel's focus follows the move";
    EXPECT_EQ(explorer()->GetHistory().GetCount(), 2) << "a move is no new step";
    EXPECT_EQ(explorer()->GetHistoryEntryItem(secondId), second);
    EXPECT_EQ(explorer()->GetHistoryEntryItem(-1), nullptr);

    // No entry has the id: the explorer is left showing none.
    EXPECT_EQ(explorer()->GoToHistoryEntry(-1, false), nullptr);
    EXPECT_EQ(explorer()->GetExploredItem(), nullptr);

    // A page that may not be left keeps everything where it is.
    EXPECT_EQ(explorer()->GoToHistoryEntry(secondId, false), second);
    explorer()->AddPage(std::make_unique<Refusing_page>());
    EXPECT_EQ(explorer()->GoToHistoryEntry(firstId, true), nullptr);
    EXPECT_EQ(explorer()->GetHistoryEntryItem(firstId), nullptr);
    EXPECT_EQ(explorer()->GetExploredItem(), second);
    EXPECT_EQ(static_cast<long>(explorer()->GetHistory().GetCurrentEntryId()), secondId);
}

TEST_F(Explorer_protocol, TheExplorerAnswersWithItsDocumentItselfAndItsPortAndEndsSystemCalls) {
    ASSERT_NE(explorer(), nullptr);
    CVQExplorerServer& server = explorer()->GetDataServer();
    struct Case {
        long code;
        void* expected;
    } const cases[] = {
        {CVQPropertyExplorer::call_document, explorer()->GetDocument()},
        {CVQPropertyExplorer::call_explorer, explorer()},
        {CVQPropertyExplorer::call_explorer_too, explorer()},
        {CVQPropertyExplorer::call_doc_port, explorer()->GetDocPort()},
    };
    for (const Case& c : cases) {
        void* answer = &server;
        EXPECT_EQ(server.CallServer(c.code, 0, nullptr, &answer, 0, 0, 0), 1) << c.code;
        EXPECT_EQ(answer, c.expected) << c.code;
        EXPECT_EQ(server.CallServer(c.code, 0, nullptr, nullptr, 0, 0, 0), 0) << c.code;
    }
    // System requests 1 to 3 end at the explorer: 2 sets its mark, 1 and 3 clear it; others pass on.
    struct Mark_case {
        long code;
        int answer;
        bool mark;
    } const marks[] = {{2, 1, true}, {1, 1, false}, {2, 1, true}, {3, 1, false}, {7, 0, false}};
    for (const Mark_case& c : marks) {
        EXPECT_EQ(server.SysCallServer(c.code, 0, nullptr), c.answer) << c.code;
        EXPECT_EQ(explorer()->GetSystemMark(), c.mark) << c.code;
    }
    // A refresh whose second argument is 2 is not the explorer's.
    EXPECT_EQ(server.Run(CVQPropertyExplorer::run_refresh, 2, nullptr, 0), 0);
}

TEST_F(Explorer_protocol, TheTitleIsTheExploredItemsTextOnOneLine) {
    struct Case {
        const char* text;
        const char* title;
    } const cases[] = {
        {"Scavo", "Scavo"},
        {"Scavo \r\nNord", "Scavo Nord"},
        {"Scavo\r\n Nord", "Scavo Nord"},
        {"Scavo\r\nNord\r\nEst", "Scavo Nord Est"},
        {"Scavo \r\n Nord", "Scavo  Nord"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVQPropertyExplorer::OneLineTitle(c.text), c.title) << c.text;
    ASSERT_NE(explorer(), nullptr);
    CString title("old");
    explorer()->GetTitle(title);
    EXPECT_STREQ(title, ""); // nothing explored
}

TEST_F(Explorer_protocol, TheBarAsksForTheTreeAndThePagesAndLetsItsOwnMessagesPass) {
    ASSERT_NE(explorer(), nullptr);
    const CSize size = explorer()->GetOptimalSize();
    EXPECT_EQ(size.cx, explorer()->GetTreeWidth() + 460);
    EXPECT_GE(size.cy, 400);
    EXPECT_EQ(explorer()->SendMessage(CVQPropertyExplorer::msg_ignored, 0, 0), 0);
    EXPECT_EQ(explorer()->SendMessage(CVQPropertyExplorer::msg_update_context_toolbar, 0, 0), 1);
    MSG escape{explorer()->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_FALSE(explorer()->PreTranslateMessage(&escape));
}

} // namespace
