#include "editor_fixture.h"

#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using edtest::Rig;
namespace lx = vqcore::lex;

// A rig whose viewer wraps lines in a text area `width` pixels wide.
struct Wrapped : Rig {
    explicit Wrapped(int width, const char* text = "") {
        viewer.SetWrapLines(true);
        glue.client = RECT{0, 0, width, 300};
        load(text);
    }
    int segments(int line) const {
        auto it = ed.get_wrap_map().find(line);
        return it == ed.get_wrap_map().end() ? 1 : static_cast<int>(it->second.size());
    }
};

// Whether some pixel of the rectangle has the colour.
bool has_colour(HDC dc, const RECT& r, COLORREF c) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (GetPixel(dc, x, y) == c)
                return true;
    return false;
}

TEST(Wrapping, ExactFitStaysOneLineAndOnePixelLessWraps) {
    const std::string text = "alpha beta gamma";
    Rig probe;
    const int w = probe.width(text);
    Wrapped fits(w, text.c_str());
    EXPECT_EQ(fits.segments(0), 1);
    EXPECT_EQ(fits.ed.get_display_line_count(), 1);
    Wrapped narrow(w - 1, text.c_str());
    EXPECT_EQ(narrow.segments(0), 2);
    EXPECT_EQ(narrow.ed.get_wrap_map().at(0)[1], 11) << "gamma moves whole to the next line";
    EXPECT_EQ(narrow.ed.get_display_line_count(), 2);
    // A single-line editor (the in-place editing tool's) wraps its one line as well.
    Wrapped single(w - 1);
    single.ed.set_single_line(true);
    single.load(text.c_str());
    EXPECT_EQ(single.segments(0), 2);
}

TEST(Wrapping, ALongWordIsCutIntoPiecesNarrowerThanTheArea) {
    Rig probe;
    const int area = probe.width("xxxxxxxxxx");
    const std::string word(95, 'x');
    Wrapped r(area, ("ab " + word).c_str());
    const std::vector<int>& segs = r.ed.get_wrap_map().at(0);
    ASSERT_GE(segs.size(), 10u);
    EXPECT_EQ(segs[1], 3) << "the long word starts its own line";
    const std::string line = "ab " + word;
    for (std::size_t k = 1; k + 1 < segs.size(); ++k)
        EXPECT_LT(r.width(line.substr(static_cast<std::size_t>(segs[k]),
                                      static_cast<std::size_t>(segs[k + 1] - segs[k]))),
                  area);
}

TEST(Wrapping, EditsKeepTheMapEqualToAFullRebuild) {
    Rig probe;
    for (unsigned seed : {5u, 17u}) {
        Wrapped r(probe.width("0123456789012345"),
                  "short\nalpha beta gamma delta epsilon\nx\nzeta eta theta iota");
        std::mt19937 rng(seed);
        for (int step = 0; step < 400; ++step) {
            const int len = r.ed.get_text_buffer().get_length(true);
            r.ed.set_caret_position(static_cast<int>(rng() % static_cast<unsigned>(len)));
            switch (rng() % 7) {
            case 0:
                r.key(VK_RETURN);
                break;
            case 5:
                r.key('Z', Ascii_editor::mod_ctrl);
                break;
            case 6:
                r.key('Z', Ascii_editor::mod_ctrl | Ascii_editor::mod_shift);
                break;
            case 1:
                r.key(VK_BACK);
                break;
            case 2:
                r.key(VK_DELETE);
                break;
            default:
                r.type(rng() % 2 ? "word " : "ö");
                break;
            }
            const auto incremental = r.ed.get_wrap_map();
            const int count = r.ed.get_display_line_count();
            r.ed.rebuild_wrap_map();
            ASSERT_EQ(incremental, r.ed.get_wrap_map()) << "seed " << seed << " step " << step;
            ASSERT_EQ(count, r.ed.get_display_line_count()) << "seed " << seed << " step " << step;
        }
    }
}

