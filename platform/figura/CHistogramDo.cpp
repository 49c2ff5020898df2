#include "figura/CHistogramDo.h"

#include <mutex>
#include <new>

namespace {

// The freed points kept for reuse. Never destroyed: points freed while the program ends still find it.
struct Bar_point_cache {
    std::mutex lock;
    std::vector<void*> free;
};

Bar_point_cache& bar_point_cache() {
    static auto* cache = new Bar_point_cache;
    return *cache;
}

// Beyond this many, freed points go back to the heap.
constexpr std::size_t max_cached_points = 4096;

} // namespace

void* CHistogramBarPoint::operator new(std::size_t size) {
    if (size == sizeof(CHistogramBarPoint)) {
        Bar_point_cache& cache = bar_point_cache();
        const std::lock_guard guard(cache.lock);
        if (!cache.free.empty()) {
            void* p = cache.free.back();
            cache.free.pop_back();
            return p;
        }
    }
    return ::operator new(size);
}

void CHistogramBarPoint::operator delete(void* p, std::size_t size) noexcept {
    if (p == nullptr)
        return;
    if (size == sizeof(CHistogramBarPoint)) {
        Bar_point_cache& cache = bar_point_cache();
        const std::lock_guard guard(cache.lock);
        if (cache.free.size() < max_cached_points) {
            try {
                cache.free.push_back(p);
                return;
            } catch (...) {
                // No room to keep it: it goes back to the heap.
            }
        }
    }
    ::operator delete(p);
}

std::size_t CHistogramBarPoint::GetCachedCount() noexcept {
    Bar_point_cache& cache = bar_point_cache();
    const std::lock_guard guard(cache.lock);
    return cache.free.size();
}

int CHistogramBarData::GetValueIntervalId(double quotient) const noexcept {
    if (m_bounds.empty())
        return -1;
    for (std::size_t i = 0; i < m_bounds.size(); ++i)
        if (quotient <= m_bounds[i])
            return static_cast<int>(i);
    return static_cast<int>(m_bounds.size()) - 1;
}

vq_number CHistogramBarData::GetIntervalValue(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < m_shown.size() ? m_shown[static_cast<std::size_t>(id)]
                                                                    : vq_number(0);
}

CHistogramDo::CHistogramDo(CShapeManager* pManager, bool bTime)
    : CEntityDrawObject(nullptr, 20, pManager), m_bTime(bTime) {}

CHistogramDo::~CHistogramDo() = default;

CXHistogram* CHistogramDo::GetHistogram(int i) const noexcept {
    return i >= 0 && i < GetHistogramBarsNo(false) ? m_bars[static_cast<std::size_t>(i)].histogram : nullptr;
}

CHistogramBarData* CHistogramDo::GetHistogramBar(int i) noexcept {
    return i >= 0 && i < GetHistogramBarsNo(false) ? &m_bars[static_cast<std::size_t>(i)].data : nullptr;
}

void CHistogramDo::AddHistogramBar(CXHistogram* pHistogram, CHistogramBarData data) {
    m_bars.push_back(Bar{pHistogram, std::move(data)});
}
