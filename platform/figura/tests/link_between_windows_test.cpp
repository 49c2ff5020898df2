// A link dragged out of one window's drawing over a drawing of the same kind in another window: its
// line shows over that drawing (converted to that window's pixels, kept inside the drawing), goes when
// the mouse leaves it or the drag ends, and is never drawn over another kind of drawing or outside the
// program's main window.
#include "figura/CGraphicsManager.h"
#include "figura/Graphics_container.h"
#include "figura/Link_between_windows.h"
#include "figura/tests/block_manager.h"

#include "mfc/afx_wnd.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr COLORREF red = RGB(200, 0, 0);

CShapeManager* make_link_blocks(CGraphicsManager* graphics) {
    return new figura_test::Block_manager(graphics, RECT{0, 0, 0, 0});
}

std::map<HWND, Graphics_container*>& hosted_drawings() {
    static std::map<HWND, Graphics_container*> map;
    return map;
}

// A window that paints the drawing it hosts, as a sheet paints its drawing column.
LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (auto it = hosted_drawings().find(hwnd); it != hosted_drawings().end()) {
            RECT part;
            if (IntersectRect(&part, &ps.rcPaint, &it->second->get_rect()))
                it->second->draw(dc, part, 0);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// A window at (x, 0) on the screen, 100 x 100, hosting a drawing named `name` in `rect`.
struct Host {
    Host(int x, const char* name, RECT rect) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = host_proc;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "FiguraLinkHost";
            registered = RegisterClassA(&wc) != 0;
        }
        wnd.Attach(CreateWindowExA(0, "FiguraLinkHost", "", WS_POPUP | WS_VISIBLE, x, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr));
        container = std::make_unique<Graphics_container>();
        container->init(1, &wnd, nullptr, name, "", nullptr, false);
        container->set_rect(rect, RECT{});
        container->set_draw_origin(200, 200, 0); // the block stands out of the way
        hosted_drawings()[wnd.m_hWnd] = container.get();
        ::InvalidateRect(wnd.m_hWnd, nullptr, TRUE);
        ::UpdateWindow(wnd.m_hWnd);
    }
    ~Host() {
        hosted_drawings().erase(wnd.m_hWnd);
        container.reset();
        wnd.DestroyWindow();
    }
    // How many red pixels the window shows in a row of its client, from x0 to x1.
    int red_in_row(int y, int x0, int x1) {
        ::UpdateWindow(wnd.m_hWnd);
        HDC dc = GetDC(wnd.m_hWnd);
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += GetPixel(dc, x, y) == red ? 1 : 0;
        ReleaseDC(wnd.m_hWnd, dc);
        return n;
    }
    CWnd wnd;
    std::unique_ptr<Graphics_container> container;
};

// A line from (10, 50) of the first window to the mouse.
struct Line : Link_between_windows_interface {
    std::vector<POINT> get_link_drag_points() const override { return {POINT{10, 50}, to}; }
    Graphics_pen get_link_drag_pen() const override { return Graphics_pen{red, 1, 0}; }
    POINT to{0, 0};
};

class LinkBetweenWindows : public ::testing::Test {
protected:
    // The drawings' managers come by name: known before the windows below are made.
    const bool registered = RegisterDOManagerCreator(make_link_blocks, "LinkBlocks") &&
                            RegisterDOManagerCreator(make_link_blocks, "OtherBlocks");
    // The mouse at `x` across the screen (first window's pixels), half way down.
    void move_to(int x) {
        line.to = POINT{x, 50};
        drawer.draw_link(line, line.to);
    }
    Host first{0, "LinkBlocks", RECT{0, 0, 100, 100}};
    Host second{150, "LinkBlocks", RECT{20, 0, 100, 100}};
    Host other_kind{300, "OtherBlocks", RECT{0, 0, 100, 100}};
    Line line;
    Link_between_windows_drawer drawer;
};

TEST_F(LinkBetweenWindows, TheLineShowsOverTheOtherWindowsDrawingOnlyWhileTheMouseIsOverIt) {
    drawer.on_begin_tracking(first.container.get(), nullptr);
    move_to(210); // 60 across the second window, inside its drawing
    ASSERT_EQ(drawer.get_shown_in(), second.container.get());
    const std::vector<POINT>& there = second.container->get_overlay_line();
    ASSERT_EQ(there.size(), 2u);
    EXPECT_EQ(there[0].x, -140);
    EXPECT_EQ(there[0].y, 50);
    EXPECT_EQ(there[1].x, 60);
    EXPECT_EQ(there[1].y, 50);
    // Drawn from the drawing's edge to the mouse; nothing left of the drawing, nothing past the mouse.
    EXPECT_EQ(second.red_in_row(50, 20, 60), 40);
    EXPECT_EQ(second.red_in_row(50, 0, 20), 0) << "drawn outside the drawing";
    EXPECT_EQ(second.red_in_row(50, 62, 100), 0);
    EXPECT_EQ(first.red_in_row(50, 0, 100), 0) << "the first window draws its own part";

    // Further along: the line follows, and nothing of its earlier end stays.
    move_to(180);
    EXPECT_EQ(second.red_in_row(50, 20, 100), 10);

    // Where the drawer must show nothing: back over the first window, over the second window beside
    // its drawing, over a drawing of another kind, over no window at all.
    for (const int x : {50, 160, 350, 600}) {
        move_to(210);
        ASSERT_EQ(drawer.get_shown_in(), second.container.get());
        move_to(x);
        EXPECT_EQ(drawer.get_shown_in(), nullptr) << x;
        EXPECT_TRUE(second.container->get_overlay_line().empty()) << x;
        EXPECT_EQ(second.red_in_row(50, 0, 100), 0) << x;
        EXPECT_EQ(other_kind.red_in_row(50, 0, 100), 0) << x;
    }
}

