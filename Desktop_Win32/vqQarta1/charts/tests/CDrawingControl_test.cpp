#include "charts/CDrawingControl.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTool.h"
#include "mfc/afx_menu.h"
#include "vqkernel/CVQSuperDoc.h"
#include "win32/input_injection.h"
#include "win32/tests/test_host.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace drawing_view_test {

using namespace drawing_view;

constexpr RECT big_drawing{0, 0, 4000, 4000};
constexpr RECT client_300x200{0, 0, 300, 200};

TEST(Drawing_view, TheTopLeftStaysWithinTheDrawingAndItsLowerBoundWins) {
    struct Case {
        const char* name;
        RECT drawing;
        POINT p;
        POINT expected;
    };
    const Case cases[] = {
        {"inside stays", big_drawing, {100, 50}, {100, 50}},
        {"before the start comes back to it", big_drawing, {-20, -5}, {0, 0}},
        {"past the end stops where the edges meet", big_drawing, {3900, 3900}, {3700, 3800}},
        {"a drawing smaller than the window keeps its top-left edge",
         RECT{10, 20, 110, 120},
         {50, 60},
         {10, 20}},
    };
    for (const Case& c : cases) {
        const POINT got = ClampTopLeft(c.p, c.drawing, client_300x200);
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
    }
}

TEST(Drawing_view, AGrownWindowPullsTheTopLeftBackToShowTheDrawingsEnd) {
    const POINT p = FitTopLeft(POINT{3800, 3850}, big_drawing, client_300x200);
    EXPECT_EQ(p.x, 3700);
    EXPECT_EQ(p.y, 3800);
    const POINT kept = FitTopLeft(POINT{100, 100}, big_drawing, client_300x200);
    EXPECT_EQ(kept.x, 100);
    EXPECT_EQ(kept.y, 100);
}

TEST(Drawing_view, ARectangleOutOfViewComesToTheMiddleOnlyAlongTheDirectionsItIsOut) {
    struct Case {
        const char* name;
        POINT p;
        RECT shown;
        POINT expected;
    };
    const Case cases[] = {
        {"in view: nothing moves", {100, 100}, {150, 150, 250, 250}, {100, 100}},
        {"left of the view: centred across, kept down", {1000, 100}, {200, 150, 300, 250}, {100, 100}},
        {"below and right: centred both ways", {0, 0}, {2000, 3000, 2100, 3040}, {1900, 2920}},
        {"wider than the window: its start at the window's", {0, 0}, {1000, 50, 1500, 60}, {1000, 0}},
        {"near the drawing's end: clamped", {0, 0}, {3950, 3950, 3990, 3990}, {3700, 3800}},
        {"partly out counts as out", {100, 100}, {350, 150, 420, 250}, {235, 100}},
    };
    for (const Case& c : cases) {
        const POINT got = RevealTopLeft(c.p, c.shown, big_drawing, client_300x200);
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
    }
}

TEST(Drawing_view, HolderScrollsMoveByHimetricOrToAFraction) {
    struct Case {
        const char* name;
        bool vertical;
        int mode;
        long amount;
        RECT drawing;
        POINT expected;
        bool known;
    };
    const RECT low_drawing{0, 0, 4000, 150};
    const Case cases[] = {
        {"a wheel notch towards the user moves 19 px down",
         true,
         scroll_by_himetric,
         WheelAmount(-120),
         big_drawing,
         {100, 119},
         true},
        {"a notch away moves 19 px up",
         true,
         scroll_by_himetric,
         WheelAmount(120),
         big_drawing,
         {100, 81},
         true},
        {"a zero delta counts as away",
         true,
         scroll_by_himetric,
         WheelAmount(0),
         big_drawing,
         {100, 81},
         true},
        {"horizontal moves x", false, scroll_by_himetric, 500, big_drawing, {119, 100}, true},
        {"the whole way puts the bottom at the window's edge",
         true,
         scroll_to_fraction,
         10000,
         big_drawing,
         {100, 3800},
         true},
        {"halfway", false, scroll_to_fraction, 5000, big_drawing, {2000, 100}, true},
        {"a drawing lower than the window stays at 0",
         true,
         scroll_to_fraction,
         10000,
         low_drawing,
         {100, 0},
         true},
        {"an unknown mode moves nothing", true, 7, 5000, big_drawing, {100, 100}, false},
    };
    for (const Case& c : cases) {
        POINT p{100, 100};
        EXPECT_EQ(ScrollTarget(p, c.vertical, c.mode, c.amount, c.drawing, client_300x200), c.known)
            << c.name;
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
    }
}

