// The rectangle tracker (handles, extra handles by anchor, hit codes, copies, usage contexts), the
// calculation paths between layers, the entity shape's redraw of its old and new place, and the
// blended and shaded fills.
#include "figura/CEntityDrawObject.h"
#include "figura/CMLShapeManager.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/blend.h"

#include "memory_surface.h"

#include "win32/gdi_scoped.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Box : public CEntityDrawObject {
public:
    explicit Box(CShapeManager* manager = nullptr) : CEntityDrawObject(nullptr, 10, manager) {}
};

class Recording_manager : public CShapeManager {
public:
    void RedrawRects(const CShapeUpdateInfo& info) override { redrawn = info.GetRects(); }
    std::vector<RECT> redrawn;
};

STrackItem item(long anchor, long dx, long dy, long id = 257) {
    STrackItem i;
    i.anchor = anchor;
    i.dx = dx;
    i.dy = dy;
    i.kind = 1000;
    i.id = id;
    return i;
}

} // namespace

TEST(TrackItem, AnchorsThenPercentagesThenOffsets) {
    const RECT r{100, 40, 200, 60};
    struct Case {
        long anchor, dx, dy;
        POINT want;
    } cases[] = {
        {0x3C, -12, -1, {88, 39}},  // left-top, offsets
        {0x36, -12, 50, {88, 50}},  // left, mid-height by percent
        {0x96, 12, 50, {212, 50}},  // right, mid-height
        {0x96, -12, 50, {188, 50}}, // right, reversed scale: inside the bar
        {0x69, 50, 12, {150, 72}},  // mid-width, below the bottom
        {0x6C, -12, 1, {88, 61}},   // left-bottom
        {0x31, 33, 0, {133, 40}},   // percentages truncate
    };
    for (const Case& c : cases) {
        const POINT p = item(c.anchor, c.dx, c.dy).position(r);
        EXPECT_EQ(p.x, c.want.x) << std::hex << c.anchor;
        EXPECT_EQ(p.y, c.want.y) << std::hex << c.anchor;
    }
}

TEST(SimpleRectTracker, HitCodesOfHandlesBodyAndExtraHandles) {
    Box box;
    box.SetRect(RECT{200, 100, 100, 140}); // given reversed: the tracker normalises it
    CSimpleRectTracker tracker(16);
    tracker.SetShape(&box);
    tracker.AddTrackItem(item(0x96, 12, 50, 258));
    struct Case {
        int x, y;
        long code;
    } cases[] = {
        {150, 100, 16}, {100, 120, 17}, {150, 140, 18}, {200, 120, 19},  {100, 100, 20}, {200, 100, 21},
        {200, 140, 22}, {100, 140, 23}, {150, 120, 1},  {212, 120, 258}, {300, 300, 0},
    };
    for (const Case& c : cases) {
        HitTestInfo info;
        EXPECT_EQ(tracker.HitTest(c.x, c.y, &info, nullptr), c.code) << c.x << "," << c.y;
        EXPECT_EQ(info.shape, c.code ? &box : nullptr);
    }
    tracker.SetShape(nullptr);
    EXPECT_EQ(tracker.HitTest(150, 120, nullptr, nullptr), 0);
}

TEST(SimpleRectTracker, CopiesOwnTheirItems) {
    auto a = std::make_unique<CSimpleRectTracker>(16);
    a->AddTrackItem(item(0x36, -12, 50));
    CSimpleRectTracker b(*a);
    CSimpleRectTracker c;
    c = *a;
    a->RemoveAllTrackItems();
    a.reset();
    ASSERT_EQ(b.GetActiveTrackItemSet(nullptr).size(), 1u);
    EXPECT_EQ(c.GetActiveTrackItemSet(nullptr).front().anchor, 0x36);
}

TEST(EntityDrawObject, RedrawCoversTheOldAndTheNewPlace) {
    Recording_manager manager;
    Box* box = static_cast<Box*>(manager.AddShape(std::make_unique<Box>(&manager)));
    box->SetRect(RECT{0, 0, 10, 10});
    const RECT before = box->GetDrawRect();
    box->SetRect(RECT{50, 0, 60, 10});
    box->RedrawShape(before);
    ASSERT_EQ(manager.redrawn.size(), 2u);
    EXPECT_EQ(manager.redrawn[0].left, before.left);
    EXPECT_EQ(manager.redrawn[1].left, box->GetDrawRect().left);
    variant out;
    EXPECT_TRUE(box->getProperty(414, out, nullptr, nullptr));
    EXPECT_FALSE(box->getProperty(20001, out, nullptr, nullptr));
    EXPECT_EQ(box->GetSensorClass(), &CEntityDrawObject::base_sensor_class());
}

