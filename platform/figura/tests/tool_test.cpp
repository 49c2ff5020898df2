// The library's tools on a draw area: what the track tool answers and moves, the ways its message loop
// ends, the standard pointer's clicks, toggles, drags and rubber band, and the key states tools read.
#include "figura/CDrawArea.h"
#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/CTrackTool.h"
#include "figura/edit_tools.h"

#include "vqkernel/script_interpreter.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// A rectangle that remembers whether a tool's loop was running while it moved.
class Watched_shape : public CRectShape {
public:
    using CRectShape::CRectShape;
    bool Track(long dx, long dy, long hit, CDrawArea* area) override {
        semaphore_seen = std::max(semaphore_seen, tool_message_loop_semaphore);
        return CRectShape::Track(dx, dy, hit, area);
    }
    bool OnBeginTracking(long, CDrawArea*) override {
        ++begins;
        return true;
    }
    bool OnEndTracking(long, CDrawArea*) override {
        ++ends;
        return true;
    }
    long semaphore_seen = 0;
    int begins = 0, ends = 0;
};

auto rect_of(const CShape* shape) {
    const RECT r = shape->GetRect();
    return std::make_tuple(r.left, r.top, r.right, r.bottom);
}

LPARAM tool_test_point(int x, int y) {
    return MAKELPARAM(x, y);
}

LRESULT CALLBACK capture_taker_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 1) {
        ::SetCapture(hwnd);
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

// A 200 x 100 window whose area shows one 40 x 40 shape at (20, 20).
class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = capture_taker_proc;
            wc.lpszClassName = "FiguraToolTest";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        hwnd = CreateWindowExA(0, "FiguraToolTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        area.SetShapeManager(&manager, true);
        area.SetWindowHandle(hwnd);
        area.SetPhysicalRect(RECT{0, 0, 200, 100}, false);
        auto owned = std::make_unique<Watched_shape>(&manager);
        owned->SetRect(RECT{20, 20, 60, 60});
        shape = static_cast<Watched_shape*>(manager.AddShape(std::move(owned)));
        graphics = Graph_resources::get_instance()->m_pGraphicsManager;
        track = dynamic_cast<CTrackTool*>(graphics->GetTool(CDrawArea::track_tool_id));
        pointer = dynamic_cast<CPointerTool*>(graphics->GetTool(CDrawArea::pointer_tool_id));
        ASSERT_NE(track, nullptr);
        ASSERT_NE(pointer, nullptr);
    }
    void TearDown() override {
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        DestroyWindow(hwnd);
        // Whatever a test left queued goes.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void press_with_track_tool(int x, int y) {
        area.SelectShape(shape);
        track->InitContext(SToolInitInfo{hwnd, &area, nullptr, nullptr, nullptr});
        result = track->OnLButtonDown(x, y, 1);
    }

    HWND hwnd = nullptr;
    CShapeManager manager;
    CWinArea area;
    Watched_shape* shape = nullptr;
    CGraphicsManager* graphics = nullptr;
    CTrackTool* track = nullptr;
    CPointerTool* pointer = nullptr;
    int result = -1;
};

TEST_F(Tools, TheTrackToolMovesTheSelectionUntilTheButtonComesUp) {
    PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, tool_test_point(40, 40));
    PostMessageA(hwnd, WM_LBUTTONUP, 0, tool_test_point(50, 45));
    press_with_track_tool(30, 30);
    EXPECT_EQ(result, 16);
    EXPECT_EQ(rect_of(shape), std::make_tuple(40L, 35L, 80L, 75L));
    EXPECT_EQ(shape->semaphore_seen, 1) << "the loop semaphore is up while the tool runs its loop";
    EXPECT_EQ(tool_message_loop_semaphore, 0);
    EXPECT_EQ(shape->begins, 1);
    EXPECT_EQ(shape->ends, 1);
    EXPECT_NE(::GetCapture(), hwnd) << "the capture is given back";
    EXPECT_FALSE(track->IsTracking());
}

TEST_F(Tools, AMoveWithoutTheButtonEndsTheDragWhereTheButtonCameUp) {
    PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, tool_test_point(40, 40));
    PostMessageA(hwnd, WM_MOUSEMOVE, 0, tool_test_point(45, 40));
    press_with_track_tool(30, 30);
    EXPECT_EQ(result, 16);
    EXPECT_EQ(rect_of(shape), std::make_tuple(35L, 30L, 75L, 70L));
    EXPECT_NE(::GetCapture(), hwnd);
    EXPECT_EQ(shape->ends, 1);
}

