#include "shell/kick_idle.h"

#include "vqcore/update_request.h"

#include <gtest/gtest.h>

namespace {

struct Target : User_assistance_interface {};

TEST(KickIdle, UpdateRequestsWakeTheMainWindowOnce) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ShellKickIdleTest";
    RegisterClassA(&wc);
    HWND main = CreateWindowExA(0, "ShellKickIdleTest", "main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    install_kick_idle_waker();
    attach_update_requests(main);

    Target t;
    request_content_update(&t, 0x4001);
    request_content_update(&t, 0x4001);
    MSG m;
    int kicks = 0;
    while (PeekMessageA(&m, main, kick_idle_message, kick_idle_message, PM_REMOVE)) {
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
        ++kicks;
    }
    EXPECT_EQ(kicks, 2); // every request wakes, the command is queued once
    auto entry = thread_update_requests()->take(&t);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->command_count(), 1);

    attach_update_requests(nullptr);
    set_update_request_waker(nullptr);
    DestroyWindow(main);
}

} // namespace
