// The resources page on a real X server: its grid shows the columns of its grid type, and a column the
// user widens by its title's edge keeps its width when the pages are opened again. With and without a
// window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace x11test;

class GridTypeOnDisplay : public Demo_on_display {
protected:
    GridTypeOnDisplay() : Demo_on_display(VQ_GRID_TYPE_DEMO, "grid-type") {}
};

TEST_P(GridTypeOnDisplay, TheResourcesPageShowsItsGridTypesColumnsAndKeepsAWidthTheUserGives) {
    start_demo();
    auto w = wait_title("page Progetto", "| tree ");
    ASSERT_TRUE(w) << "the project page did not show";
    ASSERT_TRUE(wait_painted(*w));
    // Two down in the tree: the resources page.
    click_at(*w, "tree");
    m_input->key("Down");
    m_input->key("Down");
    w = wait_title("page Risorse", "| cols Risorsa:160 Tipo:110 Capacità:80 Assegnato oggi:110 | edge ");
    ASSERT_TRUE(w) << "the resources page did not show its grid type's columns";
    ASSERT_TRUE(wait_painted(*w));
    shot("01-resources");

    // The first column's title edge dragged 60 pixels to the right.
    const auto [x, y] = point_in_title(*w, "edge");
    ASSERT_GE(x, 0) << w->title;
    m_input->drag(x, y, x + 60, y);
    w = wait_title("page Risorse", "| cols Risorsa:220 Tipo:110 ");
    ASSERT_TRUE(w) << "the column was not widened";
    shot("02-widened");

    // Opened again, the page's grid takes the width from its grid type.
    m_input->key("F5");
    w = wait_title("page Progetto", "| tree ");
    ASSERT_TRUE(w) << "the pages did not open again";
    click_at(*w, "tree");
    m_input->key("Down");
    m_input->key("Down");
    w = wait_title("page Risorse", "| cols Risorsa:220 Tipo:110 Capacità:80 Assegnato oggi:110 ");
    ASSERT_TRUE(w) << "the width was not kept";
    ASSERT_TRUE(wait_painted(*w));
    shot("03-reopened");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, GridTypeOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
