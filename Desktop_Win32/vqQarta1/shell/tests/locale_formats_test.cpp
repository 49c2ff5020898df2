#include "shell/locale_formats.h"

#include "shell_test_support.h"

#include <cstdlib>

namespace {

TEST(LocaleFormats, DatePatternFromTheSampleDate) {
    struct Case {
        const char* sample;
        const char* pattern;
    };
    const Case cases[] = {
        {"05.06.1973", "dd.mm.yyyy"},
        {"6/5/73", "m/d/yy"},
        {"1973-06-05", "yyyy-mm-dd"},
        {"05/06/73", "dd/mm/yy"},
        {"1973. 06. 05.", "yyyy. mm. dd."},
        {"", ""},
        {"09.9", "."}, // digits that are not the sample's are skipped
        {"1", "yyyy"}, // a short text ends the walk
    };
    for (const Case& c : cases)
        EXPECT_STREQ(shell::detail::date_pattern_from_sample(c.sample), c.pattern) << c.sample;
}

TEST(LocaleFormats, GroupSize) {
    struct Case {
        const char* grouping;
        int size;
    };
    const Case cases[] = {{"3;0", 3}, {"0", 3}, {"2;3", 2}, {"", 3}, {"-1", 3}, {"4", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(shell::detail::group_size_from_grouping(c.grouping), c.size) << c.grouping;
}

TEST(LocaleFormats, ThePlainCLocaleGetsDayMonthAndAFourDigitYear) {
    struct Case {
        const char* locale;
        const char* pattern;
    };
    const Case cases[] = {{"C", "dd/MM/yyyy"}, {"C.UTF-8", "dd/MM/yyyy"},   {"POSIX", "dd/MM/yyyy"},
                          {"", "dd/MM/yyyy"},  {"it_IT.UTF-8", "MM/dd/yy"}, {"Ca_ES", "MM/dd/yy"}};
    for (const Case& c : cases)
        EXPECT_STREQ(shell::detail::short_date_format_for(c.locale, vq_string("MM/dd/yy")), c.pattern)
            << c.locale;
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_STREQ(get_short_date_format(), "dd/MM/yyyy");
    ::unsetenv("LC_ALL");
}

class LocaleReport : public Shell_temp_dir {};

TEST_F(LocaleReport, WrittenOnlyWithTheSwitchAsTenQuotedLines) {
    ::setenv("LC_ALL", "C", 1);
    EXPECT_FALSE(set_locale_formats(false, folder()));
    EXPECT_FALSE(std::filesystem::exists(path("os_settings.txt")));

    write(path("os_settings.txt"), "old report\n");
    ASSERT_TRUE(set_locale_formats(true, folder()));
    std::istringstream lines(read(path("os_settings.txt")));
    const char* prefixes[] = {"windows date format = \"",
                              "full english name of the language = \"",
                              "monetary decimal separator = \"",
                              "monetary thousand separator = \"",
                              "group digits no = \"",
                              "currency fraction digits no = \"",
                              "number fraction digits no = \"",
                              "default format string = \"",
                              "default number format string = \"",
                              "default currency format string = \""};
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(n, 10);
        EXPECT_EQ(line.rfind(prefixes[n], 0), 0u) << line;
        EXPECT_EQ(line.back(), '"') << line;
        ++n;
    }
    EXPECT_EQ(n, 10);
    EXPECT_EQ(read(path("os_settings.txt")).find("old report"), std::string::npos);
    ::unsetenv("LC_ALL");
}

TEST_F(LocaleReport, AnUnwritableFolderIsNotAnError) {
    EXPECT_FALSE(set_locale_formats(true, folder("missing")));
    EXPECT_FALSE(get_short_date_format().IsEmpty());
}

} // namespace
