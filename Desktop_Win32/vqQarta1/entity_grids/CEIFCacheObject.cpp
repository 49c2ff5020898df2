#include "entity_grids/CEIFCacheObject.h"

#include "vqkernel/qItem.h"
#include "vqkernel/sensors.h"

#include <cstdint>
#include <new>

namespace {

void read_on_demand(CFitClient*, long, long, long, void*) {}

iSensor_class s_cacheObjectClass(nullptr, 1, 0, "CEIFCacheObject", {{0, nullptr, 0x404, &read_on_demand}});

// The pool is made before anything can ask for an object, as every other pool of the program.
const int s_poolReady = (CEIFCacheObject__MemoryCache::init(), 1);

} // namespace

iSensor_class& CEIFCacheObject::SensorClass() {
    return s_cacheObjectClass;
}

CEIFCacheObject::CEIFCacheObject(iSensor_class* parent) : CFitClient(1, -1, 0, 0) {
    (void)s_poolReady;
    sensor_set_sensor_class(&s_cacheObjectClass, parent);
}

CEIFCacheObject::~CEIFCacheObject() = default;

void* CEIFCacheObject::operator new(std::size_t size) {
    void* block = size <= sizeof(CEIFCacheObject) ? CEIFCacheObject__MemoryCache::GetNew() : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CEIFCacheObject::operator delete(void* block) noexcept {
    // After the pool was shut down its memory is gone with it: nothing to give back.
    CEIFCacheObject__MemoryCache::Free(block);
}

CEIFCacheObject* CEIFCacheObject::Create(iSensor_class* parent) {
    try {
        return new CEIFCacheObject(parent);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

variant CEIFCacheObject::GetValue(CFitClient* evaluator) {
    if (evaluator != nullptr && evaluator != SensorGetEvaluator()) {
        SensorSetEvaluator(evaluator);
        SensorInvalidate_Idx(0);
    }
    return SensorGetValue_Idx(0);
}

void CEIFCacheObject::Invalidate() {
    SensorInvalidate_Idx(0);
}

// ---- CEIFColumnCache

CEIFColumnCache& CEIFColumnCache::operator=(const CEIFColumnCache& other) {
    if (this != &other)
        m_objects.clear();
    return *this;
}

CEIFColumnCache::CEIFColumnCache(CEIFColumnCache&& other) noexcept
    : m_objects(std::move(other.m_objects)), m_currentRow(other.m_currentRow) {
    other.m_objects.clear();
}

CEIFColumnCache& CEIFColumnCache::operator=(CEIFColumnCache&& other) noexcept {
    if (this != &other) {
        m_objects = std::move(other.m_objects);
        other.m_objects.clear();
        m_currentRow = other.m_currentRow;
    }
    return *this;
}

CEIFCacheObject* CEIFColumnCache::Find(long row) const {
    const auto it = m_objects.find(row);
    return it == m_objects.end() ? nullptr : it->second.get();
}

CEIFCacheObject* CEIFColumnCache::GetCacheObject(long row, const std::string& expression) {
    // Trimmed around the row asked for, so that its neighbours stay.
    m_currentRow = row;
    TrimColumnCache(false);
    if (CEIFCacheObject* object = Find(row))
        return object;
    CEIFCacheObject* object = CEIFCacheObject::Create();
    if (object == nullptr)
        return nullptr;
    object->SensorSetExpression_Idx(0, expression);
    m_objects[row].reset(object);
    return object;
}

void CEIFColumnCache::TrimColumnCache(bool force) {
    if (m_objects.empty() || (!force && m_objects.size() <= trim_threshold))
        return;
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        const long row = it->first;
        const qItem* item = it->second->GetEvaluatorItem();
        const bool near = row >= m_currentRow - keep_distance && row <= m_currentRow + keep_distance;
        if (near && (item == nullptr || !item->is_deleted()))
            ++it;
        else
            it = m_objects.erase(it);
    }
}

void CEIFColumnCache::ClearColumnCache() {
    TrimColumnCache(false);
    for (auto& [row, object] : m_objects)
        object->Invalidate();
}

void CEIFColumnCache::InsertCacheRow(long row) {
    std::map<long, std::unique_ptr<CEIFCacheObject, Deleter>> moved;
    for (auto& [key, object] : m_objects)
        moved.emplace(key >= row ? key + 1 : key, std::move(object));
    m_objects = std::move(moved);
}

void CEIFColumnCache::RemoveCacheRow(long row) {
    m_objects.erase(row);
    std::map<long, std::unique_ptr<CEIFCacheObject, Deleter>> moved;
    for (auto& [key, object] : m_objects)
        moved.emplace(key > row ? key - 1 : key, std::move(object));
    m_objects = std::move(moved);
}

long CEIFColumnCache::GetHighestCachedRow() const {
    return m_objects.empty() ? static_cast<long>(INT32_MIN) : m_objects.rbegin()->first;
}
