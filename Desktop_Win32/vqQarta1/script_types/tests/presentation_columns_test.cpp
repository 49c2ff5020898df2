#include "script_types/Presentation_columns.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PresentationColumns, RootTypeIdsAreNormalisedByTheirKindBits) {
    const struct {
        std::uint32_t id, expected;
        const char* what;
    } cases[] = {
        {0x40400101u, 0x40400101u, "bits 18 to 21 clear: as it is"},
        {0x00000000u, 0x00000000u, "no type"},
        {0x40480101u, 0x40400101u, "kind 2: bits 17 to 21 cleared"},
        {0xC04A0101u, 0x40400101u, "kind 2 with bits 17 and 31: both cleared"},
        {0x40440101u, 0u, "kind 1: refused"},
        {0x407C0101u, 0u, "kind 15: refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script_types::normalised_root_type_id(c.id), c.expected) << c.what;
}

} // namespace