TEST_F(LinkBetweenWindows, TheEndOfTheDragTakesTheLineAwayWhicheverWayItEnds) {
    enum End { end_action, drawer_gone, drawing_gone, begin_again };
    for (const End end : {end_action, drawer_gone, drawing_gone, begin_again}) {
        auto own = std::make_unique<Link_between_windows_drawer>();
        auto target = std::make_unique<Host>(450, "LinkBlocks", RECT{0, 0, 100, 100});
        own->on_begin_tracking(first.container.get(), nullptr);
        line.to = POINT{500, 50};
        own->draw_link(line, line.to);
        ASSERT_EQ(own->get_shown_in(), target->container.get()) << end;
        ASSERT_EQ(target->red_in_row(50, 0, 100), 50) << end;
        switch (end) {
        case end_action:
            own->on_end_link_action();
            own->draw_link(line, line.to); // a move after the end draws nothing
            break;
        case drawer_gone:
            own.reset();
            break;
        case drawing_gone: // the other window closes under the drag; nothing is touched after
            target.reset();
            own->draw_link(line, line.to);
            own->on_end_link_action();
            continue;
        case begin_again:
            own->on_begin_tracking(first.container.get(), nullptr);
            break;
        }
        if (own) {
            EXPECT_EQ(own->get_shown_in(), nullptr) << end;
        }
        EXPECT_TRUE(target->container->get_overlay_line().empty()) << end;
        EXPECT_EQ(target->red_in_row(50, 0, 100), 0) << end;
    }
}

// A shape that has its own drawing drawn again where it lies once its drag ends (a link whose
// dragged end leaves its trace there), or not.
struct Redrawn_line : Line {
    bool redraws_after_link_drag() const override { return asks; }
    RECT get_link_draw_rect(const CDrawArea*) const override { return covers; }
    bool asks = true;
    RECT covers{-100000, -100000, 100000, 100000};
};

TEST_F(LinkBetweenWindows, AtTheEndOfTheDragTheFirstDrawingIsDrawnAgainWhereTheShapeAsks) {
    struct Case {
        const char* what;
        bool asks;
        RECT covers;
        bool drawn_again;
    } cases[] = {
        {"asks, over the drawing", true, RECT{-100000, -100000, 100000, 100000}, true},
        {"does not ask", false, RECT{-100000, -100000, 100000, 100000}, false},
        {"asks, covering nothing", true, RECT{0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Redrawn_line shape;
        shape.asks = c.asks;
        shape.covers = c.covers;
        drawer.on_begin_tracking(first.container.get(), nullptr);
        shape.to = POINT{210, 50};
        drawer.draw_link(shape, shape.to);
        ASSERT_EQ(drawer.get_shown_in(), second.container.get()) << c.what;
        ::UpdateWindow(first.wnd.m_hWnd);
        RECT pending{};
        ASSERT_FALSE(::GetUpdateRect(first.wnd.m_hWnd, &pending, FALSE)) << c.what;
        drawer.on_end_link_action(&shape);
        EXPECT_EQ(::GetUpdateRect(first.wnd.m_hWnd, &pending, FALSE) != FALSE, c.drawn_again) << c.what;
        EXPECT_TRUE(second.container->get_overlay_line().empty()) << c.what;
        ::UpdateWindow(first.wnd.m_hWnd);
    }
    // The base asks for nothing.
    EXPECT_FALSE(line.redraws_after_link_drag());
    const RECT none = line.get_link_draw_rect(nullptr);
    EXPECT_TRUE(::IsRectEmpty(&none));
}

TEST_F(LinkBetweenWindows, OnlyWindowsOfTheMainWindowShowTheLine) {
    // A main window that holds neither drawing: the second window is not one of its windows.
    drawer.on_begin_tracking(first.container.get(), other_kind.wnd.m_hWnd);
    move_to(210);
    EXPECT_EQ(drawer.get_shown_in(), nullptr);
    EXPECT_EQ(second.red_in_row(50, 0, 100), 0);
    // The second window as the main window itself.
    drawer.on_begin_tracking(first.container.get(), second.wnd.m_hWnd);
    move_to(210);
    EXPECT_EQ(drawer.get_shown_in(), second.container.get());
}

} // namespace

namespace {

// A window that finds link targets among its drawings.
struct Target_window : Link_tool_client {
    long find_link_target(POINT, Link_target_tool&, long, CGraphItemArea*& area) override {
        area = nullptr;
        return 0;
    }
};

} // namespace

// A link tool over a window asks the client of that window, or of the window holding it, and only
// while it is registered.
TEST_F(LinkBetweenWindows, ALinkToolFindsTheClientOfTheWindowUnderItOrOfItsParent) {
    Target_window client;
    Link_tool_client::register_window(second.wnd.m_hWnd, &client);
    HWND child = CreateWindowExA(0, "FiguraLinkHost", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20,
                                 second.wnd.m_hWnd, nullptr, nullptr, nullptr);
    HWND found = nullptr;
    EXPECT_EQ(Link_tool_client::from_window(child, &found), &client);
    EXPECT_EQ(found, second.wnd.m_hWnd);
    EXPECT_EQ(Link_tool_client::from_window(first.wnd.m_hWnd), nullptr) << "a window that takes no part";
    Link_tool_client::unregister_window(second.wnd.m_hWnd);
    EXPECT_EQ(Link_tool_client::from_window(child), nullptr);
    DestroyWindow(child);
}
