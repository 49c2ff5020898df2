// The project window's pages on a real X server: the explorer's tree is walked to every page, a name is
// typed into the project page's edit box and a code into the activities sheet, the project is saved and
// the program closed, and the program opened on it again shows the typed name.
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace x11test {
namespace {

// The explorer's sizing edge on a line of the window: going left from x inside the empty sheet, the first
// run of at least three pixels of the bars' face grey (240), as [left, right).
std::pair<int, int> project_pages_sizing_edge(const std::vector<int>& grey, int width, int y, int x) {
    for (; x > 2; --x) {
        const auto face = [&](int at) { return grey[static_cast<std::size_t>(y * width + at)] == 240; };
        if (face(x) && face(x - 1) && face(x - 2)) {
            int left = x - 2;
            while (left > 0 && face(left - 1))
                --left;
            return {left, x + 1};
        }
    }
    return {-1, -1};
}

// How many times the patch (w x h grey levels) stands in the picture (width x height), pixel for pixel.
int project_pages_patch_count(const std::vector<int>& picture, int width, int height,
                              const std::vector<int>& patch, int w, int h) {
    int found = 0;
    for (int y = 0; y + h <= height; ++y)
        for (int x = 0; x + w <= width; ++x) {
            bool same = true;
            for (int py = 0; py < h && same; ++py)
                for (int px = 0; px < w && same; ++px)
                    same = picture[static_cast<std::size_t>((y + py) * width + x + px)] ==
                           patch[static_cast<std::size_t>(py * w + px)];
            found += same ? 1 : 0;
        }
    return found;
}

} // namespace

TEST_P(OnDisplay, TheExplorersPagesTakeEditsThatTheProjectKeepsWhenOpenedAgain) {
    const std::filesystem::path project =
        make_project("pages.qvp", "self.Name = \"Site A\"\n"
                                  "dim a\n"
                                  "a = self.Activities.CreateNewElement()\n"
                                  "a.Code = \"A1\"\n"
                                  "a.Name = \"Dig\"\n"
                                  "a = self.Activities.CreateNewElement()\n"
                                  "a.Code = \"A2\"\n"
                                  "a.Name = \"Pave\"");
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    Box c = main->client;
    // The tree shows its first entry, the project, chosen.
    const std::optional<Screen_spot> first_spot = chosen_page_entry(*main);
    ASSERT_TRUE(first_spot) << "the explorer's tree shows no chosen entry";
    const Screen_spot first = *first_spot;
    const int tree_right = first.x + first.w;
    const Box pages{c.x + tree_right + 4, c.y + first.y, 200, c.h - first.y - 40};
    shot("project-page");

    // Down from the chosen entry shows the activities page; a click on each further entry of the tree
    // shows a page of its own.
    std::vector<int> shown = grey_levels(dpy(), pages);
    // What is on the screen is looked at once the program is done with the input: a picture taken while
    // it paints can show half of the old page, or the tree's highlight half moved.
    const auto expect_new_page = [&](const std::string& entry) {
        EXPECT_TRUE(wait_ready()) << entry << ": the program did not settle";
        EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), pages) != shown; }))
            << entry << ": the page did not change";
        shown = grey_levels(dpy(), pages);
        shot(entry + "-page");
    };
    input().click(c.x + first.x + 20, c.y + first.y + 5);
    input().key("Down");
    ASSERT_TRUE(wait_ready());
    const std::optional<Screen_spot> chosen_spot = chosen_page_entry(*main, first.y);
    ASSERT_TRUE(chosen_spot) << "Down did not move the tree's choice";
    const Screen_spot chosen = *chosen_spot;
    expect_new_page("activities");
    const int entry_height = chosen.y - first.y;
    const char* entries[] = {"resources", "locations", "calendars", "links"};
    for (int i = 0; i < 4; ++i) {
        const int y = first.y + (i + 2) * entry_height;
        input().click(c.x + first.x + 20, c.y + y + entry_height / 2);
        expect_new_page(entries[i]);
    }

    // Back on the project page, a name typed into its name box goes in when the tree takes the focus.
    input().click(c.x + first.x + 20, c.y + first.y + 5);
    ASSERT_TRUE(wait_ready());
    Screen_spot box;
    const bool box_found = wait_until([&] {
        box = first_edit_box(grey_levels(dpy(), c), c.w, c.h, tree_right + 4, tree_right + 200);
        return box.y > first.y;
    });
    shot("project-page-again");
    ASSERT_TRUE(box_found) << "the project page shows no edit box ";
    const auto name_box = [&](const Box& client, const Screen_spot& b) {
        return grey_levels(dpy(), Box{client.x + b.x, client.y + b.y, b.w, 12});
    };
    const std::vector<int> name_before = name_box(c, box);
    input().click(c.x + box.x + box.w / 2, c.y + box.y + 6);
    input().type("Site B");
    input().click(c.x + first.x + 20, c.y + first.y + 5);
    EXPECT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return name_box(c, box) != name_before; })) << "the name box shows no change";
    shot("name-typed");
    const std::vector<int> name_typed = name_box(c, box);

    // The activities sheet right of the explorer: the first row's code, typed over.
    input().click(c.x + c.w * 3 / 4, c.y + first.y + 6);
    input().key("Home");
    type_into_current_cell("qx7");
    shot("code-typed");

    const auto before = std::filesystem::last_write_time(project);
    input().key("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return std::filesystem::last_write_time(project, ec) != before && !ec &&
               file_bytes(project).find("qx7") != std::string::npos;
    })) << "Ctrl+S did not write the typed code";
    const std::string saved = file_bytes(project);
    EXPECT_NE(saved.find("Site B"), std::string::npos) << "the typed name is not in the saved project";
    EXPECT_EQ(saved.find("Site A"), std::string::npos);
    EXPECT_EQ(close_program(), 0);

    // Opened again, the project page's name box shows the typed name as it did before the program closed.
    main = open_project_window(project);
    ASSERT_TRUE(main);
    c = main->client;
    const std::optional<Screen_spot> again_first_spot = chosen_page_entry(*main);
    ASSERT_TRUE(again_first_spot);
    const Screen_spot again_first = *again_first_spot;
    Screen_spot again_box;
    ASSERT_TRUE(wait_until([&] {
        again_box = first_edit_box(grey_levels(dpy(), c), c.w, c.h, tree_right + 4, tree_right + 200);
        return again_box.y > again_first.y;
    }));
    shot("opened-again");
    ASSERT_EQ(again_box.w, box.w);
    EXPECT_TRUE(wait_until([&] { return name_box(c, again_box) == name_typed; }))
        << "the reopened project page does not show the typed name";
    EXPECT_NE(name_box(c, again_box), name_before);
    EXPECT_TRUE(program_running());
}

