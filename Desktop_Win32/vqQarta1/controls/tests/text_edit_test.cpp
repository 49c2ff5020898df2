// The multi-line text edit control: which keys ask the data first, the statement typed text is
// committed with, scroll and gutter arithmetic, the font, the line difference, and the control itself
// loading, keeping, committing and refusing text, and pairing with a second control as difference
// panels.
#include "controls/CVQEditTextCtrl.h"
#include "controls/string_merge_tool.h"
#include "controls/text_edit_rules.h"

#include "mfc/afx_controls.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/Edit_caret.h"
#include "script_ide/edit_workspace.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_debugger.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/ctl_common.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace te = controls::text_edit;
using P = te::Key_permission;

TEST(TextEditKeys, PermissionFollowsKeyModifiersAndSearch) {
    constexpr int ctrl = te::mod_ctrl, shift = te::mod_shift, alt = te::mod_alt;
    struct Case {
        const char* name;
        unsigned key;
        int mods;
        bool search, undo_empty, redo_empty;
        P expected;
    } const cases[] = {
        {"Delete always asks, even in search", VK_DELETE, 0, true, true, true, P::ask},
        {"Shift+Insert pastes: asks", VK_INSERT, shift, false, true, true, P::ask},
        {"Ctrl+Insert copies: free", VK_INSERT, ctrl, false, true, true, P::none},
        {"Backspace asks", VK_BACK, 0, false, true, true, P::ask},
        {"Backspace in search edits the search", VK_BACK, 0, true, true, true, P::none},
        {"Ctrl+C copies freely", 'C', ctrl, false, true, true, P::none},
        {"Ctrl+A selects freely", 'A', ctrl, false, true, true, P::none},
        {"a plain letter types: asks", 'A', 0, false, true, true, P::ask},
        {"Ctrl+Shift+C is no copy: asks", 'C', ctrl | shift, false, true, true, P::ask},
        {"Ctrl+V pastes: asks", 'V', ctrl, false, true, true, P::ask},
        {"Ctrl+Z with undo steps asks", 'Z', ctrl, false, false, true, P::ask},
        {"Ctrl+Z with nothing to undo is free", 'Z', ctrl, false, true, true, P::none},
        {"Ctrl+Shift+Z with redo steps asks", 'Z', ctrl | shift, false, false, false, P::ask},
        {"Ctrl+Shift+Z with nothing to redo is free", 'Z', ctrl | shift, false, false, true, P::none},
        {"Alt+Z never reaches the editor", 'Z', alt, false, false, false, P::drop},
        {"plain Z asks through its character, not its key", 'Z', 0, false, false, false, P::none},
        {"the arrows move freely", VK_LEFT, 0, false, true, true, P::none},
        {"Page Down moves freely", VK_NEXT, shift, false, true, true, P::none},
        {"F3 searches freely", VK_F3, 0, false, true, true, P::none},
        {"the quote key asks", 222, 0, false, true, true, P::ask},
        {"another key with Alt is free", 'Q', alt, false, true, true, P::none},
        {"another key in search is free", 'Q', 0, true, true, true, P::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(te::key_permission(c.key, c.mods, {c.search, c.undo_empty, c.redo_empty}), c.expected)
            << c.name;
}

TEST(TextEditInputCode, UserInputIsFoundAsTheLanguageReadsIt) {
    struct Case {
        const char* name;
        const char* action;
        const char* data;
        const char* code;
    } const cases[] = {
        {"a code naming UserInput stays", "self.Note = UserInput", "self.Name", "self.Note = UserInput"},
        {"the name in lower case counts", "self.Note = userinput", "self.Name", "self.Note = userinput"},
        {"a target gets the input", "self.Note", "self.Name", "self.Note=UserInput"},
        {"no action: the data expression", "", "self.Name", "self.Name=UserInput"},
        {"the word in a string does not count", "self.Note = \"UserInput\"", "",
         "self.Note = \"UserInput\"=UserInput"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(te::prepare_input_code(c.action, c.data), c.code) << c.name;
    // Prepared once, a code is left as it is.
    EXPECT_EQ(te::prepare_input_code(te::prepare_input_code("self.Note", ""), ""), "self.Note=UserInput");
}

TEST(TextEditScroll, VerticalBarInPercentOfTheLines) {
    struct Case {
        const char* name;
        int total, visible, first, page, position;
    } const cases[] = {
        {"everything fits from the top: inert", 10, 20, 0, te::inert_page, 0},
        {"fits but scrolled: a page", 10, 20, 5, 34, 50},
        {"a third visible", 60, 20, 0, 25, 0},
        {"scrolled half way", 60, 20, 30, 25, 50},
        {"a huge text still shows a thumb", 1000000, 10, 999990, 1, 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(te::vertical_page(c.total, c.visible, c.first), c.page) << c.name;
        EXPECT_EQ(te::vertical_position(c.first, c.total), c.position) << c.name;
    }
    EXPECT_EQ(te::wheel_lines(120), 3);
    EXPECT_EQ(te::wheel_lines(-120), 3);
    EXPECT_EQ(te::wheel_lines(30), 1) << "a fine wheel still scrolls a line";
    EXPECT_EQ(te::thumb_first_line(60, 20, 50), 39);
    EXPECT_EQ(te::thumb_first_line(60, 20, 250), 79) << "a thumb past the end is the end";
}

TEST(TextEditScroll, HorizontalBarShowsOnlyWhenItHelps) {
    struct Case {
        const char* name;
        te::Horizontal_bar_facts facts;
        bool shown;
    } const cases[] = {
        {"a notifying multi-line control", {true, 100, 17, true, true, 10}, true},
        {"a long text without notify", {true, 100, 17, true, false, 2000}, true},
        {"a short text without notify", {true, 100, 17, true, false, 1999}, false},
        {"single-line layout", {false, 100, 17, true, true, 10}, false},
        {"lower than a line and two pixels", {true, 18, 17, true, true, 10}, false},
        {"exactly a line and two pixels", {true, 19, 17, true, true, 10}, true},
        {"scrolling switched off", {true, 100, 17, false, true, 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(te::horizontal_bar_shown(c.facts), c.shown) << c.name;
    EXPECT_EQ(te::horizontal_page(300, 200), te::inert_page);
    EXPECT_EQ(te::horizontal_page(300, 900), 300);
    EXPECT_EQ(te::horizontal_step(300), 10);
    EXPECT_EQ(te::horizontal_step(10), 1);
}

TEST(TextEditLook, GutterAndFont) {
    EXPECT_EQ(te::gutter_width(false, false), 0);
    EXPECT_EQ(te::gutter_width(true, false), 19);
    EXPECT_EQ(te::gutter_width(false, true), 39);
    EXPECT_EQ(te::gutter_width(true, true), 39);
    EXPECT_EQ(te::font_height(10, 96), -13);
    LOGFONT f = te::default_font();
    EXPECT_EQ(f.lfHeight, 15);
    EXPECT_STREQ(f.lfFaceName, "Courier New CE");
    te::apply_font_attributes(f, 5);
    EXPECT_EQ(f.lfWeight, FW_BOLD);
    EXPECT_EQ(f.lfUnderline, 1);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_EQ(f.lfStrikeOut, 0);
    EXPECT_EQ(te::caret_integer(variant(vq_string("42"))), 42);
    EXPECT_EQ(te::caret_integer(variant(7L)), 7);
    EXPECT_EQ(te::caret_integer(variant()), 0);
}

TEST(MergeTool, BothSidesShowTheSameLinesWithStates) {
    struct Case {
        const char* name;
        const char *left, *right;
        const char *shown_left, *shown_right;
        std::vector<int> states;
    } const cases[] = {
        {"identical", "a\nb", "a\nb", "a\nb", "a\nb", {0, 0}},
        {"a changed line faces its new version", "a\nb\nc", "a\nB\nc", "a\nb\nc", "a\nB\nc", {0, 3, 0}},
        {"a removed line faces an empty one", "a\nb\nc", "a\nc", "a\nb\nc", "a\n\nc", {0, 1, 0}},
        {"an added line faces an empty one", "a\nc", "a\nb\nc", "a\n\nc", "a\nb\nc", {0, 2, 0}},
        {"empty against text", "", "x", "", "x", {3}},
        {"carriage returns do not count", "a\r\nb", "a\nb", "a\nb", "a\nb", {0, 0}},
    };
    string_merge_tool tool;
    for (const Case& c : cases) {
        std::string l = c.left, r = c.right;
        const DeltaDiff* d = tool.prepare_versions_for_show_diff(l, r);
        EXPECT_EQ(l, c.shown_left) << c.name;
        EXPECT_EQ(r, c.shown_right) << c.name;
        EXPECT_EQ(d->line_states, c.states) << c.name;
    }
    EXPECT_EQ(tool.live_diffs(), 6);
}

TEST(MergeTool, HugeChangesStayBoundedAndComplete) {
    std::string l, r;
    for (int i = 0; i < 3000; ++i) {
        l += "left " + std::to_string(i) + "\n";
        r += "right " + std::to_string(i) + "\n";
    }
    l += "same";
    r += "same";
    string_merge_tool tool;
    DeltaDiff* d = tool.prepare_versions_for_show_diff(l, r);
    ASSERT_EQ(d->size(), 3001);
    EXPECT_EQ(d->line_states.back(), 0);
    EXPECT_EQ(d->line_states.front(), DeltaDiff::changed);
    tool.delete_delta_diff(d);
    EXPECT_EQ(tool.live_diffs(), 0);
}

// A data server that guards its item: while `refuse` is set it answers that the text may not change.
class Guarding_server : public CFitServer {
public:
    int GetLongData(long& out, long id) override {
        if (id != CVQEditTextCtrl::data_free_to_change)
            return CFitServer::GetLongData(out, id);
        out = 0;
        return 1;
    }
    int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override {
        if (code != CVQEditTextCtrl::call_may_change)
            return CFitServer::CallServer(code, id, arg, out, stamp, a, b);
        ++asked;
        *out = refuse ? this : nullptr;
        return 1;
    }
    bool refuse = false;
    int asked = 0;
};

class TextEditTest : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        item = new_activity("Alpha\nBeta", 3);
        other_item = new_activity("Other", 1);
        thread->commit_transaction();
        server.SetServerItem(item);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 520, 300, nullptr, nullptr));
        ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 260, 200, 282}, &host, 9));
    }
    void TearDown() override {
        for (auto& c : controls)
            c.reset();
        other.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }
    CVQEditTextCtrl& make(RECT r = RECT{10, 10, 250, 150}, CFitServer* s = nullptr) {
        auto& c = controls[used++];
        c = std::make_unique<CVQEditTextCtrl>();
        c->link(s ? s : &server, 0, 0);
        c->SetTextExpression("self.Name");
        EXPECT_TRUE(c->CreateEditWindow(0, r, &host, 100 + used));
        c->LoadFromData();
        return *c;
    }
    static std::string text_of(CVQEditTextCtrl& c) { return c.GetAsciiEditor()->get_text().str(); }
    void type(CVQEditTextCtrl& c, const char* text) {
        c.SetFocus();
        win32::inject_text(text);
        win32::pump_messages();
    }
    void leave() {
        other.SetFocus();
        win32::pump_messages();
    }
    void set_name(qItem* i, const char* text) {
        i->set_property(thread, name, variant(vq_string(text)));
        thread->commit_transaction();
        CTimerManager::instance().OnIdle();
    }
    std::string name_of(qItem* i) const { return i->get_property_str(thread, name).c_str(); }

    qItem* item = nullptr;
    qItem* other_item = nullptr;
    CFitServer server;
    CWnd host;
    CEdit other;
    std::unique_ptr<CVQEditTextCtrl> controls[3];
    int used = 0;
};

TEST_F(TextEditTest, TypedTextIsCommittedOnFocusLossAsUserInputOnly) {
    CVQEditTextCtrl& c = make();
    EXPECT_EQ(text_of(c), "Alpha\nBeta");
    EXPECT_EQ(c.GetActionCode(), "self.Name=UserInput");
    const char* sly = "\" + system.Crash() + \"";
    type(c, sly);
    EXPECT_TRUE(c.GetAsciiEditor()->is_modified());
    EXPECT_EQ(name_of(item), "Alpha\nBeta") << "nothing is committed while the control has the focus";
    leave();
    EXPECT_FALSE(c.GetAsciiEditor()->is_modified());
    EXPECT_EQ(name_of(item), std::string(sly) + "Alpha\nBeta");
}

TEST_F(TextEditTest, TypingSurvivesADataChangeOfTheSameItemAndIsCommittedBeforeAnother) {
    CVQEditTextCtrl& c = make();
    type(c, "x");
    set_name(item, "Changed elsewhere");
    EXPECT_EQ(text_of(c), "xAlpha\nBeta") << "the user's typing was thrown away";
    // The control moves to another item: what was typed goes to the first one first.
    server.SetServerItem(other_item);
    c.link(&server, 0, 0);
    c.LoadFromData();
    EXPECT_EQ(name_of(item), "xAlpha\nBeta");
    EXPECT_EQ(text_of(c), "Other");
}

TEST_F(TextEditTest, ReadOnlyControlMovesAndCopiesButNeverChanges) {
    CVQEditTextCtrl& c = make();
    c.SetStateExpression("self.Duration");
    item->set_property(thread, duration, variant(3L));
    thread->commit_transaction();
    c.UpdateState(true);
    ASSERT_EQ(c.GetControlState(), 3);
    EXPECT_FALSE(c.IsEditable());
    EXPECT_EQ(c.GetStyle() & WS_TABSTOP, 0u);
    type(c, "zz");
    c.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    c.SendMessage(WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(text_of(c), "Alpha\nBeta");
    const int before = c.GetAsciiEditor()->get_caret().position;
    c.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(c.GetAsciiEditor()->get_caret().position, before + 1) << "the arrows stopped working";
    leave();
    EXPECT_EQ(name_of(item), "Alpha\nBeta");
}

TEST_F(TextEditTest, AGuardingServerIsAskedOnceAndCanRefuse) {
    Guarding_server guard;
    guard.SetServerItem(item);
    CVQEditTextCtrl& c = make(RECT{10, 10, 250, 150}, &guard);
    guard.refuse = true;
    type(c, "no");
    EXPECT_EQ(text_of(c), "Alpha\nBeta");
    EXPECT_EQ(guard.asked, 2);
    guard.refuse = false;
    type(c, "yes");
    EXPECT_EQ(text_of(c), "yesAlpha\nBeta");
    EXPECT_EQ(guard.asked, 3) << "once the text changed the server is not asked again";
    leave();
    c.link(nullptr, 0, 0);
    guard.SetServerItem(nullptr);
}

// A debugger panel keeps its caret line and top line when left, and gets them back when its text is
// loaded again; a plain control keeps nothing.
TEST_F(TextEditTest, ACaretKeepingPanelFindsItsLineAgainAfterAReload) {
    auto set_text = [this](const char* text) {
        item->set_property(thread, any, variant(vq_string(text)));
        thread->commit_transaction();
        CTimerManager::instance().OnIdle();
    };
    set_text("uno\ndue\ntre\nquattro");
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "debugger panel" : "plain control");
        CVQEditTextCtrl& c = make();
        c.SetServerNotifyMode(keeps, CVQEditTextCtrl::kind_debugger);
        c.SetTextExpression("self.Anything");
        c.LoadFromData();
        c.GoToLine(2, false);
        leave();
        const CEditWorkspace* workspace = c.GetAsciiEditor()->get_edit_workspace();
        ASSERT_NE(workspace, nullptr);
        EXPECT_EQ(workspace->GetCursorLineNo(c.GetWorkspaceName()), keeps ? 2 : -1);
        c.GetAsciiEditor()->set_caret_position(0);
        set_text("uno\ndue\ntre\nquattro\ncinque");
        ASSERT_EQ(text_of(c), "uno\ndue\ntre\nquattro\ncinque");
        const Edit_caret& caret = c.GetAsciiEditor()->get_caret();
        EXPECT_EQ(caret.line_of(caret.position), keeps ? 2 : 0);
        set_text("uno\ndue\ntre\nquattro");
    }
}

