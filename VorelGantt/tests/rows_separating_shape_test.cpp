// The row separators: bands kept through events, removals that wait for the next drawing, the pen a
// style record gives, and the lines drawn at each band's start and after the last.
#include "VorelGantt/Rows_separating_shape.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "vqkernel/sensors.h"
#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using S = Rows_separating_shape;

long band(const S::Band& b) {
    return reinterpret_cast<long>(&b);
}

// The live bands' (top, bottom), removed ones marked by a negative top.
std::vector<std::pair<long, long>> bands_of(const S& shape) {
    std::vector<std::pair<long, long>> out;
    for (const S::Kept_band& b : shape.bands())
        out.emplace_back((b.flags & S::band_removed) ? -b.rect.top : b.rect.top, b.rect.bottom);
    return out;
}

class Rows_separating_shape_test : public ::testing::Test {
protected:
    CShapeManager manager;
    S shape{nullptr, &manager};
};

TEST_F(Rows_separating_shape_test, TheStaticClassIsKnownByNameAndCannotBePickedOrDrawnByTheLibrary) {
    EXPECT_EQ(S::sensor_class().get_name(), "Rows_separating_shape");
    EXPECT_EQ(iSensor_class::find("Rows_separating_shape"), &S::sensor_class());
    EXPECT_EQ(shape.GetSensorClass(), &S::sensor_class());
    EXPECT_EQ(S::sensor_class().get_parent(), &CEntityDrawObject::base_sensor_class());
    EXPECT_TRUE(shape.is_clean());
    EXPECT_FALSE(shape.CanBeSelected(nullptr));
    EXPECT_FALSE(shape.CanBeDrawn(nullptr));
    shape.SetDocumentItem(nullptr);
    EXPECT_EQ(shape.GetZOrder(), 1950);
    const RECT none = shape.GetRect(nullptr);
    EXPECT_TRUE(none.left == 0 && none.top == 0 && none.right == 0 && none.bottom == 0)
        << "no area, no rectangle";
}

