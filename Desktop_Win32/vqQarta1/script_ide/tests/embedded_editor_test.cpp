// The embedded editor: caret moves that would leave the text are offered to the host first, edits that
// change the line count are reported, an edit starts where the start mode says, and reverting brings the
// initial text back without touching another editor's pending input.
#include "editor_fixture.h"
#include "script_ide/Ascii_editor_tool.h"
#include "script_ide/Embedded_ascii_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records every report; answers the overflow offers and the line-count report with `take`.
struct Host : Ascii_editor_observer {
    bool take = false;
    std::vector<std::string> log;
    bool caret_above_text(int n, int, int, int) override { return note("above " + std::to_string(n)); }
    bool caret_below_text(int n, int, int, int) override { return note("below " + std::to_string(n)); }
    bool caret_before_line(int n) override { return note("before " + std::to_string(n)); }
    bool caret_after_line(int n) override { return note("after " + std::to_string(n)); }
    bool line_count_changed(int, int before, int after) override {
        log.push_back("lines " + std::to_string(before) + ">" + std::to_string(after));
        return true;
    }
    void view_scrolled(CDC*, int delta, int) override { log.push_back("scrolled " + std::to_string(delta)); }
    bool note(const std::string& s) {
        log.push_back(s);
        return take;
    }
};

struct Hosted : edtest::Basic_rig<Embedded_ascii_editor> {
    explicit Hosted(const char* text) : Basic_rig(text) { ed.observer = &host; }
    Host host;
};

TEST(EmbeddedEditor, MovesThatLeaveTheTextAreOfferedToTheHostFirst) {
    enum Move { up, down, left, right };
    struct Case {
        const char* what;
        int caret;
        Move move;
        int count;
        int modifiers;
        const char* report; // "" for none
    };
    const Case cases[] = {
        {"up on the first line", 1, up, 1, 0, "above 1"},
        {"down on the last line", 5, down, 1, 0, "below 1"},
        {"down two from the first of two lines", 1, down, 2, 0, "below 1"},
        {"left at the start", 0, left, 1, 0, "before 1"},
        {"right at the last position (the final break counts)", 7, right, 1, 0, "after 1"},
        {"two right from the last position", 7, right, 2, 0, "after 2"},
        {"right inside the text", 2, right, 1, 0, ""},
        {"a selecting move is never offered", 0, left, 1, Ascii_editor::mod_shift, ""},
    };
    for (const Case& c : cases)
        for (bool take : {false, true}) {
            Hosted r("abc\ndef");
            r.host.take = take;
            r.ed.set_caret_position(c.caret);
            const int before = r.ed.get_caret().position;
            switch (c.move) {
            case up:
                r.ed.caret_up(nullptr, c.count, c.modifiers);
                break;
            case down:
                r.ed.caret_down(nullptr, c.count, c.modifiers);
                break;
            case left:
                r.ed.caret_left(nullptr, c.count, c.modifiers);
                break;
            case right:
                r.ed.caret_right(nullptr, c.count, c.modifiers);
                break;
            }
            const std::vector<std::string> expected =
                *c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{};
            EXPECT_EQ(r.host.log, expected) << c.what;
            if (take && *c.report) {
                EXPECT_EQ(r.ed.get_caret().position, before) << c.what << ": the host took the move";
            }
        }
}

// Presses in a row against either border of the text count up alike: the first press there, or the
// one that brings the caret there, counts 1 and the next one 2; any other key or a placed caret starts
// the count again.
TEST(EmbeddedEditor, PressesInARowAtEitherBorderCountUpAlike) {
    enum Step { left, right, end_key, place_end, type_x };
    struct Case {
        const char* what;
        const char* text;
        int caret;
        std::vector<Step> steps;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"right at the end of a line", "ab", 2, {right, right, right}, {"after 1", "after 2", "after 3"}},
        {"left at the start of a line", "ab", 0, {left, left, left}, {"before 1", "before 2", "before 3"}},
        {"right landing at the end counts first", "ab", 1, {right, right}, {"after 2"}},
        {"left landing at the start counts first", "ab", 1, {left, left}, {"before 2"}},
        {"the end of a text with a final break", "abc\ndef", 7, {right, right}, {"after 1", "after 2"}},
        {"another key between starts again", "ab", 2, {right, end_key, right}, {"after 1", "after 1"}},
        {"a placed caret starts again", "ab", 2, {right, place_end, right}, {"after 1", "after 1"}},
        {"typing starts again", "ab", 2, {right, type_x, right}, {"after 1", "after 1"}},
        {"a turn the other way starts again", "ab", 2, {right, left, right, right}, {"after 1", "after 2"}},
    };
    for (const Case& c : cases) {
        Hosted r(c.text);
        r.ed.set_caret_position(c.caret);
        for (const Step s : c.steps) {
            switch (s) {
            case left:
                r.ed.caret_left(nullptr, 1, 0);
                break;
            case right:
                r.ed.caret_right(nullptr, 1, 0);
                break;
            case end_key:
                r.ed.on_key_down(nullptr, VK_END, 1, 0);
                break;
            case place_end:
                r.ed.set_caret_position(static_cast<int>(r.text().size()));
                break;
            case type_x:
                r.type("x");
                break;
            }
        }
        std::vector<std::string> reports;
        for (const std::string& l : r.host.log)
            if (l.rfind("after", 0) == 0 || l.rfind("before", 0) == 0)
                reports.push_back(l);
        EXPECT_EQ(reports, c.reports) << c.what;
    }
}

