// A draw area over a manager of plain rectangles: the mapping between window pixels and the drawing,
// HIMETRIC shapes at a zoom, what it paints, hit codes, the selection and its observers, the keys it
// takes, and the refresh lock.
#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/CTool.h"
#include "figura/Graphics_container.h"
#include "figura/draw_areas.h"

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include "memory_surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

CRectShape* add_rect(CShapeManager& manager, RECT r, COLORREF fill, long z = 0, long layer = 0) {
    auto shape = std::make_unique<CRectShape>(&manager);
    shape->SetRect(r);
    shape->SetFillColor(fill);
    shape->SetLineColor(fill);
    shape->SetZOrder(z);
    return static_cast<CRectShape*>(manager.AddShape(std::move(shape), layer));
}

struct Selection_log : IDrawAreaObserver {
    std::vector<long> events;
    void OnDrawAreaEvent(CDrawArea&, long event) override { events.push_back(event); }
};

// A 200 x 100 area showing a manager on no window.
class Area : public ::testing::Test {
protected:
    void SetUp() override {
        area.SetShapeManager(&manager, true);
        area.SetPhysicalRect(RECT{0, 0, 200, 100}, false);
        area.SetLogicalRect(RECT{0, 0, 4000, 4000});
        area.RegisterObserver(&log);
    }
    CMLShapeManager manager{Graph_resources::get_instance()->m_pGraphicsManager};
    CWinArea area{0, 0};
    Selection_log log;
};

TEST_F(Area, WindowPixelsMapToTheDrawingByTheTopLeftAlone) {
    struct Case {
        RECT physical;
        POINT top_left, medium, logical;
    };
    const Case cases[] = {
        {{0, 0, 200, 100}, {0, 0}, {15, 30}, {15, 30}},
        {{0, 0, 200, 100}, {120, -40}, {15, 30}, {135, -10}},
        {{10, 20, 210, 120}, {120, -40}, {15, 30}, {125, -30}}, // an area that starts inside its window
    };
    for (const Case& c : cases) {
        area.SetPhysicalRect(c.physical, false);
        area.SetLogTopLeft(c.top_left);
        const POINT lp = area.Medium2AreaLP(c.medium);
        EXPECT_EQ(lp.x, c.logical.x);
        EXPECT_EQ(lp.y, c.logical.y);
        const POINT back = area.AreaLP2Medium(lp);
        EXPECT_EQ(back.x, c.medium.x);
        EXPECT_EQ(back.y, c.medium.y);
    }
    area.SetPhysicalRect(RECT{0, 0, 200, 100}, false);
    area.SetLogTopLeft(POINT{120, -40});
    area.SetPhysicalVisibleRect(RECT{0, 0, 150, 80}, false);
    const RECT visible = area.GetVisibleLogRect();
    EXPECT_EQ(visible.left, 120);
    EXPECT_EQ(visible.top, -40);
    EXPECT_EQ(visible.right, 270);
    EXPECT_EQ(visible.bottom, 40);
}

TEST(Himetric, PixelsFollowNinetySixDotsPerInchAndTheZoomOnlyOnceLayerTenIsInvalidated) {
    EXPECT_EQ(convHimetric2DP(500), 19);
    EXPECT_EQ(convHimetric2DP(300), 11);
    EXPECT_EQ(static_cast<long>(convDP2Himetric(19)), 502) << "truncated";
    EXPECT_EQ(convHimetric2DP(-500), -19);

    CMLShapeManager manager;
    CWinArea area;
    area.SetShapeManager(&manager, true);
    auto owned = std::make_unique<CRectShape>(&manager);
    owned->SetHimetricRect(RECT{0, 0, 2540, 1270});
    CShape* shape = manager.AddShape(std::move(owned));
    EXPECT_EQ(shape->GetRect().right, 96);
    EXPECT_EQ(shape->GetRect().bottom, 48);
    area.SetZoom(2.0f);
    EXPECT_EQ(shape->GetRect().right, 96) << "layer 10 keeps its numbers until it is invalidated";
    manager.OnInvalidateLayer(2);
    EXPECT_EQ(shape->GetRect().right, 96) << "another layer's invalidation leaves it";
    manager.OnInvalidateLayer(10);
    EXPECT_EQ(shape->GetRect().right, 192);
    EXPECT_EQ(shape->GetRect().bottom, 96);
    shape->SetRect(RECT{0, 0, 96, 96});
    EXPECT_EQ(shape->GetHimetricRect().right, 1270) << "a logical change goes back to the data at the zoom";
}

