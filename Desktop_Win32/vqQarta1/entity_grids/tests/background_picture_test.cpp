// The entity grid's background picture: a bitmap of the document named by "_ppBkgBitmap", painted
// behind the cells at offsets given by script expressions and fitted by a stretch mode. Saved as a
// PNG and read back at a few points.
#include "entity_fixture.h"
#include "figura/tests/packed_picture_sample.h"
#include "win32/tests/png_picture.h"

#include "figura/CZadIvoruDoc.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace entitytest;
using ctltest::Picture;

constexpr COLORREF picture_red = RGB(0xE0, 0x20, 0x20);
constexpr COLORREF picture_blue = RGB(0x20, 0x40, 0xE0);


class Grid_background : public Planning_grid {
protected:
    void SetUp() override {
        Planning_grid::SetUp();
        doc.SetBitmap(5, picture_sample::two_colour_picture(40, 20, picture_red, picture_blue));
        make_grid(640, 220);
        control->GetFactory()->SetDocument(&doc);
    }
    // The grid as the screen shows it now; also kept as a PNG to look at.
    std::unique_ptr<Picture> shot(const char* name) {
        grid->RepaintNow();
        auto pic = saved_picture(parent, name);
        EXPECT_TRUE(pic->ok());
        return pic;
    }

    CZadIvoruDoc doc;
};

TEST_F(Grid_background, AValueAboveZeroNamesTheDocumentsBitmap) {
    struct Case {
        const char* what;
        variant value;
        bool shown;
    } cases[] = {
        {"none yet, 0 names none", variant(0L), false},
        {"the id as text", variant("5"), true},
        {"0 keeps the picture", variant(0L), true},
        {"an item is no id", variant(project), true},
        {"an id the document does not know", variant(99L), false},
        {"a number", variant(5L), true},
    };
    for (const Case& c : cases) {
        grid->SetBackgroundPicture(c.value);
        EXPECT_EQ(grid->HasBackgroundPicture(), c.shown) << c.what;
    }
}

TEST_F(Grid_background, ThePictureLiesBehindTheCellsAtItsOffsetsFittedByItsMode) {
    CEntityItemFactory* f = control->GetFactory();
    grid->SetBackgroundPicture(variant(5L));
    const COLORREF window = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    // Right of the last column and below the last row no cell covers the picture.
    struct Case {
        const char* what;
        const char* x;
        const char* y;
        long mode;
        POINT red, blue, bare;
    } cases[] = {
        {"stretched over the grid", "0", "0", 2, {10, 210}, {620, 210}, {-1, -1}},
        {"its own size at the offsets",
         "585",
         "self.Activities.count * 20",
         0,
         {590, 125},
         {620, 135},
         {580, 125}},
        {"fit to the height: twice as wide as high, past the grid's edge",
         "560",
         "0",
         4,
         {630, 200},
         {-1, -1},
         {-1, -1}},
    };
    for (const Case& c : cases) {
        f->SetBkgBitmapPosition(c.x, c.y, c.mode);
        const auto pic = shot(("entity_grid_background_" + std::to_string(c.mode) + ".png").c_str());
        ASSERT_TRUE(pic->ok());
        EXPECT_EQ(pic->at(c.red), picture_red) << c.what;
        if (c.blue.x >= 0) {
            EXPECT_EQ(pic->at(c.blue), picture_blue) << c.what;
        }
        if (c.bare.x >= 0) {
            EXPECT_EQ(pic->at(c.bare), window) << c.what;
        }
    }
}

TEST_F(Grid_background, TheGridRepaintsWhenAnOffsetsValueChanges) {
    CEntityItemFactory* f = control->GetFactory();
    grid->SetBackgroundPicture(variant(5L));
    f->SetBkgBitmapPosition("585", "self.Activities.count * 20", 0);
    EXPECT_EQ(f->GetBkgBitmapY(), 120);
    UpdateWindow(grid->m_hWnd);
    activities->CreateNewElement(thread);
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_EQ(f->GetBkgBitmapY(), 140);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(grid->m_hWnd, &update, FALSE)) << "the grid is to paint again";
    const auto pic = shot("entity_grid_background_moved.png");
    EXPECT_EQ(pic->at(590, 152), picture_red);
    EXPECT_NE(pic->at(590, 130), picture_red);
}

} // namespace
