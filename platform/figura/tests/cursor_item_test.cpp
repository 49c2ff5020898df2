// The cursor item of a document: its invalidations wait for their delay and merge, its observers are
// told and may leave (or their document go) at any time, and modal dialogs nest.
#include "figura/CursorItem.h"

#include "figura/CZadIvoruDoc.h"
#include "mfc/afx_doc.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::uint32_t clock_ms = 1000;

class Counting_observer : public CCursorItemObserver {
public:
    void OnCursorItemChanged() override { ++changes; }
    void OnCursorItemRefresh() override {
        ++refreshes;
        if (on_refresh)
            on_refresh();
    }
    int changes = 0;
    int refreshes = 0;
    std::function<void()> on_refresh;
};

bool last_flag = false;
int refresher_calls = 0;

class Cursor_item : public ::testing::Test {
protected:
    void SetUp() override {
        CursorItem::SetTickSource([] { return clock_ms; });
        CursorItem::InstallInterfaceRefresher([](CDocument&, bool flag) {
            ++refresher_calls;
            last_flag = flag;
        });
        refresher_calls = 0;
    }
    void TearDown() override {
        CursorItem::ForgetDocument(&doc);
        CursorItem::ForgetDocument(&other);
        CursorItem::InstallInterfaceRefresher(nullptr);
        CursorItem::SetTickSource(nullptr);
    }
    CDocument doc;
    CDocument other;
};

TEST_F(Cursor_item, AnInvalidationWaitsForItsDelayAndKeepsTheLargerKind) {
    Counting_observer observer;
    CursorItem::AddObserver(&doc, &observer);
    const struct {
        bool first, second;
        bool expected;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << c.second);
        const int before = refresher_calls;
        CursorItem::InvalidateUI(&doc, c.first, 500);
        clock_ms += 300;
        CursorItem::InvalidateUI(&doc, c.second, 500); // moves the time on
        clock_ms += 300;
        CursorItem::ProcessOnIdle(&doc);
        EXPECT_EQ(refresher_calls, before) << "refreshed before the delay";
        EXPECT_TRUE(CursorItem::IsUIInvalidationPending(&doc));
        clock_ms += 200;
        CursorItem::ProcessOnIdle(&doc);
        CursorItem::ProcessOnIdle(&doc);
        EXPECT_EQ(refresher_calls, before + 1) << "one refresh for the two calls";
        EXPECT_EQ(last_flag, c.expected);
    }
    EXPECT_EQ(observer.refreshes, 3);
    // Another document's invalidation is its own.
    CursorItem::InvalidateUI(&other, true, 0);
    CursorItem::ProcessOnIdle(&doc);
    EXPECT_EQ(refresher_calls, 3);
    EXPECT_TRUE(CursorItem::IsUIInvalidationPending(&other));
}

// A message loop asleep is woken when an invalidation falls due, and left in peace once it ran.
TEST_F(Cursor_item, AnInvalidationWakesTheMessageLoopWhenItFallsDue) {
    MSG msg{};
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    CursorItem::InvalidateUI(&doc, false, 50);
    EXPECT_NE(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT))
        << "nothing wakes the idle handler";
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    clock_ms += 51;
    CursorItem::ProcessOnIdle(&doc);
    EXPECT_EQ(refresher_calls, 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 300, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT))
        << "the wake-up outlived the invalidation";
}

TEST_F(Cursor_item, ObserversLeaveSafelyAndOutliveTheirDocument) {
    auto first = std::make_unique<Counting_observer>();
    Counting_observer second;
    CursorItem::AddObserver(&doc, first.get());
    CursorItem::AddObserver(&doc, &second);
    CursorItem::AddObserver(&doc, &second); // once only
    // The first one told deletes the other before its turn, then itself leaves: nothing is told twice
    // and nothing freed is told.
    auto third = std::make_unique<Counting_observer>();
    CursorItem::AddObserver(&doc, third.get());
    first->on_refresh = [&] { third.reset(); };
    CursorItem::InvalidateUI(&doc, false, 0);
    CursorItem::ProcessOnIdle(&doc);
    EXPECT_EQ(first->refreshes, 1);
    EXPECT_EQ(second.refreshes, 1);
    first.reset();
    CursorItem::InvalidateUI(&doc, false, 0);
    CursorItem::ProcessOnIdle(&doc);
    EXPECT_EQ(second.refreshes, 2);

    // Added to another document, it follows that one only.
    CursorItem::AddObserver(&other, &second);
    EXPECT_EQ(second.GetObservedDocument(), &other);
    CursorItem::InvalidateUI(&doc, false, 0);
    CursorItem::ProcessOnIdle(&doc);
    EXPECT_EQ(second.refreshes, 2);

    // A graphics document that goes takes its cursor with it.
    {
        CZadIvoruDoc graphics;
        CursorItem::AddObserver(&graphics, &second);
        CursorItem::SetCursorChangeExpr(&graphics, vq_string("a"), vq_string("b"));
        EXPECT_EQ(CursorItem::GetCursorReachExpr(&graphics).str(), "b");
    }
    EXPECT_EQ(second.GetObservedDocument(), nullptr);
}

TEST_F(Cursor_item, ModalDialogsNestAndAnExtraExitIsHarmless) {
    EXPECT_EQ(CursorItem::GetModalDialogDepth(), 0);
    {
        const CursorItem::Modal_dialog_scope outer;
        {
            const CursorItem::Modal_dialog_scope inner;
            EXPECT_EQ(CursorItem::GetModalDialogDepth(), 2);
        }
        EXPECT_EQ(CursorItem::GetModalDialogDepth(), 1);
    }
    CursorItem::OnExitModalDialog();
    EXPECT_EQ(CursorItem::GetModalDialogDepth(), 0);
    // Without a document nothing is kept.
    CursorItem::SetCursorChangeExpr(nullptr, vq_string("x"), vq_string("y"));
    CursorItem::InvalidateUI(nullptr, true, 0);
    CursorItem::ProcessOnIdle(nullptr);
    EXPECT_TRUE(CursorItem::IsMoreSectionVisible(nullptr));
    EXPECT_EQ(refresher_calls, 0);
}

} // namespace
