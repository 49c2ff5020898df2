#include "document_test_support.h"

#include "document/pending_edits.h"

#include "mfc/afx_frame.h"
#include "qvm_os/app_state.h"
#include "qvm_os/memory_debug.h"
#include "qvm_os/process_point.h"
#include "qvm_os/thread_heap.h"
#include "vqframe/CVQBar.h"
#include "vqkernel/Data_service.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_dialogs.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

class Document_lifecycle : public Document_fixture {
protected:
    // Saves a new project of the given activities under the name and closes it.
    std::string saved_project(const char* name, const Names& activities) {
        CRureVevDoc* doc = new_planning_project(activities);
        const std::string file = path(name);
        EXPECT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
        doc->OnCloseDocument();
        delete doc;
        return file;
    }
    CRureVevDoc* open(const std::string& file) {
        CRureVevDoc* doc = new_document();
        EXPECT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
        doc->SetPathName(file.c_str(), FALSE);
        m_app->boxes.clear();
        return doc;
    }
    // Runs a save that asks for a file name, answering the save dialog with `typed` and cancelling
    // any other; answers the kinds of the dialogs that came.
    static Names save_answering(const char* typed, const std::function<void()>& save) {
        Names kinds;
        win32::set_standard_dialog_hook([&](const char* kind, HWND dlg) {
            kinds.emplace_back(kind);
            if (std::string(kind) != "save") {
                EndDialog(dlg, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dlg, 102, typed);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        save();
        win32::set_standard_dialog_hook(nullptr);
        return kinds;
    }
    // What the application's idle processing does with an armed save.
    static void run_idle_save(CRureVevDoc* doc) {
        ASSERT_TRUE(qarta_archive_auto_save_timer.m_bPending);
        ASSERT_EQ(qarta_archive_auto_save_timer.m_pDocument, doc);
        doc->ProcessDeferred(~std::uint64_t(0) >> 1);
    }
};

class Document_with_backups : public Document_lifecycle {
protected:
    std::vector<std::pair<std::string, std::string>> environment() const override {
        return {{"MakeBackup", "1"}};
    }
};

TEST_F(Document_lifecycle, NewProjectRunsScriptSavesAndReopens) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    // A new project is ready to work on: no message sends the user to save and open it again.
    EXPECT_EQ(m_app->boxes, Names{});
    EXPECT_TRUE(doc->IsModified()) << "a script change is a change of the project";
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), file.c_str());
    EXPECT_EQ(doc->GetLastSaveResult(), qarta_archive::result_loaded);

    // Closing while the application goes on unloads the project and keeps the document.
    doc->OnCloseDocument();
    EXPECT_EQ(doc->GetTitle(), "");
    EXPECT_TRUE(activity_names().empty());
    EXPECT_FALSE(m_archive.m_nDocumentState & qarta_archive::doc_loaded);

    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(doc->GetTitle(), "site.qvp");
    Names names = activity_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"Dig", "Pour"}));
    ASSERT_NE(project_item(), nullptr);
    EXPECT_EQ(project_item()->getQString("Name").str(), "Site A");
    EXPECT_TRUE(m_archive.m_nDocumentState & qarta_archive::doc_loaded);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(Document_lifecycle, NewProjectOfTheModelHasItsOwnItemThatProjectTextsWorkOn) {
    // As the application starts: the default repository is there before the project is made.
    ASSERT_EQ(m_archive.open_repository(m_pThread, path("bin/Vorel20.qvr"), ""),
              qarta_archive::result_loaded);
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument()) << doc->GetLastErrorText();
    qItem* project = doc->GetProjectItem();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project, project_item());
    EXPECT_EQ(project->get_type()->GetName(), "tl_Project");
    EXPECT_FALSE(doc->IsModified()) << "the item is part of the new project, not a change";

    std::string error;
    ASSERT_TRUE(doc->RunProjectText("self.Name = \"Site A\"\n"
                                    "self.Activities.CreateNewElement(\"element.Name = \"\"Dig\"\"\")\n"
                                    "n = self.Activities.count",
                                    error))
        << error;
    EXPECT_EQ(activity_names(), Names{"Dig"});
    EXPECT_FALSE(m_pThread->has_open_transaction()) << "what a text changed is committed";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->RunProjectText("x = self.NoSuchMember", error));
    EXPECT_NE(error.find("NoSuchMember"), std::string::npos) << error;
    EXPECT_TRUE(doc->GetBasicInterpreter()->GetSelfRef().is_nullish())
        << "the interpreter's own binding is back";

    // The item goes with the project into its file and comes back with it.
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
    doc->OnCloseDocument();
    EXPECT_EQ(doc->GetProjectItem(), nullptr);
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    ASSERT_NE(doc->GetProjectItem(), nullptr);
    EXPECT_EQ(doc->GetProjectItem()->getQString("Name").str(), "Site A");
}

