#include "win32/tests/ctl_fixture.h"

#include <functional>

namespace {

using ctltest::ControlTest;

enum { id_name = 100, id_check = 101, id_r1 = 102, id_r2 = 103, id_list = 104, id_label = 105 };

win32::DialogTemplateBuilder sample_template() {
    win32::DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 200, 120,
                                   "Sample");
    t.add(WC_STATIC, "&Name:", id_label, SS_LEFT, 5, 7, 30, 8)
        .add(WC_EDIT, "initial", id_name, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 40, 5, 100, 12)
        .add(WC_BUTTON, "&Check", id_check, WS_TABSTOP | BS_AUTOCHECKBOX, 5, 22, 60, 10)
        .add(WC_BUTTON, "One", id_r1, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 5, 36, 60, 10)
        .add(WC_BUTTON, "Two", id_r2, BS_AUTORADIOBUTTON, 5, 48, 60, 10)
        .add(WC_LISTBOX, "", id_list, WS_TABSTOP | WS_GROUP | WS_BORDER, 80, 22, 60, 40)
        .add(WC_BUTTON, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON | WS_GROUP, 40, 100, 50, 14)
        .add(WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 100, 100, 50, 14);
    return t;
}

// What a test's dialog procedure does: the script runs at WM_INITDIALOG (input it injects is read
// by the modal loop), and the commands are recorded.
struct Script {
    std::function<void(HWND)> on_init;
    std::vector<int> commands;
    std::string name_at_ok;
};

INT_PTR CALLBACK script_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* s = reinterpret_cast<Script*>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        s = reinterpret_cast<Script*>(lp);
        if (s->on_init)
            s->on_init(dlg);
        return TRUE;
    }
    if (msg == WM_COMMAND && s && HIWORD(wp) == BN_CLICKED) {
        s->commands.push_back(LOWORD(wp));
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            char buf[64]{};
            GetDlgItemTextA(dlg, id_name, buf, sizeof buf);
            s->name_at_ok = buf;
            EndDialog(dlg, LOWORD(wp));
        }
        return TRUE;
    }
    return FALSE;
}

void keys(std::initializer_list<UINT> vks) {
    for (UINT vk : vks) {
        win32::inject_key(vk, true);
        win32::inject_key(vk, false);
    }
}

TEST_F(ControlTest, ModalDialogTabOrderDefaultAndCancel) {
    auto t = sample_template();
    std::vector<int> focus_ids;
    Script s;
    s.on_init = [&](HWND dlg) {
        // The first tab stop has the focus with its text selected once the dialog is up.
        PostMessageA(dlg, WM_NULL, 0, 0);
        keys({VK_TAB, VK_TAB, VK_TAB, VK_TAB});
        win32::inject_key(VK_SHIFT, true);
        keys({VK_TAB});
        win32::inject_key(VK_SHIFT, false);
        win32::inject_text("x"); // replaces nothing: focus is on the list
        keys({VK_RETURN});
    };
    const INT_PTR r =
        DialogBoxIndirectParamA(nullptr, t.get(), parent_, script_proc, reinterpret_cast<LPARAM>(&s));
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(s.commands.back(), IDOK);
    EXPECT_EQ(s.name_at_ok, "initial");
    EXPECT_TRUE(IsWindowEnabled(parent_)); // the owner is given back

    Script c;
    c.on_init = [&](HWND) {
        win32::inject_text("typed"); // the edit has the focus and all its text selected
        keys({VK_ESCAPE});
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t.get(), parent_, script_proc, reinterpret_cast<LPARAM>(&c)),
              IDCANCEL);
    EXPECT_EQ(c.name_at_ok, "typed");
}

TEST_F(ControlTest, DialogNavigationByTabArrowsAndMnemonics) {
    auto t = sample_template();
    Script s;
    HWND dlg =
        CreateDialogIndirectParamA(nullptr, t.get(), parent_, script_proc, reinterpret_cast<LPARAM>(&s));
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, SW_SHOW);
    win32::pump_messages();
    SetActiveWindow(dlg);
    SetFocus(GetDlgItem(dlg, id_name));
    auto step = [&](std::vector<UINT> vks) {
        MSG m;
        for (UINT vk : vks) {
            win32::inject_key(vk, true);
            win32::inject_key(vk, false);
        }
        // A modeless dialog's owner loop hands keys to IsDialogMessage.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        return GetDlgCtrlID(GetFocus());
    };
    struct Case {
        std::vector<UINT> keys;
        bool shift;
        int focus;
    } cases[] = {
        {{VK_TAB}, false, id_check}, {{VK_TAB}, false, id_r1},   {{VK_DOWN}, false, id_r2},
        {{VK_TAB}, false, id_list},  {{VK_TAB}, false, IDOK},    {{VK_TAB}, false, IDCANCEL},
        {{VK_TAB}, false, id_name},  {{VK_TAB}, true, IDCANCEL},
    };
    for (const Case& c : cases) {
        if (c.shift)
            win32::inject_key(VK_SHIFT, true);
        const int got = step(c.keys);
        if (c.shift) {
            win32::inject_key(VK_SHIFT, false);
            win32::pump_messages();
        }
        EXPECT_EQ(got, c.focus);
    }
    // The arrow moved into "Two" and checked it (an automatic radio button).
    EXPECT_EQ(IsDlgButtonChecked(dlg, id_r2), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, id_r1), BST_UNCHECKED);
    // Alt+C toggles the check box by its mnemonic; Alt+N puts the focus after the label.
    win32::inject_key(VK_MENU, true);
    step({'C'});
    step({'N'});
    win32::inject_key(VK_MENU, false);
    win32::pump_messages();
    EXPECT_EQ(IsDlgButtonChecked(dlg, id_check), BST_CHECKED);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id_name);
    // With the focus on Cancel, Enter presses Cancel, not the default button.
    SetFocus(GetDlgItem(dlg, IDCANCEL));
    step({VK_RETURN});
    EXPECT_EQ(s.commands.back(), IDCANCEL);
    EXPECT_FALSE(IsWindow(dlg) && IsWindowVisible(dlg));
    if (IsWindow(dlg))
        DestroyWindow(dlg);
}

