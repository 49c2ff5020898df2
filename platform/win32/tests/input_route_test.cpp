#include "win32/window_detail.h"
#include "window_fixture.h"

#include "display/native_window.h"
#include "display/surface.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include <unistd.h>

using namespace wtest;

namespace {

ULONGLONG g_now = 1000000;
ULONGLONG fake_clock() {
    return g_now;
}

// Two children side by side in a captioned top-level window, on a clock the test moves.
class InputTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        win32::set_tick_source(fake_clock);
        main = top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "WTestDbl");
        left = child(main, 1, 10, 10, 100, 80, WS_CHILD | WS_VISIBLE, "WTestDbl");
        right = child(main, 2, 150, 10, 100, 80, WS_CHILD | WS_VISIBLE, "WTest");
        win32::pump_messages();
        recorder().clear();
    }
    void TearDown() override {
        WindowTest::TearDown();
        win32::set_tick_source(nullptr);
    }
    void click(HWND h, int x, int y, win32::Button b = win32::Button::left) {
        const POINT p = screen(h, x, y);
        win32::inject_click(p.x, p.y, b);
        g_now += 1000; // far apart in time: never a double click
        win32::pump_messages();
    }
    // The first message of a kind after the last clear, with its window.
    Entry first(UINT msg) {
        auto e = recorder().entries(msg);
        return e.empty() ? Entry{nullptr, 0, 0, 0} : e.front();
    }
    HWND main = nullptr, left = nullptr, right = nullptr;
};

} // namespace

TEST_F(InputTest, ClicksReachTheWindowUnderThePointer) {
    struct Case {
        const char* name;
        HWND* on;
        int x, y;
        HWND* want;
        UINT msg;
    } cases[] = {
        {"left child", &left, 5, 6, &left, WM_LBUTTONDOWN},
        {"right child", &right, 99, 79, &right, WM_LBUTTONDOWN},
        {"parent between them", &main, 120, 50, &main, WM_LBUTTONDOWN},
        {"caption is non-client", &main, 50, -10, &main, WM_NCLBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder().clear();
        click(*c.on, c.x, c.y);
        const Entry e = first(c.msg);
        EXPECT_EQ(e.hwnd, *c.want);
        if (c.msg == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(e.lp), c.x);
            EXPECT_EQ(GET_Y_LPARAM(e.lp), c.y);
            EXPECT_EQ(e.wp & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
            EXPECT_EQ(first(WM_LBUTTONUP).wp & MK_LBUTTON, 0u);
        } else {
            EXPECT_EQ(e.wp, static_cast<WPARAM>(HTCAPTION));
        }
    }
}

TEST_F(InputTest, TransparentAndDisabledChildrenPassTheMouseOn) {
    recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == left && m == WM_NCHITTEST)
            return HTTRANSPARENT;
        return std::nullopt;
    };
    click(left, 20, 20);
    EXPECT_EQ(first(WM_LBUTTONDOWN).hwnd, main);
    recorder().handler = nullptr;
    EnableWindow(right, FALSE);
    recorder().clear();
    click(right, 20, 20);
    EXPECT_EQ(first(WM_LBUTTONDOWN).hwnd, main);
    EXPECT_TRUE(recorder().of(right, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskAndOnlyWhenClose) {
    struct Case {
        const char* name;
        HWND* on;
        int dx;        // distance of the second click
        ULONGLONG gap; // time between the clicks
        UINT second;
    } cases[] = {
        {"class with CS_DBLCLKS", &left, 0, 100, WM_LBUTTONDBLCLK},
        {"class without it", &right, 0, 100, WM_LBUTTONDOWN},
        {"too slow", &left, 0, 600, WM_LBUTTONDOWN},
        {"too far", &left, 20, 100, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_now += 5000;
        recorder().clear();
        const POINT p = screen(*c.on, 30, 30);
        win32::inject_click(p.x, p.y);
        g_now += c.gap;
        win32::inject_mouse_button(p.x + c.dx, p.y, win32::Button::left, true);
        win32::inject_mouse_button(p.x + c.dx, p.y, win32::Button::left, false);
        win32::pump_messages();
        const auto seen = recorder().of(*c.on, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], static_cast<UINT>(WM_LBUTTONDOWN));
        EXPECT_EQ(seen[1], c.second);
    }
}

TEST_F(InputTest, CaptureTakesAllMouseInput) {
    SetCapture(left);
    EXPECT_EQ(GetCapture(), left);
    click(right, 10, 10); // over the right child, but captured by the left
    const Entry down = first(WM_LBUTTONDOWN);
    EXPECT_EQ(down.hwnd, left);
    EXPECT_EQ(GET_X_LPARAM(down.lp), 150 + 10 - 10); // in the left child's client coordinates
    EXPECT_TRUE(recorder().of(right, {WM_LBUTTONDOWN}).empty());

    recorder().clear();
    SetCapture(right);
    const Entry changed = first(WM_CAPTURECHANGED);
    EXPECT_EQ(changed.hwnd, left);
    EXPECT_EQ(reinterpret_cast<HWND>(changed.lp), right);
    recorder().clear();
    ReleaseCapture();
    EXPECT_EQ(first(WM_CAPTURECHANGED).hwnd, right);
    EXPECT_EQ(GetCapture(), nullptr);
    click(left, 10, 10);
    EXPECT_EQ(first(WM_LBUTTONDOWN).hwnd, left);
}

TEST_F(InputTest, FocusChangeOrderAndKeysToTheFocus) {
    SetFocus(left);
    recorder().clear();
    EXPECT_EQ(SetFocus(right), left);
    std::vector<Entry> focus;
    for (const Entry& e : recorder().log)
        if (e.msg == WM_KILLFOCUS || e.msg == WM_SETFOCUS)
            focus.push_back(e);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].hwnd, left);
    EXPECT_EQ(focus[0].msg, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(focus[0].wp), right);
    EXPECT_EQ(focus[1].hwnd, right);
    EXPECT_EQ(focus[1].msg, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(focus[1].wp), left);
    EXPECT_EQ(GetFocus(), right);

    SHORT state_in_handler = 0;
    recorder().handler = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN && wp == 'A')
            state_in_handler = GetKeyState(VK_SHIFT);
        return std::nullopt;
    };
    recorder().clear();
    win32::inject_key(VK_SHIFT, true);
    win32::inject_key('A', true);
    win32::inject_key('A', false);
    win32::inject_key(VK_SHIFT, false);
    win32::inject_key('B', true);
    win32::inject_key('B', false);
    win32::inject_text("\xC3\xA9"); // one character, two bytes
    win32::pump_messages();
    EXPECT_LT(state_in_handler, 0); // shift was down for that key
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    std::vector<WPARAM> chars;
    for (const Entry& e : recorder().entries(WM_CHAR)) {
        EXPECT_EQ(e.hwnd, right);
        chars.push_back(e.wp);
    }
    EXPECT_EQ(chars, (std::vector<WPARAM>{'A', 'b', 0xE9}));
    EXPECT_TRUE(recorder().of(left, {WM_KEYDOWN, WM_CHAR}).empty());
}