// A new project is ready to work on, attended or not: no message sends the user to save, close and
// open it again first.
TEST_F(Document_lifecycle, NewProjectsGetNoNoticeToReopenThem) {
    for (const bool unattended : {false, true}) {
        unattended_run = unattended;
        m_app->boxes.clear();
        CRureVevDoc* doc = new_document();
        EXPECT_TRUE(doc->OnNewDocument());
        EXPECT_TRUE(m_app->boxes.empty()) << unattended;
        delete doc;
    }
    unattended_run = false;
}

TEST_F(Document_lifecycle, NewProjectStartsItemNumbersAfreshAndRegistersItsRights) {
    CRureVevDoc* first = new_document();
    ASSERT_TRUE(first->OnNewDocument());
    // The project before gave out a high number of a type the new project makes none of.
    qType* toolbar = qEngine_resources::instance().get_qtype(std::string_view("s_Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    qItem* high = qEngine_resources::instance().create_item(m_pThread, toolbar, 900);
    ASSERT_NE(high, nullptr);
    qEngine_resources::instance().delete_item(m_pThread, high);
    std::uint32_t noted = 0;
    ASSERT_TRUE(qEngine_resources::instance().GetMaxItemsMap().Lookup(toolbar->get_type_code(), noted));
    first->OnCloseDocument();
    delete first;

    CRureVevDoc* doc = new_document();
    doc->SetRightsOwner(7);
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_TRUE(!qEngine_resources::instance().GetMaxItemsMap().Lookup(toolbar->get_type_code(), noted) ||
                noted < 900)
        << noted;
    // The project's rights record carries the base's owner word and is the kernel document's.
    const SDataAccessRights* rights = doc->GetProjectDataAccessRights();
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->m_nOwner, 7u);
    EXPECT_EQ(doc->FindDataAccessRights(7), rights);
    EXPECT_EQ(doc->GetDataAccessRightsCount(), 1u);
    // Made again, the document holds one record of the owner, the new one.
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->GetDataAccessRightsCount(), 1u);
    EXPECT_EQ(doc->FindDataAccessRights(7), doc->GetProjectDataAccessRights());
    doc->OnCloseDocument();
    EXPECT_EQ(doc->GetProjectDataAccessRights(), nullptr);
    EXPECT_EQ(doc->GetDataAccessRightsCount(), 0u);
}

TEST_F(Document_lifecycle, OpenedProjectForgetsTheSaveBeforeAndChecksTheHeap) {
    const std::string file = saved_project("projects/checked.qvp", {"Dig"});
    CRureVevDoc* doc = new_planning_project({"Other"});
    const std::string other = path("projects/other.qvp");
    ASSERT_TRUE(doc->DoSave(other.c_str()));
    EXPECT_EQ(doc->GetLastSaveResult(), qarta_archive::result_loaded);
    doc->OnCloseDocument();
    const bool was_on = qvm_memory_debug.is_on();
    for (const bool on : {true, false}) {
        qvm_memory_debug.set_on(on);
        const std::uint64_t before = qvm_memory_debug.checks("docPrpEx");
        ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
        EXPECT_EQ(doc->GetLastSaveResult(), 0) << "the save before belongs to another project";
        EXPECT_EQ(qvm_memory_debug.checks("docPrpEx"), before + (on ? 1u : 0u)) << on;
        doc->OnCloseDocument();
    }
    qvm_memory_debug.set_on(was_on);
    EXPECT_EQ(qvm_memory_debug.last_failure(), "");
}

TEST_F(Document_lifecycle, ScriptErrorLosesNothing) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    const std::string before = read(file);
    Qvm_interpreter* vm = doc->GetBasicInterpreter();
    kernel::script::Value result;
    EXPECT_FALSE(vm->Evaluate(result, "self.NoSuchMember = 1", VM_EXECUTE));
    EXPECT_EQ(read(file), before);
    EXPECT_EQ(activity_names(), Names{"Dig"});
}

TEST_F(Document_with_backups, FileSaveBacksUpThenTheIdleWrites) {
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    const std::string first = read(file);
    CRureVevDoc* doc = open(file);
    ASSERT_TRUE(run_on_project(doc, "self.Activities.CreateNewElement(\"element.Name = \"\"Pour\"\"\")"));
    doc->OnFileSave();
    EXPECT_FALSE(m_archive.m_nDocumentState & qarta_archive::doc_saving) << "the command's mark is lifted";
    EXPECT_EQ(read(file + "_bak"), first) << "the backup is the file as it was before this save";
    EXPECT_EQ(read(file), first) << "File Save only arms the save";
    run_idle_save(doc);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(read(file), first);
    EXPECT_EQ(read(file + "_bak"), first);

    // The next save replaces the older backup with the file of the save before it.
    const std::string second = read(file);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    doc->OnFileSave();
    EXPECT_EQ(read(file + "_bak"), second);
    EXPECT_TRUE(m_app->boxes.empty()) << m_app->boxes.front();
}

