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
    auto w = wait_title("page Progetto | Site A | Dig");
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
    w = wait_title("page Progetto | Site B | Dig");
    shot("03-name-typed");
    ASSERT_TRUE(w) << "the typed name did not reach the project";

    // One down in the tree: the activities sheet.
    m_input->key("Down");
    w = wait_title("page Attività | Site B | Dig", "| cell ");
    ASSERT_TRUE(w) << "the activities page did not show";
    ASSERT_TRUE(wait_painted(*w));
    shot("04-activities");
    click_at(*w, "cell");
    m_input->key("F2");
    m_input->type("Excavate");
    m_input->key("Return");
    w = wait_title("page Attività | Site B | Excavate");
    shot("05-sheet-typed");
    EXPECT_TRUE(w) << "the typed activity name did not reach the project";
}

TEST_P(FormsOnDisplay, TheProjectPagesIconsRenameActivitiesAndItsToolbarRunsAnOperation) {
    start_demo();
    auto w = wait_title("page Progetto | Site A | Dig", "| tool ");
    ASSERT_TRUE(w) << "the project page showed no toolbar";
    ASSERT_TRUE(wait_painted(*w));
    shot("21-icons");

    // A click selects the first activity's icon; F2 opens its label for typing and Return renames it.
    click_at(*w, "icon");
    m_input->key("F2");
    m_input->type("Excavate");
    wait_until([] { return false; }, 300ms);
    shot("22-label-typing");
    m_input->key("Return");
    w = wait_title("page Progetto | Site A | Excavate");
    ASSERT_TRUE(w) << "the edited label did not rename the activity";
    shot("23-renamed");

    // The toolbar's button runs the project's operation: an activity is added.
    ASSERT_TRUE(w->title.find("| activities 2") != std::string::npos) << w->title;
    click_at(*w, "tool");
    w = wait_title("page Progetto | Site A | Excavate", "| activities 3");
    EXPECT_TRUE(w) << "the toolbar's operation did not run";
    // The icon set follows: the added activity gets its icon.
    w = wait_title("page Progetto | Site A | Excavate", "| icons 3 ");
    ASSERT_TRUE(w) << "the added activity got no icon";
    ASSERT_TRUE(wait_painted(*w));
    shot("24-added");
}

TEST_P(FormsOnDisplay, ARightClickOnAnActivitysIconOffersItsOperationsAndRunsTheOneChosen) {
    start_demo();
    auto w = wait_title("page Progetto | Site A | Dig", "| icon ");
    ASSERT_TRUE(w) << "the project page showed no icons";
    ASSERT_TRUE(wait_painted(*w));
    ASSERT_TRUE(w->title.find("| progress 100") == std::string::npos) << w->title;
    const auto [x, y] = point_in_title(*w, "icon");
    ASSERT_GE(x, 0) << w->title;
    m_input->click(x, y, 3);
    wait_until([] { return false; }, 300ms);
    shot("25-icon-menu");
    // "Mark as complete" comes first: the activity has not started.
    m_input->key("Down");
    m_input->key("Return");
    w = wait_title("page Progetto | Site A | Dig", "| progress 100");
    shot("26-icon-menu-ran");
    EXPECT_TRUE(w) << "the chosen operation did not run on the activity";
}

TEST_P(FormsOnDisplay, APageAskedForAgainShowsTheChangedName) {
    start_demo();
    auto w = wait_title("page Progetto | Site A", "| shown Site A");
    ASSERT_TRUE(w) << "the project page did not show";
    ASSERT_TRUE(wait_painted(*w));
    click_at(*w, "tree");
    m_input->key("F6");
    w = wait_title("page Progetto | Site Z", "| shown Site Z");
    shot("13-page-refreshed");
    EXPECT_TRUE(w) << "the page still shows the old name";
}

