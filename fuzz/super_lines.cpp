// The super-lines content. The input is taken as the content's body and given its checksum, so that the
// fuzzer reaches the records behind it; the raw input is read too. Either the content is refused with
// an error and the definitions are left as they were, or it reads into definitions that write back to
// the very same bytes.
#include "fuzz_support.h"

#include "document/super_lines_content.h"

using namespace superlines;

namespace {

void check(const std::vector<std::uint8_t>& bytes) {
    Superline_array lines(1);
    lines[0].name = "kept";
    const Superline_array before = lines;
    std::string error;
    if (!Superlines_archive::read(bytes, lines, error)) {
        if (error.empty())
            fuzz::fail("refused without an error text");
        if (lines != before)
            fuzz::fail("a refused content changed the definitions");
        return;
    }
    if (Superlines_archive::write(lines) != bytes)
        fuzz::fail("definitions read do not write back to the same bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    check(bytes);
    const std::uint32_t crc = detail::crc32(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    check(bytes);
    return 0;
}
