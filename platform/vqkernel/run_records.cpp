#include "vqkernel/run_records.h"

#include <limits>

namespace kernel {

Run_record_scope::Run_record_scope(Run_record& record)
    : m_handle(Handle_table::instance().add(&record, Handle_kind::run_record)) {}

Run_record_scope::~Run_record_scope() {
    Handle_table::instance().remove(m_handle);
}

Run_record* find_run_record(long handle) noexcept {
    if (handle <= 0 || handle > static_cast<long>(std::numeric_limits<handle_t>::max()))
        return nullptr;
    return static_cast<Run_record*>(
        Handle_table::instance().lookup(static_cast<handle_t>(handle), Handle_kind::run_record));
}

} // namespace kernel
