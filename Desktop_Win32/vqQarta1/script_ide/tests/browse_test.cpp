// Cross-reference browsing over the default repository's script modules: who a routine calls and who
// calls it, what it reads and writes, its weight; and completion of the members of kernel types.
#include "assistance/User_assistance_center.h"
#include "editor_fixture.h"
#include "script_ide/Browse_info.h"
#include "script_ide/Browse_info_window.h"
#include "script_ide/Browse_poster.h"
#include "script_ide/Browse_request.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/Symbol_list.h"
#include "script_ide/tests/program_system_stubs.h"
#include "sheet_grids/Browse_info_frame.h"
#include "vqcore/informer.h"
#include "vqcore/lex_auto.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_parser.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include "vqkernel/browse_symbols.h"
#include "vqkernel/tests/default_repository_fixture.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kernel::script;
using Names = std::vector<std::string>;

class DefaultRepository : public Default_repository_fixture {
protected:
    void SetUp() override {
        Default_repository_fixture::SetUp();
        if (HasFatalFailure())
            return;
        // The model's set-up calls system functions the shell gives; here they do nothing.
        stub_program_system_functions(*ns);
        std::vector<std::string> errors;
        loaded = load_repository_modules(*ns, &errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    std::shared_ptr<Script_namespace> ns = std::make_shared<Script_namespace>();
    int loaded = 0;
};

TEST_F(DefaultRepository, CallsAndCallersOfItsFunctions) {
    ASSERT_GE(loaded, 1);
    ASSERT_GT(ns->find_module("Planning"), 0);
    Browse_info info(*ns);
    struct Case {
        const char* routine;
        Names calls;
        Names callers;
    } cases[] = {
        {"ActivityDays", {"DaysBetween"}, {"TotalDays"}},
        {"DaysBetween", {}, {"ActivityDays"}},
        {"TotalDays", {"ActivityDays"}, {}},
        {"Report", {"Scaled"}, {}},
        {"Scaled", {}, {"Report"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(info.calls(c.routine), c.calls) << c.routine;
        EXPECT_EQ(info.callers(c.routine), c.callers) << c.routine;
    }
    EXPECT_EQ(info.routine_at(ns->find_module("Planning"), 4), "ActivityDays");
    // The modules run: the machine computes with them.
    Script_machine machine(ns);
    EXPECT_EQ(to_text(machine.run(*parse_script("Report(20)", Parse_mode::expression), Value())), "41");
}

TEST_F(DefaultRepository, DataImpactAndWeights) {
    Browse_info info(*ns);
    const Browse_info::Impact impact = info.data_impact("TotalDays");
    auto find = [](const Browse_info::Impact& in, int kind,
                   const std::string& name) -> const Browse_info::Impact* {
        for (const auto& b : in.below)
            if (b.kind == kind && b.name == name)
                return &b;
        return nullptr;
    };
    EXPECT_NE(find(impact, 1, "Activities"), nullptr) << "reads the project's activities";
    const Browse_info::Impact* call = find(impact, 5, "ActivityDays");
    ASSERT_NE(call, nullptr);
    EXPECT_NE(find(*call, 5, "DaysBetween"), nullptr) << "the callee's own calls below it";
    EXPECT_NE(find(*call, 1, "Start"), nullptr) << "and the data it reads";
    EXPECT_EQ(info.call_depth("TotalDays"), 3);
    EXPECT_EQ(info.call_depth("DaysBetween"), 1);

    struct Case {
        int weight;
        int icon;
    } icons[] = {{0, 132}, {5, 132}, {6, 131}, {10, 131}, {11, 133}, {16, 134}, {21, 135}};
    for (const Case& c : icons)
        EXPECT_EQ(Browse_info::weight_icon(c.weight), c.icon) << c.weight;
}

TEST(DataImpact, RecursionIsListedOnce) {
    Script_namespace ns;
    ns.add_module(
        "R",
        "function Down(n)\n  if n > 0 then\n    return Down(n - 1)\n  end if\n  return 0\nend function\n");
    Browse_info info(ns);
    EXPECT_EQ(info.call_depth("Down"), 2) << "a routine calling itself counts 2";
    const auto impact = info.data_impact("Down");
    ASSERT_FALSE(impact.below.empty());
    for (const auto& b : impact.below)
        EXPECT_TRUE(b.below.empty()) << "the recursion is not expanded again: " << b.name;
}

TEST_F(DefaultRepository, CompletionListsMembersOfKernelTypes) {
    const qType* activity = qEngine_resources::instance().get_qtype("Activity");
    ASSERT_NE(activity, nullptr);
    const Names all = Browse_info::completion(*activity, "");
    for (const char* member : {"Start", "End", "StartLocation", "EndLocation", "Name"})
        EXPECT_NE(std::find(all.begin(), all.end(), member), all.end()) << member;
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    const Names st = Browse_info::completion(*activity, "sT");
    EXPECT_FALSE(st.empty());
    for (const auto& n : st)
        EXPECT_TRUE(n.rfind("St", 0) == 0 || n.rfind("st", 0) == 0) << n;

    // A path through a collection leads to its element type.
    const qType* project = qEngine_resources::instance().get_qtype("tl_Project");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(Browse_info::path_type(*project, "Activities"), activity);
    EXPECT_EQ(Browse_info::path_type(*project, "Nosuch"), nullptr);
    EXPECT_EQ(Browse_info::path_type(*project, ""), project);
}

TEST(Completion, PrefixFoldsOnlyAsciiLetters) {
    struct Case {
        const char* element;
        const char* prefix;
        bool match;
    } cases[] = {
        {"StartDate", "start", true}, {"StartDate", "STARTD", true}, {"StartDate", "StartDates", false},
        {"Ärger", "ä", false},        {"x_1", "X_", true},           {"Name", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(element_matches_prefix(c.element, c.prefix), c.match) << c.element << " / " << c.prefix;

    Ref<Script_type> type = make_ref<Script_type>("Task");
    type->add_field("Amount", "long");
    type->add_constant("CS_HIDDEN", Value::from_long(2));
    type->add_operation("Delete", "", [](Script_machine&, Script_item&, Args) { return Value(); });
    EXPECT_EQ(Browse_info::completion(*type, "cs"), Names{"CS_HIDDEN"});
    EXPECT_EQ(Browse_info::completion(*type, "d"), Names{"Delete"});
}

TEST(BrowseScan, WhereTheCaretStands) {
    namespace lx = vqcore::lex;
    struct Case {
        const char* name;
        const char* text; // the caret stands at '|'
        bool in_header;
        int depth;
        const char* owner;
        const char* procedure;
        int last_token;
        const char* path;
        const char* prefix;
        const char* copy;
    } cases[] = {
        {"nested parenthesis of a method header", "method Task::Move(a, (b|", true, 2, "Task", "Move",
         lx::identifier, "", "b", "method Task::Move(a, (b"},
        {"inside a function body after a dot", "function F(x)\n  y = self.Acti|", false, 0, "", "F",
         lx::identifier, "self", "Acti", "function F(x)\n  y = self.Acti"},
        {"a bare dot", "x = self.Activities.|", false, 0, "", "", lx::dot, "self.Activities", "",
         "x = self.Activities."},
        {"no header: the text starts at the caret line", "a = 1\nb = Sca|", false, 0, "", "", lx::identifier,
         "", "Sca", "b = Sca"},
        {"an ended routine's end word starts nothing", "end function\nq|", false, 0, "", "", lx::identifier,
         "", "q", "q"},
        {"after as", "dim t as |", false, 0, "", "", lx::as_colon, "", "", "dim t as "},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        const int caret = static_cast<int>(text.find('|'));
        text.erase(static_cast<std::size_t>(caret), 1);
        Browse_request r;
        ASSERT_TRUE(scan_to_caret(text, caret, r, Browse_request::scan | Browse_request::copy_for_completion))
            << c.name;
        EXPECT_EQ(r.in_header, c.in_header) << c.name;
        EXPECT_EQ(r.header_depth, c.depth) << c.name;
        EXPECT_EQ(r.owner_name, c.owner) << c.name;
        EXPECT_EQ(r.procedure_name, c.procedure) << c.name;
        EXPECT_EQ(r.last_token, c.last_token) << c.name;
        EXPECT_EQ(r.path, c.path) << c.name;
        EXPECT_EQ(r.prefix, c.prefix) << c.name;
        EXPECT_EQ(r.text, c.copy) << c.name;
    }
    Browse_request routine;
    const std::string two = "function A()\npre:\nfunction B(x)\n  y|";
    ASSERT_TRUE(scan_to_caret(two.substr(0, two.size() - 1), static_cast<int>(two.size()) - 1, routine,
                              Browse_request::scan));
    EXPECT_EQ(routine.keyword_position, static_cast<int>(two.find("function B")));
    EXPECT_TRUE(routine.end_seen);
    EXPECT_EQ(routine.end_line, 1);
    EXPECT_EQ(routine.header_line, 2);
    Browse_request beyond;
    EXPECT_FALSE(scan_to_caret("abc", 9, beyond, Browse_request::scan));
    EXPECT_TRUE(beyond.text.empty());
    Browse_request console;
    ASSERT_TRUE(
        scan_to_caret("?self.N", 7, console,
                      Browse_request::scan | Browse_request::console | Browse_request::copy_for_completion));
    EXPECT_EQ(console.text, "self.N") << "the console prefix is not script text";
}

// An editor over a script machine, with the assistance centre whose animator thread shows the browser.
// The test thread is the editor's: it serves the answers the animator sends back while it waits.
struct Browse_rig {
    explicit Browse_rig(std::shared_ptr<Script_namespace> n)
        : ns(std::move(n)), machine(ns), interpreter(machine) {
        viewer.SetEditor(&ed);
        ed.set_viewer(&viewer);
        viewer.SetMsgInterface(&glue);
        ed.SetInterpreter(&interpreter);
        ed.set_edit_workspace(std::make_shared<CEditWorkspace>());
    }
    void type_text(const std::string& text) {
        ed.load_text("", {}, "", "M", false, true, true);
        for (char c : text)
            ed.on_char(nullptr, static_cast<unsigned char>(c), 1, 0);
    }
    // Serves the requests that come to this thread until the condition holds (at most three seconds).
    template <class F> bool until(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            while (centre.process_one_request()) {
            }
            (void)win32::pump_messages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::shared_ptr<Browse_job_state> job() const { return centre.current_job(); }
    Browse_info_window* root() const {
        const auto j = job();
        return j ? j->window : nullptr;
    }
    HWND panel() const {
        const auto j = job();
        return j ? j->panel.load() : nullptr;
    }
    static bool shown(HWND w) { return w && ::IsWindowVisible(w); }
    // The panel shows the editor's last request, or is closed.
    bool settled() {
        const auto j = ed.browse_job();
        return !j ? !shown(panel()) : j->shows_current() && shown(panel());
    }
    bool open() {
        return until([&] { return settled(); }) && ed.browse_job() != nullptr;
    }
    bool closed() {
        return until([&] { return !ed.browse_job() && !shown(panel()); });
    }
    // What a window's list shows, read through its messages.
    static Names rows(HWND w) {
        Names out;
        HWND list = w ? ::GetWindow(w, GW_CHILD) : nullptr;
        const LRESULT n = list ? ::SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
        for (LRESULT i = 0; i < n; ++i) {
            std::string text(
                static_cast<std::size_t>(::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)),
                '\0');
            ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            out.push_back(text.c_str());
        }
        return out;
    }
    static int selection(HWND w) {
        HWND list = w ? ::GetWindow(w, GW_CHILD) : nullptr;
        return list ? static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0)) : -1;
    }
    // A key pressed while the popup has the keyboard (with Shift held when asked).
    void popup_key(UINT k, bool shift = false) {
        if (shift)
            win32::inject_key(VK_SHIFT, true);
        win32::inject_key(k, true);
        win32::inject_key(k, false);
        if (shift)
            win32::inject_key(VK_SHIFT, false);
    }
    User_assistance::User_assistance_center centre;
    std::shared_ptr<Script_namespace> ns;
    Script_machine machine;
    Qvm_interpreter interpreter;
    edtest::Glue glue;
    CEditSyntaxViewer viewer;
    CBasicEditor ed;
};

TEST_F(DefaultRepository, TypingSelfDotCompletesTheMembersOfTheItemsType) {
    Browse_rig r(ns);
    r.ed.self_type = qEngine_resources::instance().get_qtype("Activity");
    CEditViewer::symbol_help_flag = true;
    r.type_text("x = self.St");
    ASSERT_TRUE(r.open());
    EXPECT_NE(r.centre.animator_thread().frame_index(r.panel()), -1)
        << "the panel is among the animator's frames";
    const Names rows = Browse_rig::rows(r.panel());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Start"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "StartLocation"), rows.end());
    for (const auto& n : rows)
        EXPECT_EQ(n.rfind("St", 0), 0u) << n;
    // Enter takes the best (first) name in place of the partly typed one, and no line break.
    EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_RETURN, 1, 0, 0));
    EXPECT_EQ(r.ed.get_text().str(), "x = self." + rows.front()) << "Enter replaces the partly typed name";
    EXPECT_TRUE(r.closed());
    r.ed.undo(nullptr);
    EXPECT_EQ(r.ed.get_text().str(), "x = self.St") << "one undo step";

    // Escape closes the popup and goes no further.
    r.type_text("self.E");
    ASSERT_TRUE(r.open());
    EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_ESCAPE, 1, 0, 0));
    EXPECT_TRUE(r.closed());
    EXPECT_FALSE(CEditViewer::symbol_help_flag);
    EXPECT_EQ(r.ed.get_text().str(), "self.E");