// A key handed on with its modifiers is handled with them, whatever the thread's key state says.
TEST(EmbeddedEditor, AKeyHandedOnWithItsModifiersUsesThem) {
    Hosted r("abc");
    r.ed.set_caret_position(3);
    r.ed.on_key_down_with(nullptr, VK_LEFT, 1, 0, Ascii_editor::mod_shift);
    EXPECT_EQ(r.ed.get_caret().position, 2);
    EXPECT_TRUE(r.ed.get_caret().has_selection()) << "Shift came with the key: the move selects";
    EXPECT_TRUE(r.host.log.empty());
    r.ed.on_key_down_with(nullptr, VK_HOME, 1, 0, 0);
    r.ed.on_key_down_with(nullptr, VK_LEFT, 1, 0, Ascii_editor::mod_shift);
    EXPECT_TRUE(r.host.log.empty()) << "a selecting move is not offered to the host";
    r.ed.on_key_down_with(nullptr, VK_LEFT, 1, 0, 0);
    EXPECT_EQ(r.host.log, std::vector<std::string>{"before 1"});
    EXPECT_EQ(r.ed.key_modifiers(0), (GetKeyState(VK_SHIFT) & 0x8000) ? Ascii_editor::mod_shift : 0)
        << "outside the key the key state counts again";
}

TEST(EmbeddedEditor, OnlyEditsThatChangeTheLineCountAreReported) {
    Hosted r("abc");
    r.ed.caret_end(nullptr, 0);
    r.type("x");
    EXPECT_TRUE(r.host.log.empty()) << "typing on the line changes no count";
    r.ed.insert_line_break(nullptr, 0);
    ASSERT_FALSE(r.host.log.empty());
    EXPECT_EQ(r.host.log.front(), "lines 1>2");
    r.host.log.clear();
    r.ed.delete_backward(nullptr, 0);
    EXPECT_EQ(r.host.log, std::vector<std::string>{"lines 2>1"}) << "a delete reports no scroll";
    r.host.log.clear();
    r.ed.on_key_down(nullptr, VK_RETURN, 1, 0);
    const auto counts = std::count_if(r.host.log.begin(), r.host.log.end(),
                                      [](const std::string& s) { return s.rfind("lines", 0) == 0; });
    EXPECT_EQ(counts, 1) << "a key's command is reported once";
}

TEST(EmbeddedEditor, StartEditingPlacesCaretAndSelectionByTheStartMode) {
    struct Case {
        const char* what;
        const char* text;
        int mode;
        bool select;
        int position;
        int caret;
        int anchor;
    };
    const Case cases[] = {
        {"empty text, end mode", "", Embedded_ascii_editor::start_at_end, true, -1, 0, 0},
        {"start, selected", "abc", Embedded_ascii_editor::start_at_beginning, true, -1, 0, 3},
        {"end, selected", "abc", Embedded_ascii_editor::start_at_end, true, -1, 3, 0},
        {"end, not selected", "abc", Embedded_ascii_editor::start_at_end, false, -1, 3, 3},
        {"a position counting CR LF", "ab\ncd", Embedded_ascii_editor::start_at_char, false, 5, 4, -1},
        {"a position past the end", "ab", Embedded_ascii_editor::start_at_char, false, 99, 2, -1},
    };
    for (const Case& c : cases) {
        Hosted r("");
        r.ed.set_start_mode(c.mode);
        EXPECT_TRUE(r.ed.get_write_back());
        r.ed.start_editing(c.text, c.select, -1, -1, c.position);
        EXPECT_EQ(r.ed.get_caret().position, c.caret) << c.what;
        EXPECT_EQ(r.ed.get_caret().anchor, c.anchor) << c.what;
    }
}

TEST(EmbeddedEditor, RevertBringsTheInitialTextBackAndLeavesOtherInputPending) {
    Hosted r("");
    r.ed.set_initial_text("first");
    r.ed.start_editing("first", false, -1, -1, -1);
    r.ed.caret_end(nullptr, 0);
    r.type("!");
    ASSERT_TRUE(r.ed.is_modified());
    EXPECT_EQ(Ascii_editor::get_modified_editor(), &r.ed);
    r.ed.revert_to_initial();
    EXPECT_EQ(r.text(), "first");
    EXPECT_FALSE(r.ed.is_modified());
    EXPECT_EQ(Ascii_editor::get_modified_editor(), nullptr);

    // Another editor's typing stays pending when this one reverts.
    edtest::Rig other("x");
    other.ed.caret_end(nullptr, 0);
    other.type("y");
    ASSERT_EQ(Ascii_editor::get_modified_editor(), &other.ed);
    r.ed.revert_to_initial();
    EXPECT_EQ(Ascii_editor::get_modified_editor(), &other.ed);
    Ascii_editor::register_modified_editor(nullptr);
}

TEST(EmbeddedEditor, WithoutAHostItEditsAsTheScriptEditorAndHasNoTokenList) {
    edtest::Basic_rig<Embedded_ascii_editor> r("abc");
    r.ed.caret_up(nullptr, 1, 0);
    r.ed.caret_right(nullptr, 5, 0);
    EXPECT_EQ(r.ed.get_caret().position, 3) << "clamped at the end, nobody asked";
    r.key(VK_F8);
    EXPECT_EQ(r.text(), "abc");
    r.ed.set_cell_rect(RECT{10, 20, 110, 40});
    EXPECT_EQ(r.ed.get_cell_width(), 100);
}

} // namespace
