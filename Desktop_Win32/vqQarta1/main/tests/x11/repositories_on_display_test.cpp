// File > Repository > Remove... on a real X server: the dialog lists the project's repositories;
// Escape removes nothing, and the first, the model's own, stays with a word to the user why.
#include "x_fixture.h"

#include <set>
#include <string>

namespace x11test {
namespace {

constexpr int chooser_min_w = 250, chooser_min_h = 150;

} // namespace

TEST_P(OnDisplay, RemovingARepositoryListsTheProjectsRepositoriesAndAsksBeforeRemoving) {
    start_program({make_project("repos.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    // File, "Repos&itory", "&Remove...": the chooser over the main window.
    const auto open_chooser = [&](const std::string& step) {
        point_at(*main);
        const std::set<Window> known = known_windows();
        input().key("alt+f");
        input().key("i");
        input().key("r");
        const std::optional<Top_window> chooser = wait_new_window_titled(known, "Remove Repository");
        shot(step);
        return chooser;
    };
    std::optional<Top_window> chooser = open_chooser("chooser");
    ASSERT_TRUE(chooser) << "File > Repository > Remove... brought no chooser";
    expect_sound_dialog(*chooser, *main, chooser_min_w, chooser_min_h, "the repository chooser");
    // Its label and a line for the model's repository.
    EXPECT_GE(text_lines_in(chooser->client).size(), 2u) << "the chooser lists no repository";
    // Escape: nothing is asked and nothing removed.
    input().key("Escape");
    EXPECT_TRUE(wait_gone(chooser->id));
    ASSERT_TRUE(wait_ready());

    // The model's repository, the first line: it stays, and a box says why.
    chooser = open_chooser("chooser-again");
    ASSERT_TRUE(chooser);
    input().key("Down");
    shot("model-chosen");
    std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> told = wait_new_dialog(known);
    shot("told");
    ASSERT_TRUE(told) << "choosing the model's repository said nothing";
    EXPECT_TRUE(wait_gone(chooser->id));
    expect_sound_dialog(*told, *main, 150, 60, "the box that keeps the model");
    input().key("Return");
    EXPECT_TRUE(wait_gone(told->id)) << "Enter left the box up";
    ASSERT_TRUE(wait_ready());
    shot("kept");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
