// The build, interface-rebuild and settings commands of the document.
#include "document_test_support.h"

#include "document/build_commands.h"
#include "document/build_output.h"

#include "mfc/afx_cmdtarget.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Document_debugger.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/script_build.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <stdexcept>

namespace {

using Build_commands = Document_fixture;

TEST(Interface_rebuild_mark, PutsBackWhatItFoundAlsoWhenLeftByAnException) {
    ASSERT_EQ(vqdoc::interface_rebuild_flags(), 0u);
    {
        vqdoc::Interface_rebuild_mark presets(vqdoc::rebuild_applying_presets);
        try {
            vqdoc::Interface_rebuild_mark rebuild(vqdoc::rebuild_interface);
            EXPECT_EQ(vqdoc::interface_rebuild_flags(), 0x3u);
            throw std::runtime_error("compile failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(vqdoc::interface_rebuild_flags(), 0x1u) << "the presets' bit stays";
    }
    EXPECT_EQ(vqdoc::interface_rebuild_flags(), 0u);
}

TEST_F(Build_commands, RebuildEndsReadyAndKeepsThePresetsBit) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    vqdoc::Interface_rebuild_mark presets(vqdoc::rebuild_applying_presets);
    vqdoc::RebuildUserInterface(*doc);
    EXPECT_EQ(doc->GetStatusText(), "Pronto");
    EXPECT_EQ(vqdoc::interface_rebuild_flags(), std::uint32_t(vqdoc::rebuild_applying_presets));
    EXPECT_FALSE(vqdoc::ExecuteMenuAction(254)) << "an id the menus do not carry";
}

TEST_F(Build_commands, TheBuildIsRefusedInTheRealTypesState) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    doc->SetDeveloperState(2);
    m_app->boxes.clear();
    EXPECT_FALSE(vqdoc::BuildProjectCommand(*doc));
    ASSERT_EQ(m_app->boxes.size(), 1u) << m_app->boxes.back();
    EXPECT_EQ(m_app->boxes[0], "Build impossible in RealTypes mode!");
    // A start-up request leaves that state first, so it reaches the kernel.
    m_app->boxes.clear();
    vqdoc::RequestBuild(*doc, "target");
    EXPECT_EQ(doc->GetDeveloperState(), 1);
    EXPECT_TRUE(doc->IsFullBuild());
    EXPECT_TRUE(m_app->boxes.empty());
}

TEST(Check_document_message, Code100NamesTheDetailOthersAreTheKernels) {
    struct Case {
        int code;
        const char* detail;
        const char* expected_end;
    } cases[] = {
        {100, "", "aggiornare il vostro sistema.  ()"},
        {100, "4.2 (b)", "aggiornare il vostro sistema.  (4.2 (b))"},
        {7, "x", "kernel text"},
    };
    for (const auto& c : cases) {
        const std::string m = vqdoc::GetCheckDocumentFailedMessage(c.code, c.detail, "kernel text");
        const std::string end = c.expected_end;
        ASSERT_GE(m.size(), end.size());
        EXPECT_EQ(m.substr(m.size() - end.size()), end) << c.code;
        if (c.code == 100) {
            EXPECT_EQ(m.rfind("I vostri file di sistema", 0), 0u);
        }
    }
}

namespace newer_content {
std::vector<std::uint8_t> write(CVQSuperDoc*) {
    return {1};
}
bool read(CVQSuperDoc*, const std::vector<std::uint8_t>&, std::string&) {
    return true;
}
} // namespace newer_content

// A project written by a newer program (a content of a later version than this one reads) is refused,
// and the user is told that the system's files are older, with the kernel's detail in parentheses.
TEST_F(Build_commands, AProjectOfANewerProgramIsRefusedWithTheOlderSystemMessage) {
    constexpr std::int32_t content_id = 9977;
    CRureVevDoc* doc = new_planning_project({"Dig"});
    Content_archive::register_content(
        {content_id, "NEWR", 2, &newer_content::write, &newer_content::read, nullptr});
    const std::string file = path("projects/newer.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
    doc->OnCloseDocument();
    Content_archive::register_content(
        {content_id, "NEWR", 1, &newer_content::write, &newer_content::read, nullptr});
    m_app->boxes.clear();
    m_informer.boxes.clear();
    EXPECT_FALSE(doc->OnOpenDocument(file.c_str()));
    Content_archive::unregister_content(content_id);
    const std::string text = doc->GetLastErrorText();
    EXPECT_EQ(text.rfind("I vostri file di sistema sono piu' vecchi", 0), 0u) << text;
    EXPECT_NE(text.find("  (" + file + ": content NEWR version 2 is newer than this program's 1)"),
              std::string::npos)
        << text;
    std::vector<std::string> shown = m_app->boxes;
    shown.insert(shown.end(), m_informer.boxes.begin(), m_informer.boxes.end());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& b) {
        return b.find("I vostri file di sistema") != std::string::npos;
    })) << "the user is told";
}

