#include "document/goto_queue.h"
#include "document/transactions.h"
#include "document/uiFocus_activator.h"

#include "document_test_support.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTool.h"
#include "mfc/afx_cmdtarget.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <memory>

namespace vqdoc {
using Deferred_request_handlers = vqdoc::Document_idle_hooks::Deferred_request_handlers;
}

namespace {

using namespace vqdoc;

using Names = std::vector<std::string>;

struct Object : h_target {};

class Document_idle_work : public Document_fixture {
protected:
    // A context whose explorer and page opener record what they were asked.
    vqdoc::Goto_queue::Context context(CRureVevDoc* doc) {
        vqdoc::Goto_queue::Context c;
        c.thread = doc->GetCallingThread();
        c.interpreter = doc->GetBasicInterpreter();
        c.activator = &m_activator;
        c.tell_desktop = [this](h_target* t) { m_desktop.push_back(t); };
        c.show_in_explorer = [this](h_target* t) { m_shown.push_back(t); };
        c.goto_requested = [this] { ++m_monitor; };
        c.open_location = [this](std::uint32_t page, int line) { m_opened.emplace_back(page, line); };
        return c;
    }
    Names sorted_activities() const {
        Names names = activity_names();
        std::sort(names.begin(), names.end());
        return names;
    }

    uiFocus_activator m_activator;
    vqdoc::Goto_queue m_queue;
    std::vector<h_target*> m_desktop;
    std::vector<h_target*> m_shown;
    std::vector<std::pair<std::uint32_t, int>> m_opened;
    int m_monitor = 0;
    Object m_a, m_b, m_c;
};

TEST_F(Document_idle_work, GoToQueueIsCarriedOutAtIdleAndCommitsTheScriptsWork) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    qThread* thread = doc->GetCallingThread();
    ASSERT_TRUE(thread->has_open_transaction()) << "the script's changes wait for a commit";
    const std::size_t steps = thread->undo_steps();

    m_queue.request(&m_a, false);
    m_queue.request(&m_b, false);
    m_queue.request(&m_c, true);
    EXPECT_EQ(m_queue.size(), 2u) << "without append the queue starts afresh";

    // A tool's own message loop holds the go-to back.
    ++tool_message_loop_semaphore;
    EXPECT_FALSE(m_queue.process(context(doc)));
    --tool_message_loop_semaphore;
    EXPECT_EQ(m_queue.size(), 2u);

    auto c = context(doc);
    c.desktops_enabled = true;
    EXPECT_TRUE(m_queue.process(c));
    EXPECT_TRUE(m_queue.empty());
    EXPECT_EQ(m_desktop, std::vector<h_target*>{&m_b}) << "every item but the last";
    EXPECT_EQ(m_shown, std::vector<h_target*>{&m_c});
    EXPECT_EQ(m_activator.focused_object(), &m_c);
    EXPECT_EQ(m_activator.last_requested(), &m_c);
    EXPECT_FALSE(m_activator.keep_selection());
    EXPECT_EQ(m_monitor, 1);
    EXPECT_FALSE(thread->has_open_transaction());
    EXPECT_EQ(thread->undo_steps(), steps + 1);
    EXPECT_FALSE(m_queue.process(context(doc))) << "an empty queue does nothing";
}

TEST_F(Document_idle_work, DeletedItemGivesNoTargetAndTheQueueStillEmpties) {
    CRureVevDoc* doc = new_document();
    auto gone = std::make_unique<Object>();
    m_activator.set_last_requested(&m_a);
    m_queue.request(gone.get(), false);
    gone.reset();
    EXPECT_TRUE(m_queue.process(context(doc)));
    EXPECT_EQ(m_shown, std::vector<h_target*>{nullptr});
    EXPECT_EQ(m_activator.last_requested(), nullptr);
    EXPECT_TRUE(m_queue.empty());
}

