// A column's cell evaluators: per row, a small data client that evaluates the column's expression on
// the row's item and keeps the value until the data it read change. Objects come from a process-wide
// pool of 1000-object blocks; each column keeps the ones near the rows it last served.
#pragma once

#include "vqcore/memory_cache.h"
#include "vqcore/variant.h"
#include "vqkernel/fit_binding.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

class iSensor_class;

class CEIFCacheObject : public CFitClient {
public:
    explicit CEIFCacheObject(iSensor_class* parent = nullptr);
    ~CEIFCacheObject() override;

    // Memory comes from CEIFCacheObject__MemoryCache; without a pool (it was shut down) there is none.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
    // Null when the pool has no memory to give.
    static CEIFCacheObject* Create(iSensor_class* parent = nullptr);

    // The value of the expression for `evaluator`'s item; a new evaluator makes it evaluate again,
    // the same one reads the kept value until the kernel invalidates it.
    variant GetValue(CFitClient* evaluator);
    void Invalidate();
    static iSensor_class& SensorClass();
};

using CEIFCacheObject__MemoryCache = Memory_cache<"CEIFCacheObject", sizeof(CEIFCacheObject), 1000>;

// The cache objects of one column, by row. A copied column starts empty: two records never own the
// same objects.
class CEIFColumnCache {
public:
    enum : long { keep_distance = 25, trim_threshold = 100 };

    CEIFColumnCache() = default;
    CEIFColumnCache(const CEIFColumnCache&) noexcept {}
    CEIFColumnCache& operator=(const CEIFColumnCache& other);
    CEIFColumnCache(CEIFColumnCache&& other) noexcept;
    CEIFColumnCache& operator=(CEIFColumnCache&& other) noexcept;
    ~CEIFColumnCache() = default;

    // The row's object, made with `expression` when the column has none for it yet; null when the
    // pool gives no memory. A cache of more than 100 objects first drops the ones far from `row`.
    CEIFCacheObject* GetCacheObject(long row, const std::string& expression);
    // Drops objects more than 25 rows from the current row, and those whose item was deleted; unless
    // forced, only once the cache holds more than 100.
    void TrimColumnCache(bool force);
    // Trims, then makes every kept object evaluate again when next read.
    void ClearColumnCache();
    void DeleteAll() noexcept { m_objects.clear(); }
    // Rows from `row` on move one down; the object at `row` goes and the ones after it move up.
    void InsertCacheRow(long row);
    void RemoveCacheRow(long row);
    // LONG_MIN (as a 32-bit long) when empty.
    long GetHighestCachedRow() const;
    long GetCurrentRow() const noexcept { return m_currentRow; }
    std::size_t size() const noexcept { return m_objects.size(); }
    CEIFCacheObject* Find(long row) const;

private:
    struct Deleter {
        void operator()(CEIFCacheObject* object) const noexcept { delete object; }
    };
    std::map<long, std::unique_ptr<CEIFCacheObject, Deleter>> m_objects;
    long m_currentRow = 0;
};
