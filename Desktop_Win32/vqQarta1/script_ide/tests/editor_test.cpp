#include "editor_fixture.h"

#include "mfc/afx_menu.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/ctl_common.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_dialogs.h"

#include "vqcore/string_collate.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using edtest::Rig;
using namespace kernel::script;

const int Ctrl = Ascii_editor::mod_ctrl, Shift = Ascii_editor::mod_shift;

TEST(EditorText, LoadingAndReading) {
    struct Case {
        const char* name;
        const char* loaded;
        bool single_line;
        const char* read;
    } cases[] = {
        {"CR LF becomes LF", "a\r\nb", false, "a\nb"},
        {"trailing break gives a final empty line", "a\n", false, "a\n"},
        {"single line keeps the first line", "one\ntwo", true, "one"},
        {"multi-byte text is kept byte for byte", "Mängel € 日本", false, "Mängel € 日本"},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        Rig r;
        r.ed.set_single_line(c.single_line);
        r.load(c.loaded);
        EXPECT_EQ(r.text(), c.read) << c.name;
        int n = 0;
        char* heap = r.ed.copy_text_to_heap(&n);
        EXPECT_STREQ(heap, c.read) << c.name;
        EXPECT_EQ(n, r.ed.get_text_buffer().get_length(true)) << c.name;
        std::free(heap);
        EXPECT_FALSE(r.ed.is_modified()) << c.name;
    }
}

TEST(EditorText, ReloadingTheSameNameKeepsTextAndUndo) {
    Rig r("abc");
    r.ed.set_caret_position(3);
    r.type("d");
    r.ed.load_text("zzz", {}, "", "Module1", false, false, false);
    EXPECT_EQ(r.text(), "abcd");
    EXPECT_FALSE(r.ed.is_undo_empty());
    r.ed.load_text("zzz", {}, "", "Module1", false, true, false);
    EXPECT_EQ(r.text(), "zzz");
}

TEST(EditorText, TheNameIsTheSameAsTheCollationComparesIt) {
    // A collation that takes no account of case, as an installed one may.
    const string_collate_function installed = string_collate_fun;
    string_collate_fun = [](const char* a, const char* b) { return ::strcasecmp(a, b); };
    Rig r("abc");
    r.ed.set_caret_position(3);
    r.type("d");
    r.ed.load_text("zzz", {}, "", "MODULE1", false, false, false);
    string_collate_fun = installed;
    EXPECT_EQ(r.text(), "abcd") << "the same name under the collation loaded the text again";
}

TEST(EditorText, SelectedTextIsTheSameFromEitherEnd) {
    Rig r("one\ntwo three");
    Edit_caret& c = r.ed.get_caret();
    c.position = 2;
    c.anchor = 7;
    EXPECT_EQ(r.ed.get_selected_text().str(), "e\ntwo");
    std::swap(c.position, c.anchor);
    EXPECT_EQ(r.ed.get_selected_text().str(), "e\ntwo");
    EXPECT_EQ(r.ed.position_from_crlf_offset(6), 5); // "one\r\nt" ends before 'w'
}

TEST(EditorModified, OnlyTheEditorItselfLeavesTheRegister) {
    Rig a("first"), b("second");
    a.ed.set_caret_position(5);
    a.type("!");
    EXPECT_EQ(Ascii_editor::get_modified_editor(), &a.ed);
    b.ed.get_text_and_clear_modified();
    EXPECT_EQ(Ascii_editor::get_modified_editor(), &a.ed) << "another editor's pending input survives";
    a.ed.get_text_and_clear_modified();
    EXPECT_EQ(Ascii_editor::get_modified_editor(), nullptr);

    Rig quiet("text");
    quiet.ed.set_input_commit_suppressed(true);
    quiet.type("x");
    EXPECT_TRUE(quiet.ed.is_modified());
    EXPECT_EQ(Ascii_editor::get_modified_editor(), nullptr);
}

TEST(EditorModified, AnEditorThatGoesLeavesNoPendingInputBehind) {
    {
        Rig gone("text");
        gone.type("x");
        ASSERT_EQ(Ascii_editor::get_modified_editor(), &gone.ed);
    }
    EXPECT_EQ(Ascii_editor::get_modified_editor(), nullptr);
    Ascii_editor::commit_modified_editor(); // nothing left to commit, and no editor to reach
}