    // Without the symbol help, typing opens nothing.
    r.type_text("self.St");
    EXPECT_EQ(r.ed.browse_job(), nullptr);
}

// A console completes the members of the item it runs on, whatever the host set for its scripts.
TEST_F(DefaultRepository, AConsoleCompletesTheMembersOfTheItemItRunsOn) {
    Browse_rig r(ns);
    auto& engine = qEngine_resources::instance();
    qItem* activity = engine.create_item(thread, engine.get_qtype("Activity"));
    ASSERT_NE(activity, nullptr);
    r.interpreter.SetSelfRef(kernel::binding::item_value(activity));
    r.ed.self_type = engine.get_qtype("tl_Project");
    r.ed.set_input_commit_suppressed(true);
    CEditViewer::symbol_help_flag = true;
    r.type_text("?self.St");
    ASSERT_TRUE(r.open());
    const Names rows = Browse_rig::rows(r.panel());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "StartLocation"), rows.end())
        << ::testing::PrintToString(rows);
    // Code 38 closes it.
    r.ed.browse_symbol(nullptr, Browse_request::close);
    EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(r.panel()); }));
    CEditViewer::symbol_help_flag = false;
    r.interpreter.SetSelfRef(Value());
}

// While the completion popup shows, the editor keeps it for the keys that go on with a name, hands
// the keyboard to its list once Down was pressed, and ends it for every other key, which then goes on
// to the text.
TEST_F(DefaultRepository, KeysWhileTheCompletionPopupShows) {
    Browse_rig r(ns);
    r.ed.self_type = qEngine_resources::instance().get_qtype("Activity");
    struct Case {
        const char* name;
        UINT key;
        bool consumed;
        bool open_after;
    } const cases[] = {
        {"a letter key", 'A', false, true},
        {"a digit key", '7', false, true},
        {"Shift", VK_SHIFT, false, true},
        {"the period key", VK_OEM_PERIOD, false, true},
        {"Delete's code lies among the name characters' codes", VK_DELETE, false, true},
        {"Up before Down closes and moves the caret", VK_UP, false, false},
        {"Home", VK_HOME, false, false},
        {"Backspace", VK_BACK, false, false},
        {"Right", VK_RIGHT, false, false},
        {"Escape closes and goes no further", VK_ESCAPE, true, false},
        {"Down gives the list the keyboard", VK_DOWN, true, true},
    };
    for (const Case& c : cases) {
        CEditViewer::symbol_help_flag = true;
        r.type_text("x = self.St");
        ASSERT_TRUE(r.open()) << c.name;
        EXPECT_EQ(r.ed.pre_translate_key(nullptr, c.key, 1, 0, 0), c.consumed) << c.name;
        if (c.open_after)
            EXPECT_TRUE(r.open()) << c.name;
        else
            EXPECT_TRUE(r.closed()) << c.name;
    }
    // Down: the list has the keyboard on its second row; the arrows move in it.
    ASSERT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == 1; }));
    ASSERT_GE(Browse_rig::rows(r.panel()).size(), 2u);
    r.popup_key(VK_UP);
    EXPECT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == 0; })) << "Up is the list's";
    // Esc in the list closes it and the symbol help.
    r.popup_key(VK_ESCAPE);
    EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(r.panel()); }));
    EXPECT_FALSE(CEditViewer::symbol_help_flag);
    // A character that ends a name puts the best name in place first.
    CEditViewer::symbol_help_flag = true;
    r.type_text("x = self.St");
    ASSERT_TRUE(r.open());
    const std::string first = Browse_rig::rows(r.panel()).front();
    r.ed.on_char(nullptr, '(', 1, 0);
    EXPECT_EQ(r.ed.get_text().str(), "x = self." + first + "(");
    EXPECT_TRUE(r.closed());
    // A click elsewhere closes the popup.
    r.type_text("x = self.St");
    ASSERT_TRUE(r.open());
    r.ed.place_caret_at_point(nullptr, POINT{0, 0}, 0, 0);
    EXPECT_TRUE(r.closed());
    CEditViewer::symbol_help_flag = false;
}