TEST(Wrapping, DisplayLinesWalkAndTheContextItemSwitchesWrapping) {
    Rig probe;
    Wrapped r(probe.width("alpha beta"), "alpha beta gamma delta\nnext");
    ASSERT_EQ(r.segments(0), 3);
    Editor_line_iterator it(&r.ed, true);
    EXPECT_STREQ(it.at_display_line(2), "delta");
    EXPECT_STREQ(it.next(), "next");
    EXPECT_STREQ(it.previous(), "delta");
    // The margins number only a text line's first display line; later segments count back from the
    // display line after their text line's last one.
    struct Place {
        int n, line, segments, flag;
    } const places[] = {{0, 0, 3, 0}, {1, 0, 3, -2}, {2, 0, 3, -1}, {3, 1, 1, 0}};
    for (const Place& p : places) {
        int line = -1, segs = 0, flag = 1;
        ASSERT_TRUE(it.locate_display_line(p.n, &line, &segs, &flag)) << p.n;
        EXPECT_EQ(line, p.line) << p.n;
        EXPECT_EQ(segs, p.segments) << p.n;
        EXPECT_EQ(flag, p.flag) << p.n;
    }
    const char* second = it.at_display_line(1);
    EXPECT_EQ(it.current_segment(), 1);
    EXPECT_EQ(second - it.current_line()->text, r.ed.get_wrap_map().at(0)[1]);
    // End on a wrapped segment stands after its last character; Home goes back to its start.
    r.ed.set_caret_position(0);
    r.key(VK_END);
    EXPECT_TRUE(r.ed.get_caret().after_character);
    EXPECT_EQ(r.ed.get_caret().display_line, 0);
    r.key(VK_HOME);
    EXPECT_EQ(r.ed.get_caret().position, 0);

    CMenu menu;
    menu.CreatePopupMenu();
    r.ed.add_context_menu_items(&menu);
    EXPECT_EQ(menu.GetMenuState(Ascii_editor::cmd_wrap_lines, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(r.ed.on_context_command(Ascii_editor::cmd_wrap_lines), 1);
    EXPECT_EQ(r.ed.get_display_line_count(), 2);
    r.ed.on_context_command(Ascii_editor::cmd_wrap_lines);
    EXPECT_EQ(r.ed.get_display_line_count(), 4);
}

// The caret record's pointers read the wrapped display line, not the whole text line.
TEST(Wrapping, CaretCharactersAreFoundInTheirDisplayLines) {
    Rig probe;
    Wrapped r(probe.width("alpha beta"), "alpha beta gamma delta\nnext");
    struct Case {
        int position, anchor;
        const char *caret, *line, *sel_start, *sel_end;
    };
    const Case cases[] = {
        {13, -1, "mma delta", " gamma", nullptr, nullptr},
        {2, 19, "pha beta ", "alpha beta ", "pha beta ", "lta"},
        {25, 0, "xt", "next", "alpha beta ", "xt"},
    };
    for (const Case& c : cases) {
        Edit_caret& caret = r.ed.get_caret();
        caret.position = c.position;
        caret.anchor = c.anchor;
        const std::string at = std::to_string(c.position);
        auto starts = [](const char* got, const char* want) {
            return want ? got && std::string(got).rfind(want, 0) == 0 : got == nullptr;
        };
        EXPECT_TRUE(starts(caret.caret_char(), c.caret)) << at;
        EXPECT_TRUE(starts(caret.caret_line_text(), c.line)) << at;
        EXPECT_TRUE(starts(caret.selection_start_char(), c.sel_start)) << at;
        EXPECT_TRUE(starts(caret.selection_end_char(), c.sel_end)) << at;
    }
}

TEST(Colouring, TokensTakeTheColoursOfTheirClasses) {
    Rig r;
    struct Case {
        const char* text;
        int code;
        COLORREF colour;
    } cases[] = {
        {"if", lx::kw_if, RGB(0, 0, 200)},        {"x", lx::identifier, RGB(0, 0, 0)},
        {"=", lx::op_eq, RGB(0, 0, 150)},         {"\"s\"", lx::string_literal, RGB(0, 128, 128)},
        {"12", lx::dec_integer, RGB(0, 128, 0)},  {"' note", lx::comment, RGB(128, 128, 128)},
        {"null", lx::kw_null, RGB(0, 128, 0)},    {"and", lx::kw_and, RGB(0, 0, 150)},
        {"\"open", lx::cut_string, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Lex_auto lex(c.text);
        ASSERT_EQ(lex.lexem_ex(true), c.code) << c.text;
        bool emphasis = false;
        EXPECT_EQ(r.viewer.GetTokenColor(c.code, &emphasis, false), c.colour) << c.text;
    }
    // Nesting: the outer pair black, the next level blue; an unpartnered closer is black.
    CEditSyntaxViewer::nesting_depth = 0;
    bool e = false;
    const COLORREF expect[] = {RGB(0, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 0), RGB(0, 0, 0)};
    const int tokens[] = {lx::paren_open, lx::paren_open, lx::paren_close, lx::paren_close, lx::paren_close};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.viewer.GetTokenColor(tokens[i], &e, true), expect[i]) << i;
    r.viewer.SetSyntaxColoring(false);
    EXPECT_EQ(r.viewer.GetTokenColor(lx::kw_if, &e, false), RGB(0, 0, 0));
    CEditSyntaxViewer::nesting_depth = 1;
    EXPECT_EQ(r.viewer.GetTokenColor(lx::paren_open, &e, true), RGB(0, 0, 0)) << "no nesting colours either";
}

// Each wrapped part keeps the colour of the text line it belongs to: every display line of a long
// comment is grey, and the continuation of a code line keeps the code's colours.
TEST(Colouring, WrappedPartsKeepTheColourOfTheirLine) {
    Rig probe;
    const int area = probe.width("' alpha beta gamma");
    Wrapped r(area, "' alpha beta gamma delta epsilon zeta eta theta\nvalue = alpha + beta + gamma + delta");
    const int comment_lines = r.segments(0), code_lines = r.segments(1);
    ASSERT_GE(comment_lines, 2);
    ASSERT_GE(code_lines, 2);
    const int w = area + 20, h = 300;
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), w, h};
    HDC mem = page.dc();
    CDC dc;
    dc.Attach(mem);
    const RECT client{0, 0, w, h};
    r.ed.set_caret_position(r.ed.get_text_buffer().get_length(false));
    r.viewer.Paint(&dc, client, client);
    const int lh = r.viewer.GetLineHeight(nullptr) + r.viewer.GetLineSpacing();
    auto row = [&](int line) { return RECT{0, line * lh, w, (line + 1) * lh}; };
    const COLORREF grey = RGB(128, 128, 128), code = RGB(0, 0, 0);
    for (int line = 0; line < comment_lines; ++line) {
        EXPECT_TRUE(has_colour(mem, row(line), grey)) << "comment part " << line;
        EXPECT_FALSE(has_colour(mem, row(line), code)) << "comment part " << line;
    }
    for (int line = comment_lines; line < comment_lines + code_lines - 1; ++line) {
        EXPECT_TRUE(has_colour(mem, row(line), code)) << "code part " << line;
    }
    dc.Detach();
}