TEST(EditorCaret, ACallersWalkerGivesTheSameLinesAndPoint) {
    Rig r;
    r.viewer.SetWrapLines(true);
    r.glue.client = RECT{0, 0, r.width("wrap me "), 200};
    r.load("wrap me wrap me wrap me\nend");
    ASSERT_GT(r.ed.get_display_line_count(), 2);
    const int length = r.ed.get_text_buffer().get_length(false);
    for (int pos = 0; pos <= length; ++pos) {
        for (bool after : {false, true}) {
            Editor_line_iterator walker(&r.ed, true);
            walker.last(); // left anywhere by the caller
            EXPECT_EQ(r.ed.get_display_line_of_position(nullptr, pos, &walker, after),
                      r.ed.get_display_line_of_position(nullptr, pos, nullptr, after))
                << pos << " " << after;
            r.ed.get_caret().position = pos;
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            walker.first();
            r.ed.get_caret_point(nullptr, &x1, &y1, &walker, after);
            r.ed.get_caret_point(nullptr, &x2, &y2, nullptr, after);
            EXPECT_EQ(x1, x2) << pos << " " << after;
            EXPECT_EQ(y1, y2) << pos << " " << after;
            EXPECT_EQ(r.ed.get_caret_display_line(nullptr, &walker, after),
                      r.ed.get_caret_display_line(nullptr, nullptr, after));
        }
    }
    // A text-line walker is not the display lines: it is not taken.
    Editor_line_iterator text_lines(&r.ed, false);
    r.ed.get_caret().position = length;
    EXPECT_EQ(r.ed.get_caret_display_line(nullptr, &text_lines, false), r.ed.get_display_line_count() - 1);
}

// Items of a small "Cell" type with one field, on the calling thread's machine.
struct Cells {
    Cells() {
        Name_space_builder b(*ns);
        type = b.define_internal_type("Cell");
        b.ifield("Value", "variant");
        Script_machine::current().set_namespace(ns);
    }
    ~Cells() { Script_machine::current().set_namespace({}); }
    Ref<Script_item> make() { return make_ref<Script_item>(Ref<Script_type>(type)); }
    std::string value(const Ref<Script_item>& item) {
        Value v;
        item->get_member(Script_machine::current(), member_name("Value"), v);
        return to_text(v);
    }
    std::shared_ptr<Script_namespace> ns = std::make_shared<Script_namespace>();
    Script_type* type = nullptr;
};

TEST(EditorCommit, TextReachesTheItemAsUserInputNeverAsScript) {
    Cells cells;
    auto cell = cells.make();
    Rig r;
    const char* typed = "it's \"quoted\" & UserInput";
    r.ed.load_text_with_item(typed, Value::from_object(cell), "self.Value = UserInput", 7, "Cell");
    r.ed.set_modified();
    ASSERT_TRUE(r.ed.assign_user_input()) << r.ed.last_commit_error();
    EXPECT_EQ(cells.value(cell), typed);
    EXPECT_FALSE(r.ed.is_modified());
    EXPECT_EQ(Ascii_editor::get_modified_editor(), nullptr);

    // Every item of a collection, or only its first.
    auto a = cells.make(), b = cells.make();
    auto list = make_ref<Script_list>("Cells");
    list->push_back(Value::from_object(a));
    list->push_back(Value::from_object(b));
    for (bool all : {false, true}) {
        Editor_commit_context context;
        context.collection = Value::from_object(list.get());
        context.multi = true;
        context.all_items = all;
        r.ed.load_text(all ? "both" : "first", context, "self.Value = UserInput", "Cell", false, true, true);
        ASSERT_TRUE(r.ed.assign_user_input()) << r.ed.last_commit_error();
    }
    EXPECT_EQ(cells.value(a), "both");
    EXPECT_EQ(cells.value(b), "both");
}

TEST(EditorCommit, AFailedCommitKeepsTheTextPending) {
    Cells cells;
    auto cell = cells.make();
    Rig r;
    r.ed.load_text_with_item("typed", Value::from_object(cell), "NoSuchRoutine(UserInput)", 0, "Cell");
    r.ed.set_modified();
    EXPECT_FALSE(r.ed.assign_user_input());
    EXPECT_FALSE(r.ed.last_commit_error().empty());
    EXPECT_TRUE(r.ed.is_modified());
    EXPECT_EQ(Ascii_editor::get_modified_editor(), &r.ed);
    EXPECT_EQ(r.text(), "typed");
    r.ed.get_text_and_clear_modified();
}

