// One idle pass: the order of the deferred document requests, the guard while a save runs, the
// automatic save through the save gate, the focus activation, and the file moves of a reload.
#include "shell/CRureVevApp.h"
#include "assistance/User_assistance_center.h"
#include "shell/app_idle.h"

#include "document/CRureVevDoc.h"
#include "document/uiFocus_activator.h"
#include "script_ide/CDebuggerWnd.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"

#include "shell_test_support.h"
#include "vqcore/update_request.h"

#include "figura/CursorItem.h"
#include "mfc/afx_doc.h"
#include "qvm_os/qvm_tss.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/http_commit.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> journal;

// A kernel document that records what idle processing asks of it.
class Recording_doc : public CVQSuperDoc {
public:
    Recording_doc() { m_bAutoDelete = FALSE; }
    BOOL DoFileSave() override {
        journal.push_back("save");
        // A close requested while the save runs must wait for a later pass.
        if (request_close_while_saving)
            g_pDocument2Close = this;
        return TRUE;
    }
    BOOL DoSave(LPCTSTR name, BOOL) override {
        journal.push_back(name ? "save as " + std::string(name) : "save as");
        return TRUE;
    }
    BOOL OnSaveDocument(LPCTSTR name) override {
        journal.push_back(std::string("write ") + (name ? name : ""));
        return TRUE;
    }
    void OnCloseDocument() override { journal.push_back("close"); }
    bool request_close_while_saving = false;
};

class Idle_pass : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        record = qarta_data.get();
        previous_thread = record->kernel_thread;
        thread = Qarta_server::instance().allocate_qthread("idle test", 2, 0);
        record->kernel_thread = thread;
        thread->m_pDocument = &doc;
        timer = Qarta_archive_auto_save_timer{};
        archive().m_nDocumentState = 0;
        archive().m_nStartupFlags = 0;
        gate().m_nRequested = gate().m_nSaved = 0;
        gate().m_nState = 0;
    }
    void TearDown() override {
        g_pDocument2Save = g_pDocument2SaveAs = g_pDocument2Close = g_pDocument2Reload = nullptr;
        record->kernel_thread = previous_thread;
        thread->m_pDocument = nullptr;
        Qarta_server::instance().free_qthread(thread);
        timer = Qarta_archive_auto_save_timer{};
        archive().m_nDocumentState = 0;
    }
    static qarta_archive& archive() { return qarta_archive::instance(); }
    static Qarta_archive_save_gate& gate() { return qarta_archive_save_gate; }

    CRureVevApp app;
    Recording_doc doc;
    Qarta_data_record* record = nullptr;
    void* previous_thread = nullptr;
    qThread* thread = nullptr;
    Qarta_archive_auto_save_timer& timer = qarta_archive_auto_save_timer;
};

} // namespace

TEST_F(Idle_pass, SaveRunsBeforeCloseInTheSamePass) {
    g_pDocument2Save = &doc;
    g_pDocument2Close = &doc;
    app.OnIdle(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"save", "close"}));
    EXPECT_EQ(g_pDocument2Save, nullptr);
    EXPECT_EQ(g_pDocument2Close, nullptr);
}

TEST_F(Idle_pass, CloseRequestedDuringASaveWaitsForTheNextPass) {
    doc.request_close_while_saving = true;
    g_pDocument2Save = &doc;
    app.OnIdle(0);
    // The close came in while the save ran: it is taken, but only after the save guard is down.
    EXPECT_EQ(journal, (std::vector<std::string>{"save", "close"}));
    EXPECT_FALSE(saving_in_idle);
}

TEST_F(Idle_pass, CloseAndReloadWaitWhileASaveRunsInIdle) {
    g_pDocument2Close = &doc;
    saving_in_idle = true; // a Save As dialog's own idle calls come back here
    app.OnIdle(0);
    saving_in_idle = false;
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(g_pDocument2Close, &doc);
    app.OnIdle(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"close"}));
}

TEST_F(Idle_pass, NothingRunsUnderAMessageBox) {
    g_pDocument2Save = &doc;
    ++in_message_box;
    app.OnIdle(0);
    --in_message_box;
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(g_pDocument2Save, &doc);
}

TEST_F(Idle_pass, NothingRunsWhileADebuggerWaitsForACommand) {
    g_pDocument2Save = &doc;
    debugger_loop_active = 1;
    EXPECT_FALSE(app.OnIdle(0));
    debugger_loop_active = 0;
    EXPECT_TRUE(journal.empty());
    app.OnIdle(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"save"}));
}