// Enter in the list answers with code 336: the editor that asked puts the selected name in place.
TEST_F(DefaultRepository, EnterInTheCompletionListSendsTheSelectedNameBack) {
    Browse_rig r(ns);
    r.ed.self_type = qEngine_resources::instance().get_qtype("Activity");
    CEditViewer::symbol_help_flag = true;
    r.type_text("x = self.St");
    ASSERT_TRUE(r.open());
    const Names rows = Browse_rig::rows(r.panel());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_DOWN, 1, 0, 0));
    ASSERT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == 1; }));
    r.popup_key(VK_RETURN);
    EXPECT_TRUE(r.until([&] { return r.ed.get_text().str() == "x = self." + rows[1]; }))
        << r.ed.get_text().str();
    EXPECT_TRUE(r.closed());

    // The next completion, with a show of the same request reaching the animator late (as one posted
    // while the typing outran it): Down still moves to the second row, and the late show leaves it there.
    r.type_text("x = self.St");
    ASSERT_TRUE(r.open());
    const std::shared_ptr<Browse_job_state> job = r.ed.browse_job();
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_DOWN, 1, 0, 0));
    ASSERT_NE(browse_poster(), nullptr);
    EXPECT_TRUE(browse_poster()->post_show(job));
    ASSERT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == 1 && job->shows_current(); }));
    r.popup_key(VK_RETURN);
    EXPECT_TRUE(r.until([&] { return r.ed.get_text().str() == "x = self." + rows[1]; }))
        << r.ed.get_text().str();
    EXPECT_TRUE(r.closed());
    CEditViewer::symbol_help_flag = false;
}

// Holds the animator thread inside one of the panel's messages, so that the editor can ask for
// several commands before the animator serves any of them; the animator goes on at release (or at the
// end of scope). Without a message named it holds at once, else at the first such message the panel
// gets (an activation, not a deactivation; a move that hides it).
class Animator_hold {
public:
    explicit Animator_hold(HWND panel, UINT at = 0) : m_panel(panel) {
        held = false;
        released = false;
        trigger = at ? at : hold_message;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a window's procedure is kept as a window word
        previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Animator_hold::proc)));
        if (!at) {
            ::PostMessageA(panel, hold_message, 0, 0);
            wait();
        }
    }
    Animator_hold(const Animator_hold&) = delete;
    Animator_hold& operator=(const Animator_hold&) = delete;
    ~Animator_hold() { release(); }
    // True once the animator is held (at most three seconds).
    static bool wait() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!held && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return held;
    }
    void release() {
        if (!m_panel)
            return;
        released = true;
        ::SetWindowLongPtrA(m_panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        m_panel = nullptr;
    }

private:
    static constexpr UINT hold_message = WM_APP + 0x3F1;
    // An activation, not a deactivation; a move that hides the window.
    static bool wanted(UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_ACTIVATE)
            return LOWORD(wp) != WA_INACTIVE;
        if (m == WM_WINDOWPOSCHANGED)
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the move's record
            return (reinterpret_cast<const WINDOWPOS*>(lp)->flags & SWP_HIDEWINDOW) != 0;
        return true;
    }
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == trigger && !held && !released && wanted(m, wp, lp)) {
            held = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (m != hold_message)
                return ::CallWindowProcA(previous, w, m, wp, lp);
            return 0;
        }
        return ::CallWindowProcA(previous, w, m, wp, lp);
    }
    static inline std::atomic<bool> held{false};
    static inline std::atomic<bool> released{false};
    static inline std::atomic<UINT> trigger{0};
    static inline WNDPROC previous = nullptr;
    HWND m_panel;
};