TEST(EditorCaret, MovesByCharacterWordLineAndText) {
    Rig r("word  second\n\nshort\na much longer line");
    Edit_caret& c = r.ed.get_caret();
    struct Step {
        const char* name;
        UINT key;
        int mods;
        int position;
        int anchor;
    } steps[] = {
        {"Ctrl+Right stops at the next word", VK_RIGHT, Ctrl, 6, -1},
        {"Ctrl+Right to the line end", VK_RIGHT, Ctrl, 12, -1},
        {"Ctrl+Right over an empty line moves one", VK_RIGHT, Ctrl, 13, -1},
        {"Ctrl+Left back to the word", VK_LEFT, Ctrl, 12, -1},
        {"Ctrl+Left again", VK_LEFT, Ctrl, 6, -1},
        {"Shift+Right selects", VK_RIGHT, Shift, 7, 6},
        {"Shift+End selects to the line end", VK_END, Shift, 12, 6},
        {"Home drops the selection", VK_HOME, 0, 0, -1},
        {"Ctrl+End goes to the final break", VK_END, Ctrl, 38, -1},
        {"Ctrl+Shift+Home selects everything before", VK_HOME, Ctrl | Shift, 0, 38},
    };
    for (const Step& s : steps) {
        r.key(s.key, s.mods);
        EXPECT_EQ(c.position, s.position) << s.name;
        EXPECT_EQ(c.anchor, s.anchor) << s.name;
    }
}

TEST(EditorCaret, VerticalMovesKeepTheWantedColumn) {
    Rig r("0123456789abc\nabcd\n0123456789abc");
    r.ed.set_caret_position(10);
    Edit_caret& c = r.ed.get_caret();
    r.key(VK_DOWN);
    EXPECT_EQ(c.position, 14 + 4) << "end of the short line";
    r.key(VK_DOWN);
    EXPECT_EQ(c.position, 19 + 10) << "back to column 10";
    r.key(VK_DOWN);
    EXPECT_EQ(c.position, 29) << "nothing below the last line";
    r.key(VK_UP);
    r.key(VK_UP);
    EXPECT_EQ(c.position, 10);
}

TEST(EditorCaret, TheWordAtTheCaretIsTheOneItStandsInOrAfter) {
    const struct {
        int caret;
        const char* word;
    } cases[] = {{0, "alpha"},  {3, "alpha"},  {5, "alpha"}, {6, "beta"}, {8, "beta"}, {10, "beta"},
                 {11, "gamma"}, {16, "gamma"}, {17, ")"},    {18, ""},    {19, "x"},   {20, "x"}};
    Rig r("alpha beta(gamma)  x");
    for (const auto& c : cases) {
        r.ed.set_caret_position(c.caret);
        EXPECT_EQ(r.ed.get_word_at_caret().str(), c.word) << c.caret;
        EXPECT_FALSE(r.ed.get_caret().has_selection()) << "the caret is left as it was";
    }
}

TEST(EditorCaret, SelectAllAndWordSelection) {
    Rig r("alpha beta(gamma)");
    r.key('A', Ctrl);
    EXPECT_EQ(r.ed.get_caret().position, 0);
    EXPECT_EQ(r.ed.get_caret().anchor, 17);
    r.key('A', Ctrl | Shift); // Ctrl only
    r.ed.set_caret_position(8);
    r.ed.select_word_at_caret(nullptr);
    EXPECT_EQ(r.ed.get_selected_text().str(), "beta");
    Rig empty;
    empty.key('A', Ctrl);
    EXPECT_FALSE(empty.ed.get_caret().has_selection());
}

TEST(EditorCaret, OutOfRangePositionsAreClamped) {
    Rig r("abc\ndef");
    r.ed.set_caret_position(-40);
    EXPECT_EQ(r.ed.get_caret().position, 0);
    r.ed.set_caret_position(1 << 30);
    EXPECT_EQ(r.ed.get_caret().position, 7);
    r.ed.get_caret().assign_anchor(-9);
    EXPECT_EQ(r.ed.get_caret().anchor, -1);
    r.ed.get_caret().assign_anchor(500);
    EXPECT_EQ(r.ed.get_caret().anchor, 7);
}

