// A repository module edited in its own window: F9 there sets a breakpoint the document's debugger
// stops at, Ctrl+S writes the module item, the machine and the repository file, a syntax error keeps
// the text and the working module, and closing asks about changes.
#include "document_test_support.h"
#include "script_ide/tests/program_system_stubs.h"

#include "script_ide/CBasicDebugger.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Document_debugger.h"
#include "script_ide/Script_module_window.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/input_injection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "return days" of ActivityDays in the default repository's "Planning" module.
constexpr int return_days_line = 5;

void pump() {
    MSG msg{};
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

void press(std::initializer_list<UINT> keys) {
    for (UINT k : keys)
        win32::inject_key(k, true);
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
        win32::inject_key(*k, false);
    pump();
}

class ModuleWindow : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        doc = new_planning_project({"Dig", "Pour"});
        doc->PostLoadSetup(1);
        debugger = doc->GetScriptDebugger();
        ASSERT_NE(debugger, nullptr);
        // The model's set-up calls system functions the shell gives; here they do nothing.
        stub_program_system_functions(machine().ns());
        module = machine().ns().find_module("Planning");
        ASSERT_GT(module, 0);
    }
    kernel::script::Script_machine& machine() { return doc->GetBasicInterpreter()->machine(); }
    Script_module_window* open_planning(int line = 0) {
        Script_module_window* w = debugger->module_windows().open("Planning", line);
        EXPECT_NE(w, nullptr);
        return w;
    }
    bool run(const std::string& text, kernel::script::Value& result) {
        Qvm_interpreter* vm = doc->GetBasicInterpreter();
        vm->SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(project_item())));
        const bool ok = vm->Evaluate(result, text, VM_EXECUTE);
        vm->SetSelfRef(kernel::script::Value());
        return ok;
    }
    qItem* planning_item() const {
        qType* type = qEngine_resources::instance().get_qtype("s_Module");
        qCollection* all = type->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i)
            if (all->GetAt(i)->getQString("Name").str() == "Planning")
                return all->GetAt(i);
        return nullptr;
    }
    std::string repository_file() const {
        const qItem* item = planning_item();
        return m_archive.repositories().at(static_cast<std::size_t>(item->origin()) - 1);
    }

    CRureVevDoc* doc = nullptr;
    Document_script_debugger* debugger = nullptr;
    int module = 0;
};

TEST_F(ModuleWindow, F9InTheModuleWindowSetsABreakpointTheDocumentsDebuggerStopsAt) {
    EXPECT_EQ(Script_module_windows::module_names(),
              (std::vector<std::string>{"Lessons", "Planning", "Planning histograms", "Settings", "Views"}));
    EXPECT_EQ(debugger->module_windows().open("NoSuchModule"), nullptr);
    Script_module_window* w = open_planning(return_days_line);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(::IsWindowVisible(w->hwnd()));
    EXPECT_EQ(w->title(), "Modulo Planning");
    EXPECT_EQ(::GetFocus(), w->source().hwnd());
    EXPECT_EQ(debugger->module_windows().open("Planning"), w) << "one window per module";

    press({VK_F9});
    kernel::script::Script_debugger& hooks = debugger->debugger().hooks();
    ASSERT_TRUE(hooks.has_breakpoint(module, return_days_line)) << "F9 sets it on the caret line";

    std::vector<int> stops;
    CDbgWndManager& manager = debugger->manager();
    manager.GetViewer();
    manager.window()->break_shown = [&] {
        stops.push_back(manager.window()->source_editor().get_execution_line() + 1);
        ::PostMessageA(manager.window()->hwnd(), WM_KEYDOWN, VK_F5, 0);
    };
    kernel::script::Value result;
    ASSERT_TRUE(run("TotalDays(self)", result));
    EXPECT_EQ(stops, (std::vector<int>{return_days_line, return_days_line})) << "once per activity";

    ::SetFocus(w->source().hwnd());
    press({VK_F9});
    EXPECT_FALSE(hooks.has_breakpoint(module, return_days_line)) << "a second F9 clears it";
    EXPECT_FALSE(w->is_modified()) << "breakpoints are no change to the text";
}

