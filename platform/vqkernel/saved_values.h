// What a project's file holds for one item, read without loading the file: the value a property had
// when the project was last saved, for comparing it with the value in memory.
#pragma once

#include "vqcore/variant.h"

#include <cstdint>
#include <string>

namespace kernel::storage {

// The value the archive at `path` keeps for property `slot` of the item (id_hi, id_lo). False when the
// file cannot be read, holds no such item, or the item has no value there; `out` is then left as it
// was. Item references read as empty values: only plain values are compared.
bool read_saved_property(const std::string& path, std::uint32_t id_hi, std::uint32_t id_lo, int slot,
                         variant& out);

} // namespace kernel::storage
