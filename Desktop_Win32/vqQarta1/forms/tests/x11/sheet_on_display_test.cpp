// An item's modal sheet on a real X server: a person types a name into its page and closes it with its
// button (the name stays), then types another and leaves with Escape (the name goes back); the menu of
// its tab opens the page's definition in the project's explorer. The calendar
// and palette that drop down under date and palette cells take a day by the keyboard and a colour by
// the mouse. A list cell's choices drop down in a grid tool that takes one by the keyboard or the mouse.
// With and without a window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <string>

namespace {

using namespace x11test;

class SheetOnDisplay : public Demo_on_display {
protected:
    SheetOnDisplay() : Demo_on_display(VQ_SHEET_DEMO, "sheet") {}

    // Opens the sheet with a click on the demo's window; answers the window once the sheet shows.
    std::optional<Top_window> open_sheet(const Top_window& host) {
        m_input->click(host.client.x + 100, host.client.y + 40);
        return wait_title("open |", "| close ");
    }
};

TEST_P(SheetOnDisplay, TheCloseButtonKeepsTheTypedNameAndEscapeTakesItBack) {
    start_demo();
    auto w = wait_title("ready | Dig");
    ASSERT_TRUE(w) << "the demo did not show";
    w = open_sheet(*w);
    ASSERT_TRUE(w) << "the sheet did not open";
    auto sheet = wait_titled("Activity");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(wait_painted(*sheet));
    shot("01-sheet");
    click_at(*w, "name");
    m_input->type("Trench");
    m_input->key("Tab");
    shot("02-typed");
    click_at(*w, "close");
    w = wait_title("closed 1 | Trench");
    ASSERT_TRUE(w) << "closing the sheet lost the typed name";

    w = open_sheet(*w);
    ASSERT_TRUE(w) << "the sheet did not open again";
    click_at(*w, "name");
    m_input->type("Ditch");
    m_input->key("Tab");
    w = wait_title("open | Ditch");
    ASSERT_TRUE(w) << "the page did not write the name";
    m_input->key("Escape");
    w = wait_title("closed 2 | Trench");
    shot("03-cancelled");
    EXPECT_TRUE(w) << "Escape did not take the name back";
}

TEST_P(SheetOnDisplay, TheTabsMenuOpensThePagesDefinition) {
    start_demo();
    auto w = wait_title("ready | Dig");
    ASSERT_TRUE(w) << "the demo did not show";
    w = open_sheet(*w);
    ASSERT_TRUE(w) << "the sheet did not open";
    const auto [x, y] = point_in_title(*w, "tab");
    ASSERT_GE(x, 0) << w->title;
    m_input->click(x, y, 3);
    auto menu = wait_window([&](const Top_window& t) {
        return t.override_redirect || t.has_type("POPUP_MENU") || t.has_type("DROPDOWN_MENU") ||
               t.has_type("MENU");
    });
    ASSERT_TRUE(menu) << "the tab's menu did not show";
    ASSERT_TRUE(wait_painted(*menu, 1));
    shot("07-tab-menu");
    m_input->click(menu->client.x + 20, menu->client.y + menu->client.h / 2);
    w = wait_title("open | Dig", "| definition ActivityDetails");
    EXPECT_TRUE(w) << "the page's definition was not shown";
    m_input->key("Escape");
    EXPECT_TRUE(wait_title("closed 2 | Dig"));
}

TEST_P(SheetOnDisplay, CellsTakeADayAndAColourFromWhatDropsDownUnderThem) {
    start_demo();
    auto w = wait_title("ready | Dig | date 03/02/2025 | colour 1e140a");
    ASSERT_TRUE(w) << "the demo did not show";
    const auto popup = [&](const Top_window& host) {
        return wait_window([&](const Top_window& t) { return t.id != host.id; });
    };
    // The calendar: a day to the right, then Enter.
    click_at(*w, "datecell");
    auto calendar = popup(*w);
    if (!calendar)
        for (const Top_window& t : shown_windows(m_session->display(), m_demo.pid()))
            ADD_FAILURE() << "shown: '" << t.title << "' at " << t.client.x << "," << t.client.y;
    ASSERT_TRUE(calendar) << "the calendar did not drop down";
    EXPECT_GT(calendar->client.y, point_in_title(*w, "datecell").second) << "it drops under the cell";
    ASSERT_TRUE(wait_painted(*calendar));
    shot("04-calendar");
    const auto popup_shown = [&](const Top_window& host) {
        for (const Top_window& t : shown_windows(m_session->display(), m_demo.pid()))
            if (t.id != host.id)
                return true;
        return false;
    };
    m_input->key("Right");
    m_input->key("Return");
    w = wait_title("ready | Dig | date 04/02/2025");
    ASSERT_TRUE(w) << "the picked day did not reach the cell";
    ASSERT_TRUE(wait_until([&] { return !popup_shown(*w); })) << "Enter did not close the calendar";
    // Escape leaves the day as it was.
    ASSERT_TRUE(wait_ready());
    click_at(*w, "datecell");
    ASSERT_TRUE(popup(*w));
    m_input->key("Right");
    m_input->key("Escape");
    ASSERT_TRUE(wait_until([&] { return !popup_shown(*w); })) << "Escape did not close the calendar";
    EXPECT_TRUE(wait_title("ready | Dig | date 04/02/2025"));

    // The palette: a click on its first colour.
    click_at(*w, "palettecell");
    auto palette = popup(*w);
    ASSERT_TRUE(palette) << "the palette did not drop down";
    ASSERT_TRUE(wait_painted(*palette));
    shot("05-palette");
    m_input->click(palette->client.x + 70, palette->client.y + 6);
    w = wait_window([](const Top_window& t) {
        return t.title.rfind("ready |", 0) == 0 && t.title.find("colour 1e140a") == std::string::npos;
    });
    EXPECT_TRUE(w) << "the picked colour did not reach the cell";
}

TEST_P(SheetOnDisplay, AListCellTakesAChoiceFromTheGridThatDropsDownUnderIt) {
    start_demo();
    auto w = wait_title("ready | Dig");
    ASSERT_TRUE(w) << "the demo did not show";
    ASSERT_NE(w->title.find("| list Crew B"), std::string::npos) << w->title;
    const auto popup = [&](const Top_window& host) {
        return wait_window([&](const Top_window& t) { return t.id != host.id; });
    };
    const auto popup_shown = [&](const Top_window& host) {
        for (const Top_window& t : shown_windows(m_session->display(), m_demo.pid()))
            if (t.id != host.id)
                return true;
        return false;
    };
    // The next crew by the keyboard.
    click_at(*w, "listcell");
    auto tool = popup(*w);
    ASSERT_TRUE(tool) << "the choices did not drop down";
    EXPECT_GT(tool->client.y, point_in_title(*w, "listcell").second) << "they drop under the cell";
    ASSERT_TRUE(wait_painted(*tool));
    shot("06-list-tool");
    m_input->key("Down");
    m_input->key("Return");
    w = wait_title("ready | Dig", "| list Crew C");
    ASSERT_TRUE(w) << "the choice made by the keyboard did not reach the cell";
    ASSERT_TRUE(wait_until([&] { return !popup_shown(*w); })) << "Enter did not close the tool";
    // The first crew by the mouse: the top row of the tool.
    ASSERT_TRUE(wait_ready());
    click_at(*w, "listcell");
    tool = popup(*w);
    ASSERT_TRUE(tool) << "the choices did not drop down again";
    ASSERT_TRUE(wait_painted(*tool));
    m_input->click(tool->client.x + 20, tool->client.y + 10);
    w = wait_title("ready | Dig", "| list Crew A");
    EXPECT_TRUE(w) << "the choice made by the mouse did not reach the cell";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, SheetOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
