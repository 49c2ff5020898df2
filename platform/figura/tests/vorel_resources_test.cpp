// The planning library's pictures: found by their item's number, read from their file, drawn upright
// or turned by a quarter turn, with a bounded number of scaled copies kept.
#include "figura/Vorel_resources.h"

#include "vqkernel/tests/kernel_fixture.h"
#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class Vorel_pictures : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        Vorel_resources::instance().Clear();
        pictures = qEngine_resources::instance().create_type(0x40400228, Vorel_resources_library::image_type);
        pictures->add_property("File", variant::vt_string);
    }
    void TearDown() override {
        Vorel_resources::instance().Clear();
        Kernel_fixture::TearDown();
    }
    qItem* add(std::uint32_t id, const std::string& file) {
        qItem* p = qEngine_resources::instance().create_item(thread, pictures, id);
        p->SetProperty(thread, "File", variant(file.c_str()));
        return p;
    }
    static std::string data(const char* name) {
        return (std::filesystem::path(::testing::TempDir()) / name).string();
    }
    // A picture 4 wide and 2 high, its left half red and its right half blue, written as PNG.
    static std::string red_blue_picture() {
        std::string path = data("red_blue_picture.png");
        const win32::Memory_dc dc{nullptr};
        const win32::Bitmap bitmap{CreateCompatibleBitmap(dc.get(), 4, 2)};
        {
            const win32::Selection selected{dc.get(), bitmap.get()};
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    SetPixel(dc.get(), x, y, x < 2 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        }
        const bool saved = win32::detail::save_bitmap_png(bitmap.get(), path.c_str());
        EXPECT_TRUE(saved) << path;
        return path;
    }
    qType* pictures = nullptr;
};

TEST_F(Vorel_pictures, APictureIsFoundByItsNumberAndNoneForAnUnknownNumberOrFile) {
    add(5, red_blue_picture());
    add(6, data("no_such_picture.png"));
    Vorel_resources_library& library = Vorel_resources::instance();
    CVQImageBase* five = library.GetImage(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->GetWidth(), 4);
    EXPECT_EQ(five->GetHeight(), 2);
    EXPECT_EQ(library.GetImage(5), five) << "read once, kept";
    EXPECT_EQ(library.GetImage(6), nullptr) << "a file that cannot be read";
    EXPECT_EQ(library.GetImage(7), nullptr) << "no picture of that number";
}

// Drawn upright the red half stays on the left; turned by -90 degrees the picture's top edge goes to
// the right and its left half to the top. The copies kept are bounded.
TEST_F(Vorel_pictures, APictureDrawsUprightOrTurnedByAQuarterTurn) {
    add(5, red_blue_picture());
    CVQImageBase* picture = Vorel_resources::instance().GetImage(5);
    ASSERT_NE(picture, nullptr);
    const win32_test::Offscreen surface{40, 40};
    HDC dc = surface.dc();
    picture->Draw(dc, 0, nullptr, RECT{0, 0, 8, 4});
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 6, 2), RGB(0, 0, 255));
    picture->DrawRotated(dc, 0, nullptr, RECT{20, 0, 24, 8}, -90);
    EXPECT_EQ(GetPixel(dc, 21, 1), RGB(255, 0, 0)) << "the left half at the top";
    EXPECT_EQ(GetPixel(dc, 22, 6), RGB(0, 0, 255)) << "the right half at the bottom";
    picture->set_max_thumbnails_no(0);
    EXPECT_EQ(picture->get_max_thumbnails_no(), 1);
    picture->Draw(dc, 0, nullptr, RECT{0, 10, 8, 14}); // drawn from a copy made again
    EXPECT_EQ(GetPixel(dc, 1, 11), RGB(255, 0, 0));
}

} // namespace
