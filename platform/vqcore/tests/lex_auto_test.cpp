#include "vqcore/lex_auto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> codes(const std::string& text, bool extended) {
    Lex_auto lx(text);
    std::vector<int> out;
    for (int c = lx.lexem_ex(extended); c != -1; c = lx.lexem_ex(extended))
        out.push_back(c);
    return out;
}

// One token alone: code and, where it differs from the whole text, the lexeme.
struct Single {
    const char* text;
    int code;
};

TEST(LexAuto, EveryCodeWithItsSpellings) {
    const Single cases[] = {
        {"abc", 50},
        {"_x1", 50},
        {"SELF", 50},
        {"self", 50},
        {"element", 50},
        {"system", 50},
        {"settings", 50},
        {"data", 50},
        {"UserInput", 50},
        {"choice", 50},
        {"Target", 50},
        {"allInstances", 50},
        {"&H1F", 100},
        {"&hff", 100},
        {"0x1F", 100},
        {"123", 101},
        {"4294967295", 101},
        {"4294967296", 102},
        {"10.5", 102},
        {"1.5E3", 102},
        {"2e-3", 102},
        {".5", 102},
        {"#2024-01-31#", 105},
        {"#2024-01-31 12:30#", 106},
        {"=", 140},
        {"<>", 141},
        {"<", 142},
        {">", 143},
        {"<=", 144},
        {">=", 145},
        {"+", 150},
        {"-", 151},
        {"*", 152},
        {"/", 153},
        {"|", 159},
        {"(", 162},
        {")", 163},
        {",", 170},
        {".", 171},
        {"&", 178},
        {"as", 180},
        {"AS", 180},
        {":", 180},
        {"::", 181},
        {":=", 184},
        {"\n", 800},
        {"\r\n", 800},
        {"\r", 800},
        {";", 801},
        {" \t ", 888},
        {"' note", 997},
        {"'$ described", 997},
        {"\"abc", 998},
        {"\"a\"\"b\"", 999},
        {"\"\"", 999},
        {"\xFF"
         "raw\nline\xFF",
         999},
        {"\xFF"
         "open",
         998},
        {"type", 1008},
        {"End", 1009},
        {"FUNCTION", 1010},
        {"sub", 1011},
        {"property", 1012},
        {"inv", 1015},
        {"method", 1016},
        {"Context", 1016},
        {"private", 1017},
        {"declare", 1018},
        {"obsolete", 1019},
        {"shared", 1020},
        {"const", 1021},
        {"if", 1040},
        {"then", 1041},
        {"else", 1042},
        {"elseif", 1043},
        {"while", 1044},
        {"for", 1045},
        {"each", 1046},
        {"in", 1047},
        {"to", 1048},
        {"step", 1050},
        {"new", 1052},
        {"next", 1055},
        {"do", 1056},
        {"loop", 1057},
        {"null", 1058},
        {"True", 1059},
        {"false", 1060},
        {"nothing", 1061},
        {"dim", 1071},
        {"return", 1076},
        {"until", 1077},
        {"wend", 1078},
        {"begin", 1080},
        {"pre", 1081},
        {"post", 1082},
        {"exit", 2021},
        {"xor", 2051},
        {"OR", 2052},
        {"mod", 2053},
        {"not", 2054},
        {"is", 2055},
        {"like", 2056},
        {"AND", 2057},
        {"div", 2058},
        {"{", 0},
        {"?", 0},
        {"@", 0},
        {"#x", 0},
    };
    for (const auto& c : cases) {
        Lex_auto lx(c.text);
        EXPECT_EQ(lx.lexem_ex(true), c.code) << '"' << c.text << '"';
        if (c.code != 0) {
            EXPECT_EQ(lx.lexem_ex(true), -1) << '"' << c.text << "\" should be one token";
        }
    }
}

struct Sequence {
    const char* name;
    const char* text;
    bool extended;
    std::vector<int> expected;
};