class AreaDrawing : public Memory_surface<80> {
protected:
    void SetUp() override {
        Memory_surface<80>::SetUp();
        area.SetShapeManager(&manager, true);
        area.SetPhysicalRect(RECT{0, 0, 80, 80}, false);
        area.SetOutputDC(dc);
        area.SetBkgroundColor(RGB(255, 255, 255));
    }
    CShapeManager manager;
    CWinArea area;
};

TEST_F(AreaDrawing, LayersDrawBottomUpAndInsideALayerTheLargerZFirst) {
    const COLORREF calendar = RGB(200, 0, 0), band = RGB(0, 200, 0), ruler = RGB(0, 0, 200);
    add_rect(manager, RECT{0, 0, 60, 60}, calendar, 2000, CShapeManager::BottomLayerId);
    add_rect(manager, RECT{30, 0, 70, 70}, ruler, -10000, CShapeManager::TopLayerId);
    add_rect(manager, RECT{10, 10, 50, 50}, band, 1950, CShapeManager::BottomLayerId);
    area.Draw(0);
    EXPECT_EQ(GetPixel(dc, 5, 5), calendar);
    EXPECT_EQ(GetPixel(dc, 20, 20), band) << "z 1950 over z 2000";
    EXPECT_EQ(GetPixel(dc, 40, 20), ruler) << "the top layer over everything";
    EXPECT_EQ(GetPixel(dc, 75, 75), RGB(255, 255, 255)) << "the background";
    ASSERT_EQ(manager.get_first()->GetZOrder(), 2000);
    ASSERT_EQ(manager.get_last()->GetZOrder(), -10000);
}

// A shape that answers an order of its own is drawn by it, whatever order it was given.
TEST_F(AreaDrawing, AShapesOwnZOrderPlacesItInItsLayer) {
    struct Own_order : CRectShape {
        using CRectShape::CRectShape;
        long GetZOrder() const noexcept override { return -3000; }
    };
    const COLORREF under = RGB(200, 0, 0), over = RGB(0, 0, 200);
    auto own = std::make_unique<Own_order>(&manager);
    own->SetRect(RECT{10, 10, 50, 50});
    own->SetFillColor(over);
    own->SetLineColor(over);
    own->SetZOrder(2000); // stored, but not the order it answers
    CShape* first = manager.AddShape(std::move(own), 0);
    add_rect(manager, RECT{0, 0, 60, 60}, under, -2000);
    area.Draw(0);
    EXPECT_EQ(GetPixel(dc, 20, 20), over) << "-3000 over -2000";
    EXPECT_EQ(manager.get_last(), first);
}

TEST_F(AreaDrawing, TheTopLeftScrollsTheDrawingAndSelectedShapesShowTheirHandles) {
    CShape* shape = add_rect(manager, RECT{40, 40, 70, 70}, RGB(0, 200, 0));
    area.SetLogTopLeft(POINT{30, 30});
    area.Draw(0);
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 200, 0)) << "logical (50, 50) shows at (20, 20)";
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    area.SelectShape(shape);
    area.Draw(0);
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0)) << "the top-left handle";
    EXPECT_EQ(GetPixel(dc, 25, 10), RGB(0, 0, 0)) << "the top handle";
    area.SetOutputDC(nullptr);
    area.Draw(0); // nothing to draw into: nothing happens
}