TEST_F(Tools, AHandleSizesThePressedShapeAlone) {
    PostMessageA(hwnd, WM_LBUTTONUP, 0, tool_test_point(70, 65));
    press_with_track_tool(60, 60); // the bottom-right handle
    EXPECT_EQ(result, 16);
    EXPECT_EQ(rect_of(shape), std::make_tuple(20L, 20L, 70L, 65L));
}

TEST_F(Tools, TheLoopEndsOnEveryWayOutAndCancelledDragsPutTheShapesBack) {
    struct Case {
        const char* way;
        UINT message;
        WPARAM wp;
        HWND target; // null: the test's window
        int result;
        bool moved;
    };
    static bool other_made = false;
    static HWND other = nullptr;
    if (!other_made) {
        other = CreateWindowExA(0, "FiguraToolTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
        other_made = true;
    }
    const Case cases[] = {
        {"release without a move", WM_LBUTTONUP, 0, nullptr, 4112, false},
        {"escape", WM_KEYDOWN, VK_ESCAPE, nullptr, 0, false},
        {"right button", WM_RBUTTONDOWN, 0, nullptr, 0, false},
        {"capture taken by another window", WM_USER + 1, 0, other, 0, false},
    };
    for (const Case& c : cases) {
        shape->SetRect(RECT{20, 20, 60, 60});
        if (c.message != WM_LBUTTONUP)
            PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, tool_test_point(45, 45)); // moved, then cancelled
        PostMessageA(c.target ? c.target : hwnd, c.message, c.wp, tool_test_point(30, 30));
        press_with_track_tool(30, 30);
        EXPECT_EQ(result, c.result) << c.way;
        EXPECT_EQ(rect_of(shape), std::make_tuple(20L, 20L, 60L, 60L)) << c.way;
        EXPECT_FALSE(track->IsTracking()) << c.way;
        EXPECT_EQ(tool_message_loop_semaphore, 0) << c.way;
        if (::GetCapture())
            ::ReleaseCapture();
    }
    PostQuitMessage(3);
    press_with_track_tool(30, 30);
    EXPECT_EQ(result, 0) << "WM_QUIT";
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "posted again for the outer loop";
    EXPECT_EQ(msg.wParam, 3u);
}

// A tool that answers a fixed code to every press.
class Fixed_tool : public CTool {
public:
    explicit Fixed_tool(int answer) : CTool(777), answer_(answer) {}
    int OnLButtonDown(int, int, int) override { return answer_; }

private:
    int answer_;
};

TEST_F(Tools, ThePointerRunsAnotherToolAndReadsWhetherItMoved) {
    struct Case {
        int answer, run;
    };
    const Case cases[] = {{4112, 2}, {16, 1}, {1, 1}};
    pointer->InitContext(SToolInitInfo{hwnd, &area, nullptr, nullptr, nullptr});
    for (const Case& c : cases) {
        Fixed_tool other(c.answer);
        EXPECT_EQ(pointer->RunTool(0, 0, &other, nullptr, shape), c.run) << c.answer;
        EXPECT_EQ(other.GetContext().area, &area) << "the other tool gets the pointer's context";
        EXPECT_EQ(other.GetContext().shape, shape);
    }
    EXPECT_EQ(pointer->RunTool(0, 0, nullptr, nullptr, nullptr), 0);
}

