// The small members every drawing relies on: shape and manager flags, the orders within a layer, the
// calculation steps between layers, the trackers' copies, the message handler's defaults, the tool ids
// and the window members that reach the window system.
#include "figura/CDrawArea.h"
#include "figura/CEntityViewContext.h"
#include "figura/CLogFont.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/CTool.h"
#include "figura/Component_shapes.h"
#include "figura/Dc_state.h"
#include "figura/Message_handler.h"
#include "figura/edit_tools.h"

#include "mfc/afx_gdi.h"
#include "mfc/afx_wnd.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(Library_members, AManagersStateWordAndIndexAndItsDefaults) {
    CShapeManager manager;
    EXPECT_EQ(manager.on_update(7), 0UL);
    EXPECT_TRUE(manager.can_delete_shapes());
    EXPECT_FALSE(manager.are_tool_exceptions_enabled());
    EXPECT_EQ(manager.GetGraphManager(), nullptr);

    struct Step {
        std::uint32_t mask;
        bool on;
        std::uint32_t asked;
        bool answer;
    };
    for (const Step s : {Step{0x5, true, 0x1, true}, Step{0x5, true, 0x4, true}, Step{0x1, false, 0x1, false},
                         Step{0x1, false, 0x5, true}, Step{0x4, false, 0x5, false}}) {
        manager.set_state_flag(s.mask, s.on);
        EXPECT_EQ(manager.is_state_flag(s.asked), s.answer)
            << std::hex << s.mask << " " << s.on << " " << s.asked;
    }

    CShape* shape = manager.AddShape(std::make_unique<CShape>());
    ASSERT_NE(manager.get_index(), nullptr);
    EXPECT_TRUE(manager.get_index()->contains(shape));
    manager.DeleteShape(shape);
    EXPECT_FALSE(manager.get_index()->contains(shape));
}

TEST(Library_members, AShapesLayersOrderAndQuadEntry) {
    CShapeManager manager;
    CShape* a = manager.AddShape(std::make_unique<CShape>());
    CShape* b = manager.AddShape(std::make_unique<CShape>());
    ASSERT_EQ(manager.GetShapeAt(0), a);
    b->set_layer_z_order(1); // a larger order is drawn earlier
    EXPECT_EQ(b->get_layer_z_order(), 1);
    EXPECT_EQ(manager.GetShapeAt(0), b) << "a held shape takes its new place in the layer at once";

    a->set_favorite_layer_id(30);
    a->set_inserted_layer_id(20);
    EXPECT_EQ(a->get_favorite_layer_id(), 30);
    EXPECT_EQ(a->GetDrawLayerId(), 20);
    EXPECT_FALSE(a->is_indexed_in_quad());
    a->set_element_handle(9);
    EXPECT_TRUE(a->is_indexed_in_quad());

    const CShape copy(*a);
    EXPECT_EQ(copy.GetShapeManager(), &manager) << "a copy shares what its source points to";
    EXPECT_EQ(copy.get_favorite_layer_id(), 30);
    EXPECT_EQ(copy.get_element_handle(), 9U);
}

TEST(Library_members, CalculationStepsBetweenLayers) {
    const auto zoom = [] { return 2.0f; };
    CDraw2Himetric to_himetric(zoom);
    CHimetric2Draw to_logical(zoom);
    EXPECT_EQ(to_logical.GetFromLayer(), to_himetric.GetToLayer());
    EXPECT_EQ(to_logical.GetToLayer(), to_himetric.GetFromLayer());
    double x = 96, y = 48;
    to_himetric.Calculate(x, y);
    EXPECT_DOUBLE_EQ(x, 1270.0);
    to_logical.Calculate(x, y);
    EXPECT_DOUBLE_EQ(x, 96.0) << "the two steps undo each other";
    EXPECT_DOUBLE_EQ(y, 48.0);

    const CBaseTransition base;
    EXPECT_EQ(base.GetFromLayer(), 0);
    EXPECT_EQ(base.GetToLayer(), 0);
    CEmptyTrans same(2, 2);
    same.Calculate(x, y);
    EXPECT_DOUBLE_EQ(x, 96.0);
    CLinearTransition linear(10, 20);
    linear.SetScale(2, 3);
    linear.SetOffset(1, -1);
    const CLinearTransition copied = linear;
    copied.Calculate(x, y);
    EXPECT_DOUBLE_EQ(x, 193.0);
    EXPECT_DOUBLE_EQ(y, 143.0);

    CMultiLayerCalcObject point;
    EXPECT_EQ(point.GetSourceKind(), 0);
    EXPECT_FALSE(point.on_before_transformation(nullptr, nullptr));
}

