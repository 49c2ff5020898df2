#include "window_fixture.h"

#include <atomic>
#include <thread>

using namespace wtest;

namespace {

class MessageTest : public WindowTest {};

// A thread that owns one window and pumps until WM_QUIT.
struct Worker {
    std::thread thread;
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<DWORD> tid{0};
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool pump;

    explicit Worker(bool pumps = true) : pump(pumps) {
        thread = std::thread([this] {
            tid = GetCurrentThreadId();
            hwnd = CreateWindowExA(0, "WTest", "worker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
            SetEvent(ready);
            if (!pump) {
                WaitForSingleObject(go, INFINITE);
            } else {
                MSG m;
                while (GetMessageA(&m, nullptr, 0, 0) > 0)
                    DispatchMessageA(&m);
            }
            DestroyWindow(hwnd);
        });
        WaitForSingleObject(ready, INFINITE);
    }
    ~Worker() {
        SetEvent(go);
        PostThreadMessageA(tid, WM_QUIT, 0, 0);
        thread.join();
        CloseHandle(ready);
        CloseHandle(go);
    }
};

} // namespace

TEST_F(MessageTest, CreateAndDestroyOrder) {
    HWND p = top(10, 10, 200, 150);
    HWND c = child(p, 7, 5, 5, 50, 40);
    ASSERT_TRUE(p && c);
    const std::vector<UINT> life = {WM_GETMINMAXINFO, WM_NCCREATE,     WM_NCCALCSIZE, WM_CREATE,   WM_SIZE,
                                    WM_MOVE,          WM_PARENTNOTIFY, WM_DESTROY,    WM_NCDESTROY};
    EXPECT_EQ(recorder().of(c, life),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    const auto parent_life = recorder().of(p, life);
    ASSERT_GE(parent_life.size(), 7u);
    EXPECT_EQ(std::vector<UINT>(parent_life.begin(), parent_life.begin() + 6),
              (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(parent_life.back(), static_cast<UINT>(WM_PARENTNOTIFY));

    recorder().clear();
    ASSERT_TRUE(DestroyWindow(p));
    // WM_DESTROY goes parent first, WM_NCDESTROY child first.
    std::vector<std::pair<HWND, UINT>> order;
    for (const Entry& e : recorder().log)
        if (e.msg == WM_DESTROY || e.msg == WM_NCDESTROY)
            order.push_back({e.hwnd, e.msg});
    const std::vector<std::pair<HWND, UINT>> want = {
        {p, WM_DESTROY}, {c, WM_DESTROY}, {c, WM_NCDESTROY}, {p, WM_NCDESTROY}};
    EXPECT_EQ(order, want);
    EXPECT_FALSE(IsWindow(p));
    EXPECT_FALSE(IsWindow(c));
    SetLastError(0);
    EXPECT_EQ(SendMessageA(c, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageTest, CreationRefusedByTheWindow) {
    struct Case {
        const char* name;
        UINT refuse;
        LRESULT answer;
        bool gets_destroy;
    } cases[] = {{"WM_NCCREATE false", WM_NCCREATE, FALSE, false}, {"WM_CREATE -1", WM_CREATE, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder().clear();
        recorder().handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.refuse)
                return c.answer;
            return std::nullopt;
        };
        HWND h = CreateWindowExA(0, "WTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(h, nullptr);
        const auto destroys = recorder().entries(WM_DESTROY);
        EXPECT_EQ(!destroys.empty(), c.gets_destroy);
        ASSERT_FALSE(recorder().entries(WM_NCDESTROY).empty());
        EXPECT_FALSE(IsWindow(recorder().entries(WM_NCDESTROY).front().hwnd));
    }
}

TEST_F(MessageTest, StaleAndForgedWindowHandles) {
    HWND a = CreateWindowExA(0, "WTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(a);
    HWND b = CreateWindowExA(0, "WTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(b);
    EXPECT_NE(a, b); // a reused slot gets a new handle
    const HWND cases[] = {a, reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x12345)),
                          reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFFFFFF)),
                          reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7f0000001000))};
    for (HWND h : cases) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
        EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE), 0);
        RECT r;
        EXPECT_FALSE(GetWindowRect(h, &r));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
}

