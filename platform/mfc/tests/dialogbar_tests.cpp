// A bar of dialog controls in a frame: laid out along its edge, updated and commanding through the frame.
#include "testapp_fixture.h"

#include <gtest/gtest.h>

namespace testapp {
namespace {

class DialogBarTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_frame = new CPlanFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "bar", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    }
    void TearDown() override {
        if (m_frame != nullptr)
            m_frame->DestroyWindow(); // deletes the frame
        AppTest::TearDown();
    }
    CPlanFrame* m_frame = nullptr;
};

TEST_F(DialogBarTest, LaysOutUpdatesAndForwardsCommands) {
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(m_frame, 102, CBRS_TOP, 0xE805));
    EXPECT_GT(bar.m_sizeDefault.cx, 0);
    EXPECT_GT(bar.m_sizeDefault.cy, 0);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE).cy, bar.m_sizeDefault.cy);
    m_frame->RecalcLayout();
    CRect client, placed;
    m_frame->GetClientRect(&client);
    bar.GetWindowRect(&placed);
    m_frame->ScreenToClient(&placed);
    EXPECT_EQ(placed, CRect(0, 0, client.right, bar.m_sizeDefault.cy));

    bar.OnUpdateCmdUI(m_frame, TRUE);
    struct control {
        int id;
        BOOL enabled;
    } cases[] = {
        {ID_ALL, TRUE},      // a handler exists
        {ID_UI_NONE, FALSE}, // a button no one handles is greyed
        {2006, TRUE},        // a field stays usable
    };
    for (const control& c : cases) {
        SCOPED_TRACE(c.id);
        HWND h = ::GetDlgItem(bar.m_hWnd, c.id);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(::IsWindowEnabled(h), c.enabled);
    }

    log().clear();
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(ID_ALL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(bar.m_hWnd, ID_ALL)));
    EXPECT_EQ(log(), std::vector<std::string>{"F"});
    bar.DestroyWindow();
}

TEST_F(DialogBarTest, MissingTemplateLeavesNoBar) {
    CDialogBar bar;
    EXPECT_FALSE(bar.Create(m_frame, 999, CBRS_TOP, 0xE806));
    EXPECT_EQ(bar.m_hWnd, nullptr);
    EXPECT_TRUE(m_frame->m_listControlBars.IsEmpty());
}

} // namespace
} // namespace testapp