TEST_F(Build_commands, TheDocumentTypeIsTakenAndLosesItsDatabaseFlag) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    qType* activity = qEngine_resources::instance().get_qtype("Activity");
    qType* project = qEngine_resources::instance().get_qtype("tl_Project");
    ASSERT_NE(activity, nullptr);
    ASSERT_NE(project, nullptr);
    const long activity_id = static_cast<long>(activity->get_type_code());
    const long project_id = static_cast<long>(project->get_type_code());
    const bool was_flagged = activity->IsTypeFlagSet(qType::flag_database_type);
    activity->SetTypeFlag(qType::flag_database_type, true);
    struct Case {
        const char* what;
        int answer;
        long chosen;
        bool changed;
        long after;
        const char* message; // empty for none
    } cases[] = {
        {"cancelled", 2, project_id, false, 0, ""},
        {"the project type", 1, project_id, true, project_id, ""},
        {"the same type again", 1, project_id, false, project_id, ""},
        {"a database type", 1, activity_id, true, activity_id,
         "Document type cannot be a database type.\n'Database Type' flag is set off."},
        {"none", 1, 0, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_app->boxes.clear();
        const bool changed = vqdoc::EditApplicationSettings(*doc, [&](long& id) {
            id = c.chosen;
            return c.answer;
        });
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(doc->GetDocumentTypeId(), c.after);
        EXPECT_EQ(m_app->boxes.empty() ? std::string() : m_app->boxes[0], c.message);
    }
    EXPECT_FALSE(activity->IsTypeFlagSet(qType::flag_database_type));
    activity->SetTypeFlag(qType::flag_database_type, was_flagged);

    // The command asks for a reopen only after a change.
    m_app->boxes.clear();
    vqdoc::OnApplicationSettings(*doc, [](long& id) {
        id = 0;
        return 1;
    });
    EXPECT_TRUE(m_app->boxes.empty());
    vqdoc::OnApplicationSettings(*doc, [&](long& id) {
        id = project_id;
        return 1;
    });
    ASSERT_EQ(m_app->boxes.size(), 1u);
    EXPECT_EQ(m_app->boxes[0], "To apply changes save project, close and open it again");
}

} // namespace