TEST(Blend, ChannelRule) {
    struct Case {
        COLORREF src, dst;
        int alpha;
        COLORREF want;
    } cases[] = {
        {RGB(200, 100, 0), RGB(0, 0, 254), 0, RGB(200, 100, 0)},
        {RGB(200, 100, 0), RGB(0, 0, 254), 127, RGB(0, 0, 254)},
        {RGB(254, 0, 0), RGB(0, 254, 0), 63, RGB(128, 126, 0)},   // (254*64)/127, (254*63)/127
        {RGB(10, 10, 10), RGB(20, 20, 20), 500, RGB(20, 20, 20)}, // alpha clamped to 127
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBlendDC::blend(c.src, c.dst, c.alpha), c.want) << c.alpha;
}

using BlendSurface = Memory_surface<40>;

TEST_F(BlendSurface, DrawnPartsBlendAndUndrawnPartsStay) {
    RECT all{0, 0, 40, 40};
    win32::fill_solid(dc, all, RGB(0, 0, 254));
    {
        CBlendDC blend(dc, 63, RECT{10, 10, 30, 30});
        RECT part{10, 10, 20, 30}; // logical coordinates of the target
        win32::fill_solid(blend, part, RGB(254, 0, 0));
    }
    EXPECT_EQ(GetPixel(dc, 15, 15), CBlendDC::blend(RGB(254, 0, 0), RGB(0, 0, 254), 63));
    EXPECT_EQ(GetPixel(dc, 25, 15), RGB(0, 0, 254));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 254));
}

TEST_F(BlendSurface, GradientLightensFromItsLightestPlace) {
    const COLORREF colour = RGB(0, 0, 200);
    Gradient_mgr::instance().draw_color_gradient_shaded(dc, colour, 50, RECT{0, 0, 40, 21}, 0x22, 0, 1);
    // A tube across y: lightest in the middle, the plain colour at both edges.
    EXPECT_EQ(GetPixel(dc, 5, 10), Gradient_mgr::lighten(colour, 50));
    EXPECT_EQ(GetPixel(dc, 5, 0), colour);
    EXPECT_EQ(GetPixel(dc, 5, 20), colour);
    Gradient_mgr::instance().draw_color_gradient_shaded(dc, colour, 50, RECT{0, 0, 40, 10}, 1, 0, 2);
    EXPECT_EQ(GetPixel(dc, 0, 5), Gradient_mgr::lighten(colour, 50));
    EXPECT_EQ(GetPixel(dc, 39, 5), colour);
    EXPECT_EQ(Gradient_mgr::lighten(RGB(0, 100, 255), 100), RGB(255, 255, 255));
}

// Saturation moves toward grey or the pure hue; hue and lightness stay.
TEST(Blend, ChangeSMovesTheSaturationOnly) {
    const struct {
        COLORREF colour;
        int delta;
        COLORREF want;
    } cases[] = {
        {RGB(255, 0, 0), 0, RGB(255, 0, 0)},
        {RGB(255, 0, 0), -240, RGB(128, 128, 128)},     // all grey, lightness kept
        {RGB(255, 0, 0), -120, RGB(191, 64, 64)},       // half way
        {RGB(191, 64, 64), 120, RGB(255, 0, 0)},        // and back
        {RGB(128, 128, 128), 60, RGB(128, 128, 128)},   // a grey has no hue to move toward
        {RGB(255, 255, 255), -40, RGB(255, 255, 255)},  // white stays white
        {RGB(200, 230, 255), -240, RGB(227, 227, 227)}, // a light colour stays light
    };
    for (const auto& c : cases) {
        const COLORREF got = ChangeS(c.colour, c.delta);
        EXPECT_NEAR(GetRValue(got), GetRValue(c.want), 1)
            << std::hex << c.colour << " by " << std::dec << c.delta;
        EXPECT_NEAR(GetGValue(got), GetGValue(c.want), 1);
        EXPECT_NEAR(GetBValue(got), GetBValue(c.want), 1);
    }
}

TEST_F(BlendSurface, ARaisedFrameIsLightAboveAndDarkBelow) {
    RECT all{0, 0, 40, 40};
    win32::fill_solid(dc, all, RGB(255, 255, 255));
    const COLORREF colour = RGB(100, 150, 200);
    DrawFrame(dc, RECT{5, 5, 35, 35}, 3, colour);
    const auto brightness = [this](int x, int y) {
        const COLORREF c = GetPixel(dc, x, y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c);
    };
    EXPECT_GT(brightness(20, 5), brightness(20, 34)) << "the top edge lighter than the bottom";
    EXPECT_GT(brightness(5, 20), brightness(34, 20)) << "the left edge lighter than the right";
    EXPECT_EQ(GetPixel(dc, 20, 6), colour) << "the inner line's light side is the colour itself";
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 255, 255)) << "the inside is left as it was";
    EXPECT_EQ(GetPixel(dc, 4, 20), RGB(255, 255, 255)) << "nothing outside the rectangle";
    DrawFrame(dc, RECT{0, 0, 3, 3}, 1, RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255)) << "a flat frame is one line";
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0));
}