TEST_F(Tools, ThePointerSelectsDragsAndBandsWithoutAWindowOfItsOwn) {
    area.SetWindowHandle(nullptr);
    auto owned = std::make_unique<CRectShape>(&manager);
    owned->SetRect(RECT{100, 20, 120, 40});
    CShape* second = manager.AddShape(std::move(owned));
    pointer->InitContext(SToolInitInfo{nullptr, &area, nullptr, nullptr, nullptr});

    pointer->OnLButtonDown(30, 30, 1);
    EXPECT_TRUE(area.IsSelected(shape)) << "a press selects";
    pointer->OnMouseMove(35, 32, 1);
    EXPECT_EQ(pointer->OnLButtonUp(40, 34, 1), 16);
    EXPECT_EQ(rect_of(shape), std::make_tuple(30L, 24L, 70L, 64L)) << "and drags";

    pointer->OnLButtonDown(110, 30, 1);
    pointer->OnLButtonUp(110, 30, 1);
    EXPECT_FALSE(area.IsSelected(shape));
    EXPECT_TRUE(area.IsSelected(second)) << "a click elsewhere selects that alone";

    pointer->OnLButtonDown(150, 90, 1); // nothing there
    EXPECT_TRUE(pointer->IsBanding());
    EXPECT_EQ(area.GetSelectionCount(), 0);
    pointer->OnMouseMove(90, 10, 1);
    EXPECT_EQ(pointer->OnLButtonUp(90, 10, 1), 1);
    EXPECT_FALSE(pointer->IsBanding());
    EXPECT_EQ(area.GetSelectionCount(), 1);
    EXPECT_TRUE(area.IsSelected(second)) << "the band holds only the second shape wholly";
}

// A tool that counts the presses it is given and the shape they were for.
class Counting_tool : public CTool {
public:
    Counting_tool() : CTool(778) {}
    int OnLButtonDown(int, int, int) override {
        ++presses;
        pressed_for = GetContext().shape;
        return 0;
    }
    int presses = 0;
    CShape* pressed_for = nullptr;
};

// A tracker with one extra handle at the shape's top-right corner that runs the counting tool.
class Button_tracker : public CSimpleRectTracker {
public:
    Button_tracker() {
        STrackItem button;
        button.anchor = STrackItem::anchor_right | STrackItem::anchor_top;
        button.id = 300;
        button.tool = &tool;
        AddTrackItem(button);
    }
    Counting_tool tool;
};

TEST_F(Tools, ASelectedShapesTrackerRunsItsButtonsToolAndSizesTheShapeByItsHandles) {
    // A shape of a tracker kind gets the graphics manager's tracker of that kind.
    constexpr long kind = 9301;
    graphics->add_tracker_creator(kind, []() -> CTracker* { return new Button_tracker(); });
    class Entity_box : public CEntityDrawObject {
    public:
        using CEntityDrawObject::CEntityDrawObject;
    };
    auto owned = std::make_unique<Entity_box>(nullptr, 10, &manager);
    owned->SetRect(RECT{100, 20, 140, 60});
    owned->SetTrackerKind(kind);
    auto* box = static_cast<Entity_box*>(manager.AddShape(std::move(owned)));
    auto* tracker = dynamic_cast<Button_tracker*>(box->GetTracker(&area));
    ASSERT_NE(tracker, nullptr);
    area.SetWindowHandle(nullptr);
    pointer->InitContext(SToolInitInfo{nullptr, &area, nullptr, nullptr, nullptr});

    // Unselected, the button's place is the body's corner: the press selects the box.
    pointer->OnLButtonDown(140, 20, 1);
    pointer->OnLButtonUp(140, 20, 1);
    EXPECT_TRUE(area.IsSelected(box));
    EXPECT_EQ(tracker->tool.presses, 0);
    // Selected, the same press runs the button's tool for the box and moves nothing.
    pointer->OnLButtonDown(140, 20, 1);
    pointer->OnLButtonUp(140, 20, 1);
    EXPECT_EQ(tracker->tool.presses, 1);
    EXPECT_EQ(tracker->tool.pressed_for, box);
    EXPECT_EQ(rect_of(box), std::make_tuple(100L, 20L, 140L, 60L));
    // The tracker's bottom-left handle sizes the box.
    HitTestInfo info;
    EXPECT_EQ(area.HitTest(100, 60, 0, 2, &info), box);
    EXPECT_EQ(info.code, 23);
    pointer->OnLButtonDown(100, 60, 1);
    pointer->OnMouseMove(90, 70, 1);
    pointer->OnLButtonUp(90, 70, 1);
    EXPECT_EQ(rect_of(box), std::make_tuple(90L, 20L, 140L, 70L));
    EXPECT_EQ(tracker->tool.presses, 1);
}

