#include "figura/grid_item.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Freed blocks are kept per size (grids make many items of a few sizes); a block carries its size in
// front of the item so that delete knows where it goes back.
struct Grid_item_pool {
    std::mutex lock;
    std::map<std::size_t, std::vector<void*>> free_blocks;
    std::atomic<std::size_t> live{0};
};

// Never destroyed: items deleted while the program ends still find it.
Grid_item_pool& pool() {
    static auto* p = new Grid_item_pool;
    return *p;
}

constexpr std::size_t header_size = alignof(std::max_align_t) > sizeof(std::size_t)
                                        ? alignof(std::max_align_t)
                                        : sizeof(std::size_t);
// At most this many free blocks of one size are kept; the rest go back to the heap.
constexpr std::size_t max_kept_per_size = 1024;

void* allocate(std::size_t size) noexcept {
    if (size > static_cast<std::size_t>(-1) - header_size)
        return nullptr;
    Grid_item_pool& p = pool();
    void* block = nullptr;
    {
        std::lock_guard guard(p.lock);
        auto it = p.free_blocks.find(size);
        if (it != p.free_blocks.end() && !it->second.empty()) {
            block = it->second.back();
            it->second.pop_back();
        }
    }
    if (block == nullptr)
        block = std::malloc(header_size + size);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    ++p.live;
    return static_cast<char*>(block) + header_size;
}

void release(void* item) noexcept {
    if (item == nullptr)
        return;
    void* block = static_cast<char*>(item) - header_size;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    Grid_item_pool& p = pool();
    --p.live;
    {
        std::lock_guard guard(p.lock);
        std::vector<void*>& kept = p.free_blocks[size];
        if (kept.size() < max_kept_per_size) {
            kept.push_back(block);
            return;
        }
    }
    std::free(block);
}

} // namespace

CVQGridItem::CVQGridItem(CWnd* pGrid, const RECT& rect) : m_pGrid(pGrid), m_rect(rect) {}

CVQGridItem::~CVQGridItem() = default;

void* CVQGridItem::operator new(std::size_t size) {
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* CVQGridItem::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void CVQGridItem::operator delete(void* p) noexcept {
    release(p);
}

void CVQGridItem::operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}

std::size_t CVQGridItem::GetLiveItemCount() noexcept {
    return pool().live.load();
}

void CVQGridItem::Draw(CDC*) {}

bool CVQGridItem::OnLButtonDown(unsigned, POINT) {
    return false;
}

bool CVQGridItem::OnLButtonDblClk(unsigned, POINT) {
    return false;
}

bool CVQGridItem::OnKeyDown(unsigned, unsigned) {
    return false;
}

bool CVQGridItem::OnChar(unsigned) {
    return false;
}

bool CVQGridItem::SetItemText(const std::string&) {
    return false;
}

bool CVQGridItem::IsExactly(const char* className) const noexcept {
    return className != nullptr && std::strcmp(GetClassName(), className) == 0;
}