TEST_F(Area, HitCodesNameTheHandlesOfASelectedShapeAndItsBody) {
    CShape* shape = add_rect(manager, RECT{20, 20, 100, 60}, RGB(0, 0, 0));
    struct Case {
        POINT at;
        long code;
    };
    const Case selected_cases[] = {
        {{60, 20}, 16},  {{20, 40}, 17}, {{60, 60}, 18}, {{100, 40}, 19}, {{20, 20}, 20}, {{100, 20}, 21},
        {{100, 60}, 22}, {{20, 60}, 23}, {{50, 30}, 1},  {{150, 30}, 0},  {{60, 17}, 16}, // within the
                                                                                          // handle's square
    };
    area.SelectShape(shape);
    for (const Case& c : selected_cases) {
        HitTestInfo info;
        CShape* hit = area.HitTest(c.at.x, c.at.y, 0, 0, &info);
        EXPECT_EQ(info.code, c.code) << c.at.x << "," << c.at.y;
        EXPECT_EQ(hit, c.code ? shape : nullptr) << c.at.x << "," << c.at.y;
        if (c.code >= 16) {
            EXPECT_EQ(info.tool, Graph_resources::get_instance()->m_pGraphicsManager->GetTool(60001));
        }
    }
    HitTestInfo info;
    EXPECT_EQ(area.HitTest(60, 30, shape_hit::kind_handles, 0, &info), nullptr) << "handles only";
    EXPECT_EQ(area.HitTest(60, 16, 0, 2, &info), shape) << "precision widens the handle";
    area.UnselectAll();
    EXPECT_EQ(area.HitTest(60, 20, 0, 0, &info), shape);
    EXPECT_EQ(info.code, 1) << "an unselected shape has no handles";
    EXPECT_EQ(area.HitTest(50, 30, shape_hit::kind_selected_body, 0, &info), nullptr);
    shape->SetShapeFlags(shape_flags::hidden, true);
    EXPECT_EQ(area.HitTest(50, 30, 0, 0, &info), nullptr) << "a hidden shape is not hit";
}

// Several selected shapes share the multi-tracker: a hit on the handles of any of them names it, with
// that shape as its current one; a single shape, an area without the id, or an id no creator makes, keep
// the shapes' own.
TEST_F(Area, AHitOnTheHandlesOfASelectionOfSeveralNamesTheMultiTracker) {
    constexpr long kind = 9576;
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    graphics->add_tracker_creator(kind, []() -> CTracker* { return new CTracker(kind); });
    CShape* a = add_rect(manager, RECT{20, 20, 100, 60}, RGB(0, 0, 0));
    CShape* b = add_rect(manager, RECT{120, 20, 180, 60}, RGB(0, 0, 0));
    const auto tracker_at = [&](POINT at) {
        HitTestInfo info;
        area.HitTest(at.x, at.y, 0, 0, &info);
        return info.tracker;
    };
    EXPECT_EQ(area.GetMultiTrackerId(), 0);
    area.SelectShape(a);
    area.SelectShape(b, true, true);
    EXPECT_EQ(area.GetMultiTracker(), nullptr) << "no id";
    EXPECT_EQ(tracker_at(POINT{180, 60}), nullptr);

    area.SetMultiTrackerId(kind);
    CTracker* multi = area.GetMultiTracker();
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi, graphics->get_tracker(kind));
    EXPECT_EQ(tracker_at(POINT{180, 60}), multi);
    EXPECT_EQ(multi->GetCurrShape(), b);
    EXPECT_EQ(tracker_at(POINT{20, 20}), multi);
    EXPECT_EQ(multi->GetCurrShape(), a);
    EXPECT_EQ(tracker_at(POINT{50, 30}), nullptr) << "a body is no handle";

    area.SelectShape(a, true, false);
    EXPECT_EQ(area.GetMultiTracker(), nullptr) << "one shape";
    EXPECT_EQ(tracker_at(POINT{20, 20}), nullptr);
    area.SelectShape(b, true, true);
    area.SetMultiTrackerId(kind + 1);
    EXPECT_EQ(area.GetMultiTracker(), nullptr) << "no creator of that kind";
}