// A button's frame (34) is raised and turns sunken while pressed (35, and 36 to 38 with button_pressed);
// "no colour" is the button face. The flat look (33) is one line in the face's shadow.
TEST_F(BlendSurface, AButtonFrameIsRaisedAndSunkenWhilePressed) {
    const auto brightness = [this](int x, int y) {
        const COLORREF c = GetPixel(dc, x, y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c);
    };
    struct Case {
        int style;
        bool top_lighter;
    } const cases[] = {{34, true}, {35, false}, {36, false}, {37, false}, {38, false}};
    for (const Case& c : cases) {
        DrawFrame(dc, RECT{5, 5, 35, 35}, c.style, 0xFFFFFFFF);
        EXPECT_EQ(brightness(20, 5) > brightness(20, 34), c.top_lighter) << c.style;
        EXPECT_EQ(GetPixel(dc, 20, c.top_lighter ? 6 : 33), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF) << c.style;
    }
    RECT all{0, 0, 40, 40};
    win32::fill_solid(dc, all, RGB(255, 255, 255));
    DrawFrame(dc, RECT{5, 5, 35, 35}, 33, 0xFFFFFFFF);
    EXPECT_EQ(GetPixel(dc, 20, 5), GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
    EXPECT_EQ(GetPixel(dc, 20, 34), GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
    EXPECT_EQ(GetPixel(dc, 20, 6), RGB(255, 255, 255)) << "one line only";
}

// Shapes of a kind share one tracker: a usage context aims it at its shape for a scope and again when
// the scope ends, so a nested use for another shape leaves it on the outer one. The module whose
// resources the tracker shows goes with its copies.
TEST(SimpleRectTracker, AUsageContextAimsTheSharedTrackerAtItsShapeForItsScope) {
    CSimpleRectTracker tracker(16);
    int module_marker = 0;
    tracker.set_dll_instance(&module_marker);
    Box outer, inner;
    {
        CTrackerUsageContext use(&tracker, &outer);
        EXPECT_EQ(tracker.GetCurrShape(), &outer);
        {
            CTrackerUsageContext nested(&tracker, &inner);
            EXPECT_EQ(tracker.GetCurrShape(), &inner);
            tracker.SetShape(nullptr); // whatever the nested scope does with it
        }
        EXPECT_EQ(tracker.GetCurrShape(), &inner) << "the nested context ends on its own shape";
        tracker.SetShape(nullptr);
    }
    EXPECT_EQ(tracker.GetCurrShape(), &outer) << "the outer context ends on its own shape";
    CTrackerUsageContext none(nullptr, &outer); // no tracker: nothing to aim
    EXPECT_EQ(none.GetTracker(), nullptr);
    const CSimpleRectTracker copy(tracker);
    EXPECT_EQ(copy.get_dll_instance(), &module_marker);
}

// Pixels of a drawing go back to HIMETRIC along the manager's path, at the zoom of the moment, exactly
// as the direct conversion gives them; a path whose steps do not reach its layer converts nothing.
TEST(CalculationPath, PixelsGoBackToHimetricAtTheZoomOfTheMoment) {
    CMultiLayerCalcManager manager;
    float zoom = 1.0f;
    auto path = std::make_unique<CCalculationPath>(10, 2);
    ASSERT_TRUE(path->Add(std::make_unique<CDraw2Himetric>([&] { return zoom; })));
    EXPECT_FALSE(path->Add(std::make_unique<CDraw2Himetric>([&] { return zoom; })))
        << "a step from layer 10 does not follow one that reached layer 2";
    EXPECT_EQ(path->GetTransCount(), 1);
    EXPECT_EQ(path->GetAt(0), path->GetArray().front());
    EXPECT_EQ(path->GetAt(1), nullptr);
    manager.AddCalculationPath(std::move(path));
    ASSERT_NE(manager.GetCalculationPath(10, 2), nullptr);
    EXPECT_EQ(manager.GetCalculationPath(2, 10), nullptr);

    struct Case {
        float zoom;
        long pixels;
        float as_zoom; // the zoom the conversion goes by
    };
    const Case cases[] = {{1.0f, 96, 1.0f}, {2.0f, 19, 2.0f}, {0.5f, -7, 0.5f}, {0.0f, 50, 1.0f}, {-3.0f, 5, 1.0f}};
    for (const Case& c : cases) {
        zoom = c.zoom;
        double x = static_cast<double>(c.pixels), y = static_cast<double>(-c.pixels);
        ASSERT_TRUE(Linear2Linear(&manager, 10, 2, x, y)) << c.zoom;
        EXPECT_EQ(x, convDP2Himetric(c.pixels, c.as_zoom)) << c.zoom;
        EXPECT_EQ(y, convDP2Himetric(-c.pixels, c.as_zoom)) << c.zoom;
    }

    double x = 5, y = 6;
    EXPECT_FALSE(Linear2Linear(&manager, 2, 10, x, y));
    EXPECT_FALSE(Linear2Linear(nullptr, 10, 2, x, y));
    manager.AddCalculationPath(std::make_unique<CCalculationPath>(10, 2)); // replaces: no steps, no way
    EXPECT_FALSE(Linear2Linear(&manager, 10, 2, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}