// A point given back to the class's cache is the next one taken, fresh, with its new number; the
// cache keeps no more than its bound.
TEST(Library_members, TimeLocationPointsComeFromTheClassCache) {
    CGTLPoint_cache& cache = CGTLPoint_cache::instance();
    std::unique_ptr<CGTLPoint> first = cache.take(4);
    first->SetPoint(vq_date(2027, 3, 1), 12.5);
    const CGTLPoint* kept = first.get();
    const std::size_t spare = cache.spare_count();
    cache.give_back(std::move(first));
    EXPECT_EQ(cache.spare_count(), spare + 1);
    std::unique_ptr<CGTLPoint> again = cache.take(7);
    EXPECT_EQ(again.get(), kept);
    EXPECT_EQ(again->number, 7);
    EXPECT_TRUE(again->GetPoint().GetTime().IsNull());
    EXPECT_EQ(again->GetPoint().GetLocation(), 0.0);
    std::vector<std::unique_ptr<CGTLPoint>> many;
    for (std::size_t i = 0; i < CGTLPoint_cache::max_spare + 4; ++i)
        many.push_back(cache.take(static_cast<long>(i)));
    for (auto& p : many)
        cache.give_back(std::move(p));
    EXPECT_EQ(cache.spare_count(), CGTLPoint_cache::max_spare);
    cache.give_back(std::move(again));
    cache.give_back(nullptr);
    EXPECT_EQ(cache.spare_count(), CGTLPoint_cache::max_spare);
}

TEST(Library_members, TrackerCopiesHoldTheirOwnHandlesAndAContextReAimsTheTracker) {
    CTracker tracker(3);
    tracker.AddTrackItem(STrackItem{});
    CTracker copy(tracker);
    CTracker assigned;
    assigned = tracker;
    tracker.RemoveAllTrackItems();
    EXPECT_EQ(copy.GetActiveTrackItemSet(nullptr).size(), 1U);
    EXPECT_EQ(assigned.GetActiveTrackItemSet(nullptr).size(), 1U)
        << "an assigned tracker keeps its own handles";
    EXPECT_EQ(assigned.GetTrackerKind(), 3);

    CShape mine, other;
    {
        const CTrackerUsageContext context(&tracker, &mine);
        EXPECT_EQ(tracker.GetCurrShape(), &mine);
        tracker.SetShape(&other); // a nested draw of another shape
    }
    EXPECT_EQ(tracker.GetCurrShape(), &mine) << "the end of the scope aims the tracker back";
}