TEST_F(Idle_pass, AWaitingImportGoesOnOnceNoModalDialogIsOpen) {
    http_commit_tras_lock_state = 0;
    exclusive_item_locking = 0;
    std::atomic<bool> went_on{false};
    std::thread importer([&] { went_on = kernel::wait_for_http_commit(10000); });
    // The importer is waiting before the request is made.
    for (int i = 0; i < 2000; ++i) {
        http_commit_tras_lock.acquire();
        const int waiting = http_commit_tras_lock.waiter_count();
        http_commit_tras_lock.release();
        if (waiting > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run_http_xml_import_export_after_modals_are_closed = 1;
    thread->m_nStateFlags = 0x3;
    // A modal dialog of the thread keeps the request waiting.
    thread->m_nModalDepth = 1;
    app.OnIdle(0);
    EXPECT_EQ(run_http_xml_import_export_after_modals_are_closed, 1);
    EXPECT_EQ(exclusive_item_locking, 0);
    EXPECT_FALSE(went_on);
    thread->m_nModalDepth = 0;
    app.OnIdle(0);
    importer.join();
    EXPECT_TRUE(went_on);
    EXPECT_EQ(run_http_xml_import_export_after_modals_are_closed, 0);
    EXPECT_EQ(exclusive_item_locking, 1);
    EXPECT_EQ(http_commit_tras_lock_state, 1);
    EXPECT_EQ(thread->m_nStateFlags, 0x8u);
    http_commit_tras_lock_state = 0;
    exclusive_item_locking = 0;
}

TEST_F(Idle_pass, AutomaticSaveThroughTheGate) {
    doc.SetPathName("/tmp/idle_test_project.qvp", FALSE);
    struct Case {
        const char* what;
        std::uint32_t state;
        long requested, saved;
        int mode;
        const char* expected; // journal entry, or "" for none
        bool still_pending;
        bool save_as_request;
    };
    const Case cases[] = {
        {"due save writes the file", qarta_archive::doc_loaded, 0, 0, 0, "write /tmp/idle_test_project.qvp",
         false, false},
        {"gate busy: retried later", qarta_archive::doc_loaded, 1, 0, 0, "", true, false},
        {"a save command runs: nothing written, the timer re-armed",
         qarta_archive::doc_loaded | qarta_archive::doc_saving, 0, 0, 0, "", false, false},
        {"new from template: becomes Save As", qarta_archive::doc_loaded | 0x80, 0, 0, 0, "", false, true},
        {"new from template, copy mode: written", qarta_archive::doc_loaded | 0x80, 0, 0,
         qarta_archive::save_copy, "write /tmp/idle_test_project.qvp", false, false},
    };
    for (const Case& c : cases) {
        journal.clear();
        g_pDocument2SaveAs = nullptr;
        archive().m_nDocumentState = c.state;
        gate().m_nRequested = c.requested;
        gate().m_nSaved = c.saved;
        timer.m_pDocument = &doc;
        timer.m_nMode = c.mode;
        timer.m_bPending = true;
        app.RunIdleStep(0);
        EXPECT_EQ(journal.empty() ? std::string() : journal.front(), c.expected) << c.what;
        EXPECT_EQ(timer.m_bPending, c.still_pending) << c.what;
        EXPECT_EQ(g_pDocument2SaveAs == &doc, c.save_as_request) << c.what;
    }
    g_pDocument2SaveAs = nullptr;
}

TEST_F(Idle_pass, NoAutomaticSaveWhileTheAboutBoxIsOpen) {
    timer.m_pDocument = &doc;
    timer.m_bPending = true;
    doc.SetPathName("/tmp/idle_test_project.qvp", FALSE);
    about_box_open = true;
    app.RunIdleStep(0);
    about_box_open = false;
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(timer.m_bPending);
    app.RunIdleStep(0);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(Idle_pass, WithoutAKernelThreadOnlyCountZeroWantsMore) {
    record->kernel_thread = nullptr;
    EXPECT_TRUE(app.RunIdleStep(0));
    EXPECT_FALSE(app.RunIdleStep(2));
    record->kernel_thread = thread;
}

namespace {
class Counting_listener : public vqdoc::Focus_listener {
public:
    void activate(bool, int) override { ++calls; }
    int calls = 0;
};
class Focus_object : public h_target {};
std::uint32_t idle_clock = 1000;
std::uint32_t idle_ticks() {
    return idle_clock;
}
} // namespace

TEST_F(Idle_pass, FocusActivatesAfterItsDelayOrWhenForced) {
    vqdoc::uiFocus_activator& activator = vqdoc::focus_activator;
    activator.set_tick_source(idle_ticks);
    Counting_listener listener;
    ASSERT_TRUE(activator.add_listener(&listener));
    Focus_object first, second;
    activator.request_activation(&first);
    app.ActivatePendingFocus(0);
    EXPECT_EQ(listener.calls, 0) << "activated before its delay";
    app.ActivatePendingFocus(1);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(activator.last_activated(), &first);
    app.ActivatePendingFocus(1); // nothing new
    EXPECT_EQ(listener.calls, 1);

    activator.request_activation(&second);
    idle_clock += vqdoc::uiFocus_activator::activation_delay_ms + 1;
    app.ActivatePendingFocus(0);
    EXPECT_EQ(listener.calls, 2) << "the delay passed";
    EXPECT_EQ(activator.last_activated(), &second);

    activator.remove_listener(&listener);
    activator.reset();
    activator.set_tick_source(nullptr);
}

// Armed and then left alone (no input, no other message), the activation still runs once its delay
// passes: the idle handler is woken for it, and no wake-up is left behind once it ran.
TEST_F(Idle_pass, AnArmedActivationWakesTheIdleHandlerWhenItsDelayPasses) {
    vqdoc::uiFocus_activator& activator = vqdoc::focus_activator;
    Counting_listener listener;
    ASSERT_TRUE(activator.add_listener(&listener));
    MSG msg{};
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    Focus_object object;
    activator.request_activation(&object);
    app.RunIdleStep(1);
    EXPECT_EQ(listener.calls, 0) << "activated before its delay";
    // The message loop sleeps until a message comes; the wake-up must be one.
    EXPECT_NE(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT), WAIT_TIMEOUT)
        << "nothing wakes the idle handler";
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    app.RunIdleStep(0);
    EXPECT_EQ(listener.calls, 1) << "the activation did not run after its delay";
    EXPECT_EQ(activator.last_activated(), &object);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 700, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT))
        << "the wake-up outlived the activation";
    activator.remove_listener(&listener);
    activator.reset();
}

