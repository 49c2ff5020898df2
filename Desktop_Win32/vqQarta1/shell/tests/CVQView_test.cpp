// The base view: hundredths of an inch on any device, the document answered to the binding layer, and
// which view holds the user interface as views are activated, hidden and destroyed.
#include "shell/CVQView.h"
#include "start_sheet_test_support.h"

#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(CVQView_test, PrepareDCMakesOneUnitAHundredthOfAnInch) {
    CVQView view;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    view.OnPrepareDC(&dc);
    const int dpi_x = ::GetDeviceCaps(dc.m_hDC, LOGPIXELSX);
    const int dpi_y = ::GetDeviceCaps(dc.m_hDC, LOGPIXELSY);
    EXPECT_EQ(::GetMapMode(dc.m_hDC), MM_ANISOTROPIC);
    POINT inch{100, 100};
    ASSERT_TRUE(::LPtoDP(dc.m_hDC, &inch, 1));
    EXPECT_EQ(inch.x, dpi_x);
    EXPECT_EQ(inch.y, dpi_y);
    EXPECT_EQ(::GetTextColor(dc.m_hDC), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(::GetBkColor(dc.m_hDC), ::GetSysColor(COLOR_WINDOW));
}

TEST(CVQView_test, DocumentCodesAnswerTheDocumentAndOthersGoToTheServer) {
    CVQView view;
    struct Case {
        long code;
        bool document;
    };
    for (const Case c : {Case{0x10000, true}, Case{0x10001, true}, Case{0x10002, false}, Case{0, false}}) {
        SCOPED_TRACE(c.code);
        void* out = &view; // anything but the document
        const int answer = view.Get(c.code, 0, nullptr, &out, 0);
        if (c.document) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(out, nullptr); // the view has no document
        } else {
            EXPECT_NE(answer, 1);
        }
    }
}

class View_activation : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<Sheet_test_app>();
        CVQView::ResetActivationTracking();
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
        m_frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        m_frame->DestroyWindow();
        CVQView::ResetActivationTracking();
        m_app.reset();
    }
    CVQView* make_view(bool visible, UINT id) {
        auto* view = new CVQView; // the window deletes it when it goes
        EXPECT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | (visible ? WS_VISIBLE : 0),
                                 CRect(0, 0, 100, 100), m_frame, id));
        return view;
    }
    std::unique_ptr<Sheet_test_app> m_app;
    CFrameWnd* m_frame = nullptr;
};

TEST_F(View_activation, AVisibleViewTakesTheUserInterfaceAndAHiddenOneDoesNot) {
    CVQView* shown = make_view(true, 1);
    CVQView* hidden = make_view(false, 2);
    shown->OnActivateView(TRUE, shown, nullptr);
    EXPECT_EQ(CVQView::GetLastUIViewWindow(), shown->GetSafeHwnd());
    EXPECT_EQ(m_app->GetActiveVQView(), shown);

    hidden->OnActivateView(TRUE, hidden, shown);
    EXPECT_EQ(CVQView::GetLastUIViewWindow(), shown->GetSafeHwnd());
    EXPECT_EQ(m_app->GetActiveVQView(), hidden);
}

TEST_F(View_activation, DestroyingTheLastDeactivatedViewForgetsIt) {
    CVQView* first = make_view(true, 1);
    auto second = std::make_unique<CVQView>();
    second->OnActivateView(FALSE, first, second.get());
    EXPECT_EQ(CVQView::GetLastDeactivatedView(), second.get());
    second.reset();
    EXPECT_EQ(CVQView::GetLastDeactivatedView(), nullptr);

    // Deactivation is remembered until a view is activated.
    first->OnActivateView(FALSE, nullptr, first);
    EXPECT_EQ(CVQView::GetLastDeactivatedView(), first);
    first->OnActivateView(TRUE, first, nullptr);
    EXPECT_EQ(CVQView::GetLastDeactivatedView(), nullptr);
}

} // namespace
