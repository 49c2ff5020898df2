// Dialogs from resources: modal run, data exchange and validation.
#include "testapp_fixture.h"

#include <gtest/gtest.h>

#include "win32/input_injection.h"

#include <functional>
#include <thread>
#include <vector>

namespace testapp {
namespace {

enum : UINT { IDD_TASK = 101, IDC_NAME = 1001, IDC_DAYS = 1002, IDC_CRITICAL = 1003 };

class CTaskDialog : public CDialog {
public:
    explicit CTaskDialog(CWnd* parent = nullptr) : CDialog(IDD_TASK, parent) {}
    CString m_name;
    int m_days = 0;
    int m_critical = 0;
    // What the "user" does once the dialog is up (posted, so it runs inside the modal loop).
    std::function<void(CTaskDialog&)> m_script;
    // What is seen when "Annulla" is pressed, inside the modal loop.
    std::function<void(CTaskDialog&)> m_on_cancel;
    int m_inits = 0;

    void OnCancel() override {
        if (m_on_cancel)
            m_on_cancel(*this);
        CDialog::OnCancel();
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ++m_inits;
        if (m_script)
            m_script(*this);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 8);
        DDX_Text(pDX, IDC_DAYS, m_days);
        DDX_Check(pDX, IDC_CRITICAL, m_critical);
    }
};

class DialogTest : public AppTest {};

TEST_F(DialogTest, ModalDialogShowsMembersAndReadsThemBackOnOk) {
    CTaskDialog dlg;
    dlg.m_name = "Scavi";
    dlg.m_days = 4;
    CString shown;
    dlg.m_script = [&](CTaskDialog& d) {
        d.GetDlgItemText(IDC_NAME, shown);
        d.SetDlgItemText(IDC_NAME, "Getti");
        d.SetDlgItemText(IDC_DAYS, " 012 "); // decimal: twelve
        ::SendMessageA(::GetDlgItem(d.m_hWnd, IDC_CRITICAL), BM_SETCHECK, BST_CHECKED, 0);
        d.PostMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, CString("Scavi"));
    EXPECT_EQ(dlg.m_name, CString("Getti"));
    EXPECT_EQ(dlg.m_days, 12);
    EXPECT_EQ(dlg.m_critical, 1);
    EXPECT_EQ(dlg.m_hWnd, nullptr); // gone after the run
}

TEST_F(DialogTest, InvalidInputKeepsTheDialogOpenAndTheMembersUnchanged) {
    struct Case {
        const char* name;
        const char* days;
        const char* message;
    };
    const Case cases[] = {{"Fondazioni lunghe", "3", "Scrivi al massimo 8 caratteri."},
                          {"Getti", "tre", "Scrivi un numero intero."},
                          {"Getti", "3000000000", "Scrivi un numero intero."}, // would wrap
                          {"Getti", "0x10", "Scrivi un numero intero."}};
    for (const Case& c : cases) {
        CTaskDialog dlg;
        dlg.m_name = "Scavi";
        dlg.m_days = 4;
        app().m_prompts.clear();
        dlg.m_script = [&](CTaskDialog& d) {
            d.SetDlgItemText(IDC_NAME, c.name);
            d.SetDlgItemText(IDC_DAYS, c.days);
            d.PostMessage(WM_COMMAND, IDOK);     // refused: the dialog stays
            d.PostMessage(WM_COMMAND, IDCANCEL); // then the user gives up
        };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.name;
        ASSERT_EQ(app().m_prompts.size(), 1u) << c.name;
        EXPECT_EQ(app().m_prompts[0], c.message);
        EXPECT_EQ(dlg.m_days, 4); // the refused field and those after it keep their values
    }
}

// A thread with no application object of its own runs the dialog: its modal loop still lets the dialog
// see the keys first. The keys go to the window with the focus as a user types them.
TEST_F(DialogTest, KeysReachTheDialogOnAThreadWithoutAnApplicationObject) {
    struct Case {
        const char* name;
        std::vector<UINT> keys; // each VK_SHIFT presses or lets go the shift key
        INT_PTR result;
        const char* days; // read back on OK
    };
    const Case cases[] = {
        {"Return presses the default button", {VK_RETURN}, IDOK, "4"},
        {"Escape cancels", {VK_ESCAPE}, IDCANCEL, nullptr},
        {"Tab moves on to the days, selected, so what is typed replaces them",
         {VK_TAB, '7', VK_RETURN},
         IDOK,
         "7"},
        {"Return presses the button Tab reached",
         {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN},
         IDCANCEL,
         nullptr},
        {"Shift+Tab goes back round to Annulla", {VK_SHIFT, VK_TAB, VK_SHIFT, VK_RETURN}, IDCANCEL, nullptr},
    };
    for (const Case& c : cases) {
        INT_PTR result = -2;
        int days = 0;
        std::thread([&] {
            ASSERT_EQ(AfxGetThread(), nullptr);
            CTaskDialog dlg;
            dlg.m_days = 4;
            dlg.m_script = [&](CTaskDialog& d) {
                // Keys go to the focus window; the dialog gives its first control the focus anyway.
                ::SetFocus(::GetDlgItem(d.m_hWnd, IDC_NAME));
                // A dialog deaf to the keys ends after a while rather than hanging the test.
                ::SetTimer(d.m_hWnd, 1, 5000, [](HWND hwnd, UINT, UINT_PTR, DWORD) {
                    static_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd))->EndDialog(-5);
                });
                bool shift = false;
                for (UINT key : c.keys)
                    if (key == VK_SHIFT) {
                        shift = !shift;
                        win32::inject_key(VK_SHIFT, shift);
                    } else {
                        win32::inject_key(key, true);
                        win32::inject_key(key, false);
                    }
            };
            result = dlg.DoModal();
            days = dlg.m_days;
        }).join();
        EXPECT_EQ(result, c.result) << c.name;
        if (c.days != nullptr) {
            EXPECT_EQ(std::to_string(days), c.days) << c.name;
        }
    }
}

