// The help menu's online support, as a planner reaches it: without its program beside the installed one
// the program says so in a message box, and nothing else happens.
#include "x_fixture.h"

#include <algorithm>

namespace x11test {
namespace {

class OnlineSupport : public OnDisplay {};

TEST_P(OnlineSupport, TheHelpMenuSaysWhenTheOnlineSupportProgramIsMissing) {
    const std::optional<Top_window> main = start_on_project("supporto.qvp");
    ASSERT_TRUE(main);
    // File, Modifica, Visualizza, Database, Build, Finestra, ?: the help menu is the seventh, its online
    // support item "Supporto &online".
    open_help_menu();
    const std::set<Window> known = known_windows();
    input().key("o");
    const std::optional<Top_window> box = wait_new_dialog(known);
    shot("online-support-missing");
    ASSERT_TRUE(box) << "Alt+F, Right x6, O showed no message";
    const std::vector<Reported_window> shown = reported(*box);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Reported_window& r) {
        return r.text.find("File del supporto online non trovato") != std::string::npos;
    })) << describe_reported(*box);
    point_at(*box);
    input().key("Return");
    EXPECT_TRUE(wait_gone(box->id)) << "Enter does not close the message box";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, OnlineSupport, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