TEST_F(Document_with_backups, MissingProjectFileIsToldAndTheSaveGoesOn) {
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    CRureVevDoc* doc = open(file);
    const std::string elsewhere = path("projects/gone.qvp");
    doc->SetPathName(elsewhere.c_str(), FALSE);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    doc->OnFileSave();
    EXPECT_EQ(m_app->boxes, Names{"Can't make backup"});
    run_idle_save(doc);
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_FALSE(fs::exists(elsewhere + "_bak"));
}

// A project opened through a symbolic link goes by the file the link leads to: File Save writes that
// file in place, the link stays, and nothing is written over it.
TEST_F(Document_lifecycle, FileSaveOfAProjectOpenedThroughALinkWritesTheFileItLeadsTo) {
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    const std::string link = path("site-link.qvp");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const std::string before = read(file);
    CRureVevDoc* doc = open(link);
    EXPECT_EQ(doc->GetPathName(), fs::canonical(file).string().c_str());
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    doc->OnFileSave();
    run_idle_save(doc);
    EXPECT_TRUE(m_app->boxes.empty()) << m_app->boxes.front();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(read(file), before);
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(project_item()->getQString("Name").str(), "Site B");
}

// File Save makes no backup unless asked, and what an in-place editor still holds is taken before the
// idle step writes: it is in the file.
TEST_F(Document_lifecycle, FileSaveWithoutBackupSettingMakesNoneAndTakesTheEditorsInput) {
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    CRureVevDoc* doc = open(file);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    std::vector<int> flushes;
    set_edit_flusher(Edit_flush_stage::text_editor, [&](int flag) {
        flushes.push_back(flag);
        run_on_project(doc, "self.Name = \"Site C\"");
    });
    doc->OnFileSave();
    set_edit_flusher(Edit_flush_stage::text_editor, nullptr);
    ASSERT_FALSE(flushes.empty());
    EXPECT_EQ(flushes.front(), 2);
    run_idle_save(doc);
    EXPECT_FALSE(fs::exists(file + "_bak"));
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(project_item()->getQString("Name").str(), "Site C");
}

TEST_F(Document_lifecycle, SaveAsWritesTheNewFileAndMovesTheDocument) {
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    const std::string original = read(file);
    CRureVevDoc* doc = open(file);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    const std::string copy = path("projects/copy.qvp");
    document_name_for_save_as = vq_string(copy);
    doc->OnFileSaveAs();
    EXPECT_TRUE(document_name_for_save_as.IsEmpty());
    EXPECT_FALSE(m_archive.m_nDocumentState & qarta_archive::doc_saving);
    EXPECT_EQ(doc->GetPathName(), copy.c_str());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(read(file), original) << "Save As leaves the old file alone";
    EXPECT_FALSE(fs::exists(file + "_bak")) << "backups belong to File Save";

    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(copy.c_str()));
    EXPECT_EQ(project_item()->getQString("Name").str(), "Site B");
}

TEST_F(Document_lifecycle, SaveAsDialogCreatesANewFile) {
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    CRureVevDoc* doc = open(file);
    EXPECT_EQ(save_answering("renamed", [&] { doc->OnFileSaveAs(); }), Names{"save"})
        << "no question: the new file may be created";
    const std::string renamed = path("projects/renamed.qvp");
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_EQ(doc->GetPathName(), renamed.c_str());
}

TEST_F(Document_lifecycle, SaveAsZippedReopens) {
    const std::string file = saved_project("projects/site.qvp", {"Dig", "Pour"});
    CRureVevDoc* doc = open(file);
    const std::string zipped = path("projects/site.qvpzip");
    document_name_for_save_as = vq_string(zipped);
    doc->OnFileSaveAs();
    ASSERT_TRUE(fs::exists(zipped));
    EXPECT_EQ(doc->GetPathName(), zipped.c_str());
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(zipped.c_str())) << doc->GetLastErrorText();
    Names names = activity_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"Dig", "Pour"}));
}

