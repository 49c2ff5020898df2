// The one reader of a dropped file list, which the form's grid and the spreadsheet control both use.
#include "forms/Dropped_files_handler.h"

#include "forms_fixture.h"

#include "win32/window_detail.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drops the files on the window at the client point and answers the drop the window was posted.
HDROP drop_on(HWND window, POINT client, const std::vector<std::string>& files) {
    POINT screen = client;
    ::ClientToScreen(window, &screen);
    if (!win32::detail::deliver_dropped_files(screen, files))
        return nullptr;
    MSG msg{};
    while (::PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
        if (msg.message == WM_DROPFILES)
            return reinterpret_cast<HDROP>(msg.wParam);
    return nullptr;
}

} // namespace

TEST(Dropped_files, TakePathsReadsEveryFileAndThePointThenSpendsTheDrop) {
    HWND host = formstest::make_host(200, 120);
    ASSERT_NE(host, nullptr);
    ::DragAcceptFiles(host, TRUE);
    const std::string long_path = "/" + std::string(300, 'x');
    const std::vector<std::string> files{"/home/u/plan.txt", "/tmp/a b/\xc3\xa9t\xc3\xa9.csv", long_path};
    HDROP drop = drop_on(host, POINT{30, 40}, files);
    ASSERT_NE(drop, nullptr) << "a window that accepts files gets the drop";

    POINT at{-1, -1};
    EXPECT_EQ(Dropped_files_handler::take_paths(drop, at), files)
        << "each path whole, long ones too (the handler decides what it skips)";
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 40);

    at = POINT{-1, -1};
    EXPECT_TRUE(Dropped_files_handler::take_paths(drop, at).empty()) << "a finished drop is spent";
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    ::DestroyWindow(host);
}