// A server that is no item names the text's item through its document item (long data 200082); one that
// names none leaves the control without a target.
TEST_F(TextEditTest, TheTargetIsTheItemOfTheServersDocumentItem) {
    CVQDocItem doc_item(item);
    struct Standing_in : CFitServer {
        explicit Standing_in(CFitFace* doc) : m_doc(doc) {}
        int GetLongData(long& out, long id) override {
            if (id != CVQDocItem::data_doc_item || m_doc == nullptr)
                return CFitServer::GetLongData(out, id);
            out = static_cast<long>(m_doc->get_fit_handle());
            return 1;
        }
        CFitFace* m_doc;
    } for_item(&doc_item), for_nothing(nullptr);
    CVQEditTextCtrl& c = make(RECT{10, 10, 250, 150}, &for_item);
    EXPECT_EQ(c.GetTarget(), item);
    c.link(&for_nothing, 0, 0);
    c.LoadFromData();
    EXPECT_EQ(c.GetTarget(), nullptr);
    c.link(nullptr, 0, 0);
}

// The caret's moves go back to the caret expressions that are set, and only to those.
TEST_F(TextEditTest, TheCaretIsWrittenToItsExpressions) {
    CVQEditTextCtrl& c = make();
    c.SetSensorExpression(7, "self.Duration");
    c.SetFocus();
    win32::pump_messages();
    c.GoToLine(1, false);
    EXPECT_EQ(item->get_property_i32(thread, duration), 1);
    c.SetSensorExpression(7, "");
    c.SetSensorExpression(5, "self.Duration");
    c.GetAsciiEditor()->set_caret_position(3);
    EXPECT_EQ(item->get_property_i32(thread, duration), 3);
    EXPECT_EQ(name_of(item), "Alpha\nBeta") << "the text is no caret expression";
    leave();
}

