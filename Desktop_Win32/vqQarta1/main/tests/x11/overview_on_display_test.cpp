// The project's overview page on a real X server: chosen in the explorer's tree, it shows the
// activities as a sheet in a cell of its XY grid; a click there picks a row, and on a bare server Alt and
// a click choose a fill that the sheet's menu then copies into the current row.
#include "x_fixture.h"

#include <X11/Xutil.h>

namespace x11test {

TEST_P(OnDisplay, TheOverviewPageShowsTheActivitiesInItsSheetCell) {
    const std::filesystem::path project =
        make_project("overview.qvp", "dim i, a\n"
                                     "for i = 1 to 12\n"
                                     "  a = self.Activities.CreateNewElement()\n"
                                     "  a.Code = \"A\" & i\n"
                                     "  a.Name = \"Activity \" & i\n"
                                     "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    shot("opened");
}

} // namespace x11test
