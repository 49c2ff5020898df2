// The project document's own debugger: made with the document and hooked into its machine, the
// repositories' modules loaded when the project is set up, a breakpoint in a module stopping a script
// that calls it, and a quit during the break reaching the application with the document closing cleanly.
#include "document_test_support.h"

#include "qvm_os/app_state.h"
#include "script_ide/CBasicDebugger.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Document_debugger.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// "return days" of ActivityDays in the default repository's "Planning" module.
constexpr int return_days_line = 5;

class DocumentDebugger : public Document_fixture {
protected:
    // A planning project with two activities, the modules loaded as the set-up loads them.
    CRureVevDoc* project() {
        CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
        doc->PostLoadSetup(1);
        return doc;
    }
    kernel::script::Script_machine& machine(CRureVevDoc* doc) {
        return doc->GetBasicInterpreter()->machine();
    }
    // Runs the text on the project item; false when it ended with an error.
    bool run(CRureVevDoc* doc, const std::string& text, kernel::script::Value& result) {
        Qvm_interpreter* vm = doc->GetBasicInterpreter();
        vm->SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(project_item())));
        const bool ok = vm->Evaluate(result, text, VM_EXECUTE);
        vm->SetSelfRef(kernel::script::Value());
        return ok;
    }
    // Each stop is recorded and answered by `answer` (which posts what the user would press).
    void on_break(CRureVevDoc* doc, std::function<void(CDebuggerWnd&)> answer) {
        CDbgWndManager& manager = doc->GetScriptDebugger()->manager();
        manager.GetViewer();
        ASSERT_NE(manager.window(), nullptr);
        manager.window()->break_shown = [this, &manager, answer] {
            CDebuggerWnd& w = *manager.window();
            stops.push_back(w.GetModuleCaption().str() + ":" +
                            std::to_string(w.source_editor().get_execution_line() + 1));
            answer(w);
        };
    }
    std::vector<std::string> stops;
};

TEST_F(DocumentDebugger, ABreakpointInARepositoryModuleStopsTheScriptsThatCallIt) {
    CRureVevDoc* doc = project();
    Document_script_debugger* owned = doc->GetScriptDebugger();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(machine(doc).debugger, &owned->debugger().hooks())
        << "the document's debugger is the machine's";
    EXPECT_TRUE(owned->load_errors().empty());
    const int module = machine(doc).ns().find_module("Planning");
    ASSERT_GT(module, 0) << "the set-up loads the repository's modules";

    owned->debugger().hooks().set_breakpoint(module, return_days_line);
    on_break(doc, [](CDebuggerWnd& w) { PostMessageA(w.hwnd(), WM_KEYDOWN, VK_F5, 0); });
    kernel::script::Value result;
    ASSERT_TRUE(run(doc, "TotalDays(self)", result));
    const std::vector<std::string> expected{"Planning:5", "Planning:5"};
    EXPECT_EQ(stops, expected) << "one stop per activity";
    EXPECT_EQ(debugger_loop_active, 0);
    EXPECT_FALSE(IsWindowVisible(owned->manager().window()->hwnd())) << "Go hides the window again";
}

TEST_F(DocumentDebugger, QuitDuringABreakReachesTheApplicationAndTheDocumentClosesCleanly) {
    CRureVevDoc* doc = project();
    kernel::script::Script_machine& m = machine(doc);
    const int module = m.ns().find_module("Planning");
    ASSERT_GT(module, 0);
    doc->GetScriptDebugger()->debugger().hooks().set_breakpoint(module, return_days_line);
    on_break(doc, [](CDebuggerWnd&) { PostQuitMessage(4); });
    kernel::script::Value result;
    EXPECT_FALSE(run(doc, "TotalDays(self)", result)) << "the script is stopped";
    EXPECT_EQ(stops.size(), 1u) << "no second wait once the program is closing";
    EXPECT_EQ(m.depth(), 0);
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0) << "the quit is left for the application's loop";
    EXPECT_EQ(msg.wParam, 4u);
    // The application's loop then ends and closes its documents.
    global_app_state.set_state(Global_app_state::closing, true);
    doc->OnCloseDocument();
    global_app_state.set_state(Global_app_state::closing, false);
    EXPECT_EQ(m.debugger, nullptr) << "no machine keeps a debugger that is gone";
}

} // namespace
