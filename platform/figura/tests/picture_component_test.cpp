// A picture component: the file read once, fitted into a rectangle with its proportions kept, and a
// crossed box where the file cannot be read.
#include "figura/CPictureComponent.h"

#include "memory_surface.h"

#include <filesystem>
#include <string>

namespace {

using Picture_surface = Memory_surface<100>;

// A picture of the size, all of one colour, saved as PNG.
std::string picture_file(const char* name, int w, int h, COLORREF colour) {
    const win32::Memory_dc dc{nullptr};
    const win32::Bitmap bm{CreateCompatibleBitmap(dc.get(), w, h)};
    {
        const win32::Selection selected{dc.get(), bm.get()};
        const RECT all{0, 0, w, h};
        win32::fill_solid(dc.get(), all, colour);
    }
    const std::string path = ::testing::TempDir() + name;
    EXPECT_TRUE(win32::detail::save_bitmap_png(bm.get(), path.c_str()));
    return path;
}

} // namespace

TEST(PictureComponent, FitsThePictureWithItsProportionsCentred) {
    struct Case {
        RECT box;
        SIZE picture;
        RECT fit;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {50, 25}, {0, 25, 100, 75}}, // wide: as wide as the box
        {{0, 0, 100, 100}, {10, 40}, {37, 0, 62, 100}}, // tall: as tall as the box
        {{10, 20, 70, 50}, {60, 30}, {10, 20, 70, 50}}, // the box's own proportions
        {{0, 0, 100, 100}, {0, 10}, {0, 0, 0, 0}},      // no picture
        {{0, 0, 0, 100}, {10, 10}, {0, 0, 0, 0}},       // no box
        {{0, 0, 3, 100}, {1000, 1}, {0, 49, 3, 50}},    // never thinner than a pixel
    };
    for (const Case& c : cases) {
        const RECT r = CPictureComponent::FitRect(c.box, c.picture);
        EXPECT_EQ(r.left, c.fit.left) << c.picture.cx << "x" << c.picture.cy;
        EXPECT_EQ(r.top, c.fit.top) << c.picture.cx << "x" << c.picture.cy;
        EXPECT_EQ(r.right, c.fit.right) << c.picture.cx << "x" << c.picture.cy;
        EXPECT_EQ(r.bottom, c.fit.bottom) << c.picture.cx << "x" << c.picture.cy;
    }
}

TEST_F(Picture_surface, DrawsTheFileFittedOrACrossedBoxWhenItCannotBeRead) {
    const RECT all{0, 0, 100, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CPictureComponent picture(nullptr, nullptr);
    picture.SetSource(picture_file("wide_red.png", 40, 20, RGB(200, 0, 0)));
    ASSERT_TRUE(picture.HasPicture());
    EXPECT_EQ(picture.GetPictureSize().cx, 40);
    EXPECT_EQ(picture.GetPictureSize().cy, 20);
    picture.DrawIn(dc, RECT{0, 0, 100, 100});
    EXPECT_EQ(GetPixel(dc, 50, 50), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 30), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(dc, 50, 20), RGB(255, 255, 255)) << "above the fitted picture";
    EXPECT_EQ(GetPixel(dc, 50, 80), RGB(255, 255, 255)) << "below it";

    // Another file replaces the picture; a missing one shows its place crossed, and nothing else.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    picture.SetSource((std::filesystem::path(::testing::TempDir()) / "no such picture.png").string());
    EXPECT_FALSE(picture.HasPicture());
    EXPECT_EQ(picture.GetPictureSize().cx, 0);
    picture.DrawIn(dc, RECT{10, 10, 90, 90});
    EXPECT_EQ(GetPixel(dc, 50, 50), RGB(0, 0, 0)) << "the cross";
    EXPECT_EQ(GetPixel(dc, 10, 50), RGB(0, 0, 0)) << "the box";
    EXPECT_EQ(GetPixel(dc, 30, 50), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 95, 95), RGB(255, 255, 255));
}
