#include "win32/win32_kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE v) : h(v) {}
    ~Handle() {
        if (h)
            CloseHandle(h);
    }
    operator HANDLE() const { return h; }
};

} // namespace

TEST(KernelEvent, AutoAndManualReset) {
    struct Case {
        const char* name;
        BOOL manual;
        DWORD second_wait; // result of a second wait after one SetEvent
    } cases[] = {{"auto reset releases one wait", FALSE, WAIT_TIMEOUT},
                 {"manual reset stays signalled", TRUE, WAIT_OBJECT_0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle e(CreateEventA(nullptr, c.manual, FALSE, nullptr));
        ASSERT_NE(e.h, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        SetEvent(e);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.second_wait);
        ResetEvent(e);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    }
}

TEST(KernelEvent, WakesWaiterOnOtherThread) {
    Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::atomic<DWORD> result{0xDEAD};
    std::thread t([&] { result = WaitForSingleObject(e, 5000); });
    Sleep(5);
    SetEvent(e);
    t.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
}

TEST(KernelWait, AnyAllAndTimeout) {
    Handle a(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Handle b(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    HANDLE both[] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 25u);
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
}

TEST(KernelWait, WaitAllTakesNothingUntilEverythingIsReady) {
    // With one semaphore count and an unsignalled event, a wait-all must not consume the count.
    Handle s(CreateSemaphoreA(nullptr, 1, 1, nullptr));
    Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    HANDLE both[] = {s, e};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
}

TEST(KernelHandles, StaleAndForgedHandlesFail) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(e));
    struct Case {
        const char* name;
        HANDLE h;
    } cases[] = {{"closed", e},
                 {"forged small", reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x44))},
                 {"forged pointer", reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7fff12345678))},
                 {"null", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(c.h, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(SetEvent(c.h));
        EXPECT_FALSE(CloseHandle(c.h));
    }
    // A semaphore handle is not an event.
    Handle s(CreateSemaphoreA(nullptr, 0, 1, nullptr));
    EXPECT_FALSE(SetEvent(s));
}

TEST(KernelSemaphore, CountsAndRefusesOverflow) {
    Handle s(CreateSemaphoreA(nullptr, 1, 2, nullptr));
    LONG prev = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &prev));
    EXPECT_EQ(prev, 1);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &prev)); // would pass the maximum
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
}

TEST(KernelSemaphore, NamedObjectsAreShared) {
    Handle a(CreateSemaphoreA(nullptr, 0, 5, "vq-test-sem"));
    Handle b(CreateSemaphoreA(nullptr, 0, 5, "vq-test-sem"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ReleaseSemaphore(a, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    Handle c(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "vq-test-sem"));
    EXPECT_NE(c.h, nullptr);
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "vq-no-such"), nullptr);
}

TEST(KernelMutex, RecursionAndOwnership) {
    Handle m(CreateMutexA(nullptr, FALSE, nullptr));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // owner may enter again
    std::atomic<DWORD> other{0};
    std::atomic<BOOL> other_release{TRUE};
    std::thread([&] {
        other = WaitForSingleObject(m, 0);
        other_release = ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_FALSE(other_release.load()); // not the owner
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
}

TEST(KernelThread, ExitCodeAndSuspendedStart) {
    static std::atomic<int> ran{0};
    ran = 0;
    auto body = [](LPVOID p) -> DWORD {
        ++ran;
        return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p));
    };
    DWORD tid = 0;
    Handle t(CreateThread(nullptr, 0, body, reinterpret_cast<LPVOID>(42), CREATE_SUSPENDED, &tid));
    ASSERT_NE(t.h, nullptr);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(t), tid);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ran.load(), 1);
}

// Libraries keep per-thread state in thread-specific data; a waiter that ends the process straight
// after the wait must find that state already cleaned up, or the clean-up races the exit.
TEST(KernelThread, HandleIsSignalledOnlyAfterTheThreadsCleanUp) {
    static std::atomic<int> cleaned{0};
    cleaned = 0;
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key,
                                 [](void*) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                     ++cleaned;
                                 }),
              0);
    static pthread_key_t s_key;
    s_key = key;
    auto body = [](LPVOID) -> DWORD {
        pthread_setspecific(s_key, &cleaned);
        return 0;
    };
    for (int round = 0; round < 3; ++round) {
        Handle t(CreateThread(nullptr, 0, body, nullptr, 0, nullptr));
        ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
        EXPECT_EQ(cleaned.load(), round + 1);
    }
    pthread_key_delete(key);
}

TEST(KernelCriticalSection, ExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t) {
        ts.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs); // recursive entry
                ++counter;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(counter, 8000);
    EnterCriticalSection(&cs);
    std::atomic<BOOL> got{TRUE};
    std::thread([&] { got = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(got.load());
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(KernelInterlocked, ResultsAndContention) {
    volatile LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 100, 11), 12); // no match: unchanged
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 100, 12), 12);
    EXPECT_EQ(v, 100);
    volatile LONG shared = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&shared);
        });
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(shared, 40000);
}

namespace {
ULONGLONG g_fake_ms = 0;
ULONGLONG fake_clock() {
    return g_fake_ms;
}
} // namespace

TEST(KernelTime, TickCountWrapsAndDifferencesStayRight) {
    g_fake_ms = 0xFFFFFFF0ull;
    win32::set_tick_source(fake_clock);
    const DWORD before = GetTickCount();
    g_fake_ms += 0x20;
    const DWORD after = GetTickCount();
    win32::set_tick_source(nullptr);
    EXPECT_LT(after, before); // wrapped
    EXPECT_EQ(after - before, 0x20u);
    EXPECT_EQ(static_cast<ULONGLONG>(after), (0xFFFFFFF0ull + 0x20) & 0xFFFFFFFF);
}

namespace {
void sleep_on_fake_clock(DWORD ms) {
    g_fake_ms += ms;
}
} // namespace

// A test that runs a timed loop gives Sleep to its own clock: the loop's waits pass at once and its
// times stay exact; without the sink Sleep waits again.
TEST(KernelTime, ASleepSinkTakesTheWaitsInsteadOfTheClock) {
    g_fake_ms = 1000;
    win32::set_tick_source(fake_clock);
    win32::set_sleep_sink(sleep_on_fake_clock);
    const DWORD before = GetTickCount();
    Sleep(50);
    Sleep(0);
    const DWORD after = GetTickCount();
    win32::set_sleep_sink(nullptr);
    win32::set_tick_source(nullptr);
    EXPECT_EQ(after - before, 50u);
    const auto start = std::chrono::steady_clock::now();
    Sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}
