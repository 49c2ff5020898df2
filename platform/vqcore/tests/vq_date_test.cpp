#include "vqcore/vq_date.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Restores the date settings a test changes.
class DateSettings : public ::testing::Test {
protected:
    void SetUp() override { m_format9 = vq_date::m_aFormatsStrings[9]; }
    void TearDown() override {
        vq_date::SetCurrentFormat(m_format9.c_str(), 9);
        vq_date::SetNullDateData(0);
        vq_date::SetMonthName(0, "January");
        vq_date::SetAbbrevMonthName(0, "Jan");
        vq_date::SetAMPMSymbols("AM", "PM");
    }
    vq_string m_format9;
};

struct Fields {
    int year, month0, day, hour, minute;
};

Fields fields(const vq_date& d) {
    return {d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute()};
}

::testing::AssertionResult has_fields(const vq_date& d, Fields f) {
    const Fields g = fields(d);
    if (g.year == f.year && g.month0 == f.month0 && g.day == f.day && g.hour == f.hour &&
        g.minute == f.minute)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << g.year << "-" << g.month0 + 1 << "-" << g.day << " " << g.hour << ":" << g.minute;
}

TEST(VqDate, RawValueCountsMinutes) {
    EXPECT_EQ(vq_date(1900, 1, 1).GetData(), 0);
    EXPECT_EQ(vq_date(1900, 1, 1, 0, 1).GetData(), 1);
    EXPECT_EQ(vq_date(1900, 1, 2).GetData(), 1440);
    const vq_date a(2024, 2, 28, 23, 30);
    const vq_date b(2024, 3, 1, 0, 15);
    EXPECT_EQ(b - a, 24 * 60 + 45) << "2024 is a leap year";
    EXPECT_EQ(a - b, -(24 * 60 + 45));
    EXPECT_EQ(a + (b - a), b);
    EXPECT_TRUE(has_fields(a + 31, {2024, 1, 29, 0, 1}));
    vq_date c = b;
    c -= 16;
    EXPECT_TRUE(has_fields(c, {2024, 1, 29, 23, 59}));
    EXPECT_TRUE(a < b);
}

