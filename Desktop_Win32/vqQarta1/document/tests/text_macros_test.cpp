#include "document/text_macros.h"

#include <gtest/gtest.h>

namespace {

class Text_macros : public ::testing::Test {
protected:
    void SetUp() override {
        clear_text_macros();
        add_text_macro("Project", "PRJ_NAME", "the project's name");
    }
    void TearDown() override { clear_text_macros(); }
};

TEST_F(Text_macros, TagNamesAreRewrittenBothWays) {
    const std::string long_name(300, 'N');
    add_text_macro(long_name, "LONG_VALUE", "");
    struct Case {
        const char* what;
        std::string names;
        std::string values;
    };
    const Case cases[] = {
        {"tag with format", "Title: <Project%s>", "Title: <PRJ_NAME%s>"},
        {"several tags and terminators", "<Project:x> and <Project>", "<PRJ_NAME:x> and <PRJ_NAME>"},
        {"unknown tag", "<Other%d> <Project>", "<Other%d> <PRJ_NAME>"},
        {"tag name beyond any fixed piece size", "a <" + long_name + "> b", "a <LONG_VALUE> b"},
        {"plain text only", "no tags here", "no tags here"},
        {"unterminated tag at the end", "x <Project", "x <PRJ_NAME"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(macro_names_to_values(c.names), c.values) << c.what;
        EXPECT_EQ(macro_values_to_names(c.values), c.names) << c.what;
    }
    const std::string long_plain(500, 'p');
    EXPECT_EQ(macro_names_to_values(long_plain + "<Project>"), long_plain + "<PRJ_NAME>");
}

TEST_F(Text_macros, EmptyTagNameEndsTheText) {
    EXPECT_EQ(macro_names_to_values("A<>B"), "A");
    EXPECT_EQ(macro_names_to_values("<%s and more"), "");
    EXPECT_EQ(macro_names_to_values(""), "");
}

TEST_F(Text_macros, ListKeepsTheFirstMatchAndRefusesEmptyParts) {
    add_text_macro("", "V", "");
    add_text_macro("N", "", "");
    EXPECT_EQ(text_macro_count(), 1u);
    add_text_macro("Project", "SECOND", "");
    std::string value, description, name;
    ASSERT_TRUE(find_text_macro("Project", value, description));
    EXPECT_EQ(value, "PRJ_NAME");
    EXPECT_EQ(description, "the project's name");
    EXPECT_FALSE(find_text_macro("project", value, description)) << "letter case counts";
    ASSERT_TRUE(find_text_macro_by_value("SECOND", name));
    EXPECT_EQ(name, "Project");
    EXPECT_EQ(text_macro_value("Nothing"), "Nothing");
    EXPECT_EQ(load_text_macros(), 1);
}

TEST(Comma_fields, TrimmedFieldsFromOne) {
    struct Case {
        const char* text;
        int n;
        const char* field;
    };
    const Case cases[] = {
        {"a, b ,c", 2, "b"}, {"a, b ,c", 3, "c"}, {"a, b ,c", 4, ""},
        {" a ", 1, "a"},     {"a,,c", 2, ""},     {"a", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nth_comma_field(c.text, c.n), c.field) << c.text << " #" << c.n;
}

TEST(Macro_pieces, PositionStopsAtTheTerminator) {
    std::size_t position = 0;
    int kind = 0;
    EXPECT_EQ(next_macro_piece("ab<Name%s>", position, kind), "ab");
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(next_macro_piece("ab<Name%s>", position, kind), "Name");
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(next_macro_piece("ab<Name%s>", position, kind), "%s>");
    EXPECT_EQ(next_macro_piece("ab<Name%s>", position, kind), "");
}

} // namespace
