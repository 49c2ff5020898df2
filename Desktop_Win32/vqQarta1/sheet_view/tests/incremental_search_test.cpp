#include "sheet_view/Incremental_search.h"

#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Rows of one column, a current row, and a log of what the search asked of the table.
struct Rows : Incremental_search_target {
    std::vector<std::string> rows{"Alpha", "beta", "Bravo", "Charlie", "ALPINE", "delta"};
    int current = 0;
    std::vector<std::string> status;
    int repaints = 0, double_clicks = 0, chosen = 0, popups_ended = 0;
    bool popup = false;

    static bool starts(const std::string& row, const std::string& text) {
        if (text.size() > row.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(row[i])) !=
                std::toupper(static_cast<unsigned char>(text[i])))
                return false;
        return true;
    }
    bool walk(const std::string& text, int from, int step) {
        const int n = static_cast<int>(rows.size());
        for (int k = 0; k < n; ++k) {
            const int r = ((from + step * k) % n + n) % n;
            if (starts(rows[static_cast<std::size_t>(r)], text)) {
                current = r;
                return true;
            }
        }
        return false;
    }
    bool find_first(const std::string& t, int, std::uint32_t) override { return walk(t, current, 1); }
    bool find_next(const std::string& t, int, std::uint32_t) override { return walk(t, current + 1, 1); }
    bool find_previous(const std::string& t, int, std::uint32_t) override { return walk(t, current - 1, -1); }
    void repaint_focus_cell() override { ++repaints; }
    void show_status_text(const std::string& s) override { status.push_back(s); }
    void show_idle_text() override { status.push_back("Pronto"); }
    void run_row_double_click() override { ++double_clicks; }
    bool in_popup() const override { return popup; }
    void choose_current_cell() override { ++chosen; }
    void end_popup() override { ++popups_ended; }
};

MSG key(WPARAM vk) {
    MSG m{};
    m.message = WM_KEYDOWN;
    m.wParam = vk;
    return m;
}
MSG chr(unsigned c) {
    MSG m{};
    m.message = WM_CHAR;
    m.wParam = c;
    return m;
}
MSG plain(UINT message) {
    MSG m{};
    m.message = message;
    return m;
}

TEST(Incremental_search, modal_rules) {
    struct Step {
        MSG msg;
        bool taken;
        const char* text; // the search text after it
        int row;
        bool done;
    };
    struct Case {
        const char* name;
        std::string initial;
        bool ctrl;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"characters that find a row grow the text",
         "",
         false,
         {{chr('b'), true, "b", 1, false},
          {chr('R'), true, "bR", 2, false},
          {chr('x'), true, "bR", 2, false}}},
        {"the current row's own text keeps it", "a", false, {{chr('l'), true, "al", 0, false}}},
        {"Down and Up go round the ends",
         "al",
         false,
         {{key(VK_DOWN), true, "al", 4, false},
          {key(VK_DOWN), true, "al", 0, false},
          {key(VK_UP), true, "al", 4, false}}},
        {"Backspace drops one character",
         "ch",
         false,
         {{chr(8), true, "c", 3, false}, {chr(8), true, "", 3, false}}},
        {"Ctrl characters are ignored", "", true, {{chr('b'), true, "", 0, false}}},
        {"plain Enter is not taken", "b", false, {{key(VK_RETURN), false, "b", 1, false}}},
        {"Escape ends", "b", false, {{key(VK_ESCAPE), true, "", 1, true}}},
        {"Delete ends", "b", false, {{key(VK_DELETE), true, "", 1, true}}},
        {"Home ends and still moves", "b", false, {{key(VK_HOME), false, "", 1, true}}},
        {"Right ends and still moves", "b", false, {{key(VK_RIGHT), false, "", 1, true}}},
        {"other keys go on", "b", false, {{key(VK_F5), false, "b", 1, false}}},
        {"paints go on, so the status line shows the text",
         "b",
         false,
         {{plain(WM_PAINT), false, "b", 1, false}}},
    };
    for (const Case& c : cases) {
        Rows rows;
        iSearch_request request;
        request.init(&rows, 0, c.initial, 0);
        iSearch_handler h;
        h.ctrl_down = [&] { return c.ctrl; };
        h.begin(request);
        for (const Step& s : c.steps) {
            EXPECT_EQ(h.pre_translate_message(s.msg), s.taken) << c.name;
            EXPECT_EQ(request.search_text, s.text) << c.name;
            EXPECT_EQ(rows.current, s.row) << c.name;
            EXPECT_EQ(h.done(), s.done) << c.name;
        }
    }
}

