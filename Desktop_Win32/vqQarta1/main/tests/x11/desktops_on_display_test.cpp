// The desktops on a real X server: every item the project window opens gets a tab in the status bar,
// the tabs of the activities fold into one when the row gets crowded, Ctrl+Tab goes back to the item
// used before, Alt+Right on to the next tab, and the Window menu lists the opened items. The tabs (the
// look of the flat interface) are found by their colours: the current item's tab is the sunken one (halfway
// between face and shadow), and every tab is framed in the shadow grey.
#include "x_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace x11test {

namespace {

using namespace std::chrono_literals;

constexpr unsigned long tab_shadow = 0xA0A0A0;  // the tabs' outline
constexpr unsigned long tab_current = 0xC8C8C8; // the sunken tab of the item on screen

// One line of the status bar through the lower half of its tabs, right of its first 150 pixels.
Box tab_line(const Top_window& main) {
    return Box{main.client.x + 150, main.client.y + main.client.h - 10, main.client.w - 150, 1};
}

// The runs of the outline grey along the line: two a tab.
int outline_runs(Display* d, const Box& line) {
    const std::vector<unsigned long> px = screen_pixels(d, line);
    int runs = 0;
    for (std::size_t i = 0; i < px.size(); ++i)
        if ((px[i] & 0xFFFFFF) == tab_shadow && (i == 0 || (px[i - 1] & 0xFFFFFF) != tab_shadow))
            ++runs;
    return runs;
}

// Where each run of the outline grey starts along the line.
std::vector<int> outline_starts(Display* d, const Box& line) {
    const std::vector<unsigned long> px = screen_pixels(d, line);
    std::vector<int> starts;
    for (std::size_t i = 0; i < px.size(); ++i)
        if ((px[i] & 0xFFFFFF) == tab_shadow && (i == 0 || (px[i - 1] & 0xFFFFFF) != tab_shadow))
            starts.push_back(line.x + static_cast<int>(i));
    return starts;
}

// Where the current item's tab starts; -1 when no tab shows sunken.
int current_tab_x(Display* d, const Box& line) {
    const Extent e = colour_extent(d, line, tab_current);
    return e.count > 0 ? e.left : -1;
}

// Which tab, from the left, is the current one: every tab before it has two outline runs, the sunken tab
// one (its outline and inner line together); -1 when none is current.
int current_tab(Display* d, const Box& line) {
    const int x = current_tab_x(d, line);
    if (x < 0)
        return -1;
    return (outline_runs(d, Box{line.x, line.y, x - line.x, 1}) - 1) / 2;
}

// The groups of consecutive lines with black (a caption button's glyph) in the box.
int black_line_groups(Display* d, const Box& box) {
    int groups = 0;
    bool in_group = false;
    for (int y = 0; y < box.h; ++y) {
        const std::vector<unsigned long> px = screen_pixels(d, Box{box.x, box.y + y, box.w, 1});
        const bool black =
            std::any_of(px.begin(), px.end(), [](unsigned long p) { return (p & 0xFFFFFF) == 0; });
        groups += black && !in_group ? 1 : 0;
        in_group = black;
    }
    return groups;
}

struct Spot {
    int x, y;
};

// A point on the first label of the bare desktop (black text on the desktop's white), searched row by
// row in the box from the first row that is white over its first 100 pixels (the desktop's, below the
// bars), clear of its edges; x < 0 when there is none.
Spot first_desktop_label(Display* d, const Box& box) {
    constexpr int edge = 6;
    bool on_desktop = false;
    for (int y = 0; y < box.h - edge; ++y) {
        const std::vector<unsigned long> px = screen_pixels(d, Box{box.x, box.y + y, box.w, 1});
        if (!on_desktop) {
            on_desktop =
                px.size() > 110 && std::all_of(px.begin() + 10, px.begin() + 110,
                                               [](unsigned long p) { return (p & 0xFFFFFF) == 0xFFFFFF; });
            continue;
        }
        for (std::size_t i = edge; i + edge < px.size(); ++i)
            if ((px[i] & 0xFFFFFF) == 0 && (px[i - 3] & 0xFFFFFF) == 0xFFFFFF)
                return Spot{box.x + static_cast<int>(i), box.y + y};
    }
    return Spot{-1, -1};
}

} // namespace

