#pragma once

#include <cstddef>
#include <vector>

// A block of bytes carried by value (variant type 24): opaque blobs, images, item data. The type
// tells its users what the bytes hold; the block does not interpret them.
class vq_memory {
public:
    enum : int {
        type_none = 0,
        type_binary = 1,
        type_bitmap = 3,
        type_ole = 5,
        type_text = 6,
        type_other = 7
    };

    vq_memory() = default;
    vq_memory(const void* data, std::size_t size, int type = type_binary);

    // A zero-filled block of size bytes; answers false (block unchanged) when it cannot be had.
    bool CreateMemData(std::size_t size, int type = type_binary);
    void SetData(const void* data, std::size_t size);
    void Empty() noexcept;

    const unsigned char* GetData() const noexcept { return m_data.empty() ? nullptr : m_data.data(); }
    unsigned char* GetData() noexcept { return m_data.empty() ? nullptr : m_data.data(); }
    std::size_t GetSize() const noexcept { return m_data.size(); }
    bool IsEmpty() const noexcept { return m_data.empty(); }
    int GetType() const noexcept { return m_nType; }
    void SetType(int type) noexcept { m_nType = type; }

    friend bool operator==(const vq_memory& a, const vq_memory& b) noexcept {
        return a.m_nType == b.m_nType && a.m_data == b.m_data;
    }

private:
    std::vector<unsigned char> m_data;
    int m_nType = type_none;
};