// Clicks and keys given while the program is still building the page the last one asked for are all
// taken, in order: the tree and the page end where the last of them leads, as when each waited.
TEST_P(OnDisplay, ClicksAndKeysGivenWhilePagesAreBuiltAreAllTakenInOrder) {
    std::optional<Top_window> main = open_project_window(make_project("busy.qvp"));
    ASSERT_TRUE(main);
    const Box c = main->client;
    const std::optional<Screen_spot> first_spot = chosen_page_entry(*main);
    ASSERT_TRUE(first_spot) << "the explorer's tree shows no chosen entry";
    const Screen_spot first = *first_spot;
    const Box pages{c.x + first.x + first.w + 4, c.y + first.y, 200, c.h - first.y - 40};
    // The top line of the chosen entry, looked for in the tree's own columns only and from its first
    // entry down: above it the toolbar has lines of the highlight's grey level too.
    const auto chosen_y = [&] {
        const std::vector<int> grey = grey_levels(dpy(), Box{c.x + first.x, c.y, first.w, c.h});
        for (int y = first.y; y < c.h && !grey.empty(); ++y) {
            int lit = 0;
            for (int x = 0; x < first.w; ++x) {
                const int g = grey[static_cast<std::size_t>(y * first.w + x)];
                lit += g >= 105 && g <= 118 ? 1 : 0;
            }
            if (lit >= first.w / 2)
                return y;
        }
        return -1;
    };
    input().click(c.x + first.x + 20, c.y + first.y + 5);
    input().key("Down");
    ASSERT_TRUE(wait_ready());
    int entry_height = 0;
    ASSERT_TRUE(wait_until([&] { return (entry_height = chosen_y() - first.y) > 5; }))
        << "Down did not move the tree's choice";
    const auto entry_point = [&](int i) {
        return std::pair{c.x + first.x + 20, c.y + first.y + i * entry_height + entry_height / 2};
    };

    // The links page, reached one step at a time.
    const auto [links_x, links_y] = entry_point(5);
    input().click(links_x, links_y);
    ASSERT_TRUE(wait_ready());
    shot("links-step-by-step");
    ASSERT_EQ(chosen_y(), first.y + 5 * entry_height)
        << "a click on the links entry did not choose it; first " << first.y << " entry " << entry_height;
    // Left and entered again, as below: a page that is left gives up its grids' focused rows, so the
    // picture to compare with is the page entered again, not the one first built.
    input().click(c.x + first.x + 20, c.y + first.y + 5);
    ASSERT_TRUE(wait_ready());
    input().click(links_x, links_y);
    ASSERT_TRUE(wait_ready());
    ASSERT_EQ(chosen_y(), first.y + 5 * entry_height) << "the links entry was not chosen again";
    const std::vector<int> links_page = grey_levels(dpy(), pages);

    // Back to the project page, then four clicks in a row, none waiting for the page before.
    input().click(c.x + first.x + 20, c.y + first.y + 5);
    ASSERT_TRUE(wait_ready());
    input().set_ready_wait(nullptr);
    for (int i = 2; i <= 5; ++i) {
        const auto [x, y] = entry_point(i);
        input().click(x, y);
    }
    input().set_ready_wait([this] { wait_ready(); });
    ASSERT_TRUE(wait_ready()) << "the program did not settle after the clicks";
    shot("links-after-clicks");
    EXPECT_EQ(chosen_y(), first.y + 5 * entry_height) << "the tree did not end on the last entry clicked";
    EXPECT_EQ(grey_levels(dpy(), pages), links_page) << "the page is not the last entry's";

    // The same by the keyboard: five steps down from the project page.
    input().click(c.x + first.x + 20, c.y + first.y + 5);
    ASSERT_TRUE(wait_ready());
    input().set_ready_wait(nullptr);
    for (int i = 0; i < 5; ++i)
        input().key("Down");
    input().set_ready_wait([this] { wait_ready(); });
    ASSERT_TRUE(wait_ready()) << "the program did not settle after the keys";
    shot("links-after-keys");
    EXPECT_EQ(chosen_y(), first.y + 5 * entry_height) << "the tree did not take every Down";
    EXPECT_EQ(grey_levels(dpy(), pages), links_page) << "the page is not the fifth entry's";
}

