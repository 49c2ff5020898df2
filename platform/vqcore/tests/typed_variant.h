#pragma once
// A variant reset to a given type, as the tests of the variant build their operands.

#include "vqcore/variant.h"

#include <cstdint>

inline variant typed(std::uint32_t type) {
    variant v;
    v.Reset(type);
    return v;
}