TEST(Scrolling, TheExecutionLineIsKeptInView) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    Rig r(text.c_str());
    r.glue.client = RECT{0, 0, 300, 160};
    const RECT rc = r.glue.client;
    const int page = r.viewer.GetPageLines(nullptr, rc);
    ASSERT_GT(page, 3);
    for (int exec : {page, page + 1, 2 * page - 3, 150, 3, 0}) {
        r.viewer.SetFirstVisibleLine(exec > 5 ? 0 : 20);
        r.ed.set_execution_line(exec, false);
        r.viewer.UpdateVisibleLines(rc);
        EXPECT_GE(exec, r.viewer.GetFirstVisibleLine()) << exec;
        EXPECT_LT(exec, r.viewer.GetFirstVisibleLine() + page) << exec;
    }
    r.ed.set_execution_line(-1, false);
    EXPECT_EQ(r.viewer.GetScrollMode(), 1);
}

TEST(KeyMap, SymbolHelpFlagAndModifierRules) {
    Rig r("abc");
    r.key(VK_SPACE, Ascii_editor::mod_ctrl);
    EXPECT_TRUE(CEditViewer::symbol_help_flag);
    r.key(VK_ESCAPE);
    EXPECT_FALSE(CEditViewer::symbol_help_flag);
    r.ed.set_caret_position(3);
    r.type("d");
    r.key('Z', Ascii_editor::mod_ctrl | Ascii_editor::mod_alt);
    EXPECT_EQ(r.text(), "abcd") << "Ctrl+Alt+Z does nothing";
    r.key(VK_INSERT, Ascii_editor::mod_ctrl | Ascii_editor::mod_shift);
}