TEST(VqDate, FieldsCarryIntoTheNextLargerField) {
    struct Case {
        const char* name;
        int y, m, d, h, mi;
        Fields expected;
    } cases[] = {
        {"minute 60", 2023, 5, 10, 10, 60, {2023, 4, 10, 11, 0}},
        {"hour 24", 2023, 5, 10, 24, 0, {2023, 4, 11, 0, 0}},
        {"day 32 of January", 2023, 1, 32, 0, 0, {2023, 1, 1, 0, 0}},
        {"February 29 of a common year", 2023, 2, 29, 0, 0, {2023, 2, 1, 0, 0}},
        {"February 29 of a leap year", 2024, 2, 29, 0, 0, {2024, 1, 29, 0, 0}},
        {"month 13", 2023, 13, 1, 0, 0, {2024, 0, 1, 0, 0}},
        {"month 0", 2023, 0, 15, 0, 0, {2022, 11, 15, 0, 0}},
        {"day 0", 2023, 3, 0, 0, 0, {2023, 1, 28, 0, 0}},
        {"negative minutes", 2023, 3, 1, 0, -1, {2023, 1, 28, 23, 59}},
        {"year 2000 is leap", 2000, 2, 29, 12, 0, {2000, 1, 29, 12, 0}},
        {"year 2100 is not", 2100, 2, 29, 0, 0, {2100, 2, 1, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(has_fields(vq_date(c.y, c.m, c.d, c.h, c.mi), c.expected)) << c.name;
}

TEST(VqDate, OutOfRangeGivesNullAndSetDateRefuses) {
    EXPECT_TRUE(vq_date(1899, 12, 31).IsNull());
    EXPECT_TRUE(vq_date(6000, 1, 1).IsNull()) << "past the 32-bit minute range";
    vq_date d(2020, 1, 1);
    EXPECT_FALSE(d.SetDate(1800, 1, 1));
    EXPECT_EQ(d, vq_date(2020, 1, 1));
    EXPECT_TRUE(vq_date(5983, 1, 1).GetData() > 0);
}

TEST(VqDate, WeekdayFromSundayAndDayOfYear) {
    struct Case {
        int y, m, d;
        int weekday;
        int day_of_year;
    } cases[] = {
        {1900, 1, 1, 1, 1},     {1973, 6, 5, 2, 156},   {2000, 1, 1, 6, 1},
        {2024, 12, 31, 2, 366}, {2023, 12, 31, 0, 365}, {2026, 12, 13, 0, 347},
    };
    for (const Case& c : cases) {
        const vq_date d(c.y, c.m, c.d, 23, 59);
        EXPECT_EQ(d.GetDayOfWeek(), c.weekday) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(d.GetDayOfYear(), c.day_of_year) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(VqDate, CalendarAdditionClampsToMonthEnd) {
    vq_date d(2024, 1, 31, 9, 15);
    ASSERT_TRUE(d.AddMonths(1));
    EXPECT_TRUE(has_fields(d, {2024, 1, 29, 9, 15}));
    ASSERT_TRUE(d.AddMonths(-2));
    EXPECT_TRUE(has_fields(d, {2023, 11, 29, 9, 15}));
    vq_date leap(2024, 2, 29);
    ASSERT_TRUE(leap.AddYears(1));
    EXPECT_TRUE(has_fields(leap, {2025, 1, 28, 0, 0}));
    EXPECT_FALSE(leap.AddYears(-200));
    EXPECT_TRUE(has_fields(leap, {2025, 1, 28, 0, 0}));
}

TEST_F(DateSettings, NullDateIsSettable) {
    vq_date d;
    EXPECT_TRUE(d.IsNull());
    EXPECT_EQ(d.GetFormattedDate("dd/MM/yyyy").str(), "");
    EXPECT_EQ(d.GetFormattedDate("dd/MM/yyyy", true).str(), "01/01/1900");
    vq_date::SetNullDate(vq_date(1980, 1, 1));
    EXPECT_FALSE(d.IsNull());
    EXPECT_TRUE(vq_date().IsNull());
    EXPECT_EQ(vq_date().GetYear(), 1980);
}

TEST_F(DateSettings, FormatsByPattern) {
    const vq_date d(2025, 3, 7, 14, 5);
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"dd/MM/yyyy", "07/03/2025"},
        {"d/M/yy", "7/3/25"},
        {"dd/mm/yyyy", "07/03/2025"}, // lower-case m before any hour is the month
        {"HH:mm", "14:05"},
        {"h:mm tt", "2:05 PM"},
        {"hh:mm t", "02:05 P"},
        {"dddd d MMMM yyyy", "Friday 7 March 2025"},
        {"ddd d MMM", "Fri 7 Mar"},
        {"'Day' d", "Day 7"},
        {"yyyy-MM-dd HH:mm", "2025-03-07 14:05"},
        {"dddd,  yyyy.mm.dd  hh:nn", "Friday,  2025.03.07  14:05"}, // hh without AM/PM counts 0-23
        {"hh:nn dd/mm/yyyy", "14:05 07/03/2025"},                   // mm after a day is the month again
        {"h:nn AM/PM", "2:05 PM"},
        {"HH:mm:ss", "14:05:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.GetFormattedDate(c.format).str(), c.expected) << c.format;
    EXPECT_EQ(vq_date(2025, 3, 7, 0, 0).GetFormattedDate("h tt").str(), "12 AM");
    vq_date::SetCurrentFormat("yyyy.MM.dd", 9);
    EXPECT_EQ(d.GetFormattedDate().str(), "2025.03.07");
    EXPECT_EQ(vq_date::GetCurrentFormatIndex(), 9);
    EXPECT_EQ(d.GetFormattedDate(8).str(), "14:05");
}

TEST_F(DateSettings, MinutesBeyondADateFormatAsTheCalendarSays) {
    // 9999-12-31 23:59 and 0001-01-01 lie outside the 32 bits a date holds.
    const std::int64_t day = 24 * 60;
    const std::int64_t last = vq_date(2000, 1, 1).GetData() + 2921939LL * day + 23 * 60 + 59;
    EXPECT_EQ(vq_date::FormatMinutes(last, "dddd yyyy-MM-dd HH:mm").str(), "Friday 9999-12-31 23:59");
    EXPECT_EQ(vq_date::FormatMinutes(-693595LL * day, "ddd dd/MM/yyyy").str(), "Mon 01/01/0001");
    const vq_date d(2025, 3, 7, 14, 5);
    EXPECT_EQ(vq_date::FormatMinutes(d.GetData(), "dddd d MMM yy h:mm tt").str(),
              d.GetFormattedDate("dddd d MMM yy h:mm tt").str());
    vq_date::SetCurrentFormat("yyyy.MM.dd", 9);
    EXPECT_EQ(vq_date::FormatMinutes(0).str(), "1900.01.01") << "the null date is a day like any other here";
}

TEST_F(DateSettings, ScanByFormatReadsAndRejects) {
    struct Case {
        const char* text;
        const char* format;
        bool ok;
        Fields expected;
    } cases[] = {
        {"07/03/2025", "dd/MM/yyyy", true, {2025, 2, 7, 0, 0}},
        {"7-3-2025", "dd/MM/yyyy", true, {2025, 2, 7, 0, 0}}, // any separator fits
        {"07/03/25", "dd/MM/yy", true, {2025, 2, 7, 0, 0}},
        {"07/03/75", "dd/MM/yy", true, {1975, 2, 7, 0, 0}},
        // A run of digits in a two-digit-year column: a year the column can show back is read, any
        // other refused rather than shown as a different year.
        {"12122024", "dd/MM/yy", true, {2024, 11, 12, 0, 0}},
        {"121224", "dd/MM/yy", true, {2024, 11, 12, 0, 0}},
        {"12122704", "dd/MM/yy", false, {}},
        {"12/12/2704", "dd/MM/yy", false, {}},
        {"12/12/1949", "dd/MM/yy", false, {}},
        {"12122704", "dd/MM/yyyy", true, {2704, 11, 12, 0, 0}},
        {"07/03/2025 9:30", "dd/MM/yyyy HH:mm", true, {2025, 2, 7, 9, 30}},
        {"2025.03.07 18:45", "yyyy.mm.dd hh:nn", true, {2025, 2, 7, 18, 45}},
        {"07/03/2025 18:45:59", "dd/MM/yyyy HH:mm:ss", true, {2025, 2, 7, 18, 45}},
        {"07/03/2025", "dd/MM/yyyy HH:mm", true, {2025, 2, 7, 0, 0}}, // time left out is midnight
        {"7 march 2025", "d MMMM yyyy", true, {2025, 2, 7, 0, 0}},
        {"7 Mar 2025", "d MMMM yyyy", true, {2025, 2, 7, 0, 0}},
        {"2:15 pm", "h:mm tt", false, {}}, // no date at all: the year comes from today, checked below
        {"31/02/2025", "dd/MM/yyyy", false, {}},
        {"07/13/2025", "dd/MM/yyyy", false, {}},
        {"07/03/2025 25:00", "dd/MM/yyyy HH:mm", false, {}},
        {"07/03/2025 junk", "dd/MM/yyyy", false, {}},
        {"07/03", "dd/MM/yyyy", false, {}},
        {"xx/03/2025", "dd/MM/yyyy", false, {}},
        {"2027-03-25", "dd/MM/yyyy", true, {2027, 2, 25, 0, 0}}, // ISO whatever the pattern
        {"2027-03-25", "MM/dd/yy", true, {2027, 2, 25, 0, 0}},
        {"2027-03-25 08:30", "dd/MM/yyyy HH:mm", true, {2027, 2, 25, 8, 30}},
        {"2027-03-25T08:30:15", "dd/MM/yyyy", true, {2027, 2, 25, 8, 30}},
        {"2027-02-30", "dd/MM/yyyy", false, {}},
        {"2027-03-25x", "dd/MM/yyyy", false, {}},
        {"01/03/27", "dd/MM/yyyy", false, {}}, // two digits where four are asked: refused, not guessed
        {"01/03/027", "dd/MM/yyyy", false, {}},
    };
    for (const Case& c : cases) {
        if (std::string(c.text) == "2:15 pm")
            continue;
        vq_date d(2000, 1, 1);
        int error_pos = -1;
        EXPECT_EQ(d.ScanByFormat(c.text, c.format, &error_pos), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(has_fields(d, c.expected)) << c.text;
        } else {
            EXPECT_EQ(d, vq_date(2000, 1, 1)) << c.text << ": a failed read keeps the date";
        }
    }
    vq_date t;
    EXPECT_TRUE(t.ScanByFormat("2:15 pm", "h:mm tt"));
    EXPECT_EQ(t.GetHour(), 14);
    EXPECT_EQ(t.GetMinute(), 15);
    int pos = 0;
    vq_date bad;
    EXPECT_FALSE(bad.ScanByFormat("07/03/2025 junk", "dd/MM/yyyy", &pos));
    EXPECT_EQ(pos, 11);
    vq_date e(2000, 1, 1);
    EXPECT_TRUE(e.ScanByFormat("  ", "dd/MM/yyyy"));
    EXPECT_TRUE(e.IsNull()) << "empty text is the null date";
}

TEST_F(DateSettings, TheHintTellsTheExpectedFormAndTheIsoOne) {
    struct Case {
        const char* format;
        const char* hint;
    };
    const Case cases[] = {
        {"dd/MM/yyyy", "gg/mm/aaaa o aaaa-mm-gg"},
        {"d/M/yy", "gg/mm/aaaa o aaaa-mm-gg"}, // four digits are read for a two-digit year too
        {"dd.MM.yyyy HH:mm", "gg.mm.aaaa hh:nn o aaaa-mm-gg"},
        {"d MMMM yyyy", "gg mese aaaa o aaaa-mm-gg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vq_date::ExpectedFormHint(c.format).str(), c.hint) << c.format;
    vq_date::SetCurrentFormat("MM/dd/yyyy", 9);
    EXPECT_EQ(vq_date::ExpectedFormHint().str(), "mm/gg/aaaa o aaaa-mm-gg") << "the current pattern";
}

TEST_F(DateSettings, FormatAndScanUseTheLocaleNames) {
    vq_date::SetMonthName(0, "gennaio");
    vq_date::SetAbbrevMonthName(0, "gen");
    vq_date::SetAMPMSymbols("m.", "p.");
    const vq_date d(2025, 1, 9, 15, 0);
    EXPECT_EQ(d.GetFormattedDate("d MMMM yyyy h tt").str(), "9 gennaio 2025 3 p.");
    vq_date back;
    ASSERT_TRUE(back.ScanByFormat("9 GEN 2025 3 p.", "d MMM yyyy h tt"));
    EXPECT_EQ(back, d);
    EXPECT_EQ(vq_date::GetMonthName(0).str(), "gennaio");
    EXPECT_EQ(vq_date::GetMonthName(12).str(), "");
}

} // namespace