TEST(Library_members, TheBaseMessageHandlerHasNoSourceAndRecordsStartZero) {
    auto* handler = new CVQMessageHandler();
    SVQMessage message;
    EXPECT_EQ(message.message, 0U);
    EXPECT_EQ(message.window, nullptr);
    EXPECT_EQ(handler->GetMessageA(message), 0);
    EXPECT_EQ(handler->SetMessageCapture(), 0);
    EXPECT_EQ(handler->ReleaseMessageCapture(), 0);
    EXPECT_EQ(handler->StartTimer(1, 10), 0);
    EXPECT_EQ(handler->KillTimer(1), 0);
    EXPECT_TRUE(handler->MessageQueueEmpty());
    POINT p{};
    EXPECT_FALSE(handler->GetWndCursorPos(p));
    EXPECT_FALSE(handler->GetCaptureKept());
    EXPECT_EQ(handler->TestKeyState(VK_SHIFT), -1);
    CVQMessageHandler::Delete(handler);
    CVQMessageHandler::Delete(nullptr);

    const SCompPosInfo position;
    EXPECT_EQ(position.component, 0);
    EXPECT_EQ(position.rect.right, 0);
    SToolInitInfo context;
    EXPECT_EQ(context.area, nullptr);
    EXPECT_EQ(context.shape, nullptr);
    CShape pressed;
    context.shape = &pressed;
    context.Reset();
    EXPECT_EQ(context.shape, nullptr);
}

TEST(Library_members, ToolsAreasAndComponentsAsTheLibraryMakesThem) {
    struct Case {
        const char* name;
        std::unique_ptr<CTool> tool;
        long id;
    };
    Case cases[] = {{"track", std::make_unique<CTrackTool>(), 60001},
                    {"sizer", std::make_unique<CSizerTool>(), 60002}};
    for (Case& c : cases) {
        EXPECT_EQ(c.tool->GetToolId(), c.id) << c.name;
        EXPECT_NE(dynamic_cast<CTrackTool*>(c.tool.get()), nullptr) << c.name << " drags as a track tool";
    }
    CTool tool(5);
    tool.SetActivationFlags(0x6);
    EXPECT_TRUE(tool.can_activate(0x2));
    EXPECT_FALSE(tool.can_activate(0x9));

    CDrawArea area;
    EXPECT_FALSE(area.IsInTrackingMode());
    area.SetTrackingMode(true);
    EXPECT_TRUE(area.IsInTrackingMode());
    EXPECT_FALSE(area.is_indexed());
    EXPECT_EQ(area.alternative_find_shape_by_item(nullptr), nullptr);
    EXPECT_EQ(area.GetEvaluator(), nullptr);
    EXPECT_EQ(area.get_updater(), nullptr);

    const CContainerDo container;
    EXPECT_EQ(container.GetShapeManager(), nullptr);
    EXPECT_EQ(container.GetSensorClass(), nullptr);
    CShapeManager manager;
    CComponentDo component(&manager);
    CComponentDo component_copy(component);
    component_copy.set_shape_kind(4);
    EXPECT_EQ(component_copy.GetShapeManager(), &manager);
    EXPECT_EQ(component.GetShapeKind(), 0) << "the copy is a shape of its own";
    EXPECT_EQ(CShapeDrawer().GetKind(), 0);
}

std::vector<UINT> printed;

LRESULT CALLBACK print_recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PRINT || msg == WM_PRINTCLIENT) {
        printed.push_back(msg);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(Library_members, WindowMembersReachTheWindowSystemAndADcStateIsGivenBackOnce) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = print_recorder;
    wc.lpszClassName = "FiguraPrintRecorder";
    RegisterClassA(&wc);
    CWnd wnd;
    wnd.Attach(CreateWindowExA(0, "FiguraPrintRecorder", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr));
    ASSERT_NE(wnd.GetSafeHwnd(), nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    printed.clear();
    wnd.Print(&dc, PRF_CLIENT);
    wnd.PrintClient(&dc, PRF_CLIENT);
    wnd.Print(nullptr, 0);
    EXPECT_EQ(printed, (std::vector<UINT>{WM_PRINT, WM_PRINTCLIENT}));
    EXPECT_TRUE(wnd.LockWindowUpdate());
    wnd.UnlockWindowUpdate();
    EXPECT_TRUE(wnd.LockWindowUpdate()) << "unlocked, it can be locked again";
    wnd.UnlockWindowUpdate();
    ::DestroyWindow(wnd.Detach());

    CDCStateSaver saver;
    saver.Save(dc.GetSafeHdc());
    EXPECT_GT(saver.GetState().saved, 0);
    const CDCStateSaver copy = saver;
    saver.Restore();
    EXPECT_EQ(saver.GetState().saved, 0);
    EXPECT_EQ(copy.GetState().dc, dc.GetSafeHdc());
    CWmfTool a, b;
    EXPECT_EQ(&(a = b), &a);
}

} // namespace