TEST_F(Area, TheSelectionChangesTellTheObserversOnceEach) {
    CShape* a = add_rect(manager, RECT{0, 0, 10, 10}, 0);
    CShape* b = add_rect(manager, RECT{20, 0, 30, 10}, 0);
    CShape* c = add_rect(manager, RECT{40, 0, 90, 10}, 0);
    EXPECT_TRUE(area.SelectShape(a));
    EXPECT_TRUE(area.SelectShape(b, true, true)) << "added";
    EXPECT_EQ(area.GetSelectionCount(), 2);
    EXPECT_EQ(area.GetNextSelected(nullptr), a);
    EXPECT_EQ(area.GetNextSelected(a), b);
    EXPECT_EQ(area.GetNextSelected(b), nullptr);
    EXPECT_TRUE(area.SelectShape(c, true, false)) << "exclusive";
    EXPECT_EQ(area.GetSelectionCount(), 1);
    EXPECT_EQ(area.GetSelectedAt(0), c);
    const auto before = log.events.size();
    area.SelectShape(c, true, false);
    EXPECT_EQ(log.events.size(), before) << "selecting the only selected shape changes nothing";
    EXPECT_EQ(area.SelectShapesInRect(RECT{35, -5, -5, 15}, false), 2) << "a reversed band still counts";
    EXPECT_TRUE(area.IsSelected(a));
    EXPECT_TRUE(area.IsSelected(b));
    EXPECT_FALSE(area.IsSelected(c)) << "only shapes wholly inside";
    area.SelectAll();
    EXPECT_EQ(area.GetSelectionCount(), 3);
    EXPECT_TRUE(area.UnselectShape(b));
    EXPECT_FALSE(area.UnselectShape(b));
    log.events.clear();
    manager.DeleteShape(a);
    EXPECT_FALSE(area.IsSelected(a));
    EXPECT_EQ(area.GetSelectionCount(), 1) << "a deleted shape leaves the selection";
    EXPECT_EQ(log.events, std::vector<long>{3});
    area.UnselectAll();
    area.UnselectAll();
    EXPECT_EQ(log.events, (std::vector<long>{3, 3}));
    CShapeManager other;
    auto stranger = std::make_unique<CRectShape>(&other);
    EXPECT_FALSE(area.SelectShape(stranger.get())) << "a shape of another drawing";
    area.UnregisterObserver(&log);
}

TEST_F(Area, EscapeDropsTheSelectionAndDeleteRemovesWhatMayGo) {
    CShape* a = add_rect(manager, RECT{0, 0, 10, 10}, 0);
    CShape* kept = add_rect(manager, RECT{20, 0, 30, 10}, 0);
    kept->SetShapeFlags(shape_flags::not_deletable, true);
    area.SelectAll();
    EXPECT_TRUE(area.OnKeyDown(VK_ESCAPE, 1));
    EXPECT_EQ(area.GetSelectionCount(), 0);
    EXPECT_FALSE(area.OnKeyDown(VK_DELETE, 1)) << "nothing selected";
    area.SelectAll();
    EXPECT_TRUE(area.OnKeyDown(VK_DELETE, 1));
    EXPECT_EQ(manager.GetShapeCount(), 1);
    EXPECT_EQ(manager.get_first(), kept);
    EXPECT_TRUE(area.IsSelected(kept));
    (void)a;
}

TEST_F(Area, AChangeOfZOrderMovesAHeldShapeAndKeepsItSelected) {
    CShape* a = add_rect(manager, RECT{0, 0, 10, 10}, 0, 5);
    CShape* b = add_rect(manager, RECT{0, 0, 10, 10}, 0, 5);
    CShape* c = add_rect(manager, RECT{0, 0, 10, 10}, 0, 1);
    EXPECT_EQ(manager.GetShapeAt(1), b) << "equal z: in the order they came";
    area.SelectShape(a);
    a->SetZOrder(0);
    EXPECT_EQ(manager.get_first(), b);
    EXPECT_EQ(manager.get_next(b), c);
    EXPECT_EQ(manager.get_last(), a);
    EXPECT_EQ(manager.get_prev(a), c);
    EXPECT_TRUE(area.IsSelected(a));
    EXPECT_EQ(area.HitTest(5, 5, 0, 0), a) << "the last drawn is hit first";
}

class Undeletable_manager : public CShapeManager {
public:
    bool can_delete_shapes() override { return false; }
};

TEST(AreaKeys, AManagerThatRefusesDeletionKeepsItsShapes) {
    Undeletable_manager manager;
    CWinArea area;
    area.SetShapeManager(&manager, true);
    add_rect(manager, RECT{0, 0, 10, 10}, 0);
    area.SelectAll();
    EXPECT_FALSE(area.OnKeyDown(VK_DELETE, 1));
    EXPECT_EQ(manager.GetShapeCount(), 1);
}

TEST(AreaLifetime, AreasAndManagersForgetEachOtherWhicheverGoesFirst) {
    const int live = GetDrawAreaCount();
    auto manager = std::make_unique<CShapeManager>();
    {
        CWinArea first;
        first.SetShapeManager(manager.get(), true);
        EXPECT_EQ(GetDrawAreaCount(), live + 1);
        EXPECT_EQ(manager->GetArea(-1), &first);
    }
    EXPECT_EQ(manager->GetAreaCount(), 0);
    EXPECT_EQ(GetDrawAreaCount(), live);
    CWinArea second;
    second.SetShapeManager(manager.get(), true);
    add_rect(*manager, RECT{0, 0, 10, 10}, 0);
    second.SelectAll();
    manager.reset();
    EXPECT_EQ(second.GetShapeManager(), nullptr);
    EXPECT_EQ(second.GetSelectionCount(), 0);
}