TEST_P(FormsOnDisplay, ARightClickOnTheTypeFoldersAddsAFolderByItsDialog) {
    start_demo();
    auto w = wait_title("page Progetto", "| folders 0 ");
    ASSERT_TRUE(w) << "the project page did not show";
    ASSERT_TRUE(wait_painted(*w));
    const auto [x, y] = point_in_title(*w, "folders 0");
    ASSERT_GE(x, 0) << w->title;
    m_input->click(x, y, 3);
    wait_until([] { return false; }, 300ms);
    shot("06-folder-menu");
    // "Add Folder" is the menu's only command; the text-entry dialog, which has no title, asks for the
    // name.
    m_input->key("Down");
    m_input->key("Return");
    const auto dialog =
        wait_window([&](const Top_window& t) { return t.id != w->id && !t.override_redirect; });
    ASSERT_TRUE(dialog) << "the name was not asked for";
    m_input->type("Bridges");
    shot("07-folder-name");
    // Tab moves on to OK, which the space bar presses.
    m_input->key("Tab");
    m_input->key("space");
    w = wait_title("page Progetto", "| folders 1 ");
    shot("08-folder-added");
    ASSERT_TRUE(w) << "no folder was added";
    EXPECT_NE(w->title.find("| named Bridges"), std::string::npos)
        << "the typed name was not taken: " << w->title;

    // The folder's menu: "New Type", then "Add Type", whose dialog lists the project's types.
    w = wait_title("page Progetto", "| filed 0");
    ASSERT_TRUE(w) << "the folder's entry is not listed";
    const auto [fx, fy] = point_in_title(*w, "folder");
    m_input->click(fx, fy, 3);
    wait_until([] { return false; }, 300ms);
    shot("29-type-folder-menu");
    m_input->key("Down");
    m_input->key("Down");
    m_input->key("Return");
    const auto shown = wait_title("Select type");
    ASSERT_TRUE(shown) << "the type was not asked for";
    wait_until([] { return false; }, 300ms);
    shot("30-type-selection");
    // Down chooses the first line; Return in the list presses the default button, OK.
    m_input->key("Down");
    m_input->key("Return");
    w = wait_title("page Progetto", "| filed 1");
    shot("31-type-filed");
    ASSERT_TRUE(w) << "the chosen type was not filed";

    // The filed type's menu: the operations of its type first, then "Remove Type From Folder", which is
    // the last entry (Up from the top goes round to it).
    const auto [tx, ty] = point_in_title(*w, "filed type");
    ASSERT_GE(tx, 0) << w->title;
    m_input->click(tx, ty, 3);
    wait_until([] { return false; }, 300ms);
    shot("32-filed-type-menu");
    m_input->key("Up");
    m_input->key("Return");
    w = wait_title("page Progetto", "| filed 0");
    shot("33-type-removed");
    EXPECT_TRUE(w) << "the type was not removed from the folder";
}

TEST_P(FormsOnDisplay, AFieldOfAGeneratedPageIsKeptAsAPageTemplateTheItemThenShowsOn) {
    start_demo();
    auto w = wait_title("page Progetto", "| kept 0");
    ASSERT_TRUE(w) << "the project page did not show";
    ASSERT_TRUE(wait_painted(*w));
    // Two down in the tree: the resources sheet; a double click on its row shows the resource on a
    // page generated from its type.
    click_at(*w, "tree");
    m_input->key("Down");
    m_input->key("Down");
    w = wait_title("page Risorse", "| cell ");
    ASSERT_TRUE(w) << "the resources page did not show";
    const auto [cx, cy] = point_in_title(*w, "cell");
    m_input->double_click(cx, cy);
    w = wait_title("page ", "| generated | kept 0");
    ASSERT_TRUE(w) << "the resource's generated page did not show";
    ASSERT_TRUE(wait_painted(*w));
    shot("09-generated");

    // The name box's menu keeps a page for the property; a message says so.
    const auto [nx, ny] = point_in_title(*w, "name");
    ASSERT_GE(nx, 0) << w->title;
    m_input->click(nx, ny, 3);
    wait_until([] { return false; }, 300ms);
    shot("10-page-menu");
    m_input->key("Down");
    m_input->key("Return");
    wait_until([] { return false; }, 300ms);
    shot("11-template-message");
    m_input->key("Return");
    w = wait_title("page ", "| kept 1");
    ASSERT_TRUE(w) << "no template was kept";

    // Back on the resources sheet, the resource now shows on the kept page.
    click_at(*w, "tree");
    m_input->key("Down");
    m_input->key("Down");
    w = wait_title("page Risorse", "| cell ");
    ASSERT_TRUE(w);
    const auto [rx, ry] = point_in_title(*w, "cell");
    m_input->double_click(rx, ry);
    w = wait_title("page Resource_Name");
    ASSERT_TRUE(w) << "the kept template was not used";
    ASSERT_TRUE(wait_painted(*w));
    shot("12-kept-page");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, FormsOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