TEST_F(ModuleWindow, CtrlSStoresTheModuleInItsItemTheMachineAndTheRepositoryFile) {
    Script_module_window* w = open_planning();
    ASSERT_NE(w, nullptr);
    const std::string file = repository_file();
    const std::string before = read(file);
    w->source().editor().replace_range(0, 0, "function Seven()\n  return 7\nend function\n");
    EXPECT_TRUE(w->is_modified());
    EXPECT_EQ(w->title(), "Modulo Planning *");

    const std::string typed = w->source().editor().get_text().str();
    press({VK_CONTROL, 'S'});
    const Script_module_window::Save_result& r = w->last_save();
    EXPECT_TRUE(r.saved && r.compiled && r.stored) << r.message;
    EXPECT_FALSE(w->is_modified());
    EXPECT_EQ(w->title(), "Modulo Planning");
    EXPECT_EQ(w->source().editor().get_text().str(), typed) << "Ctrl+S types nothing";
    EXPECT_NE(planning_item()->getQString("Source").str().find("function Seven()"), std::string::npos);
    kernel::script::Value result;
    ASSERT_TRUE(run("Seven()", result));
    EXPECT_EQ(kernel::script::to_text(result), "7") << "the machine runs the saved text";
    const std::string after = read(file);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("function Seven()"), std::string::npos) << "the repository file holds the new text";
}

TEST_F(ModuleWindow, ASyntaxErrorKeepsTheTextAndTheModuleThatRan) {
    Script_module_window* w = open_planning();
    ASSERT_NE(w, nullptr);
    w->source().editor().replace_range(0, 0, "function Broken(\n");
    const Script_module_window::Save_result r = w->save();
    EXPECT_TRUE(r.saved) << "what was typed is kept";
    EXPECT_FALSE(r.compiled);
    EXPECT_EQ(r.line, 1);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(w->source().editor().get_caret().display_line, 0) << "the caret goes to the error";
    EXPECT_NE(planning_item()->getQString("Source").str().find("function Broken("), std::string::npos);
    kernel::script::Value result;
    EXPECT_TRUE(run("Scaled(2, 3)", result)) << "the module that compiled before still runs";
    EXPECT_EQ(kernel::script::to_text(result), "6");
}

