// "gui" over the thread's views: the active one's presentation and refresh, the views found by a
// presentation's id or name, the list of what they show, and the members in their table's order.
#include "script_types/Presentation_script_type.h"
#include "script_types_fixture.h"

#include "presentation/Presentation_contract.h"

#include "vqcore/update_request.h"
#include "vqcore/view_holders.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

// A view as the program's views are: among the thread's views while it lives; it shows the header's
// presentation, or nothing without one.
class Shown_view : public User_assistance_interface {
public:
    explicit Shown_view(Presentation_header* header) : m_header(header) { join_view_holders(this); }
    ~Shown_view() override {
        (void)thread_update_requests()->take(this);
        leave_view_holders(this);
    }
    Shown_view(const Shown_view&) = delete;
    Shown_view& operator=(const Shown_view&) = delete;
    long get_presentation_info(Presentation_info_record* record) override {
        if (m_header == nullptr)
            return 0;
        record->header = m_header;
        record->contract = m_contract.get();
        return 1;
    }

private:
    Presentation_header* m_header;
    ipointer<Presentation_contract> m_contract{new Presentation_contract()};
};

class Gui_views : public Script_types_fixture {
protected:
    void TearDown() override {
        set_active_view_holder(nullptr);
        Script_types_fixture::TearDown();
    }
    Presentation_header planning{Presentation_signature_string(vq_string("Planning")), 0};
    Presentation_header costs{Presentation_signature_id(42), 0};
};

TEST_F(Gui_views, DescribingListsWhatEachViewShowsNumberedNewestFirst) {
    EXPECT_EQ(to_text(run("return gui.DescribeActivePresentations()")),
              "\n Currently there is no active presentation.\n");
    {
        Shown_view shows_planning(&planning), empty_a(nullptr), empty_b(nullptr);
        EXPECT_EQ(to_text(run("return gui.DescribeActivePresentations()")), "\n3. Planning")
            << "views that show nothing count";
        Shown_view shows_costs(&costs);
        EXPECT_EQ(to_text(run("return gui.DescribeActivePresentations()")), "\n1. 42\n4. Planning");
    }
    {
        Shown_view empty(nullptr);
        EXPECT_EQ(to_text(run("return gui.DescribeActivePresentations()")), "")
            << "views, none of which shows a presentation";
    }
}

TEST_F(Gui_views, APresentationIsFoundByIdOrNameOverEveryViewThatShowsIt) {
    Shown_view older(&planning), other(&costs), newer(&planning);
    const struct {
        const char* signature;
        int views; // -1: no object
    } cases[] = {
        {"\"Planning\"", 2}, {"42", 1}, {"\"Plan\"", -1}, {"7", -1}, {"true", -1}, {"null", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        const Value found = run(std::string("return gui.FindActivePresentation(") + c.signature + ")");
        auto* p = dynamic_cast<script_types::iPresentation*>(found.object());
        if (c.views < 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->refresh_views(0x1008, script_types::iPresentation::gate_none), c.views);
        for (Shown_view* v : {&older, &other, &newer})
            (void)thread_update_requests()->take(v);
    }
    // The views are walked from the newest; each one found after the first goes to the head of the
    // object's views, which are refreshed from the head.
    const Value found = run("return gui.FindActivePresentation(\"Planning\")");
    auto* p = dynamic_cast<script_types::iPresentation*>(found.object());
    ASSERT_NE(p, nullptr);
    while (thread_update_requests()->take_due(0)) {
    }
    p->refresh_views(0x1008, script_types::iPresentation::gate_none);
    std::vector<const User_assistance_interface*> queued;
    while (const std::unique_ptr<Update_content_commands> entry = thread_update_requests()->take_due(0))
        queued.push_back(entry->target());
    const User_assistance_interface* first = &older;
    const User_assistance_interface* second = &newer;
    EXPECT_EQ(queued, (std::vector{first, second}));
}

TEST_F(Gui_views, TheActiveViewGivesItsPresentationAndTakesOneRefreshPerDepth) {
    Shown_view sheet(&planning), blank(nullptr);
    EXPECT_TRUE(run("return gui.GetActivePresentation()").is_nullish()) << "no view was active yet";
    run("gui.RefreshActiveView()");
    EXPECT_EQ(thread_update_requests()->find(&sheet), nullptr);

    set_active_view_holder(&blank);
    EXPECT_TRUE(run("return gui.GetActivePresentation()").is_nullish()) << "the active view shows nothing";
    set_active_view_holder(&sheet);
    const Value active = run("return gui.GetActivePresentation()");
    auto* p = dynamic_cast<script_types::iPresentation*>(active.object());
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->contract(), nullptr);

    const struct {
        const char* call;
        std::uint32_t command;
    } refreshes[] = {{"gui.RefreshActiveView()", 0x101F},
                     {"gui.RefreshActiveView(0)", 0x1001},
                     {"gui.RefreshActiveView(1)", 0x1008},
                     {"gui.RefreshActiveView(5)", 0x101F}};
    for (const auto& r : refreshes) {
        SCOPED_TRACE(r.call);
        run(r.call);
        run(r.call);
        std::unique_ptr<Update_content_commands> queued = thread_update_requests()->take(&sheet);
        ASSERT_NE(queued, nullptr);
        EXPECT_TRUE(queued->has_command(r.command));
        EXPECT_EQ(queued->command_count(), 1) << "twice in a row queues the command once";
    }
}

TEST_F(Gui_views, TheMembersStandInTheirTablesOrder) {
    const Script_type* gui = ns->find_type("GUI");
    ASSERT_NE(gui, nullptr);
    std::vector<std::string> names;
    for (const auto& m : gui->members())
        names.push_back(m->name);
    const std::vector<std::string> expected = {"GetTreeDefinition",
                                               "SetTreeDefinition",
                                               "SetupColorPalette",
                                               "SwitchOffSupertrees",
                                               "SwitchOnSupertrees",
                                               "tt",
                                               "GetActivePresentation",
                                               "FindActivePresentation",
                                               "DescribeActivePresentations",
                                               "RefreshActiveView",
                                               "CopyCollectorCodeFromPattern",
                                               "GetMainPageWidth",
                                               "GetMainPageHeight",
                                               "ResetSplitGridScrollbars",
                                               "StoreSelection",
                                               "RestoreSelection",
                                               "RequestRestoreSelectionAfterRefresh",
                                               "DoNotInformSensorsForModal",
                                               "GetCurrentRowsNoWithinXYCell",
                                               "ShiftRowsInXYSpreadsheetCell",
                                               "GetXYSpreadsheetCellActiveRowsAreaHeight",
                                               "GetXYSpreadsheetCellCurrentVerticalShift",
                                               "GetXYSpreadsheetCellHeaderHeight",
                                               "GotoPageOnXYSpreadsheetCell",
                                               "ForceOleObjectsRelinkOnActiveView"};
    EXPECT_EQ(names, expected);
}

} // namespace
