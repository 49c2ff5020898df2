// The document's histogram manager: handles carry its tag and a histogram's number; a histogram that
// goes leaves neither the refresh list nor the current index pointing at it.
#include "figura/CHistogramManager.h"

#include <gtest/gtest.h>

namespace {

TEST(HistogramManager, HandlesAndTheCurrentIndexFollowTheHistogramsAlive) {
    CHistogramManager one, two;
    EXPECT_NE(one.GetTag(), two.GetTag());
    CXHistogram* a = one.CreateHistogram(true);
    CXHistogram* b = one.CreateHistogram(false);
    CXHistogram* c = one.CreateHistogram(true);
    EXPECT_EQ(one.GetHandle(*b), (static_cast<long>(one.GetTag()) << 16) | b->GetNumber());
    EXPECT_TRUE(one.IsHandleOfManager(one.GetHandle(*b)));
    EXPECT_FALSE(two.IsHandleOfManager(one.GetHandle(*b)));
    EXPECT_NE(a->GetNumber(), b->GetNumber());

    ASSERT_TRUE(one.SetCurrent(c));
    one.MarkForRefresh(c);
    one.MarkForRefresh(a);
    one.DeleteHistogram(a);
    EXPECT_EQ(one.GetCurrent(), c) << "the index moved with the list";
    ASSERT_EQ(one.GetRefreshList().get_count(), 1);
    EXPECT_EQ(one.GetRefreshList()[0], c);
    one.DeleteHistogram(c);
    EXPECT_EQ(one.GetCurrent(), nullptr);
    EXPECT_EQ(one.GetRefreshList().get_count(), 0);
    EXPECT_FALSE(one.SetCurrent(c)) << "not one of the manager's any more";
    CXHistogram* d = one.CreateHistogram(true);
    EXPECT_NE(d->GetNumber(), b->GetNumber()) << "a number still held is not given again";
}

// Values of one interval, kind and series add up; a removal takes from that entry only, and an entry
// that nothing was given to is left alone.
TEST(HistogramManager, DataChangesAddUpPerIntervalAndSeries) {
    CXHistogram h(1, 1, true);
    SHistDataChange week(13);
    week.m_dStart = 100;
    week.m_dEnd = 200;
    week.m_dValue = 2;
    week.m_nCount = 1;
    SHistDataChange other = week;
    other.m_nIndex = 1;
    h.AddDataChange(week);
    h.AddDataChange(week);
    h.AddDataChange(other);
    ASSERT_EQ(h.GetData().size(), 2u);
    EXPECT_EQ(h.GetData()[0].m_dValue, 4);
    EXPECT_EQ(h.GetData()[0].m_nCount, 2);
    SHistDataChange numbers = week;
    numbers.m_nIntervalKind = 1;
    EXPECT_FALSE(h.RemoveDataChange(numbers));
    EXPECT_TRUE(h.RemoveDataChange(week));
    EXPECT_TRUE(h.RemoveDataChange(week));
    ASSERT_EQ(h.GetData().size(), 1u) << "an entry whose count came to 0 goes";
    EXPECT_EQ(h.GetData()[0].m_nIndex, 1);
}

} // namespace