TEST_F(Document_idle_work, PendingScriptLocationOpensOnlyWhenComplete) {
    CRureVevDoc* doc = new_document();
    struct Case {
        std::uint32_t page;
        int line;
        bool opens;
    };
    for (const Case& k : {Case{7, 12, true}, Case{0, 12, false}, Case{7, -1, false}}) {
        m_opened.clear();
        m_queue.set_pending_location(k.page, k.line);
        m_queue.request(&m_a, false);
        ASSERT_TRUE(m_queue.process(context(doc)));
        EXPECT_EQ(!m_opened.empty(), k.opens) << k.page << ":" << k.line;
        if (k.opens) {
            EXPECT_EQ(m_opened[0], (std::pair<std::uint32_t, int>{7, 11})) << "lines are passed 0-based";
        }
        EXPECT_FALSE(m_queue.pending_location().is_set());
        EXPECT_EQ(m_queue.pending_location().page, 0u) << "cleared at the go-to";
    }
}

TEST_F(Document_idle_work, DeferredRequestRunsOnlyForItsDocument) {
    CRureVevDoc* doc = new_document();
    CRureVevDoc* other = new_document();
    int forms = 0, refreshes = 0;
    const vqdoc::Deferred_request_handlers handlers{[&] { ++forms; }, [&] { ++refreshes; }};
    Qvm_interpreter* vm = doc->GetBasicInterpreter();

    vqdoc::deferred_document_request = {other, 1};
    EXPECT_EQ(vqdoc::process_deferred_document_request(*doc, vm, handlers), 0);
    EXPECT_EQ(vqdoc::deferred_document_request.document, other) << "another document's request stays";

    struct Case {
        int code;
        int forms, refreshes;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{2, 0, 1}, Case{9, 0, 0}}) {
        forms = refreshes = 0;
        vqdoc::deferred_document_request = {doc, c.code};
        vqdoc::process_deferred_document_request(*doc, vm, handlers);
        EXPECT_EQ(forms, c.forms) << c.code;
        EXPECT_EQ(refreshes, c.refreshes) << c.code;
        EXPECT_EQ(vqdoc::deferred_document_request.document, nullptr) << "cleared for code " << c.code;
    }
    vqdoc::deferred_document_request = {};
}

TEST_F(Document_idle_work, IdlePassGivesEveryTurnAndEndsWithTheDeferredRequest) {
    CRureVevDoc* doc = new_document();
    std::vector<std::string> log;
    const auto note = [&log](const char* what) { return [&log, what] { log.emplace_back(what); }; };
    const Document_idle_hooks hooks{note("graphics"), note("histograms"),
                                    note("handlers"), note("spreadsheets"),
                                    note("base"),     {note("forms"), note("refresh")}};
    vqdoc::deferred_document_request = {doc, 2};
    run_document_idle(*doc, hooks);
    EXPECT_EQ(log, (std::vector<std::string>{"graphics", "histograms", "handlers", "spreadsheets", "base",
                                             "refresh"}));
    EXPECT_EQ(vqdoc::deferred_document_request.document, nullptr);
}

// The document's own idle pass gives the charts' shape managers their turn.
TEST_F(Document_idle_work, TheDocumentsIdleGivesTheShapeManagersTheirTurn) {
    struct Idle_manager : CShapeManager {
        using CShapeManager::CShapeManager;
        void OnIdle() override { ++turns; }
        int turns = 0;
    };
    CRureVevDoc* doc = new_document();
    Graph_resources* resources = Graph_resources::get_instance();
    ASSERT_NE(resources, nullptr);
    CGraphicsManager* graphics = resources->m_pGraphicsManager;
    ASSERT_NE(graphics, nullptr);
    constexpr long id = 4711;
    auto* manager = static_cast<Idle_manager*>(
        graphics->RegisterShapeManager(id, std::make_unique<Idle_manager>(graphics)));
    ASSERT_NE(manager, nullptr);
    doc->OnIdle();
    doc->OnIdle();
    EXPECT_EQ(manager->turns, 2);
    graphics->DeleteShapeManRef(manager, true);
}