TEST_F(ModuleWindow, F5RunsTheRoutineAtTheCaretOnTheProjectAndReportsIt) {
    Script_module_window* w = open_planning();
    ASSERT_NE(w, nullptr);
    std::vector<std::string> reports;
    w->report = [&](const std::string& module, bool ok, int line, const std::string&) {
        reports.push_back(module + (ok ? " ok " : " error ") + std::to_string(line));
    };
    w->run_self = [this] {
        return kernel::script::Value::from_object(kernel::binding::item_object(project_item()));
    };
    w->source().editor().replace_range(0, 0,
                                       "' tools\n"
                                       "function Count()\n  return self.Activities.count\nend function\n"
                                       "function Fails()\n  return self.NoSuchMember\nend function\n"
                                       "function Twice(n)\n  return n * 2\nend function\n");
    struct Case {
        const char* what;
        int line;
        bool ran, ok;
        const char* said; // in the value or the reason
        int error_line;
    };
    const Case cases[] = {
        {"a function without parameters gives its value", 3, true, true, "2", 0},
        {"an error is told with its line", 6, true, false, "NoSuchMember", 6},
        {"a routine that needs arguments is not run", 9, false, false, "parametri", 0},
        {"outside any routine nothing runs", 1, false, false, "routine", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->go_to_line(c.line);
        const Script_module_window::Run_result r = w->run_routine_at_caret();
        EXPECT_EQ(r.ran, c.ran);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_NE(r.message.find(c.said), std::string::npos) << r.message;
        EXPECT_EQ(r.line, c.error_line);
    }
    EXPECT_FALSE(w->is_modified()) << "the text was saved before the first run";
    EXPECT_EQ(reports, (std::vector<std::string>{"Planning ok 0", "Planning ok 0", "Planning error 6"}))
        << "the save, then the two runs";
    // F5 reaches the window's key handling.
    w->go_to_line(3);
    press({VK_F5});
    EXPECT_EQ(reports.size(), 4u);
}

// A routine run from the window that fails halfway leaves the project as it was: nothing of its half
// waits in the open transaction for the next commit, and no undo step is added. One that ends well is
// one undo step, as before.
TEST_F(ModuleWindow, ARoutineThatFailsHalfwayLeavesTheProjectAsItWas) {
    Script_module_window* w = open_planning();
    ASSERT_NE(w, nullptr);
    w->run_self = [this] {
        return kernel::script::Value::from_object(kernel::binding::item_object(project_item()));
    };
    w->source().editor().replace_range(0, 0,
                                       "sub ByZero()\n  self.Activities.at(1).Name = \"HALF DONE\"\n"
                                       "  dim z\n  z = 0\n  self.Name = 1 / z\nend sub\n"
                                       "sub Unknown()\n  self.Activities.at(1).Name = \"HALF DONE\"\n"
                                       "  self.Activities.CreateNewElement(\"element.Name = \"\"Cure\"\"\")\n"
                                       "  x = self.NoSuchMember\nend sub\n"
                                       "sub Rename()\n  self.Activities.at(1).Name = \"Renamed\"\nend sub\n");
    ASSERT_TRUE(w->save().saved);
    qThread* thread = doc->GetCallingThread();
    ASSERT_NE(thread, nullptr);
    const auto first_name = [this] {
        kernel::script::Value name;
        EXPECT_TRUE(run("self.Activities.at(1).Name & \"/\" & self.Activities.count", name));
        return kernel::script::to_text(name);
    };
    ASSERT_EQ(first_name(), "Dig/2");
    for (const int line : {2, 8}) {
        SCOPED_TRACE(line);
        w->go_to_line(line);
        thread->commit_transaction();
        const std::size_t undo = thread->undo_steps();
        const Script_module_window::Run_result r = w->run_routine_at_caret();
        EXPECT_TRUE(r.ran);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(first_name(), "Dig/2");
        EXPECT_FALSE(thread->has_open_transaction());
        EXPECT_EQ(thread->undo_steps(), undo);
    }
    w->go_to_line(13);
    const std::size_t undo = thread->undo_steps();
    EXPECT_TRUE(w->run_routine_at_caret().ok);
    EXPECT_EQ(first_name(), "Renamed/2");
    EXPECT_EQ(thread->undo_steps(), undo + 1);
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(first_name(), "Dig/2");
}

// The module window's editor records its changes in the document's edit workspace, so Ctrl+Z takes back
// what was typed and Ctrl+Shift+Z brings it again; a text loaded anew under the same name starts with no
// steps of the text before it.
TEST_F(ModuleWindow, CtrlZTakesBackWhatWasTypedAndCtrlShiftZBringsItAgain) {
    Script_module_window* w = open_planning(return_days_line);
    ASSERT_NE(w, nullptr);
    Ascii_editor& editor = w->source().editor();
    ASSERT_NE(editor.get_edit_workspace(), nullptr) << "the document's workspace";
    const std::string saved = editor.get_text().str();
    ASSERT_EQ(::GetFocus(), w->source().hwnd());
    for (char c : std::string("zz"))
        ::SendMessageA(w->source().hwnd(), WM_CHAR, static_cast<WPARAM>(c), 1);
    pump();
    ASSERT_TRUE(w->is_modified());
    press({VK_CONTROL, 'Z'});
    EXPECT_EQ(editor.get_text().str(), saved);
    EXPECT_FALSE(w->is_modified());
    press({VK_CONTROL, VK_SHIFT, 'Z'});
    EXPECT_NE(editor.get_text().str(), saved);
    EXPECT_TRUE(w->is_modified());

    editor.load_text_with_item("x = 1", kernel::script::Value(), "", 0, "Planning");
    EXPECT_TRUE(editor.is_undo_empty()) << "the steps of the text before are gone";
    press({VK_CONTROL, 'Z'});
    EXPECT_EQ(editor.get_text().str(), "x = 1");
}

// Enter in the module window, as the keyboard gives it (the key, then the character the key makes):
// each new line starts at the indentation of the line it breaks, never one level deeper than that.
TEST_F(ModuleWindow, EnterKeepsTheIndentationOfTheLineAboveLineAfterLine) {
    Script_module_window* w = open_planning();
    ASSERT_NE(w, nullptr);
    Ascii_editor& editor = w->source().editor();
    ASSERT_EQ(::GetFocus(), w->source().hwnd());
    struct Case {
        const char* name;
        const char* text;
        const char* typed; // lines typed after it, each ended by Enter but the last
        const char* after;
    } cases[] = {
        {"from an indented line", "function F()\n\ty = 1", "z = 2\nw", "function F()\n\ty = 1\n\tz = 2\n\tw"},
        {"from a line at the margin", "x = 1", "y = 2\nz", "x = 1\ny = 2\nz"},
        {"an empty line keeps the level", "\t\tx", "\ny", "\t\tx\n\t\t\n\t\ty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.load_text_with_item(c.text, kernel::script::Value(), "", 0, "Planning");
        editor.set_caret_position(static_cast<int>(std::string(c.text).size()));
        press({VK_RETURN});
        for (const char* p = c.typed; *p; ++p) {
            if (*p == '\n') {
                press({VK_RETURN});
            } else {
                const char one[2] = {*p, 0};
                win32::inject_text(one);
                pump();
            }
        }
        EXPECT_EQ(editor.get_text().str(), c.after);
    }
}

// A right click in the module's editor opens its context menu; "&Wrap lines" there cuts a line wider than
// the window into several display lines, and choosing it again gives the first layout back.
TEST_F(ModuleWindow, TheContextMenuWrapsLongLinesAndUnwrapsThem) {
    Script_module_window* w = open_planning();
    ASSERT_NE(w, nullptr);
    Ascii_editor& editor = w->source().editor();
    std::string line = "x = 1";
    while (line.size() < 400)
        line += " + 1";
    editor.load_text_with_item(("sub Long()\n\t" + line + "\nend sub").c_str(), kernel::script::Value(), "",
                               0, "Planning");
    ASSERT_EQ(editor.get_display_line_count(), 3);
    const auto choose_wrap_lines = [&] {
        win32::inject_key(VK_DOWN, true);
        win32::inject_key(VK_DOWN, false);
        win32::inject_key(VK_RETURN, true);
        win32::inject_key(VK_RETURN, false);
        POINT at{40, 10};
        ::ClientToScreen(w->source().hwnd(), &at);
        ::SendMessageA(w->source().hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w->source().hwnd()),
                       MAKELPARAM(at.x, at.y));
        pump();
    };
    choose_wrap_lines();
    EXPECT_TRUE(editor.get_viewer()->GetWrapLines());
    EXPECT_GT(editor.get_display_line_count(), 3) << "the long line takes several display lines";
    choose_wrap_lines();
    EXPECT_FALSE(editor.get_viewer()->GetWrapLines());
    EXPECT_EQ(editor.get_display_line_count(), 3);
}

TEST_F(ModuleWindow, ClosingWithChangesAsksFirst) {
    Script_module_window* w = open_planning();
    ASSERT_NE(w, nullptr);
    const std::string saved = planning_item()->getQString("Source").str();
    std::vector<std::string> asked;
    int answer = IDCANCEL;
    w->ask = [&](const std::string& text) {
        asked.push_back(text);
        return answer;
    };
    w->source().editor().replace_range(0, 0, "' note\n");
    ::SendMessageA(w->hwnd(), WM_CLOSE, 0, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Salvare le modifiche al modulo Planning?");
    EXPECT_TRUE(w->is_window()) << "Cancel keeps the window and its text";
    EXPECT_TRUE(w->is_modified());

    answer = IDNO;
    ::SendMessageA(w->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(w->is_window());
    EXPECT_EQ(planning_item()->getQString("Source").str(), saved) << "No drops the changes";
    ASSERT_EQ(debugger->module_windows().open("Planning"), w);
    EXPECT_FALSE(w->is_modified()) << "opened again, it shows what the module holds";
    EXPECT_EQ(asked.size(), 2u);

    // Closing the project asks about the module first; Cancel keeps both open.
    w->source().editor().replace_range(0, 0, "' again\n");
    answer = IDCANCEL;
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_TRUE(w->is_window());
    answer = IDNO;
    doc->SaveModified();
    EXPECT_FALSE(w->is_window());
}

} // namespace
