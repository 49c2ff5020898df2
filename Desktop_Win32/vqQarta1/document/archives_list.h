// The list of a project's archives as the repository loading keeps it: one kernel record per
// repository loaded, in origin order.
#pragma once

#include "vqcore/vq_map_binary_tree.h"
#include "vqkernel/kernel_heap_array.h"

#include <cstdint>

namespace vqdoc {

// Origin number -> index of that origin's record in the list.
using Archive_origins = vq_map_binary_tree<std::int32_t, std::int32_t>;

// Appends a record (the repository's file name, the null date) for every repository loaded whose
// origin `listed` does not hold yet, and notes its origin there. Answers how many were appended.
int prepare_archives_list(CLoadRepositoryStruct_array& list, Archive_origins& listed);

} // namespace vqdoc
