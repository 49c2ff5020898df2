// What a server hands its clients with a Run notice beyond the code and the argument: a record the
// server keeps for the length of the notice and passes as its checked handle in Run's last argument.
// A client finds the record again by that handle only, so a stale or forged number finds nothing.
#pragma once

#include "vqkernel/kernel_handles.h"

#include <utility>

namespace kernel {

class Run_record {
public:
    Run_record() = default;
    Run_record(const Run_record&) = delete;
    Run_record& operator=(const Run_record&) = delete;
    virtual ~Run_record() = default;
};

template <class T> class Run_data final : public Run_record {
public:
    explicit Run_data(T v) : value(std::move(v)) {}
    T value;
};

// Registers the record for as long as the scope lasts; `handle` is what Run's last argument carries.
class Run_record_scope {
public:
    explicit Run_record_scope(Run_record& record);
    ~Run_record_scope();
    Run_record_scope(const Run_record_scope&) = delete;
    Run_record_scope& operator=(const Run_record_scope&) = delete;
    long handle() const noexcept { return static_cast<long>(m_handle); }

private:
    handle_t m_handle;
};

// The record a Run notice's last argument names; null for 0, a stale handle or anything else.
Run_record* find_run_record(long handle) noexcept;

// The datum of type T the notice carries; null when it carries none of that type.
template <class T> const T* run_data(long handle) noexcept {
    auto* record = dynamic_cast<Run_data<T>*>(find_run_record(handle));
    return record != nullptr ? &record->value : nullptr;
}

} // namespace kernel
