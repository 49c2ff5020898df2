// Top-level windows as the window system sees them: the native window is the whole window, moves
// and sizes from the window system come back unchanged, placements survive maximise and restart,
// one key press types one character, and an idle thread sleeps until something is due.
#include "display/native_window.h"
#include "win32/kernel_detail.h"
#include "win32/win32_controls.h"
#include "window_fixture.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace wtest;

namespace {

RECT window_rect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

RECT native_rect(HWND h) {
    display::NativeWindow* n = win32::native_window_of(h);
    if (!n)
        return RECT{};
    return RECT{n->x(), n->y(), n->x() + n->width(), n->y() + n->height()};
}

void configure(HWND h, int x, int y, int w, int ht) {
    display::Event e;
    e.kind = display::EventKind::configure;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = ht;
    win32::native_window_of(h)->deliver(e);
}

void native_state(HWND h, display::WindowState s) {
    display::Event e;
    e.kind = display::EventKind::state;
    e.state = s;
    win32::native_window_of(h)->deliver(e);
}

void native_key(HWND h, UINT vk, const std::u32string& text, std::uint32_t mods = 0) {
    display::Event e;
    e.kind = display::EventKind::key_down;
    e.virtual_key = vk;
    e.text = text;
    e.modifiers = mods;
    win32::native_window_of(h)->deliver(e);
    e.kind = display::EventKind::key_up;
    e.text.clear();
    win32::native_window_of(h)->deliver(e);
}

RECT work_area() {
    RECT r{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

::testing::AssertionResult same_rect(const RECT& a, const RECT& b) {
    if (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "{" << a.left << "," << a.top << "," << a.right << "," << a.bottom << "} != {" << b.left << ","
           << b.top << "," << b.right << "," << b.bottom << "}";
}

std::string title_of(HWND h) {
    char text[64] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
}

// Every two of the given windows that are shown stand on the display as they stand in the window list.
::testing::AssertionResult display_stacks_as_listed(const std::vector<HWND>& windows) {
    std::vector<HWND> listed; // topmost first
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (IsWindowVisible(h) && std::find(windows.begin(), windows.end(), h) != windows.end())
            listed.push_back(h);
    }
    for (std::size_t upper = 0; upper < listed.size(); ++upper) {
        for (std::size_t lower = upper + 1; lower < listed.size(); ++lower) {
            if (!win32::native_window_of(listed[upper])
                     ->stacked_above(*win32::native_window_of(listed[lower])))
                return ::testing::AssertionFailure()
                       << "\"" << title_of(listed[upper]) << "\" is listed above \""
                       << title_of(listed[lower]) << "\" but shown below it";
        }
    }
    return ::testing::AssertionSuccess();
}

class NativeWindowTest : public WindowTest {};

} // namespace

// Whatever the frame, the native window has the window rectangle, and the window system's report of
// its own geometry changes nothing: round trips never shrink a window.
TEST_F(NativeWindowTest, NativeWindowIsTheWholeWindowAndRoundTripsKeepIt) {
    struct Case {
        const char* name;
        DWORD style;
        DWORD ex;
    };
    const Case cases[] = {
        {"overlapped with sizing frame", WS_OVERLAPPEDWINDOW, 0},
        {"modal dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME},
        {"tool window", WS_POPUP | WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW},
        {"pop-up without frame", WS_POPUP | WS_BORDER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = CreateWindowExA(c.ex, "WTest", "T", c.style | WS_VISIBLE, 100, 80, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        made_.push_back(h);
        ASSERT_NE(win32::native_window_of(h), nullptr);
        EXPECT_TRUE(same_rect(native_rect(h), RECT{100, 80, 500, 380}));
        for (int round = 0; round < 5; ++round) {
            const RECT r = native_rect(h);
            configure(h, r.left, r.top, r.right - r.left, r.bottom - r.top);
            win32::pump_messages();
        }
        EXPECT_TRUE(same_rect(window_rect(h), RECT{100, 80, 500, 380}));
        // A resize by the user through the window manager is the new window rectangle.
        configure(h, 120, 90, 500, 350);
        win32::pump_messages();
        EXPECT_TRUE(same_rect(window_rect(h), RECT{120, 90, 620, 440}));
        EXPECT_TRUE(same_rect(native_rect(h), window_rect(h)));
        RECT client{};
        GetClientRect(h, &client);
        RECT outer = client;
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)));
        EXPECT_EQ(outer.right - outer.left, 500) << "the client area is the window less our own frame";
        // And the program's own move reaches the native window as the window rectangle.
        MoveWindow(h, 10, 20, 300, 200, TRUE);
        EXPECT_TRUE(same_rect(native_rect(h), RECT{10, 20, 310, 220}));
    }
}

// Menus, tips and drop-downs are undecorated pop-ups; owned windows with a caption are dialogs kept
// above their owner; the rest are frames. A child has no native window.
TEST_F(NativeWindowTest, KindFollowsStyleClassAndOwner) {
    HWND main = top(50, 50, 600, 400);
    struct Case {
        const char* name;
        const char* cls;
        DWORD style;
        bool owned;
        display::WindowKind kind;
    };
    const Case cases[] = {
        {"frame", "WTest", WS_OVERLAPPEDWINDOW, false, display::WindowKind::frame},
        {"owned dialog", "WTest", WS_POPUP | WS_CAPTION | WS_SYSMENU, true, display::WindowKind::dialog},
        {"menu-like pop-up", "WTest", WS_POPUP | WS_BORDER, true, display::WindowKind::popup},
        {"unowned pop-up", "WTest", WS_POPUP, false, display::WindowKind::popup},
        {"tooltip", TOOLTIPS_CLASS, WS_POPUP | TTS_ALWAYSTIP, true, display::WindowKind::tooltip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = CreateWindowExA(0, c.cls, "", c.style, 0, 0, 100, 50, c.owned ? main : nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        made_.push_back(h);
        display::NativeWindow* n = win32::native_window_of(h);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->kind(), c.kind);
        EXPECT_EQ(n->owner(), c.owned ? win32::native_window_of(main) : nullptr);
    }
    EXPECT_EQ(win32::native_window_of(child(main, 1, 0, 0, 10, 10)), nullptr);
}

// A window's region cuts its native window, so a bubble with a tail shows nothing of its rectangle
// around it; a layered window's opacity goes with it, and both go back when taken away.
TEST_F(NativeWindowTest, RegionAndLayeredOpacityReachTheNativeWindow) {
    HWND h = CreateWindowExA(WS_EX_LAYERED, "WTest", "", WS_POPUP, 10, 10, 60, 40, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(h, nullptr);
    made_.push_back(h);
    display::NativeWindow* n = win32::native_window_of(h);
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->shaped());
    EXPECT_EQ(n->opacity(), 255) << "layered without attributes yet: opaque";
    // A body with a tail below its left end.
    HRGN shape = CreateRectRgn(0, 0, 60, 30);
    HRGN tail = CreateRectRgn(5, 30, 15, 40);
    CombineRgn(shape, shape, tail, RGN_OR);
    DeleteObject(tail);
    ASSERT_TRUE(SetWindowRgn(h, shape, TRUE));
    ASSERT_TRUE(n->shaped());
    const auto inside = [n](int x, int y) {
        return std::any_of(n->shape().begin(), n->shape().end(), [x, y](const display::ShapeRect& r) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        });
    };
    const struct {
        int x, y;
        bool in;
    } points[] = {{0, 0, true},    {59, 29, true},  {10, 35, true},
                  {30, 35, false}, {59, 39, false}, {60, 0, false}};
    for (const auto& p : points)
        EXPECT_EQ(inside(p.x, p.y), p.in) << p.x << "," << p.y;
    ASSERT_TRUE(SetLayeredWindowAttributes(h, 0, 200, LWA_ALPHA));
    EXPECT_EQ(n->opacity(), 200);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(n->shaped()) << "showing keeps the shape";
    EXPECT_EQ(n->opacity(), 200);
    SetWindowLongPtrA(h, GWL_EXSTYLE,
                      GetWindowLongPtrA(h, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    EXPECT_EQ(n->opacity(), 255) << "no longer layered: opaque";
    ASSERT_TRUE(SetWindowRgn(h, nullptr, TRUE));
    EXPECT_FALSE(n->shaped());
    EXPECT_TRUE(n->shape().empty());
}

// Owned windows stay above their owner when the owner comes to the top, so a dialog is never found
// under the window it belongs to.
TEST_F(NativeWindowTest, OwnedWindowsStayAboveTheirOwner) {
    HWND main = top(50, 50, 600, 400);
    HWND dialog = CreateWindowExA(0, "WTest", "D", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100,
                                  main, nullptr, nullptr, nullptr);
    made_.push_back(dialog);
    HWND other = top(60, 60, 300, 300);
    SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), dialog);
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), main);
    EXPECT_EQ(WindowFromPoint(POINT{150, 120}), dialog);
    EXPECT_TRUE(display_stacks_as_listed({main, dialog, other}));
}

