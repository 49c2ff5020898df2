#include "win32/tests/ctl_fixture.h"

namespace {

using ctltest::ControlTest;

void fill(HWND h, UINT add, std::initializer_list<const char*> items) {
    for (const char* s : items)
        SendMessageA(h, add, 0, reinterpret_cast<LPARAM>(s));
}

TEST_F(ControlTest, ListBoxSortsFindsAndSearchesByKeyboard) {
    HWND lb = make(WC_LISTBOX, "", LBS_NOTIFY | LBS_SORT | WS_BORDER, 10, 10, 150, 120);
    fill(lb, LB_ADDSTRING, {"pear", "apple", "Banana", "plum", "apricot"});
    const char* sorted[] = {"apple", "apricot", "Banana", "pear", "plum"};
    char buf[32];
    for (int i = 0; i < 5; ++i) {
        SendMessageA(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        EXPECT_STREQ(buf, sorted[i]);
    }
    struct Find {
        int after;
        const char* text;
        UINT msg;
        LRESULT expect;
    } finds[] = {
        {-1, "AP", LB_FINDSTRING, 0},
        {0, "ap", LB_FINDSTRING, 1},
        {1, "ap", LB_FINDSTRING, 0},
        {-1, "p", LB_FINDSTRING, 3},
        {-1, "pl", LB_FINDSTRINGEXACT, LB_ERR},
        {-1, "PLUM", LB_FINDSTRINGEXACT, 4},
        {-1, "x", LB_FINDSTRING, LB_ERR},
    };
    for (const Find& f : finds)
        EXPECT_EQ(SendMessageA(lb, f.msg, static_cast<WPARAM>(f.after), reinterpret_cast<LPARAM>(f.text)),
                  f.expect)
            << f.text;

    // Typing a letter moves to the next item starting with it, and notifies.
    click_at(lb, 5, 2);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 0);
    type("p");
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
    type("p");
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 4);
    key(VK_UP);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(count_of(10, LBN_SELCHANGE), 4);
    // Programmatic selection does not notify.
    SendMessageA(lb, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(count_of(10, LBN_SELCHANGE), 4);
}

TEST_F(ControlTest, ListBoxMultipleAndExtendedSelection) {
    HWND multi = make(WC_LISTBOX, "", LBS_NOTIFY | LBS_MULTIPLESEL, 10, 10, 150, 120, 20);
    HWND ext = make(WC_LISTBOX, "", LBS_NOTIFY | LBS_EXTENDEDSEL, 200, 10, 150, 120, 21);
    fill(multi, LB_ADDSTRING, {"a", "b", "c", "d"});
    fill(ext, LB_ADDSTRING, {"a", "b", "c", "d"});
    RECT r;
    SendMessageA(multi, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    const int h = r.bottom - r.top;
    click_at(multi, 5, h * 0 + 2);
    click_at(multi, 5, h * 2 + 2);
    click_at(multi, 5, h * 0 + 2); // toggles off
    int items[4]{};
    EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 1);
    SendMessageA(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items));
    EXPECT_EQ(items[0], 2);

    click_at(ext, 5, 2);
    win32::inject_key(VK_SHIFT, true);
    click_at(ext, 5, h * 2 + 2);
    win32::inject_key(VK_SHIFT, false);
    win32::pump_messages();
    EXPECT_EQ(SendMessageA(ext, LB_GETSELCOUNT, 0, 0), 3);
    win32::inject_key(VK_CONTROL, true);
    click_at(ext, 5, h * 1 + 2);
    win32::inject_key(VK_CONTROL, false);
    win32::pump_messages();
    EXPECT_EQ(SendMessageA(ext, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(ext, LB_GETSEL, 1, 0), 0);
    // Single-selection messages are refused by multi-selection boxes.
    EXPECT_EQ(SendMessageA(ext, LB_SETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ControlTest, ListBoxOwnerDrawAsksTheParent) {
    int measured = 0, drawn = 0;
    wtest::recorder().handler = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (msg == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            m->itemHeight = 10 + 5 * static_cast<UINT>(m->itemData);
            ++measured;
            return TRUE;
        }
        if (msg == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(lp)->CtlType == ODT_LISTBOX) {
            ++drawn;
            return TRUE;
        }
        return std::nullopt;
    };
    HWND lb = make(WC_LISTBOX, "", LBS_OWNERDRAWVARIABLE, 10, 10, 150, 120);
    for (int i = 0; i < 3; ++i)
        SendMessageA(lb, LB_ADDSTRING, 0, i);
    EXPECT_EQ(measured, 3);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 2, 0), 2);
    RECT r;
    SendMessageA(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 10 + 15);
    EXPECT_EQ(r.bottom - r.top, 20);
    UpdateWindow(lb);
    win32::pump_messages();
    EXPECT_GE(drawn, 3);
}

TEST_F(ControlTest, ComboDropsClosesAndSelects) {
    HWND cb = make(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 120);
    fill(cb, CB_ADDSTRING, {"red", "green", "blue"});
    SendMessageA(cb, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(text_of(cb), "red");
    click_at(cb, 5, 5);
    EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(count_of(10, CBN_DROPDOWN), 1);
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
    std::vector<int> expect{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE};
    std::vector<int> got;
    for (int c : commands(10))
        if (c == CBN_DROPDOWN || c == CBN_SELENDOK || c == CBN_CLOSEUP || c == CBN_SELCHANGE)
            got.push_back(c);
    EXPECT_EQ(got, expect);

    // Escape puts the selection back.
    key(VK_F4);
    EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    key(VK_DOWN);
    key(VK_ESCAPE);
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(count_of(10, CBN_SELENDCANCEL), 1);

    // Closed, a typed letter searches the list.
    type("b");
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 2);
    char buf[16];
    SendMessageA(cb, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "blue");
}

TEST_F(ControlTest, ComboWithEditReportsEditing) {
    HWND cb = make(WC_COMBOBOX, "", CBS_DROPDOWN, 10, 10, 150, 120);
    fill(cb, CB_ADDSTRING, {"one", "two"});
    click_at(cb, 5, 5);
    type("xy");
    EXPECT_EQ(text_of(cb), "xy");
    EXPECT_EQ(count_of(10, CBN_EDITCHANGE), 2);
    SendMessageA(cb, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(text_of(cb), "two");
    SendMessageA(cb, CB_LIMITTEXT, 3, 0);
    SendMessageA(cb, CB_SETEDITSEL, 0, MAKELPARAM(0xFFFF, 0xFFFF));
    type("abc");
    EXPECT_EQ(text_of(cb), "two");
}

} // namespace
