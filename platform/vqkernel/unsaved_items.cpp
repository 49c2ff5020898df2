#include "vqkernel/unsaved_items.h"

#include "vqkernel/qItem.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace kernel::unsaved {

namespace {

struct Record {
    std::mutex mutex;
    std::atomic<bool>& on = g_recording;
    bool lost = false;
    std::unordered_set<std::uint64_t> ids;
};

Record& record() {
    static auto* r = new Record; // notes may come while the process ends
    return *r;
}

} // namespace

std::atomic<bool> g_recording{false};

void note_kept(const qItem* item) noexcept {
    Record& r = record();
    if (!item || !r.on.load(std::memory_order_acquire))
        return;
    const std::uint64_t id = item->GetId();
    std::lock_guard lock(r.mutex);
    if (!r.on.load(std::memory_order_relaxed))
        return;
    try {
        r.ids.insert(id);
    } catch (...) {
        r.lost = true;
    }
}

void start() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.ids.clear();
    r.lost = false;
    r.on.store(true, std::memory_order_release);
}

void stop() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.on.store(false, std::memory_order_release);
    std::unordered_set<std::uint64_t>().swap(r.ids);
    r.lost = false;
}

bool recording() noexcept {
    return record().on.load(std::memory_order_acquire);
}

bool lost() noexcept {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    return r.lost;
}

std::vector<std::uint64_t> take() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    std::vector<std::uint64_t> ids(r.ids.begin(), r.ids.end());
    r.ids.clear();
    return ids;
}

} // namespace kernel::unsaved
