// The icons of a property sheet's tabs on a real X server: the main property sheet, shown from the
// project's operation "Mostra il foglio delle proprietà", draws on the tab of its page in front the icon
// that the page's dialog names, read from the repository's icon items, and on another tab once its page
// is chosen, as the program reports its tabs.
#include "x_fixture.h"

#include <optional>

namespace x11test {

TEST_P(OnDisplay, TheMainPropertySheetsTabShowsTheIconItsDialogNames) {
    const std::optional<Top_window> main = open_project_window(make_project("tab-icons.qvp"));
    ASSERT_TRUE(main);
    const auto sheet_bar = [&] { return property_sheet_bar(*main); };
    // "Mostra il foglio delle proprietà" stands thirteen up from the Operations menu's end.
    ASSERT_TRUE(run_main_operation_from_end(*main, 13)) << "Alt+O opened no menu, or it stayed";
    std::optional<Reported_window> bar;
    ASSERT_TRUE(wait_until([&] { return (bar = sheet_bar()).has_value(); }))
        << "the operation showed no sheet titled Proprietà:\n"
        << describe_reported(*main);

    // The resources' page is in front: its tab, inside the bar, draws the resources' icon.
    std::optional<Reported_window> tab;
    EXPECT_TRUE(wait_until([&] {
        for (const Reported_window& r : reported(*main))
            if (r.cls == "VQTabIcon" && r.text == "Risorse" && r.box.inside(bar->box))
                tab = r;
        return tab.has_value();
    })) << "the Risorse tab draws no icon:\n"
        << describe_reported(*main);
    shot("tab-icon");
    ASSERT_TRUE(tab);

    // The calendars' tab, right of it, takes its icon once its page is made: when it is chosen.
    input().click(tab->box.right() + 30, tab->box.y + tab->box.h / 2);
    EXPECT_TRUE(wait_until([&] {
        for (const Reported_window& r : reported(*main))
            if (r.cls == "VQTabIcon" && r.text == "Calendari" && r.box.inside(bar->box))
                return true;
        return false;
    })) << "the Calendari tab draws no icon once chosen:\n"
        << describe_reported(*main);
    shot("second-tab-icon");
}

} // namespace x11test