// --- a window showing the viewer --------------------------------------------------------------------------

struct Window_glue : edtest::Glue {
    HWND hwnd = nullptr;
    void GetClientRect(RECT* rc) override { ::GetClientRect(hwnd, rc); }
    CDC* CreateDC() override {
        auto* dc = new CDC;
        dc->Attach(::GetDC(hwnd));
        return dc;
    }
    bool ReleaseDC(CDC* dc) override {
        if (!dc)
            return false;
        ::ReleaseDC(hwnd, dc->Detach());
        delete dc;
        return true;
    }
    void Invalidate(bool erase) override { ::InvalidateRect(hwnd, nullptr, erase); }
};

CEditSyntaxViewer* g_painted = nullptr;

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT && g_painted) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        CDC dc;
        dc.Attach(hdc);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        g_painted->Paint(&dc, rc, ps.rcPaint);
        dc.Detach();
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(ViewerPicture, ColouredModuleWithSelectionAndCaret) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = "ScriptIdeViewerHost";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "ScriptIdeViewerHost", "Module", WS_POPUP | WS_VISIBLE, 40, 40, 520, 260,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Window_glue glue;
    glue.hwnd = hwnd;
    CEditSyntaxViewer viewer;
    Ascii_editor ed;
    viewer.SetEditor(&ed);
    ed.set_viewer(&viewer);
    viewer.SetMsgInterface(&glue);
    const char* module = "' Totals of the selected activities\n"
                         "Function Total(list)\n"
                         "\tDim sum = 0\n"
                         "\tFor Each a In list\n"
                         "\t\tIf a.Done = True And (Abs(a.Amount) > 12) Then sum = sum + a.Amount\n"
                         "\tNext\n"
                         "\tTotal = \"Sum: \" & sum\n"
                         "End Function\n";
    ed.load_text(module, {}, "", "Totals", false, true, true);
    // Select "Total(list)" on line 2 and leave the caret at its end.
    Edit_caret& c = ed.get_caret();
    c.anchor = 45;
    ed.set_caret_position(56);
    c.anchor = 45;
    viewer.OnSetFocus(nullptr, nullptr);
    g_painted = &viewer;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    win32::pump_messages();

    const char* env = std::getenv("VQ_PNG_OUT");
    const std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
    const std::string path = (dir / "script_ide_viewer.png").string();
    ASSERT_TRUE(win32::save_window_png(hwnd, path.c_str()));

    HDC dc = GetDC(hwnd);
    const RECT m = viewer.MarginsInPixels(nullptr);
    const int lh = viewer.GetLineHeight(nullptr) + viewer.GetLineSpacing();
    auto row = [&](int line) { return RECT{m.left, m.top + line * lh, 500, m.top + (line + 1) * lh}; };
    EXPECT_TRUE(has_colour(dc, row(0), RGB(128, 128, 128))) << "the comment is grey";
    EXPECT_TRUE(has_colour(dc, row(1), RGB(0, 0, 200))) << "Function is a keyword";
    EXPECT_TRUE(has_colour(dc, row(1), GetSysColor(COLOR_HIGHLIGHT))) << "the selection is highlighted";
    EXPECT_FALSE(has_colour(dc, row(2), GetSysColor(COLOR_HIGHLIGHT)));
    // Glyph edges are smoothed: any strong pure blue, brighter than the keywords' blue.
    bool blue = false;
    const RECT r4 = row(4);
    for (int y = r4.top; y < r4.bottom && !blue; ++y)
        for (int x = r4.left; x < r4.right && !blue; ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            blue = GetBValue(p) >= 230 && GetRValue(p) < 80 && GetGValue(p) < 80;
        }
    EXPECT_TRUE(blue) << "the inner parentheses are the second level";
    EXPECT_TRUE(has_colour(dc, row(6), RGB(0, 128, 128))) << "the string literal";
    // The caret: a black line at its point.
    const int x = m.left + c.x;
    const RECT caret{x, m.top + lh + 1, x + 1, m.top + 2 * lh - 1};
    EXPECT_TRUE(has_colour(dc, caret, RGB(0, 0, 0)));
    EXPECT_EQ(viewer.position_text(), "Ln 2, Col 21");
    ReleaseDC(hwnd, dc);
    g_painted = nullptr;
    DestroyWindow(hwnd);
}

} // namespace
