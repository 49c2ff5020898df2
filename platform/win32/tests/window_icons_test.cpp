#include "display/surface.h"
#include "win32/tests/pictures.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "window_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace wtest;

namespace {

class WindowIconTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        red_ = solid_icon(RGB(255, 0, 0));
        green_ = solid_icon(RGB(0, 255, 0));
        blue_ = solid_icon(RGB(0, 0, 255));
        static bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = record_proc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
            wc.lpszClassName = "WIconBoth";
            class_big_ = solid_icon(RGB(255, 255, 0), 32);
            class_small_ = solid_icon(RGB(0, 255, 255));
            wc.hIcon = class_big_;
            wc.hIconSm = class_small_;
            RegisterClassExA(&wc);
            wc.lpszClassName = "WIconBig";
            wc.hIconSm = nullptr;
            RegisterClassExA(&wc);
            return true;
        }();
        ASSERT_TRUE(registered);
    }
    void TearDown() override {
        WindowTest::TearDown();
        for (HICON i : {red_, green_, blue_})
            DestroyIcon(i);
    }
    static HICON get(HWND h, WPARAM kind) {
        return reinterpret_cast<HICON>(SendMessageA(h, WM_GETICON, kind, 0));
    }
    static HICON set(HWND h, WPARAM kind, HICON icon) {
        return reinterpret_cast<HICON>(SendMessageA(h, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon)));
    }
    HICON red_ = nullptr, green_ = nullptr, blue_ = nullptr;
    static inline HICON class_big_ = nullptr, class_small_ = nullptr;
};

TEST_F(WindowIconTest, SetAndGetAnswerTheWindowsIconsThenTheClasss) {
    HWND plain = top(10, 10, 200, 100);
    HWND both = top(10, 10, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "WIconBoth");
    HWND big_only = top(10, 10, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "WIconBig");
    enum Op { set_op, get_op };
    struct Step {
        HWND hwnd;
        Op op;
        WPARAM kind;
        HICON icon;     // given to WM_SETICON
        HICON expected; // the answer
    };
    const std::vector<Step> steps = {
        // Nothing set, no class icon.
        {plain, get_op, ICON_BIG, nullptr, nullptr},
        {plain, get_op, ICON_SMALL, nullptr, nullptr},
        {plain, get_op, ICON_SMALL2, nullptr, nullptr},
        // The previous icon is the answer to WM_SETICON.
        {plain, set_op, ICON_BIG, red_, nullptr},
        {plain, get_op, ICON_BIG, nullptr, red_},
        {plain, get_op, ICON_SMALL, nullptr, nullptr},
        {plain, get_op, ICON_SMALL2, nullptr, red_}, // the big one stands in for the small
        {plain, set_op, ICON_SMALL, green_, nullptr},
        {plain, get_op, ICON_SMALL, nullptr, green_},
        {plain, get_op, ICON_SMALL2, nullptr, green_},
        {plain, set_op, ICON_BIG, blue_, red_},
        {plain, get_op, ICON_BIG, nullptr, blue_},
        {plain, set_op, ICON_SMALL2, red_, nullptr}, // not a kind one can set
        {plain, get_op, ICON_SMALL, nullptr, green_},
        {plain, set_op, ICON_BIG, nullptr, blue_},
        {plain, get_op, ICON_BIG, nullptr, nullptr},
        {plain, get_op, 7, nullptr, nullptr},
        // The class's icons answer until the window has its own.
        {both, get_op, ICON_BIG, nullptr, class_big_},
        {both, get_op, ICON_SMALL, nullptr, class_small_},
        {both, get_op, ICON_SMALL2, nullptr, class_small_},
        {both, set_op, ICON_BIG, red_, nullptr},
        {both, get_op, ICON_BIG, nullptr, red_},
        {both, get_op, ICON_SMALL, nullptr, class_small_},
        {both, get_op, ICON_SMALL2, nullptr, red_},
        {both, set_op, ICON_BIG, nullptr, red_},
        {both, get_op, ICON_BIG, nullptr, class_big_},
        // Without a small class icon the big one serves.
        {big_only, get_op, ICON_SMALL, nullptr, class_big_},
        {big_only, get_op, ICON_SMALL2, nullptr, class_big_},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const HICON got = s.op == set_op ? set(s.hwnd, s.kind, s.icon) : get(s.hwnd, s.kind);
        EXPECT_EQ(got, s.expected) << "step " << i;
    }
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(both, GCLP_HICON)), class_big_);
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(both, GCLP_HICONSM)), class_small_);

    // The window borrows its icons: they outlive it.
    set(plain, ICON_SMALL, green_);
    DestroyWindow(plain);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(green_, &info));
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
}

