#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The memory-debug state of the script machine's operating layer. While it is on, callers check the
// heap at points they name by their source: the calling thread's script-machine heap is walked, the
// blocks kept for reuse included. The C heap itself is checked by the checking build's address
// sanitizer on every access, so the walk covers what the sanitizer does not see. The state is on in
// the checking build and off otherwise; a program may switch it.
class Memory_debug_state {
public:
    Memory_debug_state();

    bool is_on() const noexcept;
    void set_on(bool on) noexcept;

    // Checks the heap for the source; false when it is damaged. A failure is written to the standard
    // error stream with the source and kept as the last failure.
    bool check_heap(const char* source);
    // How many checks were made for the source, and the last failure ("" when none failed).
    std::uint64_t checks(const std::string& source) const;
    std::string last_failure() const;

private:
    mutable std::mutex m_mutex;
    bool m_bOn;
    std::map<std::string, std::uint64_t> m_checks;
    std::string m_lastFailure;
};

extern Memory_debug_state qvm_memory_debug;