TEST(EditorEditing, TypingUndoesAsOneStepAndEnterStartsItsOwn) {
    Rig r("x");
    r.ed.set_caret_position(1);
    r.type("abc");
    r.key(VK_RETURN);
    r.type("de");
    EXPECT_EQ(r.text(), "xabc\nde");
    r.key('Z', Ctrl);
    EXPECT_EQ(r.text(), "xabc\n");
    r.key('Z', Ctrl);
    EXPECT_EQ(r.text(), "xabc");
    r.key('Z', Ctrl);
    EXPECT_EQ(r.text(), "x");
    EXPECT_EQ(r.ed.get_caret().position, 1);
    r.key('Z', Ctrl | Shift);
    EXPECT_EQ(r.text(), "xabc");
    r.key('Z', Ctrl | Shift);
    r.key('Z', Ctrl | Shift);
    EXPECT_EQ(r.text(), "xabc\nde");
    r.key('Z', Ctrl);
    EXPECT_EQ(r.text(), "xabc\n");
    r.key('Y', Ctrl);
    EXPECT_EQ(r.text(), "xabc\n") << "Ctrl+Y is no key of the editors";
    r.key('Z', Ctrl | Shift);
    EXPECT_EQ(r.text(), "xabc\nde");
    r.key(VK_BACK, Ascii_editor::mod_alt);
    EXPECT_EQ(r.text(), "xabc\n");
}

TEST(EditorEditing, DeletesAtTheEdgesChangeNothing) {
    Rig r("ab");
    r.ed.set_caret_position(0);
    r.key(VK_BACK);
    r.ed.set_caret_position(2);
    r.key(VK_DELETE);
    EXPECT_EQ(r.text(), "ab");
    EXPECT_FALSE(r.ed.is_modified());
    r.key(VK_BACK);
    EXPECT_EQ(r.text(), "a");
}

TEST(EditorEditing, SelectionIsReplacedByTypingAndByPaste) {
    Rig r("hello world");
    Edit_caret& c = r.ed.get_caret();
    c.position = 6;
    c.anchor = 11;
    r.type("there");
    EXPECT_EQ(r.text(), "hello there");
    c.position = 0;
    c.anchor = 5;
    r.key('C', Ctrl);
    EXPECT_EQ(win32::detail::clipboard_text(), "hello");
    r.ed.set_caret_position(11);
    r.key('V', Ctrl);
    EXPECT_EQ(r.text(), "hello therehello");
    win32::detail::clipboard_set_text("");
    c.position = 0;
    c.anchor = 6;
    r.key('V', Ctrl);
    EXPECT_EQ(r.text(), "therehello") << "an empty clipboard still deletes the selection";
    c.position = 0;
    c.anchor = 5;
    r.key('X', Ctrl);
    EXPECT_EQ(r.text(), "hello");
    EXPECT_EQ(win32::detail::clipboard_text(), "there");
    r.key('Z', Ctrl);
    EXPECT_EQ(r.text(), "therehello");
}

TEST(EditorEditing, Utf8CharactersStayWhole) {
    Rig r("a");
    r.ed.set_caret_position(1);
    for (UINT cp : {0xE9u, 0x65E5u, 0x1F600u, 0x62u})
        r.ed.on_char(nullptr, cp, 1, 0);
    EXPECT_EQ(r.text(), "aé日😀b");
    Edit_caret& c = r.ed.get_caret();
    const int end = c.position;
    r.key(VK_LEFT);
    r.key(VK_LEFT);
    EXPECT_EQ(c.position, end - 5) << "over b and the four bytes of the emoji";
    r.key(VK_BACK);
    EXPECT_EQ(r.text(), "aé😀b") << "backspace takes the whole character";
    r.key(VK_DELETE);
    EXPECT_EQ(r.text(), "aéb");
    r.key(VK_LEFT, Shift);
    EXPECT_EQ(r.ed.get_selected_text().str(), "é");
    r.ed.set_caret_position(2); // inside é: moves snap to whole characters
    r.key(VK_RIGHT);
    EXPECT_EQ(c.position, 3);
    r.key('Z', Ctrl);
    r.key('Z', Ctrl);
    EXPECT_EQ(r.text(), "aé日😀b");
}