TEST_F(Document_lifecycle, FailedSavesKeepTheFileThePathAndTheChanges) {
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    const std::string original = read(file);
    write(path("blocker"), "a file where a folder is wanted");
    const std::string unwritable = path("blocker/site.qvp");

    CRureVevDoc* doc = open(file);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    // A save to an explicit path that cannot be written.
    EXPECT_FALSE(doc->DoSave(unwritable.c_str()));
    ASSERT_EQ(m_app->boxes.size(), 1u);
    EXPECT_EQ(m_app->boxes[0].rfind("Save document failed!", 0), 0u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), file.c_str());
    EXPECT_EQ(read(file), original);

    // Save As to it: the document keeps its name and its changes, and the user is told.
    document_name_for_save_as = vq_string(unwritable);
    doc->OnFileSaveAs();
    EXPECT_EQ(doc->GetPathName(), file.c_str());
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(m_informer.boxes.size(), 1u);
    EXPECT_EQ(m_informer.boxes[0].rfind("Save document failed!", 0), 0u);
    EXPECT_FALSE(m_archive.m_nDocumentState & qarta_archive::doc_saving);
    EXPECT_EQ(read(file), original);
    EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(Document_lifecycle, SaveInAReadOnlyFolderKeepsTheFileByteForByte) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind the superuser";
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    const std::string original = read(file);
    CRureVevDoc* doc = open(file);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    fs::permissions(path("projects"), fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    EXPECT_FALSE(doc->DoSave(file.c_str()));
    fs::permissions(path("projects"), fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(read(file), original);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(Document_lifecycle, SaveThatRunsOutOfSpaceKeepsTheFileByteForByte) {
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    const std::string original = read(file);
    CRureVevDoc* doc = open(file);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    // Writes past a few kilobytes fail, as on a full disk, for any user.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL saved = doc->DoSave(file.c_str());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(read(file), original);
    EXPECT_TRUE(doc->IsModified());
    for (const auto& entry : fs::directory_iterator(path("projects")))
        EXPECT_TRUE(entry.path() == file) << "left behind: " << entry.path();
    // Once there is room again the same document saves.
    EXPECT_TRUE(doc->DoSave(file.c_str()));
    EXPECT_NE(read(file), original);
}

TEST_F(Document_lifecycle, DocumentWithoutKernelThreadMakesTheMainOne) {
    Qarta_server& server = Qarta_server::instance();
    qThread* main_before = server.system_main_thread();
    Qarta_server::set_current_calling_thread(nullptr);
    server.set_system_main_thread(nullptr);
    auto* doc = new CRureVevDoc;
    qThread* made = Qarta_server::get_current_calling_thread();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, m_pThread);
    EXPECT_EQ(server.system_main_thread(), made);
    EXPECT_EQ(made->m_pDocument, doc);
    delete doc;
    EXPECT_EQ(Qarta_server::get_current_calling_thread(), nullptr);
    EXPECT_EQ(server.system_main_thread(), nullptr);
    server.set_system_main_thread(main_before);
    Qarta_server::set_current_calling_thread(m_pThread);
}

TEST_F(Document_lifecycle, ClosingAModifiedProjectAsks) {
    struct Case {
        const char* name;
        std::deque<int> answers;
        BOOL closes;
        bool saved;
    };
    const Case cases[] = {
        {"no answer (quiet mode) keeps the project open", {}, FALSE, false},
        {"cancel keeps the project open", {IDCANCEL}, FALSE, false},
        {"no closes without saving", {IDNO}, TRUE, false},
        {"yes saves, then closes", {IDYES}, TRUE, true},
    };
    const std::string file = saved_project("projects/site.qvp", {"Dig"});
    for (const Case& c : cases) {
        write(file + ".orig", read(file));
        CRureVevDoc* doc = open(file);
        ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
        m_app->boxes.clear();
        m_app->answers = c.answers;
        EXPECT_EQ(doc->CanCloseFrame(nullptr), c.closes) << c.name;
        ASSERT_EQ(m_app->boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_app->boxes[0], "Salvare le modifiche a site.qvp?") << c.name;
        EXPECT_EQ(read(file) != read(file + ".orig"), c.saved) << c.name;
        EXPECT_EQ(doc->IsModified(), !c.saved) << c.name;
        doc->OnCloseDocument();
        delete doc;
    }
    // Nothing to lose: nothing asked.
    CRureVevDoc* doc = open(file);
    m_app->boxes.clear();
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(m_app->boxes.empty());
}

TEST_F(Document_lifecycle, OpeningByArchiveAnswer) {
    const std::string good = saved_project("projects/site.qvp", {"Dig"});
    write(path("projects/foreign.QVR"), "[some other program's file]");
    write(path("projects/short.qvp"), read(good).substr(0, 100));
    write(path("projects/notes.qvp"), "this is not a project");
    const std::string question =
        "You are opening the repository (.qvr) file with the end user version of application.\nIt is not "
        "recommended to save this file.\nAre you sure to continue ?";
    struct Case {
        const char* name;
        std::string file;
        std::deque<int> answers;
        Names told; // what each box shown must contain, in order
    };
    // None of them opens, and every refusal the user did not choose is explained.
    const Case cases[] = {
        {"missing file", path("projects/missing.qvp"), {}, {"missing.qvp"}},
        {"damaged file", path("projects/short.qvp"), {}, {"short.qvp"}},
        {"text that is no project", path("projects/notes.qvp"), {}, {"'notes.qvp' has an invalid format"}},
        {"repository in capitals, declined", path("projects/foreign.QVR"), {IDNO}, {question}},
        {"repository in capitals, accepted but no repository",
         path("projects/foreign.QVR"),
         {IDYES},
         {question, "'foreign.QVR' has an invalid format"}},
    };
    for (const Case& c : cases) {
        m_app->boxes.clear();
        m_app->answers = c.answers;
        const std::string before = fs::exists(c.file) ? read(c.file) : std::string();
        CRureVevDoc* doc = new_document();
        EXPECT_FALSE(doc->OnOpenDocument(c.file.c_str())) << c.name;
        EXPECT_FALSE(doc->IsFlagSet(0x200000)) << c.name;
        ASSERT_EQ(m_app->boxes.size(), c.told.size()) << c.name;
        for (std::size_t i = 0; i < c.told.size(); ++i)
            EXPECT_NE(m_app->boxes[i].find(c.told[i]), std::string::npos)
                << c.name << ": " << m_app->boxes[i];
        if (!before.empty()) {
            EXPECT_EQ(read(c.file), before) << c.name;
        }
        delete doc;
    }
    // The project that is open already: nothing more to do, and a success.
    CRureVevDoc* doc = open(good);
    EXPECT_TRUE(doc->OnOpenDocument(good.c_str()));
    EXPECT_EQ(doc->GetLastOpenResult(), qarta_archive::result_nothing_to_do);
    EXPECT_EQ(doc->GetTitle(), "site.qvp");
}

TEST_F(Document_lifecycle, PlainDocumentIsNeverSavedOverTheFileItCameFrom) {
    // A compound file that is not an archive of this program is opened as a plain document.
    const std::string foreign = path("projects/notes.doc");
    const std::string compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "someone else's data";
    write(foreign, compound);
    CRureVevDoc* doc = new_document();
    // The services and the docking bars hear of it as of a project that was read.
    // The open is a section of the thread's process points of its own, left again when it is over.
    struct Loaded : Data_service_listener {
        void document_loaded(std::uint32_t) override {
            ++told;
            point = Process_point::in_section(thread_heap()->thread_index);
        }
        int told = 0;
        std::int32_t point = -1;
    } loaded;
    const std::int32_t before = Process_point::in_section(thread_heap()->thread_index);
    Data_service service;
    ASSERT_NE(qvm_data_service, nullptr);
    qvm_data_service->add_listener(&loaded);
    CVQBar::m_bDockumentLoaded = false;
    ASSERT_TRUE(doc->OnOpenDocument(foreign.c_str()));
    qvm_data_service->remove_listener(&loaded);
    EXPECT_EQ(loaded.told, 1);
    constexpr int document_open_point = 25;
    EXPECT_EQ(loaded.point, Process_point::redirection(thread_heap()->thread_index)[document_open_point]);
    EXPECT_EQ(Process_point::in_section(thread_heap()->thread_index), before);
    EXPECT_TRUE(CVQBar::m_bDockumentLoaded);
    doc->SetPathName(foreign.c_str(), FALSE);
    EXPECT_TRUE(doc->IsFlagSet(0x200000));
    // The save asks for another name; refusing the dialog writes nothing.
    win32::set_standard_dialog_hook([](const char*, HWND dlg) { EndDialog(dlg, IDCANCEL); });
    EXPECT_FALSE(doc->DoSave(foreign.c_str()));
    win32::set_standard_dialog_hook(nullptr);
    EXPECT_EQ(read(foreign), compound);
}

TEST_F(Document_lifecycle, PlainDocumentIsTheArchivesLoadedOneAndClosesThroughIt) {
    const std::string foreign = path("projects/notes.doc");
    write(foreign, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "data");
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->LoadRepositoryDocument(path("bin/Vorel20.qvr")) == qarta_archive::result_loaded);
    EXPECT_FALSE(g_aRepositories4UIBuild.empty()) << "a repository loaded waits for the interface build";
    EXPECT_FALSE(g_aRepositories4BuildGrid.empty());
    qType* calendar = qEngine_resources::instance().get_qtype(std::string_view("Calendar"));
    ASSERT_NE(calendar, nullptr);
    std::uint32_t noted = 0;
    ASSERT_TRUE(qEngine_resources::instance().GetMaxItemsMap().Lookup(calendar->get_type_code(), noted));
    // Started with the kernel, as the program is: a document the archive did not load closed nothing.
    m_archive.m_nStartupFlags |= qarta_archive::startup_kernel_started;
    ASSERT_TRUE(doc->OnOpenDocument(foreign.c_str()));
    EXPECT_TRUE(g_aRepositories4UIBuild.empty());
    EXPECT_TRUE(g_aRepositories4BuildGrid.empty());
    EXPECT_FALSE(qEngine_resources::instance().GetMaxItemsMap().Lookup(calendar->get_type_code(), noted));
    EXPECT_TRUE(m_archive.m_nDocumentState & qarta_archive::doc_loaded);
    EXPECT_EQ(m_archive.document_path(), "") << "the archive holds no file of it";
    qItem* made = qEngine_resources::instance().create_item(m_pThread, calendar);
    ASSERT_NE(made, nullptr);
    const std::uint32_t lo = made->get_id_lo();
    doc->OnCloseDocument();
    EXPECT_TRUE(m_archive.m_nDocumentState & qarta_archive::doc_closed);
    EXPECT_EQ(qEngine_resources::instance().get_qitem(calendar->get_type_code(), lo), nullptr)
        << "what the plain document made goes with it";
}

