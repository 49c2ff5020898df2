// The sensor engine's table of watched data, shared by the sensor and binding sources.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CFitClient;
class qCollection;

namespace kernel {
struct Read_recorder;
}

namespace kernel::detail {
void watch_reads(CFitClient* client, int idx, const std::vector<std::pair<std::uint64_t, int>>& reads);
void unwatch_reads(CFitClient* client, int idx, const std::vector<std::pair<std::uint64_t, int>>& reads);
void install_recorder(Read_recorder* recorder) noexcept;
// The watch entry under which a change of the collection's elements is told (what a read of it records).
std::pair<std::uint64_t, int> collection_watch(qCollection* collection);
} // namespace kernel::detail
