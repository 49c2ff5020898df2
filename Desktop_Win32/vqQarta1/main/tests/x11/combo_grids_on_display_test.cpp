// A link's own page on a real X server: a double click on a link of the Links page opens its page, made
// from the link's type, where the link's calendar is picked from the project's calendars in a one-cell
// combo grid; the name of the calendar picked shows in it.
#include "x_fixture.h"

#include <string>
#include <vector>

namespace x11test {
namespace {

// A project with one calendar and one link between two activities, without a calendar of its own.
constexpr const char* one_link = "dim c, a, b, l\n"
                                 "c = self.Calendars.CreateNewElement()\n"
                                 "c.Name = \"Turni\"\n"
                                 "a = self.Activities.CreateNewElement()\n"
                                 "a.Code = \"A1\"\n"
                                 "a.Name = \"Scavo\"\n"
                                 "b = self.Activities.CreateNewElement()\n"
                                 "b.Code = \"A2\"\n"
                                 "b.Name = \"Getto\"\n"
                                 "l = self.Links.CreateNewElement()\n"
                                 "l.Predecessor = a\n"
                                 "l.Successor = b\n"
                                 "l.Kind = \"FS\"";

// The white boxes of the band (fields of a page: edit boxes and combo grids), top to bottom: runs of
// white at least min_w wide that stay white two lines lower, one per field.
std::vector<Box> white_fields(const std::vector<int>& grey, const Box& band, int min_w) {
    std::vector<Box> found;
    const auto white = [&](int x, int y) {
        return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(band.w) +
                    static_cast<std::size_t>(x)] >= 250;
    };
    for (int y = 0; y + 4 < band.h; ++y) {
        if (!found.empty() && y < found.back().y - band.y + found.back().h + 2)
            continue;
        int start = -1;
        for (int x = 0; x <= band.w; ++x) {
            const bool lit = x < band.w && white(x, y) && white(x, y + 4);
            if (lit && start < 0)
                start = x;
            if (!lit && start >= 0) {
                if (x - start >= min_w) {
                    int bottom = y;
                    while (bottom + 1 < band.h && white(start + 2, bottom + 1))
                        ++bottom;
                    found.push_back(Box{band.x + start, band.y + y, x - start, bottom - y + 1});
                    break;
                }
                start = -1;
            }
        }
    }
    return found;
}

TEST_P(OnDisplay, ALinksPageGeneratedFromItsTypePicksItsCalendarInAComboGrid) {
    constexpr int info_bar_height = 22;
    const std::filesystem::path project = make_project("links.qvp", one_link);
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    main = again(main->id);
    ASSERT_TRUE(main);
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "the project window shows no page tree";
    ASSERT_TRUE(choose_page(*tree, 5)) << "the Links page did not show";
    ASSERT_TRUE(wait_ready());
    shot("links-page");
    // Under the info bar, whose text is a line of its own.
    Box band = page_sheet_band(*tree);
    band.y += info_bar_height;
    band.h -= info_bar_height;
    std::optional<int> row;
    ASSERT_TRUE(wait_until([&] { return (row = sheet_row_middle(band, 0)).has_value(); }))
        << "the Links page shows no link";
    // "Proprietà", the last entry of the row's menu, opens the link on its own page: the tree then shows
    // no page chosen.
    const int successor_x = tree->box.x + tree->box.w + 150;
    input().click(successor_x, *row);
    ASSERT_TRUE(wait_ready());
    const std::optional<Top_window> menu = context_menu_at(successor_x, *row);
    ASSERT_TRUE(menu) << "the link's row brought no menu";
    shot("row-menu");
    input().key("End");
    input().key("Return");
    ASSERT_TRUE(wait_gone(menu->id));
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(wait_until([&] { return !highlighted_run(dpy(), tree->box, 20).has_value(); }))
        << "the link's page did not open";

    // The link's page: a row a property, its predecessor and successor as read-only text, then its kind
    // and lag in white edit boxes, and its calendar in a combo grid in the row under the lag.
    const Box page{tree->box.x + tree->box.w + 8, tree->box.y, 330, tree->box.h};
    std::vector<Box> fields;
    const bool shown = wait_until([&] {
        fields = white_fields(grey_levels(dpy(), page), page, 120);
        return fields.size() >= 2;
    });
    shot("link-page");
    ASSERT_TRUE(shown) << "the link's page shows " << fields.size() << " fields";
    const int pitch = fields[1].y - fields[0].y;
    ASSERT_GT(pitch, fields[0].h) << "the kind and the lag stand one under the other";
    // The combo's text, left of its drop-down button (as wide as the field is high).
    const Box calendar{fields[1].x, fields[1].y + pitch, fields[1].w - fields[1].h, fields[1].h};
    EXPECT_TRUE(text_lines_in(calendar).empty()) << "the link has no calendar yet";

    // F4 in the combo drops the project's calendars down; Enter picks the one there is.
    input().click(calendar.x + calendar.w / 3, calendar.y + calendar.h / 2);
    ASSERT_TRUE(wait_ready());
    const std::set<Window> known = known_windows();
    input().key("F4");
    const std::optional<Top_window> list = wait_new_window(known);
    ASSERT_TRUE(list) << "the combo's button dropped no list down";
    shot("calendars-dropped-down");
    input().key("Return");
    ASSERT_TRUE(wait_gone(list->id));
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return text_lines_in(calendar).size() == 1; }))
        << "the calendar picked does not show in the combo";
    shot("calendar-picked");
    EXPECT_TRUE(program_running());
}

} // namespace
} // namespace x11test