// The explorer's edge beside the sheet is dragged: the explorer and its page grow by as much, the sheet
// takes what is left, and no window of its own comes up (a press elsewhere on the bar would float it).
TEST_P(OnDisplay, DraggingTheExplorersEdgeWidensItsPagesBesideTheSheet) {
    std::optional<Top_window> main = open_project_window(make_project("edge.qvp"));
    ASSERT_TRUE(main);
    const Box c = main->client;
    ASSERT_TRUE(wait_ready());
    const std::size_t windows_before = windows().size();
    const int y = c.h * 2 / 3;
    std::pair<int, int> edge{-1, -1};
    ASSERT_TRUE(wait_until([&] {
        edge = project_pages_sizing_edge(grey_levels(dpy(), c), c.w, y, c.w * 3 / 4);
        return edge.first > c.w / 5;
    })) << "no sizing edge left of the sheet";
    shot("edge-before");
    // The run may start in the page's own grey; the edge is its last few pixels.
    const int grab = edge.second - 2;
    input().drag(c.x + grab, c.y + y, c.x + grab + 200, c.y + y);
    ASSERT_TRUE(wait_ready());
    std::pair<int, int> moved{-1, -1};
    EXPECT_TRUE(wait_until([&] {
        moved = project_pages_sizing_edge(grey_levels(dpy(), c), c.w, y, c.w - 40);
        return moved.second == edge.second + 200;
    })) << "the edge went from " << edge.second << " to " << moved.second << " after a drag of 200";
    shot("edge-after");
    EXPECT_EQ(windows().size(), windows_before) << "the drag floated the explorer in a window of its own";
    EXPECT_TRUE(program_running());
}

