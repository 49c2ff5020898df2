// The viewer's background bitmap with the background colour blended over it, its forwarders to the window
// glue, and the script editor's token list (F8) that the first forwarder feeds.
#include "editor_fixture.h"

#include "figura/CZadIvoruDoc.h"
#include "figura/tests/packed_picture_sample.h"
#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "presentation/Open_combo_request.h"
#include "script_ide/CBasicEditor.h"
#include "vqcore/vq_memory.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;


// Paints the rig's viewer into a memory surface and answers the colour at a point.
COLORREF painted_pixel(edtest::Rig& r, POINT at) {
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 200, 100};
    HDC mem = page.dc();
    CDC dc;
    dc.Attach(mem);
    const RECT client{0, 0, 200, 100};
    r.viewer.Paint(&dc, client, client);
    const COLORREF c = ::GetPixel(mem, at.x, at.y);
    dc.Detach();
    return c;
}

bool near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 2;
}

TEST(ViewerBackground, TheDocumentsBitmapLiesUnderTheTextWithTheBackgroundBlendedOver) {
    CZadIvoruDoc doc;
    doc.SetBitmap(7, picture_sample::two_colour_picture(2, 2, RGB(255, 0, 0), RGB(255, 0, 0)));
    vq_memory damaged = picture_sample::two_colour_picture(2, 2, RGB(0, 0, 255), RGB(0, 0, 255));
    damaged.SetData(damaged.GetData(), damaged.GetSize() - 5);
    doc.SetBitmap(8, damaged);
    struct Case {
        const char* what;
        int bitmap;
        short blend;
        COLORREF expected;
    };
    const Case cases[] = {
        {"no bitmap: the background colour", 0, 0, RGB(255, 255, 255)},
        {"the bitmap stretched over the area", 7, 0, RGB(255, 0, 0)},
        {"half blended", 7, 128, RGB(255, 127, 127)},
        {"wholly covered", 7, 255, RGB(255, 255, 255)},
        {"an id the document does not know", 9, 0, RGB(255, 255, 255)},
        {"bytes too short for their rows", 8, 0, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        edtest::Rig r("text");
        r.viewer.SetBackgroundColor(RGB(255, 255, 255));
        r.ed.set_document(&doc);
        r.viewer.SetBackgroundBitmap(c.bitmap);
        r.viewer.SetBlendAlpha(c.blend);
        EXPECT_EQ(r.viewer.GetBackgroundBitmap(), c.bitmap);
        EXPECT_TRUE(near(painted_pixel(r, POINT{190, 90}), c.expected)) << c.what;
    }
}

// A glue with a window of its own that offers a token collection and counts the hooks.
struct Token_glue : edtest::Glue {
    HWND window = nullptr;
    Value collection;
    std::string select_action;
    int hooks[4] = {0, 0, 0, 0};
    HWND GetGlueWindow() const override { return window; }
    LRESULT ForwardHook1(WPARAM source, LPARAM, LPARAM, LPARAM, LPARAM) override {
        ++hooks[0];
        auto* s = reinterpret_cast<Token_list_source*>(source);
        s->collection = collection;
        s->select_action = select_action;
        s->combo_filter = "self.Name <> \"\"";
        return reinterpret_cast<LRESULT>(window);
    }
    void ForwardHook2(WPARAM, LPARAM, LPARAM, LPARAM) override { ++hooks[1]; }
    void ForwardHook3(WPARAM, LPARAM, LPARAM, LPARAM) override { ++hooks[2]; }
    void ForwardHook4(WPARAM, LPARAM, LPARAM, LPARAM) override { ++hooks[3]; }
};

// The popup the token list opens: it records how it was made, filled and placed, and answers with the
// row text it was given (none: it is left without a choice).
struct Recording_popup : Open_combo_popup {
    struct Record {
        int made = 0;
        SIZE size{0, 0};
        RECT placed{0, 0, 0, 0};
        LONG kind = 0;
        LONG anchor = 0;
        std::string filter;
    };
    Recording_popup(Record& r, std::string answer) : record(r), choice(std::move(answer)) {}
    bool create_popup(HWND, LONG width, LONG height) override {
        ++record.made;
        record.size = SIZE{width, height};
        return true;
    }
    void refresh_content(Open_combo_request& request) override {
        request.popup_width = 200;
        request.popup_height = 370;
    }
    SIZE frame_size_for_content(SIZE content) override { return content; }
    int run_popup(HWND, const RECT& rect, Open_combo_request& request) override {
        record.placed = rect;
        record.kind = request.presentation_kind;
        record.anchor = request.anchor_width;
        record.filter = request.presentation_texts[1].str();
        if (choice.empty())
            return 0;
        request.result_text = vq_string(choice.c_str());
        return 1;
    }
    Record& record;
    std::string choice;
};

struct Token_rig {
    explicit Token_rig(const char* text)
        : machine(std::make_shared<Script_namespace>()), interpreter(machine) {
        viewer.SetEditor(&ed);
        ed.set_viewer(&viewer);
        viewer.SetMsgInterface(&glue);
        ed.set_edit_workspace(std::make_shared<CEditWorkspace>());
        ed.SetInterpreter(&interpreter);
        ed.load_text(text, {}, "", "Module1", false, true, true);
        glue.window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 60, 70, 300, 120, nullptr,
                                      nullptr, nullptr, nullptr);
        auto list = make_ref<Script_list>();
        list->push_back(Value::from_text("Start"));
        list->push_back(Value::from_text("End"));
        glue.collection = Value::from_object(list);
        answer("End");
    }
    ~Token_rig() {
        DestroyWindow(glue.window);
        CBasicEditor::set_token_popup_factory({});
    }
    void answer(const std::string& choice) {
        CBasicEditor::set_token_popup_factory(
            [this, choice] { return std::make_unique<Recording_popup>(popup, choice); });
    }
    std::string chosen() { return to_text(interpreter.GetValue("g_sTokenString")); }

    Script_machine machine;
    Qvm_interpreter interpreter;
    Token_glue glue;
    CEditSyntaxViewer viewer;
    CBasicEditor ed;
    Recording_popup::Record popup;
};

