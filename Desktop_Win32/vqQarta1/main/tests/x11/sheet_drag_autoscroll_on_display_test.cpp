// A press of the activities spreadsheet carried to its lower border on a real X server: while a column's
// edge is dragged there, the rows scroll on by themselves, so that the same place of the window shows a
// later activity afterwards.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace x11test {
namespace {

// The activity among the copied cells.
std::optional<std::string> activity_of(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    for (const std::vector<std::string>& row : rows_of(*text))
        for (const std::string& cell : row)
            if (cell.rfind("Activity ", 0) == 0)
                return cell;
    return std::nullopt;
}

} // namespace

TEST_P(OnDisplay, AColumnEdgeCarriedToTheSheetsLowerBorderScrollsTheRows) {
    const std::filesystem::path project = make_project("autoscroll.qvp", numbered_activities(80));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const int x = c.w * 3 / 4;
    // The activity of the row at a point: clicked, then its row copied (Ctrl+C copies the current row).
    // The clipboard still holds the last copy until the new one comes: a row like the last one shows
    // only once the wait is over.
    std::optional<std::string> last;
    const auto row_at = [&](int at_x, int at_y) {
        input().click(at_x, at_y);
        input().key("ctrl+c");
        std::optional<std::string> text;
        wait_until(
            [&] {
                text = activity_of(clipboard_text(dpy(), std::chrono::seconds(2)));
                return text.has_value() && text != last;
            },
            std::chrono::seconds(5));
        last = text;
        return text;
    };
    // The focus first, on a row other than the one read below (a click on the current cell edits it).
    input().click(c.x + x, c.y + c.h / 2);
    ASSERT_TRUE(wait_ready());
    const std::vector<int> grey = grey_levels(dpy(), c);
    ASSERT_FALSE(grey.empty());
    const int rows_top = sheet_rows_top(grey, c.w, c.h, x);
    ASSERT_GT(rows_top, 14) << "no header band found";
    const std::vector<int> edges = sheet_column_edges(grey, c.w, rows_top + 1, x);
    ASSERT_GT(edges.size(), 2u) << "no code and name columns in the first row";
    shot("before");
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // no double click with the first click
    const std::optional<std::string> before = row_at(c.x + x, c.y + c.h / 3);
    ASSERT_TRUE(before) << "the clicked row copied no activity";

    // The name column's right edge in the header, carried down to the lower border and along it.
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // no double click with the last click
    const int edge_x = c.x + edges[2], header_y = c.y + rows_top - 8;
    input().press(edge_x, header_y);
    for (int y = header_y; y < c.y + c.h - 2; y += 6)
        input().move(edge_x, y);
    for (int y = c.y + c.h - 60; y < c.y + c.h - 2; y += 3)
        input().move(edge_x, y);
    input().release();
    ASSERT_TRUE(wait_ready());
    shot("carried-to-the-border");

    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::optional<std::string> after = row_at(c.x + x, c.y + c.h / 3);
    ASSERT_TRUE(after) << "the clicked row copied no activity";
    const std::vector<int> was = numbers_in(*before), is = numbers_in(*after);
    ASSERT_FALSE(was.empty());
    ASSERT_FALSE(is.empty());
    EXPECT_GT(is.front(), was.front()) << "the rows did not scroll: " << *before << " then " << *after;
    EXPECT_TRUE(program_running());
}

} // namespace x11test