// The embedded search keeps a character that finds nothing (the modal one drops it), and an emptied
// text starts again from the first row of the empty text; the request's flags reach the matching.
TEST(Incremental_search, embedded_rules) {
    struct Step {
        unsigned ch;
        const char* text; // the search text after it
        int row;
    };
    struct Case {
        const char* name;
        std::string initial;
        int start_row;
        bool found, ctrl;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a found start text joins the search text", "br", 0, true, false, {{'a', "bra", 2}}},
        {"a character that finds nothing still joins", "", 0, true, false, {{'b', "b", 1}, {'x', "bx", 1}}},
        {"a start text that finds nothing stays out", "zz", 3, false, false, {{'c', "c", 3}}},
        {"Backspace drops the last character", "cha", 0, true, false, {{8, "ch", 3}}},
        {"an emptied text searches again from the empty text", "d", 0, true, false, {{8, "", 5}, {8, "", 5}}},
        {"Ctrl characters are ignored", "b", 0, true, true, {{'r', "b", 1}, {8, "b", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        rows.current = c.start_row;
        iSearch_request request;
        request.init(&rows, 0, c.initial, 0);
        Embedded_isearch search;
        search.ctrl_down = [&] { return c.ctrl; };
        EXPECT_EQ(search.start(&request), c.found);
        for (const Step& s : c.steps) {
            search.on_char(s.ch);
            EXPECT_EQ(search.get_text(), s.text);
            EXPECT_EQ(rows.current, s.row);
        }
        EXPECT_TRUE(rows.status.empty()) << "the embedded search shows nothing in the status line";
    }
    // A new text (the editor's word changed) after a reset searches from scratch; a reset repaints.
    Rows rows;
    iSearch_request request;
    request.init(&rows, 0, "b", 0);
    Embedded_isearch search;
    search.ctrl_down = [] { return false; };
    EXPECT_EQ(search.get_text(), "") << "nothing before a start";
    search.start(&request);
    search.reset();
    EXPECT_EQ(search.get_text(), "");
    EXPECT_EQ(rows.repaints, 1);
    search.restart_with_text("ch");
    EXPECT_EQ(search.get_text(), "ch");
    EXPECT_EQ(rows.current, 3);
    EXPECT_EQ(request.initial_text, "ch");
}

TEST(Incremental_search, status_line_and_the_ends_of_a_search) {
    Rows rows;
    iSearch_request request;
    request.init(&rows, 0, "", 0);
    iSearch_handler h;
    h.ctrl_down = [] { return true; };
    h.begin(request);
    EXPECT_EQ(rows.status, (std::vector<std::string>{"iS: "}));
    h.ctrl_down = [] { return false; };
    h.pre_translate_message(chr('c'));
    EXPECT_EQ(rows.status.back(), "iS: c");
    h.ctrl_down = [] { return true; };
    EXPECT_TRUE(h.pre_translate_message(key(VK_RETURN)));
    EXPECT_TRUE(h.done());
    EXPECT_EQ(rows.double_clicks, 1) << "Ctrl+Enter runs the double-click action";
    h.finish();
    EXPECT_EQ(rows.status.back(), "Pronto");

    // In a popup, Enter chooses the row and ends the popup; a click outside the table is not taken.
    Rows pop;
    pop.popup = true;
    iSearch_request r2;
    r2.init(&pop, 0, "d", 0);
    iSearch_handler h2;
    h2.begin(r2);
    EXPECT_EQ(pop.current, 5);
    EXPECT_EQ(pop.status.back(), "iS: d");
    EXPECT_TRUE(h2.pre_translate_message(key(VK_RETURN)));
    EXPECT_EQ(pop.chosen, 1);
    EXPECT_EQ(pop.popups_ended, 1);
    iSearch_handler h3;
    h3.begin(r2);
    MSG click{};
    click.message = WM_LBUTTONDOWN;
    EXPECT_FALSE(h3.pre_translate_message(click)) << "no table window: the click goes on";
    EXPECT_TRUE(h3.done());
    MSG other{};
    other.message = WM_TIMER;
    EXPECT_FALSE(h3.pre_translate_message(other)) << "a finished search takes nothing";
}

TEST(Incremental_search, the_loop_ends_on_escape) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "Incremental_search_test";
    ::RegisterClassA(&wc);
    HWND w = ::CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    Rows rows;
    ::PostMessageA(w, WM_CHAR, 'c', 0);
    ::PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
    iSearch_request request;
    request.init(&rows, 0, "", 0);
    iSearch_handler h;
    h.ctrl_down = [] { return false; };
    h.run(request);
    EXPECT_EQ(rows.current, 3);
    EXPECT_EQ(rows.status, (std::vector<std::string>{"iS: ", "iS: c", "Pronto"}));
    ::DestroyWindow(w);
}

} // namespace