// A new project from the example road on its Project page: the project's operations stand once, in the
// explorer's bar over the page, and the page holds the project's settings with its activities' icons
// right under them.
TEST_P(OnDisplay, TheProjectPageOfTheExampleRoadShowsTheProjectsOperationsOnce) {
    std::optional<Top_window> main = start_on_example_road();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(show_page(*main, 0)) << "the Project page could not be chosen";
    ASSERT_TRUE(wait_ready());
    const Box c = main->client;
    // The page the same on both sides of a ready answer.
    std::vector<int> before;
    ASSERT_TRUE(wait_until([&] {
        const std::vector<int> then = grey_levels(dpy(), c);
        if (!wait_ready())
            return false;
        before = grey_levels(dpy(), c);
        return before == then;
    }));
    shot("project-page");

    // The page's column right of the tree: its first white box is the project's name, under the
    // explorer's bar of operations; the first line of text above it (left of the settings' frame) is
    // that bar's first button, "Add activity".
    const std::vector<int> grey = grey_levels(dpy(), c);
    const Screen_spot chosen =
        chosen_entry(grey, c.w, c.h, control_box(*main, "ListBox", page_list_id).value_or(c).x - c.x);
    ASSERT_GE(chosen.y, 0) << "the explorer's tree shows no chosen entry";
    const int page_left = chosen.x + chosen.w + 4;
    const Screen_spot name = first_edit_box(grey, c.w, c.h, page_left + 60, page_left + 400);
    ASSERT_GT(name.y, chosen.y) << "the Project page shows no name box";
    const std::vector<int> bar_lines =
        text_lines_in(Box{c.x + page_left + 6, c.y + chosen.y, 40, name.y - chosen.y - 40});
    ASSERT_FALSE(bar_lines.empty()) << "no bar of operations over the Project page";
    const Box button{c.x + page_left + 6, bar_lines.front() - 5, 40, 11};
    const std::vector<int> patch = grey_levels(dpy(), button);
    EXPECT_EQ(project_pages_patch_count(grey, c.w, c.h, patch, button.w, button.h), 1)
        << "the project's operations show more than once";

    // The activities' icons lie right under the settings; "Add activity" adds one to them.
    const Box icons{c.x + name.x - 40, c.y + name.y + 130, 160, c.h - name.y - 170};
    const std::size_t before_add = text_lines_in(icons).size();
    EXPECT_EQ(before_add, 24u) << "the example's 24 activities have no icons under the settings";
    input().click(button.x + button.w / 2, button.y + button.h / 2);
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return text_lines_in(icons).size() == before_add + 1; }))
        << "the button added no activity: " << text_lines_in(icons).size() << " icons";
    shot("activity-added");
    EXPECT_TRUE(program_running());
}