TEST(Drawing_view, ScrollStatesAndFractionsGuardAnEmptyRange) {
    const SCROLLINFO h = HorizontalState(big_drawing, client_300x200, POINT{1000, 500});
    EXPECT_EQ(h.nMin, 0);
    EXPECT_EQ(h.nMax, 3999);
    EXPECT_EQ(h.nPage, 300u);
    EXPECT_EQ(h.nPos, 1000);
    EXPECT_EQ(h.nTrackPos, 1000);
    const SCROLLINFO v = VerticalState(big_drawing, client_300x200, POINT{1000, 500});
    EXPECT_EQ(v.nPage, 200u);
    EXPECT_EQ(v.nPos, 500);
    EXPECT_EQ(ScrollFraction(h.nPos, h.nMax), 2500);
    EXPECT_EQ(ScrollFraction(h.nPage, h.nMax), 750);
    EXPECT_EQ(ScrollFraction(10, 0), 0);
    EXPECT_EQ(ScrollFraction(10, -1), 0);
    EXPECT_EQ(VerticalState(big_drawing, RECT{0, 0, 300, -5}, POINT{0, 0}).nPage, 0u)
        << "a window without height shows no page";
}

TEST(Drawing_view, TheVisibleRectIsTheMovedDrawingWithinTheClient) {
    const RECT v = VisibleRect(RECT{0, 0, 250, 4000}, client_300x200, POINT{100, 10});
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.top, 0);
    EXPECT_EQ(v.right, 150);
    EXPECT_EQ(v.bottom, 200);
}

TEST(Drawing_view, ZoomKeepsTheCentreAndZoomToRectFillsTheView) {
    // Centre (250, 200) doubled is (500, 400): the new top-left leaves half the view before it.
    const POINT p = TopLeftKeepingCentre(POINT{100, 100}, SIZE{300, 200}, 2.0);
    EXPECT_EQ(p.x, 350);
    EXPECT_EQ(p.y, 300);
    const POINT near_origin = TopLeftKeepingCentre(POINT{0, 0}, SIZE{300, 200}, 0.5);
    EXPECT_EQ(near_origin.x, 0);
    EXPECT_EQ(near_origin.y, 0);

    double zoom = 0;
    EXPECT_FALSE(ZoomFillingRect(RECT{0, 0, 10, 100}, SIZE{300, 200}, 1.0, zoom));
    EXPECT_FALSE(ZoomFillingRect(RECT{0, 0, 100, 10}, SIZE{300, 200}, 1.0, zoom));
    ASSERT_TRUE(ZoomFillingRect(RECT{0, 0, 30, 25}, SIZE{300, 200}, 1.0, zoom));
    EXPECT_DOUBLE_EQ(zoom, 8.0); // the height limits: 200 / 25
    ASSERT_TRUE(ZoomFillingRect(RECT{0, 0, 200, 200}, SIZE{300, 200}, 1.0, zoom));
    EXPECT_DOUBLE_EQ(zoom, 5.0);
    ASSERT_TRUE(ZoomFillingRect(RECT{0, 0, 11, 11}, SIZE{300, 300}, 1.0, zoom));
    EXPECT_DOUBLE_EQ(zoom, 20.0);
}

} // namespace drawing_view_test

