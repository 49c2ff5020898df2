// The kernel's consistency checks of the data: which of them run is a word of switches. The program's
// start-up sets bits 8 to 15 of it from the environment configuration.
#pragma once

#include <cstdint>
#include <string>

struct Qarta_data_consistency_info {
    std::uint32_t flags = 0;
    // The machine a developer repository is checked for (with bit 0x200 of the flags).
    std::string machine;
};

extern Qarta_data_consistency_info qarta_data_consistency_info;