TEST_F(Document_lifecycle, UntitledFileSaveCreatesTheChosenFile) {
    struct Case {
        bool zipped;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {{false, "fresh", "fresh.qvp"}, {true, "packed", "packed.qvpzip"}};
    for (const Case& c : cases) {
        CRureVevDoc* doc = new_planning_project({"Dig"});
        if (c.zipped)
            m_archive.m_nStartupFlags |= qarta_archive::startup_save_zipped;
        // The dialog starts in the projects folder; the name does not exist yet.
        EXPECT_EQ(save_answering(c.typed, [&] { doc->OnFileSave(); }), Names{"save"}) << c.typed;
        const std::string expected = path(std::string("projects/") + c.expected);
        EXPECT_EQ(doc->GetPathName(), expected.c_str());
        run_idle_save(doc);
        EXPECT_TRUE(fs::exists(expected)) << expected;
        EXPECT_FALSE(doc->IsModified());
        m_archive.m_nStartupFlags &= ~qarta_archive::startup_save_zipped;
        doc->OnCloseDocument();
        delete doc;
    }
}

TEST_F(Document_lifecycle, SaveAsTemplateWritesACopyAndPostponesAutoSave) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    qarta_archive_auto_save_timer.m_nInterval = 60000;
    answer_save_dialogs_with("basic");
    doc->OnFileSaveAsTemplate();
    win32::set_standard_dialog_hook(nullptr);
    const std::string templ = path("templates/basic.qvt");
    ASSERT_TRUE(fs::exists(templ));
    EXPECT_EQ(doc->GetPathName(), templ.c_str());
    EXPECT_EQ(qarta_archive_auto_save_timer.m_nMode, qarta_archive::save_mode_2);
    EXPECT_GT(qarta_archive_auto_save_timer.m_nDue, qarta_archive_auto_save_timer.m_nInterval);
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(templ.c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(activity_names(), Names{"Dig"});
}

TEST_F(Document_lifecycle, SetUpAfterLoadAndTheExtensionVariant) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    EXPECT_FALSE(doc->IsFlagSet(0x4000000)) << "a new project was not read from a file";
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str()));
    EXPECT_TRUE(doc->IsFlagSet(0x4000000));
    EXPECT_EQ(doc->GetApplicationName(), "") << "the project has no name setting";
    EXPECT_FALSE(m_pThread->has_open_transaction());
    EXPECT_EQ(m_pThread->m_nRunMode, qThread::run_normal);

    CString name("a.qvp");
    doc->AdjustDocumentExtension(name);
    EXPECT_EQ(name, "a.qvp");
    doc->SetExtensionVariant(true);
    doc->AdjustDocumentExtension(name);
    EXPECT_EQ(name, "a.qop");
}

