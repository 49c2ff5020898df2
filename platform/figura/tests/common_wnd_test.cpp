#include "figura/Common_wnd.h"

#include "qvm_os/thread_heap.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<RECT> paints;

LRESULT CALLBACK counting_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps{};
        BeginPaint(hwnd, &ps);
        paints.push_back(ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool has_request(const User_assistance_interface* target) {
    // The list takes its own lock for the look-up.
    return thread_update_requests()->find(target) != nullptr;
}

// A 200 x 100 window behind a Common_wnd, painted normally (deferred only while `script` is set).
class DeferredPainting : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = counting_proc;
            wc.lpszClassName = "FiguraPaintCounter";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        HWND hwnd = CreateWindowExA(0, "FiguraPaintCounter", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        wnd = std::make_unique<Common_wnd>();
        wnd->Attach(hwnd);
        ::UpdateWindow(hwnd);
        paints.clear();
    }
    void TearDown() override {
        thread_heap()->vm = nullptr;
        wnd.reset();
    }
    void run_script() { thread_heap()->vm = &script_context; }

    int script_context = 0;
    std::unique_ptr<Common_wnd> wnd;
};

TEST_F(DeferredPainting, WithoutScriptInvalidationReachesTheWindow) {
    ASSERT_FALSE(Common_wnd::IsPaintingDeferred());
    RECT r{10, 10, 30, 30};
    wnd->InvalidateRect(&r);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(wnd->m_hWnd, &update, FALSE));
    EXPECT_FALSE(wnd->HasPendingUpdate());
    EXPECT_FALSE(has_request(wnd.get()));
    wnd->UpdateWindow();
    EXPECT_EQ(paints.size(), 1u);
}

TEST_F(DeferredPainting, DamageCollectsInOneRequestAndPaintsOnUpdate) {
    run_script();
    RECT a{10, 10, 20, 20};
    RECT b{40, 5, 60, 15};
    wnd->InvalidateRect(&a);
    wnd->InvalidateRect(&b);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(wnd->m_hWnd, &update, FALSE)) << "nothing reached the window system";
    RECT box{};
    ASSERT_TRUE(wnd->GetPendingUpdateBox(box));
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 20);
    EXPECT_TRUE(has_request(wnd.get()));

    wnd->UpdateWindow();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].left, 10);
    EXPECT_EQ(paints[0].right, 60);
    EXPECT_FALSE(has_request(wnd.get()));
    EXPECT_FALSE(wnd->HasPendingUpdate());
    wnd->UpdateWindow();
    EXPECT_EQ(paints.size(), 1u) << "nothing pending, nothing painted";
}

TEST_F(DeferredPainting, ValidationCutsThePendingRegion) {
    run_script();
    RECT all{0, 0, 50, 50};
    RECT left{0, 0, 25, 50};
    wnd->InvalidateRect(&all);
    wnd->ValidateRect(&left);
    RECT box{};
    ASSERT_TRUE(wnd->GetPendingUpdateBox(box));
    EXPECT_EQ(box.left, 25);
    wnd->ValidateRect(&all);
    EXPECT_FALSE(wnd->HasPendingUpdate());
    wnd->UpdateWindow();
    EXPECT_TRUE(paints.empty());
    EXPECT_FALSE(has_request(wnd.get()));
}

TEST_F(DeferredPainting, WholeWindowAndRegions) {
    run_script();
    wnd->Invalidate();
    RECT box{};
    ASSERT_TRUE(wnd->GetPendingUpdateBox(box));
    EXPECT_EQ(box.right, 200);
    EXPECT_EQ(box.bottom, 100);
    CRgn cut;
    cut.CreateRectRgn(0, 0, 200, 50);
    wnd->ValidateRgn(&cut);
    ASSERT_TRUE(wnd->GetPendingUpdateBox(box));
    EXPECT_EQ(box.top, 50);
    // The idle dispatcher's way: take the due request and hand it over.
    std::unique_ptr<Update_content_commands> request = thread_update_requests()->take(wnd.get());
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->has_command(Common_wnd::repaint_request));
    EXPECT_EQ(wnd->update_content(0, request.get()), 1);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].top, 50);
}

TEST_F(DeferredPainting, ADestroyedWindowLeavesNoRequest) {
    run_script();
    wnd->Invalidate();
    const User_assistance_interface* target = wnd.get();
    ASSERT_TRUE(has_request(target));
    wnd.reset();
    EXPECT_FALSE(has_request(target));
}

} // namespace
