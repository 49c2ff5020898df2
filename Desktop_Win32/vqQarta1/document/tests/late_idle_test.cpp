#include "document/late_idle.h"

#include "document_test_support.h"

#include "vqkernel/dataset/spreadsheet.h"

#include <sys/stat.h>

namespace {

using namespace vqdoc;

class Late_idle_work : public Document_fixture {
protected:
    // Hooks that write down what ran, in order.
    Late_idle_hooks hooks(CRureVevDoc* doc) {
        Late_idle_hooks h;
        h.post_close = [this] { m_log.push_back("close"); };
        h.run_file_daemons = [this] { m_log.push_back("daemons"); };
        h.save_project = [this, doc] {
            m_log.push_back(doc->IsFlagSet(late_kept_around_save) ? "save with 0x800" : "save");
        };
        h.commit_editor_input = [this] { m_log.push_back("editor input"); };
        h.invalidate_spreadsheets = [this] { m_log.push_back("spreadsheets"); };
        h.base_late_idle = [this] { m_log.push_back("base"); };
        h.message_box = [this](const std::string& text, unsigned type) {
            m_log.push_back("box " + std::to_string(type) + ": " + text);
            return 1;
        };
        return h;
    }
    std::vector<std::string> m_log;
    Late_idle m_idle;
};

TEST_F(Late_idle_work, RequestsRunInOrderAndTheirFlagsClear) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    qThread* thread = doc->GetCallingThread();
    ASSERT_TRUE(thread->has_open_transaction());
    doc->SetFlag(late_close_application | late_commit_transaction | late_save_project |
                 late_kept_around_save | late_cleared_each_pass);
    doc->SetIdleDeveloperAction(idle_commit_input | idle_commit_input_2 | idle_action_4);

    m_idle.run(*doc, hooks(doc));
    EXPECT_EQ(m_log, (std::vector<std::string>{"close", "daemons", "save", "editor input", "editor input",
                                               "spreadsheets", "base"}));
    EXPECT_FALSE(thread->has_open_transaction()) << "the commit request committed";
    EXPECT_TRUE(doc->IsFlagSet(late_close_application)) << "the close is asked until the window goes";
    EXPECT_TRUE(doc->IsFlagSet(late_kept_around_save)) << "0x800 is put back after the save";
    EXPECT_FALSE(doc->IsFlagSet(late_save_project));
    EXPECT_FALSE(doc->IsFlagSet(late_commit_transaction));
    EXPECT_FALSE(doc->IsFlagSet(late_cleared_each_pass));
    for (unsigned action : {idle_commit_input, idle_commit_input_2, idle_action_4})
        EXPECT_FALSE(doc->IsIdleDeveloperActionSet(action));
    doc->SetFlag(late_close_application, false);

    m_log.clear();
    m_idle.run(*doc, hooks(doc));
    EXPECT_EQ(m_log, (std::vector<std::string>{"daemons", "spreadsheets", "base"})) << "nothing asked";
}

TEST_F(Late_idle_work, LockReportTogglesTheDebugMode) {
    CRureVevDoc* doc = new_document();
    const auto toggle = [&] {
        doc->SetFlag(late_toggle_lock_report);
        m_idle.run(*doc, hooks(doc));
        EXPECT_FALSE(doc->IsFlagSet(late_toggle_lock_report)) << "the request is always cleared";
    };

    toggle(); // no file name: nothing
    EXPECT_FALSE(m_idle.lock_report().is_on());
    EXPECT_FALSE(doc->GetDebugMode());

    m_idle.lock_report().set_file_name(path("locks.txt"));
    doc->SetDebugMode(true);
    toggle();
    EXPECT_TRUE(m_idle.lock_report().is_on());
    EXPECT_TRUE(doc->GetDebugMode());
    EXPECT_TRUE(std::filesystem::exists(path("locks.txt")));
    toggle();
    EXPECT_FALSE(m_idle.lock_report().is_on());
    EXPECT_FALSE(doc->GetDebugMode()) << "the next toggle switches the debug mode off";

    // A name that cannot be opened is told once and the report stays off.
    m_log.clear();
    m_idle.lock_report().set_file_name(path("no/such/folder/locks.txt"));
    toggle();
    EXPECT_FALSE(m_idle.lock_report().is_on());
    const std::string expected = "box 16: Can't create file for locking report: '" +
                                 path("no/such/folder/locks.txt") +
                                 "'.\nRun system.StartReportLocks again with valid file name.";
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), expected), m_log.end());
    EXPECT_FALSE(doc->GetDebugMode());
}

// The document's own pass, as the application's idle runs it: the file daemons, the grids' collected
// repaints and the developer actions are taken every pass, whatever else is asked.
TEST_F(Late_idle_work, TheDocumentsPassRunsTheDaemonsTheGridRepaintsAndTheDeveloperActions) {
    struct Grids : Spreadsheet_interface {
        void cells_changed(const iSpreadsheet&, int, int, int, int) override {}
        void flush_invalid_rects() override { ++flushed; }
        int flushed = 0;
    } grids;
    Spreadsheet_interface* const installed = spreadsheet_interface;
    spreadsheet_interface = &grids;
    CRureVevDoc* doc = new_planning_project({"Dig"});
    int daemons = 0;
    const int first = doc->AddFileDeamonHandler([&](CVQSuperDoc& d) {
        EXPECT_EQ(&d, doc);
        ++daemons;
    });
    // A handler that leaves during the pass does not stop the others.
    int second_ran = 0;
    int second = 0;
    second = doc->AddFileDeamonHandler([&](CVQSuperDoc& d) {
        ++second_ran;
        d.RemoveFileDeamonHandler(second);
    });
    doc->SetIdleDeveloperAction(idle_commit_input | idle_commit_input_2 | idle_action_4);

    doc->OnLateIdle();
    EXPECT_EQ(daemons, 1);
    EXPECT_EQ(second_ran, 1);
    EXPECT_EQ(grids.flushed, 1);
    for (unsigned action : {idle_commit_input, idle_commit_input_2, idle_action_4})
        EXPECT_FALSE(doc->IsIdleDeveloperActionSet(action)) << action;

    doc->OnLateIdle();
    EXPECT_EQ(daemons, 2);
    EXPECT_EQ(second_ran, 1) << "a handler that removed itself is gone";
    EXPECT_EQ(grids.flushed, 2);
    doc->RemoveFileDeamonHandler(first);
    doc->OnLateIdle();
    EXPECT_EQ(daemons, 2);
    spreadsheet_interface = installed;
}

} // namespace
