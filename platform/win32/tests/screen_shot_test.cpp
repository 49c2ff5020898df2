#include "display/surface.h"
#include "win32/win32_gdi.h"
#include "window_fixture.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include <unistd.h>

using namespace wtest;

namespace {

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);

class ScreenShotTest : public WindowTest {
protected:
    std::map<HWND, COLORREF> fill;

    void SetUp() override {
        WindowTest::SetUp();
        recorder().handler = [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT || !fill.count(h))
                return std::nullopt;
            paint_solid(h, fill[h]);
            return 0;
        };
    }

    std::string path() const {
        return (std::filesystem::temp_directory_path() / ("vq_screen_" + std::to_string(::getpid()) + ".png"))
            .string();
    }

    // The picture of the screen around `h`, read back; empty when nothing was written.
    display::Surface shot(HWND h) {
        display::Surface s;
        if (win32::save_screen_png(path().c_str(), h)) {
            EXPECT_TRUE(s.load_png(path()));
        }
        std::remove(path().c_str());
        return s;
    }

    // A client point of `h` as a pixel of a picture whose top-left corner is the screen point `origin`.
    static COLORREF at(const display::Surface& s, POINT origin, HWND h, int x, int y) {
        const POINT p = screen(h, x, y);
        return s.pixel_colorref(p.x - origin.x, p.y - origin.y);
    }
};

} // namespace

TEST_F(ScreenShotTest, ComposesTheWindowsOverTheOneAskedForInZOrder) {
    HWND lower = top(40, 40, 300, 200);
    HWND upper = top(200, 120, 250, 180, WS_POPUP | WS_BORDER | WS_VISIBLE);
    HWND apart = top(700, 600, 60, 60); // above, but not over `lower`
    HWND hidden = top(50, 50, 100, 100, WS_OVERLAPPEDWINDOW);
    fill[lower] = red;
    fill[upper] = blue;
    fill[apart] = blue;
    fill[hidden] = blue;
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(apart, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(hidden, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    const display::Surface s = shot(lower);
    // The box of `lower` and `upper`; `apart` does not widen it.
    ASSERT_EQ(s.width(), 450 - 40);
    ASSERT_EQ(s.height(), 300 - 40);
    const POINT origin{40, 40};
    EXPECT_EQ(at(s, origin, lower, 10, 10), red); // under the hidden window: it is not drawn
    RECT lc;
    GetClientRect(lower, &lc);
    EXPECT_EQ(at(s, origin, lower, lc.right - 5, lc.bottom - 5), blue); // covered by `upper`
    EXPECT_EQ(at(s, origin, upper, 20, 20), blue);
    // Outside every window: the desktop.
    const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
    EXPECT_EQ(s.pixel_colorref(1, s.height() - 2), desktop);
    EXPECT_EQ(s.pixel_colorref(s.width() - 2, 1), desktop);

    // Asked around the upper window, the lower one is not drawn over it nor does it widen the picture.
    const display::Surface u = shot(upper);
    EXPECT_EQ(u.width(), 250);
    EXPECT_EQ(u.height(), 180);
    EXPECT_EQ(at(u, POINT{200, 120}, upper, 5, 5), blue);
}

TEST_F(ScreenShotTest, AShapedWindowIsDrawnOnlyWithinItsShape) {
    HWND lower = top(40, 40, 300, 200);
    HWND shaped = top(60, 100, 200, 120, WS_POPUP | WS_VISIBLE);
    fill[lower] = red;
    fill[shaped] = blue;
    SetWindowRgn(shaped, CreateRectRgn(20, 10, 100, 120), TRUE);
    SetWindowPos(shaped, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    const display::Surface s = shot(lower);
    const POINT origin{40, 40};
    EXPECT_EQ(at(s, origin, shaped, 50, 60), blue);
    EXPECT_EQ(at(s, origin, shaped, 99, 119), blue);
    // Outside the shape, on every side of it, the window below shows through.
    EXPECT_EQ(at(s, origin, shaped, 150, 60), red);
    EXPECT_EQ(at(s, origin, shaped, 10, 60), red);
    EXPECT_EQ(at(s, origin, shaped, 50, 5), red);
}

TEST_F(ScreenShotTest, WithoutAWindowTheWorkAreaIsDrawn) {
    HWND w = top(10, 10, 120, 90);
    fill[w] = red;
    ASSERT_TRUE(win32::save_screen_png(path().c_str(), nullptr));
    display::Surface s;
    ASSERT_TRUE(s.load_png(path()));
    std::remove(path().c_str());
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(s.width(), work.right - work.left);
    EXPECT_EQ(s.height(), work.bottom - work.top);
    EXPECT_EQ(at(s, POINT{work.left, work.top}, w, 30, 30), red);
}

TEST_F(ScreenShotTest, RefusesWhatCannotBeDrawn) {
    HWND gone = top(10, 10, 50, 50);
    DestroyWindow(gone);
    HWND invisible = top(10, 10, 50, 50, WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(win32::save_screen_png(path().c_str(), gone));
    EXPECT_FALSE(win32::save_screen_png(path().c_str(), invisible));
    EXPECT_FALSE(win32::save_screen_png(nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists(path()));
}
