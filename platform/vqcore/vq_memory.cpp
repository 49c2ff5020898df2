#include "vqcore/vq_memory.h"

#include <cstring>
#include <new>
#include <stdexcept>

vq_memory::vq_memory(const void* data, std::size_t size, int type) : m_nType(type) {
    SetData(data, size);
}

bool vq_memory::CreateMemData(std::size_t size, int type) {
    try {
        std::vector<unsigned char> block(size, 0);
        m_data.swap(block);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    m_nType = type;
    return true;
}

void vq_memory::SetData(const void* data, std::size_t size) {
    if (!data || size == 0) {
        m_data.clear();
        return;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    m_data.assign(p, p + size);
}

void vq_memory::Empty() noexcept {
    m_data.clear();
    m_data.shrink_to_fit();
}