TEST_F(ControlTest, DialogItemHelpersAndUnits) {
    auto t = sample_template();
    Script s;
    HWND dlg =
        CreateDialogIndirectParamA(nullptr, t.get(), parent_, script_proc, reinterpret_cast<LPARAM>(&s));
    ASSERT_TRUE(dlg);
    struct IntCase {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    } ints[] = {
        {"42", FALSE, 42, TRUE},
        {" -7 ", TRUE, static_cast<UINT>(-7), TRUE},
        {"-7", FALSE, 0, FALSE},
        {"12x", TRUE, 0, FALSE},
        {"", TRUE, 0, FALSE},
        {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE},
        {"2147483648", TRUE, 0, FALSE},
    };
    for (const IntCase& c : ints) {
        SetDlgItemTextA(dlg, id_name, c.text);
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, id_name, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    CheckRadioButton(dlg, id_r1, id_r2, id_r2);
    EXPECT_EQ(IsDlgButtonChecked(dlg, id_r2), BST_CHECKED);
    RECT r{0, 0, 4, 8};
    MapDialogRect(dlg, &r);
    EXPECT_GT(r.right, 3);
    EXPECT_GT(r.bottom, 8);
    // The edit lies where its dialog units say.
    RECT er, expect{40, 5, 140, 17};
    MapDialogRect(dlg, &expect);
    GetWindowRect(GetDlgItem(dlg, id_name), &er);
    POINT o{er.left, er.top};
    ScreenToClient(dlg, &o);
    EXPECT_EQ(o.x, expect.left);
    EXPECT_EQ(er.right - er.left, expect.right - expect.left);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    DestroyWindow(dlg);
}

TEST_F(ControlTest, DialogFromExtendedTemplate) {
    // The extended layout, as resource compilers write it: one static with a 32-bit id.
    std::vector<WORD> w = {1, 0xFFFF, 0, 0, 0, 0};
    auto dw = [&](DWORD v) {
        w.push_back(static_cast<WORD>(v & 0xFFFF));
        w.push_back(static_cast<WORD>(v >> 16));
    };
    dw(WS_POPUP | WS_CAPTION | DS_SETFONT); // style
    w.push_back(1);                         // items
    for (short v : {0, 0, 100, 50})
        w.push_back(static_cast<WORD>(v));
    w.push_back(0); // menu
    w.push_back(0); // class
    for (char c : std::string("Ext"))
        w.push_back(static_cast<WORD>(c));
    w.push_back(0);
    w.push_back(9);   // points
    w.push_back(400); // weight
    w.push_back(0);   // italic, charset
    for (char c : std::string("Arial"))
        w.push_back(static_cast<WORD>(c));
    w.push_back(0);
    if (w.size() % 2)
        w.push_back(0);
    dw(0);                     // help id
    dw(0);                     // ex style
    dw(WS_CHILD | WS_VISIBLE); // style
    for (short v : {5, 5, 50, 10})
        w.push_back(static_cast<WORD>(v));
    dw(70000); // id
    w.push_back(0xFFFF);
    w.push_back(0x82); // Static
    for (char c : std::string("Label"))
        w.push_back(static_cast<WORD>(c));
    w.push_back(0);
    w.push_back(0);
    HWND dlg =
        CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(w.data()), parent_, nullptr, 0);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(text_of(dlg), "Ext");
    char cls[32]{};
    HWND label = GetWindow(dlg, GW_CHILD);
    ASSERT_TRUE(label);
    GetClassNameA(label, cls, sizeof cls);
    EXPECT_STREQ(cls, "Static");
    EXPECT_EQ(text_of(label), "Label");
    DestroyWindow(dlg);
}

} // namespace