TEST_F(MessageTest, PeekFiltersAndOrder) {
    HWND a = top(0, 0, 50, 50, WS_POPUP);
    HWND b = top(0, 0, 50, 50, WS_POPUP);
    win32::pump_messages();
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 3, 0);
    PostMessageA(a, WM_USER + 3, 4, 0);
    struct Case {
        const char* name;
        HWND filter;
        UINT lo, hi;
        UINT flags;
        UINT want; // 0: nothing
    } cases[] = {
        {"no-remove sees the first", nullptr, 0, 0, PM_NOREMOVE, WM_USER + 1},
        {"range skips earlier", nullptr, WM_USER + 2, WM_USER + 3, PM_NOREMOVE, WM_USER + 2},
        {"window filter", b, 0, 0, PM_NOREMOVE, WM_USER + 2},
        {"thread messages only", reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE, WM_APP},
        {"range with nothing", nullptr, WM_USER + 10, WM_USER + 20, PM_NOREMOVE, 0},
        {"remove first of a", a, 0, 0, PM_REMOVE, WM_USER + 1},
        {"then the next of a", a, 0, 0, PM_REMOVE, WM_USER + 3},
        {"a is empty", a, WM_USER, WM_USER + 100, PM_REMOVE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG m{};
        const BOOL got = PeekMessageA(&m, c.filter, c.lo, c.hi, c.flags);
        EXPECT_EQ(got != FALSE, c.want != 0);
        if (got) {
            EXPECT_EQ(m.message, c.want);
        }
    }
}

TEST_F(MessageTest, QuitComesAfterPostedMessages) {
    PostMessageA(nullptr, WM_USER, 0, 0);
    PostQuitMessage(17);
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 17u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, PaintOnlyWhenNothingElseAndOnlyTheInvalidArea) {
    HWND h = top(0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
    win32::pump_messages();
    std::vector<RECT> painted;
    bool validate = true;
    recorder().handler = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT || w != h)
            return std::nullopt;
        if (!validate)
            return 0;
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        painted.push_back(ps.rcPaint);
        EndPaint(w, &ps);
        return 0;
    };
    RECT r{10, 20, 30, 40};
    InvalidateRect(h, &r, TRUE);
    PostMessageA(h, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)); // posted first, paint later
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&m);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 10);
    EXPECT_EQ(painted[0].top, 20);
    EXPECT_EQ(painted[0].right, 30);
    EXPECT_EQ(painted[0].bottom, 40);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // validated: no repeat

    // Not validated: it comes again.
    validate = false;
    InvalidateRect(h, nullptr, FALSE);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
        DispatchMessageA(&m);
    }
    ValidateRect(h, nullptr);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

    // A hidden window is not painted.
    ShowWindow(h, SW_HIDE);
    win32::pump_messages();
    InvalidateRect(h, nullptr, TRUE);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(MessageTest, TimersComeAfterPaintAndOnePerTimer) {
    HWND h = top(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
    win32::pump_messages();
    ASSERT_EQ(SetTimer(h, 5, 10, nullptr), 5u);
    Sleep(40); // several periods pass
    InvalidateRect(h, nullptr, FALSE);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&m);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // no backlog of missed periods
    EXPECT_TRUE(KillTimer(h, 5));
    EXPECT_FALSE(KillTimer(h, 5));
    Sleep(15);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

namespace {
std::atomic<int> g_timer_calls{0};
void CALLBACK count_timer(HWND, UINT, UINT_PTR, DWORD) {
    ++g_timer_calls;
}
} // namespace

TEST_F(MessageTest, TimerCallbackRunsAndForgedOneDoesNot) {
    g_timer_calls = 0;
    const UINT_PTR id = SetTimer(nullptr, 0, 10, count_timer);
    ASSERT_NE(id, 0u);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    DispatchMessageA(&m);
    EXPECT_EQ(g_timer_calls.load(), 1);
    KillTimer(nullptr, id);
    // A posted WM_TIMER whose lParam is not a live timer's callback is never called.
    PostMessageA(nullptr, WM_TIMER, 99, reinterpret_cast<LPARAM>(count_timer));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&m);
    EXPECT_EQ(g_timer_calls.load(), 1);
}