namespace {

TEST_F(Build_commands, BrokenTextPropertiesAreListedAndRepairedWhole) {
    new_planning_project({"Dig", "Pour"});
    qType* activity = qEngine_resources::instance().get_qtype("Activity");
    qItem* pour = activity->GetQAllItemCollection()->GetAt(1);
    int name = -1;
    for (int no = 0; no < pour->property_slots(); ++no)
        if (pour->get_property(no).GetType() == variant::vt_string &&
            pour->get_property(no).GetString().str() == "Pour")
            name = no;
    ASSERT_GE(name, 0);
    struct Case {
        const char* text;
        const char* mended; // null: sound, nothing listed
    } cases[] = {
        {"Gie\xC3\x9F"
         "en",
         nullptr},
        {"Pour \xFF", "Pour \xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"over \xC0\xAF", "over \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pour->raw_set(name, variant(vq_string(c.text)));
        EXPECT_EQ(v_system.scan_broken_string_properties(1, false).IsEmpty(), c.mended == nullptr);
        EXPECT_EQ(pour->get_property(name).GetString().str(), c.text) << "a scan alone changes nothing";
        const std::string report = v_system.scan_broken_string_properties(1, true).str();
        EXPECT_EQ(pour->get_property(name).GetString().str(), c.mended ? c.mended : c.text);
        if (c.mended) {
            EXPECT_NE(report.find("Activity"), std::string::npos) << report;
        }
        EXPECT_TRUE(v_system.scan_broken_string_properties(1, false).IsEmpty());
        pour->raw_set(name, variant(vq_string(c.text)));
        EXPECT_TRUE(v_system.scan_broken_string_properties(0, true).IsEmpty()) << "no lines asked for";
        EXPECT_EQ(pour->get_property(name).GetString().str(), c.mended ? c.mended : c.text);
    }
}

} // namespace

namespace {

TEST(Informer_entry_list, RemovalKeepsTheLinksAndLeavesOtherListsNodesAlone) {
    User_informer_entry_list list, other;
    auto* a = list.add(new User_informer_entry{User_informer_entry::error, "a"});
    auto* b = list.add(new User_informer_entry{User_informer_entry::warning, "b"});
    auto* c = list.add(new User_informer_entry{User_informer_entry::message, "c"});
    auto* foreign = other.add(new User_informer_entry{User_informer_entry::message, "x"});
    list.set_cursor(b);

    EXPECT_FALSE(User_informer_entry_list::remove(list, foreign, true)) << "a node of another list";
    EXPECT_EQ(other.count(), 1u);
    // Without destroy the entry stays with the caller.
    User_informer_entry* kept = b->entry;
    ASSERT_TRUE(User_informer_entry_list::remove(list, b, false));
    EXPECT_EQ(kept->text, "b");
    delete kept;
    EXPECT_EQ(list.cursor(), c) << "the cursor moves on to the next node";
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->previous, a);
    ASSERT_TRUE(User_informer_entry_list::remove(list, c, true));
    EXPECT_EQ(list.tail(), a);
    EXPECT_EQ(list.cursor(), nullptr);
    ASSERT_TRUE(User_informer_entry_list::remove(list, a, true));
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.tail(), nullptr);
    EXPECT_EQ(list.count(), 0u);
}

class Build_output : public Document_fixture {
protected:
    // The notifications are the program's: earlier tests in this process may have left some.
    void SetUp() override {
        Document_fixture::SetUp();
        vqdoc::clear_system_notifications();
        vqdoc::clear_invariant_output();
    }
    void TearDown() override {
        vqdoc::close_build_output_window();
        vqdoc::clear_system_notifications();
        vqdoc::clear_invariant_output();
        kernel::script::Script_namespace::default_namespace()->add_module("LinkCheck", "");
        Document_fixture::TearDown();
    }
    static std::string shown_text() {
        CWnd* w = vqdoc::build_output_window();
        if (!w)
            return "(none)";
        CString text;
        w->GetDlgItemText(1013, text);
        return std::string(static_cast<const char*>(text));
    }
    static std::string shown_title() {
        CString title;
        vqdoc::build_output_window()->GetWindowText(title);
        return std::string(static_cast<const char*>(title));
    }
};