// The focused area is the one whose window has the keyboard focus; without one, the last area a click
// marked focused; a destroyed area is never the answer.
TEST(FocusedArea, TheWindowWithTheFocusWinsThenTheLastAreaMarkedFocused) {
    ASSERT_EQ(GetFocusedArea(), nullptr) << "no area marked";
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FiguraFocusedAreaTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "FiguraFocusedAreaTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CWinArea windowed;
    windowed.SetWindowHandle(window);
    SetFocus(nullptr); // a shown window may have taken the focus
    EXPECT_EQ(GetFocusedArea(), nullptr);
    {
        CWinArea clicked;
        clicked.SetFocused(true);
        EXPECT_EQ(GetFocusedArea(), &clicked);
        SetFocus(window);
        ASSERT_EQ(GetFocus(), window);
        EXPECT_EQ(GetFocusedArea(), &windowed) << "the keyboard focus comes first";
        SetFocus(nullptr);
        EXPECT_EQ(GetFocusedArea(), &clicked);
    }
    EXPECT_EQ(GetFocusedArea(), nullptr) << "the clicked area is gone";
    DestroyWindow(window);
}

TEST(ShapeWalks, TheNextDrawObjectSkipsWhatTheFilterRefuses) {
    CShapeManager manager;
    CShape* a = add_rect(manager, RECT{0, 0, 1, 1}, 0);
    CShape* hidden = add_rect(manager, RECT{0, 0, 1, 1}, 0);
    CShape* fixed = add_rect(manager, RECT{0, 0, 1, 1}, 0);
    CShape* d = add_rect(manager, RECT{0, 0, 1, 1}, 0);
    hidden->SetShapeFlags(shape_flags::hidden, true);
    fixed->SetShapeFlags(shape_flags::not_selectable, true);
    struct Case {
        CShape* from;
        bool forward;
        long filter;
        CShape* next;
    };
    const Case cases[] = {
        {nullptr, true, 3, a}, {a, true, 3, d},        {a, true, 0, hidden}, {a, true, 2, fixed},
        {d, true, 3, nullptr}, {nullptr, false, 3, d}, {d, false, 3, a},     {a, false, 3, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.GetNextDrawObject(c.from, c.forward, c.filter), c.next);
}

class Remover : public CRectShape {
public:
    using CRectShape::CRectShape;
    bool OnEvent(long code, long, long) override {
        if (victim && GetShapeManager())
            GetShapeManager()->DeleteShape(victim);
        victim = nullptr;
        return code == 50;
    }
    CShape* victim = nullptr;
};

TEST(ShapeEvents, AnEventReachesEveryShapeThatIsStillThere) {
    CShapeManager manager;
    auto* first = static_cast<Remover*>(manager.AddShape(std::make_unique<Remover>(&manager)));
    auto* second = static_cast<Remover*>(manager.AddShape(std::make_unique<Remover>(&manager)));
    auto* third = static_cast<Remover*>(manager.AddShape(std::make_unique<Remover>(&manager)));
    first->victim = second;
    EXPECT_EQ(manager.DispatchEvent2Shapes(0, 50, nullptr, 0), 2) << "the removed one is skipped";
    EXPECT_EQ(manager.GetShapeCount(), 2);
    EXPECT_EQ(manager.get_last(), third);
}

class Event_log_shape : public CRectShape {
public:
    using CRectShape::CRectShape;
    bool OnEvent(long code, long, long) override {
        events.push_back(code);
        return true;
    }
    std::vector<long> events;
};

TEST_F(Area, TheFirstSelectedShapeHearsWhenItGainsAndLosesThatPlace) {
    auto* a = static_cast<Event_log_shape*>(manager.AddShape(std::make_unique<Event_log_shape>(&manager)));
    auto* b = static_cast<Event_log_shape*>(manager.AddShape(std::make_unique<Event_log_shape>(&manager)));
    area.SelectShape(a);
    area.SelectShape(b, true, true);
    EXPECT_EQ(a->events, std::vector<long>{3005});
    EXPECT_TRUE(b->events.empty()) << "added behind the first";
    area.UnselectShape(a);
    EXPECT_EQ(a->events, (std::vector<long>{3005, 1}));
    EXPECT_EQ(b->events, std::vector<long>{3005});
    manager.DeleteShape(b); // the focus goes without being told: it is gone
    EXPECT_EQ(area.GetSelectionCount(), 0);
}

// The refresh lock, on a real window: damage waits for the last unlock.
class RefreshLock : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "FiguraAreaLockTest";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        hwnd = CreateWindowExA(0, "FiguraAreaLockTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ValidateRect(hwnd, nullptr);
        area.SetWindowHandle(hwnd);
        area.SetPhysicalRect(RECT{0, 0, 200, 100}, false);
    }
    void TearDown() override { DestroyWindow(hwnd); }
    bool pending(RECT* out = nullptr) {
        RECT r{};
        const bool any = GetUpdateRect(hwnd, &r, FALSE) != FALSE;
        if (out)
            *out = r;
        return any;
    }
    HWND hwnd = nullptr;
    CWinArea area;
};

