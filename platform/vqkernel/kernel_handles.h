// Checked handles: the only form in which a kernel object travels through a number (a script value, a
// stored 32-bit field, a window long). A handle names a slot and the slot's generation; a stale or forged
// handle resolves to nothing and never to a dangling pointer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kernel {

using handle_t = std::uint32_t;

// What a slot holds; a handle resolved as the wrong kind is refused like a forged one.
enum class Handle_kind : std::uint8_t {
    none = 0,
    item = 1,
    collection = 2,
    type = 3,
    thread = 4,
    object = 5,
    run_record = 6
};

class handle_error : public std::runtime_error {
public:
    explicit handle_error(const std::string& what) : std::runtime_error(what) {}
};

// Process-wide table. 24 bits of slot index, 8 bits of generation (never 0, so no valid handle is 0).
class Handle_table {
public:
    static Handle_table& instance();

    handle_t add(void* object, Handle_kind kind);
    // Invalidates the handle; later lookups of it fail even if the slot is reused.
    void remove(handle_t h);
    // Null for a stale, forged or mistyped handle.
    void* lookup(handle_t h, Handle_kind kind) const noexcept;
    // Throws handle_error with a clear text instead of answering null.
    void* resolve(handle_t h, Handle_kind kind, const char* who) const;
    std::size_t live_count() const noexcept;

    Handle_table(const Handle_table&) = delete;
    Handle_table& operator=(const Handle_table&) = delete;

private:
    friend class Handle_table_probe;
    Handle_table();
    ~Handle_table();
    struct Impl;
    Impl* m_impl;
};

} // namespace kernel
