// A kernel thread of a test's own: the kernel emptied, then a thread made current for the test's OS
// thread, which the test frees at its end.
#pragma once

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"

inline qThread* start_kernel_thread() {
    qEngine_resources::instance().unload(0, true);
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    return thread;
}
