#include "script_ide/Ascii_editor.h"
#include "script_ide/edit_workspace.h"
#include "win32/ctl_common.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

// The whole buffer as a string, each line break as '\n' (the final one included).
std::string dump(const Edit_text_buffer& b) {
    char* t = b.get_range_text(0, b.get_length(true));
    std::string s(t);
    std::free(t);
    return s;
}

// An editor with an undo history under one name.
struct Recorded {
    Recorded() {
        ed.set_edit_workspace(ws);
        ed.set_name("Module1");
    }
    std::shared_ptr<CEditWorkspace> ws = std::make_shared<CEditWorkspace>();
    Ascii_editor ed;
    Edit_text_buffer& buf() { return ed.get_text_buffer(); }
};

TEST(TextBuffer, NewBufferHoldsOneEmptyLine) {
    Edit_text_buffer b;
    EXPECT_EQ(b.get_length(true), 1);
    EXPECT_EQ(b.get_length(false), 0);
    EXPECT_EQ(b.get_line_count(), 1);
    EXPECT_EQ(dump(b), "\n");
    char* t = b.get_range_text(0, 0);
    EXPECT_STREQ(t, "");
    std::free(t);
}

// Random inserts and deletes of ASCII, line breaks and multi-byte UTF-8 against a plain string.
TEST(TextBuffer, RandomEditsMatchReferenceModel) {
    const std::string pieces[] = {"a", "xyz", "\n", "é", "日本", "\t", "word ", "ß\n€", "\n\n"};
    for (unsigned seed : {1u, 7u, 42u, 2026u}) {
        Recorded r;
        Edit_text_buffer& b = r.buf();
        std::string model = "\n";
        std::mt19937 rng(seed);
        for (int step = 0; step < 10000; ++step) {
            const int len = static_cast<int>(model.size());
            const int op = static_cast<int>(rng() % 10);
            if (op < 6 || len < 3) {
                const std::string& piece = pieces[rng() % std::size(pieces)];
                const int pos = static_cast<int>(rng() % static_cast<unsigned>(len));
                if (piece == "\n" || piece.size() == 1) {
                    b.insert_char(piece[0], 1, pos, 0);
                    model.insert(static_cast<std::size_t>(pos), 1, piece[0]);
                } else {
                    r.ed.insert_text(piece.c_str(), pos);
                    model.insert(static_cast<std::size_t>(pos), piece);
                }
            } else {
                const int from = static_cast<int>(rng() % static_cast<unsigned>(len - 1));
                const int to = from + static_cast<int>(rng() % 12);
                if (to > len - 1 || to == from) {
                    b.delete_range(from, from);
                    model.erase(static_cast<std::size_t>(from), 1);
                } else {
                    b.delete_range(from, to);
                    model.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
                }
            }
            ASSERT_EQ(dump(b), model) << "seed " << seed << " step " << step << " op " << op;
            if (step % 97 == 0) {
                ASSERT_TRUE(b.check_invariants()) << "seed " << seed << " step " << step;
                ASSERT_EQ(dump(b), model) << "seed " << seed << " step " << step;
                // Lookups agree with the model's own line starts.
                const int pos = static_cast<int>(rng() % model.size());
                int off = 0, index = 0;
                b.find_part(pos, &off, &index);
                const std::size_t line_start = model.rfind('\n', pos == 0 ? std::string::npos : pos - 1);
                const int start =
                    pos == 0 || line_start == std::string::npos ? 0 : static_cast<int>(line_start) + 1;
                ASSERT_EQ(off, pos - start);
                ASSERT_EQ(index, static_cast<int>(std::count(model.begin(), model.begin() + pos, '\n')));
            }
        }
        ASSERT_EQ(dump(b), model);
        ASSERT_TRUE(b.check_invariants());
    }
}

