// The super-lines archive content: exact round trips, and refusal of every shortened or damaged form
// without touching the definitions already held.
#include "document/super_lines_content.h"

#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

namespace {

using superlines::Definition_record;
using superlines::Part_record;
using superlines::Superline_array;
using superlines::Superlines_archive;

Part_record part(std::uint8_t fill, std::optional<std::string> first, std::optional<std::string> second,
                 std::size_t elements) {
    Part_record p;
    p.head.fill(fill);
    p.tail.fill(static_cast<std::uint8_t>(fill + 1));
    p.first_text = std::move(first);
    p.second_text = std::move(second);
    for (std::size_t i = 0; i < elements; ++i) {
        std::array<std::uint8_t, 8> e{};
        e.fill(static_cast<std::uint8_t>(i + 1));
        p.elements.push_back(e);
    }
    return p;
}

Superline_array rich_sample() {
    Superline_array lines(3);
    lines[0].value0 = 0xDEADBEEF;
    lines[0].value8 = 7;
    lines[0].value12 = 0xFFFFFFFF;
    lines[0].name = "Recinzione – cantiere";
    lines[0].parts = {part(0x11, "dash", std::nullopt, 3), part(0x22, std::string(), "dot", 0)};
    lines[1].name = std::string(); // an empty name is kept apart from none
    lines[2].parts = {part(0x33, std::nullopt, std::nullopt, 1)};
    return lines;
}

// A sentinel that a refused read must leave untouched.
Superline_array held() {
    Superline_array lines(1);
    lines[0].name = "kept";
    return lines;
}

TEST(SuperLinesContent, RoundTripsExactly) {
    struct Case {
        const char* name;
        Superline_array lines;
    } cases[] = {
        {"empty", {}},
        {"definition without name, parts without texts",
         {Definition_record{1, {part(5, {}, {}, 0)}, 2, 3, {}}}},
        {"rich", rich_sample()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Superlines_archive::write(c.lines);
        Superline_array back = held(); // reading replaces what was held
        std::string error;
        ASSERT_TRUE(Superlines_archive::read(bytes, back, error)) << error;
        EXPECT_EQ(back, c.lines);
        EXPECT_EQ(Superlines_archive::write(back), bytes);
    }
    // An empty array is the header, a zero count and the checksum.
    EXPECT_EQ(Superlines_archive::write({}).size(), 16u);
}

TEST(SuperLinesContent, EveryTruncationIsRefusedAndKeepsTheHeldDefinitions) {
    const auto bytes = Superlines_archive::write(rich_sample());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        Superline_array lines = held();
        std::string error;
        EXPECT_FALSE(Superlines_archive::read(cut, lines, error));
        EXPECT_EQ(error.rfind("Super-lines content (SLCA) refused: ", 0), 0u) << error;
        EXPECT_EQ(lines, held());
    }
}

// One definition named "ab" with one part: first text "x", no second text, one element.
//   0 magic, 4 version, 8 definition count, 12/16/20 values, 24 name marker, 25 name length, 29 name,
//   31 part count, 35 head, 59 first marker, 60 first length, 64 first text, 65 second marker, 66 tail,
//   74 element count, 78 element, 86 checksum.
Superline_array small_sample() {
    Superline_array lines(1);
    lines[0].name = "ab";
    lines[0].parts = {part(9, "x", std::nullopt, 1)};
    return lines;
}

void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rewrites the checksum so that the structural checks themselves are exercised.
void reseal(std::vector<std::uint8_t>& b) {
    put_u32(b, b.size() - 4, superlines::detail::crc32(b.data(), b.size() - 4));
}

TEST(SuperLinesContent, CorruptedCountsAndLengthsAreRefusedWithTheirPlace) {
    ASSERT_EQ(Superlines_archive::write(small_sample()).size(), 90u);
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        bool byte; // write one byte instead of a word
        const char* expected;
    } cases[] = {
        {"huge definition count", 8, 0xFFFFFFFF, false, "impossible definition count 4294967295 at byte 12"},
        {"one definition too many", 8, 2, false, "truncated definition"},
        {"no definitions", 8, 0, false, "74 unexpected bytes at byte 12"},
        {"huge part count", 31, 0x10000000, false, "impossible part count"},
        {"huge element count", 74, 1000, false, "impossible element count 1000 at byte 78"},
        {"name longer than the content", 25, 0xFFFFFFF0, false, "impossible length of name of a definition"},
        {"bad text marker", 24, 7, true, "bad marker of name of a definition"},
        {"other format version", 4, 999, false, "unknown format 999"},
        {"other tag", 0, 'X', true, "not a super-lines content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = Superlines_archive::write(small_sample());
        if (c.byte)
            bytes[c.at] = static_cast<std::uint8_t>(c.value);
        else
            put_u32(bytes, c.at, c.value);
        reseal(bytes);
        Superline_array lines = held();
        std::string error;
        EXPECT_FALSE(Superlines_archive::read(bytes, lines, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(lines, held());
    }
}

TEST(SuperLinesContent, AnyChangedByteIsFoundByTheChecksum) {
    const auto bytes = Superlines_archive::write(rich_sample());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(i);
        auto damaged = bytes;
        damaged[i] ^= 0x20;
        Superline_array lines = held();
        std::string error;
        EXPECT_FALSE(Superlines_archive::read(damaged, lines, error));
        EXPECT_NE(error.find("checksum"), std::string::npos) << error;
        EXPECT_EQ(lines, held());
    }
}

TEST(SuperLinesContent, VersionTestAndDescriptor) {
    struct Case {
        int kind;
        std::int32_t version;
        int answer;
    } cases[] = {{1, 999, 1}, {1, 1000, 16}, {1, 1001, 16}, {2, 999, 1}, {0, 1000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.version);
        EXPECT_EQ(Superlines_archive::version_test(c.kind, c.version), c.answer);
    }
    std::uint16_t version = 0, flags = 0;
    EXPECT_EQ(Superlines_archive::descriptor(0, version, flags), 1);
    EXPECT_EQ(version, 1000);
    EXPECT_EQ(flags, 0x1080);
    version = flags = 0;
    EXPECT_EQ(Superlines_archive::descriptor(1, version, flags), 0);
    EXPECT_EQ(version, 0);
}

Superline_array g_document_lines;
int g_after_reads = 0;

TEST(SuperLinesContent, RegisteredContentWritesAndReadsTheDocumentsDefinitions) {
    // Replaces any earlier registration; every new project document registers its own again.
    ASSERT_TRUE(Superlines_archive::register_content([](CVQSuperDoc*) { return &g_document_lines; },
                                                     [](CVQSuperDoc*) { ++g_after_reads; }));
    const Content_descriptor* d = Content_archive::find(10);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->tag, "SLCA");
    EXPECT_EQ(d->version, 1000);
    EXPECT_EQ(d->convert, nullptr); // nothing older to convert from

    g_document_lines = rich_sample();
    const auto bytes = d->write(nullptr);
    EXPECT_EQ(bytes, Superlines_archive::write(rich_sample()));

    g_document_lines = held();
    std::string error;
    ASSERT_TRUE(d->read(nullptr, bytes, error)) << error;
    EXPECT_EQ(g_document_lines, rich_sample());
    EXPECT_EQ(g_after_reads, 1);

    auto damaged = bytes;
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(d->read(nullptr, damaged, error));
    EXPECT_NE(error.find("refused"), std::string::npos);
    EXPECT_EQ(g_document_lines, rich_sample());
    EXPECT_EQ(g_after_reads, 1);

    Superlines_archive::unregister_content();
    EXPECT_EQ(Content_archive::find(10), nullptr);
    g_document_lines.clear();
}

} // namespace