TEST_P(OnDisplay, OpenedActivitiesGetTabsThatGroupAndTheKeysSwitchBetweenThem) {
    std::string script = "self.Name = \"Site T\"\ndim a\n";
    for (int i = 1; i <= 12; ++i)
        script += "a = self.Activities.CreateNewElement()\na.Name = \"Work " + std::to_string(i) + "\"\n";
    const std::filesystem::path project = make_project("tabs.qvp", script);
    // The project's model switches its desktops on: the bare desktop lists the activities; the flat
    // interface (mode 4, with the panels of mode 2) draws the buttons as tabs.
    start_program({project.string(), "-e", "system.SetUIMode(7)", "-e",
                   "system.InitDesktop(\"self.Project.Activities\", \"\", -1, \"\")"});
    std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(main->id);
        return now && now->title.find("tabs.qvp") != std::string::npos;
    }));
    ASSERT_TRUE(wait_ready());
    main = again(main->id);
    ASSERT_TRUE(main);
    const Box line = tab_line(*main);
    shot("opened");
    // The project itself is the first opened item: one tab, the current one.
    ASSERT_TRUE(wait_until([&] { return current_tab_x(dpy(), line) >= 0; })) << "no tab for the project";
    EXPECT_EQ(current_tab(dpy(), line), 0);
    const int one_tab = outline_runs(dpy(), line);
    shot("project-tab");
    // The project window fills the desktop, yet its caption buttons are not in the menu bar: at the
    // right end of the caption and the bar under it only the main window's own show.
    const Box right_end{main->client.x + main->client.w - 60, main->client.y, 60, 50};
    EXPECT_EQ(black_line_groups(dpy(), right_end), 1)
        << "the menu bar shows the project window's caption buttons";

    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree);
    // Opens the k-th activity (1: the first) of the activities page with the Operations menu's "Open".
    const auto open_activity = [&](int k) {
        if (!choose_page(*tree, 1))
            return false;
        // The page's sheet shows the twelve activities, under whatever bars the page has.
        const std::vector<int> rows = last_text_lines_in(page_sheet_band(*tree), 12);
        if (rows.empty())
            return false;
        shot("activities-page-" + std::to_string(k));
        input().click(tree->box.x + tree->box.w + 60, rows.front());
        for (int i = 1; i < k; ++i)
            input().key("Down");
        std::set<Window> known = known_windows();
        input().key("alt+o");
        const std::optional<Top_window> menu = wait_new_window(known);
        if (!menu)
            return false;
        // Mark as complete, Colour, Copy name, Remind me, Compare notes, Details..., Open.
        for (int i = 0; i < 6; ++i)
            input().key("Down");
        input().key("Return");
        return wait_gone(menu->id) && wait_ready();
    };
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(open_activity(k)) << "activity " << k;
        EXPECT_TRUE(wait_until([&] { return outline_runs(dpy(), line) >= one_tab + 2 * k; }))
            << "no tab for activity " << k << ": " << outline_runs(dpy(), line) << " outline runs";
    }
    shot("four-tabs");
    const int four_tabs = outline_runs(dpy(), line);
    EXPECT_EQ(current_tab(dpy(), line), 3) << "the newest item's tab, the last, is the current one";

    // Ctrl+Tab: back to the item used before (the project's activities page), its tab current again.
    input().key("ctrl+Tab");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return current_tab(dpy(), line) == 0; }))
        << "Ctrl+Tab left tab " << current_tab(dpy(), line) << " the current one";
    shot("ctrl-tab");
    // Again: back to the activity.
    input().key("ctrl+Tab");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return current_tab(dpy(), line) == 3; }))
        << "the second Ctrl+Tab left tab " << current_tab(dpy(), line) << " the current one";
    // Alt+Right from the last tab wraps round to the first, the project's.
    input().key("alt+Right");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return current_tab(dpy(), line) == 0; }))
        << "Alt+Right left tab " << current_tab(dpy(), line) << " the current one";
    shot("alt-right");

    // The Window menu lists the opened items.
    std::set<Window> known = known_windows();
    // "&File" takes Alt+F; the Window menu ("&Finestra") comes before "&?" and "Operazioni" at the
    // bar's end.
    input().key("alt+f");
    std::optional<Top_window> window_menu = wait_new_window(known);
    ASSERT_TRUE(window_menu) << "no File menu";
    for (int i = 0; i < 3; ++i)
        input().key("Left");
    ASSERT_TRUE(wait_gone(window_menu->id));
    window_menu = wait_new_window(known);
    ASSERT_TRUE(window_menu) << "no Window menu";
    shot("window-menu");
    // Its three commands, then the four opened items.
    EXPECT_GT(window_menu->client.h, 100) << "the Window menu lists no opened items";
    // Escape closes the menu, a second one leaves the menu bar.
    input().key("Escape");
    EXPECT_TRUE(wait_gone(window_menu->id));
    input().key("Escape");
    ASSERT_TRUE(wait_ready());

    // Closing an item that is not on screen takes only its tab: the item on screen stays, even when the
    // closed one was the least recently used (nothing visited before it).
    input().key("ctrl+Tab");
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(wait_until([&] { return current_tab(dpy(), line) == 3; }));
    const std::vector<int> edges = outline_starts(dpy(), line);
    ASSERT_GE(edges.size(), 3U);
    known = known_windows();
    input().click(edges[2] + 20, line.y, 3); // the second tab: the first activity opened
    const std::optional<Top_window> tab_menu = wait_new_window(known);
    ASSERT_TRUE(tab_menu) << "no context menu on the tab";
    shot("tab-menu");
    input().key("Down");
    input().key("Return");
    EXPECT_TRUE(wait_gone(tab_menu->id));
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return outline_runs(dpy(), line) == four_tabs - 2; }))
        << outline_runs(dpy(), line) << " outline runs after closing a tab";
    EXPECT_EQ(current_tab(dpy(), line), 2) << "the item on screen is no longer the current one";
    const Box page{main->client.x + main->client.w / 4, main->client.y + main->client.h / 3, 40, 40};
    EXPECT_EQ(colour_extent(dpy(), page, 0xABABAB).count, 0)
        << "the project window went: the bare desktop shows";
    shot("tab-closed");

    // Clicking the current item's tab puts the item away, the one used before it shows; once every item
    // is put away the bare desktop shows its items, and a right click on one opens the model's
    // operations of that item.
    const int last_tab_x = current_tab_x(dpy(), line);
    for (int i = 0; i < 4 && current_tab_x(dpy(), line) >= 0; ++i) {
        input().click(current_tab_x(dpy(), line) + 20, line.y);
        ASSERT_TRUE(wait_ready());
    }
    ASSERT_LT(current_tab_x(dpy(), line), 0) << "an item is still on screen";
    shot("bare-desktop");
    const Box desk{main->client.x, main->client.y + 20, main->client.w, main->client.h - 60};
    Spot icon{-1, -1};
    ASSERT_TRUE(wait_until([&] {
        icon = first_desktop_label(dpy(), desk);
        return icon.x >= 0;
    })) << "no item on the bare desktop";
    known = known_windows();
    input().click(icon.x + 2, icon.y + 2, 3);
    const std::optional<Top_window> desktop_menu = wait_new_window(known);
    ASSERT_TRUE(desktop_menu) << "no context menu on the bare desktop's item";
    shot("desktop-menu");
    EXPECT_GT(desktop_menu->client.h, 60) << "the menu lists no operations of the activity";
    input().key("Escape");
    EXPECT_TRUE(wait_gone(desktop_menu->id));
    ASSERT_TRUE(wait_ready());
    // The last tab brings its item back.
    input().click(last_tab_x + 20, line.y);
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(wait_until([&] { return current_tab_x(dpy(), line) == last_tab_x; }))
        << "the last tab did not bring its item back: " << current_tab_x(dpy(), line);
    shot("item-back");

    // Opening more activities crowds the row: the activities fold into one tab, so there are fewer tabs
    // than opened items.
    for (int k = 4; k <= 12; ++k)
        ASSERT_TRUE(open_activity(k)) << "activity " << k;
    shot("grouped-tabs");
    const int grouped = outline_runs(dpy(), line);
    EXPECT_LT(grouped, four_tabs + 2 * 8) << "the twelve items kept a tab each";
    EXPECT_GE(current_tab_x(dpy(), line), 0) << "no tab shows the item on screen";

    // Ctrl+Tab, Tab with Ctrl held: back past the activities page to the activity used before it, on
    // the folded tab, whose list of items opens above it; releasing Ctrl closes the list and brings
    // that item back, its tab current.
    const int group_tab = current_tab(dpy(), line);
    const unsigned ctrl = XKeysymToKeycode(dpy(), XK_Control_L);
    const unsigned tab = XKeysymToKeycode(dpy(), XK_Tab);
    known = known_windows();
    XTestFakeKeyEvent(dpy(), ctrl, True, CurrentTime);
    for (int i = 0; i < 2; ++i) {
        XTestFakeKeyEvent(dpy(), tab, True, CurrentTime);
        XTestFakeKeyEvent(dpy(), tab, False, CurrentTime);
    }
    XFlush(dpy());
    const std::optional<Top_window> group_list = wait_new_window(known);
    EXPECT_TRUE(group_list) << "no list of the folded tab's items";
    shot("group-list");
    XTestFakeKeyEvent(dpy(), ctrl, False, CurrentTime);
    XFlush(dpy());
    if (group_list)
        EXPECT_TRUE(wait_gone(group_list->id)) << "the list stays after Ctrl is released";
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return current_tab(dpy(), line) == group_tab; }))
        << "the folded tab is no longer the current one: " << current_tab(dpy(), line);
    shot("group-list-chosen");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