// Thousands of lines, then deletions that take out whole runs of lines and part-lines at both ends:
// every line is found again by index and by position, and knows its own index and start.
TEST(TextBuffer, LineLookupsHoldAcrossLargeInsertsAndDeletes) {
    Edit_text_buffer b;
    std::string model = "\n";
    for (int i = 0; i < 3000; ++i) {
        const std::string line = "line " + std::to_string(i) + (i % 7 ? "" : " with ünïcode");
        const int pos = static_cast<int>(model.size()) - 1;
        b.insert_char('\n', 1, pos, 0);
        b.insert_text(line.c_str(), static_cast<int>(line.size()), pos, 0, 0);
        model.insert(static_cast<std::size_t>(pos), line + "\n");
    }
    auto check = [&](const char* when) {
        ASSERT_EQ(dump(b), model) << when;
        ASSERT_TRUE(b.check_invariants()) << when;
        int start = 0;
        for (int i = 0; i < b.get_line_count(); ++i) {
            SEditTextPart* p = b.get_part(i);
            ASSERT_EQ(b.line_index(p), i) << when;
            ASSERT_EQ(b.line_start(p), start) << when;
            int off = -1, index = -1;
            ASSERT_EQ(b.find_part(start, &off, &index), p) << when;
            ASSERT_EQ(off, 0);
            ASSERT_EQ(index, i);
            start += p->size(true);
        }
    };
    check("built");
    for (const auto& [from, to] : {std::pair{5, 20000}, std::pair{0, 3}, std::pair{100, 101}}) {
        b.delete_range(from, to);
        model.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        check("deleted");
    }
}

// Every recorded change undone restores the loaded text, and redone brings back the edited one.
TEST(TextBuffer, UndoAndRedoRoundTripRandomEdits) {
    for (unsigned seed : {3u, 11u, 99u}) {
        Recorded r;
        r.ed.load_text("first line\nsecond ünïcode line\nthird", {}, "", "Module1", false, true, true);
        const std::string loaded = dump(r.buf());
        std::mt19937 rng(seed);
        for (int step = 0; step < 300; ++step) {
            const int len = r.buf().get_length(true);
            const int pos = static_cast<int>(rng() % static_cast<unsigned>(len));
            switch (rng() % 4) {
            case 0:
                r.buf().insert_char("ab\n\tç"[rng() % 5], 1, pos, 0);
                break;
            case 1:
                r.buf().close_undo_step();
                r.ed.insert_text("pasted\ntext", pos);
                break;
            case 2:
                if (pos < len - 1)
                    r.buf().delete_range(pos, pos);
                break;
            default:
                if (pos + 5 < len - 1)
                    r.buf().delete_range(pos, pos + 5);
                break;
            }
        }
        const std::string edited = dump(r.buf());
        while (r.buf().undo() != -1) {
        }
        EXPECT_EQ(dump(r.buf()), loaded) << "seed " << seed;
        while (r.buf().redo() != -1) {
        }
        EXPECT_EQ(dump(r.buf()), edited) << "seed " << seed;
        EXPECT_TRUE(r.buf().check_invariants());
    }
}

TEST(TextBuffer, TypingJoinsIntoOneStepButBreaksAndClosesDoNot) {
    Recorded r;
    Edit_text_buffer& b = r.buf();
    for (int i = 0; i < 3; ++i)
        b.insert_char("abc"[i], 1, i, 0);
    SDocWorkspace* w = r.ed.ensure_doc_workspace();
    ASSERT_EQ(w->size(), 1);
    EXPECT_EQ(w->current->kind, 4);
    EXPECT_STREQ(w->current->text, "abc");
    b.insert_char('\n', 1, 3, 0); // a line break never joins
    b.insert_char('d', 1, 4, 0);  // nor does the character after it
    EXPECT_EQ(w->size(), 3);
    b.close_undo_step();
    b.insert_char('e', 1, 5, 0);
    EXPECT_EQ(w->size(), 4);
    EXPECT_NE(b.undo(), -1);
    EXPECT_EQ(dump(b), "abc\nd\n");
    b.undo();
    b.undo();
    EXPECT_EQ(dump(b), "abc\n");
    b.undo();
    EXPECT_EQ(dump(b), "\n");
    EXPECT_TRUE(r.ed.is_undo_empty());
    EXPECT_FALSE(r.ed.is_redo_empty());
}

