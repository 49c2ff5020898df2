// Message throughput of the window manager: sends on one thread, sends across threads, post and
// read back, and full repaints of a large window with children.
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

LRESULT CALLBACK echo_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER)
        return static_cast<LRESULT>(wp + 1);
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(dc, &rc, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, rc.right, rc.bottom);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
}

void register_class() {
    static bool done = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = echo_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
        wc.lpszClassName = "BenchEcho";
        return RegisterClassA(&wc) != 0;
    }();
    (void)done;
}

HWND make(DWORD style, int w, int h, HWND parent = nullptr) {
    return CreateWindowExA(0, "BenchEcho", "bench", style, 0, 0, w, h, parent, nullptr, nullptr, nullptr);
}

void BM_SendSameThread(benchmark::State& state) {
    register_class();
    HWND h = make(WS_POPUP, 10, 10);
    WPARAM v = 0;
    for (auto _ : state)
        v = static_cast<WPARAM>(SendMessageA(h, WM_USER, v, 0));
    benchmark::DoNotOptimize(v);
    DestroyWindow(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendSameThread);

void BM_SendOtherThread(benchmark::State& state) {
    register_class();
    std::atomic<HWND> target{nullptr};
    std::atomic<DWORD> tid{0};
    std::thread owner([&] {
        tid = GetCurrentThreadId();
        target = make(WS_POPUP, 10, 10);
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
        DestroyWindow(target);
    });
    while (!target)
        std::this_thread::yield();
    WPARAM v = 0;
    for (auto _ : state)
        v = static_cast<WPARAM>(SendMessageA(target, WM_USER, v, 0));
    benchmark::DoNotOptimize(v);
    PostThreadMessageA(tid, WM_QUIT, 0, 0);
    owner.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendOtherThread)->UseRealTime();

void BM_PostAndRead(benchmark::State& state) {
    register_class();
    HWND h = make(WS_POPUP, 10, 10);
    MSG m;
    for (auto _ : state) {
        PostMessageA(h, WM_USER, 1, 0);
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
        DispatchMessageA(&m);
    }
    DestroyWindow(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndRead);

// Invalidate everything, then let WM_PAINT reach the window and its children.
void BM_FullRepaint1600x1000(benchmark::State& state) {
    register_class();
    HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 1600, 1000);
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
        HWND c = CreateWindowExA(0, "BenchEcho", "", WS_CHILD | WS_VISIBLE, (i % 10) * 150, (i / 10) * 90,
                                 140, 80, h, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(c);
    }
    win32::pump_messages();
    for (auto _ : state) {
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        win32::pump_messages();
    }
    DestroyWindow(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullRepaint1600x1000)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