// The editor's refresh (a character typed) and Down, both asked before the animator serves either, are
// served in the order asked, each once: the rows of the newest text, and the list with the keyboard.
TEST_F(DefaultRepository, ARefreshAndDownAskedBeforeTheAnimatorServesEitherAreBothServed) {
    Browse_rig r(ns);
    r.ed.self_type = qEngine_resources::instance().get_qtype("Activity");
    CEditViewer::symbol_help_flag = true;
    r.type_text("x = self.Start");
    ASSERT_TRUE(r.open());
    const Names start = Browse_rig::rows(r.panel());
    r.ed.browse_symbol(nullptr, Browse_request::close);
    ASSERT_TRUE(r.closed());
    r.type_text("x = self.St");
    ASSERT_TRUE(r.open());
    const Names st = Browse_rig::rows(r.panel());
    ASSERT_GE(start.size(), 3u);
    ASSERT_NE(st, start) << "the fixture needs rows that the typing changes";
    struct Case {
        const char* name;
        bool down_first;
        int row_after_down;
    } const cases[] = {
        // The refill shows the new rows from the first; Down then moves to the second.
        {"a refresh, then Down", false, 1},
        // Down gives the list the keyboard on its second row; the refill then starts again at the top.
        {"Down, then a refresh", true, 0},
    };
    for (const Case& c : cases) {
        CEditViewer::symbol_help_flag = true;
        r.type_text("x = self.St");
        ASSERT_TRUE(r.open()) << c.name;
        ASSERT_EQ(Browse_rig::rows(r.panel()), st) << c.name;
        {
            const Animator_hold hold(r.panel());
            ASSERT_TRUE(Animator_hold::wait()) << c.name;
            if (c.down_first)
                EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_DOWN, 1, 0, 0)) << c.name;
            for (char ch : std::string("art"))
                r.ed.on_char(nullptr, static_cast<unsigned char>(ch), 1, 0);
            if (!c.down_first)
                EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_DOWN, 1, 0, 0)) << c.name;
        }
        EXPECT_TRUE(r.until([&] { return r.settled() && Browse_rig::rows(r.panel()) == start; }))
            << c.name << ": the refresh was served";
        EXPECT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == c.row_after_down; })) << c.name;
        // The list has the keyboard: the arrows move in it.
        r.popup_key(VK_DOWN);
        EXPECT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == c.row_after_down + 1; }))
            << c.name << ": Down was served";
        EXPECT_EQ(r.ed.get_text().str(), "x = self.Start") << c.name;
        r.popup_key(VK_ESCAPE);
        EXPECT_TRUE(r.closed()) << c.name;
    }
    CEditViewer::symbol_help_flag = false;
}

// The editor asks again while the panel closes (its window hidden, the animator's loop for it not yet
// returned): the panel opens again with the new request rather than ending the job that asked.
TEST_F(DefaultRepository, ARequestTypedWhileThePanelClosesOpensItAgain) {
    Browse_rig r(ns);
    r.ed.self_type = qEngine_resources::instance().get_qtype("Activity");
    CEditViewer::symbol_help_flag = true;
    r.type_text("x = self.St");
    ASSERT_TRUE(r.open());
    const Names st = Browse_rig::rows(r.panel());
    EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_DOWN, 1, 0, 0));
    ASSERT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == 1; }));
    {
        Animator_hold hold(r.panel(), WM_WINDOWPOSCHANGED);
        r.popup_key(VK_ESCAPE);
        ASSERT_TRUE(Animator_hold::wait()) << "Esc in the list hides the panel";
        CEditViewer::symbol_help_flag = true;
        r.type_text("x = self.St");
        hold.release();
    }
    ASSERT_TRUE(r.open()) << "the request typed while the panel closed";
    EXPECT_TRUE(r.until([&] { return Browse_rig::shown(r.panel()) && Browse_rig::rows(r.panel()) == st; }));
    EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_ESCAPE, 1, 0, 0));
    EXPECT_TRUE(r.closed());
    CEditViewer::symbol_help_flag = false;
}

TEST_F(DefaultRepository, F12ListsCallsAndCallersOfTheRoutineAtTheCaret) {
    Browse_rig r(ns);
    const int module = ns->find_module("Planning");
    r.ed.load_text_with_item(vq_string(ns->module_source(module)), Value(), "", module, "Module:Planning");
    const std::string text = r.ed.get_text().str();
    const int in_report = static_cast<int>(text.find("shown = Scaled")) + 2;
    struct Case {
        const char* name;
        int mode;
        int caret;
        Names rows;
    } cases[] = {
        {"calls of the routine whose header holds the caret",
         Browse_request::calls,
         static_cast<int>(text.find("function Report(n)")) + 18,
         {"Scaled"}},
        {"a routine's name not yet whole on its header",
         Browse_request::calls,
         static_cast<int>(text.find("function Report(n)")) + 12,
         {}},
        {"callers of the name at the caret", Browse_request::callers, in_report + 12, {"Report"}},
        {"a name in the body that is no routine", Browse_request::calls, in_report, {}},
        {"callers of a routine nobody calls",
         Browse_request::callers,
         static_cast<int>(text.find("function Report(n)")) + 18,
         {}},
    };
    for (const Case& c : cases) {
        r.ed.set_caret_position(c.caret);
        r.ed.browse_symbol(nullptr, c.mode);
        if (c.rows.empty()) {
            EXPECT_TRUE(r.closed()) << c.name;
            continue;
        }
        ASSERT_TRUE(r.open()) << c.name;
        EXPECT_EQ(Browse_rig::rows(r.panel()), c.rows) << c.name;
        r.ed.browse_symbol(nullptr, Browse_request::close);
        EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(r.panel()); })) << c.name;
    }
    r.ed.set_caret_position(static_cast<int>(text.find("total = total")));
    r.ed.browse_symbol(nullptr, Browse_request::data_impact);
    ASSERT_TRUE(r.open());
    const Names impact = Browse_rig::rows(r.panel());
    const auto listed = [](const Names& rows, const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    ASSERT_GE(impact.size(), 3u);
    EXPECT_TRUE(listed(impact, "Data Impact for: TotalDays")) << ::testing::PrintToString(impact);
    EXPECT_EQ(impact[1], "  READ:");
    EXPECT_EQ(impact[2], "  WRITE:") << "p.Activities is the argument's, not data of the routine's own";
    EXPECT_TRUE(listed(impact, "    ActivityDays")) << "called under CALLS:";
    EXPECT_FALSE(listed(impact, "    DaysBetween")) << "what a called routine calls is not its own";
    // Tab in the list (which has the keyboard): dependencies (6), their impact (5), the linked calls
    // (7), where what the routines called depend on shows with the routine it is in.
    for (int tab = 0; tab < 3; ++tab)
        r.popup_key(VK_TAB);
    ASSERT_TRUE(r.until([&] { return r.root() && r.root()->mode() == Browse_request::linked_calls; }));
    Names linked;
    EXPECT_TRUE(r.until([&] {
        linked = Browse_rig::rows(r.panel());
        return std::find_if(linked.begin(), linked.end(), [](const std::string& s) {
                   return s.find("self.DaysBetween") != std::string::npos;
               }) != linked.end();
    }));
    EXPECT_TRUE(listed(linked, "    self.DaysBetween |  | ActivityDays::DaysBetween") ||
                listed(linked, "    self.DaysBetween |  | DaysBetween"))
        << ::testing::PrintToString(linked);
    r.ed.browse_symbol(nullptr, Browse_request::close);
}

