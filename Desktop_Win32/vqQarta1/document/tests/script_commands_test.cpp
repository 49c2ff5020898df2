// The document's script commands: the search in the script sources through its dialog and the build
// output, the debugger window and exception debugging through their menu ids, the module choice, and
// the font lists scripts read from "settings".
#include "document_test_support.h"

#include "document/build_output.h"
#include "document/document_data_part.h"
#include "document/script_commands.h"

#include "controls/CFontManager.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Document_debugger.h"
#include "script_ide/Script_module_window.h"

#include "mfc/afx_cmdtarget.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/source_search.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

struct Probe : CCmdUI {
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check; }
    bool enabled = false;
    int checked = -1;
};

class Script_commands : public Document_fixture {
protected:
    CRureVevDoc* project() {
        CRureVevDoc* doc = new_planning_project({"Dig"});
        doc->PostLoadSetup(1);
        return doc;
    }
    Probe probe(CRureVevDoc* doc, UINT id) {
        Probe p;
        p.m_nID = id;
        EXPECT_TRUE(doc->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &p, nullptr)) << id;
        return p;
    }
    std::string evaluate(CRureVevDoc* doc, const std::string& text) {
        kernel::script::Value v;
        if (!doc->GetBasicInterpreter()->Evaluate(v, text, VM_EVALUATE))
            return "error";
        return kernel::script::to_text(v);
    }
};

TEST_F(Script_commands, FindInBasicFilesSearchesWithTheChosenOptionsAndOffersTheLastTextNextTime) {
    CRureVevDoc* doc = project();
    std::string offered;
    vqdoc::Search_options given{};
    // Modules only, whole words: "days" is found as a word, not inside "DaysBetween".
    const std::string results =
        vqdoc::FindInBasicFiles(*doc, [&](std::string& text, vqdoc::Search_options& o) {
            offered = text;
            given = o;
            text = "days";
            o = {0, 1, 0, 0, 0, 0, 1};
            return true;
        });
    EXPECT_EQ(given[Source_search_tool::opt_basic_modules], 1) << "modules are searched unless unchecked";
    EXPECT_NE(results.find("Planning:5  return days\n"), std::string::npos) << results;
    EXPECT_EQ(results.find("DaysBetween(first, last)"), std::string::npos)
        << "not a whole word, nor the case";
    ASSERT_NE(vqdoc::build_output_window(), nullptr) << "the results are shown";
    CString title;
    vqdoc::build_output_window()->GetWindowText(title);
    EXPECT_STREQ(static_cast<const char*>(title), Source_search_tool::results_title);

    // The next search starts from that text and those options; a cancelled one changes nothing.
    const std::string none = vqdoc::FindInBasicFiles(*doc, [&](std::string& text, vqdoc::Search_options& o) {
        offered = text;
        given = o;
        text = "other";
        return false;
    });
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(offered, "days");
    EXPECT_EQ(given, (vqdoc::Search_options{0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Source_search_tool().GetLastSearchStr(), "days");
    vqdoc::close_build_output_window();
}

TEST_F(Script_commands, TheDebuggerAndExceptionDebuggingCommandsThroughTheMenuIds) {
    CRureVevDoc* doc = project();
    Document_script_debugger* debugger = doc->GetScriptDebugger();
    ASSERT_NE(debugger, nullptr);

    EXPECT_EQ(probe(doc, vqdoc::ID_SHOW_DEBUGGER).checked, -1) << "its update handler sets nothing";
    ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_SHOW_DEBUGGER, CN_COMMAND, nullptr, nullptr));
    ASSERT_NE(debugger->manager().window(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(debugger->manager().window()->hwnd()));
    EXPECT_FALSE(debugger->manager().window()->is_stopped()) << "shown, not stopped";

    for (const bool expected : {true, false}) {
        ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_TOGGLE_EXCEPTION_DEBUGGING, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(debugger->debugger().hooks().break_on_error, expected);
        const Probe p = probe(doc, vqdoc::ID_TOGGLE_EXCEPTION_DEBUGGING);
        EXPECT_TRUE(p.enabled);
        EXPECT_EQ(p.checked, expected ? 1 : 0);
    }
}

TEST_F(Script_commands, TheDebuggerWindowIsServedByTheDocumentAndItsWatchSheetsByNone) {
    CRureVevDoc* doc = project();
    ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_SHOW_DEBUGGER, CN_COMMAND, nullptr, nullptr));
    CDebuggerWnd* window = doc->GetScriptDebugger()->manager().window();
    ASSERT_NE(window, nullptr);
    CFitServer& server = *window;

    // The window is a client of the document's data part, in slot 1, which it reads as its own.
    EXPECT_EQ(server.GetServer(1), doc->GetDataServerPart());
    EXPECT_EQ(server.GetDataServerSlot(), 1);
    EXPECT_EQ(server.GetDocItem(), doc->GetDataServerPart());
    const auto& clients = doc->GetDataServerPart()->get_clients();
    EXPECT_EQ(std::count(clients.begin(), clients.end(), &server), 1);
    // So what the window is asked and does not answer, the document does: a client asking the window
    // for its document is given this one.
    long handle = 0;
    ASSERT_NE(server.GetLongData(handle, Document_data_part::data_document), 0);
    EXPECT_EQ(Document_data_part::document_of(handle), doc);

    for (int sheet = 0; sheet < 2; ++sheet) {
        CFitServer& part = window->watch_sheet(sheet);
        EXPECT_EQ(part.GetServer(1), nullptr) << sheet;
        long none = 0;
        EXPECT_EQ(part.GetLongData(none, Document_data_part::data_document), 0) << sheet << ": no document";
    }
}