namespace {

// ---- the control on a window ----

HWND make_drawing_test_host() {
    return wtest::make_test_host("VQDrawingTestHost", "drawing", 340, 260, COLOR_BTNFACE);
}

// A tool that offers one command in the context menu.
class Menu_probe_tool : public CTool {
public:
    static constexpr long id = 61777;
    static constexpr UINT command = 40001;
    Menu_probe_tool() : CTool(id) {}
    int BuildContextMenu(int, int, CMenu* menu, long) override {
        menu->AppendMenu(MF_STRING, command, "Probe");
        return 1;
    }
};

class Probe_drawing_control : public CDrawingControl {
public:
    void Cut() override { calls += "X"; }
    void Copy() override { calls += "C"; }
    void Paste() override { calls += "V"; }
    void UpdateLayout() override { ++layouts; }
    int layouts = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands += std::to_string(LOWORD(wParam)) + " ";
        return CDrawingControl::OnCommand(wParam, lParam);
    }
    std::string calls;
    std::string commands;
};

class Drawing_control : public ::testing::Test {
protected:
    void SetUp() override {
        host = make_drawing_test_host();
        ASSERT_TRUE(control.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 310, 230}, CWnd::FromHandle(host), 7));
        ASSERT_TRUE(control.CreateDrawArea());
        ::GetClientRect(control.GetSafeHwnd(), &client);
        win32::pump_messages();
    }
    void TearDown() override {
        control.DestroyWindow();
        ::DestroyWindow(host);
        win32::pump_messages();
    }
    CRectShape* add_rect(const RECT& r, COLORREF fill) {
        auto shape = std::make_unique<CRectShape>(control.GetShapeManager());
        shape->SetRect(r);
        shape->SetFillColor(fill);
        return static_cast<CRectShape*>(control.GetShapeManager()->AddShape(std::move(shape)));
    }
    POINT screen(int x, int y) const {
        POINT p{x, y};
        ::ClientToScreen(control.GetSafeHwnd(), &p);
        return p;
    }
    void click(int x, int y) {
        const POINT p = screen(x, y);
        win32::inject_click(p.x, p.y);
        win32::pump_messages();
    }
    void keys(std::initializer_list<UINT> held, UINT key) {
        for (UINT k : held)
            win32::inject_key(k, true);
        win32::inject_key(key, true);
        win32::inject_key(key, false);
        for (UINT k : held)
            win32::inject_key(k, false);
        win32::pump_messages();
    }
    COLORREF pixel(int x, int y) {
        HDC dc = ::GetDC(control.GetSafeHwnd());
        const COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(control.GetSafeHwnd(), dc);
        return c;
    }
    void repaint() {
        control.InvalidateAll();
        ::UpdateWindow(control.GetSafeHwnd());
    }

    HWND host = nullptr;
    Probe_drawing_control control;
    RECT client{};
};

