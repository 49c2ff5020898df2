// The Gantt page's own cursors on a real X server, as the X server has them: over a selected activity
// the pointer shows the page's drag cursor (a document, 32 x 32 with its hot spot at the arrow's tip),
// over several selected the stack of documents, over a row's number the pointing hand, and elsewhere in
// the tree the display's arrow. A bar dragged with Alt held is selected but stays.
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/extensions/Xfixes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long group_band = 0xE8ECF4;
constexpr unsigned long bar_colour = 0x4678C8;
constexpr int row_h = 19;
constexpr int header_h = 22;

const char* const forty = "dim k, i, loc, a\n"
                          "self.Start = #2027-03-01#\n"
                          "for k = 0 to 1\n"
                          "  loc = self.Locations.CreateNewElement()\n"
                          "  loc.Name = \"KM\" & k\n"
                          "  loc.Chainage = k * 100\n"
                          "  for i = 1 to 20\n"
                          "    a = self.Activities.CreateNewElement()\n"
                          "    a.Code = \"A\" & (k * 20 + i)\n"
                          "    a.Name = \"Work \" & k & \"-\" & i\n"
                          "    a.Start = #2027-03-01# + (k * 20 + i) * 1440\n"
                          "    a.End = a.Start + 6 * 1440\n"
                          "    a.StartLocation = loc\n"
                          "  next\n"
                          "next\n";

// Whether the cursor is one of the page's drag cursors: 32 x 32, pointing with the arrow's tip, which
// is black, with a white document's body at (19, 22).
bool is_drag_cursor(const Shown_cursor& c) {
    return c.width == 32 && c.height == 32 && c.hot_x == 0 && c.hot_y == 0 &&
           (c.pixels[0] & 0xFFFFFFFF) == 0xFF000000 && (c.pixels[22 * 32 + 19] & 0xFFFFFFFF) == 0xFFFFFFFF;
}

} // namespace

TEST_P(OnDisplay, TheGanttPageShowsItsDragCursorsOverSelectedActivities) {
    int event_base = 0, error_base = 0;
    ASSERT_TRUE(XFixesQueryExtension(dpy(), &event_base, &error_base)) << "the X server has no XFixes";
    std::optional<Top_window> main = open_gantt_page(make_project("gantt_cursor.qvp", forty), true);
    ASSERT_TRUE(main);
    const std::optional<Extent> group_row = page_colour_extent(*main, group_band);
    ASSERT_TRUE(group_row) << "no group row";
    const Extent band = *group_row;
    const int first_top = band.top;
    const int x = band.left + 60;
    const int header_y = first_top - header_h / 2;
    const int second = first_top + row_h + row_h / 2, third = first_top + 2 * row_h + row_h / 2;

    // The cursor the page shows over a row not selected, once it has taken the move there.
    input().move(x, second);
    ASSERT_TRUE(wait_ready());
    const std::optional<Shown_cursor> arrow = shown_cursor(dpy());
    ASSERT_TRUE(arrow && !is_drag_cursor(*arrow));

    input().click(x, second);
    input().move(x + 5, second);
    std::optional<Shown_cursor> one;
    ASSERT_TRUE(wait_until([&] { return (one = shown_cursor(dpy())) && is_drag_cursor(*one); }))
        << "no drag cursor over the selected activity";
    shot("drag-one");

    // Away from the selected row, the arrow again.
    input().move(x, third);
    ASSERT_TRUE(wait_until([&] { return shown_cursor(dpy()) == arrow; })) << "over a row not selected";
    input().move(x, header_y);
    ASSERT_TRUE(wait_until([&] { return shown_cursor(dpy()) == arrow; })) << "over the header";

    // A second activity taken with Ctrl: over either the stack of documents shows.
    const unsigned ctrl = XKeysymToKeycode(dpy(), XK_Control_L);
    XTestFakeKeyEvent(dpy(), ctrl, True, CurrentTime);
    XFlush(dpy());
    input().click(x, third);
    XTestFakeKeyEvent(dpy(), ctrl, False, CurrentTime);
    XFlush(dpy());
    input().move(x + 5, second);
    std::optional<Shown_cursor> many;
    ASSERT_TRUE(wait_until([&] { return (many = shown_cursor(dpy())) && is_drag_cursor(*many) && many != one; }))
        << "no stack of documents over two selected activities";
    input().move(x + 5, third);
    ASSERT_TRUE(wait_until([&] { return shown_cursor(dpy()) == many; }));
    shot("drag-many");

    // The rows' numbers stand before the tree: over a row's number, selected or not, the pointing hand
    // (32 x 32, its finger's tip the hot spot at (11, 3)).
    for (const int y : {second, first_top + 4 * row_h + row_h / 2}) {
        input().move(band.left - 12, y);
        std::optional<Shown_cursor> hand;
        ASSERT_TRUE(wait_until([&] {
            hand = shown_cursor(dpy());
            return hand && hand->width == 32 && hand->height == 32 && hand->hot_x == 11 && hand->hot_y == 3;
        })) << "no pointing hand over the number of the row at " << y;
    }
    shot("hand");
}

// A bar dragged with Alt held is only selected: it stays where it was. The same drag without Alt
// moves it. Under the window manager Alt and the left button move the window instead, as the
// manager binds them, so that walk leaves the Alt drag out.
TEST_P(OnDisplay, AGanttBarDraggedWithAltHeldStaysWhereItWas) {
    std::optional<Top_window> main = open_gantt_page(make_project("gantt_alt.qvp", forty), true);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const std::optional<Extent> group_row = page_colour_extent(*main, group_band);
    ASSERT_TRUE(group_row) << "no group row";
    const Extent band = *group_row;
    const int row_top = band.top + row_h; // the first activity's row
    // The page's own chart only (the sheet beside it has a Gantt column too).
    const auto bar = [&] {
        return colour_extent(dpy(), Box{c.x, row_top + 2, explorer_right(*main) - c.x, row_h - 4},
                             bar_colour);
    };
    Extent at_start;
    ASSERT_TRUE(wait_until([&] { return (at_start = bar()).count > 20; }))
        << "no bar in the first activity's row";
    const int x = (at_start.left + at_start.right) / 2, y = row_top + row_h / 2;

    if (!GetParam()) {
        const unsigned alt = XKeysymToKeycode(dpy(), XK_Alt_L);
        XTestFakeKeyEvent(dpy(), alt, True, CurrentTime);
        XFlush(dpy());
        input().drag(x, y, x + 60, y);
        XTestFakeKeyEvent(dpy(), alt, False, CurrentTime);
        XFlush(dpy());
        // The press selects the bar (its handles show), and the drag after it is taken.
        ASSERT_TRUE(wait_until([&] {
            const Extent e = bar();
            return e.left != at_start.left || e.right != at_start.right;
        })) << "the Alt press did not select the bar";
        ASSERT_TRUE(wait_ready()) << "the program did not take the drag";
        // Selected, the bar shows its handles over a few pixels of its ends: its middle stays.
        const Extent after_alt = bar();
        EXPECT_LE(std::abs((after_alt.left + after_alt.right) - (at_start.left + at_start.right)), 4)
            << "the Alt drag moved the bar";
        shot("alt-drag");
    }

    input().drag(x, y, x + 60, y);
    ASSERT_TRUE(wait_until([&] { return bar().left > at_start.left + 30; }))
        << "the plain drag did not move the bar";
    shot("plain-drag");
}

} // namespace x11test
