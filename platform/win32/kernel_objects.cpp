#include "win32/kernel_detail.h"
#include "win32/win32_kernel.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace win32::detail {
namespace {

enum class Kind { event, mutex, semaphore, thread };

struct KObject {
    explicit KObject(Kind k) : kind(k) {}
    Kind kind;
    // Event
    bool manual = false;
    bool signaled = false;
    // Mutex
    DWORD owner = 0;
    LONG recursion = 0;
    // Semaphore
    LONG count = 0;
    LONG maximum = 0;
    // Thread
    DWORD thread_id = 0;
    DWORD exit_code = STILL_ACTIVE;
    bool finished = false;
    bool suspended = false;
    std::thread runner; // handed to the reaper, which joins it before the handle is signalled
    bool runner_stored = false;
    DWORD returned_code = 0; // the exit code once the thread is gone
    int priority = THREAD_PRIORITY_NORMAL;
    std::string name;
};

struct Slot {
    std::shared_ptr<KObject> obj;
    std::uint32_t generation = 1;
};

// The state of every kernel object, under one lock so that waits for several objects at once stay
// atomic. It is never destroyed: detached threads (a child's exit watcher, a timer) may still signal
// an event while the process runs its exit handlers.
struct Registry {
    std::mutex lock;
    std::condition_variable resume; // suspended threads wait here for ResumeThread
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;
    std::map<std::string, std::weak_ptr<KObject>> named;
    std::vector<WaitHost*> waiters;
    std::condition_variable reap;                // threads whose function has returned
    std::vector<std::shared_ptr<KObject>> ended; // wait here for the reaper
};

Registry& registry() {
    static Registry* const r = new Registry;
    return *r;
}

thread_local DWORD t_last_error = 0;

std::atomic<DWORD> g_next_tid{1};
thread_local DWORD t_tid = 0;

std::atomic<tick_source> g_tick_source{nullptr};
std::atomic<sleep_sink> g_sleep_sink{nullptr};
const auto g_start = std::chrono::steady_clock::now();

// Handles are (generation << 32) | (slot + 1) << 2: never null, never a pseudo handle, never a
// small integer, and a stale one no longer matches its slot's generation.
HANDLE encode(std::uint32_t index, std::uint32_t generation) {
    const std::uint64_t v = (static_cast<std::uint64_t>(generation) << 32) | ((index + 1ull) << 2);
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(v));
}

std::shared_ptr<KObject> lookup_locked(HANDLE h) {
    const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
    if ((v & 3u) != 0)
        return nullptr;
    const std::uint64_t low = (v & 0xFFFFFFFFull) >> 2;
    const auto generation = static_cast<std::uint32_t>(v >> 32);
    if (low == 0 || low > registry().slots.size())
        return nullptr;
    const Slot& s = registry().slots[low - 1];
    if (!s.obj || s.generation != generation)
        return nullptr;
    return s.obj;
}

HANDLE add_locked(std::shared_ptr<KObject> obj) {
    std::uint32_t index;
    if (!registry().free.empty()) {
        index = registry().free.back();
        registry().free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(registry().slots.size());
        registry().slots.emplace_back();
    }
    registry().slots[index].obj = std::move(obj);
    return encode(index, registry().slots[index].generation);
}