TEST(TokenList, TheChosenTokenGoesIntoTheTextInBracesAsOneStep) {
    Token_rig r("ab");
    r.ed.set_caret_position(1);
    r.viewer.OnKeyDown(nullptr, VK_F8, 1, 0, 0);
    EXPECT_EQ(r.ed.get_text().str(), "a{End}b");
    EXPECT_EQ(r.ed.get_caret().position, 6) << "after the closing brace";
    EXPECT_EQ(r.chosen(), "End");
    EXPECT_EQ(r.popup.made, 1);
    EXPECT_EQ(r.popup.size.cx, 300);
    EXPECT_EQ(r.popup.size.cy, 370);
    EXPECT_EQ(r.popup.kind, 528);
    EXPECT_EQ(r.popup.anchor, 300);
    EXPECT_EQ(r.popup.filter, "self.Name <> \"\"") << "the host's filter reaches the list";
    EXPECT_GE(r.popup.placed.left, 61) << "beside the caret, on the screen through the glue's window";
    EXPECT_GE(r.popup.placed.top, 71);
    EXPECT_EQ(r.popup.placed.right - r.popup.placed.left, 200) << "as wide as the popup chose";
    EXPECT_EQ(r.glue.hooks[0], 1);
    EXPECT_EQ(r.glue.hooks[1], 1) << "the host hears that the list closed";
    r.ed.undo(nullptr);
    EXPECT_EQ(r.ed.get_text().str(), "ab") << "one undo step";
}

TEST(TokenList, NothingChosenOrNothingOfferedLeavesTheTextAndTellsTheHost) {
    struct Case {
        const char* what;
        bool offered;
        const char* answer;
        int popups;
    };
    const Case cases[] = {
        {"the popup left without a choice", true, "", 1},
        {"the host offers no collection", false, "End", 0},
    };
    for (const Case& c : cases) {
        Token_rig r("ab");
        if (!c.offered)
            r.glue.collection = Value();
        r.answer(c.answer);
        r.viewer.OnKeyDown(nullptr, VK_F8, 1, 0, 0);
        EXPECT_EQ(r.ed.get_text().str(), "ab") << c.what;
        EXPECT_EQ(r.chosen(), "") << c.what;
        EXPECT_EQ(r.popup.made, c.popups) << c.what;
        EXPECT_EQ(r.glue.hooks[1], 1) << c.what << ": the host's open flag would stay set";
    }
}