namespace {

// A project that records the idle work the application's idle step gives it (its own idle turn, which
// runs its late idle work too, is only noted).
class Idle_project : public CRureVevDoc {
public:
    Idle_project() { m_bAutoDelete = FALSE; }
    void ProcessCursorIdle() override {
        journal.push_back("cursor");
        CRureVevDoc::ProcessCursorIdle();
    }
    void OnLateIdle() override { journal.push_back("late"); }
    void OnIdle() override { journal.push_back("idle"); }
};

class Refresh_counter : public CCursorItemObserver {
public:
    void OnCursorItemChanged() override { ++changes; }
    void OnCursorItemRefresh() override { ++refreshes; }
    int changes = 0;
    int refreshes = 0;
};

} // namespace

TEST_F(Idle_pass, ProjectsGetTheirCursorWorkAndTheirLateWorkOnceTheTimersAreQuiet) {
    auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), RUNTIME_CLASS(CRureVevChildFrame),
                                       RUNTIME_CLASS(CRureVevView));
    app.AddDocTemplate(tmpl);
    auto* project = new Idle_project;
    tmpl->AddDocument(project);
    Refresh_counter observer;
    CursorItem::AddObserver(project, &observer);

    journal.clear();
    CursorItem::InvalidateUI(project, false, 0);
    EXPECT_FALSE(app.RunIdleStep(1));
    EXPECT_EQ(journal, (std::vector<std::string>{"cursor", "late", "idle"}));
    EXPECT_EQ(observer.refreshes, 1) << "the cursor's idle work did not run";

    // While the kernel server holds the interface still, the cursor item does no idle work.
    qarta_server.m_nState |= 0x4;
    CursorItem::InvalidateUI(project, true, 0);
    app.RunIdleStep(1);
    EXPECT_EQ(observer.refreshes, 1);
    qarta_server.m_nState &= static_cast<std::uint8_t>(~0x4);
    app.RunIdleStep(1);
    EXPECT_EQ(observer.refreshes, 2);

    // Without a kernel thread on the calling thread, neither runs.
    record->kernel_thread = nullptr;
    journal.clear();
    app.RunIdleStep(1);
    EXPECT_EQ(journal, std::vector<std::string>{"idle"});
    record->kernel_thread = thread;

    tmpl->RemoveDocument(project);
    delete project;
    EXPECT_EQ(observer.GetObservedDocument(), nullptr) << "the observer outlived its document";
}