// The chain of browser windows over the default repository's Planning module: Right opens the calls
// of the selected routine beside the list, Shift+Left its callers, Left goes back, Esc closes every
// window, and a click back into a window closes the ones after it.
class Recording_tray : public Stderr_informer {
public:
    long add_tray_notification(vq_string& title, vq_string& body, vq_string&, long, long, long) override {
        std::lock_guard<std::mutex> lock(m);
        told.push_back(title.str() + "|" + body.str());
        return 0;
    }
    Names said() {
        std::lock_guard<std::mutex> lock(m);
        return told;
    }
    std::mutex m;
    Names told;
};

struct Planning_rig : Browse_rig {
    explicit Planning_rig(std::shared_ptr<Script_namespace> n) : Browse_rig(std::move(n)) {
        module = ns->find_module("Planning");
        ed.load_text_with_item(vq_string(ns->module_source(module)), Value(), "", module, "Module:Planning");
        text = ed.get_text().str();
    }
    // F12 (or Shift+F12, Ctrl+F12) with the caret after the first occurrence of a text.
    void browse_at(const std::string& what, int mode) {
        ed.set_caret_position(static_cast<int>(text.find(what) + what.size()));
        ed.browse_symbol(nullptr, mode);
    }
    // The window after this one in the chain, while it shows.
    HWND child_shown(HWND w) {
        Browse_info_window* at = root();
        while (at && at->hwnd() != w)
            at = at->get_child();
        Browse_info_window* c = at ? at->get_child() : nullptr;
        return c && shown(c->hwnd()) ? c->hwnd() : nullptr;
    }
    int module = 0;
    std::string text;
};

TEST_F(DefaultRepository, TheBrowsersChainOfWindowsDrillsInAndBack) {
    Planning_rig r(ns);
    r.browse_at("function TotalDays", Browse_request::calls);
    ASSERT_TRUE(r.open());
    const HWND root = r.panel();
    EXPECT_EQ(Browse_rig::rows(root), Names{"ActivityDays"});
    EXPECT_TRUE(r.until([&] { return Browse_rig::selection(root) == 0; }))
        << "the list takes the keys on its first row";
    RECT box{};
    ::GetWindowRect(root, &box);
    EXPECT_EQ(box.right - box.left, Browse_info_window::width);
    EXPECT_EQ(box.bottom - box.top, Browse_info_window::height);

    // Right: the calls of ActivityDays beside the first window.
    r.popup_key(VK_RIGHT);
    ASSERT_TRUE(r.until([&] { return r.child_shown(root) != nullptr; }));
    const HWND child = r.child_shown(root);
    EXPECT_EQ(Browse_rig::rows(child), Names{"DaysBetween"});
    RECT beside{};
    ::GetWindowRect(child, &beside);
    EXPECT_EQ(beside.top, box.top) << "level with its parent's top edge";
    EXPECT_TRUE(beside.left >= box.right || beside.right <= box.left) << "beside it, not over it";
    // Shift+Left in the child: the callers of DaysBetween, in the child's own child.
    r.popup_key(VK_LEFT, true);
    ASSERT_TRUE(r.until([&] { return r.child_shown(child) != nullptr; }));
    const HWND callers = r.child_shown(child);
    EXPECT_EQ(Browse_rig::rows(callers), Names{"ActivityDays"});
    // Left closes the last window only; the ones before it stay.
    r.popup_key(VK_LEFT);
    ASSERT_TRUE(r.until([&] { return !Browse_rig::shown(callers); }));
    EXPECT_TRUE(Browse_rig::shown(child));
    EXPECT_TRUE(Browse_rig::shown(root));
    // The child is made once and reused.
    r.popup_key(VK_LEFT);
    ASSERT_TRUE(r.until([&] { return !Browse_rig::shown(child); }));
    r.popup_key(VK_RIGHT);
    ASSERT_TRUE(r.until([&] { return r.child_shown(root) == child; }));
    // A click back into the first window closes the one after it and keeps it open.
    win32::inject_click((box.left + box.right) / 2, box.top + 40);
    EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(child); }));
    EXPECT_TRUE(Browse_rig::shown(root));
    r.popup_key(VK_RIGHT);
    ASSERT_TRUE(r.until([&] { return r.child_shown(root) == child; }));
    // Esc in a child closes the whole chain and the symbol help with it.
    CEditViewer::symbol_help_flag = true;
    r.popup_key(VK_ESCAPE);
    EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(root) && !Browse_rig::shown(child); }));
    EXPECT_FALSE(CEditViewer::symbol_help_flag);
    EXPECT_EQ(r.ed.get_text().str(), r.text) << "no key reached the text";
}

