// The maintenance hot keys of the message filter.
#pragma once

#include <windows.h>

#include <functional>

class CRureVevDoc;

namespace shell::detail {

// A key as the hot keys see it: the virtual-key code, plus 0x2000 with Ctrl and 0x4000 with Shift.
constexpr int hot_key_code(int virtual_key, bool ctrl, bool shift) noexcept {
    return virtual_key + (ctrl ? 0x2000 : 0) + (shift ? 0x4000 : 0);
}

enum class Hot_key {
    none,
    find_in_scripts,
    clear_dead_locks_mode1,
    clear_dead_locks_mode0,
    clear_table_info
};
Hot_key hot_key_of(int code) noexcept;

// What a hot key does to the current project; installed by the parts of the program that carry the
// operations. A hot key without a handler is not taken.
using Hot_key_handler = std::function<void(CRureVevDoc&)>;
void set_hot_key_handler(Hot_key key, Hot_key_handler handler);
bool run_hot_key(Hot_key key, CRureVevDoc& doc);

// What the database lock clean-up of the hot keys last counted.
extern long dead_lock_clean_up_count;

// The mouse position of a WM_MOUSEMOVE lParam (signed 16-bit halves).
POINT mouse_position_of(LPARAM lParam) noexcept;

} // namespace shell::detail