namespace {
int reloads = 0;
} // namespace

// A commit a script deferred to idle time runs once no modal dialog (nor the about box) is open, and the
// views on screen then reload what it changed.
TEST_F(Idle_pass, ADeferredCommitReloadsTheVisibleViews) {
    v_system.set_views_reloader([] { ++reloads; });
    reloads = 0;
    thread->m_nDeferredCommit = 1;
    about_box_open = true;
    app.RunIdleStep(1);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(thread->m_nDeferredCommit, 1) << "committed under the about box";
    about_box_open = false;
    app.RunIdleStep(1);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(thread->m_nDeferredCommit, 0);
    app.RunIdleStep(1);
    EXPECT_EQ(reloads, 1) << "reloaded without a commit";
    install_views_reloader();
}

class Reload_moves : public Shell_temp_dir {};

TEST_F(Reload_moves, ReplacementKeepsABackupOrPutsTheOldFileBack) {
    const std::string doc = path("plan.qvp");
    const std::string replacement = path("incoming.qvp");
    write(doc, "old");
    write(replacement, "new");
    std::string backup;
    ASSERT_TRUE(shell::detail::replace_document_file(doc, replacement, true, &backup));
    EXPECT_EQ(read(doc), "new");
    EXPECT_EQ(backup, path("plan1.qvb"));
    EXPECT_EQ(read(backup), "old");

    // The replacement is missing: the old file comes back to its path.
    write(doc, "current");
    EXPECT_FALSE(shell::detail::replace_document_file(doc, path("gone.qvp"), true));
    EXPECT_EQ(read(doc), "current");

    // Without a backup the file is simply replaced.
    write(replacement, "newer");
    ASSERT_TRUE(shell::detail::replace_document_file(doc, replacement, false));
    EXPECT_EQ(read(doc), "newer");
}

namespace {
class Counting_target : public User_assistance_interface {
public:
    long update_content(long, Update_content_commands* commands) override {
        ++updates;
        commands_seen += commands ? commands->command_count() : 0;
        return 1;
    }
    int updates = 0;
    int commands_seen = 0;
};
} // namespace

TEST_F(Idle_pass, EachPassCarriesOutOneQueuedUpdateAtMost) {
    User_assistance::User_assistance_center centre;
    Counting_target a, b;
    Update_request_list* list = thread_update_requests();
    ASSERT_NE(list, nullptr);
    list->post(0x1001, &a);
    list->post(0x1002, &a); // merged into a's request
    list->post(0x2001, &b);
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_EQ(a.updates + b.updates, 1);
    EXPECT_TRUE(app.OnIdle(1));
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(a.commands_seen, 2);
    // Queued assistance work comes before update requests, one piece a pass.
    int ran = 0;
    centre.post_ui_message([&] { ++ran; });
    list->post(0x3001, &b);
    app.OnIdle(0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(b.updates, 1);
    app.OnIdle(1);
    EXPECT_EQ(b.updates, 2);
}

class Reload_in_idle : public Shell_temp_dir {};

TEST_F(Reload_in_idle, ReloadReplacesTheFileAndReopensInThisInstance) {
    CRureVevApp app;
    Recording_doc doc;
    journal.clear();
    const std::string file = path("plan.qvp");
    write(file, "old");
    write(path("incoming.qvp"), "new");
    doc.SetPathName(file.c_str(), FALSE);
    g_pDocument2Reload = &doc;
    g_strDocument2ReloadOverwritePath = path("incoming.qvp");
    g_bDocument2ReloadOverwriteBackup = true;
    app.OnIdle(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"close"}));
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(read(path("plan1.qvb")), "old");
    // No restart and no second instance is asked for.
    EXPECT_EQ(qarta_archive::instance().m_nStartupFlags & qarta_archive::startup_restarting, 0u);
    EXPECT_EQ(g_pDocument2Reload, nullptr);
    EXPECT_TRUE(g_strDocument2ReloadOverwritePath.empty());
}