TEST_F(InputTest, KeyStateFollowsTheMessagesReadAsyncStateTheDevice) {
    SetFocus(left);
    win32::inject_key(VK_CONTROL, true);
    // Queued but not read yet: the device is down, the thread has not seen it.
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    win32::pump_messages();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    win32::inject_key(VK_CONTROL, false);
    EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    win32::pump_messages();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // Toggle keys flip their low bit on each press.
    const SHORT before = GetKeyState(VK_CAPITAL) & 1;
    win32::inject_key(VK_CAPITAL, true);
    win32::inject_key(VK_CAPITAL, false);
    win32::pump_messages();
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before);
    win32::inject_key(VK_CAPITAL, true);
    win32::inject_key(VK_CAPITAL, false);
    win32::pump_messages();
}

// The lock keys follow the display: switched while another program had the keyboard (the state the
// display reports with the next key) and as they stand when the program starts.
TEST_F(InputTest, LockKeysTakeTheDisplaysStateBeforeTheirOwnToggle) {
    SetFocus(left);
    const auto caps = [] { return (GetKeyState(VK_CAPITAL) & 1) != 0; };
    const auto num = [] { return (GetKeyState(VK_NUMLOCK) & 1) != 0; };
    win32::detail::adopt_lock_keys(*win32::detail::current_queue(), display::lock_num);
    EXPECT_FALSE(caps());
    EXPECT_TRUE(num());
    // A letter typed after caps lock went on elsewhere: on, and the letter does not flip it.
    win32::inject_typed_key('A', false, "A", display::lock_caps | display::lock_num);
    win32::inject_key('A', false);
    win32::pump_messages();
    EXPECT_TRUE(caps());
    // Caps lock pressed here while on: the display's state first, then the press turns it off.
    win32::inject_typed_key(VK_CAPITAL, false, "", display::lock_caps | display::lock_num);
    win32::inject_key(VK_CAPITAL, false);
    win32::pump_messages();
    EXPECT_FALSE(caps());
    EXPECT_TRUE(num());
    // Unknown (no display): the program's own count goes on.
    win32::inject_typed_key(VK_NUMLOCK, false, "", -1);
    win32::inject_key(VK_NUMLOCK, false);
    win32::pump_messages();
    EXPECT_FALSE(num());
    win32::detail::adopt_lock_keys(*win32::detail::current_queue(), 0);
}