TEST(TokenList, TheSelectActionRunsWithTheChoiceAndMayNameAnotherToken) {
    Token_rig r("");
    r.glue.select_action = "g_sTokenString = g_sTokenString & \"_\" & \"Day\"";
    r.viewer.OnKeyDown(nullptr, VK_F8, 1, 0, 0);
    EXPECT_EQ(r.ed.get_text().str(), "{End_Day}");
    // A failing action leaves the row's own token.
    r.glue.select_action = "g_sTokenString = 1 / \"x\"";
    r.viewer.OnKeyDown(nullptr, VK_F8, 1, 0, 0);
    EXPECT_EQ(r.ed.get_text().str(), "{End_Day}{End}");
}

TEST(ViewerForwarders, TheGlueAnswersOrNothingHappens) {
    Token_rig r("?1+1");
    CBasicEditor::developer_rights = true;
    r.ed.set_caret_position(2);
    r.ed.run_command_line(nullptr);
    CBasicEditor::developer_rights = false;
    EXPECT_EQ(r.glue.hooks[2], 1) << "before the command";
    EXPECT_EQ(r.glue.hooks[3], 1) << "after it";
    POINT p{5, 6};
    r.viewer.ClientToScreen(p);
    EXPECT_EQ(p.x, 65);
    EXPECT_EQ(p.y, 76);

    CEditSyntaxViewer lone;
    EXPECT_EQ(lone.ForwardHook1(0, 0, 0, 0, 0), 0);
    POINT q{5, 6};
    lone.ClientToScreen(q);
    EXPECT_EQ(q.x, 5) << "no glue, no window: the point stays";
    EXPECT_EQ(lone.GetEditorTextWidth(nullptr), 0);
    lone.SetEraseColor(RGB(1, 2, 3));
    EXPECT_EQ(lone.GetEraseColor(), RGB(1, 2, 3));
    lone.SetSymbolLines(true);
    EXPECT_FALSE(lone.AreSymbolLinesDrawn()) << "no lines collected";
}

// The key map selects the viewer's own command operations, so a host's viewer that takes one over
// gets every key that means it.
TEST(ViewerKeyMap, KeysReachTheViewersCommandOperations) {
    struct Counting_viewer : CEditSyntaxViewer {
        void Paste(CDC*) override { ++pastes; }
        void Redo(CDC*) override { ++redos; }
        void SymbolKey(CDC*, int mode) override { modes.push_back(mode); }
        int pastes = 0, redos = 0;
        std::vector<int> modes;
    } v;
    Ascii_editor ed;
    ed.load_text("abc", {}, "", "M", false, true, true);
    v.SetEditor(&ed);
    ed.set_viewer(&v);
    constexpr int ctrl = Ascii_editor::mod_ctrl, shift = Ascii_editor::mod_shift;
    v.OnKeyDown(nullptr, 'V', 1, 0, ctrl);
    v.OnKeyDown(nullptr, VK_INSERT, 1, 0, shift);
    v.OnKeyDown(nullptr, VK_INSERT, 1, 0, shift | ctrl);
    v.OnKeyDown(nullptr, 'Z', 1, 0, ctrl | shift);
    v.OnKeyDown(nullptr, 'Y', 1, 0, ctrl);
    v.OnKeyDown(nullptr, VK_F12, 1, 0, 0);
    v.OnKeyDown(nullptr, VK_F12, 1, 0, shift);
    v.OnKeyDown(nullptr, VK_F12, 1, 0, ctrl);
    v.OnKeyDown(nullptr, VK_SPACE, 1, 0, ctrl);
    EXPECT_EQ(v.pastes, 3) << "Ctrl+V, Shift+Insert and Shift+Ctrl+Insert";
    EXPECT_EQ(v.redos, 1) << "Ctrl+Shift+Z only: Ctrl+Y is no key of the viewer";
    EXPECT_EQ(v.modes, (std::vector<int>{1, 2, 4, 0}));
    EXPECT_TRUE(CEditViewer::symbol_help_flag);
    v.OnKeyDown(nullptr, VK_ESCAPE, 1, 0, 0);
    EXPECT_FALSE(CEditViewer::symbol_help_flag);
    EXPECT_EQ(ed.get_text().str(), "abc");
    ed.set_viewer(nullptr);
}

