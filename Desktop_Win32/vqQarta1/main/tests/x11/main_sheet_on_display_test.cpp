// The default repository's main property sheet on a real X server: the project's operation "Mostra il
// foglio delle proprietà" shows it docked beside the pages with its page in front, and its set-up (the
// bar's "Properties..." in its menu) offers the "Auto hide" page of its tabs before the bar's own page.
#include "x_fixture.h"

#include <algorithm>

namespace x11test {

namespace {

// The auto-hide page's list of the sheet's pages.
constexpr int auto_hide_list = 1038;

} // namespace

TEST_P(OnDisplay, TheMainPropertySheetShowsFromTheOperationsAndItsSetUpOffersAutoHide) {
    const std::optional<Top_window> main = open_project_window(make_project("main-sheet.qvp"));
    ASSERT_TRUE(main);
    const auto sheet_bar = [&] { return property_sheet_bar(*main); };
    EXPECT_FALSE(sheet_bar()) << "the sheet comes up hidden, as its toolbar says";

    // "Mostra il foglio delle proprietà" follows "Show watch sheet", two above "Calcola programma", which
    // stands eleven up from the Operations menu's end.
    ASSERT_TRUE(run_main_operation_from_end(*main, 13, "main-sheet")) << "Alt+O opened no menu, or it stayed";
    std::optional<Reported_window> bar;
    ASSERT_TRUE(wait_until([&] { return (bar = sheet_bar()).has_value(); }))
        << "the operation showed no sheet titled Proprietà:\n"
        << describe_reported(*main);
    shot("main-sheet-shown");
    EXPECT_TRUE(bar->box.inside(main->client)) << "docked inside the main window";
    // Its page in front is the resources' run-time page, placed in the bar's page area.
    EXPECT_TRUE(wait_until([&] {
        for (const Reported_window& r : reported(*main))
            if (r.cls == "VQDynPropertyPage" && r.text == "Risorse" && r.box.x >= bar->box.x &&
                r.box.x < bar->box.right() && r.box.y >= bar->box.y && r.box.y < bar->box.bottom())
                return true;
        return false;
    })) << "the sheet shows no page:\n"
        << describe_reported(*main);

    // The bar's menu ends with "Properties...": its set-up sheet opens on the auto-hide page.
    const std::set<Window> known = known_windows();
    const std::optional<Top_window> menu = context_menu_at(bar->box.x + bar->box.w / 2, bar->box.y + 6);
    ASSERT_TRUE(menu) << "the sheet's caption brought no menu";
    input().key("End");
    input().key("Return");
    const std::optional<Top_window> setup = wait_new_window_titled(known, "Proprietà");
    ASSERT_TRUE(setup) << "Properties... opened no set-up sheet";
    shot("main-sheet-setup");
    std::optional<Box> list;
    EXPECT_TRUE(wait_until([&] { return (list = control_box(*setup, "", auto_hide_list)).has_value(); }))
        << "the set-up shows no auto-hide page:\n"
        << describe_reported(*setup);
    expect_sound_dialog(*setup, *main, 200, 150, "the sheet's set-up");
    point_at(*setup);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(setup->id));
    EXPECT_TRUE(program_running());
}

} // namespace x11test