TEST_F(InputTest, ClickingAnInactiveWindowActivatesIt) {
    HWND other = top(500, 100, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    win32::pump_messages();
    ASSERT_EQ(GetActiveWindow(), other);
    recorder().clear();
    click(left, 10, 10);
    EXPECT_EQ(GetActiveWindow(), main);
    const Entry ma = first(WM_MOUSEACTIVATE);
    EXPECT_EQ(ma.hwnd, left);
    auto acts = recorder().entries(WM_ACTIVATE);
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].hwnd, other);
    EXPECT_EQ(LOWORD(acts[0].wp), WA_INACTIVE);
    EXPECT_EQ(acts[1].hwnd, main);
    EXPECT_EQ(LOWORD(acts[1].wp), WA_CLICKACTIVE);
}

// A thread that activates its own window never waits on the thread whose window loses the activation:
// that thread may be the one waiting for it. The loser hears of it when it next reads its queue.
TEST_F(InputTest, ActivatingAnotherThreadsWindowDoesNotWaitForTheThreadThatLosesIt) {
    SetActiveWindow(main);
    win32::pump_messages();
    ASSERT_EQ(GetActiveWindow(), main);
    recorder().clear();
    HWND theirs = nullptr;
    auto activated = std::async(std::launch::async, [&] {
        theirs = CreateWindowExA(0, "WTest", "theirs", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
        SetActiveWindow(theirs);
        const bool active = GetActiveWindow() == theirs;
        DestroyWindow(theirs);
        return active;
    });
    // This thread reads no message while it waits.
    ASSERT_EQ(activated.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the other thread waited for this one";
    EXPECT_TRUE(activated.get());
    win32::pump_messages();
    bool told = false;
    for (const Entry& e : recorder().entries(WM_ACTIVATE))
        told = told || (e.hwnd == main && LOWORD(e.wp) == WA_INACTIVE);
    EXPECT_TRUE(told) << "the window that lost the activation was not told";
}

TEST_F(InputTest, UnhandledWheelAndContextMenuGoToTheParent) {
    SetFocus(left);
    recorder().clear();
    const POINT p = screen(left, 5, 5);
    win32::inject_mouse_wheel(p.x, p.y, -120);
    click(left, 5, 5, win32::Button::right);
    const auto wheels = recorder().entries(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].hwnd, left);
    EXPECT_EQ(wheels[1].hwnd, main);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].wp), -120);
    const auto menus = recorder().entries(WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1].hwnd, main);
    EXPECT_EQ(reinterpret_cast<HWND>(menus[1].wp), left);
    EXPECT_EQ(GET_X_LPARAM(menus[1].lp), p.x);
}

// F1 alone asks the focus window for help; a window that does not answer passes the request to its
// parent, which learns which window it was for. F1 with Shift or Ctrl asks nothing.
TEST_F(InputTest, F1AsksTheFocusForHelpAndItGoesUpUnanswered) {
    SetFocus(left);
    struct Seen {
        HWND at;
        HELPINFO info;
    };
    std::vector<Seen> seen;
    recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_HELP)
            // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_HELP carries its record
            seen.push_back({h, *reinterpret_cast<const HELPINFO*>(lp)});
        return std::nullopt;
    };
    const struct {
        const char* name;
        int modifier; // 0: none
        bool asks;
    } cases[] = {{"F1", 0, true}, {"Shift+F1", VK_SHIFT, false}, {"Ctrl+F1", VK_CONTROL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        if (c.modifier)
            win32::inject_key(c.modifier, true);
        win32::inject_key(VK_F1, true);
        win32::inject_key(VK_F1, false);
        if (c.modifier)
            win32::inject_key(c.modifier, false);
        win32::pump_messages();
        if (!c.asks) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].at, left);
        EXPECT_EQ(seen[1].at, main);
        EXPECT_EQ(seen[1].info.cbSize, sizeof(HELPINFO));
        EXPECT_EQ(seen[1].info.iContextType, HELPINFO_WINDOW);
        EXPECT_EQ(seen[1].info.hItemHandle, static_cast<HANDLE>(left));
        EXPECT_EQ(seen[1].info.iCtrlId, 1);
    }
    recorder().handler = nullptr;
}

TEST_F(InputTest, SetCursorAsksTheParentFirst) {
    bool parent_takes = true;
    recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == main && m == WM_SETCURSOR && parent_takes)
            return TRUE;
        return std::nullopt;
    };
    const POINT p = screen(left, 3, 3);
    win32::inject_mouse_move(p.x, p.y);
    win32::pump_messages();
    auto sc = recorder().entries(WM_SETCURSOR);
    ASSERT_EQ(sc.size(), 2u);
    EXPECT_EQ(sc[0].hwnd, left);
    EXPECT_EQ(sc[1].hwnd, main);
    EXPECT_EQ(LOWORD(sc[0].lp), HTCLIENT);
    EXPECT_EQ(HIWORD(sc[0].lp), WM_MOUSEMOVE);
    POINT now;
    GetCursorPos(&now);
    EXPECT_EQ(now.x, p.x);
    EXPECT_EQ(now.y, p.y);
}

