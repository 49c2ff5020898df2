// Helpers shared by the sources of the system services.
#pragma once

#include "win32/win32_types.h"

#include <string>

namespace win32::detail {

// The platform error code for a failed file operation on `native`: a missing parent folder is
// ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
DWORD path_error(int err, const std::string& native);

// Sets the last error and answers FALSE.
BOOL fail(DWORD code);

// Copies `text` and its terminator when it fits and answers its length; otherwise answers the size
// needed, terminator included, and sets ERROR_INSUFFICIENT_BUFFER.
DWORD copy_out(const std::string& text, LPSTR buffer, DWORD size);

// The running program's file, from /proc.
std::string executable_path();

// The file of a module handle (null: the program); empty for an unknown handle.
std::string module_file_name(HMODULE module);

// The per-user configuration folder: $XDG_CONFIG_HOME or ~/.config, without a trailing '/'.
std::string user_config_home();

// Writes `data` to `path` through a new file beside it renamed over it; errno is kept on failure.
bool write_file_atomically(const std::string& path, const std::string& data);

} // namespace win32::detail

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace win32::detail {

// Objects reached through opaque handle numbers: index, generation and a kind tag are packed into the
// number and checked on every use, so a stale, foreign or forged value finds nothing.
template <class T> class HandleTable {
public:
    explicit HandleTable(std::uint64_t tag) : tag_(tag & 0xFFFF) {}

    std::uint64_t add(std::unique_ptr<T> obj) {
        std::lock_guard lock(mutex_);
        std::size_t i = 0;
        while (i < slots_.size() && slots_[i].obj)
            ++i;
        if (i == slots_.size())
            slots_.emplace_back();
        slots_[i].obj = std::move(obj);
        slots_[i].generation = (slots_[i].generation + 1) & 0xFFFFFF;
        return (tag_ << 48) | (static_cast<std::uint64_t>(slots_[i].generation) << 24) | (i + 1);
    }

    // Calls f(T&) under the table's lock; false for an unknown handle.
    template <class F> bool with(std::uint64_t handle, F&& f) {
        std::lock_guard lock(mutex_);
        Slot* s = find(handle);
        if (!s)
            return false;
        f(*s->obj);
        return true;
    }

    std::unique_ptr<T> remove(std::uint64_t handle) {
        std::lock_guard lock(mutex_);
        Slot* s = find(handle);
        return s ? std::move(s->obj) : nullptr;
    }

private:
    struct Slot {
        std::unique_ptr<T> obj;
        std::uint32_t generation = 0;
    };

    Slot* find(std::uint64_t handle) {
        if ((handle >> 48) != tag_)
            return nullptr;
        std::uint64_t index = handle & 0xFFFFFF;
        auto generation = static_cast<std::uint32_t>((handle >> 24) & 0xFFFFFF);
        if (index == 0 || index > slots_.size())
            return nullptr;
        Slot& s = slots_[index - 1];
        return s.obj && s.generation == generation ? &s : nullptr;
    }

    std::uint64_t tag_;
    std::mutex mutex_;
    std::vector<Slot> slots_;
};

inline HANDLE to_handle(std::uint64_t v) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(v));
}
inline std::uint64_t from_handle(const void* h) {
    return reinterpret_cast<std::uintptr_t>(h);
}

} // namespace win32::detail