// A planner opens an activity from the Project page's icons: a double click on an icon, or Enter on
// the icon picked, shows the activity's page, as a go-to from anywhere else does.
TEST_P(OnDisplay, TheProjectPagesActivityIconsOpenTheirActivityOnADoubleClickAndOnEnter) {
    std::optional<Top_window> main = start_on_example_road();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    const Box c = main->client;

    // The Project page, steady; its icons right under the settings, one text line each. The page tree is
    // found while the project is explored (an activity's page leaves no entry chosen).
    std::optional<Page_tree> tree;
    const auto project_page = [&](const char* step) {
        if (!tree)
            tree = page_tree(*main);
        if (!tree || !choose_page(*tree, 0) || !wait_ready())
            return std::optional<std::vector<int>>();
        // The page the same on both sides of a ready answer.
        std::vector<int> before;
        if (!wait_until([&] {
                const std::vector<int> then = grey_levels(dpy(), c);
                if (!wait_ready())
                    return false;
                before = grey_levels(dpy(), c);
                return before == then;
            }))
            return std::optional<std::vector<int>>();
        shot(step);
        return std::optional<std::vector<int>>(before);
    };
    std::optional<std::vector<int>> grey = project_page("project-page");
    ASSERT_TRUE(grey);
    const Screen_spot chosen =
        chosen_entry(*grey, c.w, c.h, control_box(*main, "ListBox", page_list_id).value_or(c).x - c.x);
    ASSERT_GE(chosen.y, 0) << "the explorer's tree shows no chosen entry";
    const int page_left = chosen.x + chosen.w + 4;
    const Screen_spot name = first_edit_box(*grey, c.w, c.h, page_left + 60, page_left + 400);
    ASSERT_GT(name.y, chosen.y) << "the Project page shows no name box";
    const Box icons{c.x + name.x - 40, c.y + name.y + 130, 160, c.h - name.y - 170};
    std::vector<int> lines = text_lines_in(icons);
    ASSERT_EQ(lines.size(), 24u) << "the example's activities show no icons";

    // The activity's page replaces the Project page: the tree's project entry is no longer chosen, and the
    // icons are gone from where they stood.
    const auto activity_page_shown = [&] {
        return wait_until([&] {
            const std::vector<int> now = grey_levels(dpy(), c);
            const Screen_spot entry =
                chosen_entry(now, c.w, c.h, control_box(*main, "ListBox", page_list_id).value_or(c).x - c.x);
            return entry.y != chosen.y && text_lines_in(icons).size() != lines.size();
        });
    };

    input().double_click(icons.x + 40, lines[1]);
    EXPECT_TRUE(activity_page_shown()) << "a double click on an icon opened nothing";
    shot("icon-double-clicked");

    grey = project_page("project-page-again");
    ASSERT_TRUE(grey);
    lines = text_lines_in(icons);
    ASSERT_EQ(lines.size(), 24u);
    input().click(icons.x + 40, lines[2]);
    ASSERT_TRUE(wait_ready());
    shot("icon-picked");
    input().key("Return");
    EXPECT_TRUE(activity_page_shown()) << "Enter on the icon picked opened nothing";
    shot("icon-entered");
    EXPECT_TRUE(program_running());
}

// The Colours page worked from the keyboard once its check box is clicked: the click gives the box the
// focus (Space turns the named palette off again, and the keys no longer go to the page list), and Tab
// goes on to the sort buttons, where Space orders the palette by value.
TEST_P(OnDisplay, TheColoursPagesCheckBoxAndSortButtonsTakeTheKeysAfterAClick) {
    std::optional<Top_window> main = start_on_example_road();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree);
    constexpr int colours_entry = 21;
    ASSERT_TRUE(choose_page(*tree, colours_entry));
    ASSERT_TRUE(wait_ready());
    shot("colours");
    // The page's controls: the check box (1) above the three sort buttons (3 to 5) and the palette (6).
    const std::optional<Box> by_hue_button = control_box(*main, "VQPushButton", 3);
    const std::optional<Box> palette = control_box(*main, "PaletteControl", 6);
    ASSERT_TRUE(by_hue_button && palette) << describe_reported(*main);
    std::optional<Box> check;
    for (const Reported_window& r : reported(*main))
        if (r.cls == "VQPushButton" && r.id == 1 && r.box.x == by_hue_button->x && r.box.y < by_hue_button->y)
            check = r.box;
    ASSERT_TRUE(check) << describe_reported(*main);
    const auto grid_shown = [&] { return distinct_colours(dpy(), *palette, 40) >= 40; };
    const auto page_list_entry = [&] {
        const auto run = highlighted_run(dpy(), tree->box, std::max(0, tree->box.w - 40));
        return run ? run->first : -1;
    };
    ASSERT_TRUE(wait_until(grid_shown)) << "the palette shows no grid of hues";
    const int chosen = page_list_entry();

    input().click(check->x + 6, check->y + check->h / 2);
    // The pointer leaves for the page's empty part, where no tip covers the palette.
    input().move(palette->x + palette->w / 2, palette->y + palette->h + 80);
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return !grid_shown(); })) << "the click set no named palette";
    shot("named-palette");
    input().key("space");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until(grid_shown)) << "Space after the click did not reach the check box";
    // Tab leaves the box for the sort buttons, not for the page list: two more Tabs and Space press the
    // third, which orders the palette by value.
    const std::vector<unsigned long> by_hue = screen_pixels(dpy(), *palette);
    input().key("Tab");
    input().key("Tab");
    input().key("Tab");
    input().key("space");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return screen_pixels(dpy(), *palette) != by_hue; }))
        << "three Tabs and Space did not order the palette by value";
    shot("by-value");
    EXPECT_EQ(page_list_entry(), chosen);
    EXPECT_TRUE(program_running());
}

} // namespace x11test
