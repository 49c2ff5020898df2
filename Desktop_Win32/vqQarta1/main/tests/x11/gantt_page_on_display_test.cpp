// The project's Gantt page on a real X server: chosen in the explorer's tree, it shows the project's 500
// activities as a tree grouped by their start location, with their code, name and dates beside their
// bars. A group collapses and opens with its button, the splitter and a column edge are dragged (and
// once given up with Escape), a held scroll arrow repeats until the button is let go outside the
// window, the wheel and the thumb scroll, Delete deletes the selected activity only, and the groups
// closed stay closed when the project is opened again.
#include "x_fixture.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace x11test {
namespace {

// The page's look: a group's band and the selected row.
constexpr unsigned long group_band = 0xE8ECF4;
constexpr unsigned long bar_colour = 0x4678C8;
constexpr unsigned long splitter_grey = 0x707070;
constexpr unsigned long completed_band = 0xE2EFDA; // the layout's look of a completed activity's row
constexpr int row_h = 19; // 500 hundredths of a millimetre at 96 dots an inch, rounded
constexpr int header_h = 22;
constexpr int bar_thickness = 15;

const char* const five_hundred = "dim k, i, loc, a\n"
                                 "self.Start = #2027-03-01#\n"
                                 "for k = 0 to 9\n"
                                 "  loc = self.Locations.CreateNewElement()\n"
                                 "  loc.Name = \"KM\" & k\n"
                                 "  loc.Chainage = k * 100\n"
                                 "  for i = 1 to 50\n"
                                 "    a = self.Activities.CreateNewElement()\n"
                                 "    a.Code = \"A\" & (k * 50 + i)\n"
                                 "    a.Name = \"Work \" & k & \"-\" & i\n"
                                 "    a.Start = #2027-03-01# + (k * 20 + i) * 1440\n"
                                 "    a.End = a.Start + 6 * 1440\n"
                                 "    a.StartLocation = loc\n"
                                 "    if k = 0 and i = 1 then\n"
                                 "      a.Progress = 100\n"
                                 "    end if\n"
                                 "  next\n"
                                 "next\n";

// Rows of the page whose left part shows the group band: their tops, in order.
std::vector<int> group_rows(Display* d, const Box& tree) {
    std::vector<int> tops;
    const std::vector<unsigned long> px = screen_pixels(d, tree);
    bool in = false;
    for (int y = 0; y < tree.h; ++y) {
        int hits = 0;
        for (int x = 0; x < tree.w; ++x)
            hits += px[static_cast<std::size_t>(y * tree.w + x)] == group_band;
        const bool band = hits * 2 > tree.w;
        if (band && !in)
            tops.push_back(tree.y + y);
        in = band;
    }
    return tops;
}

// The text of a strip of the screen: which of its pixels are dark, whatever ground they stand on.
std::vector<bool> dark_pixels_of(Display* d, const Box& strip) {
    std::vector<bool> dark;
    for (const int g : grey_levels(d, strip))
        dark.push_back(g < 110);
    return dark;
}

// The x of the splitter: the first column of the strip that is splitter grey from top to bottom.
std::optional<int> splitter_x(Display* d, const Box& strip) {
    const std::vector<unsigned long> px = screen_pixels(d, strip);
    for (int x = 0; x < strip.w; ++x) {
        int grey = 0;
        for (int y = 0; y < strip.h; ++y)
            grey += px[static_cast<std::size_t>(y * strip.w + x)] == splitter_grey;
        if (grey == strip.h)
            return strip.x + x;
    }
    return std::nullopt;
}

} // namespace

