// Code points appended as UTF-8: one to four bytes by their size, nothing for a value past U+10FFFF.
#include "vqcore/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, ACodePointAppendsItsBytesAndAValuePastTheLastCharacterNothing) {
    struct Case {
        char32_t c;
        const char* bytes;
    } const cases[] = {
        {U'A', "A"},
        {0xE9, "\xC3\xA9"},             // é
        {0x20AC, "\xE2\x82\xAC"},       // €
        {0x1F600, "\xF0\x9F\x98\x80"},  // beyond the first plane
        {0x10FFFF, "\xF4\x8F\xBF\xBF"}, // the last character
        {0x110000, ""},
    };
    for (const Case& k : cases) {
        std::string out = "x";
        utf8::append(out, k.c);
        EXPECT_EQ(out, std::string("x") + k.bytes) << static_cast<unsigned>(k.c);
    }
}