TEST_F(Script_commands, EditScriptModuleOpensTheChosenModuleAndNothingWhenNoneIsChosen) {
    CRureVevDoc* doc = project();
    std::vector<std::string> listed;
    EXPECT_FALSE(vqdoc::EditScriptModule(*doc, [&](const std::vector<std::string>& names) {
        listed = names;
        return std::string();
    }));
    EXPECT_EQ(listed,
              (std::vector<std::string>{"Lessons", "Planning", "Planning histograms", "Settings", "Views"}));
    EXPECT_EQ(doc->GetScriptDebugger()->module_windows().count(), 0u);
    EXPECT_FALSE(
        vqdoc::EditScriptModule(*doc, [](const std::vector<std::string>&) { return std::string("Nope"); }));
    ASSERT_TRUE(
        vqdoc::EditScriptModule(*doc, [](const std::vector<std::string>& names) { return names[1]; }));
    Script_module_window* w = doc->GetScriptDebugger()->module_windows().find("Planning");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(::IsWindowVisible(w->hwnd()));
}

TEST_F(Script_commands, TheChoiceDialogsGiveWhatIsPicked) {
    Module_choice_dialog modules({"Alpha", "Beta"});
    ASSERT_TRUE(modules.Create(Module_choice_dialog::IDD));
    HWND list = ::GetDlgItem(modules.m_hWnd, Module_choice_dialog::IDC_MODULES);
    EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    ::SendMessageA(list, LB_SETCURSEL, 1, 0);
    modules.OnOK();
    EXPECT_EQ(modules.chosen(), "Beta");

    CFindInFilesDlg find;
    find.m_strText = "TotalDays";
    find.m_options = {1, 1, 0, 1, 0, 0, 1};
    ASSERT_TRUE(find.Create(CFindInFilesDlg::IDD));
    char text[64] = {};
    ::GetWindowTextA(::GetDlgItem(find.m_hWnd, CFindInFilesDlg::IDC_TEXT), text, sizeof text);
    EXPECT_STREQ(text, "TotalDays");
    EXPECT_EQ(::SendMessageA(::GetDlgItem(find.m_hWnd, CFindInFilesDlg::IDC_WHOLE_WORD), BM_GETCHECK, 0, 0),
              BST_CHECKED)
        << "the last option is the whole-word box";
    ::SendMessageA(::GetDlgItem(find.m_hWnd, CFindInFilesDlg::IDC_INTERFACE), BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageA(::GetDlgItem(find.m_hWnd, CFindInFilesDlg::IDC_ONLY_LOCAL), BM_SETCHECK, BST_CHECKED, 0);
    find.OnOK();
    EXPECT_EQ(find.m_options, (vqdoc::Search_options{1, 1, 0, 0, 0, 1, 1}));
}

TEST_F(Script_commands, ScriptsReadTheInstalledFontsFromTheSettings) {
    CRureVevDoc* doc = project();
    const CFontManager fonts;
    ASSERT_FALSE(fonts.GetFonts().empty());
    EXPECT_EQ(evaluate(doc, "settings.FontNames.Count"), std::to_string(fonts.GetFonts().size()));
    EXPECT_EQ(evaluate(doc, "settings.FontNames.first.Value"), fonts.GetFonts().front()->GetFace());
    EXPECT_EQ(evaluate(doc, "settings.FontScripts.Count"), std::to_string(fonts.GetCharsetMap().GetCount()));
    EXPECT_EQ(vqdoc::LoadFontLists(*doc), 0) << "script lists are no kernel collections to fill";
}

TEST_F(Script_commands, TheSettingsHoldTheDrawingsToolChoiceForAPaletteToSet) {
    CRureVevDoc* doc = project();
    EXPECT_EQ(evaluate(doc, "settings.Graphics.SelectedToolId"), "0");
    EXPECT_EQ(evaluate(doc, "settings.Graphics.SelectedToolTemplateId"), "0");
    kernel::script::Value ignored;
    ASSERT_TRUE(doc->GetBasicInterpreter()->Evaluate(ignored, "settings.Graphics.SelectedToolId = 60001",
                                                     VM_EXECUTE));
    EXPECT_EQ(evaluate(doc, "settings.Graphics.SelectedToolId"), "60001");
}

} // namespace