TEST_F(Build_output, LinkErrorsNameTheMissingSymbolsAndTheCommandFollowsThem) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    ASSERT_FALSE(vqdoc::are_missing_symbols_reported()) << vqdoc::missing_symbols_report();
    EXPECT_FALSE(probe(doc, vqdoc::ID_SHOW_LINK_ERRORS).enabled);
    // Called all the same, it shows the line feed alone.
    EXPECT_TRUE(doc->OnCmdMsg(vqdoc::ID_SHOW_LINK_ERRORS, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(shown_text(), "\r\n");
    EXPECT_EQ(shown_title(), "LINKING ERRORS DETECTED:");

    kernel::script::Script_namespace::default_namespace()->add_module("LinkCheck",
                                                                      "declare function Later(a)\n");
    const Command_state on = probe(doc, vqdoc::ID_SHOW_LINK_ERRORS);
    EXPECT_TRUE(on.enabled);
    EXPECT_EQ(on.checked, 1);
    // After a build of an earlier test the changed module also makes the debug information stale.
    const std::string state = vqdoc::debug_info_state_report();
    EXPECT_EQ(vqdoc::ShowLinkErrors(), "Later (dichiarata in LinkCheck, riga 1)\n\n" + state);
    EXPECT_EQ(shown_text(), "Later (dichiarata in LinkCheck, riga 1)\r\n\r\n" + state)
        << "one window, its text replaced";
    // Applying the project's changes clears what the scans wrote.
    doc->OnCmdMsg(vqdoc::ID_APPLY_PROJECT_CHANGES, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(vqdoc::invariant_output(), "");
}

TEST_F(Build_output, TheBuildCommandBuildsTheModelsModulesAndShowsTheReport) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    doc->SetBuildState(2);
    EXPECT_TRUE(doc->OnCmdMsg(vqdoc::ID_BUILD_PROJECT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(doc->GetBuildState(), 1) << doc->GetLastErrorText();
    const std::string report = doc->GetBuildReport();
    EXPECT_NE(report.find(" 0 errori di sintassi, 0 simboli mancanti"), std::string::npos) << report;
    CWnd* output = vqdoc::build_output_window();
    ASSERT_NE(output, nullptr) << "the build shows its output";
    // A second build shows its own result only.
    EXPECT_TRUE(doc->OnCmdMsg(vqdoc::ID_BUILD_PROJECT, CN_COMMAND, nullptr, nullptr));
    const std::string shown = vqdoc::system_notifications_text(User_informer_entry::message);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
}

TEST_F(Build_output, TheFullBuildSwitchFollowsItsMarksAndTheDeveloperState) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    struct Step {
        bool companion, lock;
        int state_before;
        bool mark_after;
        int state_after;
    } steps[] = {
        {false, false, 0, true, 1},  // on, and the developer state gains bit 1
        {false, false, 3, false, 1}, // off; bit 2 goes
        {false, true, 0, false, 1},  // locked: the mark stays
        {true, false, 0, false, 1},  // the companion alone does not stop it
    };
    // The steps start from the mark off (the new project's load asked for a full build).
    doc->SetFullBuild(false);
    for (const Step& st : steps) {
        doc->SetFullBuildCompanion(st.companion);
        doc->SetFullBuildLock(st.lock);
        doc->SetDeveloperState(st.state_before);
        const bool before = doc->IsFullBuild();
        doc->OnCmdMsg(vqdoc::ID_FULL_BUILD_SWITCH, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(doc->IsFullBuild(), st.lock ? before : !before);
        EXPECT_EQ(doc->GetDeveloperState(), st.state_after);
    }
    // With the mark and its companion both set, the switch does nothing at all.
    doc->SetFullBuild(true);
    doc->SetFullBuildCompanion(true);
    doc->SetFullBuildLock(false);
    doc->SetDeveloperState(2);
    vqdoc::ToggleFullBuild(*doc);
    EXPECT_TRUE(doc->IsFullBuild());
    EXPECT_EQ(doc->GetDeveloperState(), 2);
    EXPECT_EQ(probe(doc, vqdoc::ID_FULL_BUILD_SWITCH).checked, 1);
}

// The full build a load asked for holds the full-build switch until a build has been done; then the
// switch answers again.
TEST_F(Build_output, TheFullBuildSwitchAnswersOnceTheBuildTheLoadAskedForIsDone) {
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument());
    doc->OnCmdMsg(vqdoc::ID_FULL_BUILD_SWITCH, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(doc->IsFullBuild()) << "held by the load";
    ASSERT_TRUE(doc->BuildProject(0)) << doc->GetLastErrorText();
    EXPECT_TRUE(doc->IsFullBuild()) << "a build leaves the mark as it is";
    doc->OnCmdMsg(vqdoc::ID_FULL_BUILD_SWITCH, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(doc->IsFullBuild());
    doc->OnCmdMsg(vqdoc::ID_FULL_BUILD_SWITCH, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(doc->IsFullBuild());
}

TEST_F(Build_output, ReportedErrorsReachTheOutputAndAnEmptyOneMayStayHidden) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    EXPECT_EQ(vqdoc::ShowBuildOutput("t", "", true), nullptr) << "empty, and asked to stay hidden";
    EXPECT_EQ(vqdoc::build_output_window(), nullptr);
    doc->ReportError("Activity::Check - Duration below zero");
    vqdoc::add_system_notification(User_informer_entry::message, "Build started");
    EXPECT_EQ(vqdoc::system_notifications_text(User_informer_entry::error),
              "Activity::Check - Duration below zero\n");
    doc->OnCmdMsg(vqdoc::ID_SHOW_SYSTEM_NOTIFICATIONS, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(shown_text(), "Activity::Check - Duration below zero\r\nBuild started\r\n");
    EXPECT_EQ(shown_title(), "Build (vm) output...");
    // A run that keeps reporting keeps its latest thousand.
    for (int i = 0; i < 1005; ++i)
        vqdoc::add_system_notification(User_informer_entry::warning, std::to_string(i));
    const std::string all = vqdoc::system_notifications_text(User_informer_entry::warning);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1000);
    EXPECT_EQ(all.substr(0, 2), "5\n");
}

// The scan output goes into settings.InvScanOutput every time, also when an empty one stays hidden;
// without script settings nothing is written or shown.
TEST_F(Build_output, TheScanOutputIsKeptInTheSettingsAndAnEmptyOneMayStayHidden) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    Qvm_interpreter* vm = doc->GetBasicInterpreter();
    ASSERT_NE(vm, nullptr);
    ASSERT_NE(vm->GetSettingsRef(), nullptr);
    auto setting = [vm] {
        kernel::script::Value v;
        return vm->Evaluate(v, "settings.InvScanOutput", VM_EVALUATE, 1) &&
                       v.type() == kernel::script::Vt::text
                   ? v.raw_text()
                   : std::string("(none)");
    };
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    struct Case {
        const char* what;
        const char* notification; // null: none
        int dont_activate_empty;
        const char* kept;
        bool shown;
    } cases[] = {
        {"an error is kept and shown", "Activity::Check - Duration below zero", 1,
         "Activity::Check - Duration below zero\n", true},
        {"an empty output stays hidden but is kept", nullptr, 1, "", false},
        {"an empty output shows when allowed", nullptr, 0, "", true},
    };
    for (const Case& c : cases) {
        vqdoc::close_build_output_window();
        vqdoc::clear_system_notifications();
        if (c.notification != nullptr)
            vqdoc::add_system_notification(User_informer_entry::error, c.notification);
        app->WriteProfileInt("Settings", "DontActivateEmptyOutput", c.dont_activate_empty);
        doc->OnCmdMsg(vqdoc::ID_SHOW_SCAN_OUTPUT, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(setting(), c.kept) << c.what;
        EXPECT_EQ(vqdoc::build_output_window() != nullptr, c.shown) << c.what;
        EXPECT_TRUE(doc->ShowBuildOutput()) << c.what;
    }
    app->WriteProfileInt("Settings", "DontActivateEmptyOutput", 0);

    vqdoc::close_build_output_window();
    vqdoc::add_system_notification(User_informer_entry::error, "late");
    auto settings = kernel::script::Ref<kernel::script::Script_object>(vm->GetSettingsRef());
    vm->SetSettingsRef(kernel::script::Ref<kernel::script::Script_object>());
    EXPECT_FALSE(doc->ShowBuildOutput());
    EXPECT_EQ(vqdoc::build_output_window(), nullptr);
    vm->SetSettingsRef(settings);
    EXPECT_EQ(setting(), "") << "nothing written without settings";
}

// "Apply project changes" clears the invariant output in the saving run mode and leaves the thread's
// mode as it was.
TEST_F(Build_output, ApplyingProjectChangesClearsTheInvariantOutput) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    qThread* thread = doc->GetCallingThread();
    ASSERT_NE(thread, nullptr);
    thread->m_nRunMode = qThread::run_normal;
    vqdoc::add_to_invariant_output("Invariant Dig failed");
    doc->OnCmdMsg(vqdoc::ID_APPLY_PROJECT_CHANGES, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(vqdoc::invariant_output(), "");
    EXPECT_EQ(thread->m_nRunMode, qThread::run_normal);
}

TEST_F(Build_output, SwitchesFlipAndASecondPressPutsThemBack) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    struct Case {
        UINT id;
        std::function<bool()> state;
    } cases[] = {
        {vqdoc::ID_HIDE_ERROR_MESSAGES, [doc] { return doc->IsErrMsgHidden(); }},
        {vqdoc::ID_BASE_SWITCH, [doc] { return doc->IsBaseSwitchSet(); }},
        {ID_DOC_OPTION_1, [doc] { return doc->IsOption1Set(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const bool before = c.state();
        ASSERT_TRUE(doc->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr));
        EXPECT_NE(c.state(), before);
        EXPECT_EQ(probe(doc, c.id).checked, c.state() ? 1 : 0);
        doc->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(c.state(), before);
    }
    doc->SetDeveloperState(4);
    EXPECT_EQ(probe(doc, 33121).checked, 1);
    EXPECT_FALSE(probe(doc, 33167).enabled);
    doc->SetDeveloperState(0);
}

TEST_F(Build_output, TheBuildSettingsSwitchesFlipTheirByteAndTheBuildFollowsThem) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    using kernel::script::Build_settings;
    struct Switch {
        UINT id;
        std::size_t position;
    } switches[] = {{vqdoc::ID_BUILD_SETTING_0, Build_settings::no_invariant_scan},
                    {vqdoc::ID_BUILD_SETTING_1, Build_settings::no_call_check},
                    {vqdoc::ID_BUILD_SETTING_3, Build_settings::always_full}};
    Build_settings& settings = kernel::script::qvm_build_settings();
    for (const Switch& sw : switches) {
        SCOPED_TRACE(sw.id);
        ASSERT_FALSE(settings.on(sw.position));
        EXPECT_TRUE(probe(doc, sw.id).enabled);
        EXPECT_EQ(probe(doc, sw.id).checked, 0);
        EXPECT_TRUE(doc->OnCmdMsg(sw.id, CN_COMMAND, nullptr, nullptr));
        EXPECT_TRUE(settings.on(sw.position));
        EXPECT_EQ(probe(doc, sw.id).checked, 1);
    }
    // With the calls left unchecked and every module compiled, a module calling nothing known builds,
    // and the whole model is compiled again each time.
    auto ns = kernel::script::Script_namespace::default_namespace();
    ns->add_module("SettingsCheck", "function Calls()\n  return NothingAnswers(1)\nend function\n");
    EXPECT_TRUE(doc->BuildProject(0)) << doc->GetLastErrorText();
    const std::string again = (doc->BuildProject(0), doc->GetBuildReport());
    EXPECT_EQ(again.find("Compilati 0 moduli"), std::string::npos) << again;
    for (const Switch& sw : switches)
        doc->OnCmdMsg(sw.id, CN_COMMAND, nullptr, nullptr);
    for (const Switch& sw : switches)
        EXPECT_FALSE(settings.on(sw.position)) << "two presses leave the switch as it was";
    EXPECT_FALSE(doc->BuildProject(0)) << "the call is checked again";
    ns->add_module("SettingsCheck", "function Calls()\n  return 1\nend function\n");
}

TEST_F(Build_output, AResourceStringAndTheDebuggersOutputAreReachedThroughTheDocument) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    vq_string text("left over");
    EXPECT_EQ(doc->LoadResourceString(text, 62782).str(), "Annulla");
    EXPECT_EQ(doc->LoadResourceString(text, 65000).str(), "") << "an id the table has not";
    // Without the debugger's window and with it, the output goes nowhere and nothing is opened.
    doc->WriteDebuggerOutput(vq_string("trace"), 0, 0, 0, 0);
    ASSERT_NE(doc->GetScriptDebugger(), nullptr);
    EXPECT_EQ(doc->GetScriptDebugger()->manager().window(), nullptr);
}

} // namespace
