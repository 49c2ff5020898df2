// The items changed since the open project's file last matched the kernel, so that a save can write
// only their rows. The kernel's change notification notes every applied change (undo and redo
// included); code that changes an item without it notes the item itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qItem;

namespace kernel::unsaved {

// Notes the item while a record is kept; nothing otherwise.
void note(const qItem* item) noexcept;
// Starts an empty record: the file now matches the kernel.
void start();
// Stops recording and forgets what was noted.
void stop();
bool recording() noexcept;
// True when a note could not be kept (no memory): the record is incomplete until the next start.
bool lost() noexcept;
// The ids noted (type code << 32 | instance number), each once; the record is empty afterwards and
// goes on recording.
std::vector<std::uint64_t> take();

} // namespace kernel::unsaved
