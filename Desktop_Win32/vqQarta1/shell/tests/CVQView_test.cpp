// The base view: hundredths of an inch on any device, the document answered to the binding layer, and
// which view holds the user interface as views are activated, hidden and destroyed.
#include "shell/CVQView.h"
#include "start_sheet_test_support.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "vqframe/CUIServer.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// A document of the binding layer that notes what the kernel's activation message told it.
class Bound_document : public CDocument, public CFitServer {
public:
    Bound_document() { m_bAutoDelete = FALSE; } // the fixture holds it
    int OnRun(long code, long index, CFitFace* sender, long extra) override {
        if (code == 0xB000)
            runs.push_back(index);
        return CFitServer::OnRun(code, index, sender, extra);
    }
    std::vector<long> runs; // the second argument of each activation message
};

class View_links : public View_activation {
protected:
    CVQView* make_view_of(Bound_document& document, UINT id) {
        CVQView* view = make_view(true, id);
        document.AddView(view);
        return view;
    }
    void TearDown() override {
        // The views go with the frame; the documents must not keep them.
        for (Bound_document* d : {&m_first, &m_second})
            while (POSITION pos = d->GetFirstViewPosition())
                d->RemoveView(d->GetNextView(pos));
        View_activation::TearDown();
    }
    Bound_document m_first;
    Bound_document m_second;
};

TEST_F(View_links, ActivationBindsTheDocumentAndTheApplicationBothWays) {
    CVQView* view = make_view_of(m_first, 1);
    view->OnInitialUpdate();
    EXPECT_EQ(m_first.GetServer(2), view) << "the view is data link 2 of its document";

    view->OnActivateView(TRUE, view, nullptr);
    CFitClient& app_client = m_app->GetAppClient();
    EXPECT_EQ(m_first.GetServer(1), dynamic_cast<CFitServer*>(&app_client));
    EXPECT_EQ(m_first.GetServer(2), view);
    EXPECT_EQ(app_client.GetServer(1), &m_first);
    EXPECT_EQ(app_client.GetDataServerSlot(), 1);
    // Again: the document already was the application's data server.
    view->OnActivateView(TRUE, view, nullptr);
    EXPECT_EQ(m_first.runs, (std::vector<long>{0, 1}));
}

TEST_F(View_links, TheLastDeactivatedViewOfAnotherDocumentLosesItsApplicationLink) {
    CVQView* first = make_view_of(m_first, 1);
    CVQView* second = make_view_of(m_second, 2);
    first->OnActivateView(TRUE, first, nullptr);
    ASSERT_NE(m_first.GetServer(1), nullptr);

    first->OnActivateView(FALSE, second, first);
    second->OnActivateView(TRUE, second, first);
    EXPECT_EQ(m_first.GetServer(1), nullptr) << "link 1 of the deactivated view's document is dropped";
    EXPECT_NE(m_second.GetServer(1), nullptr);
    EXPECT_EQ(m_app->GetAppClient().GetServer(1), &m_second);
    EXPECT_EQ(m_app->GetActiveVQView(), second);
}

TEST_F(View_links, OnlyAViewTakingOverTheInterfaceWithdrawsThePreviousOneAndTakesTheFocus) {
    CVQView* first = make_view(true, 1);
    CVQView* second = make_view(true, 2);
    CUIServer& ui = *m_app->GetUIServer();
    first->OnActivateView(TRUE, first, nullptr);
    EXPECT_EQ(::GetFocus(), first->GetSafeHwnd());

    // Taking over: the interface merged for the first view's frame is withdrawn.
    ui.SetMergedUIOwner(m_frame);
    second->OnActivateView(TRUE, second, first);
    EXPECT_EQ(ui.GetMergedUIOwner(), nullptr);
    EXPECT_EQ(CVQView::GetLastUIViewWindow(), second->GetSafeHwnd());
    EXPECT_EQ(::GetFocus(), second->GetSafeHwnd());

    // The view that holds the interface again: nothing withdrawn, the framework's activation not repeated.
    ui.SetMergedUIOwner(m_frame);
    ::SetFocus(first->GetSafeHwnd());
    second->OnActivateView(TRUE, second, nullptr);
    EXPECT_EQ(ui.GetMergedUIOwner(), m_frame);
    EXPECT_EQ(::GetFocus(), first->GetSafeHwnd());
    EXPECT_EQ(m_app->GetActiveVQView(), second) << "the application's active view follows all the same";
}

} // namespace
