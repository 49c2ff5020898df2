// Times: OLE dates and their parts, calendar times, spans; rectangle arithmetic.
#include <afxdisp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(OleDate, DayNumbersAndParts) {
    const struct {
        const char* what;
        int y, mo, d, h, mi, s;
        DATE dt;
        int dayOfWeek;
    } cases[] = {
        {"day zero", 1899, 12, 30, 0, 0, 0, 0.0, 7},
        {"first of 1900", 1900, 1, 1, 0, 0, 0, 2.0, 2},
        {"sample date", 1973, 6, 5, 0, 0, 0, 26820.0, 3},
        {"noon", 2000, 1, 1, 12, 0, 0, 36526.5, 7},
        {"leap day", 2024, 2, 29, 18, 0, 0, 45351.75, 5},
        {"before day zero counts time forwards", 1899, 12, 29, 6, 0, 0, -1.25, 6},
        {"first representable day", 100, 1, 1, 0, 0, 0, -657434.0, 6},
    };
    for (const auto& c : cases) {
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid) << c.what;
        EXPECT_DOUBLE_EQ(t.m_dt, c.dt) << c.what;
        const COleDateTime back(c.dt);
        EXPECT_EQ(back.GetYear(), c.y) << c.what;
        EXPECT_EQ(back.GetMonth(), c.mo) << c.what;
        EXPECT_EQ(back.GetDay(), c.d) << c.what;
        EXPECT_EQ(back.GetHour(), c.h) << c.what;
        EXPECT_EQ(back.GetMinute(), c.mi) << c.what;
        EXPECT_EQ(back.GetDayOfWeek(), c.dayOfWeek) << c.what;
    }
}

TEST(OleDate, PartsRoundToTheNearestSecond) {
    COleDateTime t(2010, 12, 31, 23, 59, 59);
    t.m_dt += 0.9 / 86400.0; // rounds up across midnight and year end
    EXPECT_EQ(t.GetYear(), 2011);
    EXPECT_EQ(t.GetMonth(), 1);
    EXPECT_EQ(t.GetHour(), 0);
    EXPECT_EQ(t.GetSecond(), 0);
}

TEST(OleDate, ImpossibleDatesAreInvalid) {
    const struct {
        const char* what;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {"29 February of a common year", 2023, 2, 29, 0, 0, 0},
        {"month 13", 2023, 13, 1, 0, 0, 0},
        {"hour 24", 2023, 1, 1, 24, 0, 0},
        {"year before 100", 99, 12, 31, 0, 0, 0},
        {"year after 9999", 10000, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        COleDateTime t;
        EXPECT_EQ(t.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 1) << c.what;
        EXPECT_EQ(t.GetStatus(), COleDateTime::invalid) << c.what;
        EXPECT_EQ(t.GetYear(), -1) << c.what;
    }
}

TEST(OleDate, FormatShowsOnlyTheMeaningfulParts) {
    const COleDateTime midnight(1973, 6, 5, 0, 0, 0);
    EXPECT_EQ(midnight.Format(), midnight.Format("%x"));
    EXPECT_EQ(midnight.Format(0x1), midnight.Format("%X"));
    const COleDateTime evening(1973, 6, 5, 18, 30, 0);
    EXPECT_EQ(evening.Format(), evening.Format("%x %X"));
    EXPECT_EQ(evening.Format("%Y-%m-%d %H:%M"), "1973-06-05 18:30");
}

class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_saved = tz != nullptr ? tz : "";
        m_had = tz != nullptr;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    void TearDown() override {
        if (m_had)
            ::setenv("TZ", m_saved.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::string m_saved;
    bool m_had = false;
};

TEST_F(LocalTimeTest, CalendarTimesAndSpans) {
    const CTime t(2001, 2, 3, 4, 5, 6);
    EXPECT_EQ(t.GetTime(), 981173106);
    EXPECT_EQ(t.GetYear(), 2001);
    EXPECT_EQ(t.GetDayOfWeek(), 7); // a Saturday
    EXPECT_EQ(t.Format("%d/%m/%Y %H:%M:%S"), "03/02/2001 04:05:06");
    EXPECT_EQ(CTime(2001, 2, 30, 0, 0, 0).GetTime(), -1);

    const CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    const CTime later = t + span;
    EXPECT_EQ((later - t).GetTotalSeconds(), 93784);
    EXPECT_LT(t, later);
    EXPECT_EQ(later.GetDay(), 4);

    FILETIME ft{};
    const unsigned long long ticks = (981173106ULL + 11644473600ULL) * 10000000ULL;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    EXPECT_EQ(CTime(ft), t);
}

TEST(RectTest, RectangleArithmetic) {
    const CRect a(0, 0, 10, 10), b(5, 5, 20, 20), far(30, 30, 40, 40), empty(3, 3, 3, 8);
    const struct {
        const char* what;
        CRect got;
        CRect expected;
    } cases[] = {
        {"intersection", a & b, CRect(5, 5, 10, 10)},
        {"disjoint intersection is all zero", a & far, CRect(0, 0, 0, 0)},
        {"union", a | b, CRect(0, 0, 20, 20)},
        {"union ignores empty", a | empty, a},
        {"offset by point", a + CPoint(1, 2), CRect(1, 2, 11, 12)},
        {"from point and size", CRect(CPoint(2, 3), CSize(4, 5)), CRect(2, 3, 6, 8)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.got == c.expected) << c.what;

    CRect n(10, 20, 0, 5);
    n.NormalizeRect();
    EXPECT_TRUE(n == CRect(0, 5, 10, 20));
    n.InflateRect(1, 2);
    EXPECT_TRUE(n == CRect(-1, 3, 11, 22));
    n.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(n.Width(), 8);
    EXPECT_EQ(n.Height(), 13);
    n.TopLeft() = CPoint(0, 0); // the corner is the rectangle's own
    EXPECT_EQ(n.left, 0);
    EXPECT_TRUE(a.PtInRect(CPoint(0, 9)));
    EXPECT_FALSE(a.PtInRect(CPoint(10, 5))); // right edge is outside
    EXPECT_TRUE(empty.IsRectEmpty());
    EXPECT_EQ(CPoint(static_cast<DWORD>(0xFFFE0003)).y, -2);
}

} // namespace
