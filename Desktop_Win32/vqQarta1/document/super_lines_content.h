// The super-lines content of project and repository archives (content 10, "SLCA", version 1000): the
// graphics library's super-line definitions, kept in every archive. The bytes are a flat little-endian
// record stream with counts and lengths checked against what is left and a checksum over the whole, so a
// damaged or shortened content is refused and never half-applied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CVQSuperDoc;

namespace superlines {

// One part of a super-line definition. The fixed fields are the graphics library's and are kept exactly.
struct Part_record {
    std::array<std::uint8_t, 24> head{};
    // A missing text differs from an empty one.
    std::optional<std::string> first_text;
    std::optional<std::string> second_text;
    std::array<std::uint8_t, 8> tail{};
    std::vector<std::array<std::uint8_t, 8>> elements;

    bool operator==(const Part_record&) const = default;
};

// One super-line definition.
struct Definition_record {
    std::uint32_t value0 = 0;
    std::vector<Part_record> parts;
    std::uint32_t value8 = 0;
    std::uint32_t value12 = 0;
    std::optional<std::string> name;

    bool operator==(const Definition_record&) const = default;
};

using Superline_array = std::vector<Definition_record>;

// Where the content finds a document's definitions, and what runs once they have been read (the
// document loads the super-line parts from them).
using Array_accessor = Superline_array* (*)(CVQSuperDoc* doc);
using After_read = void (*)(CVQSuperDoc* doc);

namespace detail {
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
} // namespace detail

class Superlines_archive {
public:
    static constexpr std::int32_t content_id = 10;
    static constexpr const char* content_tag = "SLCA";
    static constexpr std::int32_t content_version = 1000;
    static constexpr std::uint16_t descriptor_flags = 0x1080;

    // The content's bytes for the definitions.
    static std::vector<std::uint8_t> write(const Superline_array& lines);
    // Reads the definitions into `out`, replacing what it held. On any fault `out` is left as it was and
    // `error` says what is wrong and where.
    static bool read(const std::vector<std::uint8_t>& data, Superline_array& out, std::string& error);
    // The archive's version question: kind 1 answers 1 for a content older than 1000 (it needs
    // converting), 16 otherwise; any other kind answers 1.
    static int version_test(int kind, std::int32_t version);
    // The one descriptor the content reports: index 0 fills version and flags and answers 1; any other
    // index answers 0.
    static int descriptor(int index, std::uint16_t& version, std::uint16_t& flags);
    // Empties the definitions; a later read fills them again.
    static void release(Superline_array& lines) { lines.clear(); }

    // Enters the content in the kernel's archive registry; false when another content holds the tag.
    static bool register_content(Array_accessor accessor, After_read after_read = nullptr);
    static void unregister_content();
};

} // namespace superlines
