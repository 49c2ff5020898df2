// The cache manager of the block pools: every pool enters it when it is made and leaves it when it is
// shut down, so the memory report lists the pools that exist.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the memory report shows of a pool.
struct SCacheMemoryInfo {
    char name[200] = {};
    std::size_t element_size = 0;
    long new_count = 0;
    long delete_count = 0;
    long block_count = 0;
    long block_elements = 0;
    long peak_in_use = 0;
    std::size_t bytes = 0;
};

// The memory report: the pools that exist now, in the order they were made.
std::vector<SCacheMemoryInfo> cache_memory_report();
// One pool's line of the report; false (info untouched) when no pool of that name exists.
bool cache_memory_info(const std::string& name, SCacheMemoryInfo& info);
