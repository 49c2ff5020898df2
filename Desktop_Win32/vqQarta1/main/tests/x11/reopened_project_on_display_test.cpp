// A project made new in one run and opened in the next comes back on the model it was made on: the
// page designer offers "Nuova pagina" and the wizard lays a type out on the page made, as it does in
// the new project.
#include "x_fixture.h"

namespace x11test {

TEST_P(OnDisplay, AProjectOpenedInALaterRunStillMakesNewPagesInThePageDesigner) {
    // An unattended run makes the project new and saves it; this run opens it.
    const std::filesystem::path project = make_project("pages.qvp");
    const std::optional<Top_window> designer = start_page_designer({project.string()});
    ASSERT_TRUE(designer);
    // "Nuova pagina" takes the focus after the list only while it is enabled; then the wizard.
    const std::optional<Top_window> types = wizard_type_choice(*designer);
    ASSERT_TRUE(types) << "the reopened project made no new page for the wizard to lay out";
    input().key("Escape");
    EXPECT_TRUE(wait_gone(types->id));
    EXPECT_TRUE(program_running());
}

} // namespace x11test