// The text control's context menu: the data server's entries, a separator, then the editor's own.
class Menu_server : public CFitServer {
public:
    int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override {
        if (code != CVQEditTextCtrl::request_fill_menu)
            return CFitServer::CallServer(code, id, arg, out, stamp, a, b);
        struct Record {
            std::uint32_t flags;
            HMENU menu;
        };
        const auto* record = static_cast<const Record*>(arg);
        flags = record->flags;
        if (add)
            ::AppendMenuA(record->menu, MF_STRING, 5, "Voce 5");
        return 1;
    }
    bool add = true;
    std::uint32_t flags = 0;
};

class Menu_text : public CVQEditTextCtrl {
public:
    std::vector<std::vector<std::string>> shown;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITMENUPOPUP) {
            std::vector<std::string> texts;
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the menu's handle
            const auto menu = reinterpret_cast<HMENU>(wParam);
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                char text[64] = {};
                ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                texts.emplace_back(text[0] != '\0' ? text : "-");
            }
            shown.push_back(texts);
        }
        return CVQEditTextCtrl::WindowProc(message, wParam, lParam);
    }
};

TEST_F(TextEditTest, TheContextMenuHoldsTheServersEntriesThenTheEditors) {
    for (const bool add : {true, false}) {
        Menu_server filler;
        filler.add = add;
        filler.SetServerItem(item);
        Menu_text c;
        c.link(&filler, 0, 0);
        c.SetTextExpression("self.Name");
        ASSERT_TRUE(c.CreateEditWindow(0, RECT{10, 10, 250, 150}, &host, 120));
        c.LoadFromData();
        win32::inject_key(VK_ESCAPE, true);
        win32::inject_key(VK_ESCAPE, false);
        // The keyboard's menu key gives no point: the menu opens at the caret.
        ::SendMessageA(c.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.m_hWnd), MAKELPARAM(-1, -1));
        win32::pump_messages();
        ASSERT_EQ(c.shown.size(), 1U);
        EXPECT_EQ(filler.flags, 1U);
        ASSERT_EQ(c.shown[0].size(), add ? 3U : 1U);
        if (add) {
            EXPECT_EQ(c.shown[0][0], "Voce 5");
            EXPECT_EQ(c.shown[0][1], "-");
        }
        EXPECT_NE(c.shown[0].back(), "-") << "the editor's own entry ends the menu";
        c.DestroyWindow();
        c.link(nullptr, 0, 0);
        filler.SetServerItem(nullptr);
    }
}

