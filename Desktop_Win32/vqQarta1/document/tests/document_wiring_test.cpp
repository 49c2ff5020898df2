// End to end through the document's own commands and operations: the go-to carried out at idle,
// undo and redo, repositories added and removed, templates and their identity, reload over a backup,
// the interface refresh and the late-idle requests.
#include "document/goto_queue.h"
#include "document/uiFocus_activator.h"

#include "document_test_support.h"

#include "desktop/CSSAskDialog.h"
#include "win32/win32_dialogs.h"

#include "shell/app_idle.h"
#include "shell/file_commands.h"

#include "figura/CEntityDocItem.h"
#include "mfc/afx_cmdtarget.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class Document_wiring : public Document_fixture {
protected:
    void TearDown() override {
        win32::set_standard_dialog_hook(nullptr);
        vqdoc::deferred_document_request = {};
        vqdoc::forms_request_handler = nullptr;
        vqdoc::focus_activator.reset();
        Document_fixture::TearDown();
    }
    // The next open-file dialog takes the name (empty: it is cancelled).
    void answer_open_dialog(const std::string& name) {
        win32::set_standard_dialog_hook([name](const char* kind, HWND dlg) {
            if (std::string(kind) != "open" || name.empty()) {
                EndDialog(dlg, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dlg, 102, name.c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    }
    Names sorted_activities() const {
        Names names = activity_names();
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::size_t items_of_origin(int origin) {
        std::size_t n = 0;
        for (qType* type : qEngine_resources::instance().get_types())
            for (int i = 0; i < type->GetQAllItemCollection()->GetElementsNo(); ++i)
                n += type->GetQAllItemCollection()->GetAt(i)->origin() == origin;
        return n;
    }
    static bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
};

TEST_F(Document_wiring, GoToThroughTheDocumentIsCarriedOutAtIdle) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    qCollection* activities = project_item()->get_collection("Activities");
    qItem* dig = activities->GetAt(0);
    qItem* pour = activities->GetAt(1);
    ASSERT_TRUE(m_pThread->has_open_transaction());

    EXPECT_TRUE(doc->GotoItem(dig, false, false, false));
    EXPECT_TRUE(doc->GotoItem(pour, false, true, false));
    EXPECT_EQ(doc->GetGoToQueueSize(), 2u);
    doc->SetPendingScriptLocation(0, 12); // half a location is dropped, never kept for later
    doc->ProcessGoToRequests();           // what the application's idle step calls
    EXPECT_EQ(doc->GetGoToQueueSize(), 0u);
    EXPECT_EQ(doc->GetLastGoToTarget(), pour);
    EXPECT_EQ(doc->GetExploredItem(), pour);
    EXPECT_EQ(doc->GetFocusedItem(), pour);
    EXPECT_FALSE(m_pThread->has_open_transaction()) << "the go-to commits what the script left open";

    doc->RequestGoToItem(pour, false);
    doc->RequestGoToItem(dig, false);
    doc->ProcessGoToRequests();
    EXPECT_EQ(doc->GetLastGoToTarget(), dig) << "without append only the last request counts";

    // The go-to without the queue goes through the item's communicator.
    EXPECT_EQ(doc->ShowItemInExplorer(nullptr), 0);
    EXPECT_EQ(doc->GetExploredItem(), dig) << "a null item shows nothing";
    EXPECT_EQ(doc->ShowItemInExplorer(pour), 0);
    auto* shown = dynamic_cast<CEntityDocItem*>(doc->GetExploredItem());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetQItem(), pour);
    EXPECT_EQ(doc->GetFocusedItem(), pour);

    // Closing the project forgets the focus and what was shown.
    doc->OnCloseDocument();
    EXPECT_EQ(doc->GetLastGoToTarget(), nullptr);
    EXPECT_EQ(doc->GetExploredItem(), nullptr);
}

TEST_F(Document_wiring, IdleCarriesOutTheScriptsRequestForThisDocumentOnly) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    int forms = 0;
    vqdoc::forms_request_handler = [&](CVQSuperDoc& d) {
        EXPECT_EQ(&d, doc);
        ++forms;
    };
    CVQSuperDoc other;
    struct Case {
        CVQSuperDoc* document;
        int code;
        int forms_after;
        bool cleared;
    };
    const Case cases[] = {
        {&other, 1, 0, false}, // another document's request stays
        {doc, 1, 1, true},
        {doc, 2, 1, true}, // the interface refresh
        {doc, 7, 1, true}, // an unknown code is simply cleared
    };
    for (const Case& c : cases) {
        vqdoc::deferred_document_request = {c.document, c.code};
        doc->OnIdle();
        EXPECT_EQ(forms, c.forms_after) << c.code;
        EXPECT_EQ(vqdoc::deferred_document_request.code == 0, c.cleared) << c.code;
    }
    vqdoc::deferred_document_request = {};
}

TEST_F(Document_wiring, UndoAndRedoCommandsTellTheUndoListeners) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    m_pThread->commit_transaction();
    ASSERT_TRUE(run_on_project(doc, "self.Activities.CreateNewElement(\"element.Name = \"\"Pour\"\"\")"));
    m_pThread->commit_transaction();
    struct Counting : Undo_listener {
        void on_undo() override { ++undos; }
        void on_redo() override { ++redos; }
        int undos = 0, redos = 0;
    } listener;
    m_pThread->add_undo_listener(&listener);
    EXPECT_TRUE(doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(sorted_activities(), Names{"Dig"});
    EXPECT_TRUE(doc->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(sorted_activities(), (Names{"Dig", "Pour"}));
    EXPECT_TRUE(doc->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr, nullptr)) << "nothing left: no harm";
    EXPECT_EQ(listener.undos, 1);
    EXPECT_EQ(listener.redos, 1);
    m_pThread->remove_undo_listener(&listener);
}

TEST_F(Document_wiring, RepositoryAddedAndRemovedThroughTheCommands) {
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument());
    const std::string project = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(project.c_str())) << doc->GetLastErrorText();
    m_app->boxes.clear();

    // Cancelled: nothing loaded, nothing saved.
    answer_open_dialog("");
    m_app->answers = {IDYES};
    doc->OnCmdMsg(ID_ADD_REPOSITORY, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(qarta_archive::instance().find_repository(path("bin/Vorel20.qvr")), 0) << "not loaded";
    EXPECT_FALSE(doc->IsFlagSet(0x80000));

    answer_open_dialog("Vorel20.qvr");
    m_app->answers = {IDYES};
    m_app->boxes.clear();
    fs::remove(project); // written again by the save the command makes
    doc->OnCmdMsg(ID_ADD_REPOSITORY, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(m_app->boxes, (Names{"Do you want to add PERMANENT repository?",
                                   "Project saved. Please reopen!\nApplication will close now."}));
    EXPECT_TRUE(doc->IsFlagSet(0x80000)) << "the late idle closes the application";
    EXPECT_TRUE(fs::exists(project)) << "the project was saved";
    EXPECT_NE(qEngine_resources::instance().get_qtype("tl_Project"), nullptr);
    doc->SetFlag(0x80000, false);

    const int origin = qarta_archive::instance().find_repository(path("bin/Vorel20.qvr"));
    ASSERT_GT(origin, 0);
    const std::size_t brought = items_of_origin(origin);
    ASSERT_GT(brought, 0u);
    // The chooser lists the project's repositories in load order (line n is origin n + 1); the test
    // picks a line (-1 none) and ends the chooser with OK or Cancel.
    const auto choose = [&](int line, UINT end) {
        m_app->inspect = [line, end](HWND dialog) {
            HWND list = ::GetDlgItem(dialog, 1002);
            ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
            ::SendMessageA(dialog, WM_COMMAND, end, 0);
        };
    };
    ASSERT_GT(origin, 1) << "the added repository is not the first";
    const int added = origin - 1;
    struct Case {
        const char* what;
        int line;
        UINT end;
        int answer; // to the box, when one is shown
        std::size_t boxes;
    };
    const Case kept[] = {
        {"a cancelled choice removes nothing", added, IDCANCEL, IDYES, 0},
        {"OK without a line removes nothing", -1, IDOK, IDYES, 0},
        {"the first repository, the others' base, stays and the user hears why", 0, IDOK, IDOK, 1},
    };
    for (const Case& c : kept) {
        SCOPED_TRACE(c.what);
        m_app->boxes.clear();
        m_app->answers = {c.answer};
        choose(c.line, c.end);
        doc->OnCmdMsg(ID_REMOVE_REPOSITORY, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(m_app->boxes.size(), c.boxes);
        EXPECT_EQ(items_of_origin(origin), brought);
    }
    m_app->boxes.clear();
    m_app->answers = {IDYES};
    choose(added, IDOK);
    doc->OnCmdMsg(ID_REMOVE_REPOSITORY, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(m_app->boxes.empty()) << "the chosen repository's data goes without a further question";
    EXPECT_EQ(items_of_origin(origin), 0u);
    EXPECT_TRUE(doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(items_of_origin(origin), brought) << "the removal is one undo step";
}

TEST_F(Document_wiring, RepositoryNamingATypeOtherwiseIsAddedWithItsConflictsShownAndReopens) {
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument());
    const std::string project = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(project.c_str())) << doc->GetLastErrorText();
    qType* toolbar = qEngine_resources::instance().get_qtype(std::string_view("s_Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    kernel::storage::Archive_image image;
    image.kind = "repository";
    image.types.push_back(
        {toolbar->get_type_code(), "ToolbarCopy", toolbar->GetTypeFlags(), 1, toolbar->encode_members()});
    std::string error;
    ASSERT_TRUE(kernel::storage::write_archive(path("bin/Extra.qvr"), image, error)) << error;

    answer_open_dialog("Extra.qvr");
    m_app->answers = {IDYES};
    m_app->boxes.clear();
    doc->OnCmdMsg(ID_ADD_REPOSITORY, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(m_app->boxes, (Names{"Do you want to add PERMANENT repository?",
                                   "Type name conflicts. ToolbarCopy: named s_Toolbar by system.qvr",
                                   "Project saved. Please reopen!\nApplication will close now."}));
    EXPECT_TRUE(doc->IsFlagSet(0x80000)) << "saved anyway, and the application closes";
    EXPECT_FALSE(doc->IsLoadInProgress());
    doc->SetFlag(0x80000, false);
    const std::uint32_t code = toolbar->get_type_code();
    doc->OnCloseDocument();

    // Opened again in a fresh kernel, the project loads the repository again, the type with its first
    // name.
    qarta_archive::instance().close_repositories();
    qEngine_resources::instance().unload(0, true);
    CRureVevDoc* again = new_document();
    ASSERT_TRUE(again->OnOpenDocument(project.c_str())) << again->GetLastErrorText();
    EXPECT_GT(qarta_archive::instance().find_repository(path("bin/Extra.qvr")), 0);
    ASSERT_NE(qEngine_resources::instance().get_qtype(code), nullptr);
    EXPECT_EQ(qEngine_resources::instance().get_qtype(code)->GetName(), "s_Toolbar");
    EXPECT_EQ(qEngine_resources::instance().get_qtype(std::string_view("ToolbarCopy")), nullptr);
}

TEST_F(Document_wiring, ProjectMadeFromASavedTemplateGetsANewIdentity) {
    ASSERT_TRUE(register_document_identity_content());
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const GUID original{0x1234ABCD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    document_identity(doc).guid = original;
    ASSERT_TRUE(doc->DoSave(path("projects/site.qvp").c_str()));
    answer_save_dialogs_with("basic");
    doc->OnCmdMsg(ID_FILE_SAVE_AS_TEMPLATE, CN_COMMAND, nullptr, nullptr);
    win32::set_standard_dialog_hook(nullptr);
    const std::string templ = path("templates/basic.qvt");
    ASSERT_TRUE(fs::exists(templ));
    doc->OnCloseDocument();
    EXPECT_TRUE(same_guid(document_identity(doc).guid, GUID{})) << "closing forgets the identity";

    ASSERT_TRUE(doc->OnOpenDocument(templ.c_str())) << doc->GetLastErrorText();
    doc->SetPathName(templ.c_str(), FALSE);
    EXPECT_TRUE(same_guid(document_identity(doc).guid, original)) << "the template keeps the identity";
    prepare_document_from_template(doc);
    EXPECT_EQ(doc->GetPathName(), "");
    EXPECT_FALSE(same_guid(document_identity(doc).guid, original));
    EXPECT_FALSE(same_guid(document_identity(doc).guid, GUID{}));
    EXPECT_EQ(activity_names(), Names{"Dig"});
    EXPECT_TRUE(qarta_archive::instance().m_nDocumentState & qarta_archive::doc_from_template);

    // Saved under a name of its own, the new project is read back with its new identity, and later
    // saves write to that name without asking for one again.
    const GUID fresh = document_identity(doc).guid;
    const std::string file = path("projects/fresh.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
    EXPECT_FALSE(qarta_archive::instance().m_nDocumentState & qarta_archive::doc_from_template);
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str()));
    EXPECT_TRUE(same_guid(document_identity(doc).guid, fresh));
}

TEST_F(Document_wiring, ReloadOverAnotherFileKeepsTheOldOneAsABackup) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    doc->OnCloseDocument();
    delete doc;
    doc = new_planning_project({"Pour", "Cure"});
    const std::string other = path("projects/other.qvp");
    ASSERT_TRUE(doc->DoSave(other.c_str()));
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str()));
    doc->SetPathName(file.c_str(), FALSE);

    // What the application's idle step does with a reload over another file.
    doc->OnCloseDocument();
    std::string backup;
    ASSERT_TRUE(shell::detail::replace_document_file(file, other, true, &backup));
    EXPECT_EQ(fs::path(backup).extension(), ".qvb");
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(sorted_activities(), (Names{"Cure", "Pour"}));

    // The backup is a readable project: the one that was replaced.
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(backup.c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(sorted_activities(), Names{"Dig"});
}

TEST_F(Document_wiring, LateIdleSavesAndTogglesTheLockReport) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    ASSERT_TRUE(doc->IsModified());
    doc->SetFlag(0x1 | 0x800);
    doc->OnIdle(); // the late-idle requests are carried out at the end of the document's idle turn
    EXPECT_FALSE(doc->IsModified()) << "the save request was carried out";
    EXPECT_FALSE(doc->IsFlagSet(0x1));
    EXPECT_TRUE(doc->IsFlagSet(0x800));

    doc->SetLockReportFileName(path("projects/locks.txt"));
    doc->SetFlag(0x10000000);
    doc->OnLateIdle();
    EXPECT_TRUE(doc->GetLateIdle().lock_report().is_on());
    EXPECT_TRUE(doc->GetDebugMode());
    doc->SetLockReportFileName(path("no/such/folder/locks.txt"));
    doc->SetFlag(0x10000000);
    doc->OnLateIdle();
    EXPECT_FALSE(doc->GetDebugMode());
    doc->SetFlag(0x10000000);
    m_app->boxes.clear();
    doc->OnLateIdle();
    EXPECT_FALSE(doc->GetLateIdle().lock_report().is_on());
    ASSERT_EQ(m_app->boxes.size(), 1u);
    EXPECT_EQ(m_app->boxes[0].rfind("Can't create file for locking report: '", 0), 0u);
}

TEST_F(Document_wiring, CommandStatesFollowTheDocument) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const auto probe = [&](UINT id) { return Document_fixture::probe(doc, id); };
    // Without a database connection the database commands are off.
    for (UINT id : {33118u, 33127u, 33129u, 33136u})
        EXPECT_FALSE(probe(id).enabled) << id;
    doc->SetDatabaseState(true, true);
    m_archive.m_nDatabaseMode = 0x4;
    EXPECT_TRUE(probe(33118).enabled);
    EXPECT_TRUE(probe(33150).enabled);
    m_archive.m_nDatabaseMode = 0;

    EXPECT_EQ(probe(ID_SWITCH_DEBUG_MODE).checked, 0);
    doc->OnCmdMsg(ID_SWITCH_DEBUG_MODE, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(probe(ID_SWITCH_DEBUG_MODE).checked, 1);
    doc->OnCmdMsg(ID_SWITCH_DEBUG_MODE, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(doc->GetDebugMode());

    // The server mode never turns on in this edition, and says why.
    m_app->boxes.clear();
    doc->OnCmdMsg(vqdoc::ID_SERVER_MODE, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(m_app->boxes, Names{vqdoc::not_server_version_text});
    EXPECT_EQ(probe(vqdoc::ID_SERVER_MODE).checked, 0);

    EXPECT_TRUE(probe(ID_SAVE_AS_REPOSITORY).enabled);
    m_archive.m_nDocumentType |= 0x10;
    EXPECT_FALSE(probe(ID_BIND_REPOSITORY).enabled);
    m_archive.m_nDocumentType = 0;
}

TEST_F(Document_wiring, CheckOutAndShortcutsThroughTheDocument) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    // The "Version control" question: Yes with the box cleared checks this item out and asks again the
    // next time; No with the box left checked answers No for every later item without asking.
    const std::pair<int, bool> presses[] = {{6, false}, {7, true}};
    std::size_t asked = 0;
    std::string question;
    std::function<void(HWND)> press;
    press = [&](HWND w) {
        m_app->inspect = press; // one dialog a question
        char text[256] = {};
        ::GetDlgItemTextA(w, CSSAskDialog::message_id, text, sizeof text);
        question = text;
        EXPECT_EQ(::IsDlgButtonChecked(w, CSSAskDialog::apply_to_all_id), static_cast<UINT>(BST_CHECKED))
            << "the box opens checked";
        const auto [button, keep] = presses[std::min(asked++, std::size(presses) - 1)];
        ::CheckDlgButton(w, CSSAskDialog::apply_to_all_id, keep ? BST_CHECKED : BST_UNCHECKED);
        ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    };
    m_app->inspect = press;
    EXPECT_TRUE(doc->AskCheckOut(*project_item()));
    EXPECT_FALSE(doc->AskCheckOut(*project_item()));
    EXPECT_FALSE(doc->AskCheckOut(*project_item())) << "the answer for all items";
    EXPECT_EQ(asked, 2u);
    EXPECT_NE(question.find("is read only. \nDo you want to check the item out?"), std::string::npos)
        << question;
    m_app->inspect = nullptr;

    doc->GetShortcutMap().bind('K', 2, "1 + 1");
    EXPECT_TRUE(doc->RunShortcut('K', 2));
    EXPECT_FALSE(doc->RunShortcut('K', 0)) << "the modifiers are part of the key";
}

TEST_F(Document_wiring, RefreshReloadsTheIconTheSettingsNameUnlessLocked) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    EXPECT_EQ(doc->GetApplicationIconId(), 0) << "the planning model names no icon";
    EXPECT_EQ(doc->GetApplicationIcon(), nullptr);
    doc->SetInterfaceLock(true);
    doc->RefreshUserInterface(1);
    EXPECT_EQ(doc->GetApplicationIcon(), nullptr);
}

TEST_F(Document_wiring, MemberPagesThenTheTypesOwnPages) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    qType* activity = qEngine_resources::instance().get_qtype("Activity");
    ASSERT_NE(activity, nullptr);
    std::vector<qItem*> told;
    vqdoc::page_visibility_observer = [&](qItem* typeItem, vqdoc::Member_page_list& pages, qItem*, long,
                                          const std::string&, long, long) {
        told.push_back(typeItem);
        pages.add_page(9001, nullptr);
    };
    qType* location = qEngine_resources::instance().get_qtype("Location");
    ASSERT_NE(location, nullptr);
    struct Case {
        const char* member;
        std::size_t pages;
        bool identifier;
        qType* pages_of;
    };
    const Case cases[] = {
        {"Name", 1, false, activity},   // a plain property: only the type's own page
        {"Nothing", 7, true, activity}, // six built-in pages and the type's own
        // an item property of the repository's Location: five built-in pages, then Location's own
        {"StartLocation", 6, true, location},
    };
    for (const Case& c : cases) {
        vqdoc::Member_page_list pages;
        told.clear();
        doc->CollectMemberPages(*activity, pages, c.member);
        EXPECT_EQ(pages.page_count(), c.pages) << c.member;
        EXPECT_EQ(pages.page_identifier().has_value(), c.identifier) << c.member;
        EXPECT_EQ(pages.pages().back().kind, 9001) << c.member;
        EXPECT_EQ(told, (std::vector<qItem*>{c.pages_of->GetTypeQItem()})) << c.member;
    }
    vqdoc::page_visibility_observer = nullptr;
}

} // namespace
