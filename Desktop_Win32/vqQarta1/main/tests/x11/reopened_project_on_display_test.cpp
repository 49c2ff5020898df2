// A project made new in one run and opened in the next comes back on the model it was made on: the
// page designer offers "Nuova pagina" and the wizard lays a type out on the page made, as it does in
// the new project.
#include "x_fixture.h"

namespace x11test {

TEST_P(OnDisplay, AProjectOpenedInALaterRunStillMakesNewPagesInThePageDesigner) {
    // An unattended run makes the project new and saves it; this run opens it.
    const std::filesystem::path project = make_project("pages.qvp");
    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    point_at(*main);
    const std::optional<Top_window> designer = open_page_designer();
    ASSERT_TRUE(designer);
    const Box& c = designer->client;

    // "Nuova pagina" takes the focus after the list only while it is enabled; then the wizard.
    ASSERT_TRUE(new_page_with_the_wizard());

    std::set<Window> known = known_windows();
    input().click(c.x + c.w / 2, c.y + c.h / 2);
    const std::optional<Top_window> types = wait_new_window_titled(known, "Select type");
    ASSERT_TRUE(types) << "the reopened project made no new page for the wizard to lay out";
    point_at(*types);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(types->id));
    EXPECT_TRUE(program_running());
}

} // namespace x11test
