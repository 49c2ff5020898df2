// The items changed since the open project's file last matched the kernel, so that a save can write
// only their rows. The kernel's change notification notes every applied change (undo and redo
// included); code that changes an item without it notes the item itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class qItem;

namespace kernel::unsaved {

// Whether a record is kept: every property write asks, so it is read without a call.
extern std::atomic<bool> g_recording;
void note_kept(const qItem* item) noexcept;
// Notes the item while a record is kept; nothing otherwise.
inline void note(const qItem* item) noexcept {
    if (g_recording.load(std::memory_order_acquire))
        note_kept(item);
}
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