TEST_F(RefreshLock, UpdatesUnderALockWaitForTheOuterUnlock) {
    area.LockRefresh();
    area.LockRefresh();
    for (int i = 0; i < 3; ++i)
        area.InvalidateLogRect(RECT{10 * i, 10, 10 * i + 5, 20});
    EXPECT_FALSE(pending());
    area.UnlockRefresh();
    EXPECT_FALSE(pending()) << "the inner unlock paints nothing";
    area.UnlockRefresh();
    RECT r{};
    ASSERT_TRUE(pending(&r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 25) << "the joined damage";
    area.UnlockRefresh(); // more unlocks than locks stay harmless
    EXPECT_FALSE(area.IsRefreshLocked());
    ValidateRect(hwnd, nullptr);
    area.UpdateArea();
    ASSERT_TRUE(pending(&r));
    EXPECT_EQ(r.right, 200) << "mode 0: the whole area";
}

// Shape updates held program-wide: areas and containers paint what they gathered once the last hold
// goes, and not before their own locks go.
TEST_F(RefreshLock, HeldShapeUpdatesPaintWhenTheLastHoldGoesAndNotBeforeTheAreasOwnLock) {
    CShapeUpdateInfo::LockShapeUpdates(true);
    CShapeUpdateInfo::LockShapeUpdates(true);
    area.InvalidateLogRect(RECT{10, 10, 20, 20});
    EXPECT_FALSE(pending());
    CShapeUpdateInfo::LockShapeUpdates(false);
    EXPECT_FALSE(pending()) << "an inner hold going paints nothing";
    area.LockRefresh();
    CShapeUpdateInfo::LockShapeUpdates(false);
    EXPECT_FALSE(pending()) << "the area's own lock still holds";
    EXPECT_FALSE(CShapeUpdateInfo::AreShapeUpdatesLocked());
    area.UnlockRefresh();
    EXPECT_TRUE(pending());
    CShapeUpdateInfo::LockShapeUpdates(false); // more releases than holds stay harmless
    EXPECT_FALSE(CShapeUpdateInfo::AreShapeUpdatesLocked());

    // A container's window is asked to paint at once, or once its area's lock and the holds go.
    ValidateRect(hwnd, nullptr);
    Graphics_container container;
    container.invalidate_window(RECT{0, 0, 30, 30}, hwnd);
    EXPECT_TRUE(pending());
    struct Case {
        const char* what;
        bool area_lock, shape_hold;
    } const cases[] = {
        {"its area locked", true, false}, {"shape updates held", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        ValidateRect(hwnd, nullptr);
        if (c.area_lock)
            container.get_area().lock_refresh();
        if (c.shape_hold)
            CShapeUpdateInfo::LockShapeUpdates(true);
        container.invalidate_window(RECT{0, 0, 30, 30}, hwnd);
        container.invalidate_window(RECT{40, 0, 50, 30}, hwnd);
        EXPECT_FALSE(pending()) << c.what;
        EXPECT_TRUE(container.has_held_window_update()) << c.what;
        if (c.area_lock)
            container.get_area().unlock_refresh();
        if (c.shape_hold)
            CShapeUpdateInfo::LockShapeUpdates(false);
        RECT r{};
        ASSERT_TRUE(pending(&r)) << c.what;
        EXPECT_EQ(r.right, 50) << c.what << ": the joined rectangles";
        EXPECT_FALSE(container.has_held_window_update()) << c.what;
    }
}

struct Layout_owner : IDrawAreaOwner {
    std::vector<long> events;
    bool OnDrawAreaEvent(CDrawArea&, long event, long, long) override {
        events.push_back(event);
        return event == 200;
    }
};

TEST_F(RefreshLock, TheManagerUpdatesItsAreasLayingThemOutFirstWhenAsked) {
    CShapeManager manager;
    Layout_owner owner;
    area.SetOwner(&owner);
    area.SetShapeManager(&manager, true);
    area.SetLogTopLeft(POINT{100, 0});
    CShapeUpdateInfo info;
    info.Add(RECT{110, 10, 130, 20});
    manager.UpdateAllAreas(0, 2, &info);
    RECT r{};
    ASSERT_TRUE(pending(&r));
    EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(10L, 10L, 30L, 20L))
        << "mode 2: the info's rectangles, in window pixels";
    EXPECT_TRUE(owner.events.empty());
    ValidateRect(hwnd, nullptr);
    manager.UpdateAllAreas(1, 2, nullptr);
    EXPECT_EQ(owner.events, std::vector<long>{200});
    ASSERT_TRUE(pending(&r));
    EXPECT_EQ(r.right, 200) << "without info: the whole area";

    // While shapes load (nested), nothing is asked of the areas; the last end draws the whole area
    // once, laid out first when a request asked for it.
    ValidateRect(hwnd, nullptr);
    owner.events.clear();
    manager.SetShapesLoading(false); // an end without a start
    EXPECT_FALSE(manager.IsShapesLoading());
    manager.SetShapesLoading(true);
    manager.SetShapesLoading(true);
    manager.UpdateAllAreas(0, 2, &info);
    manager.UpdateAllAreas(1, 2, &info);
    manager.SetShapesLoading(false);
    EXPECT_TRUE(manager.IsShapesLoading());
    EXPECT_FALSE(pending());
    EXPECT_TRUE(owner.events.empty());
    manager.SetShapesLoading(false);
    EXPECT_FALSE(manager.IsShapesLoading());
    EXPECT_EQ(owner.events, std::vector<long>{200}) << "once";
    ASSERT_TRUE(pending(&r));
    EXPECT_EQ(r.right, 200) << "the whole area";
    ValidateRect(hwnd, nullptr);
    manager.SetShapesLoading(true);
    manager.SetShapesLoading(false);
    EXPECT_FALSE(pending()) << "nothing asked, nothing drawn";
    area.SetShapeManager(nullptr, false);
}

} // namespace

