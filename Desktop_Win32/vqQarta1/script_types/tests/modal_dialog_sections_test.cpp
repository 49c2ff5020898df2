// A script that waits on a project's modal dialog shows the profiler the dialog's point for as long as
// the dialog runs, and the point it had before once the dialog is over, an error of the dialog's
// included; the dialog's answer reaches the script and "web_domodal_return".
#include "script_types/System_object.h"

#include "system_object_fixture.h"

#include "qvm_os/process_point.h"
#include "qvm_os/thread_heap.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kernel::script;

class Modal_dialog_sections : public System_object_project {
protected:
    void SetUp() override { System_object_project::SetUp(); }
    void TearDown() override {
        CRureVevDoc::SetModalUserDialogRunner(nullptr);
        Document_fixture::TearDown();
    }
    static std::int32_t point() { return Process_point::in_section(thread_heap()->thread_index); }
};

TEST_F(Modal_dialog_sections, TheDialogRunsInsideTheModalPointAndThePointBeforeComesBack) {
    const struct {
        const char* what;
        int answer;
        int thrown; // 0: none
        const char* result;
    } cases[] = {
        {"OK", 1, 0, "1 1"},
        {"a closing code", 7, 0, "7 7"},
        {"an error of the dialog", 1, 81, "2 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Process_point outer(process_point_wait_event);
        const std::int32_t before = point();
        std::int32_t during = -1;
        CRureVevDoc::SetModalUserDialogRunner(
            [&](CRureVevDoc&, const std::string&, const std::string&, qItem*, bool, bool, long, bool) -> int {
                during = point();
                if (c.thrown != 0)
                    throw_basic_exeption(c.thrown, "errore");
                return c.answer;
            });
        Qarta_vm_commander vm;
        vm.set_value("web_domodal_return", Value::from_long(0));
        const Value out =
            vm.evaluate_ui("system.DoModalUserDialog(\"Scheda\") & \" \" & web_domodal_return", Value());
        EXPECT_EQ(to_text(out), c.result);
        EXPECT_EQ(during,
                  Process_point::redirection(thread_heap()->thread_index)[process_point_modal_dialog]);
        EXPECT_EQ(point(), before);
    }
}

TEST_F(Modal_dialog_sections, AStopOfTheScriptLeavesTheDialogAndPutsThePointBack) {
    const std::int32_t before = point();
    CRureVevDoc::SetModalUserDialogRunner([&](CRureVevDoc&, const std::string&, const std::string&, qItem*,
                                              bool, bool, long,
                                              bool) -> int { throw_basic_exeption(252, "interrotto"); });
    Qarta_vm_commander vm;
    Value out;
    try {
        vm.execute_ui(out, "r = system.DoModalUserDialog(\"Scheda\")", Value());
        ADD_FAILURE() << "the stop reaches the script";
    } catch (const vq_exception& e) {
        EXPECT_EQ(e.code(), 252);
    }
    EXPECT_EQ(point(), before);
}

} // namespace
