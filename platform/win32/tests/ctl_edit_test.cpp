#include "win32/tests/ctl_fixture.h"

namespace {

using ctltest::ControlTest;

struct Sel {
    DWORD a, b;
};
Sel sel_of(HWND e) {
    DWORD a = 0, b = 0;
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
}

TEST_F(ControlTest, EditTypingSelectionClipboardAndUndo) {
    HWND e = make(WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24);
    click_at(e, 5, 5);
    ASSERT_EQ(GetFocus(), e);
    type("hello world");
    EXPECT_EQ(text_of(e), "hello world");
    EXPECT_EQ(count_of(10, EN_CHANGE), 11);
    EXPECT_EQ(count_of(10, EN_UPDATE), 11);

    // Shift+Left twice selects "ld"; Ctrl+X cuts it.
    win32::inject_key(VK_SHIFT, true);
    key(VK_LEFT);
    key(VK_LEFT);
    win32::inject_key(VK_SHIFT, false);
    win32::pump_messages();
    EXPECT_EQ(sel_of(e).a, 9u);
    EXPECT_EQ(sel_of(e).b, 11u);
    chord(VK_CONTROL, 'X');
    EXPECT_EQ(text_of(e), "hello wor");
    // Home, then paste puts the cut text in front.
    key(VK_HOME);
    chord(VK_CONTROL, 'V');
    EXPECT_EQ(text_of(e), "ldhello wor");
    EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
    chord(VK_CONTROL, 'Z');
    EXPECT_EQ(text_of(e), "hello wor");
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    // Delete and Backspace at the ends of a selection-free caret.
    key(VK_END);
    key(VK_BACK);
    key(VK_HOME);
    key(VK_DELETE);
    EXPECT_EQ(text_of(e), "ello wo");
}

TEST_F(ControlTest, EditStylesFilterInput) {
    struct Case {
        DWORD style;
        const char* typed;
        const char* expect;
    } cases[] = {
        {ES_NUMBER, "a1b2-3", "123"},
        {ES_UPPERCASE, "MiXed", "MIXED"},
        {ES_LOWERCASE, "MiXed", "mixed"},
        {ES_READONLY, "abc", "seed"},
    };
    for (const Case& c : cases) {
        HWND e = make(WC_EDIT, c.style == ES_READONLY ? "seed" : "", c.style, 10, 10, 200, 24, 11);
        SetFocus(e);
        SendMessageA(e, EM_SETSEL, 100, 100);
        type(c.typed);
        EXPECT_EQ(text_of(e), c.expect) << c.typed;
        DestroyWindow(e);
    }
}

TEST_F(ControlTest, EditLimitPasswordAndMultiline) {
    HWND e = make(WC_EDIT, "", 0, 10, 10, 200, 24);
    SendMessageA(e, EM_LIMITTEXT, 4, 0);
    SetFocus(e);
    type("abcdef");
    EXPECT_EQ(text_of(e), "abcd");
    EXPECT_GE(count_of(10, EN_MAXTEXT), 1);

    HWND p = make(WC_EDIT, "", ES_PASSWORD, 10, 40, 200, 24, 12);
    EXPECT_EQ(SendMessageA(p, EM_GETPASSWORDCHAR, 0, 0), '*');
    SetFocus(p);
    type("secret");
    // A password is never copied out.
    SendMessageA(p, EM_SETSEL, 0, -1);
    SendMessageA(e, EM_SETSEL, 0, -1);
    SendMessageA(e, WM_COPY, 0, 0);
    SendMessageA(p, WM_COPY, 0, 0);
    SendMessageA(e, EM_SETSEL, 0, -1);
    SendMessageA(e, WM_PASTE, 0, 0);
    EXPECT_EQ(text_of(e), "abcd");

    HWND m = make(WC_EDIT, "", ES_MULTILINE | ES_WANTRETURN, 10, 70, 200, 80, 13);
    SetFocus(m);
    type("one\rtwo\rthree");
    EXPECT_EQ(text_of(m), "one\r\ntwo\r\nthree");
    EXPECT_EQ(SendMessageA(m, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(m, EM_LINEINDEX, 2, 0), 10);
    EXPECT_EQ(SendMessageA(m, EM_LINEFROMCHAR, 6, 0), 1);
    key(VK_UP);
    EXPECT_EQ(SendMessageA(m, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
}

} // namespace