std::shared_ptr<KObject> lookup(HANDLE h, Kind kind) {
    std::lock_guard<std::mutex> lk(registry().lock);
    auto obj = lookup_locked(h);
    if (!obj || obj->kind != kind) {
        t_last_error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return obj;
}

void wake_waiters_locked() {
    for (WaitHost* host : registry().waiters) {
        std::lock_guard<std::mutex> lk(host->m);
        host->kick = true;
        wake_host(*host);
    }
}

bool is_signaled(const KObject& o, DWORD tid) {
    switch (o.kind) {
    case Kind::event:
        return o.signaled;
    case Kind::mutex:
        return o.owner == 0 || o.owner == tid;
    case Kind::semaphore:
        return o.count > 0;
    case Kind::thread:
        return o.finished;
    }
    return false;
}

void acquire(KObject& o, DWORD tid) {
    switch (o.kind) {
    case Kind::event:
        if (!o.manual)
            o.signaled = false;
        break;
    case Kind::mutex:
        o.owner = tid;
        ++o.recursion;
        break;
    case Kind::semaphore:
        --o.count;
        break;
    case Kind::thread:
        break;
    }
}

// Creates or opens a named object; a name already used by another kind of object fails.
HANDLE create_named(LPCSTR name, Kind kind, const std::function<std::shared_ptr<KObject>()>& make) {
    std::lock_guard<std::mutex> lk(registry().lock);
    if (name && *name) {
        auto it = registry().named.find(name);
        if (it != registry().named.end()) {
            if (auto existing = it->second.lock()) {
                if (existing->kind != kind) {
                    t_last_error = ERROR_INVALID_HANDLE;
                    return nullptr;
                }
                t_last_error = ERROR_ALREADY_EXISTS;
                return add_locked(existing);
            }
        }
    }
    auto obj = make();
    if (name && *name) {
        obj->name = name;
        registry().named[name] = obj;
    }
    t_last_error = 0;
    return add_locked(std::move(obj));
}

HANDLE open_named(LPCSTR name, Kind kind) {
    std::lock_guard<std::mutex> lk(registry().lock);
    if (name && *name) {
        auto it = registry().named.find(name);
        if (it != registry().named.end()) {
            if (auto existing = it->second.lock(); existing && existing->kind == kind)
                return add_locked(existing);
        }
    }
    t_last_error = 2; // ERROR_FILE_NOT_FOUND
    return nullptr;
}

} // namespace

std::shared_ptr<WaitHost> current_wait_host() {
    thread_local std::shared_ptr<WaitHost> host = std::make_shared<WaitHost>();
    return host;
}

ULONGLONG now_ms() {
    if (tick_source src = g_tick_source.load())
        return src();
    return static_cast<ULONGLONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start)
            .count());
}

DWORD wait_for(DWORD count, const HANDLE* handles, bool all, DWORD milliseconds,
               const std::function<bool()>& ready) {
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        t_last_error = ERROR_INVALID_PARAMETER;
        return WAIT_FAILED;
    }
    const DWORD tid = GetCurrentThreadId();
    std::vector<std::shared_ptr<KObject>> objs(count);
    std::shared_ptr<WaitHost> host = current_wait_host();
    {
        std::lock_guard<std::mutex> lk(registry().lock);
        for (DWORD i = 0; i < count; ++i) {
            objs[i] = lookup_locked(handles[i]);
            if (!objs[i]) {
                t_last_error = ERROR_INVALID_HANDLE;
                return WAIT_FAILED;
            }
        }
        registry().waiters.push_back(host.get());
    }
    struct Unregister {
        WaitHost* host;
        ~Unregister() {
            std::lock_guard<std::mutex> lk(registry().lock);
            registry().waiters.erase(std::find(registry().waiters.begin(), registry().waiters.end(), host));
        }
    } unregister{host.get()};

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (count > 0) {
            std::lock_guard<std::mutex> lk(registry().lock);
            if (all) {
                bool every =
                    std::all_of(objs.begin(), objs.end(), [&](auto& o) { return is_signaled(*o, tid); });
                if (every) {
                    for (auto& o : objs)
                        acquire(*o, tid);
                    return WAIT_OBJECT_0;
                }
            } else {
                for (DWORD i = 0; i < count; ++i) {
                    if (is_signaled(*objs[i], tid)) {
                        acquire(*objs[i], tid);
                        return WAIT_OBJECT_0 + i;
                    }
                }
            }
        }
        std::unique_lock<std::mutex> lk(host->m);
        if (host->kick) {
            host->kick = false;
            continue;
        }
        if (ready && ready())
            return WAIT_OBJECT_0 + count;
        if (milliseconds == 0)
            return WAIT_TIMEOUT;
        if (ready && host->sleep) {
            DWORD left = INFINITE;
            if (milliseconds != INFINITE) {
                const auto now = std::chrono::steady_clock::now();
                left = now >= deadline
                           ? 0
                           : static_cast<DWORD>(
                                 std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
            }
            if (left == 0) {
                milliseconds = 0; // one last look
                continue;
            }
            auto sleep = host->sleep;
            lk.unlock();
            sleep(left);
            continue;
        }
        if (milliseconds == INFINITE) {
            host->cv.wait(lk);
        } else if (host->cv.wait_until(lk, deadline) == std::cv_status::timeout && !host->kick) {
            if (ready && ready())
                return WAIT_OBJECT_0 + count;
            lk.unlock();
            // One last look, so an object signalled right at the deadline is not missed.
            milliseconds = 0;
        }
    }
}

} // namespace win32::detail

