#include "vqcore/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The C library's locale switched to a decimal-comma one for the test's length, where one exists.
class Comma_locale : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"it_IT.UTF-8", "de_DE.UTF-8"})
            if (std::setlocale(LC_ALL, name) != nullptr)
                return;
        GTEST_SKIP() << "neither it_IT.UTF-8 nor de_DE.UTF-8 is generated on this machine";
    }
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST_F(Comma_locale, ReadsThePointFormAndHowFarItRead) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        std::size_t used; // 0: no number
        double value;
    } cases[] = {
        {"1.5", 3, 1.5},      {"  -0.25;", 7, -0.25},
        {"+2e-3x", 5, 0.002}, {".5", 2, 0.5},
        {"7.", 2, 7},         {"1,5", 1, 1}, // a comma is no decimal separator here
        {"1e", 1, 1},                        // an exponent without digits is not read
        {"1e999", 5, inf},                   // beyond a double: an infinity of its sign
        {"-1e999", 6, -inf},  {"123456789e-999", 14, 0},
        {"0.000e999", 9, 0},  {"", 0, 0},
        {"x1", 0, 0},         {"+-1", 0, 0},
        {".", 0, 0},          {"0x10", 1, 0}, // hexadecimal is no form of ours
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(number_text::read_double(c.text, v), c.used) << c.text;
        if (c.used > 0)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -99) << c.text << ": untouched";
        EXPECT_EQ(number_text::leading_double(c.text), c.used > 0 ? c.value : 0.0) << c.text;
    }
    double v = 0;
    EXPECT_TRUE(number_text::parse_double(" 2.5 ", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(number_text::parse_double("2.5s", v));
    EXPECT_FALSE(number_text::parse_double("2,5", v));
}

TEST_F(Comma_locale, WritesThePointForm) {
    EXPECT_EQ(number_text::format_general(2.5, 15), "2.5");
    EXPECT_EQ(number_text::format_general(0.1 + 0.2, 15), "0.3");
    EXPECT_EQ(number_text::format_general(1e20, 15), "1e+20");
    EXPECT_EQ(number_text::format_general(-1234.5, 6), "-1234.5");
    EXPECT_EQ(number_text::format_fixed(55.756, 2), "55.76");
    EXPECT_EQ(number_text::format_fixed(-0.04, 1), "-0.0");
    EXPECT_EQ(number_text::format_fixed(3, 0), "3");
    EXPECT_EQ(number_text::format_shortest(0.1), "0.1");
    double back = 0;
    const double third = 1.0 / 3;
    ASSERT_TRUE(number_text::parse_double(number_text::format_shortest(third), back));
    EXPECT_EQ(back, third);
}

} // namespace
