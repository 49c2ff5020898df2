// Pictures for tests: a window read back as it is drawn, and plain icons.
#pragma once

#include "display/surface.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace wtest {

// The window (its frame and children) as it is drawn now.
inline display::Surface window_picture(HWND h) {
    static std::atomic<int> serial{0};
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vq_picture_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ".png"))
            .string();
    EXPECT_TRUE(win32::save_window_png(h, path.c_str()));
    display::Surface s;
    EXPECT_TRUE(s.load_png(path));
    std::remove(path.c_str());
    return s;
}

// A square icon of one opaque colour.
inline HICON solid_icon(COLORREF colour, int size = 16) {
    HBITMAP image = CreateBitmap(size, size, 1, 32, nullptr);
    HBITMAP mask = CreateBitmap(size, size, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); // opaque everywhere
    SelectObject(dc, image);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info{TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(image);
    return icon;
}

} // namespace wtest