TEST_F(DefaultRepository, EnterInTheBrowserOpensTheRoutinesSource) {
    Planning_rig r(ns);
    struct Opened {
        std::string module;
        int line = 0;
    } opened;
    const auto before = CBasicEditor::open_source;
    CBasicEditor::open_source = [&](CVQSuperDoc*, const std::string& module, int line) {
        opened = {module, line};
        return true;
    };
    r.browse_at("function ActivityDays", Browse_request::calls);
    ASSERT_TRUE(r.open());
    r.popup_key(VK_RETURN);
    EXPECT_TRUE(r.until([&] { return opened.line != 0; }));
    EXPECT_EQ(opened.module, "Planning");
    EXPECT_EQ(opened.line, 8) << "DaysBetween's header";
    EXPECT_TRUE(Browse_rig::shown(r.panel())) << "the list stays open";
    r.ed.browse_symbol(nullptr, Browse_request::close);
    EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(r.panel()); }));
    // A data view counts as shown only once its list has the keyboard: a key pressed before then
    // would reach the editor's thread, not the list.
    {
        ASSERT_NE(r.panel(), nullptr);
        Animator_hold hold(r.panel(), WM_ACTIVATE);
        r.browse_at("function TotalDays", Browse_request::data_impact);
        ASSERT_TRUE(Animator_hold::wait()) << "the panel takes the keyboard as it shows";
        EXPECT_FALSE(r.settled()) << "shown before the list has the keys";
        hold.release();
    }
    // In a data view only a call row has a routine: the title row is the routine itself.
    ASSERT_TRUE(r.open());
    opened = {};
    r.popup_key(VK_RETURN);
    EXPECT_TRUE(r.until([&] { return opened.line != 0; }));
    EXPECT_EQ(opened.line, 15) << "TotalDays' header";
    opened = {};
    r.popup_key(VK_DOWN);
    r.popup_key(VK_RETURN);
    // The keys are taken in order: once the Down after Enter has moved, Enter was served.
    r.popup_key(VK_DOWN);
    EXPECT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == 2; }));
    EXPECT_EQ(opened.line, 0) << "a heading row opens nothing";
    r.ed.browse_symbol(nullptr, Browse_request::close);
    EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(r.panel()); }));
    // Without an opener the editor's own module goes to the line.
    CBasicEditor::open_source = nullptr;
    r.browse_at("function ActivityDays", Browse_request::calls);
    ASSERT_TRUE(r.open());
    r.popup_key(VK_RETURN);
    EXPECT_TRUE(r.until(
        [&] { return r.ed.get_caret().position == static_cast<int>(r.text.find("function DaysBetween")); }));
    CBasicEditor::open_source = before;
    r.ed.browse_symbol(nullptr, Browse_request::close);
}

TEST_F(DefaultRepository, LeftInADataViewGoesBackOnlyFromItsFirstRow) {
    Planning_rig r(ns);
    r.browse_at("function TotalDays", Browse_request::data_impact);
    ASSERT_TRUE(r.open());
    const HWND root = r.panel();
    // Down to the call of ActivityDays, Right: its data impact beside.
    const Names rows = Browse_rig::rows(root);
    const auto at = std::find(rows.begin(), rows.end(), "    ActivityDays");
    ASSERT_NE(at, rows.end()) << ::testing::PrintToString(rows);
    const int index = static_cast<int>(at - rows.begin());
    for (int i = 0; i < index; ++i)
        r.popup_key(VK_DOWN);
    ASSERT_TRUE(r.until([&] { return Browse_rig::selection(root) == index; }));
    r.popup_key(VK_RIGHT);
    ASSERT_TRUE(r.until([&] { return r.child_shown(root) != nullptr; }));
    const HWND child = r.child_shown(root);
    ASSERT_FALSE(Browse_rig::rows(child).empty());
    EXPECT_EQ(Browse_rig::rows(child).front(), "Data Impact for: ActivityDays");
    // Left on another row stays in the list.
    r.popup_key(VK_DOWN);
    r.popup_key(VK_LEFT);
    ASSERT_TRUE(r.until([&] { return Browse_rig::selection(child) == 1; }));
    EXPECT_TRUE(Browse_rig::shown(child));
    r.popup_key(VK_UP);
    r.popup_key(VK_LEFT);
    EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(child); }));
    EXPECT_TRUE(Browse_rig::shown(root));
    r.ed.browse_symbol(nullptr, Browse_request::close);
}

TEST_F(DefaultRepository, RightInTheCompletionListShowsTheTrayNoteAndKeepsIt) {
    Recording_tray tray;
    User_informer* before = set_informer(&tray);
    {
        Browse_rig r(ns);
        r.ed.self_type = qEngine_resources::instance().get_qtype("Activity");
        CEditViewer::symbol_help_flag = true;
        r.type_text("x = self.St");
        ASSERT_TRUE(r.open());
        EXPECT_TRUE(r.ed.pre_translate_key(nullptr, VK_DOWN, 1, 0, 0));
        ASSERT_TRUE(r.until([&] { return Browse_rig::selection(r.panel()) == 1; }));
        r.popup_key(VK_RIGHT);
        EXPECT_TRUE(r.until([&] { return !tray.said().empty(); }));
        EXPECT_EQ(tray.said(),
                  Names{"BAAD IMPLEMENTATION FOUND|While checking browse info C++ code\n Switched off"});
        EXPECT_TRUE(Browse_rig::shown(r.panel()));
        // Left there goes back: the list closes, the text stays.
        r.popup_key(VK_LEFT);
        EXPECT_TRUE(r.until([&] { return !Browse_rig::shown(r.panel()); }));
        EXPECT_EQ(r.ed.get_text().str(), "x = self.St");
        CEditViewer::symbol_help_flag = false;
    }
    set_informer(before);
}

// Which tokens before the caret open a completion list, and what it offers.
TEST_F(DefaultRepository, CompletionOpensAfterANameAsOrADotOnly) {
    const qType* activity = qEngine_resources::instance().get_qtype("Activity");
    const auto offered = [&](const std::string& text) {
        Browse_request r;
        EXPECT_TRUE(scan_to_caret(text, static_cast<int>(text.size()), r,
                                  Browse_request::scan | Browse_request::copy_for_completion))
            << text;
        return completion_candidates(r, *ns, activity);
    };
    const auto has = [](const Names& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const Names after_as = offered("dim t as ");
    EXPECT_FALSE(after_as.empty());
    EXPECT_LE(after_as.size(), 100u) << "an empty prefix lists the first hundred names";
    const Names scaled = offered("dim t as Sc");
    EXPECT_TRUE(has(scaled, "Scaled"));
    for (const std::string& n : scaled)
        EXPECT_TRUE(element_matches_prefix(n, "Sc")) << n;
    EXPECT_TRUE(has(offered("x = new Sc"), "Scaled")) << "a name after new";
    EXPECT_TRUE(offered("x = new ").empty()) << "new alone offers nothing";
    EXPECT_TRUE(offered("x = 1 + ").empty()) << "after an operator";
    EXPECT_TRUE(offered("x = 1\nend").empty()) << "after a keyword";
    const Names typed = offered("x = St");
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(typed.front(), "Start") << "the item's members first, then the global names";
    EXPECT_TRUE(has(offered("x = Sca"), "Scaled"));
    EXPECT_TRUE(has(offered("x = self."), "StartLocation"));
}

TEST(BrowsePlacement, PopupsGoBesideTheirAnchorWithinTheScreen) {
    const RECT screen{0, 0, 1000, 800};
    const SIZE size{450, 360};
    struct Case {
        const char* name;
        RECT anchor;
        int placement;
        POINT corner;
    } const cases[] = {
        {"below the caret", {100, 100, 150, 125}, 1, {100, 125}},
        {"above the caret near the bottom", {100, 600, 150, 625}, 1, {100, 240}},
        {"pulled in from the right edge", {900, 100, 950, 125}, 1, {550, 125}},
        {"right of the parent", {0, 50, 450, 70}, 2, {450, 50}},
        {"left of the parent when the right is full", {500, 50, 950, 70}, 2, {50, 50}},
        {"left of the parent", {500, 50, 950, 70}, 4, {50, 50}},
        {"right of the parent when the left is full", {100, 50, 550, 70}, 4, {550, 50}},
    };
    for (const Case& c : cases) {
        const POINT p = popup_corner(size, c.anchor, screen, c.placement);
        EXPECT_EQ(p.x, c.corner.x) << c.name;
        EXPECT_EQ(p.y, c.corner.y) << c.name;
    }
}

TEST(Completion, ReplaceRangeIsOneUndoStepAndKeepsTheTextWhole) {
    auto ns = std::make_shared<Script_namespace>();
    Browse_rig r(ns);
    r.ed.load_text("abc def", {}, "", "M", false, true, true);
    r.ed.replace_range(4, 7, "xyz12");
    EXPECT_EQ(r.ed.get_text().str(), "abc xyz12");
    EXPECT_EQ(r.ed.get_caret().position, 9);
    r.ed.replace_range(-5, 2, "Q");
    EXPECT_EQ(r.ed.get_text().str(), "Qc xyz12") << "positions are clamped to the text";
    r.ed.replace_range(50, 60, "!");
    EXPECT_EQ(r.ed.get_text().str(), "Qc xyz12!");
    r.ed.undo(nullptr);
    EXPECT_EQ(r.ed.get_text().str(), "Qc xyz12");
    EXPECT_TRUE(r.ed.get_text_buffer().check_invariants());
    int start = 0, caret = 0, end = 0;
    r.ed.set_caret_position(5);
    EXPECT_TRUE(r.ed.get_symbol_range_at_caret(&start, &caret, &end));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 8);
}

} // namespace