TEST(LexAuto, Sequences) {
    const Sequence cases[] = {
        {"plain read skips blanks only", "a = 1 ' c\nb", false, {50, 140, 101, 997, 800, 50}},
        {"extended read keeps blanks", "a = 1", true, {50, 888, 140, 888, 101}},
        {"no blank before =", "E= 255", false, {50, 140, 101}},
        {"member call", "self.GetIconKey4Item (X)", false, {50, 171, 50, 162, 50, 163}},
        {"owner separator against colon",
         "context T::O()\npre: x",
         false,
         {1016, 50, 181, 50, 162, 163, 800, 1081, 180, 50}},
        {"cut string stops at the line end", "\"ab\ncd", false, {998, 800, 50}},
        {"doubled quote stays inside", "\"a\"\" b\" c", false, {999, 50}},
        {"words in strings are no identifiers", "\"UserInput\"", false, {999}},
        {"raw string spans lines", "T = \xFFline1\nline2\xFF;x", false, {50, 140, 999, 801, 50}},
        {"CRLF is one line end", "a\r\n\r\nb", false, {50, 800, 800, 50}},
        {"minus of a negative number", "1;-2;3", false, {101, 801, 151, 101, 801, 101}},
        {"keyword as member name", "element.Type", false, {50, 171, 1008}},
        {"stray bytes", "{x}", false, {0, 50, 0}},
        {"options source", "dim opts as Task = 1", false, {1071, 50, 180, 50, 140, 101}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes(c.text, c.extended), c.expected) << c.name;
}

TEST(LexAuto, LexemeTextPositionsAndLines) {
    Lex_auto lx("a\n  \"x\"\"y\" ' c\r\nfoo");
    EXPECT_EQ(lx.lexem(), 50);
    EXPECT_EQ(lx.lexem(), 800);
    EXPECT_EQ(lx.lexem(), 999);
    EXPECT_EQ(lx.lexem_string(), "\"x\"\"y\"");
    EXPECT_EQ(lx.string_value(), "x\"y");
    EXPECT_EQ(lx.token_line(), 1);
    EXPECT_EQ(lx.token_start() - lx.line_start(), 2u);
    EXPECT_EQ(lx.lexem(), 997);
    EXPECT_EQ(lx.lexem_string(), "' c");
    EXPECT_EQ(lx.lexem(), 800);
    EXPECT_EQ(lx.lexem(), 50);
    EXPECT_EQ(lx.lexem_string(), "foo");
    EXPECT_EQ(lx.token_line(), 2);
    EXPECT_EQ(lx.lexem(), -1);
    EXPECT_EQ(lx.lexem(), -1) << "end of text repeats";

    Lex_auto raw("\xFF"
                 "a\"b\xFF");
    EXPECT_EQ(raw.lexem(), 999);
    EXPECT_EQ(raw.string_value(), "a\"b");
}

TEST(LexAuto, RestartInStringState) {
    // A string opened on an earlier line goes on until its closing quote.
    Lex_auto lx("rest of it\" + x");
    lx.set_string_state(true);
    EXPECT_EQ(lx.lexem(), 999);
    EXPECT_EQ(lx.lexem_string(), "rest of it\"");
    EXPECT_FALSE(lx.in_string_state());
    EXPECT_EQ(lx.lexem(), 150);
    EXPECT_EQ(lx.lexem(), 50);

    Lex_auto open("still open");
    open.set_string_state(true);
    EXPECT_EQ(open.lexem(), 998);
    EXPECT_TRUE(open.in_string_state());
}

TEST(RewriteUserInput, Rule) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Caption", "Caption = UserInput"},
        {"self.SetCaption(UserInput)", "self.SetCaption(UserInput)"},
        {"Amount = userinput * 2", "Amount = userinput * 2"},
        {"X = USERINPUT", "X = USERINPUT"},
        {"self.Refresh()", "self.Refresh()"},
        {"self.Refresh()  ", "self.Refresh()  "},
        {"self.Refresh() ' done\n", "self.Refresh() ' done\n"},
        {"GetRow(1).Amount", "GetRow(1).Amount = UserInput"},
        {"\"UserInput\"", "\"UserInput\" = UserInput"},
        {"UserInputs", "UserInputs = UserInput"},
        {"MyUserInput", "MyUserInput = UserInput"},
        {"Caption = UserInput", "Caption = UserInput"},
        {"x ' note", "x = UserInput ' note"},
        {"Caption\n' note\n", "Caption = UserInput\n' note\n"},
        {"' only a comment", "' only a comment"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        rewrite_userinput_keyword(s);
        EXPECT_EQ(s, c.out) << '"' << c.in << '"';
        rewrite_userinput_keyword(s);
        EXPECT_EQ(s, c.out) << "rewriting again changes nothing: " << c.in;
    }
}

} // namespace