namespace {

TEST_F(Area, ShapesTakenOutTogetherLeaveTheRestInDrawingOrder) {
    // Added out of order: the manager keeps layers bottom up, a larger z first, else in the order given.
    CRectShape* a = add_rect(manager, RECT{0, 0, 10, 10}, RGB(1, 0, 0), 0, 1);
    CRectShape* b = add_rect(manager, RECT{0, 0, 10, 10}, RGB(2, 0, 0), 5, 0);
    CRectShape* c = add_rect(manager, RECT{0, 0, 10, 10}, RGB(3, 0, 0), 0, 0);
    CRectShape* d = add_rect(manager, RECT{0, 0, 10, 10}, RGB(4, 0, 0), 0, 1);
    CRectShape* e = add_rect(manager, RECT{0, 0, 10, 10}, RGB(5, 0, 0), 0, 0);
    const auto order = [&] {
        std::vector<CShape*> out;
        for (int i = 0; i < manager.GetShapeCount(); ++i)
            out.push_back(manager.GetShapeAt(i));
        return out;
    };
    ASSERT_EQ(order(), (std::vector<CShape*>{b, c, e, a, d}));
    area.SelectShape(c);
    CRectShape not_held(&manager);
    // A shape twice, one the manager does not hold and a null pointer count for nothing.
    EXPECT_EQ(manager.DeleteShapes({c, a, c, &not_held, nullptr}), 2u);
    EXPECT_EQ(order(), (std::vector<CShape*>{b, e, d}));
    EXPECT_FALSE(manager.HoldsShape(c)) << "asked by address alone, after it went";
    EXPECT_TRUE(manager.HoldsShape(d));
    EXPECT_EQ(area.GetSelectionCount(), 0) << "the area forgot the selected shape that went";
    EXPECT_EQ(manager.GetShapeAt(2), d);
    EXPECT_EQ(manager.DeleteShapes({}), 0u);
}

} // namespace