TEST(EditorSearch, FindsForwardAndBackWithWrapAround) {
    Rig r("Alpha beta\ngamma BETA\ndelta beta");
    Ascii_editor::set_search_text("BeTa");
    Edit_caret& c = r.ed.get_caret();
    struct Step {
        const char* name;
        bool forward;
        int start, end;
    } steps[] = {
        {"first match, any case", true, 6, 10},
        {"F3 continues after the selected match", true, 17, 21},
        {"third", true, 28, 32},
        {"wraps to the first", true, 6, 10},
        {"Shift+F3 wraps back to the last", false, 28, 32},
        {"and goes on backwards", false, 17, 21},
    };
    for (const Step& s : steps) {
        r.ed.find_next(nullptr, false, true, s.forward);
        EXPECT_EQ(c.selection_start(), s.start) << s.name;
        EXPECT_EQ(c.selection_end(), s.end) << s.name;
    }
    EXPECT_EQ(Ascii_editor::status_text(), "Incremental Search: BeTa");
    Ascii_editor::set_search_text("absent");
    r.ed.find_next(nullptr, false, true, true);
    EXPECT_EQ(c.selection_start(), 17) << "nothing found: the selection stays";
    r.key(VK_LEFT);
    EXPECT_EQ(Ascii_editor::status_text(), "");
}

TEST(EditorSearch, TypingInSearchModeGrowsTheMatchInPlace) {
    Rig r("one two three tw");
    r.key('I', Ctrl);
    r.type("t");
    EXPECT_EQ(r.ed.get_caret().selection_start(), 4);
    r.type("w");
    EXPECT_EQ(r.ed.get_selected_text().str(), "tw");
    EXPECT_EQ(r.ed.get_caret().selection_start(), 4);
    r.type("o");
    EXPECT_EQ(r.ed.get_selected_text().str(), "two");
    EXPECT_EQ(r.text(), "one two three tw") << "search mode never edits";
}

TEST(EditorLines, GoToLineAndLineCountReports) {
    Rig r("a\nb\nc\nd");
    r.ed.go_to_line(0);
    EXPECT_EQ(r.ed.get_caret().position, 0);
    r.ed.go_to_line(99);
    EXPECT_EQ(r.ed.get_caret().position, 6);
    r.ed.set_caret_position(1);
    r.key(VK_RETURN);
    EXPECT_EQ(r.ws->last_lines_report().line, 0);
    EXPECT_EQ(r.ws->last_lines_report().delta, 1);
    r.key(VK_BACK);
    EXPECT_EQ(r.ws->last_lines_report().delta, -1);
}

// Clicking puts the caret before the character under the pointer: the count of characters whose width
// does not pass the point.
TEST(EditorCaret, AClickGoesBeforeTheCharacterUnderThePointer) {
    Rig r("abc\nxyz");
    const int a = r.width("a"), ab = r.width("ab");
    const int lh = r.ed.get_line_height(nullptr, 0);
    const struct {
        const char* name;
        int x, y, position;
    } cases[] = {
        {"left edge", 0, 1, 0},
        {"inside the first character", a - 1, 1, 0},
        {"right half of the second character", ab - 1, 1, 1},
        {"on the border after it", ab, 1, 2},
        {"past the line's end", 500, 1, 3},
        {"second line", a, lh + 1, 5},
        {"below the text: the last line", 0, 40 * lh, 4},
    };
    for (const auto& c : cases) {
        r.ed.on_left_button_down(nullptr, 0, c.x, c.y);
        r.ed.on_left_button_up(nullptr, 0, c.x, c.y);
        EXPECT_EQ(r.ed.get_caret().position, c.position) << c.name;
        EXPECT_FALSE(r.ed.get_caret().has_selection()) << c.name;
    }
}