TEST_F(Drawing_control, TheWindowCarriesTwoBarsAndWantsEveryKey) {
    WNDCLASSA wc{};
    ASSERT_TRUE(::GetClassInfoA(nullptr, CDrawingControl::window_class, &wc));
    EXPECT_EQ(wc.style, 0x400Bu);
    EXPECT_NE(::GetWindowLongA(control.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
    EXPECT_EQ(control.GetScrollbarCount(), 2);
    ASSERT_NE(control.FindScrollbar(drawing_view::vertical_bar_id), nullptr);
    EXPECT_EQ(control.FindScrollbar(drawing_view::vertical_bar_id)->orientation(), Scrollbar::vertical);
    EXPECT_EQ(control.FindScrollbar(drawing_view::horizontal_bar_id)->orientation(), Scrollbar::horizontal);
    EXPECT_FALSE(
        control.AddScrollbar(std::make_unique<Scrollbar>(&control, drawing_view::vertical_bar_id, true)));
    EXPECT_FALSE(control.AddScrollbar(nullptr));
    EXPECT_EQ(control.SendMessage(WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTALLKEYS),
              DLGC_WANTARROWS | DLGC_WANTALLKEYS);
    EXPECT_EQ(control.GetScrollPosition(12345), 0);
    EXPECT_EQ(control.GetScrollPage(12345), 0);
    EXPECT_EQ(control.Scroll(12345, drawing_view::scroll_by_himetric, 500), 0);
}

TEST_F(Drawing_control, TheWheelScrollsNineteenPixelsDownOrAcrossWithShift) {
    const POINT centre = screen(100, 80);
    ::SetFocus(control.GetSafeHwnd());
    win32::inject_mouse_wheel(centre.x, centre.y, -120);
    win32::pump_messages();
    EXPECT_EQ(control.GetDrawArea()->GetLogTopLeft().y, 19);
    EXPECT_EQ(control.GetDrawArea()->GetLogTopLeft().x, 0);
    win32::inject_key(VK_SHIFT, true);
    win32::inject_mouse_wheel(centre.x, centre.y, -120);
    win32::inject_key(VK_SHIFT, false);
    win32::pump_messages();
    EXPECT_EQ(control.GetDrawArea()->GetLogTopLeft().x, 19);
    EXPECT_EQ(control.GetDrawArea()->GetLogTopLeft().y, 19);
    win32::inject_mouse_wheel(centre.x, centre.y, 240);
    win32::pump_messages();
    EXPECT_EQ(control.GetDrawArea()->GetLogTopLeft().y, 0) << "never before the drawing's top";
    // The holder's fraction and page follow.
    control.Scroll(drawing_view::vertical_bar_id, drawing_view::scroll_to_fraction, 10000);
    EXPECT_EQ(control.GetDrawArea()->GetLogTopLeft().y, 4000 - (client.bottom - Scrollbar::thickness));
    EXPECT_GT(control.GetScrollPosition(drawing_view::vertical_bar_id), 9000);
    EXPECT_GT(control.GetScrollPage(drawing_view::vertical_bar_id), 0);
}

TEST_F(Drawing_control, AClickOnABarNeverReachesTheToolAndItsReleaseKeepsTheButtonDown) {
    CRectShape* shape = add_rect(RECT{20, 20, 80, 60}, RGB(255, 0, 0));
    click(40, 40);
    EXPECT_EQ(control.GetDrawArea()->GetSelectionCount(), 1) << "the pointer selects the shape";
    EXPECT_TRUE(control.GetDrawArea()->IsSelected(shape));
    EXPECT_FALSE(control.IsButtonDown());
    EXPECT_EQ(::GetFocus(), control.GetSafeHwnd());

    const RECT bar = control.FindScrollbar(drawing_view::vertical_bar_id)->get_rect();
    click((bar.left + bar.right) / 2, bar.bottom - 40);
    EXPECT_EQ(control.GetDrawArea()->GetSelectionCount(), 1) << "the bar took the click";
    EXPECT_GT(control.GetDrawArea()->GetLogTopLeft().y, 0) << "a page down";
    EXPECT_TRUE(control.IsButtonDown()) << "the release on a bar leaves the flag";
    ::ReleaseCapture();
    win32::pump_messages();
    EXPECT_FALSE(control.IsButtonDown()) << "the capture change clears it";
}

TEST_F(Drawing_control, ClipboardKeysReachCutCopyAndPasteAndOtherKeysTheDrawArea) {
    struct Case {
        const char* name;
        std::initializer_list<UINT> held;
        UINT key;
        const char* calls;
    };
    const Case cases[] = {
        {"Ctrl+C copies", {VK_CONTROL}, 'C', "C"}, {"Ctrl+Insert copies", {VK_CONTROL}, VK_INSERT, "C"},
        {"Ctrl+V pastes", {VK_CONTROL}, 'V', "V"}, {"Shift+Insert pastes", {VK_SHIFT}, VK_INSERT, "V"},
        {"Ctrl+X cuts", {VK_CONTROL}, 'X', "X"},   {"Shift+Delete cuts", {VK_SHIFT}, VK_DELETE, "X"},
        {"a plain C is no copy", {}, 'C', ""},
    };
    ::SetFocus(control.GetSafeHwnd());
    for (const Case& c : cases) {
        control.calls.clear();
        keys(c.held, c.key);
        EXPECT_EQ(control.calls, c.calls) << c.name;
    }
    add_rect(RECT{20, 20, 80, 60}, RGB(255, 0, 0));
    click(40, 40);
    ASSERT_EQ(control.GetDrawArea()->GetSelectionCount(), 1);
    keys({}, VK_ESCAPE);
    EXPECT_EQ(control.GetDrawArea()->GetSelectionCount(), 0) << "Escape reached the draw area";
}

TEST_F(Drawing_control, PaintShowsTheDrawingItsFrameLineAndTheShadowAroundIt) {
    control.GetDrawArea()->SetLogicalRect(RECT{0, 0, 150, 100});
    control.FitView();
    add_rect(RECT{10, 10, 60, 40}, RGB(255, 0, 0));
    repaint();
    EXPECT_EQ(pixel(30, 20), RGB(255, 0, 0)) << "the shape";
    EXPECT_EQ(pixel(100, 70), RGB(255, 255, 255)) << "the drawing's paper";
    EXPECT_EQ(pixel(150, 50), RGB(0, 0, 0)) << "the frame line at the visible right edge";
    EXPECT_EQ(pixel(70, 100), RGB(0, 0, 0)) << "and at its bottom";
    EXPECT_EQ(pixel(200, 50), ::GetSysColor(COLOR_BTNSHADOW)) << "beyond the drawing";
}

TEST_F(Drawing_control, ZoomKeepsTheCentreAndTheSameZoomChangesNothing) {
    ::ValidateRect(control.GetSafeHwnd(), nullptr);
    control.SetZoom(1.0, true);
    RECT dirty{};
    EXPECT_FALSE(::GetUpdateRect(control.GetSafeHwnd(), &dirty, FALSE)) << "not even a repaint";

    control.ScrollTo(100, 100);
    const RECT visible = control.GetDrawArea()->GetPhysicalVisibleRect();
    const POINT centre{100 + (visible.right - visible.left) / 2, 100 + (visible.bottom - visible.top) / 2};
    control.SetZoom(2.0, true);
    EXPECT_FLOAT_EQ(control.GetDrawArea()->GetZoom(), 2.0f);
    const POINT p = control.GetDrawArea()->GetLogTopLeft();
    EXPECT_EQ(p.x, centre.x * 2 - (visible.right - visible.left) / 2);
    EXPECT_EQ(p.y, centre.y * 2 - (visible.bottom - visible.top) / 2);
    EXPECT_TRUE(::GetUpdateRect(control.GetSafeHwnd(), &dirty, FALSE));

    control.ZoomToRect(RECT{0, 0, 8, 8});
    EXPECT_FLOAT_EQ(control.GetDrawArea()->GetZoom(), 2.0f) << "too small a rectangle is refused";
}

TEST_F(Drawing_control, TheAreaReportsItsLayoutAndLinksTheDataEntryUnlessTheLinksAreKept) {
    control.GetShapeManager()->UpdateAllAreas(1, 0, nullptr);
    EXPECT_EQ(control.layouts, 1) << "a layout first: event 200 reached the control";
    control.GetShapeManager()->UpdateAllAreas(0, 0, nullptr);
    EXPECT_EQ(control.layouts, 1);

    CFitServer* entry = control.GetDataEntryObject();
    control.GetDrawArea()->SetLinks();
    EXPECT_EQ(entry->GetServer(0), control.GetDrawArea());
    entry->link(nullptr, 0, 0);
    control.SetKeepLinks(true);
    control.GetDrawArea()->SetLinks();
    EXPECT_EQ(entry->GetServer(0), nullptr) << "the form links the control itself";
    control.SetKeepLinks(false);

    EXPECT_EQ(control.GetLinkServer(), entry) << "the controls that follow a chart follow its data entry";
    long handle = 0;
    EXPECT_EQ(control.GetLongData(handle, CDrawingControl::data_entry_query), 1);
    EXPECT_EQ(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(handle)), entry);
    control.SetDetached(0x100);
    EXPECT_EQ(control.GetLongData(handle, CDrawingControl::data_entry_query), 1)
        << "only the low byte counts";
    control.SetDetached(true);
    EXPECT_EQ(control.GetLongData(handle, CDrawingControl::data_entry_query), 0);
    EXPECT_NE(control.GetLinkServer(), entry) << "a detached control answers for itself";
    control.GetDrawArea()->SetLinks();
    EXPECT_EQ(entry->GetServer(0), nullptr) << "a detached control links nothing";
}

TEST_F(Drawing_control, ADragScrollsOnlyAtAnEdgeWhereTheDrawingGoesOn) {
    struct Case {
        const char* name;
        POINT top_left;
        POINT point;
        bool scrolls;
        long zone;
    };
    const Case cases[] = {
        {"the left edge of a drawing shown from its start", {0, 0}, {2, 50}, false, 0},
        {"the left edge of a drawing scrolled across", {100, 100}, {2, 50}, true, 1},
        {"the top edge of a drawing scrolled down", {100, 100}, {50, 2}, true, 4},
        {"the middle", {100, 100}, {150, 100}, false, 0},
    };
    for (const Case& c : cases) {
        control.ScrollTo(c.top_left.x, c.top_left.y);
        long zone = 0;
        EXPECT_EQ(control.GetDrawArea()->IsInAutoScrollZone(c.point, zone), c.scrolls) << c.name;
        EXPECT_EQ(zone & c.zone, c.zone) << c.name;
    }
}

TEST_F(Drawing_control, TheFactorysFlagsSetTheOptionsAndTheClipboardLock) {
    control.SetFlag(1, true);
    EXPECT_TRUE(control.GetOption(true));
    EXPECT_FALSE(control.GetOption(false));
    control.SetFlag(0, true);
    EXPECT_TRUE(control.GetOption(false));
    control.SetFlag(CFitDlgControl::flag_on_property_sheet, true);
    EXPECT_NE(control.GetFlags() & CFitDlgControl::flag_on_property_sheet, 0) << "other flags are the base's";
    control.SetClipboardLock(false, true, false);
    EXPECT_TRUE(control.IsOperationAllowed(CDrawingControl::block_cut));
    EXPECT_FALSE(control.IsOperationAllowed(CDrawingControl::block_copy));
    EXPECT_FALSE(control.IsOperationAllowed(CDrawingControl::block_clipboard));
}

TEST_F(Drawing_control, TheContextMenuOffersTheToolsEntriesAndSendsTheChoice) {
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    graphics->AddTool(std::make_unique<Menu_probe_tool>());
    ASSERT_TRUE(control.GetDrawArea()->force_select_tool(Menu_probe_tool::id));
    const POINT at = screen(50, 50);
    // Without a document the control shows no menu.
    win32::inject_key(VK_DOWN, true);
    win32::inject_key(VK_RETURN, true);
    control.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y));
    win32::pump_messages();
    EXPECT_EQ(control.commands, "");
    CVQSuperDoc document;
    control.SetDocument(&document);
    win32::inject_key(VK_DOWN, true);
    win32::inject_key(VK_RETURN, true);
    control.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y));
    win32::pump_messages();
    EXPECT_EQ(control.commands, std::to_string(Menu_probe_tool::command) + " ");
    control.SetDocument(nullptr);
    control.GetDrawArea()->force_select_tool(CDrawArea::pointer_tool_id);
}

} // namespace
