// The activities presentation of a project painted in each orientation, saved as PNG and compared
// with the kept references within a tolerance.
#include "sheet_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace sheet_test;

// Share of pixels that differ by more than a small amount in any channel.
double difference(HDC a, HBITMAP reference, int width, int height) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reference);
    long differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF p = GetPixel(a, x, y), q = GetPixel(dc, x, y);
            if (std::abs(GetRValue(p) - GetRValue(q)) > 40 || std::abs(GetGValue(p) - GetGValue(q)) > 40 ||
                std::abs(GetBValue(p) - GetBValue(q)) > 40)
                ++differing;
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    return static_cast<double>(differing) / (static_cast<double>(width) * height);
}

TEST(ActivitiesPresentation, PaintsInEachOrientationLikeTheReferences) {
    struct Case {
        const char* name;
        std::uint16_t kind;
        int width, height;
    };
    const Case cases[] = {{"plain", 2, 1000, 420},
                          {"reversed", 3, 1000, 420},
                          {"transposed", 4, 420, 1000},
                          {"transposed_reversed", 5, 420, 1000}};
    const std::filesystem::path out =
        std::filesystem::path(VQ_TEST_DATA_DIR).parent_path().parent_path() / "tests" / "data";
    for (const Case& c : cases) {
        Activities a;
        Cell_font_cache fonts;
        Sheet_default_font font;
        font.given = Sheet_default_font::given_size;
        font.size = 9;
        Offscreen screen(c.width, c.height);
        fonts.set_device(GetDeviceCaps(screen.dc, LOGPIXELSY), 10000);
        fonts.set_default_font(font);
        Sheet_view_layout l = layout_for(a.sheet, c.width, c.height, c.kind, 264583);
        l.active_row = 3;
        l.active_column = 3;
        Sheet_paint_settings settings;
        settings.bold_summary_lines = true;
        Spreadsheet_painter p(screen.dc, a.sheet, fonts, settings, l, screen.rect(), screen.rect(), 0, 264583,
                              264583);
        p.paint(nullptr);
        const std::string produced = ::testing::TempDir() + "activities_" + c.name + ".png";
        ASSERT_TRUE(win32::detail::save_dc_png(screen.dc, produced.c_str())) << c.name;
        const std::string reference = (out / (std::string("activities_") + c.name + ".png")).string();
        if (std::getenv("VQ_UPDATE_REFERENCES")) {
            std::filesystem::copy_file(produced, reference,
                                       std::filesystem::copy_options::overwrite_existing);
            continue;
        }
        HBITMAP ref = win32::detail::bitmap_from_png(reference.c_str());
        ASSERT_NE(ref, nullptr) << "no reference " << reference;
        // Fonts may render a little differently from one system to another; the layout may not.
        EXPECT_LT(difference(screen.dc, ref, c.width, c.height), 0.02) << c.name << ": see " << produced;
        DeleteObject(ref);
    }
}

} // namespace
