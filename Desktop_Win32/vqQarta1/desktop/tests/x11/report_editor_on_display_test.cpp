// The report editor on a real X server: a person clicks a cell to make it current and a rectangle to
// select it, drags a band across two cells, and walks the shapes with Tab from one cell to the one
// below. With and without a window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace x11test;

class ReportEditorOnDisplay : public Demo_on_display {
protected:
    ReportEditorOnDisplay() : Demo_on_display(VQ_REPORT_EDITOR_DEMO, "report-editor") {}

    // Whether a dark pixel (a selection handle) lies just outside the corner the title names.
    bool handle_at(const Top_window& w, const std::string& corner) {
        const auto [x, y] = point_in_title(w, corner);
        for (unsigned long pixel : screen_pixels(m_session->display(), Box{x - 3, y - 3, 2, 2}))
            if (((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60)
                return true;
        return false;
    }
};

TEST_P(ReportEditorOnDisplay, AClickABandAndTabSelectAcrossTheCells) {
    start_demo();
    auto w = wait_title("report | sel - - / - - | current -1,-1");
    ASSERT_TRUE(w) << "the demo did not show";
    ASSERT_TRUE(wait_painted(*w, 6));
    shot("01-shown");
    EXPECT_FALSE(handle_at(*w, "corner11L"));

    // A first click makes the cell current, the next selects the rectangle under it.
    click_at(*w, "empty11");
    w = wait_title("report | sel - - / - - | current 1,1");
    ASSERT_TRUE(w) << "the click did not make the cell current";
    click_at(*w, "s11L");
    w = wait_title("report | sel L - / - - | current 1,1");
    ASSERT_TRUE(w) << "the second click did not select the rectangle";
    EXPECT_TRUE(wait_until([&] { return handle_at(*w, "corner11L"); })) << "the selection shows no handles";
    shot("02-selected");

    // A band from an empty place of the first cell into the second.
    const auto [fx, fy] = point_in_title(*w, "bandfrom");
    const auto [tx, ty] = point_in_title(*w, "bandto");
    m_input->drag(fx, fy, tx, ty);
    w = wait_title("report | sel R L / - - | current 2,1");
    ASSERT_TRUE(w) << "the band did not select across the cells";
    EXPECT_TRUE(wait_until([&] { return !handle_at(*w, "corner11L"); }))
        << "the band's press cleared the rest";
    shot("03-band");

    // Tab walks the current cell's shapes, then goes down to the cell below.
    m_input->key("Tab");
    w = wait_title("report | sel R R / - -");
    ASSERT_TRUE(w) << "Tab did not move to the next rectangle";
    m_input->key("Tab");
    w = wait_title("report | sel R - / - L");
    ASSERT_TRUE(w) << "Tab did not go on to the cell below";
    shot("04-tab");
}

TEST_P(ReportEditorOnDisplay, KeysSelectCopyPasteAndDeleteAndTheMenuAsksForTheProperties) {
    start_demo();
    auto w = wait_title("report | sel - - / - - | current -1,-1 | shapes 8 | props 0");
    ASSERT_TRUE(w) << "the demo did not show";
    click_at(*w, "empty21");
    w = wait_title("report | sel - - / - - | current 2,1");
    ASSERT_TRUE(w);
    m_input->key("ctrl+a");
    w = wait_title("report | sel LR LR / LR LR");
    ASSERT_TRUE(w) << "Ctrl+A did not select every cell's shapes";
    shot("05-all");
    m_input->key("Escape");
    w = wait_title("report | sel - - / - -");
    ASSERT_TRUE(w) << "Escape did not clear the selection";

    // Copy one rectangle, paste it into the cell below, delete the pasted one.
    click_at(*w, "s21R");
    w = wait_title("report | sel - R / - -");
    ASSERT_TRUE(w);
    m_input->key("ctrl+c");
    click_at(*w, "empty22");
    w = wait_title("report | sel - - / - - | current 2,2");
    ASSERT_TRUE(w);
    m_input->key("ctrl+v");
    w = wait_title("report | sel - - / - R | current 2,2 | shapes 9");
    ASSERT_TRUE(w) << "the copy was not pasted into the current cell";
    shot("06-pasted");
    m_input->key("Delete");
    w = wait_title("report | sel - - / - - | current 2,2 | shapes 8");
    ASSERT_TRUE(w) << "Delete did not take the pasted rectangle away";

    // The context menu's one entry asks for the property sheet.
    const auto [x, y] = point_in_title(*w, "empty11");
    m_input->click(x, y, 3);
    auto menu = wait_window([&](const Top_window& t) {
        return t.override_redirect || t.has_type("POPUP_MENU") || t.has_type("DROPDOWN_MENU") ||
               t.has_type("MENU");
    });
    ASSERT_TRUE(menu) << "the context menu did not show";
    ASSERT_TRUE(wait_painted(*menu, 1));
    // The entry's text is drawn inside the menu's frame.
    const Box inside{menu->client.x + 4, menu->client.y + 4, menu->client.w - 8, menu->client.h - 8};
    EXPECT_TRUE(wait_until([&] {
        int dark = 0;
        for (int level : grey_levels(m_session->display(), inside))
            dark += level < 0x60 ? 1 : 0;
        return dark > 10;
    })) << "the menu shows no text";
    shot("07-menu");
    m_input->click(menu->client.x + 20, menu->client.y + menu->client.h / 2);
    EXPECT_TRUE(wait_title("report | sel", "| props 1")) << "the entry did not ask for the properties";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, ReportEditorOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
