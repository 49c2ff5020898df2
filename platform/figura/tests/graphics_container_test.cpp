// A drawing hosted in another window's cell: its manager by name, its axes, its margins at a zoom, the
// mapping between the host's pixels and the drawing, and what it paints where.
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "figura/tests/block_manager.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include "memory_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Draws one 10 x 10 block at logical (0, 0) and keeps 4 pixels at its left for an axis.
CShapeManager* make_block_manager(CGraphicsManager* graphics) {
    return new figura_test::Block_manager(graphics, RECT{4, 2, 0, 0});
}

class Holder : public Graphics_container_holder {
public:
    void invalidate_container_scroll_bar(Graphics_container& c) override { bars.push_back(c.get_id()); }
    std::vector<long> bars;
};

class GraphicsContainer : public Memory_surface<80> {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterDOManagerCreator(make_block_manager, "TestBlockManager"));
        Memory_surface<80>::SetUp();
        RECT all{0, 0, 80, 80};
        win32::fill_solid(dc, all, RGB(128, 128, 128));
    }
    Holder holder;
};

TEST_F(GraphicsContainer, TheManagerComesByNameAndAnUnknownNameLeavesOnlyTheBackground) {
    Graphics_container known(&holder), unknown(&holder);
    EXPECT_TRUE(known.init(7, nullptr, nullptr, "TestBlockManager", "tpl", nullptr, false));
    EXPECT_NE(known.get_shape_manager(), nullptr);
    EXPECT_EQ(known.get_id(), 7);
    EXPECT_EQ(known.get_template(), "tpl");
    EXPECT_FALSE(unknown.init(8, nullptr, nullptr, "testblockmanager", "", nullptr, false))
        << "names are exact";
    EXPECT_EQ(unknown.get_shape_manager(), nullptr);

    // Each draws into its own part; the drawing clears what was waiting to be drawn.
    known.set_rect(RECT{0, 0, 40, 40}, RECT{});
    known.set_draw_origin(5, 5, 0);
    RECT pending{};
    ASSERT_TRUE(known.get_rect_to_update_at_next_redrawing(pending));
    known.draw(dc, RECT{0, 0, 40, 40}, 0);
    EXPECT_FALSE(known.get_rect_to_update_at_next_redrawing(pending));
    unknown.draw(dc, RECT{40, 0, 80, 40}, 0);
    EXPECT_EQ(GetPixel(dc, 8, 8), RGB(0, 0, 200)) << "the block at the draw origin";
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255)) << "the background before the origin";
    EXPECT_EQ(GetPixel(dc, 30, 30), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 45, 8), RGB(255, 255, 255)) << "no manager: background only";
    EXPECT_EQ(GetPixel(dc, 60, 60), RGB(128, 128, 128)) << "nothing outside the parts drawn";
}

TEST_F(GraphicsContainer, TheDrawOriginAndZoomMapPixelsToTheDrawing) {
    Graphics_container c(&holder);
    c.init(3, nullptr, nullptr, "TestBlockManager", "", nullptr, false);
    c.set_draw_origin(20, -30, 0);
    c.set_draw_origin(20, -30, 0);
    EXPECT_EQ(holder.bars, std::vector<long>{3}) << "only a move refreshes the scroll bar";
    c.set_log_area_top_left(POINT{100, 0});
    c.set_zoom(2.0f);
    struct Case {
        POINT medium, logical;
    } cases[] = {{{20, -30}, {100, 0}}, {{40, 10}, {110, 20}}, {{0, -30}, {90, 0}}};
    for (const Case& k : cases) {
        const POINT lp = c.get_area().Medium2AreaLP(k.medium);
        EXPECT_EQ(lp.x, k.logical.x);
        EXPECT_EQ(lp.y, k.logical.y);
        const POINT back = c.get_area().AreaLP2Medium(lp);
        EXPECT_EQ(back.x, k.medium.x);
        EXPECT_EQ(back.y, k.medium.y);
    }
    // Margins follow the zoom; a zoom of 0 is refused.
    EXPECT_EQ(c.get_margins().left, 8);
    EXPECT_EQ(c.get_margins().top, 4);
    c.set_zoom(0.0f);
    EXPECT_FLOAT_EQ(c.get_zoom(), 2.0f);
}

TEST_F(GraphicsContainer, AnOrientationTakesOnlyTheFieldsItsMaskNames) {
    Graphics_container c(&holder);
    Orientation_info first;
    first.mask = 0x1F;
    first.first_axis = 4;
    first.second_axis = 2;
    first.flags[1] = 1;
    first.flags[2] = 1;
    c.init(1, nullptr, nullptr, "", "", &first, false);
    Orientation_info only_axes;
    only_axes.mask = Orientation_info::take_first_axis | Orientation_info::take_second_axis;
    only_axes.first_axis = 2;
    only_axes.second_axis = 4;
    only_axes.flags[1] = 0; // not in the mask: kept
    c.change_orientation(only_axes);
    const Orientation_info& o = c.get_orientation_info();
    EXPECT_EQ(o.first_axis, 2);
    EXPECT_EQ(o.second_axis, 4);
    EXPECT_EQ(o.flags[1], 1);
    EXPECT_EQ(o.flags[2], 1);
    EXPECT_EQ(o.mask, 0x1Fu);
}

TEST_F(GraphicsContainer, TheRefreshLockNests) {
    Graphics_container c;
    CGraphItemArea& area = c.get_area();
    EXPECT_EQ(&area.GetGraphItem(), &c);
    area.lock_refresh();
    area.lock_refresh();
    area.unlock_refresh();
    EXPECT_TRUE(area.is_refresh_locked());
    area.unlock_refresh();
    area.unlock_refresh();
    EXPECT_FALSE(area.is_refresh_locked());
    area.lock_refresh();
    EXPECT_TRUE(area.is_refresh_locked()) << "an extra unlock does not go below zero";
}

