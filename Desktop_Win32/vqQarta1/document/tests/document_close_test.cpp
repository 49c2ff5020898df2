// What a project leaves behind when it is saved, closed and destroyed: the workspace side file and its
// switches, the registered trees' saved state, the project's on-close program, the script variables
// and the windows and ports that outlive it.
#include "document_test_support.h"

#include "forms/CUserDialog.h"
#include "script_ide/edit_workspace.h"

#include "figura/CGraphicsManager.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_ole.h"
#include "vqcore/asr_message_list.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/script_machine.h"

namespace fs = std::filesystem;

namespace {

using kernel::script::Script_machine;
using kernel::script::Value;

class Document_close : public Document_fixture {
protected:
    CRureVevDoc* saved_and_opened(const std::string& name, const std::function<void(CRureVevDoc*)>& prepare) {
        CRureVevDoc* doc = new_planning_project({"Dig"});
        prepare(doc);
        const std::string file = path(name);
        EXPECT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
        doc->OnCloseDocument();
        delete doc;
        doc = new_document();
        EXPECT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
        return doc;
    }
    static Value* global(const char* name, bool create = false) {
        return Script_machine::current().global_slot(name, create);
    }
};

TEST_F(Document_close, WorkspaceFileFollowsTheKernelFlagAndTheSaveOptions) {
    struct Case {
        const char* name;
        bool workspace_flag;
        std::uint32_t options;
        bool written;
    };
    const Case cases[] = {
        {"kernel flag on", true, 0, true},
        {"kernel flag off", false, 0, false},
        {"save option without workspace", true, CRureVevDoc::save_option_no_workspace, false},
        {"another save option", true, 0x1, true},
    };
    for (const Case& c : cases) {
        CRureVevDoc* doc = new_planning_project({"Dig"});
        doc->SetFlag(0x1000, c.workspace_flag);
        doc->SetSaveOptions(c.options);
        const std::string file = path("projects/site.qvp");
        std::error_code ec;
        fs::remove(path("projects/site.qvw"), ec);
        EXPECT_TRUE(doc->DoSave(file.c_str())) << c.name;
        EXPECT_EQ(fs::exists(path("projects/site.qvw")), c.written) << c.name;
        doc->OnCloseDocument();
        delete doc;
    }
}

TEST_F(Document_close, WorkspaceEndsWithTheEditWorkspaceOfTheScripts) {
    CRureVevDoc* doc = new_document();
    std::shared_ptr<CEditWorkspace> edits = document_edit_workspace(doc);
    ASSERT_NE(edits, nullptr) << "the document's debugger keeps the edit workspace";
    SDocWorkspace* module = edits->AddDocWorkspace("M");
    module->ShowLineNumbers(true);
    module->SetBookmark(3, 0);
    const vq_string workspace(path("projects/site.qvw"));
    doc->SaveWorkspace(workspace);
    // Version and one view; no project window, so no view state; then the edit workspace: its
    // version, one text "M" with line numbers on, symbol lines off and the bookmark on line 3.
    const std::string expected("\xEF\x03\x00\x00\x01\x00\x00\x00"
                               "\xEF\x03\x00\x00\x01\x00\x00\x00"
                               "\x01M\x01\x00\x01\x00\x00\x00\x03\x00\x00\x00",
                               28);
    EXPECT_EQ(read(workspace.str()), expected);
    // The reader stops before the edit workspace.
    EXPECT_TRUE(doc->LoadWorkspace(workspace));
    EXPECT_EQ(doc->GetWorkspaceViewCount(), 1);
    delete doc;
}

TEST_F(Document_close, SaveRecordsTheStateOfEveryRegisteredTree) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    auto registered = std::make_unique<CSuperDocPort>(doc);
    auto other = std::make_unique<CSuperDocPort>(doc);
    auto gone = std::make_unique<CSuperDocPort>(doc);
    doc->RegisterDocPort(registered.get());
    doc->RegisterDocPort(gone.get());
    doc->RegisterDocPort(registered.get());
    gone.reset();
    ASSERT_EQ(doc->GetDocPorts(), std::vector<CVQDocPort*>{registered.get()})
        << "once, and the gone one left";
    EXPECT_TRUE(doc->DoSave(path("projects/site.qvp").c_str()));
    EXPECT_TRUE(registered->HasStoredState());
    EXPECT_FALSE(other->HasStoredState());
    doc->UnregisterDocPort(registered.get());
    EXPECT_TRUE(doc->GetDocPorts().empty());

    // A port still registered when the document goes no longer names it.
    doc->RegisterDocPort(other.get());
    doc->OnCloseDocument();
    delete doc;
    EXPECT_EQ(other->GetDocument(), nullptr);
    EXPECT_EQ(registered->GetDocument(), doc) << "an unregistered port is not the document's to touch";
}