TEST_F(Document_lifecycle, SuperLinesTravelWithTheProject) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    superlines::Definition_record line;
    line.value0 = 7;
    line.value8 = 1500;
    line.value12 = 0xFFFFFFFFu;
    line.name = "Rail";
    line.parts.emplace_back();
    line.parts[0].first_text = "track";
    doc->GetSuperLines().push_back(line);
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    doc->OnCloseDocument();
    EXPECT_TRUE(doc->GetSuperLines().empty()) << "closing unloads the definitions";
    EXPECT_EQ(doc->GetSuperLinePartById(7), nullptr) << "and their parts";
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(doc->GetSuperLines(), superlines::Superline_array{line});
    EXPECT_TRUE(doc->get_superline_manager()->IsLoaded());
    // The definition read is the document's part of its id, with the scales it carries.
    const FigPartDef* part = doc->GetSuperLinePartById(7);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetScale1(), 1500);
    EXPECT_EQ(part->GetScale2(), -1);
    EXPECT_EQ(part->GetFigureCount(), 1U);
    EXPECT_EQ(part->GetName(), "Rail");
    EXPECT_EQ(doc->GetSuperLinePartById(8), nullptr);
}

TEST_F(Document_lifecycle, AFileWithoutSuperLinesBringsNoneAndAFailedOpenKeepsThem) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    // A file written without the content, as another program or an older build writes it.
    superlines::Superlines_archive::unregister_content();
    const std::string bare = path("projects/bare.qvp");
    ASSERT_TRUE(doc->DoSave(bare.c_str()));
    doc->OnCloseDocument();
    delete doc;
    doc = new_document(); // registers the content again
    superlines::Definition_record line;
    line.name = "Fence";
    const std::string damaged = path("projects/damaged.qvp");
    write(damaged, read(bare).substr(0, 100));

    doc->GetSuperLines() = {line};
    EXPECT_FALSE(doc->OnOpenDocument(damaged.c_str()));
    EXPECT_EQ(doc->GetSuperLines(), superlines::Superline_array{line}) << "a failed open changes nothing";
    EXPECT_NE(doc->GetSuperLinePartById(0), nullptr) << "and keeps their parts";

    ASSERT_TRUE(doc->OnOpenDocument(bare.c_str())) << doc->GetLastErrorText();
    EXPECT_TRUE(doc->GetSuperLines().empty());
    EXPECT_EQ(doc->get_superline_manager()->GetSuperLinePartCount(), 0U) << "nor their parts";
    // So the next save cannot carry them into the other file.
    const std::string resaved = path("projects/resaved.qvp");
    ASSERT_TRUE(doc->DoSave(resaved.c_str()));
    doc->OnCloseDocument();
    doc->GetSuperLines() = {line};
    ASSERT_TRUE(doc->OnOpenDocument(resaved.c_str()));
    EXPECT_TRUE(doc->GetSuperLines().empty());
}

