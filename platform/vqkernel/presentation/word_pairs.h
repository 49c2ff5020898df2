// Plain pairs of 32-bit words that the presentation code keeps in dynamic arrays (the texts and type
// words handed to the code rewriter, and the like). A pair the array makes is two zero words.
#pragma once

#include "vqcore/dynamic_array.h"

#include <cstdint>

struct Word_pair_a {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

struct Word_pair_b {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

using Word_pair_a_array = dynamic_array<Word_pair_a>;
using Word_pair_b_array = dynamic_array<Word_pair_b>;
