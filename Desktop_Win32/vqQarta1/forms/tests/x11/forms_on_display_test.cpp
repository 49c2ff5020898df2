// The project's pages on a real X server: a person clicks the explorer's tree, types a name into the
// project page's edit box and into the activities sheet. With and without a window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace x11test;

class FormsOnDisplay : public Demo_on_display {
protected:
    FormsOnDisplay() : Demo_on_display(VQ_FORMS_DEMO, "forms") {}
};

TEST_P(FormsOnDisplay, TreeClicksShowPagesAndTypedValuesReachTheProject) {
    start_demo();
    auto w = wait_title("page Project | Site A | Dig");
    ASSERT_TRUE(w) << "the project page did not show";
    ASSERT_TRUE(wait_painted(*w));
    shot("01-project");

    // The project page's name box. A click opens it with its text selected; what is typed replaces it and
    // goes in when the focus leaves (a click on the tree's first entry, the page shown already).
    click_at(*w, "name");
    m_input->type("Site B");
    wait_until([] { return false; }, 300ms);
    shot("02-typing");
    click_at(*w, "tree");
    w = wait_title("page Project | Site B | Dig");
    shot("03-name-typed");
    ASSERT_TRUE(w) << "the typed name did not reach the project";

    // One down in the tree: the activities sheet.
    m_input->key("Down");
    w = wait_title("page Activities | Site B | Dig", "| cell ");
    ASSERT_TRUE(w) << "the activities page did not show";
    ASSERT_TRUE(wait_painted(*w));
    shot("04-activities");
    click_at(*w, "cell");
    m_input->key("F2");
    m_input->type("Excavate");
    m_input->key("Return");
    w = wait_title("page Activities | Site B | Excavate");
    shot("05-sheet-typed");
    EXPECT_TRUE(w) << "the typed activity name did not reach the project";
}

TEST_P(FormsOnDisplay, ARightClickOnTheTypeFoldersAddsAFolderByItsDialog) {
    start_demo();
    auto w = wait_title("page Project", "| folders 0 ");
    ASSERT_TRUE(w) << "the project page did not show";
    ASSERT_TRUE(wait_painted(*w));
    const auto [x, y] = point_in_title(*w, "folders 0");
    ASSERT_GE(x, 0) << w->title;
    m_input->click(x, y, 3);
    wait_until([] { return false; }, 300ms);
    shot("06-folder-menu");
    // "Add Folder" is the menu's only command; its dialog asks for the name.
    m_input->key("Down");
    m_input->key("Return");
    const auto dialog = wait_titled("Type Folder");
    ASSERT_TRUE(dialog) << "the name was not asked for";
    m_input->type("Bridges");
    shot("07-folder-name");
    // Its OK button, the first of the two at its bottom right.
    m_input->click(dialog->client.x + dialog->client.w * 134 / 220, dialog->client.bottom() - 30);
    w = wait_title("page Project", "| folders 1 ");
    shot("08-folder-added");
    ASSERT_TRUE(w) << "no folder was added";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, FormsOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