TEST_F(DialogTest, APromptWithoutParentStandsOverTheWindowTheUserWorksIn) {
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, "STATIC", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr));
    app().m_pMainWnd = &main;
    CWnd child;
    ASSERT_TRUE(
        child.CreateEx(0, "STATIC", "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, main.m_hWnd, nullptr));
    HWND top = nullptr;
    EXPECT_EQ(CWnd::GetSafeOwner(&child, &top)->m_hWnd, main.m_hWnd) << "a child owns no modal window";
    EXPECT_EQ(top, main.m_hWnd);
    EXPECT_EQ(CWnd::GetSafeOwner()->m_hWnd, main.m_hWnd) << "no popup was active";

    // A tool window of the main window the user works in owns a prompt that names no parent; a parent
    // given is the owner whatever is active, and a hidden or disabled popup owns nothing.
    CWnd tool;
    ASSERT_TRUE(
        tool.CreateEx(0, "STATIC", "tool", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, main.m_hWnd, nullptr));
    ::SetActiveWindow(tool.m_hWnd);
    EXPECT_EQ(CWnd::GetSafeOwner(nullptr, &top)->m_hWnd, tool.m_hWnd);
    EXPECT_EQ(top, main.m_hWnd);
    EXPECT_EQ(CWnd::GetSafeOwner(&main)->m_hWnd, main.m_hWnd);
    ::EnableWindow(tool.m_hWnd, FALSE);
    EXPECT_EQ(CWnd::GetSafeOwner()->m_hWnd, main.m_hWnd);
    ::EnableWindow(tool.m_hWnd, TRUE);
    tool.ShowWindow(SW_HIDE);
    EXPECT_EQ(CWnd::GetSafeOwner()->m_hWnd, main.m_hWnd);
    tool.DestroyWindow();
    child.DestroyWindow();
    main.DestroyWindow();
}

TEST_F(DialogTest, AModalDialogOverAChildWindowDisablesTheTopLevelWindowUntilItEnds) {
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, "STATIC", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr));
    CWnd view;
    ASSERT_TRUE(
        view.CreateEx(0, "STATIC", "view", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, main.m_hWnd, nullptr));
    CTaskDialog dlg(&view);
    bool main_enabled = true, view_enabled = false;
    HWND owner = nullptr;
    dlg.m_script = [](CTaskDialog& d) { d.PostMessage(WM_COMMAND, IDCANCEL); };
    dlg.m_on_cancel = [&](CTaskDialog& d) {
        main_enabled = ::IsWindowEnabled(main.m_hWnd) != FALSE;
        view_enabled = ::IsWindowEnabled(view.m_hWnd) != FALSE;
        owner = ::GetWindow(d.m_hWnd, GW_OWNER);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(main_enabled) << "the window the user would click stays disabled while the dialog runs";
    EXPECT_TRUE(view_enabled) << "the child is disabled through its top-level window, not by itself";
    EXPECT_EQ(owner, main.m_hWnd);
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd)) << "enabled again when the dialog ends";
    view.DestroyWindow();
    main.DestroyWindow();
}

TEST_F(DialogTest, MissingTemplateIsRefused) {
    CDialog dlg(4242);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(4242));
}

} // namespace
} // namespace testapp
