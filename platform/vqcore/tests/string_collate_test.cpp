#include "vqcore/string_collate.h"

#include "hyphen_collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vqcore/vq_string.h"

namespace {

class Collation : public ::testing::Test {
protected:
    void TearDown() override { string_collate_fun = m_saved; }
    string_collate_function m_saved = string_collate_fun;
};

using collation_test::ignore_hyphens;

TEST_F(Collation, CompareAnswersSignAndOrdersAbsentTextsFirst) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {nullptr, nullptr, 0}, {nullptr, "x", -1}, {"x", nullptr, 1},   {nullptr, "", -1},
        {"abc", "abd", -1},    {"b", "a", 1},      {"same", "same", 0},
    };
    string_collate_fun = ignore_hyphens; // answers +-7: the result must still be 1 or -1
    for (const Case& c : cases)
        EXPECT_EQ(string_collate_compare(c.a, c.b), c.expected)
            << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    EXPECT_EQ(string_collate_compare("a-b", "ab"), 0);
}

TEST_F(Collation, EqualityNeedsEqualLengthsThenCollation) {
    string_collate_fun = ignore_hyphens;
    struct Case {
        const char* s;
        const char* c;
        bool equal;
    } cases[] = {
        {"ab", "ab", true},    {"a-b", "ab", false}, // collation equal, lengths differ
        {"a-b", "ab-", true},                        // equal lengths, collation equal
        {"ab", "ac", false},   {"", "", true},
        {"", nullptr, false}, // an absent C string equals nothing
        {"x", nullptr, false},
    };
    for (const Case& c : cases) {
        const vq_string s(c.s);
        EXPECT_EQ(vq_string_eq_cstr(s, c.c), c.equal) << c.s << " / " << (c.c ? c.c : "(null)");
        EXPECT_EQ(vq_string_ne_cstr(s, c.c), !c.equal) << c.s;
        if (c.c) {
            EXPECT_EQ(vq_string_eq_vq_string(s, vq_string(c.c)), c.equal) << c.s << " / " << c.c;
            EXPECT_EQ(s == vq_string(c.c), c.equal) << c.s;
        }
    }
}

TEST_F(Collation, DefaultOrderIsCaseAndAccentAwareAndOnlyIdenticalTextsAreEqual) {
    std::vector<std::string> words = {"zeta", "Alpha", "\xC3\xA9t\xC3\xA9", "alpha", "Eta", "beta", "etz"};
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return string_collate_fun(a.c_str(), b.c_str()) < 0;
    });
    const std::vector<std::string> expected = {"Alpha", "alpha", "beta", "Eta", "\xC3\xA9t\xC3\xA9",
                                               "etz",   "zeta"};
    EXPECT_EQ(words, expected);
    EXPECT_NE(string_collate_fun("Alpha", "alpha"), 0);
    EXPECT_EQ(string_collate_fun("\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"), 0);
    // Invalid UTF-8 still orders consistently and only equals itself.
    EXPECT_NE(string_collate_fun("a\xFF", "a\xFE"), 0);
    EXPECT_EQ(string_collate_fun("a\xFF", "a\xFF"), 0);
}

TEST(CaseConversion, Utf8AwareAndLengthPreserving) {
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"Mario Rossi", "MARIO ROSSI", "mario rossi"},
        {"citt\xC3\xA0", "CITT\xC3\x80", "citt\xC3\xA0"},                                     // a grave
        {"\xD0\x96\xD0\xB8\xD0\xB2", "\xD0\x96\xD0\x98\xD0\x92", "\xD0\xB6\xD0\xB8\xD0\xB2"}, // Cyrillic
        {"stra\xC3\x9F"
         "e",
         "STRA\xC3\x9F"
         "E",
         "stra\xC3\x9F"
         "e"},                                   // sharp s has no one-letter upper case
        {"\xC4\xB1x", "\xC4\xB1X", "\xC4\xB1x"}, // dotless i: its upper case "I" is one byte, so it stays
        {"a\xFF"
         "b",
         "A\xFF"
         "B",
         "a\xFF"
         "b"}, // a byte that is not UTF-8 is kept
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const vq_string in(c.in);
        const vq_string up = vq_string_to_upper(in);
        const vq_string low = vq_string_to_lower(in);
        EXPECT_EQ(up.str(), c.upper) << c.in;
        EXPECT_EQ(low.str(), c.lower) << c.in;
        EXPECT_EQ(up.GetLength(), in.GetLength());
        EXPECT_EQ(in.str(), c.in) << "the source is left alone";
    }
    EXPECT_TRUE(vq_string_to_upper(vq_string()).IsEmpty());
}

} // namespace

// Texts quoted from outside (a damaged file, a database's answer) are shown as text: sound UTF-8
// stays, control characters and bytes that are no UTF-8 are written as \xNN, and a long text is cut.
TEST(PrintableText, KeepsTextAndEscapesRawBytes) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "type Task is listed twice", "type Task is listed twice"},
        {"accents and line breaks stay", "caf\xc3\xa9\n\tx", "caf\xc3\xa9\n\tx"},
        {"control characters",
         std::string("a\x01"
                     "b\x1b[2Jc\0d",
                     10),
         "a\\x01b\\x1B[2Jc\\x00d"},
        {"a byte that is no UTF-8", "name \xff\xfe", "name \\xFF\\xFE"},
        {"a cut sequence", "x\xe2\x82", "x\\xE2\\x82"},
        {"an overlong form", "\xc0\xaf", "\\xC0\\xAF"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"delete", "a\x7f", "a\\x7F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable_text(c.in), c.out) << c.name;
    const std::string cut = printable_text(std::string(5000, 'a'), 100);
    EXPECT_EQ(cut, std::string(100, 'a') + "...");
}