namespace {

Names listed(Browse_info_frame& frame) {
    Names names;
    for (int r = 1; r <= frame.row_count(); ++r)
        names.push_back(frame.grid().GetDisplayText(2, r));
    return names;
}

const char* const calc_module = "function Scaled(n)\n  return n * 2\nend function\n"
                                "function Scope(n)\n  return n\nend function\n";

TEST(SymbolList, ListsMachineNamesKeywordsAndSystemMembersInGroups) {
    auto ns = std::make_shared<Script_namespace>();
    ns->add_module("Calc", calc_module);
    ns->system().set_value("Version", Value());
    Script_machine machine(ns);
    const auto entries = symbol_list_entries(*ns, &machine);
    auto icon_of = [&](const std::string& name) {
        for (const auto& e : entries)
            if (e.name == name)
                return e.icon;
        return 0;
    };
    struct Case {
        const char* name;
        int icon;
    } cases[] = {{"Scaled", symbol_icon_name},   {"Scope", symbol_icon_name},
                 {"dim", symbol_icon_statement}, {"function", symbol_icon_statement},
                 {"and", symbol_icon_operator},  {"mod", symbol_icon_operator},
                 {"Version", symbol_icon_system}};
    for (const Case& c : cases)
        EXPECT_EQ(icon_of(c.name), c.icon) << c.name;
    EXPECT_EQ(
        std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == "Version"; }), 1)
        << "a member of System is listed once, in its own group";
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.icon < b.icon;
    })) << "the groups follow each other";
}

TEST(SymbolList, CtrlShiftSpaceListsTheNamesAndEnterPutsTheChosenOneInPlace) {
    auto ns = std::make_shared<Script_namespace>();
    ns->add_module("Calc", calc_module);
    Browse_rig r(ns);
    // The program's list, as the spreadsheet grids install it at start-up.
    Symbol_list_popup::set_maker([] { return std::make_unique<Browse_info_frame>(); });
    const int ctrl_shift = Ascii_editor::mod_ctrl | Ascii_editor::mod_shift;
    r.type_text("x = Sc");
    r.viewer.OnKeyDown(nullptr, VK_SPACE, 1, 0, ctrl_shift);
    auto* list = dynamic_cast<Browse_info_frame*>(r.ed.symbol_list());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->is_shown());
    EXPECT_EQ(listed(*list), (Names{"Scaled", "Scope"})) << "the names starting with what was typed";
    EXPECT_FALSE(CEditViewer::symbol_help_flag) << "Ctrl+Shift+Space is not Ctrl+Space";

    list->grid().OnGridKeyDown(VK_DOWN, 1, 0);
    list->grid().OnGridKeyDown(VK_RETURN, 1, 0);
    win32::pump_messages();
    EXPECT_EQ(r.ed.get_text().str(), "x = Scope") << "the chosen name replaces the one typed";
    EXPECT_FALSE(list->is_shown());
    r.ed.undo(nullptr);
    EXPECT_EQ(r.ed.get_text().str(), "x = Sc") << "one undo step";

    // Escape leaves the text alone; after a blank every name is offered and goes in at the caret.
    r.ed.set_caret_position(6);
    r.viewer.OnKeyDown(nullptr, VK_SPACE, 1, 0, ctrl_shift);
    ASSERT_TRUE(list->is_shown());
    list->grid().OnGridKeyDown(VK_ESCAPE, 1, 0);
    win32::pump_messages();
    EXPECT_FALSE(list->is_shown());
    EXPECT_EQ(r.ed.get_text().str(), "x = Sc");

    r.type_text("x = ");
    r.viewer.OnKeyDown(nullptr, VK_SPACE, 1, 0, ctrl_shift);
    ASSERT_TRUE(list->is_shown());
    EXPECT_EQ(static_cast<std::size_t>(list->row_count()), symbol_list_entries(*ns, &r.machine).size());
    list->post_selected_text("Scaled");
    win32::pump_messages();
    EXPECT_EQ(r.ed.get_text().str(), "x = Scaled");

    // A key in the editor leaves the list; a prefix that names nothing shows none.
    r.viewer.OnKeyDown(nullptr, VK_SPACE, 1, 0, ctrl_shift);
    ASSERT_TRUE(list->is_shown());
    r.viewer.OnKeyDown(nullptr, VK_LEFT, 1, 0, 0);
    EXPECT_FALSE(list->is_shown());
    r.type_text("x = Qz");
    r.viewer.OnKeyDown(nullptr, VK_SPACE, 1, 0, ctrl_shift);
    EXPECT_FALSE(list->is_shown());
}

} // namespace

namespace {

// A method of a kernel type, a routine calling itself and a routine calling one that does not exist.
class DataViews : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ns = std::make_shared<Script_namespace>();
        ns->add_module("V", "method Activity::Check()\n"         // 1
                            "begin\n"                            // 2
                            "  self.Name = self.Steps.Name\n"    // 3
                            "  x = self.Duration + self.Start\n" // 4
                            "  self.Refresh()\n"                 // 5
                            "  Down(3)\n"                        // 6
                            "end method\n"                       // 7
                            "function Down(n)\n"                 // 8
                            "  if n > 0 then\n"                  // 9
                            "    return Down(n - 1)\n"           // 10
                            "  end if\n"                         // 11
                            "  return Total\n"                   // 12
                            "end function\n");                   // 13
        symbols = std::make_shared<Browse_symbols>(*ns);
    }
    std::shared_ptr<Script_namespace> ns;
    std::shared_ptr<Browse_symbols> symbols;
};