using namespace win32::detail;

namespace win32 {
void set_tick_source(tick_source source) {
    g_tick_source.store(source);
}
void set_sleep_sink(sleep_sink sink) {
    g_sleep_sink.store(sink);
}
} // namespace win32

DWORD GetLastError() {
    return t_last_error;
}
void SetLastError(DWORD code) {
    t_last_error = code;
}

BOOL CloseHandle(HANDLE h) {
    std::shared_ptr<KObject> dropped; // released outside the lock
    std::lock_guard<std::mutex> lk(registry().lock);
    if (!lookup_locked(h)) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
    const auto index = static_cast<std::uint32_t>(((v & 0xFFFFFFFFull) >> 2) - 1);
    dropped = std::move(registry().slots[index].obj);
    if (++registry().slots[index].generation == 0)
        registry().slots[index].generation = 1;
    registry().free.push_back(index);
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE src, HANDLE, LPHANDLE dst, DWORD, BOOL, DWORD) {
    std::lock_guard<std::mutex> lk(registry().lock);
    auto obj = lookup_locked(src);
    if (!obj || !dst) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    *dst = add_locked(obj);
    return TRUE;
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}
DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return create_named(name, Kind::event, [&] {
        auto o = std::make_shared<KObject>(Kind::event);
        o->manual = manualReset != FALSE;
        o->signaled = initialState != FALSE;
        return o;
    });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
    return open_named(name, Kind::event);
}

BOOL SetEvent(HANDLE h) {
    std::lock_guard<std::mutex> lk(registry().lock);
    auto o = lookup_locked(h);
    if (!o || o->kind != Kind::event) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    o->signaled = true;
    wake_waiters_locked();
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    auto o = lookup(h, Kind::event);
    if (!o)
        return FALSE;
    std::lock_guard<std::mutex> lk(registry().lock);
    o->signaled = false;
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    const DWORD tid = GetCurrentThreadId();
    return create_named(name, Kind::mutex, [&] {
        auto o = std::make_shared<KObject>(Kind::mutex);
        if (initialOwner) {
            o->owner = tid;
            o->recursion = 1;
        }
        return o;
    });
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    return open_named(name, Kind::mutex);
}

BOOL ReleaseMutex(HANDLE h) {
    std::lock_guard<std::mutex> lk(registry().lock);
    auto o = lookup_locked(h);
    if (!o || o->kind != Kind::mutex) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (o->owner != GetCurrentThreadId()) {
        t_last_error = ERROR_NOT_OWNER;
        return FALSE;
    }
    if (--o->recursion == 0) {
        o->owner = 0;
        wake_waiters_locked();
    }
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        t_last_error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return create_named(name, Kind::semaphore, [&] {
        auto o = std::make_shared<KObject>(Kind::semaphore);
        o->count = initialCount;
        o->maximum = maximumCount;
        return o;
    });
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
    return open_named(name, Kind::semaphore);
}

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LPLONG previousCount) {
    std::lock_guard<std::mutex> lk(registry().lock);
    auto o = lookup_locked(h);
    if (!o || o->kind != Kind::semaphore) {
        t_last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    // Going past the maximum is refused and leaves the count as it was.
    if (releaseCount <= 0 || releaseCount > o->maximum - o->count) {
        t_last_error = ERROR_TOO_MANY_POSTS;
        return FALSE;
    }
    if (previousCount)
        *previousCount = o->count;
    o->count += releaseCount;
    wake_waiters_locked();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
    return wait_for(1, &h, false, milliseconds, nullptr);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0) {
        t_last_error = ERROR_INVALID_PARAMETER;
        return WAIT_FAILED;
    }
    return wait_for(count, handles, waitAll != FALSE, milliseconds, nullptr);
}

