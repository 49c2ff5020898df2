// The info edit bar beside a script view: the execution line's row gets the blue triangle.
#include "editor_fixture.h"

#include "mfc/afx_frame.h"
#include "script_ide/CBasicInfoEditBar.h"
#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

namespace {

TEST(InfoEditBar, MarksTheExecutionLineRow) {
    edtest::Rig r("a\nb\nc\nd\ne\nf\ng");
    r.viewer.SetVisibleLines(1, 6);
    CBasicInfoEditBar bar;
    bar.SetViewer(&r.viewer);
    const int lh = r.ed.get_line_height(nullptr, 0);
    const RECT client{0, 0, 12, 8 * lh};
    const win32_test::Offscreen surface{client.right, client.bottom};
    HDC dc = surface.dc();
    auto blue_at = [&](int x, int y) {
        const COLORREF p = GetPixel(dc, x, y);
        return GetBValue(p) > 150 && GetRValue(p) < 100;
    };
    struct Case {
        const char* name;
        int execution_line;
        bool marked;
    } cases[] = {{"third visible row", 3, true},
                 {"above the view", 0, false},
                 {"below the view", 7, false},
                 {"none", -1, false}};
    for (const Case& c : cases) {
        r.ed.set_execution_line(c.execution_line, false);
        bar.Draw(dc, client);
        const int y = (c.execution_line - 1) * lh + lh - 10;
        EXPECT_EQ(blue_at(2, y + 4), c.marked) << c.name;
    }
    r.ed.set_execution_line(3, false);
    r.ed.set_name("");
    bar.Draw(dc, client);
    EXPECT_FALSE(blue_at(2, 2 * lh + lh - 6)) << "an editor bound to no module shows nothing";
}

TEST(InfoEditBar, WindowOfItsOwnClass) {
    CBasicInfoEditBar bar;
    EXPECT_EQ(bar.marker_pen().lopnWidth.x, 2);
    EXPECT_EQ(bar.line_pen().lopnColor, RGB(255, 0, 0));
    auto* parent = new CFrameWnd; // deletes itself when its window goes
    ASSERT_TRUE(parent->Create(nullptr, "script", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 200}));
    ASSERT_TRUE(bar.Create(0, RECT{0, 0, 12, 100}, parent, 7));
    bar.Refresh();
    char cls[64] = {};
    GetClassNameA(bar.GetSafeHwnd(), cls, sizeof cls);
    EXPECT_STREQ(cls, "CBasicInfoEditBar");
    EXPECT_EQ(GetWindowLongA(bar.GetSafeHwnd(), GWL_STYLE) & 0x52010100, 0x52010100);
    EXPECT_EQ(SendMessageA(bar.GetSafeHwnd(), WM_ERASEBKGND, 0, 0), 1) << "the paint covers the background";
    bar.DestroyWindow();
    parent->DestroyWindow();
}

} // namespace
