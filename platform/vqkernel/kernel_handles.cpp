#include "vqkernel/kernel_handles.h"

#include "vqkernel/kernel_handles_detail.h"

#include "vqcore/vq_assert.h"

#include <mutex>
#include <string>

namespace kernel {

namespace {
constexpr std::uint32_t index_bits = 24;
constexpr std::uint32_t index_mask = (1u << index_bits) - 1;
constexpr std::uint32_t max_slots = index_mask; // slot 0 unused
} // namespace

Handle_table& Handle_table::instance() {
    static Handle_table table;
    return table;
}

Handle_table::Handle_table() : m_impl(new Impl) {}
Handle_table::~Handle_table() {
    delete m_impl;
}

handle_t Handle_table::add(void* object, Handle_kind kind) {
    if (!object || kind == Handle_kind::none)
        throw handle_error("Handle_table::add - null object or no kind");
    std::unique_lock lock(m_impl->mutex);
    std::uint32_t index;
    // Freed slots are reused oldest first, so a stale handle only aliases a new object after its slot
    // went round all 255 generations.
    if (!m_impl->free_slots.empty()) {
        index = m_impl->free_slots.front();
        m_impl->free_slots.pop_front();
    } else {
        if (m_impl->slots.size() > max_slots)
            throw handle_error("Handle_table::add - handle table full");
        index = static_cast<std::uint32_t>(m_impl->slots.size());
        m_impl->slots.emplace_back();
    }
    auto& slot = m_impl->slots[index];
    VQ_ASSERT(!slot.object && slot.kind == Handle_kind::none, "a freed handle slot still holds an object");
    slot.object = object;
    slot.kind = kind;
    ++m_impl->live;
    return (static_cast<std::uint32_t>(slot.generation) << index_bits) | index;
}

void Handle_table::remove(handle_t h) {
    std::unique_lock lock(m_impl->mutex);
    const std::uint32_t index = h & index_mask;
    if (index == 0 || index >= m_impl->slots.size())
        return;
    auto& slot = m_impl->slots[index];
    if (!slot.object || slot.generation != (h >> index_bits))
        return;
    slot.object = nullptr;
    slot.kind = Handle_kind::none;
    slot.generation = static_cast<std::uint8_t>(slot.generation == 255 ? 1 : slot.generation + 1);
    VQ_ASSERT(m_impl->live > 0, "a handle removed from a table that counts none live");
    m_impl->free_slots.push_back(index);
    --m_impl->live;
}

void* Handle_table::lookup(handle_t h, Handle_kind kind) const noexcept {
    std::shared_lock lock(m_impl->mutex);
    const std::uint32_t index = h & index_mask;
    if (index == 0 || index >= m_impl->slots.size())
        return nullptr;
    const auto& slot = m_impl->slots[index];
    if (!slot.object || slot.generation != (h >> index_bits) || slot.kind != kind)
        return nullptr;
    return slot.object;
}

void* Handle_table::resolve(handle_t h, Handle_kind kind, const char* who) const {
    if (void* p = lookup(h, kind))
        return p;
    throw handle_error(std::string(who ? who : "kernel") + " - stale or invalid handle " + std::to_string(h));
}

std::size_t Handle_table::live_count() const noexcept {
    std::shared_lock lock(m_impl->mutex);
    return m_impl->live;
}

} // namespace kernel