// Notes what reaches it and answers the keys it is told to use.
class Container_input_manager : public CShapeManager {
public:
    using CShapeManager::CShapeManager;
    long OnAreaMouse(CGraphItemArea& area, UINT message, UINT flags, POINT p) override {
        heard.push_back(std::to_string(message) + "/" + std::to_string(flags) + "@" + std::to_string(p.x) +
                        "," + std::to_string(p.y) + (area.IsFocused() ? " focused" : ""));
        return 1;
    }
    long OnAreaKeyDown(CGraphItemArea&, UINT key, UINT, UINT) override { return key == used_key ? 1 : 0; }
    std::vector<std::string> heard;
    UINT used_key = 0x26;
};

TEST_F(GraphicsContainer, InputReachesTheManagerAndAPressFocusesTheArea) {
    ASSERT_TRUE(RegisterDOManagerCreator(
        [](CGraphicsManager* g) -> CShapeManager* { return new Container_input_manager(g); },
        "TestInputManager"));
    Graphics_container c(&holder);
    ASSERT_TRUE(c.init(1, nullptr, nullptr, "TestInputManager", "", nullptr, false));
    auto& manager = static_cast<Container_input_manager&>(*c.get_shape_manager());
    c.set_rect(RECT{10, 10, 50, 30}, RECT{});
    struct Case {
        POINT p;
        bool inside;
    } cases[] = {{{10, 10}, true}, {{49, 29}, true}, {{50, 20}, false}, {{20, 30}, false}, {{9, 20}, false}};
    for (const Case& k : cases)
        EXPECT_EQ(c.contains(k.p), k.inside) << k.p.x << "," << k.p.y;

    EXPECT_FALSE(c.get_area().IsFocused());
    EXPECT_EQ(c.OnMouseMove(0, 20, 20), 1);
    EXPECT_EQ(c.OnLButtonDown(MK_LBUTTON, 21, 22), 1);
    EXPECT_EQ(c.OnLButtonUp(0, 21, 22), 1);
    EXPECT_EQ(c.OnLButtonDblClk(MK_LBUTTON, 21, 22), 1);
    c.get_area().SetFocused(false);
    EXPECT_EQ(c.OnRButtonDown(MK_RBUTTON, 30, 15), 1);
    EXPECT_EQ(manager.heard,
              (std::vector<std::string>{"512/0@20,20", "513/1@21,22 focused", "514/0@21,22 focused",
                                        "515/1@21,22 focused", "516/2@30,15 focused"}))
        << "each message with its flags and point; a press focuses first";
    EXPECT_EQ(c.OnKeyDown(0x26, 1, 0), 1);
    EXPECT_EQ(c.OnKeyDown(0x41, 1, 0), 0) << "a key the drawing does not use";

    Graphics_container empty(&holder);
    empty.init(2, nullptr, nullptr, "NoSuchManager", "", nullptr, false);
    EXPECT_EQ(empty.OnLButtonDown(0, 1, 1), 0) << "without a manager nothing uses the press";
    EXPECT_TRUE(empty.get_area().IsFocused());
    EXPECT_EQ(empty.OnKeyDown(0x26, 1, 0), 0);
}

// Paints a 10 x 10 block at the drawing's logical (0, 0) without regard to the rectangle it is given,
// as a shape reaching past its cell does.
class Spilling_manager : public CShapeManager {
public:
    using CShapeManager::CShapeManager;
    void OnAreaDrawing(HDC dc, const CGraphItemArea& area, const RECT&) override {
        const POINT a = area.AreaLP2Medium(POINT{0, 0}), b = area.AreaLP2Medium(POINT{10, 10});
        const RECT block{a.x, a.y, b.x, b.y};
        win32::fill_solid(dc, block, RGB(0, 0, 200));
    }
};

TEST_F(GraphicsContainer, TheDrawingStaysInsideTheContainerAndItsExtendedRectangle) {
    ASSERT_TRUE(RegisterDOManagerCreator(
        [](CGraphicsManager* g) -> CShapeManager* { return new Spilling_manager(g); },
        "TestSpillingManager"));
    const COLORREF blue = RGB(0, 0, 200), white = RGB(255, 255, 255), grey = RGB(128, 128, 128);
    struct Case {
        const char* what;
        RECT extended;
        COLORREF inside, past_edge, beyond_block;
    } cases[] = {
        {"a block past the cell's edge is cut there", RECT{}, blue, grey, grey},
        {"a footer's extended rectangle takes it in", RECT{0, 0, 60, 40}, blue, blue, white},
    };
    for (const Case& k : cases) {
        RECT all{0, 0, 80, 80};
        win32::fill_solid(dc, all, grey);
        Graphics_container c(&holder);
        ASSERT_TRUE(c.init(4, nullptr, nullptr, "TestSpillingManager", "", nullptr, false));
        c.set_rect(RECT{0, 0, 40, 40}, k.extended);
        c.set_draw_origin(35, 5, 0); // the block covers 35 to 45 across
        c.draw(dc, RECT{0, 0, 80, 40}, 0);
        EXPECT_EQ(GetPixel(dc, 38, 8), k.inside) << k.what;
        EXPECT_EQ(GetPixel(dc, 42, 8), k.past_edge) << k.what;
        EXPECT_EQ(GetPixel(dc, 50, 8), k.beyond_block) << k.what << ": the background stays inside too";
        EXPECT_EQ(GetPixel(dc, 20, 20), white) << k.what;
    }
}

} // namespace