TEST_F(MessageTest, CrossThreadSendRunsOnOwnerAndServesNestedSends) {
    // What the handler uses outlives the worker, which may still be at work when a send gives up.
    HWND mine = top(0, 0, 10, 10, WS_POPUP);
    const DWORD me = GetCurrentThreadId();
    std::atomic<DWORD> handled_on{0}, nested_on{0};
    Worker w;
    recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == w.hwnd && m == WM_USER + 1) {
            handled_on = GetCurrentThreadId();
            // Sends back to the blocked sender: must be served, not deadlock.
            return SendMessageA(mine, WM_USER + 2, 0, 0) + 1;
        }
        if (h == mine && m == WM_USER + 2) {
            nested_on = GetCurrentThreadId();
            return 41;
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendMessageA(w.hwnd, WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(handled_on.load(), w.tid.load());
    EXPECT_EQ(nested_on.load(), me);
    DWORD_PTR result = 0;
    // The limit only keeps a broken send from hanging the test: an instrumented build on a loaded
    // machine can take seconds to switch threads twice.
    EXPECT_TRUE(SendMessageTimeoutA(w.hwnd, WM_USER + 1, 0, 0, SMTO_NORMAL, 30000, &result));
    EXPECT_EQ(result, 42u);
}

TEST_F(MessageTest, SendTimeoutToABusyThread) {
    Worker busy(false); // never reads its queue
    DWORD_PTR result = 7;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(SendMessageTimeoutA(busy.hwnd, WM_USER, 0, 0, SMTO_BLOCK, 30, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 0u);
    EXPECT_GE(GetTickCount() - start, 25u);
}

TEST_F(MessageTest, PostThreadMessageReachesTheThread) {
    std::atomic<UINT> got{0};
    std::atomic<DWORD> tid{0};
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread t([&] {
        tid = GetCurrentThreadId();
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        SetEvent(ready);
        if (GetMessageA(&m, nullptr, 0, 0) > 0 && m.hwnd == nullptr)
            got = m.message;
    });
    WaitForSingleObject(ready, INFINITE);
    EXPECT_TRUE(PostThreadMessageA(tid, WM_APP + 5, 0, 0));
    t.join();
    CloseHandle(ready);
    EXPECT_EQ(got.load(), static_cast<UINT>(WM_APP + 5));
    EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0));
}