// The context menu's "&Wrap lines": checked exactly while the viewer wraps, every pending edit of the
// program committed before the menu is built, and choosing it twice gives the first layout back.
TEST(EditorContextMenu, WrapLinesSwitchesTheLayoutAndBack) {
    static std::vector<int> flushed;
    flushed.clear();
    Ascii_editor::set_pending_edits_flusher([](int flag) {
        flushed.push_back(flag);
        return flag;
    });
    std::string long_line;
    for (int i = 0; i < 40; ++i)
        long_line += "word" + std::to_string(i) + " ";
    Rig r(("first\n" + long_line + "\nlast").c_str());
    r.ed.set_caret_position(6 + 100);
    const int caret = r.ed.get_caret().position;
    const auto menu_state = [&] {
        CMenu menu;
        EXPECT_TRUE(menu.CreatePopupMenu());
        r.ed.add_context_menu_items(&menu);
        CString text;
        menu.GetMenuString(Ascii_editor::cmd_wrap_lines, text, MF_BYCOMMAND);
        EXPECT_STREQ(static_cast<const char*>(text), "&Wrap lines");
        return (menu.GetMenuState(Ascii_editor::cmd_wrap_lines, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    EXPECT_FALSE(menu_state());
    EXPECT_EQ(flushed, std::vector<int>{6}) << "pending edits are committed first";
    EXPECT_EQ(r.ed.get_display_line_count(), 3);

    EXPECT_EQ(r.ed.on_context_command(Ascii_editor::cmd_wrap_lines), 1);
    EXPECT_TRUE(r.viewer.GetWrapLines());
    EXPECT_TRUE(menu_state());
    const int wrapped = r.ed.get_display_line_count();
    EXPECT_GT(wrapped, 3) << "the long line takes several display lines";
    EXPECT_GT(r.ed.get_caret().display_line, 1) << "the caret is on a lower part of the long line";
    EXPECT_EQ(r.ed.get_caret().position, caret);

    EXPECT_EQ(r.ed.on_context_command(Ascii_editor::cmd_wrap_lines), 1);
    EXPECT_FALSE(menu_state());
    EXPECT_EQ(r.ed.get_display_line_count(), 3);
    EXPECT_EQ(r.ed.get_caret().display_line, 1);
    EXPECT_EQ(r.ed.get_caret().position, caret);
    EXPECT_EQ(r.ed.on_context_command(1234), 0) << "not an editor command";
    Ascii_editor::set_pending_edits_flusher(nullptr);
}

// Switching wrapping, or a new size while wrapping, brings the caret's line into the view.
TEST(EditorWrap, TheViewFollowsTheCaretsLineWhenTheLayoutChanges) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\n";
    Rig r(text.c_str());
    r.ed.go_to_line(50);
    RECT rc{};
    r.viewer.GetClientRect(&rc);
    const int page = r.viewer.GetPageLines(nullptr, rc);
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 40);
    const auto caret_in_view = [&] {
        const int first = r.viewer.GetFirstVisibleLine(), line = r.ed.get_caret().display_line;
        return first <= line && line < first + page;
    };
    ASSERT_TRUE(caret_in_view());
    r.viewer.SetFirstVisibleLine(0);
    r.viewer.SetWrapLines(true);
    EXPECT_TRUE(caret_in_view()) << "switched on";
    r.viewer.SetFirstVisibleLine(0);
    r.viewer.OnSize(nullptr, 0, rc.right, rc.bottom);
    EXPECT_TRUE(caret_in_view()) << "new size";
    r.viewer.SetFirstVisibleLine(0);
    r.viewer.SetWrapLines(false);
    EXPECT_TRUE(caret_in_view()) << "switched off";
    EXPECT_EQ(r.ed.get_caret().position, 49 * 8 - 10) << "the caret itself does not move";
}

// Another thread holds the clipboard open from construction until release() (or destruction).
class Clipboard_held_elsewhere {
public:
    Clipboard_held_elsewhere() : m_thread([this] { hold(); }) {
        std::unique_lock<std::mutex> lk(m_lock);
        m_changed.wait(lk, [&] { return m_held; });
    }
    ~Clipboard_held_elsewhere() { release(); }
    void release() {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_release = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void hold() {
        const BOOL opened = ::OpenClipboard(nullptr);
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_held = true;
        }
        m_changed.notify_all();
        std::unique_lock<std::mutex> lk(m_lock);
        m_changed.wait(lk, [&] { return m_release; });
        if (opened)
            ::CloseClipboard();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false, m_release = false;
    std::thread m_thread;
};

// The message boxes the editor shows while it lives, each answered OK at once and kept as
// "kind: text".
struct Answered_boxes {
    Answered_boxes() {
        win32::set_standard_dialog_hook([this](const char* kind, HWND dlg) {
            char text[128] = {};
            ::GetDlgItemTextA(dlg, 0xFFFF, text, sizeof text);
            boxes.push_back(std::string(kind) + ": " + text);
            ::EndDialog(dlg, IDOK);
        });
    }
    ~Answered_boxes() { win32::set_standard_dialog_hook(nullptr); }
    Answered_boxes(const Answered_boxes&) = delete;
    Answered_boxes& operator=(const Answered_boxes&) = delete;
    std::vector<std::string> boxes;
};

// A clipboard that another thread holds open counts as empty for Ctrl+V (the selection still goes);
// reading it for the insertion says so in a stop box and inserts nothing.
TEST(EditorEditing, AClipboardHeldElsewhereIsEmptyForPaste) {
    win32::detail::clipboard_set_text("XYZ");
    Answered_boxes answered;
    std::vector<std::string>& boxes = answered.boxes;
    Clipboard_held_elsewhere holder;
    Rig r("abc def");
    r.ed.get_caret().position = 0;
    r.ed.get_caret().anchor = 3;
    r.key('V', Ctrl);
    EXPECT_EQ(r.text(), " def");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(r.ed.paste_text(0), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"message: Cannot open clipboard!"});
    EXPECT_EQ(r.text(), " def");
    holder.release();
    r.key('V', Ctrl);
    EXPECT_EQ(r.text(), "XYZ def");
    EXPECT_EQ(boxes.size(), 1u);
}

// Ctrl+C, Ctrl+Ins and Ctrl+X while another thread holds the clipboard open: each says so in a stop box
// and the clipboard keeps what it had; the cut keeps its selection, so that nothing is lost. Once the
// clipboard is free, the copy goes through with CR LF line breaks.
TEST(EditorEditing, ACopyToAClipboardHeldElsewhereSaysSoAndLosesNothing) {
    win32::detail::clipboard_set_text("before");
    Answered_boxes answered;
    std::vector<std::string>& boxes = answered.boxes;
    Clipboard_held_elsewhere holder;
    Rig r("abc\ndef");
    const struct {
        UINT vk;
        int mods;
    } keys[] = {{'C', Ctrl}, {VK_INSERT, Ctrl}, {'X', Ctrl}, {VK_DELETE, Shift}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.vk);
        boxes.clear();
        r.ed.get_caret().position = 2;
        r.ed.get_caret().anchor = 6;
        r.key(k.vk, k.mods);
        EXPECT_EQ(boxes, std::vector<std::string>{"message: Cannot open clipboard!"});
        EXPECT_EQ(r.text(), "abc\ndef");
        EXPECT_TRUE(r.ed.get_caret().has_selection());
    }
    holder.release();
    EXPECT_EQ(win32::detail::clipboard_text(), "before");
    boxes.clear();
    r.key('X', Ctrl);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(win32::detail::clipboard_text(), "c\r\nde");
    EXPECT_EQ(r.text(), "abf");
}