TEST_F(Rows_separating_shape_test, EventsKeepTheBandsInStep) {
    const S::Band a{100, 50}, b{150, 60}, c{300, 10};
    struct Step {
        const char* what;
        long code, x, y;
        bool answer;
        std::vector<std::pair<long, long>> after;
    } steps[] = {
        {"a null band", S::event_append, 0, 0, false, {}},
        {"appended", S::event_append, band(b), 0, true, {{150, 210}}},
        {"at the front", S::event_insert_front, band(a), 0, true, {{100, 150}, {150, 210}}},
        {"inserted before position 1",
         S::event_insert_at,
         1,
         band(c),
         true,
         {{100, 150}, {300, 310}, {150, 210}}},
        {"inserted past the end: nothing",
         S::event_insert_at,
         3,
         band(c),
         true,
         {{100, 150}, {300, 310}, {150, 210}}},
        {"insert with a null band", S::event_insert_at, 0, 0, false, {{100, 150}, {300, 310}, {150, 210}}},
        {"the first marked removed",
         S::event_remove_first,
         0,
         0,
         true,
         {{-100, 150}, {300, 310}, {150, 210}}},
        // Live index 0 is now the band at position 1.
        {"moved by a live index", S::event_move, 0, 20, true, {{-100, 150}, {320, 330}, {150, 210}}},
        {"resized", S::event_resize, 1, 40, true, {{-100, 150}, {320, 330}, {150, 190}}},
        {"set", S::event_set, 1, band(a), true, {{-100, 150}, {320, 330}, {100, 150}}},
        {"a negative index: nothing", S::event_move, -1, 5, true, {{-100, 150}, {320, 330}, {100, 150}}},
        {"past the live bands: nothing", S::event_resize, 2, 5, true, {{-100, 150}, {320, 330}, {100, 150}}},
        {"the last marked removed", S::event_remove_last, 0, 0, true, {{-100, 150}, {320, 330}, {-100, 150}}},
        {"deleted at once", S::event_remove_at, 0, 2, true, {{320, 330}, {-100, 150}}},
        {"removed at a position", S::event_remove_at, 0, 0, true, {{-320, 330}, {-100, 150}}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(shape.OnEvent(s.code, s.x, s.y), s.answer) << s.what;
        EXPECT_EQ(bands_of(shape), s.after) << s.what;
    }
    EXPECT_FALSE(shape.is_clean());
    shape.tidy();
    EXPECT_TRUE(shape.is_clean());
    EXPECT_TRUE(shape.bands().empty());
}

TEST_F(Rows_separating_shape_test, TidyingDropsTheRemovedAndClearsTheFreshMarks) {
    const S::Band a{0, 10}, b{10, 10};
    shape.OnEvent(S::event_append, band(a), 0);
    shape.OnEvent(S::event_append, band(b), 0);
    ASSERT_EQ(shape.bands().front().flags, S::band_fresh);
    shape.OnEvent(S::event_remove_first, 0, 0);
    EXPECT_EQ(shape.bands().front().flags, S::band_fresh | S::band_removed);
    shape.tidy();
    ASSERT_EQ(shape.bands().size(), 1u);
    EXPECT_EQ(shape.bands().front().flags, 0);
    EXPECT_EQ(shape.bands().front().rect.top, 10);
    // Deleting at once leaves the list unclean all the same.
    shape.OnEvent(S::event_remove_at, 0, 2);
    EXPECT_FALSE(shape.is_clean());
}

TEST_F(Rows_separating_shape_test, TheStyleRecordSetsThePenAndNoneGivesTheButtonShadow) {
    S::Style_record red{2, RGB(200, 0, 0), 3, PS_DASH, 0};
    EXPECT_TRUE(shape.OnEvent(S::event_style, reinterpret_cast<long>(&red), 0));
    EXPECT_EQ(shape.pen().lopnColor, RGB(200, 0, 0));
    EXPECT_EQ(shape.pen().lopnWidth.x, 3);
    EXPECT_EQ(shape.pen().lopnWidth.y, 0);
    EXPECT_EQ(shape.pen().lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(shape.do_flags() & S::do_flag_shown, 0u) << "the record's visibility";

    S::Style_record invalid = red;
    invalid.flags = 0;
    const S::Style_record* invalid_record = &invalid;
    for (const S::Style_record* record : {static_cast<const S::Style_record*>(nullptr), invalid_record}) {
        shape.OnEvent(S::event_style, reinterpret_cast<long>(record), 0);
        EXPECT_EQ(shape.pen().lopnColor, GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(shape.pen().lopnWidth.x, 1);
        EXPECT_EQ(shape.pen().lopnStyle, static_cast<UINT>(PS_SOLID));
        EXPECT_NE(shape.do_flags() & S::do_flag_shown, 0u);
    }
}

class Rows_separating_drawing : public Rows_separating_shape_test {
protected:
    void SetUp() override {
        surface.emplace(40, 40);
        dc = surface->dc();
        area.SetPhysicalRect(RECT{0, 0, 40, 40}, false);
        area.SetLogicalRect(RECT{0, 0, 40, 40});
        S::Style_record black{2, RGB(0, 0, 0), 1, PS_SOLID, 1};
        shape.OnEvent(S::event_style, reinterpret_cast<long>(&black), 0);
    }
    void TearDown() override { surface.reset(); }
    // The rows of the surface that carry a line, drawn afresh on white.
    std::vector<int> lines() {
        RECT all{0, 0, 40, 40};
        win32::fill_solid(dc, all, RGB(255, 255, 255));
        shape.Draw(dc, 0, &area);
        std::vector<int> rows;
        for (int y = 0; y < 40; ++y)
            if (GetPixel(dc, 20, y) == RGB(0, 0, 0))
                rows.push_back(y);
        return rows;
    }
    // A HIMETRIC position that shows at pixel p.
    static std::int32_t at(int p) { return static_cast<std::int32_t>(convDP2Himetric(p, 1.0f)); }

    CDrawArea area;
    std::optional<win32_test::Offscreen> surface;
    HDC dc = nullptr;
};

TEST_F(Rows_separating_drawing, ALineStartsEachBandAndOneClosesTheLast) {
    EXPECT_TRUE(lines().empty()) << "no bands, not even a closing line";
    const S::Band a{at(10), at(20) - at(10)}, b{at(20), at(30) - at(20)};
    shape.OnEvent(S::event_append, band(a), 0);
    shape.OnEvent(S::event_append, band(b), 0);
    EXPECT_EQ(lines(), (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(shape.is_clean()) << "the drawing tidied";
}

TEST_F(Rows_separating_drawing, ABandRemovedStaysUntilTheNextDrawingTidiesIt) {
    const S::Band a{at(10), at(20) - at(10)}, b{at(20), at(30) - at(20)};
    shape.OnEvent(S::event_append, band(b), 0);
    shape.OnEvent(S::event_insert_front, band(a), 0);
    shape.OnEvent(S::event_remove_first, 0, 0);
    EXPECT_EQ(shape.bands().size(), 2u) << "still there before the drawing";
    EXPECT_EQ(lines(), (std::vector<int>{20, 30})) << "the drawing tidies first";
    EXPECT_EQ(shape.bands().size(), 1u);
}

} // namespace