TEST_F(WindowIconTest, CaptionShowsTheSmallIconAndMovesTheTitleRight) {
    HWND h = top(20, 20, 300, 120, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "WTest", "Title");
    win32::pump_messages();
    const int cap_top = GetSystemMetrics(SM_CYFRAME);
    const int cap_mid = cap_top + GetSystemMetrics(SM_CYCAPTION) / 2;
    const int icon_x = GetSystemMetrics(SM_CXFRAME) + 2 + 8;
    display::Surface s = window_picture(h);
    const COLORREF caption_colour = s.pixel_colorref(200, cap_mid);
    const COLORREF plain_at_icon = s.pixel_colorref(icon_x, cap_mid);
    EXPECT_NE(plain_at_icon, RGB(255, 0, 0));
    // The title's first ink, before the icon comes.
    auto first_ink = [&](const display::Surface& pic, COLORREF background, COLORREF skip) {
        for (int x = GetSystemMetrics(SM_CXFRAME); x < 200; ++x)
            for (int y = cap_top + 2; y < cap_top + GetSystemMetrics(SM_CYCAPTION) - 2; ++y) {
                const COLORREF c = pic.pixel_colorref(x, y);
                if (c != background && c != skip)
                    return x;
            }
        return -1;
    };
    const int text_before = first_ink(s, caption_colour, caption_colour);
    ASSERT_GE(text_before, 0);

    SendMessageA(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(red_));
    win32::pump_messages();
    s = window_picture(h);
    EXPECT_EQ(s.pixel_colorref(icon_x, cap_mid), RGB(255, 0, 0));
    const int text_after = first_ink(s, caption_colour, RGB(255, 0, 0));
    EXPECT_GT(text_after, text_before + 16);

    // The icon is the system menu's place.
    RECT wr;
    GetWindowRect(h, &wr);
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left + icon_x, wr.top + cap_mid)), HTSYSMENU);

    // Taken away, the caption is as before.
    SendMessageA(h, WM_SETICON, ICON_SMALL, 0);
    win32::pump_messages();
    s = window_picture(h);
    EXPECT_EQ(s.pixel_colorref(icon_x, cap_mid), plain_at_icon);
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left + icon_x, wr.top + cap_mid)), HTCAPTION);
}

TEST_F(WindowIconTest, OnlyCaptionsWithASystemMenuShowTheIcon) {
    struct Case {
        DWORD style;
        DWORD ex_style;
        bool shown;
    };
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, 0, true},
        {WS_CAPTION | WS_THICKFRAME, 0, false},
        {WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, false},
        {WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, false},
    };
    for (const Case& c : cases) {
        HWND h = CreateWindowExA(c.ex_style, "WTest", "", c.style | WS_VISIBLE, 30, 30, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        made_.push_back(h);
        SendMessageA(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(blue_));
        win32::pump_messages();
        const display::Surface s = window_picture(h);
        bool blue = false;
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 30; ++y)
                blue = blue || s.pixel_colorref(x, y) == RGB(0, 0, 255);
        EXPECT_EQ(blue, c.shown) << std::hex << c.style << " " << c.ex_style;
        DestroyWindow(h);
    }
}

TEST_F(WindowIconTest, SystemMenuOpensFromTheIcon) {
    HWND h = top(40, 40, 300, 150);
    SendMessageA(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(red_));
    SetActiveWindow(h);
    win32::pump_messages();
    HMENU sys = GetSystemMenu(h, FALSE);
    recorder().handler = [&](HWND w, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (w == h && msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == sys)
            win32::inject_text("c"); // "&Close"
        return std::nullopt;
    };
    RECT wr;
    GetWindowRect(h, &wr);
    win32::inject_click(wr.left + GetSystemMetrics(SM_CXFRAME) + 8,
                        wr.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2);
    win32::pump_messages();
    EXPECT_FALSE(IsWindow(h));
}

TEST(IconLoading, SystemIconsAreSharedAndDrawn) {
    std::vector<HICON> seen;
    for (ULONG_PTR id = 32512; id <= 32517; ++id) {
        HICON icon = LoadIconA(nullptr, MAKEINTRESOURCE(id));
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(id)), icon) << id;
        EXPECT_TRUE(DestroyIcon(icon));
        // Still there: shared icons are not destroyed by their users.
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info)) << id;
        BITMAP bm{};
        GetObject(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXICON));
        // Something is opaque, and something around it is not.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, info.hbmMask);
        EXPECT_EQ(GetPixel(dc, 10, 22), RGB(0, 0, 0)) << id;
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << id;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        for (HICON other : seen)
            EXPECT_NE(other, icon);
        seen.push_back(icon);
    }
    EXPECT_EQ(LoadIconA(nullptr, IDI_ERROR), LoadIconA(nullptr, IDI_HAND));
    SetLastError(0);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(32518)), nullptr);
    EXPECT_EQ(GetLastError(), 1814u);
    EXPECT_EQ(LoadIconA(nullptr, "APPICON"), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, nullptr), nullptr);
}

// Module resources: what the resource layer gives, keyed by (module, type, id).
std::vector<unsigned char> g_png;
int g_module_tag;
HINSTANCE test_module() {
    return reinterpret_cast<HINSTANCE>(&g_module_tag);
}
const unsigned char* find_test_resource(HINSTANCE instance, int type, UINT id, std::size_t* size) {
    if (instance != test_module() || type != 3 || id != 101 || g_png.empty())
        return nullptr;
    *size = g_png.size();
    return g_png.data();
}

TEST(IconLoading, ModuleIconsComeFromTheResourceLayer) {
    // A 20x20 picture as the module's icon 101.
    display::Surface pic(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            pic.set_pixel_colorref(x, y, RGB(10, 200, 30));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vq_icon_res_" + std::to_string(::getpid()) + ".png"))
            .string();
    ASSERT_TRUE(pic.save_png(path));
    {
        std::ifstream in(path, std::ios::binary);
        g_png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());

    win32::set_resource_finder(nullptr);
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(&g_png), MAKEINTRESOURCE(101)), nullptr); // no layer
    win32::set_resource_finder(&find_test_resource);
    HICON icon = LoadIconA(test_module(), MAKEINTRESOURCE(101));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(test_module(), MAKEINTRESOURCE(101)), icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmColor);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(10, 200, 30));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_EQ(LoadIconA(test_module(), MAKEINTRESOURCE(102)), nullptr);
    EXPECT_EQ(GetLastError(), 1814u);
    win32::set_resource_finder(nullptr);
    g_png.clear();
}

} // namespace