// Losing the focus leaves the selection for the search in files, and an empty text when nothing is
// selected, so that the search starts from its own last text.
TEST(ViewerFocus, TheLastSelectionIsTheSelectedTextOrNothing) {
    CEditSyntaxViewer v;
    Ascii_editor ed;
    ed.load_text("alpha beta", {}, "", "M", false, true, true);
    v.SetEditor(&ed);
    ed.set_viewer(&v);
    ed.get_caret().anchor = 0;
    ed.set_caret_position(5);
    ed.get_caret().anchor = 0;
    v.OnKillFocus(nullptr, nullptr);
    EXPECT_EQ(CEditViewer::get_last_selection_text().str(), "alpha");
    ed.get_caret().anchor = -1;
    ed.set_caret_position(7);
    v.OnKillFocus(nullptr, nullptr);
    EXPECT_EQ(CEditViewer::get_last_selection_text().str(), "") << "not the word at the caret";
    ed.set_viewer(nullptr);
}

// The developer's "Show symbol lines" reaches the script editors' flag with the next viewer made while
// the flag is off; a flag already on stays on.
TEST(ViewerProfile, ANewViewerTakesTheSymbolLinesSettingWhileTheFlagIsOff) {
    CWinApp app("ViewerProfileTest");
    app.SetRegistryKey("VQViewerProfileTest");
    const struct {
        int stored;
        bool before;
        bool after;
    } cases[] = {{1, false, true}, {0, false, false}, {7, false, true}, {0, true, true}};
    for (const auto& c : cases) {
        app.WriteProfileInt("Developer settings", "Show symbol lines", c.stored);
        g_bShowSymbolLinesGlobal = c.before;
        CEditSyntaxViewer v;
        EXPECT_EQ(g_bShowSymbolLinesGlobal, c.after) << c.stored << " " << c.before;
    }
    g_bShowSymbolLinesGlobal = false;
}

// The dialog around a window: the window itself, else the nearest parent dialog through the parents'
// handles, else none.
TEST(ViewerDialogs, TheEnclosingDialogIsTheNearestOneAroundTheWindow) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "STATIC", "host", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    CVQDialog dialog;
    ASSERT_TRUE(dialog.CreateEx(0, "STATIC", "dialog", WS_CHILD, 0, 0, 100, 50, host.m_hWnd, nullptr));
    CWnd panel, inner;
    ASSERT_TRUE(panel.CreateEx(0, "STATIC", "panel", WS_CHILD, 0, 0, 80, 40, dialog.m_hWnd, nullptr));
    ASSERT_TRUE(inner.CreateEx(0, "STATIC", "inner", WS_CHILD, 0, 0, 40, 20, panel.m_hWnd, nullptr));
    EXPECT_EQ(find_enclosing_dialog(&inner), &dialog) << "two parents up";
    EXPECT_EQ(find_enclosing_dialog(&dialog), &dialog) << "the dialog itself";
    EXPECT_EQ(find_enclosing_dialog(&host), nullptr) << "no dialog around";
    EXPECT_EQ(find_enclosing_dialog(nullptr), nullptr);
    // A modal run-time dialog answers for the windows in it; the first one around them decides.
    EXPECT_FALSE(is_in_modal_dialog(&inner)) << "no run-time dialog known";
    set_user_dialog_modal_query([&](CWnd* w) { return w == &dialog ? 1 : w == &panel ? 0 : -1; });
    EXPECT_FALSE(is_in_modal_dialog(&inner)) << "the panel, a modeless one, is the first";
    EXPECT_TRUE(is_in_modal_dialog(&dialog));
    EXPECT_FALSE(is_in_modal_dialog(&host));
    EXPECT_FALSE(is_in_modal_dialog(nullptr));
    set_user_dialog_modal_query(nullptr);
    inner.DestroyWindow();
    panel.DestroyWindow();
    dialog.DestroyWindow();
    host.DestroyWindow();
}

