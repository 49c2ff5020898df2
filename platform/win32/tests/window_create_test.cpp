#include "win32/win32_controls.h"
#include "window_fixture.h"

namespace {

using wtest::WindowTest;

// Run alone (as CTest does), nothing has registered the control classes before this test.
TEST_F(WindowTest, ControlClassesNeedNoExplicitRegistration) {
    HWND parent = top(0, 0, 200, 100);
    HWND button = CreateWindowExA(0, WC_BUTTON, "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24,
                                  parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), nullptr, nullptr);
    ASSERT_TRUE(button);
    char cls[16]{};
    GetClassNameA(button, cls, sizeof cls);
    EXPECT_STREQ(cls, WC_BUTTON);
    // A name nobody registers still fails cleanly.
    SetLastError(0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_CHILD, 0, 0, 1, 1, parent, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

} // namespace