TEST_F(MessageTest, MsgWaitWakesForMessagesAndObjects) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
    std::thread([e] { SetEvent(e); }).join();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
    const DWORD me = GetCurrentThreadId();
    std::thread([me] { PostThreadMessageA(me, WM_USER, 0, 0); }).join();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 1000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    CloseHandle(e);

    // WaitMessage sleeps until something new arrives from elsewhere.
    std::thread poster([me] {
        Sleep(10);
        PostThreadMessageA(me, WM_USER + 1, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    poster.join();
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
}

TEST_F(MessageTest, SubclassingAndWindowData) {
    HWND h = top(0, 0, 10, 10, WS_POPUP);
    static WNDPROC original = nullptr;
    static int seen = 0;
    seen = 0;
    auto sub = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 9) {
            ++seen;
            return CallWindowProcA(original, w, m, wp, lp) + 100;
        }
        return CallWindowProcA(original, w, m, wp, lp);
    };
    original =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+sub)));
    EXPECT_EQ(original, &record_proc);
    EXPECT_EQ(SendMessageA(h, WM_USER + 9, 0, 0), 100);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(recorder().of(h, {WM_USER + 9}).size(), 1u); // the original still ran

    struct Case {
        const char* name;
        int index;
        bool ok;
    } cases[] = {{"user data", GWLP_USERDATA, true}, {"first extra slot", 0, true},
                 {"last extra slot", 8, true},       {"past the extra bytes", 9, false},
                 {"far past", 4096, false},          {"unknown negative", -100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        SetWindowLongPtrA(h, c.index, 0x1234);
        EXPECT_EQ(GetWindowLongPtrA(h, c.index), c.ok ? 0x1234 : 0);
        EXPECT_EQ(GetLastError() == 0, c.ok);
    }
    EXPECT_TRUE(SetPropA(h, "tag", reinterpret_cast<HANDLE>(5)));
    EXPECT_EQ(GetPropA(h, "tag"), reinterpret_cast<HANDLE>(5));
    EXPECT_EQ(RemovePropA(h, "tag"), reinterpret_cast<HANDLE>(5));
    EXPECT_EQ(GetPropA(h, "tag"), nullptr);
}

TEST_F(MessageTest, StyleChangeNotifiesAndTextRoundTrips) {
    HWND h = top(0, 0, 10, 10, WS_POPUP);
    SetWindowLongPtrA(h, GWL_STYLE, WS_POPUP | WS_BORDER);
    EXPECT_EQ(recorder().of(h, {WM_STYLECHANGING, WM_STYLECHANGED}),
              (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE) & WS_BORDER, WS_BORDER);
    SetWindowTextA(h, "Gr\xC3\xBC\xC3\x9F"
                      "e");
    char buf[4];
    // A short buffer never ends in half a character.
    EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "Gr");
    char full[32];
    EXPECT_EQ(GetWindowTextA(h, full, sizeof full), 7);
    EXPECT_EQ(GetWindowTextLengthA(h), 7);
}

TEST_F(MessageTest, ForeignWindowAndLocalLookup) {
    std::atomic<DWORD> on{0};
    HWND f = win32::detail::create_foreign_window([&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        on = GetCurrentThreadId();
        return m == WM_USER ? static_cast<LRESULT>(wp * 2) : 0;
    });
    ASSERT_TRUE(IsWindow(f));
    std::thread([&] { EXPECT_EQ(SendMessageA(f, WM_USER, 21, 0), 42); }).join();
    EXPECT_NE(on.load(), GetCurrentThreadId()); // ran on the caller's thread
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeoutA(f, WM_USER, 5, 0, SMTO_BLOCK, 100, &r));
    EXPECT_EQ(r, 10u);
    EXPECT_TRUE(DestroyWindow(f));
    EXPECT_FALSE(IsWindow(f));

    HWND a = top(0, 0, 10, 10, WS_POPUP, "WTest", "alpha");
    HWND b = top(0, 0, 10, 10, WS_POPUP, "WTestDbl", "beta");
    EXPECT_EQ(win32::detail::find_local_window("wtest", "alpha"), a); // class names ignore case
    EXPECT_EQ(win32::detail::find_local_window(nullptr, "beta"), b);
    EXPECT_EQ(win32::detail::find_local_window("WTestDbl", nullptr), b);
    EXPECT_EQ(win32::detail::find_local_window("WTest", "beta"), nullptr);
}

TEST_F(MessageTest, ClassRegistration) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = record_proc;
    wc.lpszClassName = "WTest";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "WTestDbl", &info));
    EXPECT_EQ(info.style & CS_DBLCLKS, static_cast<UINT>(CS_DBLCLKS));
    HWND h = top(0, 0, 10, 10, WS_POPUP, "WTestDbl");
    SetClassLongPtrA(h, GCL_STYLE, CS_DBLCLKS | CS_HREDRAW);
    EXPECT_EQ(GetClassLongPtrA(h, GCL_STYLE), static_cast<ULONG_PTR>(CS_DBLCLKS | CS_HREDRAW));
    SetClassLongPtrA(h, GCL_STYLE, CS_DBLCLKS);
    char name[16];
    EXPECT_EQ(GetClassNameA(h, name, sizeof name), 8);
    EXPECT_STREQ(name, "WTestDbl");
}

