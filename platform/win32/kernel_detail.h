// Shared inner workings of the kernel objects, used by the message queues: the per-thread wait host
// and the one wait routine that serves both object waits and message waits.
#pragma once

#include "win32/win32_kernel.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace win32::detail {

// Every thread that waits has one host. Its mutex also guards that thread's message queue, so a
// post, a sent message or a signalled object wakes the thread through the same condition variable.
struct WaitHost {
    std::mutex m;
    std::condition_variable cv;
    bool kick = false; // a kernel object changed state since the waiter last looked
    // Set for a thread that shows windows on the display: a message wait sleeps in the display's
    // event dispatcher, which also wakes for the display's input, and `wake` ends that sleep.
    void (*sleep)(DWORD milliseconds) = nullptr;
    void (*wake)() = nullptr;
};

// Wakes the host's thread wherever it sleeps; call with the host's mutex held.
inline void wake_host(WaitHost& host) {
    host.cv.notify_all();
    if (host.wake)
        host.wake();
}

std::shared_ptr<WaitHost> current_wait_host();

// Milliseconds of the clock behind GetTickCount (64 bits, no wrap).
ULONGLONG now_ms();

// Waits for `count` handles (any or all) or until `ready` (called with the host's mutex held) is
// true, or the time-out passes. Only a wait with `ready` (a message wait) sleeps through the host's
// `sleep`. Returns WAIT_OBJECT_0 + index, WAIT_OBJECT_0 + count when `ready`
// fired, WAIT_TIMEOUT or WAIT_FAILED (with the last error set).
DWORD wait_for(DWORD count, const HANDLE* handles, bool all, DWORD milliseconds,
               const std::function<bool()>& ready);

} // namespace win32::detail