TEST_P(OnDisplay, TheGanttPageShowsTheActivitiesTreeBesideTheirBarsAndKeepsItsOpenGroups) {
    const std::filesystem::path project = make_project("gantt_page.qvp", five_hundred);
    // "Gantt" is the thirteenth entry, after "Procedure".
    std::optional<Top_window> main = open_gantt_page(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box middle{c.x, c.y + c.h / 2 - 20, c.w, 40};
    ASSERT_TRUE(wait_until([&] { return colour_extent(dpy(), middle, bar_colour).count > 100; }))
        << "no bars on the page";
    // The page as the program shows it once it has drawn all of it.
    ASSERT_TRUE(wait_ready());
    std::optional<int> split = splitter_x(dpy(), middle);
    ASSERT_TRUE(split) << "no splitter";
    const int s0 = *split;
    // The tree band: the first group's band runs from the band's left edge to the splitter.
    const Box left_of_split{c.x, c.y, s0 - c.x, c.h};
    const Extent band = colour_extent(dpy(), left_of_split, group_band);
    ASSERT_GT(band.count, 100) << "no group row";
    const Box tree_box{band.left, c.y, s0 - 2 - band.left, c.h - 40};
    const auto groups = [&] { return group_rows(dpy(), tree_box); };
    std::vector<int> at_start = groups();
    // The first group's 50 activities fill the page: no other group is in view.
    ASSERT_EQ(at_start.size(), 1u);
    const int first_top = at_start[0];
    // The rows' numbers stand before the tree, on the tree's background (light yellow on a selected row):
    // their text is where the tree shows which rows it shows. A scroll of any length changes it; so may
    // the current row's focus frame, which crosses the numbers' column too.
    const Box numbers_box{band.left - 36, first_top, 34, c.y + c.h - 40 - first_top};
    const auto numbers = [&] { return dark_pixels_of(dpy(), numbers_box); };
    const std::vector<bool> numbers_at_start = numbers();
    ASSERT_GT(std::count(numbers_at_start.begin(), numbers_at_start.end(), true), 100) << "no row numbers";
    // "Work 0-1" is completed: its row shows on a band of its own, the next one does not.
    const auto colour_at = [&](int x, int y) { return screen_pixels(dpy(), Box{x, y, 1, 1})[0]; };
    EXPECT_EQ(colour_at(band.left + 2, first_top + row_h + 2), completed_band);
    EXPECT_EQ(colour_at(band.left + 2, first_top + 2 * row_h + 2), 0xFFFFFFUL);
    // Before the tree the rows' numbers stand on the tree's background.
    EXPECT_EQ(colour_at(band.left - 20, first_top + 2 * row_h + 2), 0xECECECUL) << "no row numbers";
    // Beside the tree the group's row, of no row style, takes no band: the calendar's shading
    // (RGB(236, 236, 236) under an RGB(200, 200, 200) hatch) shows over the days off, above the group's
    // summary bar in the row's middle.
    {
        const std::vector<unsigned long> row = screen_pixels(dpy(), Box{s0 + 4, first_top + 1, 150, 1});
        const auto has = [&](unsigned long colour) { return std::count(row.begin(), row.end(), colour); };
        EXPECT_EQ(has(group_band), 0) << "a band beside the tree for a group row of no style";
        EXPECT_GT(has(0xECECECUL) + has(0xC8C8C8UL), 6) << "no days off shaded in the group's row";
    }
    shot("page");

    // The group's button closes it: the second group's row comes right under it; the button opens it again.
    const int button_x = band.left + 9, button_y = first_top + row_h / 2;
    input().click(button_x, button_y);
    // Closed, the first group is one row high: the second group's row comes right under it.
    const auto first_closed = [&] {
        const std::vector<int> g = groups();
        return g.size() == 2 && g[1] - g[0] == row_h;
    };
    ASSERT_TRUE(wait_until(first_closed)) << "the group did not close";
    shot("collapsed");
    input().click(button_x, button_y);
    ASSERT_TRUE(wait_until([&] { return groups().size() == 1; })) << "the group did not open again";
    shot("expanded");

    // The splitter is grabbed along the tree's header and follows a drag (wide enough for the row
    // numbers and the first two titles): each step proposes the width to the page's script, which keeps
    // it on the project, and the tree takes it. Escape ends a drag where its last step left it.
    const int drag_y = first_top + 5 * row_h;
    const int grab_y = first_top - header_h / 2;
    input().drag(s0, grab_y, s0 + 100, grab_y);
    ASSERT_TRUE(wait_until([&] { return splitter_x(dpy(), middle) == s0 + 100; }))
        << "the splitter did not move";
    input().press(s0 + 100, grab_y);
    input().move(s0 + 20, grab_y);
    ASSERT_TRUE(wait_until([&] { return splitter_x(dpy(), middle) == s0 + 20; }));
    input().key("Escape");
    input().release();
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(splitter_x(dpy(), middle), s0 + 20) << "Escape ends the drag where it stands";
    input().drag(s0 + 20, grab_y, s0 + 100, grab_y);
    ASSERT_TRUE(wait_until([&] { return splitter_x(dpy(), middle) == s0 + 100; }));
    const int s1 = s0 + 100;

    // A column's edge in the header: the first column widens by a drag, and Escape gives a drag up.
    const int header_y = first_top - header_h / 2;
    const auto first_edge = [&]() -> std::optional<int> {
        const std::vector<unsigned long> px =
            screen_pixels(dpy(), Box{band.left, header_y, s1 - band.left, 1});
        for (std::size_t x = 0; x < px.size(); ++x)
            if (px[x] == 0xA0A0A0)
                return band.left + static_cast<int>(x);
        return std::nullopt;
    };
    const std::optional<int> e0 = first_edge();
    ASSERT_TRUE(e0) << "no column edge in the header";
    input().drag(*e0, header_y, *e0 + 20, header_y);
    // Widths are kept in hundredths of a millimetre: an edge may land a pixel off the pointer.
    const auto edge_near = [&](int x) {
        const std::optional<int> e = first_edge();
        return e && std::abs(*e - x) <= 1;
    };
    ASSERT_TRUE(wait_until([&] { return edge_near(*e0 + 20); })) << "the column did not widen";
    const int e1 = *first_edge();
    input().press(e1, header_y);
    input().move(e1 + 12, header_y);
    ASSERT_TRUE(wait_until([&] { return edge_near(e1 + 12); }));
    input().key("Escape");
    input().release();
    ASSERT_TRUE(wait_until([&] { return first_edge() == e1; })) << "Escape kept the width";
    shot("widths");

    // The vertical bar: its ground right of the splitter, its corner square under it.
    const std::vector<unsigned long> row = screen_pixels(dpy(), Box{s1, drag_y, c.x + c.w - s1, 1});
    int bar_left = -1;
    for (std::size_t x = 0; x + 10 < row.size() && bar_left < 0; ++x)
        if (std::all_of(row.begin() + x, row.begin() + x + 10, [](unsigned long p) { return p == 0xE0E0E0; }))
            bar_left = s1 + static_cast<int>(x) - 1;
    ASSERT_GE(bar_left, 0) << "no vertical scroll bar";
    const std::vector<unsigned long> column =
        screen_pixels(dpy(), Box{bar_left + 7, first_top, 1, c.y + c.h - first_top});
    int corner = -1;
    // The corner square is filled: four rows of it in a row (an arrow's square is only outlined).
    for (std::size_t y = 0; y + 4 < column.size() && corner < 0; ++y)
        if (screen_pixels(dpy(), Box{bar_left + 2, first_top + static_cast<int>(y), 11, 4}) ==
            std::vector<unsigned long>(44, 0xB6B6B6))
            corner = first_top + static_cast<int>(y);
    ASSERT_GT(corner, first_top) << "no corner square under the bar";
    const int bar_x = bar_left + 7;

    // A held arrow scrolls on and on; let go outside the window, it stops.
    const std::vector<bool> before_hold = numbers();
    input().press(bar_x, corner - bar_thickness / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    input().move(5, 5);
    input().release();
    // Once the program has taken the release and shown what it drew, no step may follow: a loaded
    // machine may still be painting the last steps taken before it.
    ASSERT_TRUE(wait_ready()) << "the program did not take the release";
    // The rows shown, by their numbers: a group's row that a scroll brings where the first one stood
    // looks the same as the first one, its number does not.
    const std::vector<bool> after_hold = numbers();
    EXPECT_NE(after_hold, before_hold) << "the held arrow did not scroll";
    // Longer than the arrow takes to repeat, then what the program shows once it has drawn any step
    // it took meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(numbers(), after_hold) << "the arrow went on repeating after the release";
    shot("held-arrow");

    // The wheel scrolls back a little; the thumb dragged to the top brings the first rows back. The
    // bar runs beside the whole chart area, its scale included: its track starts above the first row,
    // so the thumb is dragged up past the page's top.
    input().wheel(bar_x - 100, drag_y, false);
    ASSERT_TRUE(wait_until([&] { return numbers() != after_hold; })) << "the wheel did not scroll";
    const std::vector<unsigned long> track = screen_pixels(
        dpy(), Box{bar_x, first_top + bar_thickness, 1, corner - first_top - 2 * bar_thickness});
    const auto thumb = std::find(track.begin(), track.end(), 0x000000UL);
    ASSERT_NE(thumb, track.end()) << "no thumb";
    const int thumb_y = first_top + bar_thickness + static_cast<int>(thumb - track.begin()) + 4;
    input().drag(bar_x, thumb_y, bar_x, c.y + 1);
    ASSERT_TRUE(wait_until([&] { return numbers() == numbers_at_start && groups() == at_start; }))
        << "the thumb did not bring the top back";

    const auto bar_in_row = [&](int row) {
        return colour_extent(dpy(), Box{s1, first_top + row * row_h, bar_left - s1, row_h}, bar_colour);
    };
    const Extent row1 = bar_in_row(1), row2 = bar_in_row(2);
    ASSERT_GT(row2.count, 0);

    // Delete deletes the selected activity only: the third row, "Work 0-2", gives way to "Work 0-3", a
    // day later; the row above keeps its activity.
    input().click(band.left + 60, first_top + 2 * row_h + row_h / 2);
    input().key("Delete");
    ASSERT_TRUE(wait_until([&] {
        const Extent now = bar_in_row(2);
        return now.count > 0 && now.left == row2.left + 4;
    })) << "the selected activity's bar did not go";
    EXPECT_EQ(bar_in_row(1).left, row1.left);
    shot("deleted");

    // The grid's context menu over a row that is not selected makes it the only selection (its
    // activity adds no command, so no menu opens): Delete then deletes that row's activity, the fourth
    // row's ("Work 0-4"), whose place the fifth row's activity takes.
    const Extent row4 = bar_in_row(4);
    ASSERT_GT(row4.count, 0);
    input().click(band.left + 60, first_top + 3 * row_h + row_h / 2, 3);
    input().key("Delete");
    ASSERT_TRUE(wait_until([&] {
        const Extent now = bar_in_row(3);
        return now.count > 0 && now.left == row4.left;
    })) << "the menu did not select the row it was opened on";
    EXPECT_EQ(bar_in_row(2).left, row2.left + 4) << "the row selected before keeps its activity";
    shot("deleted-from-the-menu");

    // A click on the "Code" title, off its border, leaves the rows as they are: the groups and the
    // rows' bars stay in their places.
    const auto header_edges = [&] {
        std::vector<int> edges;
        const std::vector<unsigned long> px =
            screen_pixels(dpy(), Box{band.left, header_y, s1 - band.left, 1});
        for (std::size_t x = 0; x < px.size(); ++x)
            if (px[x] == 0xA0A0A0)
                edges.push_back(band.left + static_cast<int>(x));
        return edges;
    };
    const std::vector<int> edges = header_edges();
    ASSERT_FALSE(edges.empty());
    const int code_title = edges[0] + 12;
    const Extent before = bar_in_row(2);
    input().click(code_title, header_y);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(bar_in_row(2).left, before.left) << "the click on the title moved the rows";
    EXPECT_EQ(bar_in_row(1).left, row1.left);
    EXPECT_EQ(groups(), at_start) << "the groups moved";
    shot("title-clicked");

    // Ctrl+P writes the page into the PDF beside the project.
    {
        std::set<Window> known = known_windows();
        input().key("ctrl+p");
        const std::optional<Top_window> ask = wait_new_window_titled(known, "Stampa su file PDF");
        ASSERT_TRUE(ask) << "Ctrl+P did not ask where the PDF goes";
        point_at(*ask);
        known = known_windows();
        input().key("Return");
        const std::filesystem::path pdf = projects() / "gantt_page.pdf";
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(pdf); })) << "no PDF was written";
        std::error_code kept;
        std::filesystem::copy_file(pdf, m_shots / "gantt_page.pdf",
                                   std::filesystem::copy_options::overwrite_existing, kept);
        const std::optional<Top_window> told = wait_new_window_titled(known, "Stampa");
        ASSERT_TRUE(told) << "the user was not told where the pages went";
        point_at(*told);
        input().key("Return");
        EXPECT_TRUE(wait_gone(told->id));
    }

    // The first group closed, saved, and the project opened again: the group is still closed.
    input().click(button_x, button_y);
    ASSERT_TRUE(wait_until(first_closed)) << "the group did not close";
    ASSERT_TRUE(saved_with_ctrl_s(project)) << "Ctrl+S did not write " << project;
    EXPECT_EQ(close_program(), 0);
    main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(show_page(*main, 12));
    ASSERT_TRUE(wait_until(first_closed)) << "the closed group came back open";
    shot("reopened");
}

} // namespace x11test
