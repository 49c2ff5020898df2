#include "vqcore/vq_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "vqcore/vq_exception.h"

namespace {

// Restores the process-wide and thread formats a test changes.
class NumberFormats : public ::testing::Test {
protected:
    void TearDown() override {
        vq_number::SetNumberFormatChars(',', '.', 3, 2);
        vq_number::SetCurrencyFormatChars(',', '.', 3, 2);
        vq_number::PrepareDefaultFormatStr();
        vq_number::SetFormatString("");
        vq_number::SetFormatMode(0);
    }
};

TEST(VqNumber, FromDoubleRoundsHalfAwayFromZero) {
    struct Case {
        double in;
        int precision;
        std::int64_t hundredths;
    } cases[] = {
        {1.005, 2, 101},
        {-1.005, 2, -101},
        {2.675, 2, 268},
        {0.125, 2, 13},
        {0.124999, 2, 12},
        {1.25, 1, 130},
        {-1.25, 1, -130},
        {2.5, 0, 300},
        {-2.5, 0, -300},
        {1e-9, 2, 0},
        {2e7, 2, 2000000000}, // large values gain no hundredths
        {-8e9, 0, -800000000000},
        {123456789.01, 2, 12345678901},
        {7.0, 5, 700}, // precision outside 0..2 counts as 2
        {std::numeric_limits<double>::quiet_NaN(), 2, 0},
        {std::numeric_limits<double>::infinity(), 2, 0},
        {1e300, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vq_number(c.in, c.precision).GetRaw(), c.hundredths)
            << c.in << " precision " << c.precision;
}

TEST(VqNumber, ArithmeticIsExactAndRounds) {
    const vq_number a("10.10");
    const vq_number b("3");
    EXPECT_EQ((a + b).GetRaw(), 1310);
    EXPECT_EQ((a - b).GetRaw(), 710);
    EXPECT_EQ((a * b).GetRaw(), 3030);
    EXPECT_EQ((a / b).GetRaw(), 337);                              // 3.3666 -> 3.37
    EXPECT_EQ((vq_number("-10") / vq_number("3")).GetRaw(), -333); // -3.333 -> -3.33
    EXPECT_EQ((vq_number("0.05") * vq_number("0.5")).GetRaw(), 3); // 0.025 -> 0.03
    // 0.1 + 0.2 is exactly 0.3 here.
    EXPECT_EQ(vq_number(0.1) + vq_number(0.2), vq_number(0.3));
    EXPECT_EQ(vq_number(-3).Abs(), vq_number(3));
    EXPECT_EQ(vq_number(2.46).Round(1).GetRaw(), 250);
    EXPECT_EQ(vq_number(-2.45).Round(1).GetRaw(), -250);
    EXPECT_EQ(vq_number(7.5).GetLong(), 7);
    EXPECT_EQ(vq_number(-7.5).GetLong(), -7);
    EXPECT_DOUBLE_EQ(vq_number(-7.25).GetDouble(), -7.25);
}

TEST(VqNumber, DivisionByZeroAndOverflowAreErrors) {
    try {
        (void)(vq_number(1) / vq_number(0));
        FAIL();
    } catch (const variant_error& e) {
        EXPECT_EQ(e.code(), 52);
    }
    const vq_number big = vq_number::FromRaw(std::numeric_limits<std::int64_t>::max() / 100);
    EXPECT_THROW((void)(big * big), vq_exception);
    EXPECT_THROW((void)(big + big), vq_exception);
}

TEST(VqNumber, TheEdgesOfTheRangeStayExact) {
    const std::int64_t max = vq_number::max_raw;
    const vq_number top = vq_number::FromRaw(max);
    const vq_number bottom = vq_number::FromRaw(-max);
    EXPECT_EQ((-top).GetRaw(), -max);
    EXPECT_EQ((-bottom).GetRaw(), max);
    EXPECT_EQ(bottom.Abs().GetRaw(), max);
    EXPECT_EQ(bottom.GetCurrency(), -max * 100);
    // Outside the range there is no number: out of a file, a negation or a rounding alike.
    for (const std::int64_t raw : {max + 1, -max - 1, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()})
        EXPECT_THROW((void)vq_number::FromRaw(raw), vq_exception) << raw;
    EXPECT_THROW((void)top.Round(0), vq_exception) << "rounds up past the largest number";
    EXPECT_EQ(vq_number::FromRaw(-(max - 60)).Round(0).GetRaw(), -(max - 58));
    // Formatting shows every number with its own sign, rounding it where the pattern asks.
    struct Case {
        vq_number value;
        const char* format;
        const char* expected;
    } cases[] = {
        {bottom, "0.00", "-922337203685477.58"}, {top, "0.00", "922337203685477.58"},
        {bottom, "0", "-922337203685478"},       {top, "#,##0.0", "922,337,203,685,477.6"},
        {vq_number::FromRaw(-4), "0.0", "0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.GetFormattedNumber(c.format, nullptr, 2, false).str(), c.expected) << c.expected;
}

TEST(VqNumber, CurrencyIsTenThousandths) {
    EXPECT_EQ(vq_number::FromCurrency(12345).GetRaw(), 123); // 1.2345 -> 1.23
    EXPECT_EQ(vq_number::FromCurrency(12350).GetRaw(), 124); // 1.2350 -> 1.24
    EXPECT_EQ(vq_number::FromCurrency(-12350).GetRaw(), -124);
    EXPECT_EQ(vq_number(5).GetCurrency(), 50000);
}

TEST_F(NumberFormats, ParsesTextStrictly) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t hundredths;
    } cases[] = {
        {"12.5", true, 1250}, {" -3.456 ", true, -346},
        {"+7", true, 700},    {"1,234.5", true, 123450},
        {".5", true, 50},     {"0.004", true, 0},
        {"0.005", true, 1},   {"", false, 0},
        {"abc", false, 0},    {"12abc", false, 0},
        {"1..2", false, 0},   {"-", false, 0},
        {",5", false, 0},     {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        vq_number n(42);
        EXPECT_EQ(n.SetFromString(c.text), c.ok) << c.text;
        EXPECT_EQ(n.GetRaw(), c.ok ? c.hundredths : 4200) << c.text << ": a failed read keeps the value";
    }
    // The locale's separators: decimal comma and thousands point.
    vq_number::SetNumberFormatChars('.', ',', 3, 2);
    vq_number n;
    EXPECT_TRUE(n.SetFromString("1.234,56"));
    EXPECT_EQ(n.GetRaw(), 123456);
    EXPECT_TRUE(n.SetFromString("2.5")) << "a point that cannot group is the decimal point";
    EXPECT_EQ(n.GetRaw(), 250);
    EXPECT_FALSE(n.SetFromString("1.23,4.5"));
}

TEST_F(NumberFormats, FormatsWithPatternsAndPrecision) {
    struct Case {
        const char* name;
        vq_number value;
        const char* format;
        const char* decimal;
        int precision;
        bool grouping;
        const char* expected;
    } cases[] = {
        {"grouped two decimals", vq_number(1234567.891), "#,##0.00", nullptr, 2, true, "1,234,567.89"},
        {"pattern without grouping", vq_number(1234.5), "0.00", nullptr, 2, true, "1234.50"},
        {"optional decimals", vq_number(12.5), "0.##", nullptr, 2, true, "12.5"},
        {"whole pattern rounds", vq_number(2.5), "0", nullptr, 2, true, "3"},
        {"prefix and suffix", vq_number(-12), "EUR #,##0.00 net", nullptr, 2, true, "-EUR 12.00 net"},
        {"decimal symbol given", vq_number(3.25), "0.00", ",", 2, true, "3,25"},
        {"precision -2 drops zeros", vq_number(4), "", nullptr, -2, false, "4"},
        {"precision -2 keeps needed", vq_number(4.5), "", nullptr, -2, false, "4.5"},
        {"precision 1 grouping", vq_number(12345.67), nullptr, nullptr, 1, true, "12,345.7"},
        {"negative below one", vq_number(-0.5), "#.00", nullptr, 2, true, "-.50"},
        {"zero with hashes", vq_number(0), "#", nullptr, 2, true, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.GetFormattedNumber(c.format, c.decimal, c.precision, c.grouping).str(), c.expected)
            << c.name;
}

TEST_F(NumberFormats, SettersReachEveryThreadAndDefaultPatterns) {
    vq_number::SetNumberFormatChars('.', ',', 3, 1);
    vq_number::SetCurrencyFormatChars(' ', ',', 3, 2);
    vq_number::PrepareDefaultFormatStr();
    EXPECT_EQ(vq_number(1234.56).GetFormattedNumber(nullptr, nullptr, 2, true).str(), "1.234,56");
    const UI_formats ui = UI_formats::get_ui_formats();
    EXPECT_EQ(ui.decimal_symbol.str(), ",");
    EXPECT_EQ(ui.default_format.str(), "#,##0.#");
    EXPECT_EQ(ui.default_number_format.str(), "#,##0.0");
    EXPECT_EQ(ui.default_currency_format.str(), "#,##0.00");
    std::string other;
    std::thread([&other] { other = vq_number(1234.5).GetFormattedString().str(); }).join();
    EXPECT_EQ(other, "1.234,5") << "a new thread starts from the process-wide settings";
}

} // namespace