// Backspace in search mode takes the search text's last character whole; Ctrl+F3 takes a selection
// inside one line as the search text, lower-cased, and one over two lines as no text at all.
TEST(EditorSearch, SearchTextFromBackspaceAndFromTheSelection) {
    Rig r("Città città\nPer Città");
    r.key('I', Ctrl);
    r.ed.on_char(nullptr, 'c', 1, 0);
    r.ed.on_char(nullptr, 'i', 1, 0);
    r.ed.on_char(nullptr, 't', 1, 0);
    r.ed.on_char(nullptr, 't', 1, 0);
    r.ed.on_char(nullptr, 0xE0, 1, 0);
    EXPECT_EQ(r.ed.get_selected_text().str(), "Città");
    r.key(VK_BACK);
    EXPECT_EQ(Ascii_editor::get_search_text().str(), "citt");
    EXPECT_EQ(r.text(), "Città città\nPer Città");
    r.key(VK_ESCAPE);
    r.ed.on_char(nullptr, 27, 1, 0);
    EXPECT_FALSE(r.ed.is_incremental_search());

    r.ed.get_caret().position = 7;
    r.ed.get_caret().anchor = 13;
    r.key(VK_F3, Ctrl);
    EXPECT_EQ(Ascii_editor::get_search_text().str(), "città") << "the selection, lower-cased";
    r.ed.get_caret().position = 7;
    r.ed.get_caret().anchor = 15;
    r.key(VK_F3, Ctrl);
    EXPECT_EQ(Ascii_editor::get_search_text().str(), "") << "a selection over two lines";
}

} // namespace