const Browse_row* row_of(const Browse_info_window& w, const std::string& text) {
    for (const Browse_row& r : w.tree_rows())
        if (r.columns[0] == text)
            return &r;
    return nullptr;
}

TEST_F(DataViews, TreesGroupReadsWritesAndCallsWithTheirIcons) {
    CBasicEditor ed;
    Browse_info_window w(&ed);
    w.set_symbols(symbols);
    Symbol_info* check = symbols->find_routine("Activity::Check");
    ASSERT_NE(check, nullptr);

    // Mode 6: the dependency paths, each with the type of its last element's owner.
    w.set_mode(Browse_request::dependencies);
    ASSERT_TRUE(w.show_dependencies(check));
    struct Path {
        const char* text;
        const char* owner;
        int icon;
    } paths[] = {
        {"self.Steps||Name", "Step", 3000},  // through a collection: "||"; a text member
        {"self.Duration", "Activity", 3001}, // a whole number
        {"self.Start", "Activity", 3004},    // a date
        {"self.Name", "Activity", 3000},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.text);
        const Browse_row* r = row_of(w, p.text);
        ASSERT_NE(r, nullptr) << ::testing::PrintToString(w.tree_texts());
        EXPECT_EQ(r->level, 2);
        EXPECT_EQ(r->flags, Browse_row::flag_tree);
        EXPECT_EQ(r->columns[1], p.owner);
        EXPECT_EQ(r->icon, p.icon);
        ASSERT_TRUE(r->memo);
    }
    const Browse_row* refresh = row_of(w, "self.Refresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->icon, 132) << "a call of no routine";
    EXPECT_EQ(refresh->memo->kind, 5);
    const std::vector<Browse_row>& rows = w.tree_rows();
    EXPECT_EQ(rows[0].columns[0], "Data Impact for: Activity::Check");
    EXPECT_EQ(rows[0].memo->kind, 5);
    EXPECT_EQ(rows[0].memo->symbol, check) << "the title stands for a call of the routine itself";
    EXPECT_EQ(rows[1].columns[0], "READ:");
    EXPECT_EQ(rows[1].icon, 137);
    EXPECT_EQ(rows[1].state, 0xA0u) << "a heading with rows is open";

    // Mode 4 of Down: it reads Total and calls itself; it writes nothing, but the heading stays.
    Symbol_info* down = symbols->find_routine("Down");
    Browse_request request;
    request.mode = Browse_request::data_impact;
    request.text = "function Down(n)";
    ASSERT_TRUE(w.fill_impact_from_request(request, down));
    const Names texts = w.tree_texts();
    EXPECT_EQ(texts,
              (Names{"Data Impact for: Down", "  READ:", "    Total", "  WRITE:", "  CALLS:", "    Down"}));
    EXPECT_EQ(w.tree_rows()[3].state, Browse_row::state_closed) << "a group without rows keeps its state";
}

TEST_F(DataViews, WeightsAndTheirIcons) {
    CBasicEditor ed;
    Browse_info_window w(&ed);
    w.set_symbols(symbols);
    struct Case {
        int weight;
        int icon;
    } icons[] = {{0, 132},  {5, 132},  {6, 131},  {10, 131}, {11, 133},
                 {15, 133}, {16, 134}, {20, 134}, {21, 135}};
    Symbol_info* down = symbols->find_routine("Down");
    for (const Case& c : icons)
        EXPECT_EQ(Browse_info_window::weight_icon(down, c.weight), c.icon) << c.weight;
    EXPECT_EQ(Browse_info_window::weight_icon(nullptr, 30), 132) << "no routine";

    Symbol_info* check = symbols->find_routine("Activity::Check");
    EXPECT_EQ(w.fan_out(check), 1) << "Down; Refresh names no routine";
    // Each walk on a window of its own: the walks share the window's visited set.
    const auto depth = [&](Symbol_info* s) { return Browse_info_window(&ed).call_depth(s); };
    EXPECT_EQ(depth(down), 2) << "the recursive call counts 1, and the walk ends";
    EXPECT_EQ(depth(check), 3) << "Check, Down, and Down again";
    const int before = w.symbol_weight(down);
    // 900 ms of measured time is worth 2 (ticks / ticks per ms / 400).
    record_routine_timing(down->get_routine(), 900 * ticks_per_milisecond());
    EXPECT_EQ(w.time_weight(down), 2);
    EXPECT_EQ(w.symbol_weight(down), before + 2);
}

TEST_F(DataViews, ARequestForMoreThanTheRoutineMakesNoRows) {
    CBasicEditor ed;
    Browse_info_window w(&ed);
    w.set_symbols(symbols);
    Browse_request r;
    r.mode = Browse_request::data_impact;
    r.text = "x = self.Steps.";
    r.path = "self.Steps";
    EXPECT_FALSE(w.fill_impact_from_request(r, symbols->find_routine("Down")));
    EXPECT_TRUE(w.tree_rows().empty());
    r.path.clear();
    EXPECT_FALSE(w.fill_impact_from_request(r, nullptr)) << "no routine";
    r.text.clear();
    EXPECT_FALSE(w.fill_impact_from_request(r, symbols->find_routine("Down"))) << "no text";
}

TEST_F(DataViews, OnlyShownDependenciesMakeRowsAndEachOncePerGroup) {
    CBasicEditor ed;
    Browse_info_window w(&ed);
    w.set_symbols(symbols);
    Symbol_info* down = symbols->find_routine("Down");
    Dependency d;
    d.path.push_back(Dependency_info{down, 0, 0, Dependency_info::link_collection, -1});
    d.path.push_back(Dependency_info{down, 0, 0, Dependency_info::link_none, -1});
    struct Case {
        const char* name;
        Dependency dependency;
        bool shown;
    } cases[] = {
        {"a plain read", d, true},
        {"the same again", d, false},
        {"another category",
         [&] {
             Dependency x = d;
             x.category = 0x1000;
             return x;
         }(),
         false},
        {"a target neither read nor written",
         [&] {
             Dependency x = d;
             x.target_access = 3;
             return x;
         }(),
         false},
        {"an element with a further word",
         [&] {
             Dependency x = d;
             x.path[1].further = 0;
             return x;
         }(),
         false},
    };
    w.add_title_row(down);
    for (const Case& c : cases) {
        const std::size_t before = w.tree_rows().size();
        w.add_dependency_row(c.dependency);
        EXPECT_EQ(w.tree_rows().size() > before, c.shown) << c.name;
    }
    EXPECT_EQ(w.tree_rows().back().columns[0], "self.Down||Down");
    EXPECT_EQ(w.tree_rows().back().icon, 127) << "no type and no link";
}

} // namespace