namespace {

// A font read from a settings text: each part given replaces what the font had, the others stay; the
// size goes to pixels at the drawing's zoom.
TEST(Library_members, AFontReadsItsSettingsTextPartByPartAndTakesThePixelsOfTheDrawing) {
    struct Case {
        const char* text;
        const char* face;
        long points_100;
        LONG weight;
        BYTE italic;
        COLORREF colour;
    };
    const Case cases[] = {
        {"Sans;9;700;1;255", "Sans", 900, 700, 1, 255},
        {"Serif", "Serif", 800, FW_NORMAL, 0, 0},
        {";8.5", "MS Sans Serif", 850, FW_NORMAL, 0, 0},
        {";;;;16711680", "MS Sans Serif", 800, FW_NORMAL, 0, 0xFF0000},
        {"Mono;big;heavy;x", "Mono", 800, FW_NORMAL, 0, 0},
        {";0;-5", "MS Sans Serif", 800, FW_NORMAL, 0, 0},
        {"", "MS Sans Serif", 800, FW_NORMAL, 0, 0},
        // A face ends at a null; one longer than a font record keeps is cut before a character it
        // would split (30 bytes, then a two-byte letter).
        {"  Sans  ;9", "Sans", 900, FW_NORMAL, 0, 0},
        {"abcdefghijklmnopqrstuvwxyz0123\xC3\xA8xyz", "abcdefghijklmnopqrstuvwxyz0123", 800, FW_NORMAL, 0, 0},
    };
    for (const Case& c : cases) {
        CLogFont f;
        f.InitFromMultiValueString(c.text);
        EXPECT_STREQ(f.lfFaceName, c.face) << c.text;
        EXPECT_EQ(f.GetPointSize(), c.points_100) << c.text;
        EXPECT_EQ(f.lfWeight, c.weight) << c.text;
        EXPECT_EQ(f.lfItalic, c.italic) << c.text;
        EXPECT_EQ(f.GetColor(), c.colour) << c.text;
    }
    {
        CLogFont cut;
        cut.InitFromMultiValueString(std::string_view("Sans\0Serif;9", 12));
        EXPECT_STREQ(cut.lfFaceName, "Sans");
    }
    CLogFont f;
    f.InitFromMultiValueString("A face longer than any the window system keeps for a font;12");
    EXPECT_EQ(std::strlen(f.lfFaceName), sizeof(f.lfFaceName) - 1);
    EXPECT_EQ(f.lfHeight, -16) << "12 points at 96 pixels an inch";
    CEntityShapeManager manager;
    f.SetPixSize(&manager);
    EXPECT_EQ(f.lfHeight, -manager.convHimetric2DP(12.0 * 2540.0 / 72.0));
    EXPECT_DOUBLE_EQ(manager.convPP2DP(72.0), 96.0) << "a line of 72 points is an inch";
}

// The view a script runs for is current while it lives, the outer one again after it.
TEST(Library_members, ViewContextsNestAndEnd) {
    EXPECT_EQ(CEntityViewContext::current(), nullptr);
    CShapeManager manager;
    {
        CEntityViewContext outer(&manager, nullptr, 16);
        {
            CEntityViewContext inner(&manager, nullptr, 64);
            ASSERT_EQ(CEntityViewContext::current(), &inner);
            EXPECT_EQ(CEntityViewContext::current()->GetFlags(), 64);
        }
        EXPECT_EQ(CEntityViewContext::current(), &outer);
        EXPECT_EQ(CEntityViewContext::current()->GetShapeManager(), &manager);
    }
    EXPECT_EQ(CEntityViewContext::current(), nullptr);
}

} // namespace