// The symbol-lines setting is kept in the module's record of the edit workspace, so a second view of the
// module shows it too; a paint draws a black separator at the top of each line that starts a routine.
TEST(ViewerPicture, SymbolLinesAreSharedByTheModuleAndDrawnAboveRoutines) {
    edtest::Rig r("dim a\nfunction Half(n)\n  return n / 2\nend function\n");
    r.ed.set_name("Module1");
    r.viewer.SetSymbolLines(true);
    ASSERT_NE(r.ws->GetDocWorkspace("Module1"), nullptr);
    EXPECT_TRUE(r.ws->GetDocWorkspace("Module1")->symbol_lines());
    edtest::Rig other("x");
    other.ed.set_edit_workspace(r.ws);
    other.ed.set_name("Module1");
    EXPECT_TRUE(other.viewer.GetSymbolLines()) << "the record's flag";
    const int lh = r.viewer.GetLineHeight(nullptr) + r.viewer.GetLineSpacing();
    EXPECT_EQ(painted_pixel(r, POINT{150, lh}), RGB(0, 0, 0)) << "above the function line";
    EXPECT_NE(painted_pixel(r, POINT{150, 2 * lh}), RGB(0, 0, 0)) << "not above its body";
    EXPECT_TRUE(r.viewer.AreSymbolLinesDrawn());
    r.viewer.SetSymbolLines(false);
    EXPECT_FALSE(r.ws->GetDocWorkspace("Module1")->symbol_lines());
    EXPECT_NE(painted_pixel(r, POINT{150, lh}), RGB(0, 0, 0));
}

// Each paint of a viewer on a window reports the caret's line and column to the position pane.
TEST(ViewerPicture, APaintReportsTheCaretPositionToThePane) {
    std::vector<std::string> shown;
    CEditSyntaxViewer::position_pane = [&](const std::string& text) { shown.push_back(text); };
    edtest::Rig r("first\nsecond line");
    r.ed.set_caret_position(9);
    painted_pixel(r, POINT{0, 0});
    CEditSyntaxViewer lone;
    Ascii_editor alone;
    lone.SetEditor(&alone);
    alone.set_viewer(&lone);
    const win32::Memory_dc mem{nullptr};
    CDC no_window;
    no_window.Attach(mem.get());
    lone.Paint(&no_window, RECT{0, 0, 10, 10}, RECT{0, 0, 10, 10});
    no_window.Detach();
    EXPECT_EQ(lone.position_text(), "Ln 1, Col 1");
    CEditSyntaxViewer::position_pane = nullptr;
    EXPECT_EQ(shown, std::vector<std::string>{"Ln 2, Col 4"}) << "only the viewer on a window reports";
}

TEST(ViewerPicture, BackgroundBitmapHalfBlendedUnderAModule) {
    CZadIvoruDoc doc;
    doc.SetBitmap(3, picture_sample::two_colour_picture(2, 2, RGB(0, 120, 255), RGB(0, 120, 255)));
    edtest::Rig r("function Half(n)\n  return n / 2\nend function\n");
    r.viewer.SetMargins(70, 50, 70, 50);
    r.ed.set_document(&doc);
    r.viewer.SetBackgroundBitmap(3);
    r.viewer.SetBlendAlpha(160);
    HWND hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 40, 40, 240, 110, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HDC wdc = GetDC(hwnd);
    CDC dc;
    dc.Attach(wdc);
    const RECT client{0, 0, 240, 110};
    r.viewer.Paint(&dc, client, client);
    dc.Detach();
    const char* env = std::getenv("VQ_PNG_OUT");
    const std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
    EXPECT_TRUE(win32::save_window_png(hwnd, (dir / "script_ide_viewer_background.png").string().c_str()));
    const COLORREF corner = GetPixel(wdc, 230, 100);
    EXPECT_TRUE(near(corner, RGB(160, 205, 255))) << std::hex << corner;
    ReleaseDC(hwnd, wdc);
    DestroyWindow(hwnd);
}

} // namespace
