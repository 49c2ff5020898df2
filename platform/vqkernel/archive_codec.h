// How values and items are laid out in an archive's blobs.
#pragma once

#include "vqkernel/kernel_bytes.h"

#include "vqcore/variant.h"

#include <cstdint>
#include <functional>

class qItem;

namespace kernel::storage {

// Item references are written as ids and found again through `resolve` when read; an id that names no
// item reads as an empty value. A reference to a live 32-bit variable has no meaning in a file: it is
// written as the long value it points to.
void encode_value(Byte_writer& w, const variant& v);
using Item_resolver = std::function<qItem*(std::uint32_t hi, std::uint32_t lo)>;
variant decode_value(Byte_reader& r, const Item_resolver& resolve, int depth = 0);

} // namespace kernel::storage
