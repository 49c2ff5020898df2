// The page designer on a real X server: the development menu opens it on a project, "Nuova pagina" makes
// a page to design, and a click with the wizard asks for a type and draws its labels and data controls.
#include "x_fixture.h"

namespace x11test {
namespace {

// The fill of a label the designer draws.
constexpr unsigned long label_fill = 0xFFF8DC;

} // namespace

TEST_P(OnDisplay, TheWizardOfThePageDesignerLaysATypeOutOnANewPage) {
    // A new project: the kept pages are of the system repository it is built on.
    const std::optional<Top_window> designer = start_page_designer({"-new"});
    ASSERT_TRUE(designer);
    const Box& c = designer->client;
    EXPECT_EQ(colour_extent(dpy(), c, label_fill).count, 0) << "a page shows before one was made";

    // The list has the focus; Tab goes on to "Nuova pagina", then past "Puntatore" to the wizard.
    const std::optional<Top_window> types = wizard_type_choice(*designer);
    ASSERT_TRUE(types) << "the wizard's click asked for no type";
    ASSERT_TRUE(wait_ready()) << "the type choice did not settle";
    input().key("Home");
    input().key("Return");
    EXPECT_TRUE(wait_gone(types->id));
    ASSERT_TRUE(wait_ready());
    shot("laid-out");

    // The labels stand in the page's first column, at its left edge.
    const Extent labels = colour_extent(dpy(), c, label_fill);
    EXPECT_GT(labels.count, 0) << "the drawing shows no label after the wizard ran";
    EXPECT_LT(labels.left, c.x + c.w / 3) << "the labels are not in the page's first column";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
