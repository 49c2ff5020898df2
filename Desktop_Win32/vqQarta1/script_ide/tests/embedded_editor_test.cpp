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