TEST_F(MessageTest, SenderIsReleasedWhenTheOwnerThreadEnds) {
    auto busy = std::make_unique<Worker>(false);
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{-1};
    const HWND target = busy->hwnd;
    std::thread sender([&] {
        result = SendMessageA(target, WM_USER, 0, 0);
        returned = true;
    });
    Sleep(20);
    EXPECT_FALSE(returned.load());
    busy.reset(); // the owner ends without ever reading its queue
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(IsWindow(target));
}

TEST_F(MessageTest, OwnedWindowsGoWithTheirOwner) {
    HWND owner = top(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND popup = CreateWindowExA(0, "WTest", "", WS_POPUP | WS_VISIBLE, 10, 10, 20, 20, owner, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(popup);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner); // a popup's parent is its owner
    EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), owner);
    recorder().clear();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
    const auto destroys = recorder().entries(WM_DESTROY);
    ASSERT_EQ(destroys.size(), 2u);
    EXPECT_EQ(destroys[0].hwnd, popup); // owned first
}

TEST_F(MessageTest, DeferredPositionsApplyTogether) {
    HWND p = top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    HWND a = child(p, 1, 0, 0, 10, 10);
    HWND b = child(p, 2, 0, 0, 10, 10);
    HDWP d = BeginDeferWindowPos(2);
    d = DeferWindowPos(d, a, nullptr, 5, 6, 50, 60, SWP_NOZORDER);
    d = DeferWindowPos(d, b, nullptr, 70, 80, 20, 30, SWP_NOZORDER);
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 0); // nothing moves before the end
    EXPECT_TRUE(EndDeferWindowPos(d));
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 66);
    GetWindowRect(b, &r);
    EXPECT_EQ(r.top, 80);
    EXPECT_FALSE(EndDeferWindowPos(d)); // used up
    EXPECT_EQ(DeferWindowPos(BeginDeferWindowPos(1),
                             reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x99)), nullptr, 0, 0, 0, 0,
                             0),
              nullptr);
}

TEST_F(MessageTest, RunawayPosterIsStoppedNotFed) {
    int accepted = 0;
    while (accepted < 20000 && PostMessageA(nullptr, WM_USER, 0, 0))
        ++accepted;
    EXPECT_EQ(accepted, 10000);
    EXPECT_EQ(GetLastError(), 1816u); // ERROR_NOT_ENOUGH_QUOTA
    MSG m;
    int read = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ++read;
    EXPECT_EQ(read, 10000);
    EXPECT_TRUE(PostMessageA(nullptr, WM_USER, 0, 0)); // room again once read
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, TwoThreadsSendingToEachOtherDoNotLockUp) {
    // Each thread owns a window and sends to the other's at the same time.
    std::atomic<HWND> windows[2] = {nullptr, nullptr};
    std::atomic<int> ready{0};
    std::atomic<long> total{0};
    auto body = [&](int me) {
        HWND own = CreateWindowExA(0, "WTest", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
        windows[me] = own;
        ++ready;
        while (ready.load() < 2)
            Sleep(0);
        for (int i = 0; i < 200; ++i)
            total += SendMessageA(windows[1 - me], WM_USER + 7, 1, 0);
        ++ready;
        // Keep answering until the other side is done too.
        MSG m;
        while (ready.load() < 4) {
            PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
            Sleep(0);
        }
        DestroyWindow(own);
    };
    recorder().handler = [](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 7)
            return static_cast<LRESULT>(wp);
        return std::nullopt;
    };
    std::thread a(body, 0), b(body, 1);
    a.join();
    b.join();
    EXPECT_EQ(total.load(), 400);
}
