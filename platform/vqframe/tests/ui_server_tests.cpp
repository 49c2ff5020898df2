// The data-entry server: entries logged in per object, out by id, by window and by frame, and its data
// clients told of each change unless asked to keep quiet.
#include "frame_test_app.h"

#include "mfc/afx_controls.h"
#include "vqframe/CUIServer.h"

#include <gtest/gtest.h>

namespace vqframe_test {
namespace {

class CCountingClient : public CFitClient {
public:
    int OnRun(long code, long, CFitFace*, long) override {
        if (code == 2)
            ++m_refreshes;
        return 1;
    }
    int m_refreshes = 0;
};

class UIServerTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        make_main_frame();
        m_client.link(&m_server, 0);
        ASSERT_TRUE(m_left.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), m_main, 201));
        ASSERT_TRUE(m_right.Create(WS_CHILD | WS_VISIBLE, CRect(60, 0, 110, 20), m_main, 202));
    }
    void TearDown() override {
        m_client.link(nullptr, 0);
        FrameTest::TearDown();
    }
    long login_in(CWnd& wnd, CFitFace* object, long kind) {
        wnd.SetFocus();
        return m_server.LoginDataEntry(object, kind, FALSE);
    }
    CUIServer m_server;
    CCountingClient m_client;
    CEdit m_left;
    CEdit m_right;
    CFitServer m_a, m_b, m_c;
};

TEST_F(UIServerTest, LoginKeepsOneEntryPerObjectAndMakesItCurrent) {
    const long a = login_in(m_left, &m_a, 1);
    const long b = login_in(m_right, &m_b, 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(m_server.GetCurrentDataEntry()->object, &m_b);
    // Logging the same object in again moves its entry to the new window and kind.
    EXPECT_EQ(login_in(m_right, &m_a, 2), a);
    ASSERT_EQ(m_server.GetDataEntries().size(), 2u);
    EXPECT_EQ(m_server.GetCurrentDataEntry()->id, a);
    EXPECT_EQ(m_server.GetCurrentDataEntry()->hWnd, m_right.m_hWnd);
    EXPECT_EQ(m_server.GetCurrentDataEntry()->kind, 2);
    EXPECT_EQ(m_server.LoginDataEntry(nullptr, 1, FALSE), 0);
    EXPECT_EQ(m_client.m_refreshes, 3);
}

TEST_F(UIServerTest, LogoutByIdWindowAndFrame) {
    const long a = login_in(m_left, &m_a, 1);
    login_in(m_right, &m_b, 1);
    login_in(m_right, &m_c, 1);
    m_client.m_refreshes = 0;

    EXPECT_TRUE(m_server.LogoutDataEntry(a, TRUE));
    EXPECT_FALSE(m_server.LogoutDataEntry(a, FALSE)); // gone already
    EXPECT_EQ(m_client.m_refreshes, 0);               // quiet, and nothing to tell

    EXPECT_EQ(m_server.LogoutDataEntriesFromWnd(m_main, &m_left, FALSE), 0);
    EXPECT_EQ(m_server.LogoutDataEntriesFromWnd(m_main, &m_right, FALSE), 2);
    EXPECT_TRUE(m_server.GetDataEntries().empty());
    EXPECT_EQ(m_server.GetCurrentDataEntry(), nullptr);
    EXPECT_EQ(m_client.m_refreshes, 1);

    login_in(m_left, &m_a, 1);
    m_server.SetMergedUIOwner(m_main);
    m_server.RejectUI(m_main);
    EXPECT_TRUE(m_server.GetDataEntries().empty());
    EXPECT_EQ(m_server.GetMergedUIOwner(), nullptr);
}

} // namespace
} // namespace vqframe_test
