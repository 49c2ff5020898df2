// Bitmaps and icons read from PNG files, and pictures of what was drawn.
#include "gdi_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using gdi_test::Canvas;
namespace fs = std::filesystem;

namespace {

// A 4x4 picture: the left half opaque red, the right half fully transparent green.
constexpr unsigned char kHalfTransparentPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xf1, 0x9e,
    0x7e, 0x00, 0x00, 0x00, 0x15, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x84, 0x81, 0x90, 0x01, 0x86, 0x49, 0x14, 0x00, 0x00, 0x51, 0x1d, 0x17, 0xe9, 0x55, 0xeb,
    0xd2, 0x18, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("vq_gdi_image_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

} // namespace

TEST(Images, IconsKeepTheBackgroundWhereTransparent) {
    TempDir dir;
    const fs::path png = dir.path / "icon.png";
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(kHalfTransparentPng), sizeof kHalfTransparentPng);
    HICON icon = win32::detail::icon_from_png(png.string().c_str());
    ASSERT_NE(icon, nullptr);
    Canvas c(12, 12);
    const RECT all{0, 0, 12, 12};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(c.dc, &all, blue);
    DeleteObject(blue);
    ASSERT_TRUE(DrawIcon(c.dc, 2, 2, icon));
    EXPECT_EQ(c.at(3, 3), RGB(255, 0, 0)) << "opaque part";
    EXPECT_EQ(c.at(5, 3), RGB(0, 0, 255)) << "transparent part shows the background";
    ASSERT_TRUE(DrawIconEx(c.dc, 0, 8, icon, 8, 4, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.at(3, 9), RGB(255, 0, 0)) << "stretched to 8 wide";
    EXPECT_EQ(c.at(5, 9), RGB(0, 0, 255));
    // Taken apart and put together again, the icon draws the same.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    HICON rebuilt = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    ASSERT_NE(rebuilt, nullptr);
    Canvas d(4, 4);
    ASSERT_TRUE(DrawIcon(d.dc, 0, 0, rebuilt));
    EXPECT_EQ(d.at(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(d.at(3, 1), RGB(255, 255, 255));
    EXPECT_TRUE(DestroyIcon(rebuilt));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(GetIconInfo(icon, &info));
    EXPECT_FALSE(DrawIcon(c.dc, 0, 0, icon));
    EXPECT_EQ(win32::detail::icon_from_png((dir.path / "none.png").string().c_str()), nullptr);
}

TEST(Images, BitmapsRoundTripThroughPng) {
    TempDir dir;
    Canvas c(6, 5);
    SetPixel(c.dc, 1, 2, RGB(10, 20, 30));
    const fs::path file = dir.path / "canvas.png";
    ASSERT_TRUE(win32::detail::save_dc_png(c.dc, file.string().c_str()));
    HBITMAP back = win32::detail::bitmap_from_png(file.string().c_str());
    ASSERT_NE(back, nullptr);
    BITMAP info{};
    GetObject(back, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 6);
    EXPECT_EQ(info.bmHeight, 5);
    HDC mem = CreateCompatibleDC(c.dc);
    HGDIOBJ old = SelectObject(mem, back);
    EXPECT_EQ(GetPixel(mem, 1, 2), RGB(10, 20, 30));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(back);
    EXPECT_FALSE(win32::detail::save_bitmap_png(back, file.string().c_str())) << "stale handle";
}

TEST(Images, DeviceBitsInAndOut) {
    // 1-bit rows are padded to 16 bits; set bits are white.
    const BYTE mono[] = {0xA0, 0x00, 0x50, 0x00};
    HBITMAP bm = CreateBitmap(4, 2, 1, 1, mono);
    ASSERT_NE(bm, nullptr);
    HBRUSH pattern = CreatePatternBrush(bm);
    DeleteObject(bm); // the brush keeps its own copy
    Canvas c(8, 4);
    const RECT r{0, 0, 8, 4};
    FillRect(c.dc, &r, pattern);
    EXPECT_EQ(c.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(c.at(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.at(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(c.at(4, 2), RGB(255, 255, 255)) << "tiled";
    DeleteObject(pattern);
    // A bottom-up DIB written in comes back the same way.
    std::vector<BYTE> bits(8 * 4 * 4, 0);
    bits[0] = 0x11; // blue of the bottom-left pixel
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(SetDIBits(c.dc, c.bitmap, 0, 4, bits.data(), &info, DIB_RGB_COLORS), 4);
    EXPECT_EQ(c.at(0, 3), RGB(0, 0, 0x11));
    std::vector<BYTE> out(bits.size(), 0xEE);
    EXPECT_EQ(GetDIBits(c.dc, c.bitmap, 0, 4, out.data(), &info, DIB_RGB_COLORS), 4);
    EXPECT_EQ(out[0], 0x11);
    HBITMAP made = CreateDIBitmap(c.dc, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
    ASSERT_NE(made, nullptr);
    std::vector<BYTE> again(bits.size(), 0xEE);
    EXPECT_EQ(GetDIBits(c.dc, made, 0, 4, again.data(), &info, DIB_RGB_COLORS), 4);
    EXPECT_EQ(again, out);
    DeleteObject(made);
    EXPECT_EQ(CreateBitmap(0, 5, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr) << "absurd sizes are refused";
}