TEST_F(Document_lifecycle, RepositoryFilesCarryTheSuperLinesContent) {
    for (const char* repository : {"bin/system.qvr", "bin/Vorel20.qvr"}) {
        SCOPED_TRACE(repository);
        kernel::storage::Archive_image image;
        ASSERT_EQ(kernel::storage::read_archive(path(repository), image).status,
                  kernel::storage::Read_status::ok);
        const auto content = std::find_if(image.contents.begin(), image.contents.end(),
                                          [](const auto& c) { return c.id == 10; });
        ASSERT_NE(content, image.contents.end());
        EXPECT_EQ(content->tag, "SLCA");
        EXPECT_EQ(content->version, 1000);
        superlines::Superline_array lines(1);
        std::string error;
        EXPECT_TRUE(superlines::Superlines_archive::read(content->data, lines, error)) << error;
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(Document_lifecycle, ZippedModeWritesTheFileThatIsNamed) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    m_archive.m_nStartupFlags |= qarta_archive::startup_save_zipped;
    const auto is_zip = [&](const std::string& file) { return read(file).rfind("PK", 0) == 0; };
    struct Case {
        const char* what;
        std::function<void()> save;
        const char* written;
        const char* not_written;
    };
    const Case cases[] = {
        {"Save As to a project name",
         [&] {
             document_name_for_save_as = vq_string(path("projects/copy.qvp"));
             doc->OnFileSaveAs();
         },
         "projects/copy.qvp", "projects/copy.qvpzip"},
        {"File Save of a repository",
         [&] {
             ASSERT_TRUE(doc->DoSave(path("projects/model.qvr").c_str()));
             ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
             doc->OnFileSave();
             run_idle_save(doc);
         },
         "projects/model.qvr", "projects/model.qvpzip"},
        {"Save As Template",
         [&] {
             answer_save_dialogs_with("basic");
             doc->OnFileSaveAsTemplate();
             win32::set_standard_dialog_hook(nullptr);
         },
         "templates/basic.qvt", "templates/basic.qvpzip"},
        {"Save As to a zipped name",
         [&] {
             document_name_for_save_as = vq_string(path("projects/packed.qvpzip"));
             doc->OnFileSaveAs();
         },
         "projects/packed.qvpzip", "projects/packed.qvp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.save();
        const std::string written = path(c.written);
        ASSERT_TRUE(fs::exists(written));
        EXPECT_EQ(is_zip(written), std::string(c.written).ends_with("zip"));
        EXPECT_FALSE(fs::exists(path(c.not_written)));
        EXPECT_EQ(doc->GetPathName(), written.c_str()) << "the document is named after the file written";
    }
    m_archive.m_nStartupFlags &= ~qarta_archive::startup_save_zipped;
    // The template is a template that opens.
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(path("templates/basic.qvt").c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(activity_names(), Names{"Dig"});
}

TEST_F(Document_lifecycle, NoSaveLeavesTheSaveMarkBehind) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const std::string file = path("projects/site.qvp");
    answer_save_dialogs_with("basic");
    struct Case {
        const char* what;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"DoSave", [&] { EXPECT_TRUE(doc->DoSave(file.c_str())); }},
        {"Save As Template", [&] { doc->OnFileSaveAsTemplate(); }},
        {"Save As",
         [&] {
             document_name_for_save_as = vq_string(file);
             doc->OnFileSaveAs();
         }},
        {"File Save and its idle write",
         [&] {
             doc->OnFileSave();
             run_idle_save(doc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.save();
        EXPECT_FALSE(m_archive.m_nDocumentState & qarta_archive::doc_saving);
    }
    win32::set_standard_dialog_hook(nullptr);
    // So the automatic save goes on working, and the archive takes the next save.
    const std::string before = read(file);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    doc->OnFileSave();
    run_idle_save(doc);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(read(file), before);
    EXPECT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
}

TEST_F(Document_lifecycle, ClosingAsksTheMainWindowToRestart) {
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    m_app->m_pMainWnd = frame;
    const HWND main = frame->GetSafeHwnd();
    const auto posted = [&] {
        std::vector<UINT> messages;
        MSG msg;
        while (PeekMessageA(&msg, main, 0, 0, PM_REMOVE))
            if (msg.message == WM_CLOSE || msg.message >= 0x8000)
                messages.push_back(msg.message);
        return messages;
    };
    posted();
    struct Case {
        const char* name;
        std::function<void(CRureVevDoc*)> act;
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {"File Close", [](CRureVevDoc* d) { d->OnFileClose(); }, {0x8066}},
        {"restart with the query", [](CRureVevDoc* d) { d->RequestApplicationRestart(0); }, {0x8066}},
        {"restart without the query", [](CRureVevDoc* d) { d->RequestApplicationRestart(1); }, {0x8067}},
    };
    CRureVevDoc* doc = new_planning_project({"Dig"});
    for (const Case& c : cases) {
        c.act(doc);
        EXPECT_EQ(posted(), c.expected) << c.name;
    }
    EXPECT_FALSE(activity_names().empty()) << "the project stays until the main window closes it";

    // A program started without a project ends with its document.
    delete doc;
    EXPECT_EQ(posted(), std::vector<UINT>{WM_CLOSE});
    m_archive.m_nStartupFlags |= qarta_archive::startup_kernel_started;
    delete new_document();
    EXPECT_TRUE(posted().empty());
    m_app->m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

TEST_F(Document_lifecycle, ForwardersAnswerFromTheApplication) {
    CRureVevDoc* doc = new_document();
    EXPECT_EQ(doc->GetExecutablePath().str(), path("bin/vqQARTA1"));
    EXPECT_EQ(doc->GetExecutableDirectory().str(), path("bin"));
    EXPECT_EQ(doc->GetDefaultRepositoryPath().str(), path("bin") + "/");
    // This application is not the program's own: what only the program's application knows is
    // answered as missing.
    EXPECT_FALSE(doc->RequestRunningInstance(vq_string("u"), vq_string("p"), vq_string("db")));
    EXPECT_EQ(doc->GetPrintingDevice(), nullptr);
    EXPECT_TRUE(doc->GetUserName().IsEmpty());
    EXPECT_EQ(doc->GetConstraintDebugFileName("plan.qvp"), "plan_ConstraintDbg.bas");
    doc->SetTitle("site.qvp");
    EXPECT_EQ(doc->GetConstraintDebugFileName(), "site_ConstraintDbg.bas");
    delete doc;
}

TEST(Document_rules, ProjectExtensionRule) {
    struct Case {
        const char* name;
        bool zipped;
        const char* expected;
    };
    const Case cases[] = {
        {"a.qvp", true, "a.qvpzip"},    {"a.qvpzip", false, "a.qvp"}, {"a.qvp", false, "a.qvp"},
        {"a.qvpzip", true, "a.qvpzip"}, {"x.qvr", true, "x.qvr"},     {"x.qvr", false, "x.qvr"},
        {"t.qvt", true, "t.qvtzip"},    {"*.qvp", true, "*.qvpzip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_project_extension_rule(c.name, c.zipped), c.expected) << c.name << " " << c.zipped;
}

TEST_F(Document_lifecycle, WorkspaceFileVersions) {
    CRureVevDoc* doc = new_document();
    EXPECT_EQ(doc->GetWorkspacePath(vq_string(path("projects/site.qvp"))).str(), path("projects/site.qvw"));
    const vq_string workspace(path("projects/site.qvw"));
    doc->SaveWorkspace(workspace);
    // Version, one view, then the scripts' edit workspace (its version, no texts).
    const std::string bytes = read(workspace.str());
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes, std::string("\xEF\x03\x00\x00\x01\x00\x00\x00\xEF\x03\x00\x00\x00\x00\x00\x00", 16));
    ASSERT_TRUE(doc->LoadWorkspace(workspace));
    EXPECT_EQ(doc->GetWorkspaceViewCount(), 1);
    // An old file has no view count.
    write(workspace.str(), std::string("\xE7\x03\x00\x00", 4));
    ASSERT_TRUE(doc->LoadWorkspace(workspace));
    EXPECT_EQ(doc->GetWorkspaceViewCount(), 1);
    EXPECT_FALSE(doc->LoadWorkspace(vq_string(path("projects/none.qvw"))));
    delete doc;
}

TEST_F(Document_lifecycle, GoToQueueKeepsTheLastRequestAndForgetsDeletedItems) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    qCollection* activities = project_item()->get_collection("Activities");
    qItem* dig = activities->GetAt(0);
    qItem* pour = activities->GetAt(1);
    doc->RequestGoToItem(dig, false);
    doc->RequestGoToItem(pour, false);
    EXPECT_EQ(doc->GetGoToQueueSize(), 1u);
    doc->ProcessGoToRequests();
    EXPECT_EQ(doc->GetGoToQueueSize(), 0u);
    EXPECT_EQ(doc->GetLastGoToTarget(), pour);
    EXPECT_FALSE(m_pThread->has_open_transaction()) << "the go-to commits what the script left open";

    doc->RequestGoToItem(pour, false);
    doc->RequestGoToItem(dig, true);
    ASSERT_TRUE(activities->DeleteElement(m_pThread, dig));
    doc->ProcessGoToRequests();
    EXPECT_EQ(doc->GetGoToQueueSize(), 0u);
}

TEST_F(Document_lifecycle, UndoAndRedoThroughTheDocumentCommands) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    m_pThread->commit_transaction();
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    m_pThread->commit_transaction();
    doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(project_item()->getQString("Name").str(), "Site A");
    doc->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(project_item()->getQString("Name").str(), "Site B");
}

} // namespace
