// The frame's tools asking the project window's property explorer for its data-binding part and the item
// it shows.
#include "frame_test_support.h"

#include "forms/CToolsGroup.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

using CVQExplorerServer = CVQPropertyExplorer::CVQExplorerServer;

namespace {

class Frame_explorer_query : public Explored_window_test {};

TEST_F(Frame_explorer_query, AWindowOfTheProjectFrameReachesTheExplorerAndTheItemItShows) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CVQPropertyExplorer* explorer = frame->GetExplorer();
    CRureVevView* view = frame->FindRureVevView();
    ASSERT_NE(view, nullptr);

    EXPECT_EQ(ask_frame_property_explorer(view), &explorer->GetDataServer());
    // The document asks through its project view.
    EXPECT_EQ(ask_frame_property_explorer(view->GetDocument()), &explorer->GetDataServer());
    EXPECT_EQ(ask_frame_explored_item(view), nullptr); // nothing explored yet

    qItem* item = new_item();
    explorer->ExploreItem(0, item, 1);
    EXPECT_EQ(ask_frame_explored_item(view), item);
    EXPECT_EQ(ask_frame_explored_item(explorer), item); // the explorer is a window of the frame too
    explorer->ExploreItem(0, nullptr, 0);
    EXPECT_EQ(ask_frame_explored_item(view), nullptr);
    // The context toolbars of the forms ask the same way, through the query the explorers install.
    EXPECT_EQ(CToolsGroup::QueryFrameExplorer(view), &explorer->GetDataServer());
    EXPECT_EQ(CToolsGroup::QueryFrameExplorer(m_main), nullptr);
    EXPECT_EQ(CToolsGroup::QueryFrameExplorer(nullptr), nullptr);
}

TEST_F(Frame_explorer_query, WindowsOutsideAProjectFrameGetNoAnswer) {
    EXPECT_EQ(ask_frame_property_explorer(static_cast<CWnd*>(nullptr)), nullptr);
    EXPECT_EQ(ask_frame_property_explorer(static_cast<CDocument*>(nullptr)), nullptr);
    CDocument viewless;
    EXPECT_EQ(ask_frame_property_explorer(&viewless), nullptr);
    EXPECT_EQ(ask_frame_explored_item(nullptr), nullptr);
    EXPECT_EQ(ask_frame_explorer_system_word(nullptr), nullptr);
    EXPECT_EQ(ask_frame_property_explorer(m_main), nullptr); // the main window has no explorer
}

TEST_F(Frame_explorer_query, TheExplorerAnswersOnlyThroughAnOutputWord) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CVQExplorerServer& server = frame->GetExplorer()->GetDataServer();
    EXPECT_EQ(server.CallServer(CVQPropertyExplorer::call_frame_query, 0, nullptr, nullptr, 0, 0, 0), 0);
    void* answer = nullptr;
    EXPECT_EQ(server.CallServer(CVQPropertyExplorer::call_frame_query, 0, nullptr, &answer, 0, 0, 0), 1);
    EXPECT_EQ(static_cast<CFitClient*>(answer), &server);
    // Nothing behind the explorer answers system request 7: the output word stays empty.
    EXPECT_EQ(ask_frame_explorer_system_word(frame->FindRureVevView()), nullptr);
    EXPECT_FALSE(frame->GetExplorer()->GetSystemMark());
}

} // namespace
