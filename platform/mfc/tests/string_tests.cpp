// CString: value semantics, clamped extraction, searching, editing, trimming, formatting, buffers.
#include <afx.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

TEST(CStringValue, CopiesAreIndependent) {
    CString a("plan");
    CString b = a;
    b += ".qvp";
    b.SetAt(0, 'P');
    EXPECT_EQ(a, "plan");
    EXPECT_EQ(b, "Plan.qvp");
    CString c;
    c = b;
    b.Empty();
    EXPECT_EQ(c, "Plan.qvp");
    EXPECT_TRUE(b.IsEmpty());
    // Null and resource-id pointers give the empty text, never a crash.
    EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString(MAKEINTRESOURCE(101)).IsEmpty());
    EXPECT_EQ(CString('-', 3), "---");
    EXPECT_EQ(CString("abcdef", 3), "abc");
}

TEST(CStringValue, ExtractionClampsToTheText) {
    const CString s("abcdef");
    const struct {
        const char* what;
        CString got;
        const char* expected;
    } cases[] = {
        {"Mid from inside", s.Mid(2), "cdef"},
        {"Mid with count", s.Mid(1, 3), "bcd"},
        {"Mid negative start", s.Mid(-2, 3), "abc"},
        {"Mid count past end", s.Mid(4, 10), "ef"},
        {"Mid start past end", s.Mid(9), ""},
        {"Mid negative count", s.Mid(1, -1), ""},
        {"Left too many", s.Left(10), "abcdef"},
        {"Left negative", s.Left(-1), ""},
        {"Right", s.Right(2), "ef"},
        {"Right too many", s.Right(99), "abcdef"},
        {"SpanIncluding", CString("aabxa").SpanIncluding("ab"), "aab"},
        {"SpanExcluding", CString("key=value").SpanExcluding("=;"), "key"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_THROW(s.GetAt(6), std::out_of_range);
    EXPECT_THROW(CString(s).SetAt(-1, 'x'), std::out_of_range);
}

TEST(CStringValue, SearchAnswersIndexOrMinusOne) {
    const CString s("a.b.c");
    const struct {
        const char* what;
        int got;
        int expected;
    } cases[] = {
        {"first char", s.Find('.'), 1},
        {"char from start", s.Find('.', 2), 3},
        {"char start past end", s.Find('.', 9), -1},
        {"char negative start", s.Find('.', -1), -1},
        {"substring", s.Find("b.c"), 2},
        {"substring missing", s.Find("x"), -1},
        {"substring from start", s.Find(".", 4), -1},
        {"reverse", s.ReverseFind('.'), 3},
        {"reverse missing", s.ReverseFind('x'), -1},
        {"one of", s.FindOneOf("cb"), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(CStringValue, EditingOperations) {
    const struct {
        const char* what;
        const char* start;
        std::function<int(CString&)> edit;
        int result;
        const char* expected;
    } cases[] = {
        {"replace text", "a--b--c", [](CString& s) { return s.Replace("--", "+"); }, 2, "a+b+c"},
        {"replace growing, no rescans", "aa", [](CString& s) { return s.Replace("a", "aa"); }, 2, "aaaa"},
        {"replace empty pattern does nothing", "ab", [](CString& s) { return s.Replace("", "x"); }, 0, "ab"},
        {"replace char", "a/b/c", [](CString& s) { return s.Replace('/', '\\'); }, 2, "a\\b\\c"},
        {"remove char", "1,234,567", [](CString& s) { return s.Remove(','); }, 2, "1234567"},
        {"insert char", "ac", [](CString& s) { return s.Insert(1, 'b'); }, 3, "abc"},
        {"insert past end appends", "ab", [](CString& s) { return s.Insert(9, "cd"); }, 4, "abcd"},
        {"delete clamps count", "abcdef", [](CString& s) { return s.Delete(4, 9); }, 4, "abcd"},
        {"delete past end", "ab", [](CString& s) { return s.Delete(5); }, 2, "ab"},
    };
    for (const auto& c : cases) {
        CString s(c.start);
        EXPECT_EQ(c.edit(s), c.result) << c.what;
        EXPECT_EQ(s, c.expected) << c.what;
    }
}

TEST(CStringValue, TrimmingAndCase) {
    const struct {
        const char* what;
        const char* start;
        std::function<void(CString&)> edit;
        const char* expected;
    } cases[] = {
        {"trim whitespace", " \t a b \r\n", [](CString& s) { s.Trim(); }, "a b"},
        {"trim left", "  ab  ", [](CString& s) { s.TrimLeft(); }, "ab  "},
        {"trim right", "  ab  ", [](CString& s) { s.TrimRight(); }, "  ab"},
        {"trim char", "xxabxx", [](CString& s) { s.Trim('x'); }, "ab"},
        {"trim set", "-=ab=-", [](CString& s) { s.TrimRight("=-"); }, "-=ab"},
        {"trim everything", "    ", [](CString& s) { s.Trim(); }, ""},
        {"upper keeps UTF-8 bytes", "caff\xC3\xA8 z", [](CString& s) { s.MakeUpper(); }, "CAFF\xC3\xA8 Z"},
        {"lower", "MiXeD", [](CString& s) { s.MakeLower(); }, "mixed"},
        {"reverse", "abc", [](CString& s) { s.MakeReverse(); }, "cba"},
    };
    for (const auto& c : cases) {
        CString s(c.start);
        c.edit(s);
        EXPECT_EQ(s, c.expected) << c.what;
    }
}

TEST(CStringValue, ComparisonsAndConcatenation) {
    EXPECT_EQ(CString("abc").Compare("abd"), -1);
    EXPECT_EQ(CString("b").Compare("a"), 1);
    EXPECT_EQ(CString("Plan").CompareNoCase("PLAN"), 0);
    EXPECT_LT(CString("apple").CompareNoCase("Banana"), 0);
    EXPECT_GT(CString("abc").CompareNoCase("AB"), 0);
    EXPECT_TRUE(CString("a") < "b");
    EXPECT_TRUE("b" > CString("a"));
    EXPECT_TRUE(CString("x") != CString("y"));
    EXPECT_EQ("<" + CString("x") + '>' + ">", "<x>>");
    EXPECT_EQ('[' + CString("y"), "[y");
}

TEST(CStringValue, FormatAndBuffers) {
    CString s;
    s.Format("%s_%03d_%.2f", "File", 7, 2.5);
    EXPECT_EQ(s, "File_007_2.50");
    s.Format("%s", std::string(5000, 'z').c_str());
    EXPECT_EQ(s.GetLength(), 5000);

    CString b("keep");
    char* p = b.GetBuffer(64);
    EXPECT_EQ(std::strncmp(p, "keep", 4), 0);
    std::strcpy(p, "written by C");
    b.ReleaseBuffer();
    EXPECT_EQ(b, "written by C");
    p = b.GetBuffer(0);
    b.ReleaseBuffer(7);
    EXPECT_EQ(b, "written");
    p = b.GetBufferSetLength(3);
    p[2] = 'I';
    b.ReleaseBuffer(3);
    EXPECT_EQ(b, "wrI");
}

} // namespace