TEST_F(Tools, KeyStatesAreNegativeWhileTheKeyIsDownAndCtrlTogglesTheSelection) {
    area.SetWindowHandle(nullptr);
    SetFocus(hwnd);
    struct Case {
        UINT key;
        long code;
    };
    const Case cases[] = {{VK_SHIFT, 100}, {VK_CONTROL, 101}, {VK_MENU, 102}};
    for (const Case& c : cases) {
        win32::inject_key(c.key, true);
        win32::pump_messages();
        EXPECT_LT(pointer->TestKeyState(c.code), 0) << c.code;
        win32::inject_key(c.key, false);
        win32::pump_messages();
        EXPECT_EQ(pointer->TestKeyState(c.code), 0) << c.code;
    }
    EXPECT_EQ(pointer->TestKeyState(7), 0) << "an unknown code";

    pointer->InitContext(SToolInitInfo{nullptr, &area, nullptr, nullptr, nullptr});
    win32::inject_key(VK_CONTROL, true);
    win32::pump_messages();
    pointer->OnLButtonDown(30, 30, 1);
    pointer->OnLButtonUp(30, 30, 1);
    EXPECT_TRUE(area.IsSelected(shape));
    pointer->OnLButtonDown(30, 30, 1);
    pointer->OnLButtonUp(30, 30, 1);
    EXPECT_FALSE(area.IsSelected(shape)) << "a second Ctrl+click unselects";
    win32::inject_key(VK_CONTROL, false);
    win32::pump_messages();
}

// An insert tool that makes its figure at the press, and a link tool that notes its steps.
class Pressing_insert_tool : public CInsertFigureTool {
public:
    explicit Pressing_insert_tool(CShapeManager& m) : CInsertFigureTool(60901), manager(m) {}
    CShape* CreateShapes(int x, int y) override {
        auto owned = std::make_unique<CRectShape>(&manager);
        owned->SetRect(RECT{x, y, x + 1, y + 1});
        return made = manager.AddShape(std::move(owned));
    }
    CShapeManager& manager;
    CShape* made = nullptr;
};

TEST_F(Tools, AFigureMadeAtThePressIsSizedByTheDragAndGoesWhenTheDragIsGivenUp) {
    area.SetWindowHandle(nullptr);
    Pressing_insert_tool tool(manager);
    tool.SetModal(false);
    tool.InitContext(SToolInitInfo{nullptr, &area, nullptr, nullptr, nullptr});
    const int before = manager.GetShapeCount();

    tool.OnLButtonDown(100, 50, 1);
    ASSERT_NE(tool.made, nullptr);
    EXPECT_EQ(tool.GetCreatedShape(), tool.made) << "the press's figure is the one the drag sizes";
    tool.OnMouseMove(130, 80, 1);
    EXPECT_EQ(rect_of(tool.made), std::make_tuple(100L, 50L, 130L, 80L));
    EXPECT_EQ(tool.OnLButtonUp(90, 70, 1), 16);
    EXPECT_EQ(rect_of(tool.made), std::make_tuple(90L, 50L, 100L, 70L));
    EXPECT_EQ(tool.GetInsertedFigure(), tool.made);
    EXPECT_TRUE(area.IsSelected(tool.made));
    EXPECT_EQ(manager.GetShapeCount(), before + 1) << "no template figure besides";

    tool.OnLButtonDown(150, 10, 1);
    tool.OnMouseMove(170, 30, 1);
    EXPECT_EQ(manager.GetShapeCount(), before + 2);
    tool.OnKeyDown(VK_ESCAPE, 1);
    EXPECT_EQ(manager.GetShapeCount(), before + 1) << "a drag given up deletes its press's figure";
    EXPECT_EQ(tool.GetCreatedShape(), nullptr);
}

class Linking_manager : public CShapeManager {
public:
    bool CreateLink(CShape* from, CShape* to, long link_template) override {
        links.emplace_back(from, to, link_template);
        return true;
    }
    std::vector<std::tuple<CShape*, CShape*, long>> links;
};

class Noting_link_tool : public CLinkTool {
public:
    Noting_link_tool() : CLinkTool(60902, 44) {}
    void EndLinkAction() override {
        ends.push_back(GetTrackedShape());
        CLinkTool::EndLinkAction();
    }
    std::vector<CShape*> ends;
};