// A window shown again appears on the display where the window list puts it, however it is shown: the
// window system keeps a hidden window's old place, under windows raised since. A popup reopened after its
// owner was clicked is above the owner, not behind it.
TEST_F(NativeWindowTest, WindowsShownAgainStandOnTheDisplayAsListed) {
    struct Window_case {
        const char* name;
        DWORD style;
        bool owned;
    };
    const Window_case windows[] = {
        {"unowned pop-up", WS_POPUP | WS_BORDER, false},
        {"owned pop-up", WS_POPUP | WS_BORDER, true},
        {"owned dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, true},
    };
    struct Show_case {
        const char* name;
        std::function<void(HWND)> show;
        bool comes_to_top; // else it keeps its place in the list
    };
    const Show_case shows[] = {
        {"SetWindowPos not topmost",
         [](HWND h) { SetWindowPos(h, HWND_NOTOPMOST, 120, 110, 150, 120, SWP_SHOWWINDOW | SWP_NOACTIVATE); },
         true},
        {"SetWindowPos to the top",
         [](HWND h) { SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE); },
         true},
        {"ShowWindow", [](HWND h) { ShowWindow(h, SW_SHOW); }, true},
        {"ShowWindow keeping its place", [](HWND h) { ShowWindow(h, SW_SHOWNA); }, false},
        {"SetWindowPos keeping its place",
         [](HWND h) {
             SetWindowPos(h, nullptr, 0, 0, 0, 0,
                          SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         false},
    };
    for (const Window_case& wc : windows) {
        for (const Show_case& sc : shows) {
            SCOPED_TRACE(std::string(wc.name) + ", " + sc.name);
            HWND main = top(50, 50, 600, 400, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "WTest", "main");
            HWND other = top(400, 300, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "WTest", "other");
            HWND popup = CreateWindowExA(0, "WTest", "popup", wc.style, 100, 100, 150, 120,
                                         wc.owned ? main : nullptr, nullptr, nullptr, nullptr);
            made_.push_back(popup);
            sc.show(popup);
            ASSERT_TRUE(IsWindowVisible(popup));
            EXPECT_TRUE(display_stacks_as_listed({main, other, popup}));
            ShowWindow(popup, SW_HIDE);
            // The user clicks the main window, which comes to the top, then the other one.
            SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            sc.show(popup);
            EXPECT_TRUE(display_stacks_as_listed({main, other, popup}));
            const bool above_main =
                win32::native_window_of(popup)->stacked_above(*win32::native_window_of(main));
            // Above it when shown to the top, or when owned by it: raised with its owner while hidden.
            EXPECT_EQ(above_main, sc.comes_to_top || wc.owned);
            for (HWND h : {popup, other, main})
                DestroyWindow(h);
        }
    }
}

// Maximise, minimise and restore, whether the program or the window manager asks, keep the normal
// placement and tell the window what happened.
TEST_F(NativeWindowTest, MaximiseMinimiseRestoreKeepThePlacement) {
    HWND h = top(100, 100, 500, 400);
    const RECT normal = window_rect(h);
    const RECT area = work_area();

    ShowWindow(h, SW_MAXIMIZE);
    EXPECT_TRUE(same_rect(window_rect(h), area));
    EXPECT_EQ(win32::native_window_of(h)->state(), display::WindowState::maximized);
    EXPECT_TRUE(same_rect(native_rect(h), area));
    auto sizes = recorder().entries(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wp, static_cast<WPARAM>(SIZE_MAXIMIZED));
    // The window manager confirms the maximised geometry: nothing changes.
    configure(h, area.left, area.top, area.right - area.left, area.bottom - area.top);
    EXPECT_TRUE(IsZoomed(h));

    ShowWindow(h, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_FALSE(IsZoomed(h));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(h, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    EXPECT_TRUE(wp.flags & WPF_RESTORETOMAXIMIZED);
    EXPECT_TRUE(same_rect(wp.rcNormalPosition, normal));
    ShowWindow(h, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(h)) << "minimised from maximised comes back maximised";
    // Programs save the placement while the window is destroyed, already hidden.
    ShowWindow(h, SW_HIDE);
    ASSERT_TRUE(GetWindowPlacement(h, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_TRUE(same_rect(wp.rcNormalPosition, normal));
    ShowWindow(h, SW_SHOW);
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_TRUE(same_rect(window_rect(h), normal));

    // The window manager maximises and restores: the program hears system commands.
    recorder().clear();
    native_state(h, display::WindowState::maximized);
    EXPECT_TRUE(IsZoomed(h));
    auto commands = recorder().entries(WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wp & 0xFFF0, 0xF030u);
    native_state(h, display::WindowState::normal);
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_TRUE(same_rect(window_rect(h), normal));

    // A window manager that covers the work area before it tells the state has maximised the
    // window; the normal placement survives for the restore.
    configure(h, area.left, area.top, area.right - area.left, area.bottom - area.top);
    EXPECT_TRUE(IsZoomed(h));
    native_state(h, display::WindowState::maximized);
    native_state(h, display::WindowState::normal);
    EXPECT_TRUE(same_rect(window_rect(h), normal));
}

// A program that refuses the window manager's maximise keeps its state, and the display is told.
TEST_F(NativeWindowTest, RefusedStateChangeIsPutBack) {
    HWND h = top(100, 100, 500, 400);
    recorder().handler = [](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == 0xF030)
            return 0;
        return std::nullopt;
    };
    native_state(h, display::WindowState::maximized);
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_EQ(win32::native_window_of(h)->state(), display::WindowState::normal);
}

// A saved placement nobody could see or use is replaced; one that can be reached is kept.
TEST_F(NativeWindowTest, PlacementsAreFittedToTheScreen) {
    const RECT area = work_area();
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    struct Case {
        const char* name;
        RECT saved;
        bool kept;
    };
    const Case cases[] = {
        {"on screen", RECT{100, 100, 700, 500}, true},
        {"partly off but reachable", RECT{area.right - 200, 100, area.right + 400, 500}, true},
        {"off every screen", RECT{area.right + 500, area.bottom + 500, area.right + 1100, area.bottom + 900},
         false},
        {"far above and left", RECT{-3000, -3000, -2400, -2600}, false},
        {"a single pixel", RECT{0, 0, 1, 1}, false},
        {"empty", RECT{300, 300, 300, 300}, false},
        {"larger than the screen", RECT{0, 0, aw + 800, ah + 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = top(50, 50, 400, 300);
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        wp.showCmd = SW_SHOWNORMAL;
        wp.rcNormalPosition = c.saved;
        ASSERT_TRUE(SetWindowPlacement(h, &wp));
        const RECT r = window_rect(h);
        if (c.kept) {
            EXPECT_TRUE(same_rect(r, c.saved));
            continue;
        }
        EXPECT_GE(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
        EXPECT_GE(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
        EXPECT_GE(r.left, area.left);
        EXPECT_GE(r.top, area.top);
        EXPECT_LE(r.right, area.right);
        EXPECT_LE(r.bottom, area.bottom);
    }
}

// Dragging the caption moves the window and dragging a sizing border sizes it, by the program's
// own tracking when no window manager takes the drag; the minimum track size holds.
TEST_F(NativeWindowTest, CaptionAndBorderDragsMoveAndSize) {
    HWND h = top(100, 100, 400, 300);
    SetActiveWindow(h);
    const POINT grip{300, 110}; // in the caption
    win32::inject_mouse_button(grip.x, grip.y, win32::Button::left, true);
    win32::inject_mouse_move(grip.x + 30, grip.y + 20);
    win32::inject_mouse_button(grip.x + 30, grip.y + 20, win32::Button::left, false);
    win32::pump_messages();
    EXPECT_TRUE(same_rect(window_rect(h), RECT{130, 120, 530, 420}));

    const POINT corner{528, 418}; // the bottom-right sizing corner
    win32::inject_mouse_button(corner.x, corner.y, win32::Button::left, true);
    win32::inject_mouse_move(corner.x + 50, corner.y + 40);
    win32::inject_mouse_button(corner.x + 50, corner.y + 40, win32::Button::left, false);
    win32::pump_messages();
    EXPECT_TRUE(same_rect(window_rect(h), RECT{130, 120, 580, 460}));
    EXPECT_TRUE(same_rect(native_rect(h), window_rect(h)));

    win32::inject_mouse_button(578, 458, win32::Button::left, true);
    win32::inject_mouse_move(100, 100);
    win32::inject_mouse_button(100, 100, win32::Button::left, false);
    win32::pump_messages();
    const RECT r = window_rect(h);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
}

namespace {

struct Typed {
    std::vector<std::pair<UINT, UINT>> keys; // key messages and their keys, in order
    std::u32string chars;                    // WM_CHAR characters
    std::u32string sys_chars;                // WM_SYSCHAR characters
    std::vector<UINT> of(UINT vk) const {
        std::vector<UINT> out;
        for (auto [msg, key] : keys)
            if (key == vk)
                out.push_back(msg);
        return out;
    }
};

Typed read_typing(HWND focus) {
    Typed t;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            t.keys.emplace_back(m.message, static_cast<UINT>(m.wParam));
            break;
        case WM_CHAR:
            if (m.hwnd == focus)
                t.chars.push_back(static_cast<char32_t>(m.wParam));
            break;
        case WM_SYSCHAR:
            if (m.hwnd == focus)
                t.sys_chars.push_back(static_cast<char32_t>(m.wParam));
            break;
        default:
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return t;
}

} // namespace

// Keys from the display carry what they type; TranslateMessage makes exactly that, once.
TEST_F(NativeWindowTest, OneCharacterPerKeyPress) {
    HWND h = top(100, 100, 400, 300);
    SetFocus(h);
    win32::pump_messages();
    struct Case {
        const char* name;
        UINT vk;
        std::u32string text;
        std::uint32_t mods;
        std::u32string chars;
        std::u32string sys_chars;
        std::vector<UINT> keys;
    };
    const std::vector<UINT> plain{WM_KEYDOWN, WM_KEYUP};
    const std::vector<UINT> sys{WM_SYSKEYDOWN, WM_SYSKEYUP};
    const Case cases[] = {
        {"letter", 'A', U"a", 0, U"a", U"", plain},
        {"digit", '7', U"7", 0, U"7", U"", plain},
        {"shifted symbol", '1', U"!", display::mod_shift, U"!", U"", plain},
        {"accented letter", 0xDE, U"\u00e8", 0, U"\u00e8", U"", plain},
        {"control letter", 'C', U"\x03", display::mod_control, U"\x03", U"", plain},
        {"delete types nothing", VK_DELETE, U"\x7f", 0, U"", U"", plain},
        {"function key", VK_F2, U"", 0, U"", U"", plain},
        {"alt letter (Alt pressed while away)", 'F', U"f", display::mod_alt, U"", U"f", sys},
        {"F10", VK_F10, U"", 0, U"", U"", sys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        native_key(h, c.vk, c.text, c.mods);
        const Typed t = read_typing(h);
        EXPECT_EQ(t.chars, c.chars);
        EXPECT_EQ(t.sys_chars, c.sys_chars);
        EXPECT_EQ(t.of(c.vk), c.keys);
    }
    // Text that came without a key of its own (an input method) is typed as it came.
    display::Event e;
    e.kind = display::EventKind::char_input;
    e.character = U'\u20ac';
    win32::native_window_of(h)->deliver(e);
    EXPECT_EQ(read_typing(h).chars, U"\u20ac");
}

// Alt held makes system keys, and its release is a system key too.
TEST_F(NativeWindowTest, AltKeysArriveAsSystemKeys) {
    HWND h = top(100, 100, 400, 300);
    SetFocus(h);
    win32::pump_messages();
    win32::inject_key(VK_MENU, true);
    win32::inject_typed_key('X', false, "x");
    win32::inject_key('X', false);
    win32::inject_key(VK_MENU, false);
    const Typed t = read_typing(h);
    EXPECT_EQ(t.of(VK_MENU), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
    EXPECT_EQ(t.of('X'), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
    EXPECT_EQ(t.sys_chars, U"x");
    EXPECT_TRUE(t.chars.empty());
}

namespace {

// A stand-in for the display's event loop: counts how often the thread sleeps and is woken, so a
// test sees a wait that spins without timing it.
struct CountingSleeper {
    static inline std::mutex m;
    static inline std::condition_variable cv;
    static inline bool woken = false;
    static inline std::atomic<int> sleeps{0};
    static void sleep(DWORD ms) {
        ++sleeps;
        std::unique_lock<std::mutex> lk(m);
        if (ms == INFINITE)
            cv.wait(lk, [] { return woken; });
        else
            cv.wait_for(lk, std::chrono::milliseconds(ms), [] { return woken; });
        woken = false;
    }
    static void wake() {
        std::lock_guard<std::mutex> lk(m);
        woken = true;
        cv.notify_all();
    }
};

struct SleeperInstalled {
    std::shared_ptr<win32::detail::WaitHost> host = win32::detail::current_wait_host();
    SleeperInstalled() {
        CountingSleeper::sleeps = 0;
        CountingSleeper::woken = false;
        std::lock_guard<std::mutex> lk(host->m);
        host->sleep = &CountingSleeper::sleep;
        host->wake = &CountingSleeper::wake;
    }
    ~SleeperInstalled() {
        std::lock_guard<std::mutex> lk(host->m);
        host->sleep = nullptr;
        host->wake = nullptr;
    }
};

} // namespace

// An idle thread sleeps in its event loop until a timer is due or another thread posts; it wakes a
// handful of times, never once per millisecond.
TEST_F(NativeWindowTest, IdleWaitSleepsUntilTimerOrPost) {
    HWND h = top(100, 100, 200, 100);
    win32::pump_messages();
    SleeperInstalled sleeper;
    SetTimer(h, 7, 60, nullptr);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_LE(CountingSleeper::sleeps.load(), 3);
    KillTimer(h, 7);

    CountingSleeper::sleeps = 0;
    std::thread poster([h] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageA(h, WM_USER + 5, 1, 2);
    });
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_GE(CountingSleeper::sleeps.load(), 1) << "the thread slept instead of spinning";
    EXPECT_LE(CountingSleeper::sleeps.load(), 3);
}

// Files dropped on a window from another program go to the window under the point that accepts files,
// or to the nearest one above it; the drop tells the files and the point, and is gone once finished.
TEST_F(NativeWindowTest, DroppedFilesReachTheWindowThatAcceptsThem) {
    HWND top = CreateWindowExA(0, "WTest", "T", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
    made_.push_back(top);
    HWND accepting = CreateWindowExA(0, "WTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 300, top, nullptr,
                                     nullptr, nullptr);
    HWND inner = CreateWindowExA(0, "WTest", "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 100, accepting, nullptr,
                                 nullptr, nullptr);
    HWND other = CreateWindowExA(0, "WTest", "", WS_CHILD | WS_VISIBLE, 200, 0, 200, 300, top, nullptr,
                                 nullptr, nullptr);
    DragAcceptFiles(accepting, TRUE);
    EXPECT_NE(GetWindowLongA(accepting, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    const std::vector<std::string> files = {"/home/planner/site plan.pdf", "/tmp/b.txt"};
    struct Case {
        const char* name;
        POINT at; // in the top-level window
        HWND receiver;
        POINT client;
    } const cases[] = {
        {"on the accepting window", {150, 200}, accepting, {150, 200}},
        {"on a child of it", {50, 60}, accepting, {50, 60}},
        {"on a window that does not accept files", {300, 50}, nullptr, {}},
    };
    (void)inner;
    (void)other;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder().clear();
        display::Event e;
        e.kind = display::EventKind::files_dropped;
        e.x = c.at.x;
        e.y = c.at.y;
        e.files = files;
        win32::native_window_of(top)->deliver(e);
        win32::pump_messages();
        const std::vector<Entry> drops = recorder().entries(WM_DROPFILES);
        if (c.receiver == nullptr) {
            EXPECT_TRUE(drops.empty());
            continue;
        }
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].hwnd, c.receiver);
        HDROP drop = reinterpret_cast<HDROP>(drops[0].wp);
        ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
        char path[64];
        EXPECT_EQ(DragQueryFileA(drop, 0, path, sizeof path), files[0].size());
        EXPECT_EQ(std::string(path), files[0]);
        EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), files[1].size());
        char small[5];
        EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u) << "cut to fit";
        EXPECT_EQ(std::string(small), "/hom");
        POINT p{};
        EXPECT_FALSE(DragQueryPoint(drop, &p));
        EXPECT_EQ(p.x, c.client.x);
        EXPECT_EQ(p.y, c.client.y);
        DragFinish(drop);
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u) << "a finished drop is gone";
    }
    // A window that no longer accepts files gets none.
    DragAcceptFiles(accepting, FALSE);
    recorder().clear();
    display::Event e;
    e.kind = display::EventKind::files_dropped;
    e.x = 150;
    e.y = 200;
    e.files = files;
    win32::native_window_of(top)->deliver(e);
    win32::pump_messages();
    EXPECT_TRUE(recorder().entries(WM_DROPFILES).empty());
}
