// A script asks for the lock report with system.StartReportLocks and system.StopReportLocks: the
// report goes on or off at the next quiet moment of the project, never while a script runs, and a file
// that cannot be written is told then.
#include "script_types/System_object.h"

#include "system_object_fixture.h"

#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace kernel::script;

class Report_locks : public System_object_project {
protected:
    void SetUp() override {
        System_object_project::SetUp();
        // The application's late idle, asked for from inside a running script.
        Script_machine::current().ns().system().set_function(
            "TestQuietMoment",
            [this](Script_machine&, Args) {
                m_doc->OnLateIdle();
                return Value::null();
            },
            0, 0);
    }
    void run(const std::string& text) {
        Qarta_vm_commander vm;
        Value result;
        vm.execute_ui(result, text, Value());
    }
    bool on() const { return m_doc->GetLateIdle().lock_report().is_on(); }
};

TEST_F(Report_locks, TheReportFollowsTheScriptsRequestsAtTheNextQuietMoment) {
    const std::string file = path("locks.txt");
    const std::string bad = path("no/such/folder/locks.txt");
    const std::string head = "Can't create file for locking report: '";
    const std::string tail = "'.\nRun system.StartReportLocks again with valid file name.";
    const struct {
        const char* what;
        std::string script;
        bool debug_before;
        bool on_after;
        bool debug_after;
        std::string box; // "" for none
    } cases[] = {
        {"an empty name does nothing", "system.StartReportLocks(\"\")", false, false, false, ""},
        {"a writable file switches it on", "system.StartReportLocks(\"" + file + "\")", false, true, true,
         ""},
        {"a second start keeps it on", "system.StartReportLocks(\"" + file + "\")", true, true, true, ""},
        {"stop switches it and the debug mode off", "system.StopReportLocks()", true, false, false, ""},
        {"a stop while off changes nothing", "system.StopReportLocks()", false, false, false, ""},
        {"the debug mode already on stays on", "system.StartReportLocks(\"" + file + "\")", true, true, true,
         ""},
        {"stop after that switches it off", "system.StopReportLocks()", true, false, false, ""},
        {"an unwritable file is told and the report stays off", "system.StartReportLocks(\"" + bad + "\")",
         false, false, false, head + bad + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->SetDebugMode(c.debug_before);
        m_app->boxes.clear();
        run(c.script);
        m_doc->OnLateIdle();
        EXPECT_EQ(on(), c.on_after);
        EXPECT_EQ(m_doc->GetDebugMode(), c.debug_after);
        EXPECT_FALSE(m_doc->IsFlagSet(0x10000000)) << "the request is cleared whatever it found";
        if (c.box.empty())
            EXPECT_TRUE(m_app->boxes.empty());
        else
            EXPECT_EQ(m_app->boxes, std::vector<std::string>{c.box});
    }
    EXPECT_TRUE(std::filesystem::exists(file));
}

// While a script runs, the switch and the other requests that need the script machine wait; the
// requests of every pass are carried out all the same.
TEST_F(Report_locks, RequestsWaitWhileAScriptRuns) {
    int daemons = 0;
    m_doc->AddFileDeamonHandler([&](CVQSuperDoc&) { ++daemons; });
    const std::string file = path("locks.txt");
    run("system.StartReportLocks(\"" + file + "\")\nsystem.TestQuietMoment()");
    EXPECT_EQ(daemons, 1) << "the file daemons run in every pass";
    EXPECT_FALSE(on()) << "no switch while the script runs";
    EXPECT_TRUE(m_doc->IsFlagSet(0x10000000)) << "the request waits";
    m_doc->OnLateIdle();
    EXPECT_TRUE(on());
    EXPECT_EQ(daemons, 2);
}

} // namespace