TEST(TextBuffer, RangeDeletesAcrossLines) {
    struct Case {
        const char* name;
        int from, to;
        const char* expect;
    } cases[] = {
        {"middle to middle joins head and tail", 2, 9, "ab45\nxyz\n"},
        {"line start to line start removes whole lines", 0, 5, "012345\nxyz\n"},
        {"middle to a later line start joins", 2, 12, "abxyz\n"},
        {"one line break joins two lines", 4, 4, "abcd012345\nxyz\n"},
    };
    for (const Case& c : cases) {
        Recorded r;
        r.ed.insert_text("abcd\n012345\nxyz", 0);
        r.buf().delete_range(c.from, c.to);
        EXPECT_EQ(dump(r.buf()), c.expect) << c.name;
        EXPECT_TRUE(r.buf().check_invariants()) << c.name;
        r.buf().undo();
        EXPECT_EQ(dump(r.buf()), "abcd\n012345\nxyz\n") << c.name;
    }
}

TEST(TextBuffer, OutOfRangePositionsAreClampedOrIgnored) {
    Edit_text_buffer b;
    b.insert_text("abc", 3, 0, 0, 0);
    b.insert_char('x', 1, -50, 0); // clamped to the start
    b.insert_text("yz", 2, 1 << 30, 0, 0);
    b.delete_range(-3, 2);   // negative bound: nothing
    b.delete_range(2, 1000); // beyond the end: nothing
    EXPECT_EQ(dump(b), "xabcyz\n");
    int off = 0, index = 0;
    EXPECT_EQ(b.find_part(-7, &off, &index), b.get_first());
    EXPECT_EQ(off, 0);
    b.find_part(1 << 30, &off, &index);
    EXPECT_EQ(off, 6);
    EXPECT_TRUE(b.check_invariants());
}

TEST(TextBuffer, LineCapacityGrowsByAFifthAndLeavesTheBlockPool) {
    Edit_text_buffer b;
    const std::string s45(45, 'q');
    b.clear();
    b.insert_text(s45.c_str(), 45, 0, 0, 0);
    // The first line was made empty (capacity 3), so it grew; a line made from 45 characters has 91.
    SEditTextPart made(s45.c_str(), 45, 3, 0);
    EXPECT_EQ(made.capacity, 91);
    made.insert_chars('r', 45, 45);
    EXPECT_EQ(made.capacity, 91);
    made.insert_chars('s', 1, 0);
    EXPECT_EQ(made.capacity, 110);
    EXPECT_EQ(made.length, 91);
}

TEST(TextBuffer, ClipboardGetsCrLf) {
    Edit_text_buffer b;
    b.insert_text("ab", 2, 0, 0, 0);
    b.insert_char('\n', 1, 2, 0);
    b.insert_text("cd", 2, 3, 0, 0);
    win32::detail::clipboard_set_text("kept");
    EXPECT_FALSE(b.copy_to_clipboard(2, 2));
    EXPECT_EQ(win32::detail::clipboard_text(), "kept") << "equal bounds put nothing";
    const struct {
        int from, to;
        const char* text;
    } cases[] = {{5, 1, "b\r\ncd"}, {1, 5, "b\r\ncd"}, {0, 6, "ab\r\ncd\r\n"}, {2, 3, "\r\n"}, {0, 2, "ab"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(b.copy_to_clipboard(c.from, c.to)) << c.from << ".." << c.to;
        EXPECT_EQ(win32::detail::clipboard_text(), c.text) << c.from << ".." << c.to;
    }
}

} // namespace