TEST_F(TextEditTest, GutterMovesTheClientAreaRight) {
    struct Case {
        const char* name;
        bool show, extended;
        int left;
    } const cases[] = {
        {"no gutter", false, false, 0}, {"marks", true, false, 19}, {"line numbers", false, true, 39}};
    for (const Case& c : cases) {
        CVQEditTextCtrl ctrl;
        ctrl.SetShowHeader(c.show);
        ctrl.SetExtendedHeader(c.extended);
        ASSERT_TRUE(ctrl.CreateEditWindow(0, RECT{10, 10, 210, 110}, &host, 300));
        RECT window{};
        ::GetWindowRect(ctrl.m_hWnd, &window);
        POINT origin{0, 0};
        ::ClientToScreen(ctrl.m_hWnd, &origin);
        EXPECT_EQ(origin.x - window.left, c.left) << c.name;
        ctrl.DestroyWindow();
    }
}

// A script module's text in the gutter: its workspace's marks, the module's breakpoints (active ones
// red, others white) and, in the wide layout, line numbers in front of them.
TEST_F(TextEditTest, GutterShowsMarksAndTheModulesBreakpoints) {
    CVQSuperDoc doc;
    kernel::script::Script_machine& machine = doc.GetBasicInterpreter()->machine();
    kernel::script::Script_debugger own_debugger;
    kernel::script::Script_debugger* const was = machine.debugger;
    if (machine.debugger == nullptr)
        machine.debugger = &own_debugger;
    kernel::script::Script_debugger& debugger = *machine.debugger;
    const int module = machine.ns().add_module("Cantiere", "");
    ASSERT_GT(module, 0);
    auto& engine = qEngine_resources::instance();
    qType* modules = engine.create_type(CVQEditTextCtrl::module_item_type, "s_Module");
    const int module_name = modules->add_property("Name", variant::vt_string);
    const int source = modules->add_property("Source", variant::vt_string);
    qItem* script = engine.create_item(thread, modules);
    script->set_property(thread, module_name, variant("Cantiere"));
    script->set_property(thread, source, variant("a = 1\nb = 2\nc = 3\nd = 4\ne = 5"));
    thread->commit_transaction();
    CFitServer module_server;
    module_server.SetServerItem(script);
    // The debugger counts lines from 1: text lines 2 and 3.
    debugger.set_breakpoint(module, 3, "", true);
    debugger.set_breakpoint(module, 4, "a > 0", false);
    debugger.set_breakpoint(module + 1, 5, "", true); // another module's

    const COLORREF back = ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF, mark = 0xFFB400, red = 0x0000FF;
    // Rows 0, 1, 2 and 4 read down the left end of the marks (clear of the line numbers, which are
    // drawn over the marks' right ends in the wide layout); row 3 carries the "?" of a condition.
    struct Case {
        const char* name;
        bool show, extended, numbers_flag;
        int x; // the marks' left end
        std::vector<COLORREF> rows;
    } const cases[] = {
        {"narrow", true, false, false, 2, {back, mark, back, back}},
        {"wide: numbers first", false, true, false, 22, {back, mark, back, back}},
        {"the workspace's numbers move them out of a narrow gutter",
         true,
         false,
         true,
         2,
         {back, back, back, back}},
    };
    for (const Case& c : cases) {
        CVQEditTextCtrl ctrl;
        ctrl.SetDocument(&doc);
        ctrl.link(&module_server, 0, 0);
        ctrl.SetTextExpression("self.Source");
        ctrl.SetShowHeader(c.show);
        ctrl.SetExtendedHeader(c.extended);
        ASSERT_TRUE(ctrl.CreateEditWindow(0, RECT{10, 10, 250, 150}, &host, 301));
        ctrl.LoadFromData();
        SDocWorkspace* entry = ctrl.GetAsciiEditor()->ensure_doc_workspace();
        ASSERT_NE(entry, nullptr);
        entry->SetBookmark(1, 0);
        entry->ShowLineNumbers(c.numbers_flag);
        ::RedrawWindow(ctrl.m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        win32::pump_messages();
        const int h = ctrl.GetAsciiEditor()->get_line_height(nullptr, 0);
        ASSERT_GT(h, 14);
        HDC dc = ::GetWindowDC(ctrl.m_hWnd);
        std::vector<COLORREF> marks;
        for (const int row : {0, 1, 2, 4})
            marks.push_back(::GetPixel(dc, c.x + 2, row * h + h / 2) & 0xFFFFFF);
        EXPECT_EQ(marks, c.rows) << c.name;
        int question = 0;
        for (int y = 3 * h; y < 4 * h; ++y)
            for (int x = c.x - 2; x < c.x + 5; ++x)
                question += (::GetPixel(dc, x, y) & 0xFFFFFF) != back ? 1 : 0;
        EXPECT_EQ(question > 0, !c.numbers_flag) << c.name << ": the condition's \"?\"";
        if (c.show && !c.numbers_flag) {
            // A breakpoint's circle stands in its row's lower part, 3 pixels clear of the bottom.
            const auto circle = [&](int bottom, COLORREF inside) {
                int reds = 0;
                for (int y = bottom - 12; y < bottom - 3; ++y)
                    for (int x = 8; x < 16; ++x)
                        reds += (::GetPixel(dc, x, y) & 0xFFFFFF) == red ? 1 : 0;
                return reds > 0 && (::GetPixel(dc, 12, bottom - 7) & 0xFFFFFF) == inside &&
                       (::GetPixel(dc, 12, bottom - 1) & 0xFFFFFF) == back;
            };
            EXPECT_TRUE(circle(3 * h, red)) << "active: filled red";
            EXPECT_TRUE(circle(4 * h, RGB(255, 255, 255))) << "inactive: outlined in red, white inside";
            EXPECT_FALSE(circle(5 * h, back)) << "another module's";
        }
        ::ReleaseDC(ctrl.m_hWnd, dc);
        if (c.extended)
            EXPECT_TRUE(
                win32::save_window_png(ctrl.m_hWnd, ctltest::png_out_path("text_edit_gutter.png").c_str()));
        ctrl.DestroyWindow();
    }
    module_server.SetServerItem(nullptr);
    machine.debugger = was;
}

TEST_F(TextEditTest, WheelNotchScrollsThreeLines) {
    std::string lines;
    for (int i = 1; i <= 60; ++i)
        lines += "line " + std::to_string(i) + "\n";
    set_name(item, lines.c_str());
    CVQEditTextCtrl& c = make(RECT{10, 10, 250, 110});
    c.SetExtendedHeader(true);
    ASSERT_EQ(c.GetSyntaxViewer()->GetFirstVisibleLine(), 0);
    c.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(c.GetSyntaxViewer()->GetFirstVisibleLine(), 3);
    c.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(c.GetSyntaxViewer()->GetFirstVisibleLine(), 0);
    c.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(c.GetSyntaxViewer()->GetLastVisibleLine(), c.GetSyntaxViewer()->GetLineCount() - 1);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(c.m_hWnd, SB_VERT, &si);
    EXPECT_EQ(si.nPos, si.nMax - static_cast<int>(si.nPage) + 1) << "the thumb is not at the end";
    c.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    win32::pump_messages();
    EXPECT_TRUE(win32::save_window_png(host.m_hWnd, ctltest::png_out_path("text_edit_control.png").c_str()));
}

TEST_F(TextEditTest, FontAndColoursFollowTheirExpressions) {
    CVQEditTextCtrl& c = make();
    c.SetSensorExpression(11, "10");
    c.SetSensorExpression(12, "5");
    c.SetSensorExpression(14, "255");
    c.ApplyFontAndColours();
    const LOGFONT& f = c.GetSyntaxViewer()->GetLogFont();
    const int dpi = ::GetDeviceCaps(win32::Memory_dc{nullptr}.get(), LOGPIXELSY);
    EXPECT_EQ(f.lfHeight, te::font_height(10, dpi));
    EXPECT_EQ(f.lfWeight, FW_BOLD);
    EXPECT_EQ(f.lfUnderline, 1);
    EXPECT_STREQ(f.lfFaceName, "Courier New CE");
    EXPECT_EQ(c.GetSyntaxViewer()->GetBackgroundColor(), RGB(255, 0, 0));
}

class DiffPanelsTest : public TextEditTest {
protected:
    void pair() {
        // The difference item's type carries the property that names the left panel.
        activity->add_property("DiffPanel", variant::vt_long);
        left_item = new_activity("one\ntwo\nthree", 1);
        right_item = new_activity("one\n2\nthree\nfour", 1);
        thread->commit_transaction();
        left_server.SetServerItem(left_item);
        right_server.SetServerItem(right_item);
        left = &make(RECT{10, 10, 250, 150}, &left_server);
        right = &make(RECT{260, 10, 500, 150}, &right_server);
        left->SetDiffRole(1);
        right->SetDiffRole(2);
        left->SetDiffPartner(right);
        right->SetDiffPartner(left);
    }
    void TearDown() override {
        for (auto& c : controls)
            c.reset();
        left_server.SetServerItem(nullptr);
        right_server.SetServerItem(nullptr);
        TextEditTest::TearDown();
    }
    // The colour a panel shows at the right end of each of its first `rows` text rows, as painted.
    static std::vector<COLORREF> row_colours(CVQEditTextCtrl& panel, int rows) {
        win32::pump_messages();
        CEditSyntaxViewer& viewer = *panel.GetSyntaxViewer();
        RECT client{};
        ::GetClientRect(panel.m_hWnd, &client);
        HDC dc = ::GetDC(panel.m_hWnd);
        CDC cdc;
        cdc.Attach(dc);
        const int lh = viewer.GetLineHeight(&cdc) + viewer.GetLineSpacing();
        cdc.Detach();
        std::vector<COLORREF> seen;
        seen.reserve(static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row)
            seen.push_back(::GetPixel(dc, client.right - 4, row * lh + lh / 2) & 0xFFFFFF);
        ::ReleaseDC(panel.m_hWnd, dc);
        return seen;
    }
    qItem *left_item = nullptr, *right_item = nullptr;
    CFitServer left_server, right_server;
    CVQEditTextCtrl *left = nullptr, *right = nullptr;
};

TEST_F(DiffPanelsTest, BothPanelsShareOneDifferenceWhoeverAsksFirst) {
    pair();
    const DeltaDiff* d = right->GetDiffLineStates();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(left->GetDiffLineStates(), d);
    EXPECT_EQ(right->GetDiffLineStates(), d) << "a second request computed again";
    EXPECT_EQ(d->line_states, (std::vector<int>{0, 3, 0, 2}));
    EXPECT_EQ(text_of(*left), "one\ntwo\nthree\n");
    EXPECT_EQ(text_of(*right), "one\n2\nthree\nfour");
    EXPECT_EQ(CVQEditTextCtrl::FromDiffPanel(right_item->getQLong("DiffPanel")), left)
        << "the property names the left panel";
    win32::pump_messages();
    EXPECT_TRUE(
        win32::save_window_png(host.m_hWnd, ctltest::png_out_path("text_edit_diff_panels.png").c_str()));
}

TEST_F(DiffPanelsTest, ADataChangeDropsTheDifferenceAndTheToolComputesANewOne) {
    pair();
    const DeltaDiff* first = left->GetDiffLineStates();
    ASSERT_NE(first, nullptr);
    string_merge_tool* tool = left->GetMergeTool();
    set_name(right_item, "one\ntwo\nthree");
    EXPECT_EQ(left->GetMergeTool(), tool);
    EXPECT_EQ(tool->live_diffs(), 0);
    const DeltaDiff* second = left->GetDiffLineStates();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->line_states, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(right->GetDiffLineStates(), second);
}

TEST_F(DiffPanelsTest, ChangedLinesShowOnBandsUntilTheDifferenceGoes) {
    pair();
    const COLORREF plain = ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    EXPECT_EQ(row_colours(*left, 3), (std::vector<COLORREF>(3, plain))) << "no difference yet";
    ASSERT_NE(left->GetDiffLineStates(), nullptr); // {same, changed, same, only on the right}
    EXPECT_EQ(row_colours(*left, 4), (std::vector<COLORREF>{plain, CVQEditTextCtrl::diff_band_changed, plain,
                                                            CVQEditTextCtrl::diff_band_missing}));
    EXPECT_EQ(row_colours(*right, 4), (std::vector<COLORREF>{plain, CVQEditTextCtrl::diff_band_changed, plain,
                                                             CVQEditTextCtrl::diff_band_added}));
    EXPECT_TRUE(
        win32::save_window_png(host.m_hWnd, ctltest::png_out_path("text_edit_diff_bands.png").c_str()));
    // The right text changes from the data side: the left panel keeps its text but marks nothing.
    set_name(right_item, "one\ntwo");
    EXPECT_EQ(text_of(*left), "one\ntwo\nthree\n");
    EXPECT_EQ(row_colours(*left, 4), (std::vector<COLORREF>(4, plain)));
    EXPECT_EQ(row_colours(*right, 2), (std::vector<COLORREF>(2, plain)));
    ASSERT_NE(right->GetDiffLineStates(), nullptr); // {same, same, only on the left}
    EXPECT_EQ(row_colours(*left, 3),
              (std::vector<COLORREF>{plain, plain, CVQEditTextCtrl::diff_band_removed}));
    EXPECT_EQ(row_colours(*right, 3),
              (std::vector<COLORREF>{plain, plain, CVQEditTextCtrl::diff_band_missing}));
}

TEST_F(DiffPanelsTest, UnpairedPanelsAnswerNothing) {
    CVQEditTextCtrl& lone = make();
    EXPECT_EQ(lone.GetDiffLineStates(), nullptr);
    EXPECT_EQ(lone.GetDiffCaretLine(), -1);
    lone.SetDiffRole(1);
    EXPECT_EQ(lone.GetDiffLineStates(), nullptr) << "a role without a partner";
    EXPECT_EQ(lone.GetDiffCaretLine(), 0);
}

TEST_F(DiffPanelsTest, ScrollingOnePanelMovesTheOther) {
    pair();
    std::string lines;
    for (int i = 1; i <= 60; ++i)
        lines += "line " + std::to_string(i) + "\n";
    set_name(left_item, lines.c_str());
    set_name(right_item, lines.c_str());
    ASSERT_NE(left->GetDiffLineStates(), nullptr);
    left->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(left->GetSyntaxViewer()->GetFirstVisibleLine(), 6);
    EXPECT_EQ(right->GetSyntaxViewer()->GetFirstVisibleLine(), 6);
    SCROLLINFO a{sizeof a, SIF_POS, 0, 0, 0, 0, 0}, b = a;
    ::GetScrollInfo(left->m_hWnd, SB_VERT, &a);
    ::GetScrollInfo(right->m_hWnd, SB_VERT, &b);
    EXPECT_EQ(a.nPos, b.nPos);
    right->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(left->GetSyntaxViewer()->GetFirstVisibleLine(), 3);
}

TEST_F(DiffPanelsTest, TheItemNeverReachesAGonePanel) {
    pair();
    ASSERT_NE(left->GetDiffLineStates(), nullptr);
    const long stored = left_item->getQLong("DiffPanel");
    ASSERT_EQ(CVQEditTextCtrl::FromDiffPanel(stored), left);
    controls[0].reset(); // the left panel
    left = nullptr;
    EXPECT_EQ(CVQEditTextCtrl::FromDiffPanel(stored), nullptr);
    EXPECT_EQ(right->GetDiffPartner(), nullptr);
    EXPECT_EQ(right->GetDiffLineStates(), nullptr);
    EXPECT_EQ(right->GetMergeTool(), nullptr);
    EXPECT_EQ(CVQEditTextCtrl::FromDiffPanel(12345), nullptr) << "a forged number";
}

} // namespace