TEST_F(Tools, TheLinkToolTracksThePressedShapeAndLinksItAtAReleaseOnAnother) {
    Linking_manager links;
    CWinArea link_area;
    link_area.SetShapeManager(&links, true);
    link_area.SetPhysicalRect(RECT{0, 0, 200, 100}, false);
    CShape* from = links.AddShape(std::make_unique<CRectShape>(&links));
    from->SetRect(RECT{10, 10, 30, 30});
    CShape* to = links.AddShape(std::make_unique<CRectShape>(&links));
    to->SetRect(RECT{100, 10, 130, 30});
    Noting_link_tool tool;
    tool.SetModal(false);
    tool.InitContext(SToolInitInfo{nullptr, &link_area, nullptr, nullptr, nullptr});
    EXPECT_EQ(tool.GetStartLinkAction(), "") << "no template: no action scripts";

    struct Case {
        POINT press, release;
        bool moved;
        std::size_t links;
    };
    const Case cases[] = {
        {{20, 20}, {115, 20}, true, 1}, // onto the other shape: linked, with the link code
        {{20, 20}, {180, 80}, true, 1}, // onto nothing: no link
        {{20, 20}, {25, 25}, true, 1},  // onto itself: no link
        {{20, 20}, {20, 20}, false, 1}, // a click: no end action at all
    };
    std::size_t ends = 0;
    for (const Case& c : cases) {
        tool.OnLButtonDown(c.press.x, c.press.y, 0);
        EXPECT_EQ(tool.GetTrackedShape(), from);
        tool.OnMouseMove(c.release.x, c.release.y, 0);
        tool.OnLButtonUp(c.release.x, c.release.y, 0);
        ends += c.moved ? 1 : 0;
        EXPECT_EQ(tool.ends.size(), ends) << c.release.x;
        EXPECT_EQ(links.links.size(), c.links) << c.release.x;
        EXPECT_EQ(tool.GetTrackedShape(), nullptr) << "forgotten after the release";
    }
    EXPECT_EQ(links.links.front(), std::make_tuple(from, to, 44L));
    long hit = 0;
    EXPECT_EQ(tool.GetLinkTarget(POINT{115, 20}, hit), to);
    EXPECT_EQ(hit, shape_hit::body);
}

// A delayed insert tool that notes each range it is given.
class Noting_range_tool : public CDelayedInsertTool {
public:
    Noting_range_tool() : CDelayedInsertTool(60903) {}
    void insert_in_range() override {
        ranges.push_back(GetRangeRect());
        SetRangeParametersInBasic();
    }
    std::vector<RECT> ranges;
};

TEST_F(Tools, ARangeToolActsOncePerCompletedRangeAndHandsTheRangeToTheScripts) {
    Noting_range_tool tool;
    // Without an area or a tracker there is nothing to insert in.
    tool.OnLButtonDown(10, 20, 0);
    tool.OnLButtonUp(50, 5, 0);
    EXPECT_TRUE(tool.ranges.empty());

    area.SetWindowHandle(nullptr);
    tool.InitContext(SToolInitInfo{nullptr, &area, nullptr, nullptr, nullptr});
    tool.OnLButtonDown(10, 20, 0);
    EXPECT_TRUE(tool.IsSelecting());
    tool.OnMouseMove(30, 40, 0);
    EXPECT_EQ(tool.OnLButtonUp(50, 5, 0), 16);
    ASSERT_EQ(tool.ranges.size(), 1u);
    EXPECT_EQ(tool.ranges[0].left, 10);
    EXPECT_EQ(tool.ranges[0].top, 5);
    EXPECT_EQ(tool.ranges[0].right, 50);
    EXPECT_EQ(tool.ranges[0].bottom, 20);
    EXPECT_EQ(tool.GetSecondCorner().x, 50);

    Qarta_vm_commander vm;
    const kernel::script::Value v = vm.evaluate_ui(
        "RangeX1 * 1000000 + RangeY1 * 10000 + RangeX2 * 100 + RangeY2", kernel::script::Value::null());
    EXPECT_EQ(kernel::script::to_long(v), 10205005) << "the first corner, then the second";

    // Escape, or another tool chosen, gives the range up.
    tool.OnLButtonDown(10, 20, 0);
    tool.OnKeyDown(VK_ESCAPE, 1);
    tool.OnLButtonUp(50, 5, 0);
    tool.OnLButtonDown(10, 20, 0);
    tool.OnUnselect();
    tool.OnLButtonUp(50, 5, 0);
    EXPECT_EQ(tool.ranges.size(), 1u);
}

} // namespace
