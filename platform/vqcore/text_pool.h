// Blocks for short texts, in size classes of 8 bytes up to 64, without the heap's own header word.
// A project keeps a text or two per item (names, codes) of a dozen bytes each: the heap takes 32 bytes
// for each of them, a class of 24 bytes here. Each thread takes and gives blocks through a small store
// of its own, and only a store that runs empty or overfull visits the shared one under a lock, so a
// script that makes and drops texts by the million does not wait on other threads. A block given back
// waits for the next text of its class: the pool's room stays with the process.
#pragma once

#include <cstddef>

namespace vq_text_pool {

// Blocks up to this many bytes come from the pool.
inline constexpr std::size_t largest_block = 64;

// The bytes of the block that holds `bytes` (up to largest_block): the next multiple of 8.
constexpr std::size_t block_bytes(std::size_t bytes) noexcept {
    return (bytes + 7) & ~std::size_t(7);
}

// A block of at least `bytes` bytes (1..largest_block), 8-byte aligned, uninitialised.
void* take(std::size_t bytes);
// Gives back a block taken for `bytes`, or for more bytes than these (a block may serve a smaller
// class than it was taken for; never a larger one).
void give(void* block, std::size_t bytes) noexcept;

// The bytes the pool has taken from the heap for its blocks, in use or waiting.
std::size_t chunk_bytes() noexcept;

} // namespace vq_text_pool