TEST_F(Document_idle_work, ShortcutRunsItsScriptAfterFlushingEdits) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    vqdoc::Shortcut_map map;
    map.bind('K', 2, "1 + 1");
    map.bind('E', 2, "1 +");
    int flushes = 0;
    const auto flush = [&] { ++flushes; };

    EXPECT_FALSE(vqdoc::run_shortcut(*doc, map, 'Z', 2, flush));
    EXPECT_EQ(flushes, 0) << "a key without binding flushes nothing";
    EXPECT_TRUE(vqdoc::run_shortcut(*doc, map, 'K', 2, flush));
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(vqdoc::run_shortcut(*doc, map, 'K', 0, flush)) << "modifiers are part of the key";
    EXPECT_FALSE(vqdoc::run_shortcut(*doc, map, 'E', 2, flush)) << "a script error is reported, not thrown";
    EXPECT_EQ(sorted_activities(), Names{"Dig"});
}

TEST_F(Document_idle_work, UndoAndRedoThroughTheDocumentCommands) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    doc->GetCallingThread()->commit_transaction();
    ASSERT_TRUE(run_on_project(doc, "self.Activities.CreateNewElement(\"element.Name = \"\"Pour\"\"\")"));
    doc->GetCallingThread()->commit_transaction();
    ASSERT_EQ(sorted_activities(), (Names{"Dig", "Pour"}));

    EXPECT_TRUE(doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(sorted_activities(), Names{"Dig"});
    EXPECT_TRUE(doc->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(sorted_activities(), (Names{"Dig", "Pour"}));

    // The same through the command functions, which also tell the undo listeners.
    struct Counting : Undo_listener {
        void on_undo() override { ++undos; }
        void on_redo() override { ++redos; }
        int undos = 0, redos = 0;
    } listener;
    qThread* thread = doc->GetCallingThread();
    thread->add_undo_listener(&listener);
    EXPECT_TRUE(vqdoc::undo_calling_thread());
    EXPECT_EQ(sorted_activities(), Names{"Dig"});
    EXPECT_TRUE(vqdoc::redo_calling_thread());
    EXPECT_FALSE(vqdoc::redo_calling_thread()) << "nothing left to redo";
    EXPECT_EQ(listener.undos, 1);
    EXPECT_EQ(listener.redos, 1);
    thread->remove_undo_listener(&listener);
}

TEST(Transaction_commands, EnablingFollowsTheDatabaseState) {
    using S = vqdoc::Database_state;
    struct Case {
        S state;
        bool disconnect, commit, rollback, c33136;
    };
    const Case cases[] = {
        {S{false, false, 0, 0}, false, false, false, false},
        {S{true, false, 0x4, 0x1B0}, true, false, false, false}, // no connection
        {S{true, true, 0x4, 0}, true, true, false, false},
        {S{true, true, 0x4, 0x100}, true, false, false, false}, // offline
        {S{true, true, 0x2, 0x1B0}, true, false, true, true},
        {S{false, true, 0, 0x190}, false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vqdoc::can_disconnect(c.state), c.disconnect);
        EXPECT_EQ(vqdoc::can_commit(c.state), c.commit);
        EXPECT_EQ(vqdoc::can_rollback(c.state), c.rollback);
        EXPECT_EQ(vqdoc::can_run_33136(c.state), c.c33136);
    }
}

TEST(Transaction_commands, ServerModeNeverTurnsOn) {
    vqdoc::Server_mode mode;
    std::vector<std::pair<std::string, unsigned>> boxes;
    const auto box = [&](const std::string& text, unsigned type) {
        boxes.emplace_back(text, type);
        return 1;
    };
    mode.toggle(false, box);
    EXPECT_FALSE(mode.is_on());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, vqdoc::not_server_version_text);
    EXPECT_EQ(boxes[0].second, 0x10u);
    mode.toggle(true, box);
    EXPECT_FALSE(mode.is_on());
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
