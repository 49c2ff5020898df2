#include "vqcore/date_time_span.h"

#include <gtest/gtest.h>

namespace {

class SpanLanguage : public ::testing::Test {
protected:
    void TearDown() override { date_time_span::SetLanguage("English"); }
};

TEST_F(SpanLanguage, FormatsInTheCurrentLanguage) {
    struct Case {
        const char* language;
        int minutes;
        const char* expected;
    } cases[] = {
        {"English", 0, "0 minutes"},
        {"English", 1, "1 minute"},
        {"English", 24 * 60 + 60 + 5, "1 day 1 hour 5 minutes"},
        {"English", 2 * 24 * 60, "2 days"},
        {"English", -90, "-1 hour 30 minutes"},
        {"Italiano", 2 * 24 * 60 + 3 * 60, "2 giorni 3 ore"},
        {"italian", 61, "1 ora 1 minuto"},
        {"Klingon", 60, "1 hour"}, // unknown languages fall back to English
    };
    for (const Case& c : cases) {
        date_time_span::SetLanguage(c.language);
        EXPECT_EQ(date_time_span(c.minutes).GetFormattedSpan().str(), c.expected)
            << c.language << " " << c.minutes;
    }
    EXPECT_FALSE(date_time_span::SetLanguage("Klingon"));
    EXPECT_EQ(date_time_span::GetLanguage().str(), "English");
}

TEST_F(SpanLanguage, ReadsWhatItWritesAndShortForms) {
    struct Case {
        const char* text;
        bool ok;
        int minutes;
    } cases[] = {
        {"1 day 1 hour 5 minutes", true, 1505},
        {"2d 3h 15m", true, 2 * 1440 + 195},
        {"45", true, 45},
        {"-1 hour 30 minutes", true, -90},
        {"3 giorni", true, 3 * 1440}, // the current language, Italian below
        {"5 parsecs", false, 0},
        {"", false, 0},
        {"1 day 5", false, 0},
        {"99999999999 minutes", false, 0},
    };
    date_time_span::SetLanguage("Italian");
    for (const Case& c : cases) {
        date_time_span s(7);
        EXPECT_EQ(s.SetFromString(c.text), c.ok) << c.text;
        EXPECT_EQ(s.GetData(), c.ok ? c.minutes : 7) << c.text;
    }
    const date_time_span s(3000);
    date_time_span back;
    ASSERT_TRUE(back.SetFromString(s.GetFormattedSpan().c_str()));
    EXPECT_EQ(back, s);
}

TEST(DateTimeSpan, PartsAndArithmetic) {
    const date_time_span s(2, 5, 30);
    EXPECT_EQ(s.GetData(), 2 * 1440 + 330);
    EXPECT_EQ(s.GetDays(), 2);
    EXPECT_EQ(s.GetHours(), 5);
    EXPECT_EQ(s.GetMinutes(), 30);
    EXPECT_EQ((s - date_time_span(30)).GetMinutes(), 0);
    EXPECT_EQ(date_time_span(-90).GetHours(), -1);
}

} // namespace
