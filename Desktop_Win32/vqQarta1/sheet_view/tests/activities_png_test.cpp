// The activities presentation of a project painted in each orientation, saved as PNG and compared
// with the kept references within a tolerance.
#include "sheet_fixture.h"
#include "win32/tests/png_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace sheet_test;

const std::filesystem::path& reference_dir() {
    static const std::filesystem::path dir =
        std::filesystem::path(VQ_TEST_DATA_DIR).parent_path().parent_path() / "tests" / "data";
    return dir;
}

// Paints the sheet on a surface of the size, saves it and compares it with the kept reference (or
// keeps it as the reference when VQ_UPDATE_REFERENCES is set).
void paint_and_compare(Memory_sheet& sheet, const Sheet_paint_settings& settings, std::uint16_t kind,
                       int width, int height, const std::string& name) {
    Cell_font_cache fonts;
    Sheet_default_font font;
    font.given = Sheet_default_font::given_size;
    font.size = 9;
    Offscreen screen(width, height);
    fonts.set_device(GetDeviceCaps(screen.dc, LOGPIXELSY), 10000);
    fonts.set_default_font(font);
    Sheet_view_layout l = layout_for(sheet, width, height, kind, 264583);
    l.active_row = 3;
    l.active_column = 3;
    Spreadsheet_painter p(screen.dc, sheet, fonts, settings, l, screen.rect(), screen.rect(), 0, 264583,
                          264583);
    p.paint(nullptr);
    const std::string produced = ::testing::TempDir() + name + ".png";
    ASSERT_TRUE(win32::detail::save_dc_png(screen.dc, produced.c_str())) << name;
    const std::string reference = (reference_dir() / (name + ".png")).string();
    if (std::getenv("VQ_UPDATE_REFERENCES")) {
        std::filesystem::copy_file(produced, reference, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    const ctltest::Picture ref(reference);
    ASSERT_TRUE(ref.ok()) << "no reference " << reference;
    // Fonts may render a little differently from one system to another; the layout may not.
    EXPECT_LT(ref.share_unlike(screen.dc, width, height), 0.02) << name << ": see " << produced;
}

struct Orientation {
    const char* name;
    std::uint16_t kind;
    int width, height;
};
constexpr Orientation orientations[] = {{"plain", 2, 1000, 420},
                                        {"reversed", 3, 1000, 420},
                                        {"transposed", 4, 420, 1000},
                                        {"transposed_reversed", 5, 420, 1000}};

TEST(ActivitiesPresentation, PaintsInEachOrientationLikeTheReferences) {
    for (const Orientation& c : orientations) {
        Activities a;
        Sheet_paint_settings settings;
        settings.bold_summary_lines = true;
        paint_and_compare(a.sheet, settings, c.kind, c.width, c.height, std::string("activities_") + c.name);
    }
}

// The phases as groups with attributes: labelled ribbons (headlines hidden) or headline bands.
TEST(ActivitiesPresentation, GroupedPhasesLikeTheReferences) {
    const struct {
        const char* name;
        bool headlines;
        const Orientation& orientation;
    } cases[] = {
        {"activities_ribbons_plain", false, orientations[0]},
        {"activities_ribbons_transposed", false, orientations[2]},
        {"activities_headlines_plain", true, orientations[0]},
    };
    const struct {
        int row;
        const char* label;
        COLORREF colour;
    } phases[] = {{0, "Site", RGB(205, 225, 245)},
                  {4, "Foundations", RGB(245, 220, 195)},
                  {10, "Structure", RGB(215, 235, 200)}};
    for (const auto& c : cases) {
        Activities a;
        a.sheet.columns[0]->set_width(900);
        for (const auto& p : phases) {
            Sheet_group_attributes& g = a.sheet.attributes[p.row];
            g.back_colour = p.colour;
            g.label = p.label;
            g.options = Spreadsheet_painter::group_label_shown | 0x1000 | 0x4000 |
                        Spreadsheet_painter::group_own_font | Spreadsheet_painter::group_bold;
            g.font_colour = RGB(40, 60, 110);
            g.border_colour = RGB(90, 110, 150);
            if (c.headlines)
                a.sheet.rows[static_cast<std::size_t>(p.row)].record.flags |=
                    Tree_data_item::flag_group_own_value;
        }
        Sheet_paint_settings settings;
        settings.bold_summary_lines = true;
        settings.show_headlines = c.headlines;
        paint_and_compare(a.sheet, settings, c.orientation.kind, c.orientation.width, c.orientation.height,
                          c.name);
    }
}

} // namespace