TEST_F(Document_close, OnCloseProgramTravelsWithTheProjectAndRunsAsItCloses) {
    struct Case {
        const char* name;
        const char* program;
        long expected; // what gClosing holds after the close; 0 when the program left it alone
    };
    const Case cases[] = {
        {"a program that sets a variable", "gClosing = 7", 7},
        {"a failing program lets the project close", "gClosing = 1 / 0", 0},
        {"no program", "", 0},
    };
    for (const Case& c : cases) {
        CRureVevDoc* doc = saved_and_opened("projects/site.qvp",
                                            [&](CRureVevDoc* d) { d->SetOnCloseDocProgram(c.program); });
        EXPECT_EQ(doc->GetOnCloseDocProgram(), c.program) << c.name;
        *global("gClosing", true) = Value::from_long(0);
        *global("gDAC", true) = Value::from_long(5);
        doc->OnCloseDocument();
        EXPECT_EQ(kernel::script::to_long(*global("gClosing")), c.expected) << c.name;
        EXPECT_TRUE(global("gDAC")->is_nullish()) << c.name << ": the application goes on without it";
        EXPECT_TRUE(doc->GetOnCloseDocProgram().empty()) << c.name;
        EXPECT_FALSE(m_archive.m_nDocumentState & qarta_archive::doc_loaded) << c.name;
        EXPECT_TRUE(m_archive.m_nDocumentState & qarta_archive::doc_closed) << c.name;
        EXPECT_TRUE(doc->GetTitle().IsEmpty()) << c.name;
        delete doc;
    }
}

TEST_F(Document_close, ClosingAProjectTellsEveryAssistanceReaderAtOnce) {
    Asr_message_list& queue = assistance_messages();
    ASSERT_EQ(queue.readers(), 0);
    CRureVevDoc* doc = saved_and_opened("projects/reset.qvp", [](CRureVevDoc*) {});
    {
        Asr_queue_reader assistant(queue, asr::assistant), animator(queue, asr::animator);
        assistant.attach();
        animator.attach();
        doc->OnCloseDocument();
        for (Asr_queue_reader* reader : {&assistant, &animator}) {
            Asr_message_ptr taken;
            ASSERT_EQ(reader->take(taken), asr::found) << reader->receiver();
            EXPECT_EQ(taken->code, asr::services_reset);
            EXPECT_EQ(reader->take(taken), asr::nothing) << "one closing message";
        }
        EXPECT_EQ(queue.size(), 0u) << "gone with the last reader's take";
    }
    delete doc;
}

TEST_F(Document_close, DocumentTakesItsModelessDialogsItsLockAndItsGraphicsOwnershipAlong) {
    const long locks = mfc::detail::ole_lock_count();
    CRureVevDoc* doc = new_planning_project({"Dig"});
    EXPECT_EQ(mfc::detail::ole_lock_count(), locks + 1);
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetOwner(), doc) << "the graphics manager works for the newest project";
    qItem* dig = project_item()->get_collection("Activities")->GetAt(0);
    auto* dialog = new CUserDialog;
    dialog->SetDocument(doc);
    ASSERT_TRUE(dialog->CreateModeless("ActivityDetails", "Del progetto", dig, nullptr));
    const HWND window = dialog->GetSafeHwnd();
    auto* foreign = new CUserDialog;
    ASSERT_TRUE(foreign->CreateModeless("ActivityDetails", "Altro", dig, nullptr));
    ASSERT_EQ(modeless_user_dialogs().size(), 2u);
    doc->OnCloseDocument();
    delete doc;
    EXPECT_FALSE(::IsWindow(window));
    ASSERT_EQ(modeless_user_dialogs().size(), 1u);
    EXPECT_EQ(modeless_user_dialogs()[0], foreign) << "a dialog of no document stays";
    EXPECT_EQ(mfc::detail::ole_lock_count(), locks);
    EXPECT_EQ(graphics->GetOwner(), nullptr);
    close_modeless_user_dialogs(nullptr);
}

TEST_F(Document_close, ASavedProjectRetitlesTheMainWindowAndAFailedOneKeepsItsName) {
    struct Titled_frame : CFrameWnd {
        void OnUpdateFrameTitle(BOOL add) override {
            ++updates;
            CFrameWnd::OnUpdateFrameTitle(add);
        }
        int updates = 0;
    };
    auto* frame = new Titled_frame;
    ASSERT_TRUE(frame->Create(nullptr, "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    m_app->m_pMainWnd = frame;
    CRureVevDoc* doc = new_planning_project({"Dig"});
    doc->SetPathName(path("projects/old.qvp").c_str(), FALSE);
    report_save_result(100, doc, path("projects/new.qvp").c_str(), path("projects/old.qvp").c_str());
    EXPECT_EQ(frame->updates, 1);
    doc->SetPathName(path("projects/new.qvp").c_str(), FALSE);
    report_save_result(4, doc, path("projects/new.qvp").c_str(), path("projects/old.qvp").c_str());
    EXPECT_EQ(frame->updates, 1);
    EXPECT_EQ(std::string(doc->GetPathName()), path("projects/old.qvp"))
        << "the document goes on under its name";
    ASSERT_FALSE(m_informer.boxes.empty());
    EXPECT_NE(m_informer.boxes.back().find("new.qvp"), std::string::npos) << m_informer.boxes.back();
    m_app->m_pMainWnd = nullptr;
    frame->DestroyWindow();
    delete doc;
}

} // namespace