namespace {

// A thread's handle is signalled only once the thread is gone, clean-up of its thread-specific data
// included (libraries keep per-thread state there): a process that ends straight after the wait
// would otherwise pull the libraries' statics from under that clean-up. The reaper joins each thread
// whose function has returned, then signals its handle.
void reap_ended_threads() {
    for (;;) {
        std::shared_ptr<KObject> thread;
        std::thread runner;
        {
            std::unique_lock<std::mutex> lk(registry().lock);
            registry().reap.wait(lk, [] { return !registry().ended.empty(); });
            thread = std::move(registry().ended.back());
            registry().ended.pop_back();
            runner = std::move(thread->runner);
        }
        if (runner.joinable())
            runner.join();
        std::lock_guard<std::mutex> lk(registry().lock);
        thread->exit_code = thread->returned_code;
        thread->finished = true;
        wake_waiters_locked();
    }
}

void start_reaper_once() {
    static std::once_flag started;
    std::call_once(started, [] { std::thread(reap_ended_threads).detach(); });
}

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId) {
    if (!start) {
        t_last_error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    auto obj = std::make_shared<KObject>(Kind::thread);
    obj->thread_id = g_next_tid.fetch_add(1);
    obj->suspended = (flags & CREATE_SUSPENDED) != 0;
    HANDLE h;
    {
        std::lock_guard<std::mutex> lk(registry().lock);
        h = add_locked(obj);
    }
    if (threadId)
        *threadId = obj->thread_id;
    start_reaper_once();
    std::thread runner([obj, start, param] {
        t_tid = obj->thread_id;
        {
            std::unique_lock<std::mutex> lk(registry().lock);
            registry().resume.wait(lk, [&] { return obj->runner_stored && !obj->suspended; });
        }
        const DWORD code = start(param);
        std::lock_guard<std::mutex> lk(registry().lock);
        obj->returned_code = code;
        registry().ended.push_back(obj);
        registry().reap.notify_one();
    });
    {
        std::lock_guard<std::mutex> lk(registry().lock);
        obj->runner = std::move(runner);
        obj->runner_stored = true;
    }
    registry().resume.notify_all();
    return h;
}

DWORD ResumeThread(HANDLE h) {
    auto o = lookup(h, Kind::thread);
    if (!o)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> lk(registry().lock);
    const DWORD previous = o->suspended ? 1 : 0;
    o->suspended = false;
    registry().resume.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode) {
    auto o = lookup(h, Kind::thread);
    if (!o || !exitCode)
        return FALSE;
    std::lock_guard<std::mutex> lk(registry().lock);
    *exitCode = o->exit_code;
    return TRUE;
}

DWORD GetCurrentThreadId() {
    if (t_tid == 0)
        t_tid = g_next_tid.fetch_add(1);
    return t_tid;
}

HANDLE GetCurrentThread() {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

DWORD GetThreadId(HANDLE h) {
    if (h == GetCurrentThread())
        return GetCurrentThreadId();
    auto o = lookup(h, Kind::thread);
    return o ? o->thread_id : 0;
}

// Priorities are recorded and reported; the scheduler of an ordinary user process cannot raise them.
BOOL SetThreadPriority(HANDLE h, int priority) {
    if (h == GetCurrentThread())
        return TRUE;
    auto o = lookup(h, Kind::thread);
    if (!o)
        return FALSE;
    std::lock_guard<std::mutex> lk(registry().lock);
    o->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE h) {
    if (h == GetCurrentThread())
        return THREAD_PRIORITY_NORMAL;
    auto o = lookup(h, Kind::thread);
    if (!o)
        return 0x7FFFFFFF; // THREAD_PRIORITY_ERROR_RETURN
    std::lock_guard<std::mutex> lk(registry().lock);
    return o->priority;
}

namespace {
std::recursive_mutex* cs_lock(LPCRITICAL_SECTION cs) {
    return static_cast<std::recursive_mutex*>(cs->DebugInfo);
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    *cs = CRITICAL_SECTION{};
    cs->DebugInfo = new std::recursive_mutex;
    cs->LockCount = -1;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    InitializeCriticalSection(cs);
    cs->SpinCount = spinCount;
    return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete cs_lock(cs);
    cs->DebugInfo = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    cs_lock(cs)->lock();
    ++cs->RecursionCount;
    cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs_lock(cs)->try_lock())
        return FALSE;
    ++cs->RecursionCount;
    cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (--cs->RecursionCount == 0)
        cs->OwningThread = nullptr;
    cs_lock(cs)->unlock();
}

void Sleep(DWORD milliseconds) {
    if (win32::sleep_sink sink = g_sleep_sink.load()) {
        sink(milliseconds);
        return;
    }
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() {
    return static_cast<DWORD>(now_ms());
}
ULONGLONG GetTickCount64() {
    return now_ms();
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count)
        return FALSE;
    count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}