// A module's own cursor: its picture and hot spot come from the module's resources, once; the cursor a
// window sets while the mouse is over it is the one its native window shows on the display.
const unsigned char* find_test_cursor(HINSTANCE instance, int type, UINT id, std::size_t* size) {
    static const std::string blob = [] {
        display::Surface pic(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pic.set_pixel_colorref(x, y, RGB(0, 0, 0));
        const std::string path =
            (std::filesystem::temp_directory_path() / ("vq_cursor_" + std::to_string(::getpid()) + ".png")).string();
        pic.save_png(path);
        std::ifstream in(path, std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        return std::string("\x0b\x00\x03\x00", 4) + png; // hot spot 11, 3
    }();
    if (instance != reinterpret_cast<HINSTANCE>(&find_test_cursor) || type != 1 || id != 1006)
        return nullptr;
    *size = blob.size();
    return reinterpret_cast<const unsigned char*>(blob.data());
}

TEST_F(InputTest, TheCursorAWindowSetsReachesItsNativeWindow) {
    const auto module = reinterpret_cast<HINSTANCE>(&find_test_cursor);
    win32::set_resource_finder(nullptr);
    EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCE(1006)), nullptr) << "no resources, no cursor";
    win32::set_resource_finder(&find_test_cursor);
    const HCURSOR hand = LoadCursorA(module, MAKEINTRESOURCE(1006));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCE(1006)), hand) << "loaded once";
    EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCE(1007)), nullptr);
    EXPECT_EQ(GetLastError(), 1814u);

    HCURSOR wanted = hand;
    recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == left && m == WM_SETCURSOR) {
            SetCursor(wanted);
            return TRUE;
        }
        return std::nullopt;
    };
    display::NativeWindow* native = win32::native_window_of(main);
    ASSERT_NE(native, nullptr);
    const POINT p = screen(left, 3, 3);
    win32::inject_mouse_move(p.x, p.y);
    win32::pump_messages();
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_EQ(native->pointer().shape, display::PointerShape::picture);
    ASSERT_TRUE(native->pointer().png);
    EXPECT_EQ(native->pointer().png->compare(1, 3, "PNG"), 0);
    EXPECT_EQ(native->pointer().hot_x, 11);
    EXPECT_EQ(native->pointer().hot_y, 3);

    struct Case {
        LPCSTR id;
        display::PointerShape shape;
    };
    for (const Case& c : {Case{IDC_SIZEWE, display::PointerShape::size_we}, Case{IDC_ARROW, display::PointerShape::arrow},
                          Case{IDC_SIZENS, display::PointerShape::size_ns}}) {
        wanted = LoadCursorA(nullptr, c.id);
        win32::inject_mouse_move(p.x + 1, p.y);
        win32::pump_messages();
        EXPECT_EQ(native->pointer().shape, c.shape);
        EXPECT_FALSE(native->pointer().png);
        win32::inject_mouse_move(p.x, p.y);
        win32::pump_messages();
    }
    win32::set_resource_finder(nullptr);
}

TEST_F(InputTest, MouseLeaveAndDestroyedFocus) {
    const POINT in = screen(left, 5, 5);
    win32::inject_mouse_move(in.x, in.y);
    win32::pump_messages();
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, left, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    recorder().clear();
    const POINT out = screen(right, 5, 5);
    win32::inject_mouse_move(out.x, out.y);
    win32::pump_messages();
    EXPECT_EQ(recorder().of(left, {WM_MOUSELEAVE}).size(), 1u);
    win32::inject_mouse_move(in.x, in.y);
    win32::inject_mouse_move(out.x, out.y);
    win32::pump_messages();
    EXPECT_EQ(recorder().of(left, {WM_MOUSELEAVE}).size(), 1u); // once per request

    // Leaving for a point where no window is also counts.
    win32::inject_mouse_move(in.x, in.y);
    win32::pump_messages();
    ASSERT_TRUE(TrackMouseEvent(&tme));
    recorder().clear();
    win32::inject_mouse_move(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    win32::pump_messages();
    EXPECT_EQ(recorder().of(left, {WM_MOUSELEAVE}).size(), 1u);

    // Destroying the focus window hands the focus to its parent, never leaves a stale handle.
    SetFocus(left);
    recorder().clear();
    DestroyWindow(left);
    EXPECT_EQ(recorder().of(left, {WM_KILLFOCUS}).size(), 1u);
    EXPECT_EQ(GetFocus(), main);
    left = nullptr;
}
